/*
 * Keeps a window of consecutive rows of a large result in memory and makes it look like the whole
 * list: callers pass absolute row positions, and the window moves and reloads when a row outside
 * it is asked for. Access by position goes through EnsureInBuffer, which picks a new offset and
 * has the load handler append the rows; only then is the position turned into one within the
 * window. Two stores build on this, one whose bookmarks are plain row numbers and one whose
 * bookmarks also carry an update count and the row's key. TBookmarkRec packs and unpacks the
 * latter.
 */
#include "Data/BufferedData.h"

#include "Data/QuoteTools.h"
#include "System/DataCompare.h"
#include "System/DataConversion.h"
#include "System/Platform/Exception.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <QCoreApplication>

namespace Jorv::Data {

using namespace System;

namespace {

// Bytes too short for the four asked for read as 0, which the callers take as "no row" or as a
// failed marker test. The copy through memcpy lets the number stand at an unaligned address.
quint32 bufferedReadCardinal(QByteArrayView bytes, qsizetype offset)
{
    quint32 value = 0;
    if (offset >= 0 && bytes.size() >= offset + 4)
        std::memcpy(&value, bytes.data() + offset, 4);
    return qFromLittleEndian(value);
}

// A window position must stay a 32-bit number; past it the arithmetic is an error.
int bufferedCheckedOffset(qint64 value)
{
    if (value < INT_MIN || value > INT_MAX)
        throw EIntOverflow(QCoreApplication::translate("Stelvane", "Arithmetic overflow: window offset %1").arg(value));
    return int(value);
}

// A record that cannot be made new (one found dead among them included) is freed, as
// the list would free it.
bool bufferedRecycled(TDLRecData &Record)
{
    try {
        return Record.Recycle();
    } catch (const Exception &) {
        return false;
    }
}

} // namespace

// --- TDLBufferedData -----------------------------------------------------------------

TDLBufferedData::TDLBufferedData(TDataSet *DataSet) : TDLListData(DataSet) {}

// Only a successful cast is remembered; with a dataset of the wrong class each call tries again
// and raises again.
IBufferedDataOwner &TDLBufferedData::Owner() const
{
    // The dataset never changes, and the row count is asked on every move.
    if (FOwner)
        return *FOwner;
    auto *owner = dynamic_cast<IBufferedDataOwner *>(DataSet());
    FOwner = owner;
    if (!owner)
        throw EInvalidCast(QCoreApplication::translate("Stelvane", "Invalid class typecast: a windowed record store "
                                          "needs a dataset that reports its row count and keys"));
    return *owner;
}

// Each entry is set to null as it is taken over, so the list holds no pointer to a record that is
// freed or kept here. A record is kept only if it belongs to this store and is of exactly the
// class the current record maker produces; one that fails a test is freed at the end of its turn.
void TDLBufferedData::DisposeRecords(QList<TDLRecData *> &Rows)
{
    // At most what two windows hold, as Append empties the list at that size.
    const size_t room = 2 * size_t(std::max(FLimit, 0));
    for (TDLRecData *&row : Rows) {
        std::unique_ptr<TDLRecData> record(std::exchange(row, nullptr));
        if (record && FSpareType && FSpareRecords.size() < room
            && record->DataSetData() == this && typeid(*record) == *FSpareType
            && bufferedRecycled(*record))
            FSpareRecords.push_back(std::move(record));
    }
}

// Kept records are matched by RecDataClass alone and come back with the bookmark object they
// already have, so a store must pass the same BookmarkDataClass each time. A change of record
// class drops the kept records, since they could not serve the new class.
TDLRecData *TDLBufferedData::RecycledOrNewRecData(TDLRecDataClass RecDataClass,
                                                  TBookmarkDataClass BookmarkDataClass)
{
    if (RecDataClass == FSpareClass && !FSpareRecords.empty()) {
        TDLRecData *record = FSpareRecords.back().release();
        FSpareRecords.pop_back();
        return record;
    }
    // The class of the kept records is learnt from the first record made; until then
    // DisposeRecords keeps none.
    TDLRecData *record = RecDataClass(this, BookmarkDataClass);
    if (RecDataClass != FSpareClass) {
        FSpareRecords.clear();
        FSpareClass = RecDataClass;
        FSpareType = &typeid(*record);
    }
    return record;
}

// Setting the offset it already has leaves the rows in place, so a reload at the same offset
// depends on the load handler to empty the store.
void TDLBufferedData::SetOffset(int Value)
{
    if (Value < 0)
        throw Exception(QCoreApplication::translate("Stelvane", "Invalid offset"));
    if (Value != FOffset)
        Clear();
    FOffset = Value;
}

void TDLBufferedData::SetLimit(int Value)
{
    if (Value != FLimit)
        Clear();
    FLimit = Value;
}

// The limit only grows here, to twice the rows the dataset buffers: 300 buffers raise 512 to 600,
// while 200 leave it at 512. It is set directly, not through SetLimit, so the rows already held
// stay.
void TDLBufferedData::UpdateBufferCount()
{
    const qint64 wanted = 2 * qint64(DataSet()->BufferCount());
    if (FLimit < wanted)
        FLimit = bufferedCheckedOffset(wanted);
}

// Tests against the rows really held, not the limit, as the last window of a result can be short.
// The sum is taken in 64 bits and so cannot overflow.
bool TDLBufferedData::IsInBuffer(qint64 Index) const
{
    return FOffset <= Index && Index < qint64(FOffset) + Held();
}

// May replace the rows of the window, so a record pointer fetched before the call must not be used
// after it. False means the row could not be loaded: it lies outside the result, or no handler is
// set.
bool TDLBufferedData::EnsureInBuffer(qint64 Index)
{
    if (!IsInBuffer(Index)) {
        const qint64 held = Held();
        qint64 b;
        if (!FSmartBuffering) {
            // Without smart buffering the row is put in the middle: row 1000 with limit 512 gives
            // offset 744 and the rows 744 to 1255.
            b = Index - FLimit / 2;
        } else if (Index > FOffset) {
            // Going forward, the next window starts right behind the present one: with rows 0 to
            // 511 held, row 512 gives offset 512. A row beyond that next window, such as 1100,
            // becomes the first of its own window.
            FBackSteps = 0;
            b = FOffset + held;
            if (held == 0 || Index >= b + FLimit)
                b = Index;
        } else {
            // Going back, the first step puts the row in the middle and later steps put it at the
            // end, on the guess that the walk goes on. A step forward starts the count anew.
            if (FBackSteps != 2)
                ++FBackSteps;
            b = Index - (qint64(FLimit) * FBackSteps) / 2;
        }
        // Keeps the row inside the window. On the second step back to row 1000 with limit 512, b
        // is 488, whose window would end at 999; it becomes 489.
        if (b < Index - FLimit + 1)
            b = Index - FLimit + 1;
        if (b < 0)
            b = 0;
        // Leaves room for a full window below the largest int, as positions are handed out as int.
        if (b > qint64(INT_MAX) - FLimit)
            b = qint64(INT_MAX) - FLimit;
        SetOffset(bufferedCheckedOffset(b));
        DoLoadRecords(FOffset, FLimit);
    }
    // A high mark of the rows known to exist; moving back to an earlier window does not lower it.
    if (Held() > 0)
        FLastRecNo = std::max(FLastRecNo, qint64(FOffset) + Held());
    return IsInBuffer(Index);
}

void TDLBufferedData::DoLoadRecords(qint64 Offset, qint64 Limit)
{
    if (FOnLoadRecords.IsAssigned())
        FOnLoadRecords(this, Offset, Limit);
}

// Index is absolute. The subtraction must come after EnsureInBuffer, because that call can change
// FOffset; the same order holds in SetItems, Insert and Delete.
TDLRecData *TDLBufferedData::GetItems(int Index)
{
    if (!EnsureInBuffer(Index))
        return nullptr;
    return TDLListData::GetItems(Index - FOffset);
}

void TDLBufferedData::SetItems(int Index, TDLRecData *Item)
{
    EnsureInBuffer(Index);
    TDLListData::SetItems(Index - FOffset, Item);
}

// Counts the whole result, not the window; Held gives the latter.
int TDLBufferedData::GetCount()
{
    return Owner().GetUnfilteredCount();
}

// The number returned is absolute, the offset added to what the list returns, and the record gets
// the same number as its index.
int TDLBufferedData::Append(TDLRecData *Item)
{
    if (qint64(Held()) >= 2 * qint64(FLimit))
        Clear();
    const int result = bufferedCheckedOffset(qint64(FOffset) + TDLListData::Append(Item));
    Item->SetIndex(result);
    return result;
}

// A full list is emptied before EnsureInBuffer, so that the rows around Index are loaded again
// before the insertion. The answer of EnsureInBuffer is not tested, as a row may go right behind
// the last one, at a position no row holds yet.
void TDLBufferedData::Insert(int Index, TDLRecData *Item)
{
    if (qint64(Held()) >= 2 * qint64(FLimit))
        Clear();
    EnsureInBuffer(Index);
    TDLListData::Insert(Index - FOffset, Item);
    RenumberRecords();
}

void TDLBufferedData::Delete(int Index)
{
    EnsureInBuffer(Index);
    TDLListData::Delete(Index - FOffset);
    RenumberRecords();
}

// Indexes count from 1 over the whole result: at offset 512 the third row held gets 515. Needed
// after an insertion or deletion, which shifts the rows behind it.
void TDLBufferedData::RenumberRecords()
{
    for (int i = 0; i < Held(); ++i)
        TDLListData::GetItems(i)->SetIndex(qint64(FOffset) + i + 1);
}

bool TDLBufferedData::AllRecordsLoaded()
{
    return GetCount() == Held();
}

// Sorting part of a result would order the rows of one window among themselves only, so the store
// must hold them all.
bool TDLBufferedData::Sortable()
{
    return GetCount() == Held();
}

void TDLBufferedData::Sort(TField *Field, bool Ascending)
{
    if (GetCount() != Held())
        throw EAssertionFailed(
            QStringLiteral("a windowed store sorts only a result it holds whole"));
    TDLListData::Sort(Field, Ascending);
}

// Without ftInteger, integer columns are held in 64 bits, the width IntegerOfKey expects of an
// integer key.
TFieldTypes TDLBufferedData::SupportedTypes()
{
    return TDLDataSetData::SupportedTypes() - TFieldTypes{ftInteger};
}

TFieldType TDLBufferedData::DataTypeToSupportedDataType(TFieldType DataType)
{
    return SupportedDataType(DataType, SupportedTypes());
}

// --- TDLBufferedReadOnlyData -----------------------------------------------------------

TDLRecData *TDLBufferedReadOnlyData::CreateRecData(TDLRecDataClass RecDataClass)
{
    return RecycledOrNewRecData(RecDataClass, NewBookmarkData<TBufferedReadOnlyBookmarkData>);
}

void TDLBufferedReadOnlyData::Delete(int)
{
    throw Exception(QCoreApplication::translate("Stelvane", "Dataset is read-only"));
}

int TDLBufferedReadOnlyData::Append(TDLRecData *Item)
{
    const int result = TDLBufferedData::Append(Item);
    // Asked of every row a window loads: the store's own bookmarks are told by their
    // type's object, without comparing names; another object of the same type takes
    // the cast.
    TBookmarkData *data = Item->BookmarkData();
    auto *bookmark = data && &typeid(*data) == &typeid(TBufferedReadOnlyBookmarkData)
                         ? static_cast<TBufferedReadOnlyBookmarkData *>(data)
                         : dynamic_cast<TBufferedReadOnlyBookmarkData *>(data);
    // The number goes in unchanged; GetBookmarkIndex takes 1 off to get a position counted from 0.
    if (bookmark)
        bookmark->SetValue(quint32(result));
    return result;
}

// A bookmark shorter than its 4 bytes names no row.
int TDLBufferedReadOnlyData::GetBookmarkIndex(QByteArrayView Bookmark)
{
    if (Bookmark.size() < 4)
        return -1;
    const quint32 value = bufferedReadCardinal(Bookmark, 0);
    if (value == 0)
        throw EIntOverflow(QCoreApplication::translate("Stelvane", "Arithmetic overflow: bookmark 0 names no row"));
    // The highest value let through, 2147483648, gives 2147483647, the largest int. Whether such a
    // row exists is not tested here.
    if (value > 2147483648u)
        throw ERangeError(QCoreApplication::translate("Stelvane", "Range check error: bookmark %1 is beyond any row")
                              .arg(value));
    return int(value - 1);
}

int TDLBufferedReadOnlyData::GetBookmarkSize()
{
    return 4;
}

// Stricter than GetBookmarkIndex: the length must be exactly 4 and the row must lie within the
// dataset's record count.
bool TDLBufferedReadOnlyData::BookmarkValid(const QByteArray &Bookmark)
{
    if (Bookmark.size() != 4)
        return false;
    const quint32 value = bufferedReadCardinal(Bookmark, 0);
    return value != 0 && qint64(value) <= DataSet()->RecordCount();
}

// An empty bookmark sorts before the others. The rest compare as numbers, since little-endian
// bytes do not sort by value: 256 begins with a 0 byte and 1 with a 1.
int TDLBufferedReadOnlyData::CompareBookmarks(const QByteArray &Bookmark1,
                                              const QByteArray &Bookmark2)
{
    if (Bookmark1 == Bookmark2)
        return 0;
    if (Bookmark1.isEmpty())
        return -1;
    if (Bookmark2.isEmpty())
        return 1;
    return CompareCardinal(bufferedReadCardinal(Bookmark1, 0), bufferedReadCardinal(Bookmark2, 0));
}

// --- TDLBufferedEditableData -----------------------------------------------------------

TDLRecData *TDLBufferedEditableData::CreateRecData(TDLRecDataClass RecDataClass)
{
    return RecycledOrNewRecData(RecDataClass, NewBookmarkData<TBufferedEditableBookmarkData>);
}

// Bookmarks made before this carry the old count, so GetBookmarkIndex stops relying on their row
// numbers and looks for their keys.
void TDLBufferedEditableData::RecordUpdated()
{
    ++FUpdateCount;
}

int TDLBufferedEditableData::Append(TDLRecData *Item)
{
    const int result = TDLBufferedData::Append(Item);
    TBookmarkData *data = Item->BookmarkData();
    auto *bookmark = data && &typeid(*data) == &typeid(TBufferedEditableBookmarkData)
                         ? static_cast<TBufferedEditableBookmarkData *>(data)
                         : dynamic_cast<TBufferedEditableBookmarkData *>(data);
    if (bookmark)
        bookmark->SetRecNo(quint32(result));
    return result;
}

void TDLBufferedEditableData::Insert(int Index, TDLRecData *Item)
{
    TDLBufferedData::Insert(Index, Item);
    if (auto *bookmark = dynamic_cast<TBufferedEditableBookmarkData *>(Item->BookmarkData()))
        bookmark->SetRecNo(quint32(Index + 1));
}

// The fields come in the order the owner names them. Keys are compared as bytes, so that order
// must stay the same for old bookmarks to match.
QList<TField *> TDLBufferedEditableData::keyFields() const
{
    QStringList names;
    SplitIdentifierList(Owner().KeyFieldNames(), names, u';');
    QList<TField *> fields;
    for (const QString &name : names)
        fields.append(DataSet()->FieldByName(name));
    return fields;
}

// The byte before each field tells a null from data that is empty. One 64-bit field gives 4 + 1 +
// 8 = 13 bytes, a null one 5. The marker in front keeps the key from being empty, which
// GetFromPointer would refuse.
QByteArray TDLBufferedEditableData::keyValue(TDLRecData *Record, const QList<TField *> &Fields)
{
    QByteArray key = IntegerToBytes(qint32(TBookmarkRec::Marker));
    for (TField *field : Fields) {
        if (Record->GetHasData(field)) {
            key.append('\1');
            key.append(Record->GetRawData(field));
        } else {
            key.append('\0');
        }
    }
    return key;
}

QByteArray TDLBufferedEditableData::KeyValueOf(TDLRecData *Record) const
{
    return keyValue(Record, keyFields());
}

// A null key or one of another width gives false and leaves Value as it was. The length does not
// prove that the field is an integer, so the caller compares the whole key of the row found.
bool TDLBufferedEditableData::IntegerOfKey(QByteArrayView Key, qint64 &Value)
{
    constexpr qsizetype size = 4 + 1 + qsizetype(sizeof(qint64));
    if (Key.size() != size || Key.at(4) != '\1')
        return false;
    std::memcpy(&Value, Key.data() + 5, sizeof(qint64));
    return true;
}

// Reads the row through GetItems, so testing a row outside the window moves the window there. A
// row that cannot be loaded does not match.
bool TDLBufferedEditableData::keyMatches(int Index, const QList<TField *> &Fields,
                                         const QByteArray &Key)
{
    TDLRecData *record = GetItems(Index);
    return record && CompareBytes(keyValue(record, Fields), Key) == 0;
}

// Goes from the cheapest search to the dearest: the row number itself, the neighbours of the last
// hit, the rows held, the owner's seek, then every row. The result is -1 when none finds the key.
int TDLBufferedEditableData::GetBookmarkIndex(QByteArrayView Bookmark)
{
    TBookmarkRec rec;
    rec.GetFromPointer(Bookmark);
    int result = -1;
    // The row number counts only while no update has happened since the bookmark was made; a row
    // number of 0 names no row and leads to the key search.
    if (rec.IsValid() && rec.UpdateCount() == FUpdateCount && rec.RecNo() != 0) {
        result = int(rec.RecNo() - 1);
    } else if (rec.IsValid()) {
        // A bookmark that does not decode has no key, and every row has one: no search.
        const QByteArray key = rec.Key();
        const QList<TField *> fields = keyFields();
        const int last = FLastBookmarkIndex;
        // Bookmarks are often asked for in row order, so the last row found and its two neighbours
        // come first. Only rows in the window are tried, which avoids a load; 64 bits keep the
        // steps from overflowing at the ends of int.
        for (const qint64 guess : {qint64(last), qint64(last) + 1, qint64(last) - 1}) {
            if (guess >= INT_MIN && guess <= INT_MAX && IsInBuffer(guess)
                && keyMatches(int(guess), fields, key)) {
                result = int(guess);
                break;
            }
        }
        for (int i = Offset(); result < 0 && i < Offset() + Held(); ++i)
            if (keyMatches(i, fields, key))
                result = i;
        // Walking every row from the first to find one far away reads the whole result
        // up to it; an owner that seeks by the key finds it at once.
        qint64 integerKey = 0;
        qint64 row = -1;
        if (result < 0 && fields.size() == 1 && IntegerOfKey(key, integerKey)
            && Owner().FindRowOfIntegerKey(integerKey, row) && row >= 0 && row <= INT_MAX
            && keyMatches(int(row), fields, key))
            result = int(row);
        // The last resort loads window after window from row 0 until the key turns up.
        const int count = DataSet()->RecordCount();
        for (int i = 0; result < 0 && i < count; ++i)
            if (keyMatches(i, fields, key))
                result = i;
    }
    // A miss is kept too; after -1 the only guess that can hit is row 0.
    FLastBookmarkIndex = result;
    return result;
}

int TDLBufferedEditableData::GetBookmarkSize()
{
    return 4;
}

// Tests the form only. Whether the row still exists shows when GetBookmarkIndex looks for it.
bool TDLBufferedEditableData::BookmarkValid(const QByteArray &Bookmark)
{
    TBookmarkRec rec;
    rec.GetFromPointer(Bookmark);
    return rec.IsValid();
}

// Bookmarks that do not decode read as count 0, row 0 and an empty key in the comparison.
int TDLBufferedEditableData::CompareBookmarks(const QByteArray &Bookmark1,
                                              const QByteArray &Bookmark2)
{
    if (Bookmark1 == Bookmark2)
        return 0;
    if (Bookmark1.isEmpty())
        return -1;
    if (Bookmark2.isEmpty())
        return 1;
    TBookmarkRec rec1;
    TBookmarkRec rec2;
    rec1.GetFromPointer(Bookmark1);
    rec2.GetFromPointer(Bookmark2);
    return rec1.CompareTo(rec2);
}

// --- bookmark objects ------------------------------------------------------------------

void TBufferedBookmarkData::GetBookmarkData(QByteArray &)
{
    throw EAssertionFailed(QStringLiteral("buffered bookmarks are read through GetBookmark"));
}

// CurRec counts from 0, the stored number from 1, so that 0 stays free for "no row".
void TBufferedReadOnlyBookmarkData::UpdateBookmark(int CurRec)
{
    FBookmarkData = quint32(CurRec + 1);
}

const void *TBufferedReadOnlyBookmarkData::GetBookmarkPtr()
{
    return &FBookmarkData;
}

QByteArray TBufferedReadOnlyBookmarkData::GetBookmark()
{
    return IntegerToBytes(qint32(FBookmarkData));
}

void TBufferedReadOnlyBookmarkData::SetBookmark(const QByteArray &Value)
{
    if (Value.size() != 4)
        throw EAssertionFailed(QStringLiteral("a read-only bookmark is 4 bytes long"));
    FBookmarkData = bufferedReadCardinal(Value, 0);
}

// Unlike SetBookmark, this takes short data without an error; the value is then 0, which
// GetBookmarkIndex refuses.
void TBufferedReadOnlyBookmarkData::SetBookmarkData(QByteArrayView Data)
{
    FBookmarkData = bufferedReadCardinal(Data, 0);
}

// A derived class may hold state this method does not know, so only this exact class is reset. The
// value goes back to the one a new object starts with.
bool TBufferedReadOnlyBookmarkData::Recycle()
{
    if (typeid(*this) != typeid(TBufferedReadOnlyBookmarkData))
        return false;
    FBookmarkData = 1;
    return true;
}

void TBufferedEditableBookmarkData::UpdateBookmark(int CurRec)
{
    FRecNo = quint32(CurRec + 1);
}

QByteArray TBufferedEditableBookmarkData::GetKeyValue() const
{
    const auto *store = dynamic_cast<const TDLBufferedEditableData *>(RecData()->DataSetData());
    if (!store)
        throw EInvalidCast(QCoreApplication::translate("Stelvane", "Invalid class typecast: an editable bookmark belongs "
                                          "to a record of an editable windowed store"));
    return store->KeyValueOf(RecData());
}

// Builds the bookmark from the store's present update count and the record's present key, so it is
// brought up to date at each reading.
void TBufferedEditableBookmarkData::RefreshBookmark()
{
    // The cast is unchecked, but GetKeyValue checks the same store and raises before the pointer
    // is used; keep that call ahead of UpdateCount.
    const auto *store = static_cast<const TDLBufferedEditableData *>(RecData()->DataSetData());
    const QByteArray key = GetKeyValue();
    TBookmarkRec rec;
    rec.Encode(store->UpdateCount(), FRecNo, key);
    // Unchanged bytes are left alone, so a pointer given out by GetBookmarkPtr stays good until
    // the bookmark really changes.
    if (CompareBytes(rec.Data(), FBookmarkData) != 0)
        FBookmarkData = rec.Data();
}

const void *TBufferedEditableBookmarkData::GetBookmarkPtr()
{
    RefreshBookmark();
    return FBookmarkData.constData();
}

QByteArray TBufferedEditableBookmarkData::GetBookmark()
{
    RefreshBookmark();
    return FBookmarkData;
}

// Only the row number is taken over; the key and count are made anew from the record at the next
// reading. FromBytes tests just the length, while SetBookmarkData also requires the marker and a
// whole key.
void TBufferedEditableBookmarkData::SetBookmark(const QByteArray &Value)
{
    const TBookmarkRec rec = TBookmarkRec::FromBytes(Value);
    FRecNo = rec.IsValid() ? rec.RecNo() : 0;
}

void TBufferedEditableBookmarkData::SetBookmarkData(QByteArrayView Data)
{
    TBookmarkRec rec;
    rec.GetFromPointer(Data);
    FRecNo = rec.RecNo();
}

bool TBufferedEditableBookmarkData::Recycle()
{
    if (typeid(*this) != typeid(TBufferedEditableBookmarkData))
        return false;
    FRecNo = 0;
    FBookmarkData = QByteArray();
    return true;
}

// --- TBookmarkRec ----------------------------------------------------------------------

TBookmarkRec TBookmarkRec::FromBytes(const QByteArray &Bytes)
{
    TBookmarkRec rec;
    if (Bytes.size() >= HeaderSize)
        rec.FData = Bytes;
    return rec;
}

// The numbers stand at offsets 0, 4, 8 and 12 and the key at 16, so a 13-byte key makes a bookmark
// of 29 bytes.
void TBookmarkRec::Encode(quint32 UpdateCount, quint32 RecNo, const QByteArray &Key)
{
    FData = IntegerToBytes(qint32(Marker)) + IntegerToBytes(qint32(UpdateCount))
            + IntegerToBytes(qint32(RecNo)) + IntegerToBytes(qint32(Key.size())) + Key;
}

void TBookmarkRec::GetFromPointer(QByteArrayView Bookmark)
{
    FData.clear();
    if (Bookmark.size() < HeaderSize || bufferedReadCardinal(Bookmark, 0) != Marker)
        return;
    // The length is read as signed, so one above the int range turns negative and is refused. With
    // 29 bytes given, at most 13 may be announced; bytes behind the key are dropped.
    const qint64 length = qint32(bufferedReadCardinal(Bookmark, 12));
    if (length <= 0 || length > Bookmark.size() - HeaderSize)
        return;
    FData = Bookmark.first(HeaderSize + length).toByteArray();
}

// An empty record reads as 0 in each number, so callers need not test it first.
quint32 TBookmarkRec::headerField(int Offset) const
{
    return IsValid() ? bufferedReadCardinal(FData, Offset) : 0;
}

quint32 TBookmarkRec::UpdateCount() const
{
    return headerField(4);
}

quint32 TBookmarkRec::RecNo() const
{
    return headerField(8);
}

QByteArray TBookmarkRec::Key() const
{
    return IsValid() ? FData.mid(HeaderSize) : QByteArray();
}

// Row numbers made under different update counts may not refer to the same order of rows, so the
// keys decide then. That order is one of bytes and need not be the order of the rows.
int TBookmarkRec::CompareTo(const TBookmarkRec &Dest) const
{
    if (UpdateCount() == Dest.UpdateCount())
        return CompareCardinal(RecNo(), Dest.RecNo());
    const QByteArray key = Key();
    const QByteArray destKey = Dest.Key();
    const int r = CompareMemory(key.constData(), destKey.constData(),
                                std::min(key.size(), destKey.size()));
    if (r != 0)
        return r;
    return key.size() < destKey.size() ? -1 : key.size() > destKey.size() ? 1 : 0;
}

} // namespace Jorv::Data
