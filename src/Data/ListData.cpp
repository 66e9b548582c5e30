#include "Data/ListData.h"

#include "System/Platform/Exception.h"

#include <utility>

namespace Jorv::Data {

using namespace System;

TDLListData::TDLListData(TDataSet *DataSet) : TDLDataSetData(DataSet) {}

TDLListData::~TDLListData()
{
    TDLListData::Clear();
}

void TDLListData::checkIndex(int Index, int Count) const
{
    if (Index < 0 || Index >= Count)
        throw EListError::IndexOutOfBounds(Index);
}

TDLRecData *TDLListData::GetItems(int Index)
{
    checkIndex(Index, ListCount());
    return FList.at(Index);
}

void TDLListData::SetItems(int Index, TDLRecData *Item)
{
    if (!Item)
        throw EAssertionFailed(QStringLiteral("a record store holds no empty rows"));
    checkIndex(Index, ListCount());
    TDLRecData *old = std::exchange(FList[Index], Item);
    if (old != Item)
        delete old;
}

int TDLListData::GetCount()
{
    return ListCount();
}

void TDLListData::Clear()
{
    QList<TDLRecData *> rows = std::exchange(FList, {});
    DisposeRecords(rows);
    // A window is filled again at once: keep the room, unless a record's end filled
    // the list anew meanwhile.
    rows.clear();
    if (FList.isEmpty())
        FList.swap(rows);
}

void TDLListData::DisposeRecords(QList<TDLRecData *> &Rows)
{
    qDeleteAll(Rows);
}

void TDLListData::Delete(int Index)
{
    checkIndex(Index, ListCount());
    delete FList.takeAt(Index);
}

int TDLListData::Append(TDLRecData *Item)
{
    FList.append(Item);
    return ListCount();
}

void TDLListData::Insert(int Index, TDLRecData *Item)
{
    checkIndex(Index, ListCount() + 1);
    FList.insert(Index, Item);
}

bool TDLListData::Sortable()
{
    return false;
}

int TDLListData::compare(TDLRecData *Item1, TDLRecData *Item2)
{
    if (!Item1)
        throw EAssertionFailed(QStringLiteral("a sort met an empty row"));
    const int r = Item1->CompareTo(Item2, FSortField);
    return FAscending ? r : -r;
}

void TDLListData::Sort(TField *Field, bool Ascending)
{
    if (!Field)
        return;
    FSortField = Field;
    FAscending = Ascending;
    if (ListCount() > 1)
        quickSort(0, ListCount() - 1);
}

// Hoare's partition around the middle row. The comparison need not be an order (a NaN
// compares below everything, itself included), so the scans never leave the range.
void TDLListData::quickSort(int Low, int High)
{
    while (Low < High) {
        TDLRecData *pivot = FList.at(Low + (High - Low) / 2);
        int i = Low;
        int j = High;
        while (i <= j) {
            while (i < High && compare(FList.at(i), pivot) < 0)
                ++i;
            while (j > Low && compare(FList.at(j), pivot) > 0)
                --j;
            if (i <= j) {
                FList.swapItemsAt(i, j);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller part, loop on the larger: the depth stays logarithmic.
        if (j - Low < High - i) {
            if (Low < j)
                quickSort(Low, j);
            Low = i;
        } else {
            if (i < High)
                quickSort(i, High);
            High = j;
        }
    }
}

} // namespace Jorv::Data
