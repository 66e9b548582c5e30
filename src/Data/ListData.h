#pragma once

#include "Data/DataSetData.h"

#include <QList>

namespace Jorv::Data {

// The list half of a record store: rows in order, owned. Descendants decide how
// records and bookmarks look.
class TDLListData : public TDLDataSetData
{
public:
    explicit TDLListData(TDataSet *DataSet);
    ~TDLListData() override;

    TDLRecData *GetItems(int Index) override;
    // Frees the record that stood at Index.
    void SetItems(int Index, TDLRecData *Item) override;
    int GetCount() override;
    void Clear() override;
    void Delete(int Index) override;
    // The appended record's 1-based position.
    int Append(TDLRecData *Item) override;
    void Insert(int Index, TDLRecData *Item) override;
    bool Sortable() override;
    // Unstable: rows that compare equal end in no defined order.
    virtual void Sort(TField *Field, bool Ascending);

    TField *SortField() const { return FSortField; }
    bool Ascending() const { return FAscending; }

protected:
    // The number of rows the list holds.
    int ListCount() const { return int(FList.size()); }
    // Takes the rows Clear removes from the list; frees them.
    virtual void DisposeRecords(QList<TDLRecData *> &Rows);

private:
    void checkIndex(int Index, int Count) const;
    int compare(TDLRecData *Item1, TDLRecData *Item2);
    void quickSort(int Low, int High);

    QList<TDLRecData *> FList; // Owned.
    TField *FSortField = nullptr; // Not owned: a field of the dataset.
    bool FAscending = true;
};

} // namespace Jorv::Data
