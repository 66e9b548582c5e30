#pragma once

#include "Data/ListData.h"

#include <QByteArray>
#include <QByteArrayView>

namespace Jorv::Data {

// A record's bookmark: the 32-bit number its store gave it, 4 bytes long.
class TMemBookmarkData : public TBookmarkData
{
public:
    using TBookmarkData::TBookmarkData;

    quint32 Number() const { return FBookmarkData; }
    void SetNumber(quint32 Value) { FBookmarkData = Value; }

    // Takes the number of the record at that index of the store.
    void UpdateBookmark(int CurRec) override;
    const void *GetBookmarkPtr() override { return &FBookmarkData; }
    void GetBookmarkData(QByteArray &Data) override { Data = GetBookmark(); }
    void SetBookmarkData(QByteArrayView Data) override;
    QByteArray GetBookmark() override;
    // Any length but 4 is a programming error.
    void SetBookmark(const QByteArray &Value) override;
    int GetBookmarkSize() override { return sizeof FBookmarkData; }

private:
    quint32 FBookmarkData = 0;
};

// The record store of the in-memory dataset: records numbered from 1 for the store's
// life, never reused, so a bookmark keeps naming its row after others are deleted.
class TDLMemDataSetData : public TDLListData
{
public:
    using TDLListData::TDLListData;

    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override;
    // A linear search, from where the last one found its row.
    int GetBookmarkIndex(QByteArrayView Bookmark) override;
    bool AllRecordsLoaded() override { return true; }
    int GetBookmarkSize() override { return sizeof(quint32); }
    bool BookmarkValid(const QByteArray &Bookmark) override;
    // The bookmarks' numbers, unsigned; an empty bookmark sorts first.
    int CompareBookmarks(const QByteArray &Bookmark1, const QByteArray &Bookmark2) override;

    quint32 LastBookmark() const { return FLastBookmark; }

private:
    quint32 FLastBookmark = 0;
    int FLastFound = 0;
};

} // namespace Jorv::Data
