#pragma once

// A TDLDataSet over the list store with fields of the process's default classes, for
// the tests of the program's field classes and the BLOB stream.

#include "Data/DataSet.h"
#include "Data/ListData.h"

#include <QString>

#include <cstring>

namespace DLFieldsTest {

using namespace Jorv::Data;
using namespace Jorv::System;

// A row's bookmark is its position in the list: enough for tests that do not insert
// before rows they go back to.
class TRowBookmark : public TBookmarkData
{
public:
    using TBookmarkData::TBookmarkData;
    void UpdateBookmark(int CurRec) override { FRow = CurRec; }
    const void *GetBookmarkPtr() override { return &FRow; }
    void GetBookmarkData(QByteArray &Data) override { Data = GetBookmark(); }
    void SetBookmarkData(QByteArrayView Data) override { SetBookmark(Data.toByteArray()); }
    QByteArray GetBookmark() override
    {
        return QByteArray(reinterpret_cast<const char *>(&FRow), sizeof FRow);
    }
    void SetBookmark(const QByteArray &Value) override
    {
        if (Value.size() == sizeof FRow)
            std::memcpy(&FRow, Value.constData(), sizeof FRow);
    }
    int GetBookmarkSize() override { return sizeof FRow; }

private:
    qint32 FRow = -1;
};

class TRowStore : public TDLListData
{
public:
    using TDLListData::TDLListData;
    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override
    {
        return RecDataClass(this, &NewBookmarkData<TRowBookmark>);
    }
    int GetBookmarkIndex(QByteArrayView Bookmark) override
    {
        const int row = rowOf(Bookmark.toByteArray());
        return row >= 0 && row < GetCount() ? row : -1;
    }
    bool AllRecordsLoaded() override { return true; }
    int GetBookmarkSize() override { return sizeof(qint32); }
    bool BookmarkValid(const QByteArray &Bookmark) override
    {
        return Bookmark.size() == sizeof(qint32);
    }
    int CompareBookmarks(const QByteArray &Bookmark1, const QByteArray &Bookmark2) override
    {
        const int a = rowOf(Bookmark1), b = rowOf(Bookmark2);
        return a < b ? -1 : a > b ? 1 : 0;
    }

private:
    static int rowOf(const QByteArray &Bookmark)
    {
        qint32 row = -1;
        if (Bookmark.size() == sizeof row)
            std::memcpy(&row, Bookmark.constData(), sizeof row);
        return row;
    }
};

class TListDataSet : public TDLDataSet
{
public:
    using TDLDataSet::TDLDataSet;
    ~TListDataSet() override { Close(); }

    // A field of the default class for the type, before the dataset opens.
    template <class FieldClass = TField>
    FieldClass *Add(const QString &name, TFieldType type, int size = 0)
    {
        TField *field = CreateFieldOfClass(DefaultFieldClass(type), this);
        field->SetFieldName(name);
        if (size > 0)
            field->SetSize(size);
        field->SetFieldType(type);
        field->SetDataSet(this);
        return qobject_cast<FieldClass *>(field);
    }

protected:
    std::unique_ptr<TDLDataSetData> CreateDataSetData() override
    {
        return std::make_unique<TRowStore>(this);
    }
};

} // namespace DLFieldsTest
