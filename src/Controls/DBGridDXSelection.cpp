/*
 * Holds the grid's selection as record ranges and mirrors it into the rows of the span that the
 * view's model has loaded. A selection command has its rows turned into record numbers, is merged
 * into the committed and current ranges by Apply, and in row mode is then drawn back onto the span
 * by ShowInSpan. Changes the model makes to its own rows go to the base class under FShowing, so
 * that they are not taken for a user clearing the selection. The functions at the end walk a
 * dataset through such ranges to move or delete.
 */
#include "Controls/DBGridDXSelection.h"

#include "Controls/DBGridDX.h"
#include "Data/DataSet.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Jorv::Controls {

using System::TDataSet;

// ---- the ranges

qint64 TJorvRecordRanges::Count() const
{
    // Summed in 64 bits: the single range 0 to INT_MAX already holds one record more than an int
    // can count.
    qint64 count = 0;
    for (const TRange &range : FRanges)
        count += qint64(range.Last) - range.First + 1;
    return count;
}

bool TJorvRecordRanges::Contains(int Record) const
{
    // Finds the first range that starts after Record; since ranges are sorted and disjoint, just
    // the one before it can hold Record. With 2-5 and 9-12, record 7 stops at 9-12, and 2-5 ends
    // too early, so the answer is false.
    const auto after = std::upper_bound(FRanges.begin(), FRanges.end(), Record,
                                        [](int Value, const TRange &Range) { return Value < Range.First; });
    return after != FRanges.begin() && std::prev(after)->Last >= Record;
}

void TJorvRecordRanges::Add(int First, int Last)
{
    if (First > Last)
        std::swap(First, Last);
    std::vector<TRange> result;
    result.reserve(FRanges.size() + 1);
    TRange added{First, Last};
    bool placed = false;
    for (const TRange &range : FRanges) {
        // Copied as is when at least one free record lies between the two. Adding 6-8 to 2-5 and
        // 12-14 fails this test for 2-5 (5 + 1 is not below 6), so they merge into 2-8. The
        // widening keeps Last + 1 from overflowing at INT_MAX.
        if (qint64(range.Last) + 1 < added.First) {
            result.push_back(range);
        } else if (qint64(added.Last) + 1 < range.First) {
            if (!placed)
                result.push_back(added), placed = true;
            result.push_back(range);
        } else {
            // Overlapping or touching: one range.
            added.First = std::min(added.First, range.First);
            added.Last = std::max(added.Last, range.Last);
        }
    }
    if (!placed)
        result.push_back(added);
    FRanges = std::move(result);
}

void TJorvRecordRanges::Remove(int First, int Last)
{
    if (First > Last)
        std::swap(First, Last);
    std::vector<TRange> result;
    result.reserve(FRanges.size() + 1);
    for (const TRange &range : FRanges) {
        if (range.Last < First || range.First > Last) {
            result.push_back(range);
            continue;
        }
        // Both tests can hold for one range, which then splits: removing 4-5 from 2-9 leaves 2-3
        // and 6-9. Neither First - 1 nor Last + 1 can overflow, as the range reaches beyond that
        // end.
        if (range.First < First)
            result.push_back({range.First, First - 1});
        if (range.Last > Last)
            result.push_back({Last + 1, range.Last});
    }
    FRanges = std::move(result);
}

void TJorvRecordRanges::Toggle(int First, int Last)
{
    if (First > Last)
        std::swap(First, Last);
    // The records of First to Last that no range holds yet become selected.
    std::vector<TRange> gaps;
    // The first record not yet accounted for; 64 bits wide because it may step past INT_MAX.
    qint64 next = First;
    for (const TRange &range : FRanges) {
        if (range.Last < next || range.First > Last)
            continue;
        if (range.First > next)
            gaps.push_back({int(next), range.First - 1});
        next = qint64(range.Last) + 1;
    }
    if (next <= Last)
        gaps.push_back({int(next), Last});
    // The gaps had to be collected before this, while the old ranges still told selected from
    // unselected. Toggling 1-8 over 3-5 finds the gaps 1-2 and 6-8, removes 3-5 and adds the gaps.
    Remove(First, Last);
    for (const TRange &gap : gaps)
        Add(gap.First, gap.Last);
}

void TJorvRecordRanges::Limit(int Records)
{
    if (Records <= 0)
        FRanges.clear();
    else
        Remove(Records, INT_MAX);
}

std::vector<int> TJorvRecordRanges::Records(qint64 Limit) const
{
    std::vector<int> records;
    // The 64-bit counter lets a range ending at INT_MAX finish instead of wrapping around.
    for (const TRange &range : FRanges)
        for (qint64 record = range.First; record <= range.Last && qint64(records.size()) < Limit; ++record)
            records.push_back(int(record));
    return records;
}

// ---- the selection model

TJorvGridSelectionModel::TJorvGridSelectionModel(TJorvDBGridDX *Grid)
    : QItemSelectionModel(Grid->DataController(), Grid)
    , FGrid(Grid)
{
    // clearSelection() empties the rows without asking select(): the records go too,
    // unless it is the model's own change of its rows that emptied them.
    connect(this, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!FShowing && !FGrid->DataController()->Reshaping() && !hasSelection()
            && RowMode()) {
            FCommitted.Clear();
            FCurrent.Clear();
            FCurrentCommand = NoUpdate;
        }
    });
}

bool TJorvGridSelectionModel::RowMode() const
{
    return !FGrid->CellSelect();
}

// Columns are dropped: with a row offset of 1000, a cell range over rows 2 to 4 becomes records
// 1002 to 1004.
TJorvRecordRanges TJorvGridSelectionModel::RowsToRecords(const QItemSelection &Selection) const
{
    TJorvRecordRanges records;
    const int offset = FGrid->DataController()->RowOffset();
    for (const QItemSelectionRange &range : Selection)
        if (range.isValid())
            records.Add(range.top() + offset, range.bottom() + offset);
    return records;
}

void TJorvGridSelectionModel::Apply(const TJorvRecordRanges &Records, QItemSelectionModel::SelectionFlags Command)
{
    if (Command == NoUpdate)
        return;
    if (Command & Clear) {
        FCommitted.Clear();
        FCurrent.Clear();
    }
    // A command without Current keeps what the last one selected; one with Current
    // replaces it.
    if (!(Command & Current)) {
        // Folds the pending command in while FCurrentCommand still says how to apply it, hence
        // before the two resets. With Current this is skipped: a selection of 3-6 followed by 3-4
        // drops 5 and 6 again, leaving FCommitted untouched.
        FCommitted = SelectedRecords();
        FCurrent.Clear();
        FCurrentCommand = NoUpdate;
    }
    if (Command & (Toggle | Select | Deselect)) {
        FCurrentCommand = Command;
        FCurrent = Records;
    }
}

TJorvRecordRanges TJorvGridSelectionModel::SelectedRecords() const
{
    // Works on a copy, so the pending command can be evaluated repeatedly and still be replaced
    // later.
    TJorvRecordRanges result = FCommitted;
    for (const TJorvRecordRanges::TRange &range : FCurrent.Ranges()) {
        if (FCurrentCommand & Toggle)
            result.Toggle(range.First, range.Last);
        else if (FCurrentCommand & Select)
            result.Add(range.First, range.Last);
        else if (FCurrentCommand & Deselect)
            result.Remove(range.First, range.Last);
    }
    return result;
}

bool TJorvGridSelectionModel::IsRecordSelected(int Record) const
{
    return SelectedRecords().Contains(Record);
}

void TJorvGridSelectionModel::select(const QModelIndex &Index, QItemSelectionModel::SelectionFlags Command)
{
    select(QItemSelection(Index, Index), Command);
}

void TJorvGridSelectionModel::select(const QItemSelection &Selection, QItemSelectionModel::SelectionFlags Command)
{
    Apply(RowsToRecords(Selection), Command);
    // The rows are redrawn from the records rather than from Selection, so whole rows are shown
    // even if it covered a single cell.
    if (RowMode())
        ShowInSpan();
    else
        QItemSelectionModel::select(Selection, Command);
}

void TJorvGridSelectionModel::SelectRecords(int First, int Last, QItemSelectionModel::SelectionFlags Command)
{
    TJorvRecordRanges records;
    // A negative end gives no records, yet the command still runs, so one with Clear empties the
    // selection.
    if (First >= 0 && Last >= 0)
        records.Add(First, Last);
    Apply(records, Command);
    ShowInSpan();
}

void TJorvGridSelectionModel::ClearRecords()
{
    FCommitted.Clear();
    FCurrent.Clear();
    FCurrentCommand = NoUpdate;
    const QScopedValueRollback<bool> showing(FShowing, true);
    // Calls the base class directly, as the override would pass through Apply again.
    QItemSelectionModel::select(QItemSelection(), ClearAndSelect);
}

void TJorvGridSelectionModel::LimitRecords(int Records)
{
    // Both parts are cut, since a pending command could otherwise bring back records past the end.
    // The rows are not redrawn here.
    FCommitted.Limit(Records);
    FCurrent.Limit(Records);
}

void TJorvGridSelectionModel::clear()
{
    ClearRecords();
    QItemSelectionModel::clear();
}

void TJorvGridSelectionModel::reset()
{
    // The model was built anew (a span of another size): its rows show the records
    // again; Qt's own reset clears them from its ranges only.
    const QSignalBlocker quiet(this);
    const QScopedValueRollback<bool> showing(FShowing, true);
    QItemSelectionModel::select(QItemSelection(), ClearAndSelect);
    QItemSelectionModel::clearCurrentIndex();
    ShowInSpan();
}

void TJorvGridSelectionModel::ShowInSpan()
{
    if (!RowMode() || !model())
        return;
    const TJorvGridDBDataController *controller = FGrid->DataController();
    const int columns = controller->columnCount();
    QItemSelection shown;
    if (columns > 0) {
        const int first = controller->RowOffset();
        const int last = first + controller->rowCount() - 1;
        const TJorvRecordRanges records = SelectedRecords();
        for (const TJorvRecordRanges::TRange &range : records.Ranges()) {
            // Clips the range to the span: with records 1000 to 1199 loaded, 1150-1300 shows as
            // rows 150 to 199. An empty span has last below first, so nothing passes the test.
            const int top = std::max(range.First, first);
            const int bottom = std::min(range.Last, last);
            if (top <= bottom)
                shown.select(controller->index(top - first, 0), controller->index(bottom - first, columns - 1));
        }
    }
    if (shown != selection()) {
        // When the selected records all lie outside the span, this empties the rows; the flag
        // keeps the selectionChanged handler from forgetting the records.
        const QScopedValueRollback<bool> showing(FShowing, true);
        QItemSelectionModel::select(shown, ClearAndSelect);
    }
}

// ---- operations on the records

namespace {

// Dataset record numbers start at 1, those of the ranges at 0.
int CurrentRecord(TDataSet *DataSet)
{
    auto *own = qobject_cast<Data::TDLDataSet *>(DataSet);
    return (own ? own->ActiveRecNo() : DataSet->RecNo()) - 1;
}

} // namespace

void MoveToRecord(TDataSet *DataSet, int Record)
{
    int current = CurrentRecord(DataSet);
    if (std::abs(Record - current) > SQLite3::SQLDataSetWindowSize) {
        DataSet->SetRecNoValue(Record + 1);
        // Read again after the jump, so that MoveBy covers whatever distance is left.
        current = CurrentRecord(DataSet);
    }
    if (current != Record)
        DataSet->MoveBy(Record - current);
}

void DeleteRecordRanges(TDataSet *DataSet, const TJorvRecordRanges &Records)
{
    // The records of each range move up by those deleted before it.
    qint64 deleted = 0;
    for (const TJorvRecordRanges::TRange &range : Records.Ranges()) {
        // With 2-3 and 7-8, two deletions at 2 bring the old record 7 to number 5.
        const int first = int(range.First - deleted);
        MoveToRecord(DataSet, first);
        // Each delete brings the next record onto the same number; a range that
        // reaches past the last record ends where the records do.
        for (qint64 record = range.First; record <= range.Last; ++record) {
            // Ranges ascend, so once the records have run out the later ranges have nothing left
            // either, and the whole function ends. The same test stops it when the move did not
            // reach the intended record, before a wrong one is deleted.
            if (DataSet->IsEmpty() || CurrentRecord(DataSet) != first)
                return;
            DataSet->Delete();
            ++deleted;
        }
    }
}

} // namespace Jorv::Controls
