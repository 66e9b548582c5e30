/*
 * Models bookmarks as raw row numbers, so dataset tests can run without a real cursor.
 * CreateRecData gives each record a bookmark object; that object copies the current row number in
 * and out as the bytes of a qint32, and GetBookmarkIndex turns such bytes back into a row.
 * Validity and comparison both rest on that one lookup.
 */
#pragma once

// A list store whose bookmarks are the row's 4-byte position: enough for tests of the
// dataset that do not insert before rows they go back to.

#include "Data/ListData.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

namespace RowPositionStore {

class TRowPositionBookmark : public Jorv::Data::TBookmarkData
{
public:
    using TBookmarkData::TBookmarkData;

    void UpdateBookmark(int CurRec) override { FRow = qint32(CurRec); }
    const void *GetBookmarkPtr() override { return &FRow; }
    void GetBookmarkData(QByteArray &Data) override { Data = GetBookmark(); }
    void SetBookmarkData(QByteArrayView Data) override { SetBookmark(Data.toByteArray()); }
    QByteArray GetBookmark() override
    {
        return QByteArray(reinterpret_cast<const char *>(&FRow), sizeof FRow);
    }
    void SetBookmark(const QByteArray &Value) override
    {
        // A value of another length, such as an empty array, leaves the row held so far unchanged.
        if (Value.size() == sizeof FRow)
            std::memcpy(&FRow, Value.constData(), sizeof FRow);
    }
    int GetBookmarkSize() override { return sizeof FRow; }

private:
    qint32 FRow = -1;
};

class TRowPositionStore : public Jorv::Data::TDLListData
{
public:
    using TDLListData::TDLListData;

    Jorv::Data::TDLRecData *CreateRecData(Jorv::Data::TDLRecDataClass RecDataClass) override
    {
        return RecDataClass(this, &Jorv::Data::NewBookmarkData<TRowPositionBookmark>);
    }
    int GetBookmarkIndex(QByteArrayView Bookmark) override
    {
        qint32 row = -1;
        if (Bookmark.size() == sizeof row)
            std::memcpy(&row, Bookmark.data(), sizeof row);
        // With 3 rows, bytes holding 2 give 2, while 3 gives -1; bytes of the wrong length keep
        // the initial -1.
        return row >= 0 && row < GetCount() ? row : -1;
    }
    bool AllRecordsLoaded() override { return true; }
    int GetBookmarkSize() override { return sizeof(qint32); }
    bool BookmarkValid(const QByteArray &Bookmark) override
    {
        return GetBookmarkIndex(Bookmark) >= 0;
    }
    int CompareBookmarks(const QByteArray &Bookmark1, const QByteArray &Bookmark2) override
    {
        // A bookmark that names no row counts as -1: it sorts before row 0 and equals another such
        // bookmark.
        const int a = GetBookmarkIndex(Bookmark1);
        const int b = GetBookmarkIndex(Bookmark2);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
};

} // namespace RowPositionStore
