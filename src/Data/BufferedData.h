#pragma once

#include "Data/ListData.h"
#include "System/Platform/Method.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <typeinfo>
#include <vector>

namespace Jorv::Data {

class TDLBufferedData;

// What a windowed store asks of the dataset that owns it.
class IBufferedDataOwner
{
public:
    // The rows of the whole result before filtering, as far as the dataset knows them.
    virtual int GetUnfilteredCount() = 0;
    // The key fields' names separated by ";", in key order.
    virtual QString KeyFieldNames() const = 0;
    // The row (0-based) where the record whose one key field holds the integer Key
    // stands, when the owner can seek it by that key; false when it cannot. The store
    // checks the row it is given.
    virtual bool FindRowOfIntegerKey(qint64 Key, qint64 &Row)
    {
        Q_UNUSED(Key);
        Row = -1;
        return false;
    }

protected:
    ~IBufferedDataOwner() = default;
};

// Sender, Offset, Limit: empty the store and append the rows from Offset on, at most
// Limit of them.
using TLoadRecordsEvent = System::TMethod<TDLBufferedData *, qint64, qint64>;

// A window of consecutive rows of a result: Limit rows from Offset, loaded through
// OnLoadRecords when a row outside is asked for. Positions are absolute.
class TDLBufferedData : public TDLListData
{
public:
    static constexpr int DefaultLimit = 512;

    explicit TDLBufferedData(TDataSet *DataSet);

    int Offset() const { return FOffset; }
    // Raises "Invalid offset" below 0; a new offset empties the window.
    void SetOffset(int Value);
    int Limit() const { return FLimit; }
    // A new limit empties the window.
    void SetLimit(int Value);
    bool SmartBuffering() const { return FSmartBuffering; }
    void SetSmartBuffering(bool Value) { FSmartBuffering = Value; }
    qint64 LastRecNo() const { return FLastRecNo; }
    void SetLastRecNo(qint64 Value) { FLastRecNo = Value; }
    const TLoadRecordsEvent &OnLoadRecords() const { return FOnLoadRecords; }
    void SetOnLoadRecords(const TLoadRecordsEvent &Value) { FOnLoadRecords = Value; }

    bool IsInBuffer(qint64 Index) const;
    // Moves the window so that it holds Index, when it does not; true when it does then.
    bool EnsureInBuffer(qint64 Index);
    void RenumberRecords();
    // The number of rows the window holds.
    int Held() const { return ListCount(); }

    void UpdateBufferCount() override;
    TDLRecData *GetItems(int Index) override;
    void SetItems(int Index, TDLRecData *Item) override;
    int GetCount() override;
    int Append(TDLRecData *Item) override;
    void Insert(int Index, TDLRecData *Item) override;
    void Delete(int Index) override;
    bool AllRecordsLoaded() override;
    bool Sortable() override;
    void Sort(TField *Field, bool Ascending) override;

    // Integer columns are held as ftLargeint.
    static TFieldTypes SupportedTypes();
    static TFieldType DataTypeToSupportedDataType(TFieldType DataType);

protected:
    virtual void DoLoadRecords(qint64 Offset, qint64 Limit);
    IBufferedDataOwner &Owner() const;
    // The window's rows are emptied and refilled window after window: the records of
    // one window are made new again for the next instead of freed and made anew.
    void DisposeRecords(QList<TDLRecData *> &Rows) override;
    // A kept record made new, when the class is the one that made the kept records;
    // else a new record.
    TDLRecData *RecycledOrNewRecData(TDLRecDataClass RecDataClass,
                                     TBookmarkDataClass BookmarkDataClass);

private:
    std::vector<std::unique_ptr<TDLRecData>> FSpareRecords;
    TDLRecDataClass FSpareClass = nullptr;   // What made the kept records.
    const std::type_info *FSpareType = nullptr; // The class of the records it makes.

    int FOffset = 0;
    int FLimit = DefaultLimit;
    bool FSmartBuffering = false;
    int FBackSteps = 0;
    qint64 FLastRecNo = 0;
    TLoadRecordsEvent FOnLoadRecords;
    mutable IBufferedDataOwner *FOwner = nullptr; // Not owned: the dataset, once asked.
};

// The store of a dataset that cannot be modified: bookmarks are row numbers.
class TDLBufferedReadOnlyData : public TDLBufferedData
{
public:
    using TDLBufferedData::TDLBufferedData;

    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override;
    // Raises "Dataset is read-only".
    void Delete(int Index) override;
    int Append(TDLRecData *Item) override;
    int GetBookmarkIndex(QByteArrayView Bookmark) override;
    int GetBookmarkSize() override;
    bool BookmarkValid(const QByteArray &Bookmark) override;
    int CompareBookmarks(const QByteArray &Bookmark1, const QByteArray &Bookmark2) override;
};

// The store of an editable dataset: bookmarks carry the row number, the update count
// at their making and the row's key, so they find their row again after edits.
class TDLBufferedEditableData : public TDLBufferedData
{
public:
    using TDLBufferedData::TDLBufferedData;

    quint32 UpdateCount() const { return FUpdateCount; }
    int LastBookmarkIndex() const { return FLastBookmarkIndex; }

    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override;
    void RecordUpdated() override;
    int Append(TDLRecData *Item) override;
    void Insert(int Index, TDLRecData *Item) override;
    int GetBookmarkIndex(QByteArrayView Bookmark) override;
    int GetBookmarkSize() override;
    bool BookmarkValid(const QByteArray &Bookmark) override;
    int CompareBookmarks(const QByteArray &Bookmark1, const QByteArray &Bookmark2) override;

    // The key form of the record: the marker, then per key field 1 and its bytes, or 0.
    QByteArray KeyValueOf(TDLRecData *Record) const;
    // The integer of a key form of one key field that holds a 64-bit integer.
    static bool IntegerOfKey(QByteArrayView Key, qint64 &Value);

private:
    // The dataset's key fields; EDatabaseError for a name no field has.
    QList<TField *> keyFields() const;
    static QByteArray keyValue(TDLRecData *Record, const QList<TField *> &Fields);
    bool keyMatches(int Index, const QList<TField *> &Fields, const QByteArray &Key);

    quint32 FUpdateCount = 0;
    int FLastBookmarkIndex = -1;
};

// The bookmark objects of the windowed stores, read through GetBookmark and
// GetBookmarkPtr only.
class TBufferedBookmarkData : public TBookmarkData
{
public:
    using TBookmarkData::TBookmarkData;
    void GetBookmarkData(QByteArray &Data) override;
};

class TBufferedReadOnlyBookmarkData : public TBufferedBookmarkData
{
public:
    using TBufferedBookmarkData::TBufferedBookmarkData;

    quint32 Value() const { return FBookmarkData; }
    void SetValue(quint32 Value) { FBookmarkData = Value; }

    void UpdateBookmark(int CurRec) override;
    const void *GetBookmarkPtr() override;
    QByteArray GetBookmark() override;
    void SetBookmark(const QByteArray &Value) override;
    void SetBookmarkData(QByteArrayView Data) override;
    bool Recycle() override;

private:
    quint32 FBookmarkData = 1;
};

class TBufferedEditableBookmarkData : public TBufferedBookmarkData
{
public:
    using TBufferedBookmarkData::TBufferedBookmarkData;

    quint32 RecNo() const { return FRecNo; }
    void SetRecNo(quint32 Value) { FRecNo = Value; }

    void UpdateBookmark(int CurRec) override;
    const void *GetBookmarkPtr() override;
    QByteArray GetBookmark() override;
    void SetBookmark(const QByteArray &Value) override;
    void SetBookmarkData(QByteArrayView Data) override;
    bool Recycle() override;
    void RefreshBookmark();
    QByteArray GetKeyValue() const;

private:
    quint32 FRecNo = 0;
    QByteArray FBookmarkData;
};

// The bytes of an editable bookmark: marker, update count, row number, key length,
// key (all numbers 32-bit little-endian). Decoding checks every length.
class TBookmarkRec
{
public:
    static constexpr quint32 Marker = 138257638;
    static constexpr int HeaderSize = 16;

    TBookmarkRec() = default;
    // Kept only when at least a header long.
    static TBookmarkRec FromBytes(const QByteArray &Bytes);

    void Encode(quint32 UpdateCount, quint32 RecNo, const QByteArray &Key);
    // Empty unless the bytes begin with the marker and hold the whole key they announce.
    void GetFromPointer(QByteArrayView Bookmark);
    bool IsValid() const { return FData.size() >= HeaderSize; }
    const QByteArray &Data() const { return FData; }

    quint32 UpdateCount() const;
    quint32 RecNo() const;
    QByteArray Key() const;
    // By row number under one update count, else by key; keys equal over the shorter
    // length order by length, so that one key never stands for another.
    int CompareTo(const TBookmarkRec &Dest) const;

private:
    quint32 headerField(int Offset) const;

    QByteArray FData;
};

} // namespace Jorv::Data
