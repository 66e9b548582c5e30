/*
 * Hosts the query builder control and carries two texts between it and the page: the generated SQL
 * and the diagram's layout. New metadata or a new layout text marks a restore as pending and
 * queues it; RestoreLayout reloads the metadata, applies the text and clears the mark. A timer
 * copies the builder's layout the other way, but only while no restore is pending and one has
 * succeeded. FLayoutPending and FLayoutRestored thus keep the two directions from overwriting each
 * other.
 */
#include "View/QueryBuilderView.h"

#include "Binding/UI/Progress.h"
#include "Controls/QueryBuilder.h"
#include "Controls/QueryBuilderProviders.h"
#include "Controls/DockLayout.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/TinyParser.h"
#include "System/ThreadTimer.h"
#include "UI/DX.h"
#include "UI/DragDrop.h"
#include "UI/ToolsVcl.h"
#include "View/PageViewTools.h"

#include <QAction>
#include <QMenu>

namespace Stelvane {

// The diagram is restored from the layout text only when a database is current and
// connected; until then a restore stays pending and captures are off, so an empty
// builder never overwrites a database's kept layout.

QString BackticksToBrackets(const QString &sql)
{
    if (!sql.contains(u'`'))
        return sql;
    Jorv::SQLite3::TTokenizer tokenizer;
    tokenizer.SetText(sql);
    QString result;
    for (qsizetype i = 0; i < tokenizer.TokenCount(); ++i) {
        QString text = tokenizer.Tokens(i)->FValue;
        // The size check keeps a lone backtick, which starts and ends with the same character,
        // from being taken for a quoted name.
        if (text.size() >= 2 && text.startsWith(u'`') && text.endsWith(u'`')) {
            QString name = text.mid(1, text.size() - 2);
            name.replace(QStringLiteral("``"), QStringLiteral("`"));
            // The name x]y"z holds a closing bracket, so its double quote is doubled and the token
            // becomes "x]y""z". The name x y has none and becomes [x y].
            if (name.contains(u']')) {
                name.replace(u'"', QStringLiteral("\"\""));
                text = u'"' + name + u'"';
            } else {
                text = u'[' + name + u']';
            }
        }
        result += text + u' ';
    }
    return result;
}

TStelvaneQueryBuilderView::TStelvaneQueryBuilderView(QWidget *owner)
    : TViewPanel(owner), FAsync(Jorv::System::NewAsync())
{
    PageViewTools::FillOwner(this, owner);
    auto *layout = new Jorv::Controls::TDockLayout(this);
    FQueryBuilder = new Jorv::Controls::TJorvQueryBuilder(this);
    layout->AddControl(FQueryBuilder, Jorv::Controls::alClient);
    FSQLiteMetadataProvider = new Jorv::Controls::TJorvSQLiteMetadataProvider(this);
    // Set on the provider directly: the view's own SetShowSystemTables would also run
    // RefreshMetadata, too early while the builder has no providers.
    FSQLiteMetadataProvider->SetShowSystemTables(true);
    FSQLiteSyntaxProvider = new Jorv::Controls::TJorvSQLiteSyntaxProvider(this);
    FQueryBuilder->SetDatabasePrefixCaption(tr("Show \"main.\" prefix"));
    FQueryBuilder->SetDatabasePrefixHint(tr("Write main.customer instead of customer."));
    FQueryBuilder->SetOnShowDatabasePrefixChanged(
        Jorv::System::TNotifyEvent(this, &TStelvaneQueryBuilderView::DatabasePrefixChanged));
    FQueryBuilder->SetOnPopupMenuCompleted(
        Jorv::System::TNotifyEvent(this, &TStelvaneQueryBuilderView::PopupMenuCompleted));
    FQueryBuilder->SetOnMetadataObjectAdded(
        Jorv::System::TNotifyEvent(this, &TStelvaneQueryBuilderView::MetadataObjectAdded));
    FQueryBuilder->SetSyntaxProvider(FSQLiteSyntaxProvider);
    FQueryBuilder->SetMetadataProvider(FSQLiteMetadataProvider);
    FQueryBuilder->SetUpperCaseKeywords(true);
    // FQuoteChars already holds this value, but the call is needed to write the quote characters
    // into the syntax provider. It uses both the provider and the builder, so both must exist by
    // now.
    SetQuoteChars(qcDoubleQuotes);
    // Assigned after the set-up calls, so an SQL update caused by one of them does not reach
    // SetSQL.
    FQueryBuilder->SetOnSQLUpdated(Jorv::System::TNotifyEvent(this, &TStelvaneQueryBuilderView::BuilderSQLUpdated));

    FLayoutTimer = std::make_unique<Jorv::System::TThreadTimer>();
    FLayoutTimer->SetInterval(50);
    FLayoutTimer->SetOnTimer(Jorv::System::TNotifyEvent(this, &TStelvaneQueryBuilderView::LayoutTimer));
    // The timer can run from the start, as CaptureLayout returns at once until the first restore
    // has succeeded.
    FLayoutTimer->SetEnabled(true);
    new PageViewTools::TLayoutMetricsObserver(this, [this] { LayoutStep(); });
}

TStelvaneQueryBuilderView::~TStelvaneQueryBuilderView()
{
    // The timer and the queued tasks both hold method pointers to this view, so both are stopped
    // before the members they use go away.
    FLayoutTimer.reset();
    FAsync->StopAllTasks();
    FAsync.reset();
}

void TStelvaneQueryBuilderView::LayoutStep()
{
    const int h = PageViewTools::SmallestHorzSpacing();
    const int v = PageViewTools::SmallestVertSpacing();
    Jorv::UI::SetAlignedMargins(this, h, v, h, v);
    if (auto *dock = qobject_cast<Jorv::Controls::TDockLayout *>(layout()))
        dock->Relayout();
}

void TStelvaneQueryBuilderView::SetQuoteChars(TQuoteChars value)
{
    FQuoteChars = value;
    const bool brackets = value == qcBrackets;
    FSQLiteSyntaxProvider->SetQuoteBegin(brackets ? QStringLiteral("[") : QStringLiteral("\""));
    FSQLiteSyntaxProvider->SetQuoteEnd(brackets ? QStringLiteral("]") : QStringLiteral("\""));
    // The builder is told last, so that it reads the new pair of quotes from the provider. Every
    // value other than qcBrackets means double quotes.
    FQueryBuilder->SyntaxChanged();
}

void TStelvaneQueryBuilderView::SetCapitalization(TCapitalization value)
{
    FCapitalization = value;
    // The builder knows only upper case on or off, so each value other than cpUpperCase turns it
    // off.
    FQueryBuilder->SetUpperCaseKeywords(value == cpUpperCase);
}

void TStelvaneQueryBuilderView::SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
{
    if (FCurrentMetadata == value)
        return;
    FCurrentMetadata = value;
    // The diagram still belongs to the previous metadata. Clearing the flag keeps it from being
    // captured as the new database's layout, and makes MetadataAfterRefresh queue a restore even
    // when the metadata reports no modification.
    FLayoutRestored = false;
    ScheduleLayoutRestore();
}

void TStelvaneQueryBuilderView::SetSQL(const QString &value)
{
    if (FSQL == value)
        return;
    FSQL = value;
    if (FOnSQLChange.IsAssigned())
        FOnSQLChange(this);
}

void TStelvaneQueryBuilderView::SetLayout(const QString &value)
{
    // Ends the round trip of a two-way binding: FLayout is stored before the event is raised, so a
    // handler that writes the same text back stops here.
    if (FLayout == value)
        return;
    FLayout = value;
    if (FOnLayoutChange.IsAssigned())
        FOnLayoutChange(this);
    // A text that came from CaptureLayout equals the builder's own and needs no restore. A text
    // set from outside differs and has to be loaded into the diagram.
    if (FQueryBuilder->LayoutText() != value)
        ScheduleLayoutRestore();
}

bool TStelvaneQueryBuilderView::ShowSystemTables() const
{
    return FSQLiteMetadataProvider->ShowSystemTables();
}

void TStelvaneQueryBuilderView::SetShowSystemTables(bool value)
{
    // The provider holds the flag and no copy is kept here. The comparison saves a full metadata
    // reload when a binding repeats the value.
    if (value == ShowSystemTables())
        return;
    FSQLiteMetadataProvider->SetShowSystemTables(value);
    RefreshMetadata();
}

bool TStelvaneQueryBuilderView::ShowShadowTables() const
{
    return FSQLiteMetadataProvider->ShowShadowTables();
}

void TStelvaneQueryBuilderView::SetShowShadowTables(bool value)
{
    if (value == ShowShadowTables())
        return;
    FSQLiteMetadataProvider->SetShowShadowTables(value);
    RefreshMetadata();
}

void TStelvaneQueryBuilderView::LoadIntoSQLBuilder(QObject *, const QString &sql)
{
    FQueryBuilder->LoadSQL(BackticksToBrackets(sql));
    FQueryBuilder->RestoreColumnsPaneHeight();
}

void TStelvaneQueryBuilderView::MetadataAfterRefresh(QObject *sender)
{
    if (!FCurrentMetadata || sender != FCurrentMetadata)
        return;
    // Once the diagram stands, a refresh without modifications is ignored. Before that every
    // refresh of the current metadata asks again, which serves a database that connects only after
    // it was made current.
    if (FCurrentMetadata->Modified() || !FLayoutRestored)
        ScheduleLayoutRestore();
}

void TStelvaneQueryBuilderView::ScheduleLayoutRestore()
{
    // Set here and not when the task runs, so that no timer tick captures the outdated diagram
    // while the restore waits in the queue.
    FLayoutPending = true;
    FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneQueryBuilderView::RestoreLayout),
                    Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneQueryBuilderView::RestoreLayout()
{
    Jorv::SQLite3::TDLSQLiteDatabase *connection = FCurrentMetadata ? FCurrentMetadata->Database() : nullptr;
    // Returning here leaves both flags as they are, so a scheduled restore stays pending until a
    // later refresh of the metadata queues it again.
    if (!connection || !connection->GetConnected())
        return;
    FQueryBuilder->setUpdatesEnabled(false);
    // Runs on the normal path and on the exception path; otherwise a failed restore would leave
    // the builder with its painting switched off.
    auto redraw = [this] {
        FQueryBuilder->setUpdatesEnabled(true);
        FQueryBuilder->update();
        for (QWidget *child : FQueryBuilder->findChildren<QWidget *>())
            child->update();
    };
    try {
        // A text that is not a layout leaves the diagram as it was; the next capture
        // puts the diagram's own text back.
        QString error;
        // An empty text counts as a layout and gives an empty diagram. The metadata is loaded
        // between clearing and applying the text, so that the tables the layout names are known by
        // then.
        if (FLayout.trimmed().isEmpty() || Jorv::Controls::TQueryBuilderQuery::IsLayout(FLayout)) {
            FQueryBuilder->Clear();
            RefreshMetadata();
            FQueryBuilder->SetLayoutText(FLayout, error);
        } else {
            RefreshMetadata();
        }
        FQueryBuilder->RestoreColumnsPaneHeight();
    } catch (...) {
        redraw();
        throw;
    }
    redraw();
    // Reached only when nothing threw. After an exception a scheduled restore is still marked
    // pending, and captures stay off.
    FLayoutPending = false;
    FLayoutRestored = true;
}

void TStelvaneQueryBuilderView::RefreshMetadata()
{
    // MetadataObjectAdded counts up from here while the builder loads, so the counter has to be
    // reset before the reload starts.
    FCurrentIndex = 0;
    auto progress = Jorv::UI::GetProgressService();
    if (progress)
        progress->DoProgress(tr("Refreshing query builder metadata"), 0, 0);
    Jorv::SQLite3::TDLSQLiteDatabase *connection = FCurrentMetadata ? FCurrentMetadata->Database() : nullptr;
    if (connection && connection->GetConnected()) {
        FSQLiteMetadataProvider->SetMetadata(FCurrentMetadata);
        FSQLiteMetadataProvider->SetConnection(connection);
        FSQLiteMetadataProvider->Connect();
        FQueryBuilder->RefreshMetadata();
    } else {
        // Without a connected database the provider lets go of its metadata and connection, so it
        // keeps no pointer to objects it does not own.
        FSQLiteMetadataProvider->SetMetadata(nullptr);
        FSQLiteMetadataProvider->SetConnection(nullptr);
        FQueryBuilder->ClearMetadata();
    }
    if (progress)
        progress->DoProgress(tr("Finished refreshing query builder metadata"), 0, 0);
}

void TStelvaneQueryBuilderView::MetadataObjectAdded(QObject *)
{
    ++FCurrentIndex;
    if (auto progress = Jorv::UI::GetProgressService()) {
        int total = 0;
        // With 3 tables, 2 views and 1 virtual table the first object is reported as 1 of 6.
        // Without metadata the total stays 0.
        if (FCurrentMetadata)
            total = static_cast<int>(FCurrentMetadata->Tables()->Count() + FCurrentMetadata->Views()->Count()
                                     + FCurrentMetadata->GetVirtualTables()->Count());
        progress->DoProgress(tr("Query builder loading metadata object"), FCurrentIndex, total);
    }
}

void TStelvaneQueryBuilderView::BuilderSQLUpdated(QObject *)
{
    QString sql = FQueryBuilder->SQL();
    // An empty text skips the parser but still goes to SetSQL, so emptying the diagram empties the
    // SQL as well.
    if (!sql.isEmpty()) {
        try {
            sql = Jorv::SQLite3::TSQLiteParser::GetParser(sql)->PostProcessBuilderOutput();
        } catch (const std::exception &) {
            // A text the parser cannot read goes on as the builder wrote it.
        }
    }
    SetSQL(sql);
}

void TStelvaneQueryBuilderView::DatabasePrefixChanged(QObject *)
{
    ScheduleLayoutRestore();
}

void TStelvaneQueryBuilderView::LayoutTimer(QObject *)
{
    CaptureLayout();
}

void TStelvaneQueryBuilderView::CaptureLayout()
{
    if (FLayoutPending || !FLayoutRestored)
        return;
    SetLayout(FQueryBuilder->LayoutText());
    FQueryBuilder->SaveSplitterPositions();
    FQueryBuilder->SaveColumnWidths();
}

void TStelvaneQueryBuilderView::PopupMenuCompleted(QObject *)
{
    if (!FCurrentMetadata)
        return;
    // An action the main form did not have when the page was bound is looked up again.
    auto runAction = [](QPointer<QAction> action, const QString &name) {
        // The QPointer is copied into the menu callback: an action deleted in the meantime reads
        // as null, and the lookup by name takes its place.
        return [action, name] {
            QAction *target = action ? action.data() : static_cast<QAction *>(PageViewTools::MainFormAction(name));
            if (target)
                target->trigger();
        };
    };
    FQueryBuilder->PopupMenuAddItem(nullptr, QStringLiteral("-"), {}, false, false, true);
    FQueryBuilder->PopupMenuAddItem(nullptr, QStringLiteral("-"), {}, false, false, true);
    FQueryBuilder->PopupMenuAddItem(nullptr, tr("Build SQL"), runAction(FQueryBuilderBuildSQL, QStringLiteral("acBuildSQL")), false, false, true);
    FQueryBuilder->PopupMenuAddItem(nullptr, tr("Build and Execute SQL"), runAction(FQueryBuilderBuildAndExecuteSQL, QStringLiteral("acBuildAndExecuteSQL")),
                                    false, false, true);
    FQueryBuilder->PopupMenuAddItem(nullptr, QStringLiteral("-"), {}, false, false, true);
    FQueryBuilder->PopupMenuAddItem(nullptr, tr("Rearrange layout"), [this] { RearrangeLayout(); }, false, false, true);
}

void TStelvaneQueryBuilderView::RearrangeLayout()
{
    FQueryBuilder->RearrangeLayout();
    Jorv::UI::DrainMessageQueue(window());
    // The pane height comes last, after the queued events have been handled, so that they cannot
    // change it afterwards.
    FQueryBuilder->RestoreColumnsPaneHeight();
}

} // namespace Stelvane
