/*
 * Gives each record a number on creation and uses its four raw bytes as the bookmark. Finding a
 * bookmark means comparing that number with those of the stored rows, so it survives sorting and
 * deletion of other rows.
 */
#include "Data/MemDataSetData.h"

#include <QtGlobal>

#include <cstring>

namespace Jorv::Data {

namespace {

bool BookmarkNumber(QByteArrayView Bookmark, quint32 &Number)
{
    if (Bookmark.size() != sizeof Number)
        return false;
    // Copied bytewise because the view's data need not be aligned for a quint32.
    std::memcpy(&Number, Bookmark.data(), sizeof Number);
    return true;
}

quint32 NumberOf(TDLRecData *Record)
{
    auto *bookmark = static_cast<TMemBookmarkData *>(Record->BookmarkData());
    return bookmark ? bookmark->Number() : 0;
}

} // namespace

void TMemBookmarkData::UpdateBookmark(int CurRec)
{
    TDLDataSetData *store = RecData()->DataSetData();
    // An index outside the store yields 0, the number a record without a bookmark also reports.
    FBookmarkData = CurRec >= 0 && CurRec < store->GetCount() ? NumberOf(store->GetItems(CurRec)) : 0;
}

void TMemBookmarkData::SetBookmarkData(QByteArrayView Data)
{
    SetBookmark(Data.toByteArray());
}

QByteArray TMemBookmarkData::GetBookmark()
{
    return QByteArray(reinterpret_cast<const char *>(&FBookmarkData), sizeof FBookmarkData);
}

void TMemBookmarkData::SetBookmark(const QByteArray &Value)
{
    Q_ASSERT_X(Value.size() == sizeof FBookmarkData, "TMemBookmarkData::SetBookmark",
               "a bookmark of the in-memory dataset is 4 bytes long");
    // Where asserts are compiled out, a wrong length leaves the old number in place.
    if (Value.size() == sizeof FBookmarkData)
        std::memcpy(&FBookmarkData, Value.constData(), sizeof FBookmarkData);
}

TDLRecData *TDLMemDataSetData::CreateRecData(TDLRecDataClass RecDataClass)
{
    TDLRecData *record = RecDataClass(this, &NewBookmarkData<TMemBookmarkData>);
    // The cast relies on the factory passed just above. Incrementing first makes the first number
    // 1.
    static_cast<TMemBookmarkData *>(record->BookmarkData())->SetNumber(++FLastBookmark);
    return record;
}

int TDLMemDataSetData::GetBookmarkIndex(QByteArrayView Bookmark)
{
    quint32 number;
    if (!BookmarkNumber(Bookmark, number))
        return -1;
    const int count = GetCount();
    // An ordered walk over bookmarks (a copy of the selected rows) stays linear.
    for (int step = 0; step < count; ++step) {
        // With 5 rows and FLastFound 3 the order is 3, 4, 0, 1, 2. The modulo also brings a
        // position left over from a longer list back into range.
        const int index = (FLastFound + step) % count;
        if (NumberOf(GetItems(index)) == number) {
            FLastFound = index;
            return index;
        }
    }
    return -1;
}

bool TDLMemDataSetData::BookmarkValid(const QByteArray &Bookmark)
{
    return Bookmark.size() == sizeof(quint32) && GetBookmarkIndex(Bookmark) >= 0;
}

int TDLMemDataSetData::CompareBookmarks(const QByteArray &Bookmark1, const QByteArray &Bookmark2)
{
    if (Bookmark1 == Bookmark2)
        return 0;
    if (Bookmark1.isEmpty())
        return -1;
    if (Bookmark2.isEmpty())
        return 1;
    quint32 a = 0, b = 0;
    BookmarkNumber(Bookmark1, a);
    BookmarkNumber(Bookmark2, b);
    // Compared, not subtracted: 1 minus 4294967295 would wrap to 2 and reverse the order.
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace Jorv::Data
