#include "Controls/DBGrid.h"

#include "Controls/DBGridSavepoint.h"
#include "Controls/DockLayout.h"
#include "Controls/MessageDlg.h"
#include "Data/DataSet.h"
#include "Data/ExportClipboard.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QResizeEvent>

namespace Jorv::Controls {

using System::TDataSet;
using System::TField;

namespace {

SQLite3::TDLSQLiteDatabase *GridRowsDatabase(TDataSet *DataSet)
{
    auto *sql = qobject_cast<SQLite3::TDLSQLDataSet *>(DataSet);
    return sql ? sql->Database() : nullptr;
}

// Enables the dataset's controls again on every way out.
struct TGridControlsDisabled
{
    explicit TGridControlsDisabled(TDataSet *DataSet) : FDataSet(DataSet) { FDataSet->DisableControls(); }
    ~TGridControlsDisabled() { FDataSet->EnableControls(); }
    TDataSet *FDataSet;
};

} // namespace

TJorvDBGrid::TJorvDBGrid(QWidget *AOwner)
    : TJorvDBGridDX(AOwner)
{
}

TJorvDBGrid::~TJorvDBGrid()
{
    // A cell editor that still has the focus commits its text when it loses it, which
    // happens as the view goes: by then the view cannot take it any more.
    if (QWidget *focus = QApplication::focusWidget(); focus && View()->isAncestorOf(focus)) {
        if (QAbstractItemDelegate *delegate = View()->itemDelegateForIndex(View()->currentIndex()))
            delegate->disconnect(View());
        View()->itemDelegate()->disconnect(View());
    }
}

QString TJorvDBGrid::MapFieldsPrompt()
{
    return QCoreApplication::translate("Stelvane",
                                       "Please review the field mapping for the Paste operation:");
}

void TJorvDBGrid::SetHeight(int Value)
{
    TDockLayout::SetControlHeight(this, Value);
}

void TJorvDBGrid::resizeEvent(QResizeEvent *Event)
{
    TJorvDBGridDX::resizeEvent(Event);
    FOnResize(this);
}

void TJorvDBGrid::CopySelection(const QString &ClipboardFormat, const QStringList *ExtraFieldNames)
{
    TDataSet *dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!dataSet)
        return;
    QStringList names;
    // Runs of rows, read in order; every row selected is the whole dataset.
    const TJorvRecordRanges records = SelectedRecords();
    Data::TRecordRanges ranges;
    if (records.Count() != dataSet->RecordCount())
        for (const TJorvRecordRanges::TRange &range : records.Ranges())
            ranges.append({range.First + 1, range.Last + 1});
    if (CellSelect()) {
        QStringList selected;
        GetSelectedFieldNames(this, selected);
        // Without cells selected the focused column is not a choice of columns.
        if (View()->selectionModel()->hasSelection())
            names = selected;
    }
    if (ExtraFieldNames && !ExtraFieldNames->isEmpty()) {
        if (names.isEmpty())
            for (int i = 0; i < dataSet->FieldCount(); ++i)
                names.append(dataSet->Fields()[i]->FieldName());
        for (const QString &extra : *ExtraFieldNames)
            if (!names.contains(extra, Qt::CaseInsensitive))
                names.append(extra);
    }
    ReadRows([&] { Data::CopyRecordRangesToClipboard(dataSet, ranges, names, ClipboardFormat); });
}

void TJorvDBGrid::ExportSelection(const std::function<void(TDataSet *, const Data::TRecordRanges &)> &Pass)
{
    TDataSet *dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return;
    const TJorvRecordRanges records = SelectedRecords();
    Data::TRecordRanges ranges;
    // One row selected is the focused row only: the export is then of the whole result.
    if (records.Count() > 1 && records.Count() != dataSet->RecordCount())
        for (const TJorvRecordRanges::TRange &range : records.Ranges())
            ranges.append({range.First + 1, range.Last + 1});
    ReadRows([&] { Pass(dataSet, ranges); });
}

void TJorvDBGrid::DeleteSelectedRows()
{
    TDataSet *dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || !dataSet->CanModify())
        return;
    const TJorvRecordRanges records = SelectedRecords();
    {
        TGridControlsDisabled disabled(dataSet);
        // One savepoint for all the rows makes one commit of them. It is released also
        // after a failure: the rows deleted before it stay deleted.
        TGridSavepoint savepoint(GridRowsDatabase(dataSet), QStringLiteral("stelvane_delete_rows"));
        try {
            if (records.IsEmpty()) {
                if (dataSet->RecordCount() > 0)
                    dataSet->Delete();
            } else {
                DeleteRecordRanges(dataSet, records);
            }
        } catch (...) {
            savepoint.ReleaseIfOpen();
            ClearSelection();
            throw;
        }
        savepoint.ReleaseIfOpen();
    }
    ClearSelection();
}

void TJorvDBGrid::PromptDeleteSelectedRows()
{
    TDataSet *dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || !dataSet->CanModify() || dataSet->RecordCount() <= 0)
        return;
    const qint64 selected = SelectedRecords().Count();
    const QString question =
        selected > 1 ? QCoreApplication::translate("Stelvane", "Delete the %1 selected records?").arg(selected)
                     : QCoreApplication::translate("Stelvane", "Delete record?");
    if (JorvMessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) == UI::mrYes)
        DeleteSelectedRows();
}

} // namespace Jorv::Controls
