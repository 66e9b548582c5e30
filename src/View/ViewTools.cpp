/*
 * Gathers free functions that views share: shortening paths, describing a dataset's state on a
 * control, finding a form's bar manager, setting margins, applying a grid's sort order and
 * fetching the popup services. They keep no state of their own and work on the widgets and
 * datasets passed in. Most accept a null object and then do nothing or fall back. Sorting is the
 * one with several steps: it sets the order, checks that the statement takes it, and undoes it if
 * not.
 */
#include "View/ViewTools.h"

#include "Controls/DBGridDX.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/DataSet.h"
#include "System/Services.h"
#include "UI/DX.h"
#include "UI/FormPlacement.h"
#include "UI/ToolsVcl.h"

#include <QStringList>
#include <QWidget>

namespace Stelvane {

// ---- paths

QString ShortenPath(const QString &Path, QChar Separator, const QFontMetrics &Metrics, int MaxWidth)
{
    // Drops folders from the left until the path fits. At one unit per character and a width of
    // 17, "C:/one/two/c/file.txt" becomes "C:/.../c/file.txt": the drive, dots and file name take
    // 15, "c/" brings it to 17, and "two/c/" would make 21.
    const auto width = [&Metrics](const QString &Text) { return Metrics.horizontalAdvance(Text); };
    if (Path.isEmpty() || width(Path) <= MaxWidth)
        return Path;
    const QStringList parts = Path.split(Separator);
    const bool hasDrive = parts.first().size() > 1 && parts.first().endsWith(u':');
    const QString ellipsis = QStringLiteral("...") + Separator;

    const QString fileName = parts.last();
    int used = width(fileName);
    // The file name is never cut, even when it alone is wider than MaxWidth. The dots are left out
    // as well when they would just fill the width.
    if (used + width(ellipsis) >= MaxWidth)
        return fileName;
    used += width(ellipsis);
    const QString head = hasDrive ? parts.first() + Separator : QString();
    const qsizetype firstFolder = hasDrive ? 1 : 0;
    if (used + width(head) >= MaxWidth)
        return ellipsis + fileName;
    used += width(head);

    // From the file name's folder back toward the first, while they fit.
    QString folders;
    for (qsizetype i = parts.size() - 2; i >= firstFolder; --i) {
        // The folders kept so far are measured anew with each candidate, so used stays the width
        // of the parts around them.
        const QString candidate = parts[i] + Separator + folders;
        if (used + width(candidate) > MaxWidth)
            break;
        folders = candidate;
    }
    return head + ellipsis + folders + fileName;
}

QString ShortenPathToWidth(const QString &Path, int MaxWidth, const QWidget *Window, const QFont &Font)
{
    // With a window the text is measured for the screen it is drawn on; otherwise the default
    // metrics of the font serve.
    const QFontMetrics metrics = Window ? QFontMetrics(Font, const_cast<QWidget *>(Window)) : QFontMetrics(Font);
    return ShortenPath(Path, u'/', metrics, MaxWidth);
}

// ---- dataset state

void SetDataSetStatusHint(QWidget *Control, Jorv::System::TDataSet *DataSet)
{
    if (!Control)
        return;
    // Both lists stay empty for no dataset or a closed one, which clears the control's caption and
    // hint.
    QStringList captions;
    QStringList hints;
    if (DataSet && DataSet->Active()) {
        // Null for another kind of dataset, which is then described just as editable or read-only.
        auto *sql = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(DataSet);
        if (DataSet->CanModify()) {
            captions << QStringLiteral("editable");
            hints << QStringLiteral("Changes are written back to the table.");
        } else {
            captions << QStringLiteral("read-only");
            if (sql && !sql->CannotModifyReason().isEmpty())
                hints << sql->CannotModifyReason();
        }
        if (sql) {
            switch (sql->ScrollStrategy()) {
            case Jorv::SQLite3::ssSequential:
                captions << QStringLiteral("sequential scrolling");
                hints << QStringLiteral("No ordering key: distant rows are reached by reading.");
                break;
            case Jorv::SQLite3::ssKeyset:
                captions << QStringLiteral("fast scrolling");
                hints << QStringLiteral("The scrollbar jumps straight to any row.");
                break;
            case Jorv::SQLite3::ssUnknown:
                break;
            }
        }
    }
    const QString caption = captions.join(QStringLiteral(" \u00B7 "));
    // Controls with a Caption property are set through it, plain Qt ones through text. An
    // unchanged caption is not set again, which spares the control an update.
    const char *textProperty = Control->metaObject()->indexOfProperty("Caption") >= 0 ? "Caption" : "text";
    if (Control->property(textProperty).toString() != caption)
        Control->setProperty(textProperty, caption);
    Jorv::UI::SetHintParts(Control, QString(), hints.join(QStringLiteral("\n\n")));
}

// ---- forms and controls

Jorv::UI::TJorvBarManager *FindBarManager(QWidget *Control)
{
    // A control without a parent is its own window, so the main form is used just when no control
    // is given.
    QWidget *form = Control ? Control->window() : nullptr;
    if (!form)
        form = Jorv::UI::ApplicationMainForm();
    if (!form)
        return nullptr;
    // Looked up, never made: a dialog has no bars of its own.
    return form->findChild<Jorv::UI::TJorvBarManager *>(QStringLiteral("BarManager"), Qt::FindDirectChildrenOnly);
}

void SetControlMargins(QWidget *Control, int Left, int Top, int Right, int Bottom)
{
    Jorv::UI::SetAlignedMargins(Control, Left, Top, Right, Bottom);
}

// ---- sorting

namespace {

// Answers whether the current statement can be prepared with the clause at its end. A statement
// that already has an ORDER BY is refused beforehand, as is a closed dataset or connection.
bool StatementTakesOrderClause(Jorv::SQLite3::TDLSQLDataSet &DataSet, const QString &Clause)
{
    Jorv::SQLite3::TDLSQLiteDatabase *database = DataSet.Database();
    if (!DataSet.Active() || !database || !database->GetConnected() || database->HasOrderBy(DataSet.CurrentSQL()))
        return false;
    // The semicolon has to go first, or the clause would stand after the end of the statement.
    return database->IsPreparableSQL(Jorv::SQLite3::StripTrailingSemicolons(DataSet.CurrentSQL()) + u' ' + Clause);
}

} // namespace

void ApplyGridSortOrder(Jorv::Controls::TJorvDBGridDX *Grid)
{
    if (!Grid || !Grid->DataSource())
        return;
    auto *dataSet = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(Grid->DataSource()->DataSet());
    if (!dataSet)
        return;
    // A refused clause and an exception end the same way: the grid drops its sort marks and the
    // dataset its clause. An empty clause means no sorting and is not checked against the
    // statement.
    bool failed = false;
    try {
        const QString clause = Grid->OrderClause();
        dataSet->SetOrderClause(clause);
        // The dataset keeps a clause its statement does not take, with the old order;
        // its Sortable() answers whether the rows it holds could be sorted in memory,
        // so the statement itself is asked.
        failed = !clause.isEmpty() && !StatementTakesOrderClause(*dataSet, clause);
        // The selection is given up only once the new order is accepted; a failed sort leaves it
        // in place.
        if (!failed)
            Grid->ClearSelection();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!failed)
        return;
    // The marks are cleared before the dataset is reset, so the grid claims no order even if the
    // reset throws.
    Grid->ClearSorting();
    try {
        dataSet->SetOrderClause(QString());
    } catch (const std::exception &) {
        // The rows stay as they were read; the grid shows no sort either way.
    }
}

// ---- popup services

std::shared_ptr<IStelvaneTextPopup> StelvaneTextPopup()
{
    return Jorv::System::GetService<IStelvaneTextPopup>();
}

std::shared_ptr<IStelvaneMainDataPopup> StelvaneMainDataPopup()
{
    return Jorv::System::GetService<IStelvaneMainDataPopup>();
}

std::shared_ptr<Jorv::UI::IJorvTextPopup> JorvTextPopup()
{
    // The namespace must be written out: an unqualified call would find this function and recurse.
    return Jorv::UI::JorvTextPopup();
}

} // namespace Stelvane
