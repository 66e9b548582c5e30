#pragma once

// The grid's selected records: ranges of record numbers, whatever span of rows the
// view's model holds at the moment, and the view's selection model that keeps them.
// The selection costs a pair of numbers per range of rows, not a bookmark or an index
// per row: Shift+Ctrl+End over ten million rows is one range.

#include <QItemSelectionModel>

#include <vector>

namespace Jorv::System {
class TDataSet;
}

namespace Jorv::Controls {

class TJorvDBGridDX;

// Sorted, disjoint and not touching ranges of record numbers (from 0).
class TJorvRecordRanges
{
public:
    struct TRange
    {
        int First = 0;
        int Last = 0;
        bool operator==(const TRange &) const = default;
    };

    bool IsEmpty() const { return FRanges.empty(); }
    // The records the ranges hold.
    qint64 Count() const;
    const std::vector<TRange> &Ranges() const { return FRanges; }
    bool Contains(int Record) const;
    void Clear() { FRanges.clear(); }
    void Add(int First, int Last);
    void Remove(int First, int Last);
    void Toggle(int First, int Last);
    // Only the records below Records stay.
    void Limit(int Records);
    // The record numbers from the first on, as far as Limit of them.
    std::vector<int> Records(qint64 Limit) const;
    bool operator==(const TJorvRecordRanges &) const = default;

private:
    std::vector<TRange> FRanges;
};

// The view's selection model. Every selection the view makes (clicks, keys, the
// grid's own moves) goes through select() and changes the records; the view's rows,
// which are one span of the records, show the part of them the span holds. A span
// that moves or is built anew shows that part again (ShowInSpan). In cell selection
// the records are the rows with a selected cell, and the cells are the view's own.
class TJorvGridSelectionModel : public QItemSelectionModel
{
    Q_OBJECT
public:
    explicit TJorvGridSelectionModel(TJorvDBGridDX *Grid);

    void select(const QItemSelection &Selection, QItemSelectionModel::SelectionFlags Command) override;
    void select(const QModelIndex &Index, QItemSelectionModel::SelectionFlags Command) override;
    void reset() override;
    void clear() override;

    // The records from First to Last, with Command's meaning (Clear, Select, Deselect,
    // Toggle, Current) as select() gives it to rows.
    void SelectRecords(int First, int Last, QItemSelectionModel::SelectionFlags Command);
    // Every record selected, the one being extended included.
    TJorvRecordRanges SelectedRecords() const;
    bool IsRecordSelected(int Record) const;
    // Forgets every selected record (the rows outside the span too).
    void ClearRecords();
    // The records beyond the last one go (rows deleted, a filter).
    void LimitRecords(int Records);
    // The span's rows show the records' selection.
    void ShowInSpan();

private:
    void Apply(const TJorvRecordRanges &Records, QItemSelectionModel::SelectionFlags Command);
    TJorvRecordRanges RowsToRecords(const QItemSelection &Selection) const;
    bool RowMode() const;

    TJorvDBGridDX *FGrid;
    // What earlier commands selected, and the last command's records while a later one
    // with Current may still replace them (a Shift selection that grows or shrinks).
    TJorvRecordRanges FCommitted;
    TJorvRecordRanges FCurrent;
    QItemSelectionModel::SelectionFlags FCurrentCommand;
    // The rows are being made to show the records.
    bool FShowing = false;
};

// Deletes the records in their order; a failure stops the deletion there.
void DeleteRecordRanges(System::TDataSet *DataSet, const TJorvRecordRanges &Records);
// Moves the dataset onto the record (from 0); a far one by record number.
void MoveToRecord(System::TDataSet *DataSet, int Record);

} // namespace Jorv::Controls
