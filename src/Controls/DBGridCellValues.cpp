/*
 * Turns a grid's selection into bookmarks and field names, writes one value into the selected
 * cells, and finds grids in a tree of widgets. SetSelectedCellValues takes its rows from
 * GetSelectedBookmarks and its columns from GetSelectedFieldNames before it opens its savepoint,
 * so the writing no longer depends on the selection. The tree searches go up to the enclosing
 * panel or group box, or down, depth first, to count, find or focus grids.
 */
#include "Controls/DBGrid.h"

#include "Controls/DBGridSavepoint.h"
#include "Controls/UI/ViewPanelVcl.h"
#include "Data/DataSet.h"
#include "Data/SQLite3/Database.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <set>

namespace Jorv::Controls {

using System::TDataSet;
using System::TField;

Data::TBookmarkArray GetSelectedBookmarks(TJorvDBGridDX *Grid)
{
    Data::TBookmarkArray bookmarks;
    TDataSet *dataSet = Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return bookmarks;
    const TJorvRecordRanges records = Grid->SelectedRecords();
    if (records.IsEmpty())
        return bookmarks;
    // With the controls off, the grid does not follow the walk below, which would move its focus
    // and replace the selection being read.
    dataSet->DisableControls();
    const System::TBookmark saved = dataSet->GetBookmark();
    try {
        // Row by row through each range: a record beyond the rows the dataset holds
        // has no bookmark until the dataset reads it.
        for (const TJorvRecordRanges::TRange &range : records.Ranges()) {
            // Ranges count records from 0 and RecNo counts from 1: a range of 4 to 6 is read at
            // RecNo 5, 6 and 7.
            MoveToRecord(dataSet, range.First);
            for (qint64 record = range.First; record <= range.Last; ++record) {
                if (record > range.First)
                    dataSet->Next();
                // The dataset is not on the record expected, so the rest of this range has no row.
                // With the range 8 to 12 and ten records, RecNo 9 and 10 match; the next step
                // stays at 10 where 11 is expected, and the range ends.
                if (dataSet->RecNo() != record + 1)
                    break;
                bookmarks.append(dataSet->GetBookmark());
            }
        }
        // The place is restored while the controls are still off. If an exception comes first, the
        // dataset stays where the walk had got to.
        if (!saved.isEmpty() && dataSet->BookmarkValid(saved))
            dataSet->GotoBookmark(saved);
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
    return bookmarks;
}

void GetSelectedFieldNames(TJorvDBGridDX *Grid, QStringList &List)
{
    if (!Grid)
        return;
    // The caller's list may already hold names, so it is the growth, not the size, that tells
    // whether a selected column was added.
    const qsizetype before = List.size();
    if (Grid->CellSelect()) {
        // A set, as several selected ranges may cover the same column.
        std::set<int> columns;
        for (const QItemSelectionRange &range : Grid->View()->selectionModel()->selection())
            for (int column = range.left(); column <= range.right(); ++column)
                columns.insert(column);
        // In the order the view shows the columns.
        std::vector<std::pair<int, int>> ordered;
        for (int column : columns)
            ordered.emplace_back(Grid->View()->horizontalHeader()->visualIndex(column), column);
        // Pairs sort by visual position first. With columns 0 and 2 selected and column 2 dragged
        // to the front, the order is 2, 0.
        std::sort(ordered.begin(), ordered.end());
        for (const auto &[visual, column] : ordered) {
            if (column < 0 || size_t(column) >= Grid->Columns().size())
                continue;
            if (TField *field = Grid->Columns()[size_t(column)].Field)
                List.append(field->FieldName());
        }
    }
    if (List.size() == before)
        if (TField *field = Grid->SelectedField())
            List.append(field->FieldName());
}

void SetSelectedCellValues(TJorvDBGridDX *Grid, SQLite3::TDLSQLiteDatabase *Database,
                           const System::Variant &Value)
{
    TDataSet *dataSet = Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
    if (!Grid || !Database || !dataSet || !dataSet->Active())
        return;
    const Data::TBookmarkArray bookmarks = GetSelectedBookmarks(Grid);
    QStringList names;
    GetSelectedFieldNames(Grid, names);
    TGridSavepoint savepoint(Database, QStringLiteral("stelvane_set_cells"));
    try {
        for (const System::TBookmark &bookmark : bookmarks) {
            dataSet->GotoBookmark(bookmark);
            dataSet->Edit();
            try {
                for (const QString &name : names)
                    dataSet->FieldByName(name)->SetAsVariant(Value);
                // The row statement fails when the key finds no row (deleted or changed
                // elsewhere since it was read), as a failing statement would.
                dataSet->Post();
            } catch (...) {
                // The pending edit is given up before the outer handler undoes the savepoint and
                // refreshes the dataset.
                dataSet->Cancel();
                throw;
            }
        }
        savepoint.Release();
    } catch (...) {
        savepoint.Undo();
        // The rows show what the database holds again.
        try {
            // A failure of the refresh is dropped, so the caller gets the exception that stopped
            // the writing.
            dataSet->Refresh();
        } catch (const std::exception &) {
        }
        throw;
    }
}

// ---- grids among a window's controls

QWidget *FindEnclosingViewPanel(QWidget *Control)
{
    QWidget *top = nullptr;
    for (QWidget *widget = Control; widget; widget = widget->parentWidget()) {
        if (qobject_cast<UI::TViewPanel *>(widget))
            return widget;
        // Remembers the topmost ancestor, the answer when there is no view panel above. The result
        // is null only for a null Control.
        top = widget;
    }
    return top;
}

QGroupBox *FindGridGroupBox(QWidget *Control)
{
    for (QWidget *widget = Control; widget; widget = widget->parentWidget()) {
        // Tested before the group box, so a box that lies outside the nearest panel is not found.
        if (qobject_cast<UI::TViewPanel *>(widget))
            return nullptr;
        if (auto *box = qobject_cast<QGroupBox *>(widget))
            return box;
    }
    return nullptr;
}

namespace {

void CountGridsBelow(QWidget *Control, int Limit, int &Count)
{
    for (QObject *child : Control->children()) {
        if (Count >= Limit)
            return;
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        // A grid's own children are not searched. Counting ends at Limit, which spares the rest of
        // the tree.
        if (qobject_cast<TJorvDBGrid *>(widget))
            ++Count;
        else
            CountGridsBelow(widget, Limit, Count);
    }
}

} // namespace

int CountDataGrids(QWidget *Control, int Limit)
{
    int count = 0;
    if (Control)
        CountGridsBelow(Control, Limit, count);
    return count;
}

bool GroupHasSeveralGrids(QWidget *Control)
{
    QWidget *panel = FindEnclosingViewPanel(Control);
    // Two grids settle the question, so the count need not go further.
    return panel && CountDataGrids(panel, 2) >= 2;
}

TJorvDBGrid *FindFirstDataGrid(QWidget *Control)
{
    if (!Control)
        return nullptr;
    for (QObject *child : Control->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (auto *grid = qobject_cast<TJorvDBGrid *>(widget))
            return grid;
        // Depth first: a grid deep inside the first child is found before one that is a later
        // sibling.
        if (TJorvDBGrid *grid = FindFirstDataGrid(widget))
            return grid;
    }
    return nullptr;
}

void FocusFirstGrid(QWidget *Control)
{
    TJorvDBGrid *grid = FindFirstDataGrid(Control);
    if (grid && grid->View() && grid->View()->isEnabled() && grid->View()->isVisible())
        grid->View()->setFocus();
}

bool IsGridCellEditorActive()
{
    // A cell's in-place editor is a text editor that the view puts on its viewport.
    QWidget *focus = QApplication::focusWidget();
    if (!focus
        || !(qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
             || qobject_cast<QPlainTextEdit *>(focus)))
        return false;
    // The editor may sit on the viewport itself or one level inside a container there. A text
    // editor placed in the view's header also has the view above it, but not its viewport, and
    // does not count.
    for (QWidget *widget = focus->parentWidget(); widget; widget = widget->parentWidget())
        if (auto *view = qobject_cast<TJorvGridDBTableView *>(widget))
            return focus->parentWidget() == view->viewport()
                   || focus->parentWidget()->parentWidget() == view->viewport();
    return false;
}

} // namespace Jorv::Controls
