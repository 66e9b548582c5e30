#pragma once

#include "System/Platform/DataSet.h"
#include "System/Platform/Currency.h"
#include "System/Platform/FieldType.h"
#include "System/Platform/Stream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Jorv::Data {

using System::TDataSet;
using System::TField;
using System::TFieldType;
using System::TFieldTypes;

class TDLDataSetData;
class TDLRecData;
class TBookmarkData;
class TBlobCache;

// The name of the calculated row-number column that the data pages add to datasets.
extern const QString RecNoFieldName;
// Field is the row-number column (its name compared without regard to case).
bool IsRecNoField(const TField *Field);

// The alive marker of a record: use of a record after or before its life raises
// "Error 223" to "Error 225", telling a dangling pointer from stray memory.
class TValidObject
{
public:
    TValidObject();
    virtual ~TValidObject();
    TValidObject(const TValidObject &) = delete;
    TValidObject &operator=(const TValidObject &) = delete;

    void CheckValid() const;

protected:
    // Destructors of descendants mark the object dead before they free their parts.
    void MarkDestroyed();

private:
    QString FSignature;
};

// Creates the bookmark object of a record (a class reference).
using TBookmarkDataClass = std::unique_ptr<TBookmarkData> (*)(TDLRecData *RecData);
// Creates a record of a class for a store (a class reference).
using TDLRecDataClass = TDLRecData *(*)(TDLDataSetData *DataSetData,
                                        TBookmarkDataClass BookmarkDataClass);

// A bookmark object of the class, in its record's block when the record has room.
template <class Bookmark>
std::unique_ptr<TBookmarkData> NewBookmarkData(TDLRecData *RecData);
// A record of the class; one block holds it, its slots and its bookmark object when the
// class takes the block's parts (a constructor from TDLRecData::TBlock).
template <class Record>
TDLRecData *NewRecData(TDLDataSetData *DataSetData, TBookmarkDataClass BookmarkDataClass);

// One row of an in-house dataset: per field a flag byte and the value's bytes.
class TDLRecData : public TValidObject
{
public:
    static constexpr quint8 HasDataFlag = 1;
    static constexpr quint8 FullDataFlag = 2;
    static constexpr quint8 ModifiedFlag = 4;

    // Where NewRecData puts a record's slots and bookmark object: in the block the record
    // itself starts, as a window makes and frees hundreds of records at a time. Made
    // only by Allocate; a record class takes it in a constructor to be made so.
    class TBlock
    {
    public:
        // Room for a record of RecordSize bytes of the store's shape; Free gives it back
        // when the record's making fails.
        static TBlock Allocate(size_t RecordSize, const TDLDataSetData *DataSetData);
        void *Start() const { return FStart; }
        void Free() const;

    private:
        friend class TDLRecData;
        TBlock() = default;

        void *FStart = nullptr;
        void *FSlots = nullptr;
        void *FBookmarkRoom = nullptr;
        int FSlotCount = 0;
    };
    // The alignment of a record class that can be made in a block.
    static constexpr size_t BlockAlignment = alignof(std::max_align_t);

    TDLRecData(TDLDataSetData *ADataSetData, TBookmarkDataClass BookmarkDataClass);
    TDLRecData(TDLDataSetData *ADataSetData, TBookmarkDataClass BookmarkDataClass,
               const TBlock &Block);
    ~TDLRecData() override;
    // A record's block starts with the record, and a record made alone is a block of
    // its own: either goes back whole.
    static void operator delete(void *Block) { ::operator delete(Block); }

    System::TBookmarkFlag BookmarkFlag() const { return FBookmarkFlag; }
    void SetBookmarkFlag(System::TBookmarkFlag Value) { FBookmarkFlag = Value; }
    TDLDataSetData *DataSetData() const { return FDataSetData; }
    TBookmarkData *BookmarkData() const { return FBookmarkData.get(); }
    qint64 Index() const { return FIndex; }

    virtual void SetIndex(qint64 Value);
    virtual void CopyField(const TDLRecData &Source, TField *DestField, TField *SourceField);
    virtual QByteArray GetNativeData(TField *Field);
    virtual void SetNativeData(TField *Field, const QByteArray &Value);
    virtual void Init();
    virtual void Assign(const TDLRecData &Buffer);
    // Shows Source's values as Assign would copy them (every field marked modified),
    // without copying them: the record reads Source's values until either record is
    // written or goes, and then takes a copy of its own first. A dataset walking its
    // store shows each row so. Classes whose records cannot share copy.
    virtual void ShareValues(TDLRecData &Source);
    bool SharesValues() const { return FSharedFrom != nullptr; }
    void CopyFrom(const TDLRecData *Buffer);
    // Buffer may be null to ask only whether the field has data.
    virtual bool GetField(TField *Field, void *Buffer);
    // A null Buffer makes the field NULL.
    virtual void SetField(TField *Field, const void *Buffer);
    virtual QByteArray GetBlobData(TField *Field);
    virtual void SetBlobData(TField *Field, const QByteArray &Value);
    virtual void SetText(TField *Field, const QString &Value);
    void UpdateBookmark(int CurRec);
    // Puts the record back in the state of a new record of its store, so that a store
    // that empties and refills its rows can keep the objects; false when the record
    // cannot tell that it is whole so (a class that does not know its descendant's
    // parts, fields changed since its making), and must be freed instead.
    virtual bool Recycle();

    bool GetHasData(TField *Field) const;
    void SetHasData(TField *Field, bool Value);
    bool GetFullData(TField *Field) const;
    void SetFullData(TField *Field, bool Value);
    bool GetModified(TField *Field) const;
    void SetModified(TField *Field, bool Value);
    void ClearModifiedFlag();

    const QByteArray &GetRawData(TField *Field) const;
    void SetRawData(TField *Field, const QByteArray &Value);
    void SetData(TField *Field, const void *Buffer, int Size);
    void DiscardData(TField *Field);
    void DiscardBlobs();
    qint64 TotalBlobSize() const;

    QString GetAsString(TField *Field) const;
    void SetAsString(TField *Field, const QString &Value);
    bool GetAsBoolean(TField *Field) const;
    void SetAsBoolean(TField *Field, bool Value);

    // Negative, zero or positive as this row's value sorts before, with or after Dest's.
    // Reads both rows through GetField, so a descendant's conversions apply.
    int CompareTo(TDLRecData *Dest, TField *Field);

    void SaveToStream(System::TStream &Stream) const;
    // EStreamError for a stream that ends early or a length it cannot hold.
    void LoadFromStream(System::TStream &Stream);

    int FieldCount() const { return FSlotCount; }

protected:
    // The field's position in the record; ERangeError for a field the store lacks.
    int FieldIndex(const TField *Field) const;
    quint8 FlagsAt(int Index) const
    {
        return FSharedFrom ? quint8(FSharedFrom->FSlots[Index].Flags | ModifiedFlag)
                           : FSlots[Index].Flags;
    }
    void SetFlagsAt(int Index, quint8 Value) { ownSlots()[Index].Flags = Value; }
    // The value's bytes as an array, made from the slot's own copy on first asking and
    // kept until the value changes.
    const QByteArray &BytesAt(int Index) const
    {
        const TFieldSlot &slot = slotAt(Index);
        if (slot.InlineSize != 0 && slot.Bytes.isNull())
            materialise(slot);
        return slot.Bytes;
    }
    // The value's bytes without making an array of them; valid until the field is
    // written.
    QByteArrayView ViewAt(int Index) const
    {
        const TFieldSlot &slot = slotAt(Index);
        return slot.InlineSize != 0 ? QByteArrayView(slot.Inline, slot.InlineSize)
                                    : QByteArrayView(slot.Bytes);
    }
    // The value read as the byte forms' readers read an array.
    qint64 Int64At(int Index) const;
    double DoubleAt(int Index) const;
    QString UTF16TextAt(int Index) const;
    // SetData of the field at Index, for a loader that found the position itself.
    void SetDataAt(int Index, const void *Buffer, int Size);
    // Every write of value bytes comes here, so the BLOB cache's byte total stays exact.
    void SetBytesAt(int Index, const QByteArray &Value);
    void SetBytesAt(int Index, QByteArray &&Value);
    // A number per field that a descendant keeps beside the value; 0 in a new record.
    qint32 TagAt(int Index) const { return slotAt(Index).Tag; }
    void SetTagAt(int Index, qint32 Value) { ownSlots()[Index].Tag = Value; }
    void FillTags(qint32 Value);
    TField *FieldAt(int Index) const;
    // The currency amount a field holds, in the order CompareTo sorts it.
    virtual System::TCurrency CurrencyValue(TField *Field);
    // The dataset's row-number column, or null.
    TField *RecNoField() const;
    // What SetIndex does for this class: the row-number column it wrote, or null.
    TField *setIndex(qint64 Value);
    // A loaded value at Index in one write of the slot: its tag, whether it is there,
    // its bytes unless KeepBytes (the row-number column, whose bytes are its index), and
    // unless Whole, that the bytes are only part of it.
    void loadSlotAt(int Index, qint32 Tag, bool HasData, bool KeepBytes, const void *Buffer,
                    int Size, bool Whole);
    // What Recycle does for this class's own parts; false when the record cannot be
    // made new again.
    bool resetAsNew();
    // What ShareValues does for this class's own parts: false when Source cannot be
    // shared (a record of another shape, or one that itself shares or is shared by
    // this), and the caller copies instead.
    bool shareSlotsOf(TDLRecData &Source);

private:
    friend class TBlobCache;
    template <class Bookmark>
    friend std::unique_ptr<TBookmarkData> NewBookmarkData(TDLRecData *RecData);

    // Bytes of a record's block kept for its bookmark object.
    static constexpr size_t BookmarkRoomSize = 64;

    // What the record holds of one field. All fields of a record live in one block,
    // as a window of rows makes and frees many records.
    // Values of up to this many bytes (numbers, short texts) live in the slot itself.
    static constexpr int InlineCapacity = 24;

    struct TFieldSlot
    {
        // The value, unless it lives in Inline; then null, or a copy of it made for a
        // caller that asked for an array.
        mutable QByteArray Bytes;
        // A small buffer of a value the record held before it was made new, which the
        // next value written to the field takes instead of a new allocation. Never
        // read as a value.
        QByteArray Spare;
        TFieldType Type = System::ftUnknown; // as the record was made
        qint32 Tag = 0;
        quint8 Flags = 0;
        // The length of the value in Inline; 0 when Bytes holds the value.
        quint8 InlineSize = 0;
        char Inline[InlineCapacity];
    };
    static void materialise(const TFieldSlot &Slot);
    // The slot's value as an array, without keeping it.
    static QByteArray arrayOf(const TFieldSlot &Slot);
    // Takes From's value into the slot at Index of this record's own slots.
    void copyValueAt(int Index, const TFieldSlot &From);
    // The slot drops its array, keeping its buffer for the next value when it is small.
    static void dropArray(TFieldSlot &Slot);

    // The slots values are read from: the shared record's while this one shares.
    const TFieldSlot &slotAt(int Index) const
    {
        return FSharedFrom ? FSharedFrom->FSlots[Index] : FSlots[Index];
    }
    // The slots to write: a record that shares takes its copy first, and the records
    // sharing this one take theirs.
    TFieldSlot *ownSlots()
    {
        if (FSharedFrom || FFirstSharer)
            separate();
        return FSlots;
    }
    void separate();
    void unlinkFromSource();
    // The common part of the constructors: the slots at Slots (a block's), or an array
    // of their own when null.
    void makeSlots(TBookmarkDataClass BookmarkDataClass, void *Slots);
    void freeSlots();
    // The block's room for the bookmark object, once; null when there is none left.
    void *takeBookmarkRoom() { return std::exchange(FBookmarkRoom, nullptr); }
    void setFlag(TField *Field, quint8 Flag, bool Value);
    void setRawData(TField *Field, QByteArray &&Value);
    void setRawDataAt(int Index, QByteArray &&Value);
    // Size bytes from Buffer, in the field's spare buffer when it has room.
    QByteArray bytesFor(int Index, const void *Buffer, int Size);
    void noteBytesResized(int Index, const QByteArray &Value);
    void registerBlobs();
    static bool isBlobType(TFieldType Type);

    TDLDataSetData *FDataSetData; // Not owned: the store that made the record.
    System::TBookmarkFlag FBookmarkFlag = System::bfCurrent;
    TFieldSlot *FSlots = nullptr; // Owned; in the record's block when FSlotsInBlock.
    int FSlotCount = 0;
    bool FSlotsInBlock = false;
    void *FBookmarkRoom = nullptr; // In the record's block; null once used, or none.
    // While this record shows another's values: that record (not owned), and the
    // neighbours in its list of sharers. A shared record knows the first of its sharers.
    TDLRecData *FSharedFrom = nullptr;
    TDLRecData *FNextSharer = nullptr;
    TDLRecData *FPrevSharer = nullptr;
    TDLRecData *FFirstSharer = nullptr;
    std::unique_ptr<TBookmarkData> FBookmarkData; // Owned.
    qint64 FIndex = 0;
    // The cache of the thread that first registered a BLOB of this record; shared so
    // that the record may outlive that thread.
    std::shared_ptr<TBlobCache> FBlobCache;
    // The record's place in the order of the cache it is registered in (null: none),
    // kept in the record so that registering a row of a window allocates nothing.
    TBlobCache *FBlobListedIn = nullptr;
    TDLRecData *FBlobOlder = nullptr;
    TDLRecData *FBlobNewer = nullptr;
    qint64 FBlobBytes = 0;
};

// The bookmark object of one record; the stores decide its form.
class TBookmarkData
{
public:
    explicit TBookmarkData(TDLRecData *RecData) : FRecData(RecData) {}
    virtual ~TBookmarkData();
    TBookmarkData(const TBookmarkData &) = delete;
    TBookmarkData &operator=(const TBookmarkData &) = delete;
    // An object made in its record's block is only destroyed: the block goes with the
    // record. Any other goes back to the heap.
    static void operator delete(TBookmarkData *Object, std::destroying_delete_t);
    // What a constructor that fails gives its memory back with: the destroying form
    // never serves there.
    static void operator delete(void *Block) { ::operator delete(Block); }

    TDLRecData *RecData() const { return FRecData; }
    const void *BookmarkPtr() { return GetBookmarkPtr(); }

    virtual void UpdateBookmark(int CurRec);
    virtual const void *GetBookmarkPtr();
    virtual void GetBookmarkData(QByteArray &Data);
    virtual void SetBookmarkData(QByteArrayView Data);
    virtual QByteArray GetBookmark();
    virtual void SetBookmark(const QByteArray &Value);
    virtual int GetBookmarkSize();
    // Back to what a new bookmark object holds; false when the class cannot tell.
    virtual bool Recycle();

private:
    template <class Bookmark>
    friend std::unique_ptr<TBookmarkData> NewBookmarkData(TDLRecData *RecData);

    TDLRecData *FRecData; // Not owned: the record that owns this object.
    bool FInRecordBlock = false;
};

template <class Bookmark>
std::unique_ptr<TBookmarkData> NewBookmarkData(TDLRecData *RecData)
{
    if constexpr (sizeof(Bookmark) <= TDLRecData::BookmarkRoomSize
                  && alignof(Bookmark) <= TDLRecData::BlockAlignment) {
        if (void *room = RecData ? RecData->takeBookmarkRoom() : nullptr) {
            Bookmark *bookmark;
            try {
                bookmark = new (room) Bookmark(RecData);
            } catch (...) {
                RecData->FBookmarkRoom = room;
                throw;
            }
            bookmark->FInRecordBlock = true;
            return std::unique_ptr<TBookmarkData>(bookmark);
        }
    }
    return std::make_unique<Bookmark>(RecData);
}

template <class Record>
TDLRecData *NewRecData(TDLDataSetData *DataSetData, TBookmarkDataClass BookmarkDataClass)
{
    if constexpr (std::is_constructible_v<Record, TDLDataSetData *, TBookmarkDataClass,
                                          const TDLRecData::TBlock &>
                  && alignof(Record) <= TDLRecData::BlockAlignment) {
        const TDLRecData::TBlock block = TDLRecData::TBlock::Allocate(sizeof(Record), DataSetData);
        try {
            return new (block.Start()) Record(DataSetData, BookmarkDataClass, block);
        } catch (...) {
            block.Free();
            throw;
        }
    } else {
        return new Record(DataSetData, BookmarkDataClass);
    }
}

// The record store of an in-house dataset.
class TDLDataSetData
{
public:
    explicit TDLDataSetData(TDataSet *DataSet);
    virtual ~TDLDataSetData();
    TDLDataSetData(const TDLDataSetData &) = delete;
    TDLDataSetData &operator=(const TDLDataSetData &) = delete;

    TDataSet *DataSet() const { return FDataSet; }
    int Count() { return GetCount(); }
    // -1 when the map has no field of that name.
    int GetFieldIndex(const TField *Field) const;
    int FieldCount() const { return int(FFields.size()); }

    virtual TDLRecData *GetItems(int Index);
    virtual void SetItems(int Index, TDLRecData *Item);
    virtual int GetCount();
    virtual void UpdateBufferCount();
    virtual void Clear();
    virtual TDLRecData *CreateRecData(TDLRecDataClass RecDataClass);
    // The row's 0-based position; -1 when no row matches.
    virtual int GetBookmarkIndex(QByteArrayView Bookmark);
    virtual void Delete(int Index);
    virtual int Append(TDLRecData *Item);
    virtual void Insert(int Index, TDLRecData *Item);
    virtual bool Sortable();
    virtual bool AllRecordsLoaded();
    virtual int GetBookmarkSize();
    virtual bool BookmarkValid(const QByteArray &Bookmark);
    virtual int CompareBookmarks(const QByteArray &Bookmark1, const QByteArray &Bookmark2);
    virtual void RecordUpdated();

    // Class-level: a descendant that narrows the set declares both again.
    static TFieldTypes SupportedTypes();
    static TFieldType DataTypeToSupportedDataType(TFieldType DataType);

protected:
    // DataType itself when Supported holds it, else the type that stands in for it.
    static TFieldType SupportedDataType(TFieldType DataType, TFieldTypes Supported);

private:
    // What the last lookup of a field object found; the name is kept so that a field
    // renamed since, or a new field at the address of a freed one, is looked up again.
    struct TFieldIndexCacheEntry
    {
        const TField *Field = nullptr;
        QString Name;
        int Index = -1;
    };

    TDataSet *FDataSet; // Not owned: the dataset that owns the store.
    QHash<QString, int> FFields;
    // Records ask for field positions on every flag and byte access: a direct-mapped
    // cache by field object spares the name's hash. The store lives on its dataset's
    // thread, so the cache needs no lock.
    mutable std::vector<TFieldIndexCacheEntry> FFieldIndexCache;
};

// Bounds the BLOB bytes that records hold: when the registered records' ftBlob and
// ftGraphic bytes pass the limit, the oldest registrations give theirs up. One cache
// per thread, so that a trim only reaches rows of that thread's datasets.
class TBlobCache
{
public:
    static constexpr qint64 Limit = 268435456;

    TBlobCache() = default;
    ~TBlobCache();
    TBlobCache(const TBlobCache &) = delete;
    TBlobCache &operator=(const TBlobCache &) = delete;

    // The cache of the calling thread.
    static std::shared_ptr<TBlobCache> ForThisThread();

    void Add(TDLRecData *Data);
    void DiscardOldBlobs();
    void Remove(TDLRecData *Data);
    bool Contains(const TDLRecData *Data) const;
    int Count() const;
    qint64 TotalBytes() const;

private:
    friend class TDLRecData;

    void resized(TDLRecData *Data, qint64 Delta);

    mutable std::recursive_mutex FLock;
    // Not owned: the registered records, linked through their own FBlobOlder and
    // FBlobNewer, oldest registration first.
    TDLRecData *FOldest = nullptr;
    TDLRecData *FNewest = nullptr;
    int FCount = 0;
    qint64 FTotal = 0;
    bool FModified = false;
};

} // namespace Jorv::Data
