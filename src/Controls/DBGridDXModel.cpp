// The record window the grid's view reads: rows are the dataset's records, read through
// the grid link's window of buffers, which the view keeps on the rows it shows.
#include "Controls/DBGridDX.h"
#include "Controls/DBGridDXFormatRules.h"

#include "Data/DataSet.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"

#include <QBrush>

#include <algorithm>

namespace Jorv::Controls {

using System::TDataSet;
using System::TField;

namespace {

// Only the SQL dataset knows how many rows it has read without reading the rest.
SQLite3::TDLSQLDataSet *SQLDataSetOf(TDataSet *DataSet)
{
    return qobject_cast<SQLite3::TDLSQLDataSet *>(DataSet);
}

} // namespace

TJorvGridDBDataController::TJorvGridDBDataController(TJorvDBGridDX *Grid)
    : QAbstractTableModel(Grid)
    , FGrid(Grid)
{
}

int TJorvGridDBDataController::KnownRecordCount() const
{
    TDataSet *dataSet = FGrid->ActiveDataSet();
    if (!dataSet || dataSet->IsEmpty())
        return 0;
    // The record being inserted is one more than the dataset counts; a full window may
    // have let the last of its records go for it.
    int known = dataSet->State() == System::dsInsert ? 1 : 0;
    if (SQLite3::TDLSQLDataSet *sql = SQLDataSetOf(dataSet)) {
        // Until the end is seen this is what the windows read so far hold; the
        // background count, once delivered, makes it exact.
        int read = sql->LastRecNo();
        if (sql->ValidRecordCount())
            read = std::max(read, sql->RecordCount());
        known += read;
    } else {
        known += std::max(0, dataSet->RecordCount());
    }
    // The window itself may reach further than the count (a row appended meanwhile).
    const int windowEnd = FWindowFirst + FGrid->DataLink()->RecordCount();
    return std::max(known, windowEnd);
}

int TJorvGridDBDataController::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : FRowCount;
}

int TJorvGridDBDataController::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FGrid->Columns().size());
}

bool TJorvGridDBDataController::EditingRecord(TDataSet *DataSet)
{
    return DataSet && (DataSet->State() == System::dsEdit || DataSet->State() == System::dsInsert);
}

int TJorvGridDBDataController::CurrentRow() const
{
    TDataSet *dataSet = FGrid->ActiveDataSet();
    if (!dataSet || dataSet->IsEmpty())
        return -1;
    // A record being edited or inserted has no number of the dataset's: it is the link's
    // active record, in the window whose place was noted before.
    if (EditingRecord(dataSet))
        return FGrid->DataLink()->Active() ? FWindowFirst + FGrid->DataLink()->ActiveRecord() : -1;
    auto *own = qobject_cast<Data::TDLDataSet *>(dataSet);
    const int recNo = own ? own->ActiveRecNo() : dataSet->RecNo();
    return recNo > 0 ? recNo - 1 : -1;
}

void TJorvGridDBDataController::NoteWindow()
{
    TDataSet *dataSet = FGrid->ActiveDataSet();
    if (EditingRecord(dataSet)) {
        // Edit and Insert keep the window where it was; Append puts it on the last
        // records, with the new one after them.
        if (dataSet->InsertingAtEnd())
            FWindowFirst = std::max(0, dataSet->RecordCount() - FGrid->DataLink()->ActiveRecord());
        return;
    }
    const int current = CurrentRow();
    if (!dataSet || current < 0) {
        FWindowFirst = 0;
        return;
    }
    FWindowFirst = std::max(0, current - FGrid->DataLink()->ActiveRecord());
}

int TJorvGridDBDataController::SpanOffsetFor(int Record) const
{
    return std::clamp(Record - RowSpan / 2, 0, std::max(0, FKnownRecords - RowSpan));
}

void TJorvGridDBDataController::MoveSpan(int Offset)
{
    Offset = std::max(0, Offset);
    const int count = std::clamp(FKnownRecords - Offset, 0, RowSpan);
    if (count != FRowCount) {
        ++FReshaping;
        beginResetModel();
        FRowOffset = Offset;
        FRowCount = count;
        endResetModel();
        --FReshaping;
        return;
    }
    if (Offset == FRowOffset)
        return;
    // The rows are renumbered, as a sort would move them: the focus, the selection and
    // an open editor stay on their records, as far as the span still holds them.
    ++FReshaping;
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    const int shift = FRowOffset - Offset;
    for (const QModelIndex &old : from) {
        const int row = old.row() + shift;
        to.append(row >= 0 && row < count ? createIndex(row, old.column()) : QModelIndex());
    }
    FRowOffset = Offset;
    changePersistentIndexList(from, to);
    emit layoutChanged({}, VerticalSortHint);
    --FReshaping;
    // The rows that came into the span show whether their records are selected.
    if (FGrid->Selection())
        FGrid->Selection()->ShowInSpan();
}

void TJorvGridDBDataController::EmitRecordsChanged(int First, int Last)
{
    const int first = std::max(0, RowOfRecord(First));
    const int last = std::min(FRowCount - 1, RowOfRecord(Last));
    if (last >= first && columnCount() > 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void TJorvGridDBDataController::UpdateRowCount()
{
    const int known = KnownRecordCount();
    const bool knownChanged = known != FKnownRecords;
    if (known < FKnownRecords && FGrid->Selection())
        FGrid->Selection()->LimitRecords(known);
    FKnownRecords = known;
    // Fewer records than the span's start (rows deleted, a filter): the span ends with
    // the last of them.
    if (FRowOffset > 0 && FRowOffset > std::max(0, known - RowSpan)) {
        MoveSpan(std::max(0, known - RowSpan));
        emit KnownRecordsChanged();
        return;
    }
    const int count = std::clamp(known - FRowOffset, 0, RowSpan);
    if (count == FRowCount) {
        if (knownChanged)
            emit KnownRecordsChanged();
        return;
    }
    if (count > FRowCount) {
        ++FReshaping;
        beginInsertRows({}, FRowCount, count - 1);
        FRowCount = count;
        endInsertRows();
        --FReshaping;
    } else {
        ++FReshaping;
        beginRemoveRows({}, count, FRowCount - 1);
        FRowCount = count;
        endRemoveRows();
        --FReshaping;
    }
    emit KnownRecordsChanged();
}

int TJorvGridDBDataController::SyncWindow(int Top, int Visible, int FocusRow)
{
    TDataSet *dataSet = FGrid->ActiveDataSet();
    TJorvtDataLink *link = FGrid->DataLink();
    SQLite3::TDLSQLDataSet *sql = SQLDataSetOf(dataSet);
    // A dataset that is reading a window is not moved from an event it lets through.
    if (!dataSet || FSyncing || (sql && sql->IsReading()) || dataSet->IsEmpty() || !link->Active())
        return CurrentRow();
    if (dataSet->State() != System::dsBrowse)
        return CurrentRow();
    FSyncing = true;
    const int oldFirst = FWindowFirst;
    try {
        Visible = std::clamp(Visible, 1, 256);
        if (link->BufferCount() != Visible)
            link->SetBufferCount(Visible);
        NoteWindow();
        Top = std::max(0, Top);
        const int lastWanted = std::min(Top + Visible, std::max(KnownRecordCount(), 1)) - 1;
        int current = CurrentRow();
        if (FWindowFirst != Top || (link->RecordCount() < Visible && FWindowFirst + link->RecordCount() - 1 < lastWanted)) {
            // Standing on the last wanted row and moving up to the first puts the
            // window's top on it, wherever the jump left the window.
            const int target = std::max(lastWanted, Top);
            // A long way is a jump: the dataset finds the row without stepping over
            // every row between.
            if (std::abs(target - current) > SQLite3::SQLDataSetWindowSize)
                dataSet->SetRecNoValue(target + 1);
            current = CurrentRow();
            // A result that cannot jump there is stepped through.
            if (current != target)
                dataSet->MoveBy(target - current);
            current = CurrentRow();
            dataSet->MoveBy(Top - current);
            NoteWindow();
            current = CurrentRow();
        }
        const int windowEnd = FWindowFirst + link->RecordCount() - 1;
        // The focus stays on a row shown, which the window holds.
        const int shownEnd = std::max(Top, std::min(lastWanted, windowEnd));
        const int focus = std::clamp(FocusRow < 0 ? current : FocusRow, std::min(Top, shownEnd), shownEnd);
        if (focus != current)
            dataSet->MoveBy(focus - current);
        NoteWindow();
    } catch (...) {
        FSyncing = false;
        NoteWindow();
        throw;
    }
    FSyncing = false;
    UpdateRowCount();
    EmitRecordsChanged(std::min(oldFirst, FWindowFirst), std::max(oldFirst, FWindowFirst) + Visible);
    return CurrentRow();
}

bool TJorvGridDBDataController::canFetchMore(const QModelIndex &Parent) const
{
    if (Parent.isValid())
        return false;
    SQLite3::TDLSQLDataSet *sql = SQLDataSetOf(FGrid->ActiveDataSet());
    // Only the span's end that is the end of the records read so far reads on.
    return sql && FRowOffset + FRowCount >= FKnownRecords && !sql->ValidRecordCount() && !sql->LoadCancelled() && !FSyncing && !sql->IsReading()
           && sql->State() == System::dsBrowse;
}

void TJorvGridDBDataController::fetchMore(const QModelIndex &Parent)
{
    if (!canFetchMore(Parent))
        return;
    SQLite3::TDLSQLDataSet *sql = SQLDataSetOf(FGrid->ActiveDataSet());
    // Stepping onto the row after the last one read makes the dataset read its next
    // window; the view then puts the dataset back on its focused row.
    const int focus = CurrentRow();
    FSyncing = true;
    try {
        sql->MoveBy(sql->LastRecNo() + 1 - sql->RecNo());
        sql->MoveBy(focus - CurrentRow());
    } catch (...) {
        FSyncing = false;
        throw;
    }
    FSyncing = false;
    NoteWindow();
    UpdateRowCount();
}

void TJorvGridDBDataController::DataSetReset()
{
    // Other rows, or none: what was selected is gone with them.
    if (FGrid->Selection())
        FGrid->Selection()->ClearRecords();
    ++FReshaping;
    beginResetModel();
    NoteWindow();
    FRowCount = 0;
    FRowOffset = 0;
    FKnownRecords = 0;
    endResetModel();
    --FReshaping;
    UpdateRowCount();
}

void TJorvGridDBDataController::ColumnsChanged()
{
    ++FReshaping;
    beginResetModel();
    NoteWindow();
    FKnownRecords = KnownRecordCount();
    // The span stays where it was, as far as the records still reach; the view puts it
    // on its top row again.
    FRowOffset = std::min(FRowOffset, std::max(0, FKnownRecords - RowSpan));
    FRowCount = std::clamp(FKnownRecords - FRowOffset, 0, RowSpan);
    endResetModel();
    --FReshaping;
    emit KnownRecordsChanged();
}

void TJorvGridDBDataController::DataSetChanged()
{
    if (FSyncing)
        return;
    NoteWindow();
    UpdateRowCount();
    const int last = FWindowFirst + FGrid->DataLink()->BufferCount();
    EmitRecordsChanged(FWindowFirst, last);
    // The indicator moves within the rows shown.
    const int firstRow = std::max(0, RowOfRecord(FWindowFirst));
    const int lastRow = std::min(FRowCount - 1, RowOfRecord(last));
    if (lastRow >= firstRow)
        emit headerDataChanged(Qt::Vertical, firstRow, lastRow);
}

void TJorvGridDBDataController::RecordChanged()
{
    if (FSyncing)
        return;
    const int record = CurrentRow();
    if (record >= 0)
        EmitRecordsChanged(record, record);
}

QVariant TJorvGridDBDataController::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal) {
        if (Role == Qt::DisplayRole && Section >= 0 && Section < columnCount())
            return FGrid->Columns()[size_t(Section)].Caption;
        return {};
    }
    // The indicator column marks the current record and nothing else.
    if (Role == Qt::DisplayRole) {
        if (RecordOfRow(Section) != CurrentRow())
            return QString();
        TDataSet *dataSet = FGrid->ActiveDataSet();
        if (dataSet && (dataSet->State() == System::dsEdit || dataSet->State() == System::dsInsert))
            return QStringLiteral("\u270E");
        return QStringLiteral("\u25B6");
    }
    return {};
}

Qt::ItemFlags TJorvGridDBDataController::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!Index.isValid() || FGrid->ReadOnly())
        return result;
    const TJorvGridColumn &column = FGrid->Columns()[size_t(Index.column())];
    if (column.Field && !column.Field->ReadOnly() && !column.Field->Calculated())
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant TJorvGridDBDataController::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.column() >= columnCount())
        return {};
    if (Role != Qt::DisplayRole && Role != Qt::EditRole && Role != EditorKindRole
        && Role != PictureRole && Role != ReadOnlyRole && Role != CheckStateRole
        && Role != Qt::TextAlignmentRole && Role != Qt::ForegroundRole
        && Role != Qt::BackgroundRole && Role != Qt::ToolTipRole)
        return {};
    QVariant result;
    try {
        WithRecord(RecordOfRow(Index.row()), [&] {
            TField *field = FGrid->Columns()[size_t(Index.column())].Field;
            switch (Role) {
            case Qt::DisplayRole:
            case Qt::ToolTipRole:
                result = FGrid->CellDisplayText(Index.column());
                // Rows beyond those measured at the build widen their column as they show.
                if (Role == Qt::DisplayRole && FGrid->AdjustColumnByText())
                    FGrid->MeasureColumn(Index.column(), result.toString(), false);
                break;
            case Qt::EditRole:
                if (field) {
                    const System::Variant value = FGrid->CellValue(field);
                    result = value.IsNull() || value.IsArray() ? QString() : FGrid->CellText(field);
                }
                break;
            case EditorKindRole:
                result = int(FGrid->CellProperties(Index.column())->Kind);
                break;
            case ReadOnlyRole:
                result = FGrid->CellProperties(Index.column())->ReadOnly;
                break;
            case Qt::TextAlignmentRole:
                result = int(FGrid->CellProperties(Index.column())->Alignment);
                break;
            case PictureRole:
                if (field && IsPictureEditor(FGrid->CellProperties(Index.column())->Kind))
                    result = FGrid->CellValue(field).AsBytes();
                break;
            case CheckStateRole:
                if (field)
                    result = field->IsNull() ? int(Qt::PartiallyChecked)
                                             : field->AsBoolean() ? int(Qt::Checked) : int(Qt::Unchecked);
                break;
            case Qt::ForegroundRole:
            case Qt::BackgroundRole:
                if (FGrid->CellIsSuspicious(Index.column())) {
                    QColor text, background;
                    FGrid->SuspiciousColors(text, background);
                    result = QBrush(Role == Qt::ForegroundRole ? text : background);
                } else if (Role == Qt::BackgroundRole && field && !FGrid->FormatRules().Rules.empty()) {
                    const System::Variant value = FGrid->CellValue(field);
                    QColor color;
                    const QVariant plain = value.IsNull() || value.IsArray() ? QVariant() : QVariant(value.AsString());
                    if (FGrid->FormatRules().CellColor(field->FieldName(), plain, color))
                        result = QBrush(color);
                }
                break;
            default:
                break;
            }
        });
    } catch (const std::exception &) {
        // A cell that cannot be read shows what was made of it so far.
    }
    return result;
}

bool TJorvGridDBDataController::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid() || (Role != Qt::EditRole && Role != CheckStateRole))
        return false;
    TDataSet *dataSet = FGrid->ActiveDataSet();
    TField *field = FGrid->Columns()[size_t(Index.column())].Field;
    SQLite3::TDLSQLDataSet *sql = SQLDataSetOf(dataSet);
    if (!dataSet || !field || (sql && sql->IsReading()))
        return false;
    try {
        const int record = RecordOfRow(Index.row());
        if (CurrentRow() != record)
            dataSet->MoveBy(record - CurrentRow());
        if (dataSet->State() == System::dsBrowse)
            dataSet->Edit();
        if (Role == CheckStateRole) {
            const auto state = Qt::CheckState(Value.toInt());
            if (state == Qt::PartiallyChecked)
                field->Clear();
            else
                field->SetAsBoolean(state == Qt::Checked);
        } else {
            field->SetAsWideString(Value.toString());
        }
        dataSet->Post();
    } catch (const std::exception &error) {
        if (dataSet->State() == System::dsEdit || dataSet->State() == System::dsInsert)
            dataSet->Cancel();
        FGrid->ShowDataError(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

} // namespace Jorv::Controls
