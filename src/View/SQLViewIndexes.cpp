#include "View/SQLViewIndexes.h"

#include "Controls/Button.h"
#include "Controls/Labels.h"
#include "Controls/TreeList.h"
#include "Data/SQLite3/Database.h"
#include "UI/OperationProgress.h"
#include "View/SQLView.h"
#include "View/SQLViewPlan.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

using namespace Jorv;

namespace Stelvane {

namespace {

constexpr int AdviceIndexRole = Qt::UserRole + 1; // true on a node of one suggested index

QTreeWidgetItem *NewAdviceItem(Controls::TJorvTreeList *Tree, QTreeWidgetItem *Parent, const QString &Text)
{
    auto *item = Parent ? new QTreeWidgetItem(Parent, {Text}) : new QTreeWidgetItem(Tree, {Text});
    item->setToolTip(0, Text);
    return item;
}

bool IsAdviceIndexNode(const QTreeWidgetItem *Item)
{
    return Item && Item->data(0, AdviceIndexRole).toBool();
}

// The trimmed statement; of one of several lines, its first line and " ...".
QString ShortAdviceSQL(const QString &SQL)
{
    const QString text = SQL.trimmed();
    const qsizetype lineFeed = text.indexOf(u'\n');
    if (lineFeed < 0)
        return text;
    QString first = text.left(lineFeed);
    while (!first.isEmpty() && first.back().isSpace())
        first.chop(1);
    return first + QStringLiteral(" ...");
}

void AppendAdviceNodeText(const QTreeWidgetItem *Item, int Depth, QStringList &Lines)
{
    Lines.append(QString(Depth * 2, u' ') + Item->text(0));
    for (int i = 0; i < Item->childCount(); ++i)
        AppendAdviceNodeText(Item->child(i), Depth + 1, Lines);
}

} // namespace

TStelvaneSQLIndexesPane::TStelvaneSQLIndexesPane(QWidget *Sheet, TSQLViewTabHost Host)
    : QWidget(Sheet), FHost(std::move(Host))
{
    auto *sheetLayout = new QVBoxLayout(Sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    FAdviceHeaderPanel = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(FAdviceHeaderPanel);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    FAdviceHeader = new Controls::TJorvLabel(FAdviceHeaderPanel);
    FAdviceCopyButton = new Controls::TJorvButton(FAdviceHeaderPanel);
    FAdviceCopyButton->SetCaption(tr("Copy"));
    FAdviceCopyButton->SetOnClick(System::TNotifyEvent(this, &TStelvaneSQLIndexesPane::CopyAdvice));
    headerLayout->addWidget(FAdviceHeader, 1);
    headerLayout->addWidget(FAdviceCopyButton);
    layout->addWidget(FAdviceHeaderPanel);

    FAdviceTree = new Controls::TJorvTreeList(this);
    SetUpSQLViewTree(*FAdviceTree);
    FAdviceTree->setHeaderHidden(true);
    FAdviceTree->setColumnCount(1);
    FAdviceTree->setColumnWidth(0, 600);
    FAdviceTree->SetOnFocusedNodeChanged(
        Controls::TFocusedNodeChangedEvent(this, &TStelvaneSQLIndexesPane::NodeFocused));
    FAdviceTree->SetOnDblClick(System::TNotifyEvent(this, &TStelvaneSQLIndexesPane::NodeDoubleClicked));
    layout->addWidget(FAdviceTree, 1);

    FAdviceEmptyPanel = new QWidget(this);
    auto *emptyLayout = new QVBoxLayout(FAdviceEmptyPanel);
    FAdviceEmptyLabel = new Controls::TJorvLabel(FAdviceEmptyPanel);
    FAdviceEmptyLabel->setWordWrap(true);
    emptyLayout->addWidget(FAdviceEmptyLabel);
    emptyLayout->addStretch(1);
    layout->addWidget(FAdviceEmptyPanel, 1);

    FAdviceButtonPanel = new QWidget(this);
    auto *buttonLayout = new QHBoxLayout(FAdviceButtonPanel);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    FCreateIndexesButton = new Controls::TJorvButton(FAdviceButtonPanel);
    FCreateIndexesButton->SetCaption(tr("Create Indexes..."));
    FCreateIndexesButton->SetOnClick(System::TNotifyEvent(this, &TStelvaneSQLIndexesPane::CreateIndexesClicked));
    buttonLayout->addWidget(FCreateIndexesButton);
    buttonLayout->addStretch(1);
    layout->addWidget(FAdviceButtonPanel);

    ClearAdvice();
}

TStelvaneSQLIndexesPane::~TStelvaneSQLIndexesPane() = default;

void TStelvaneSQLIndexesPane::ClearAdvice()
{
    FAdviceTree->clear();
    FAdviceTree->hide();
    FAdviceButtonPanel->hide();
    FAdviceEmptyLabel->setText(tr("No advice yet. The Index Advisor asks SQLite which new indexes would help "
                                  "the statement the cursor is in, or the selected text."));
    FAdviceEmptyPanel->show();
}

void TStelvaneSQLIndexesPane::AdviseIndexes()
{
    if (FAdvising)
        return;
    SQLite3::TDLSQLiteDatabase *connection = FHost.Connection ? FHost.Connection() : nullptr;
    if (!connection || !connection->GetConnected())
        return;
    QString sql;
    int line = 1;
    bool isSelection = false;
    FHost.StatementAtCaret(sql, line, isSelection);
    if (sql.trimmed().isEmpty())
        return;
    ClearAdvice();
    FAdvisor.reset();
    const QString header = isSelection ? tr("Index advice for the selection, from line %1").arg(line)
                                       : tr("Index advice for the statement at line %1").arg(line);
    FAdviceHeader->setText(header);
    FAdviceHeader->setToolTip(header);
    if (FHost.RevealTab)
        FHost.RevealTab(parentWidget());

    if (!SQLite3::TSQLiteIndexAdvisor::Supported(connection->SQLite3Driver())) {
        FAdviceEmptyLabel->setText(tr("The SQLite library in use was not built with the index advisor "
                                      "(ext/expert). The library that ships with Stelvane has it."));
        return;
    }

    UI::TJorvOperationProgress *progress = FHost.Progress ? FHost.Progress() : nullptr;
    FAdvisor = std::make_unique<SQLite3::TSQLiteIndexAdvisor>(*connection);
    FAdvising = true;
    const SQLite3::TProgressEvent savedProgress = connection->OnProgress();
    connection->SetOnProgress(SQLite3::TProgressEvent(this, &TStelvaneSQLIndexesPane::AnalysisProgress));
    // Whatever the analysis raises, the connection gets its own handler back.
    struct TRestore
    {
        TStelvaneSQLIndexesPane *Pane;
        SQLite3::TDLSQLiteDatabase *Connection;
        SQLite3::TProgressEvent Saved;
        UI::TJorvOperationProgress *Progress;
        ~TRestore()
        {
            if (Progress)
                Progress->EndOperation();
            Connection->SetOnProgress(Saved);
            Pane->FAdvising = false;
        }
    } restore{this, connection, savedProgress, progress};
    if (progress) {
        progress->BeginOperation();
        progress->Report(tr("Analysing indexes..."));
    }
    try {
        FAdvisor->Analyze(sql);
        ShowAdvice();
    } catch (const System::Exception &e) {
        FAdvisor.reset();
        FAdviceEmptyLabel->setText(progress && progress->Cancelled() ? tr("The analysis was stopped.")
                                                                     : e.Message());
    }
}

void TStelvaneSQLIndexesPane::AnalysisProgress(QObject *, bool &Continue)
{
    UI::TJorvOperationProgress *progress = FHost.Progress ? FHost.Progress() : nullptr;
    if (!progress)
        return;
    progress->Report(tr("Analysing indexes..."));
    if (progress->Cancelled())
        Continue = false;
}

void TStelvaneSQLIndexesPane::ShowAdvice()
{
    ClearAdvice();
    if (!FAdvisor)
        return;
    const auto &advice = FAdvisor->Advice();
    bool anyIndex = false;
    for (const auto &item : advice) {
        QTreeWidgetItem *parent = advice.size() >= 2 ? NewAdviceItem(FAdviceTree, nullptr, ShortAdviceSQL(item->SQL()))
                                                      : nullptr;
        const bool hasIndexes = !item->Indexes().isEmpty();
        if (hasIndexes) {
            QTreeWidgetItem *indexes = NewAdviceItem(FAdviceTree, parent, tr("Suggested indexes"));
            for (const QString &index : item->Indexes()) {
                QTreeWidgetItem *node = NewAdviceItem(FAdviceTree, indexes, index + u';');
                node->setData(0, AdviceIndexRole, true);
            }
            anyIndex = true;
        } else {
            NewAdviceItem(FAdviceTree, parent, tr("No new index would help this statement."));
        }
        QTreeWidgetItem *plan
            = NewAdviceItem(FAdviceTree, parent, hasIndexes ? tr("Plan with the suggested indexes") : tr("Plan"));
        for (const QString &line : item->Plan().split(u'\n'))
            if (!line.trimmed().isEmpty())
                NewAdviceItem(FAdviceTree, plan, line);
    }
    FAdviceTree->expandAll();
    FAdviceEmptyPanel->hide();
    FAdviceTree->show();
    FAdviceButtonPanel->show();
    FCreateIndexesButton->setEnabled(anyIndex);
    FAdviceTree->setCurrentItem(FAdviceTree->topLevelItem(0));
}

void TStelvaneSQLIndexesPane::NodeFocused(QObject *, QTreeWidgetItem *, QTreeWidgetItem *Focused)
{
    FCreateIndexesButton->SetCaption(IsAdviceIndexNode(Focused) ? tr("Create Index...") : tr("Create Indexes..."));
}

void TStelvaneSQLIndexesPane::CreateIndexesClicked(QObject *)
{
    if (!FAdvisor || !FHost.NewSQLTab)
        return;
    const QTreeWidgetItem *focused = FAdviceTree->currentItem();
    if (IsAdviceIndexNode(focused)) {
        FHost.NewSQLTab(focused->text(0));
        return;
    }
    QStringList all;
    FAdvisor->GetAllIndexes(all);
    QString text;
    for (const QString &index : std::as_const(all))
        text += index + QStringLiteral(";\n");
    if (!text.isEmpty())
        FHost.NewSQLTab(text);
}

void TStelvaneSQLIndexesPane::NodeDoubleClicked(QObject *Sender)
{
    if (IsAdviceIndexNode(FAdviceTree->currentItem()))
        CreateIndexesClicked(Sender);
}

QString TStelvaneSQLIndexesPane::CopyText() const
{
    QStringList lines{FAdviceHeader->text(), QString()};
    for (int i = 0; i < FAdviceTree->topLevelItemCount(); ++i)
        AppendAdviceNodeText(FAdviceTree->topLevelItem(i), 0, lines);
    return lines.join(u'\n');
}

void TStelvaneSQLIndexesPane::CopyAdvice(QObject *)
{
    QApplication::clipboard()->setText(CopyText());
}

// ---- the view's Indexes tab

// The pane belongs to FIndexesTab as its child; the page only points at it.
struct TStelvaneSQLView::TAdvicePage
{
    TStelvaneSQLIndexesPane *Pane = nullptr;
};

void TStelvaneSQLView::CreateAdvicePage()
{
    FAdvicePage = new TAdvicePage{new TStelvaneSQLIndexesPane(FIndexesTab, TabHost())};
}

void TStelvaneSQLView::DestroyAdvicePage()
{
    delete FAdvicePage;
    FAdvicePage = nullptr;
}

void TStelvaneSQLView::UpdateAdviceLayoutMetrics() {}

void TStelvaneSQLView::AdviseIndexes(QObject *)
{
    if (FAdvicePage && FAdvicePage->Pane)
        FAdvicePage->Pane->AdviseIndexes();
}

TStelvaneSQLIndexesPane *TStelvaneSQLView::IndexesPane() const
{
    return FAdvicePage ? FAdvicePage->Pane : nullptr;
}

} // namespace Stelvane
