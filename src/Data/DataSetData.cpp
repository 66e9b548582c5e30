/*
 * Keeps a dataset's rows in memory: a record has one slot per field with flags, a tag and the
 * value's bytes, held inline or in an array. The store turns a field object into a slot index, and
 * the typed getters and setters work on that slot. A record can borrow another record's slots
 * until one of the two is written, and then separate copies the values. BLOB bytes are also
 * counted in a per-thread list that drops the oldest past a limit, so resizing, sharing and
 * destroying a record must keep that list in step.
 */
#include "Data/DataSetData.h"

#include "System/DataCompare.h"
#include "System/DataConversion.h"
#include "System/Platform/Exception.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <QCoreApplication>

namespace Jorv::Data {

using namespace System;

// A field is recognised as the record number field by this name alone, in any letter case.
// Callers' writes to it through SetData, SetField, SetText and the like are ignored; setIndex
// fills it.
const QString RecNoFieldName = QStringLiteral("{57B7525E-9944-428E-A7B5-2C932F2035E7}");

namespace {

// Fixed ten-digit texts: a record's memory holds one or the other while it is known.
const QString RecordAliveMarker = QStringLiteral("4196805372");
const QString RecordDestroyedMarker = QStringLiteral("2708331946");

// The largest value buffer a record made new keeps for the next value of its field.
constexpr qsizetype SpareBytesLimit = 64;

// Copies UTF-16 text up to the first zero unit and always ends it with a zero, so the buffer needs
// room for maxUnits + 1 units. An odd last byte is dropped: 7 bytes give 3 units.
void recordCopyWide(QByteArrayView bytes, qsizetype maxUnits, void *buffer)
{
    auto *dest = static_cast<char16_t *>(buffer);
    const qsizetype units = std::min(bytes.size() / 2, maxUnits);
    qsizetype i = 0;
    for (; i < units; ++i) {
        char16_t unit;
        // The bytes may start at an odd address, so a unit is copied out and not read through a
        // char16_t pointer.
        std::memcpy(&unit, bytes.constData() + 2 * i, 2);
        if (unit == 0)
            break;
        dest[i] = unit;
    }
    dest[i] = 0;
}

} // namespace

bool IsRecNoField(const TField *Field)
{
    // Every value access asks; names that differ in length never match without regard
    // to case, and almost no name is as long as the marker.
    return Field && Field->FieldName().size() == RecNoFieldName.size()
           && Field->FieldName().compare(RecNoFieldName, Qt::CaseInsensitive) == 0;
}

// --- TValidObject ----------------------------------------------------------------

TValidObject::TValidObject() : FSignature(RecordAliveMarker) {}

TValidObject::~TValidObject()
{
    FSignature = RecordDestroyedMarker;
}

// Lets a derived destructor put the marker in place before it starts to release its own members;
// the base destructor would do so only after they are gone.
void TValidObject::MarkDestroyed()
{
    FSignature = RecordDestroyedMarker;
}

// Tells three bad states apart: the destroyed marker, an empty text, and some other text. Public
// record methods call this before they touch slots.
void TValidObject::CheckValid() const
{
    // The marker is shared with the constant it was copied from: the same bytes are
    // the common case, checked before the texts are compared.
    if (FSignature.constData() == RecordAliveMarker.constData() || FSignature == RecordAliveMarker)
        return;
    if (FSignature == RecordDestroyedMarker)
        throw Exception(QCoreApplication::translate("Stelvane", "Error 223. Accessing destroyed object."));
    if (FSignature.isEmpty())
        throw Exception(QCoreApplication::translate("Stelvane", "Error 224. Accessing uninitialized object."));
    throw Exception(QCoreApplication::translate("Stelvane", "Error 225. Accessing uninitialized object."));
}

// --- TDLRecData: life and fields ---------------------------------------------------

namespace {

// The parts of a record's block: the record, the bookmark object's room, the slots.
constexpr size_t recordBlockRounded(size_t Size)
{
    // Rounds up to the next multiple of the alignment. With an alignment of 16, a size of 200
    // gives (200 + 15) / 16 * 16 = 208, and 208 stays 208.
    return (Size + TDLRecData::BlockAlignment - 1) / TDLRecData::BlockAlignment
           * TDLRecData::BlockAlignment;
}

// A missing store or dataset counts as no fields, which lets makeSlots build an empty record
// without touching the dataset.
int recordSlotCountOf(const TDLDataSetData *DataSetData)
{
    const TDataSet *dataSet = DataSetData ? DataSetData->DataSet() : nullptr;
    return dataSet ? dataSet->FieldCount() : 0;
}

} // namespace

// Gets raw memory for all three parts in one allocation and only works out where each part starts.
// Nothing is constructed here: the record and its slots are built later in this memory, and a
// single Free releases the whole.
TDLRecData::TBlock TDLRecData::TBlock::Allocate(size_t RecordSize,
                                                const TDLDataSetData *DataSetData)
{
    static_assert(alignof(TFieldSlot) <= BlockAlignment);
    const int count = recordSlotCountOf(DataSetData);
    const size_t bookmarkAt = recordBlockRounded(RecordSize);
    // The slots follow the bookmark room directly, so BookmarkRoomSize has to be a multiple of the
    // slot's alignment for them to be aligned.
    const size_t slotsAt = bookmarkAt + BookmarkRoomSize;
    TBlock block;
    block.FStart = ::operator new(slotsAt + size_t(count) * sizeof(TFieldSlot));
    block.FBookmarkRoom = static_cast<char *>(block.FStart) + bookmarkAt;
    block.FSlots = static_cast<char *>(block.FStart) + slotsAt;
    block.FSlotCount = count;
    return block;
}

void TDLRecData::TBlock::Free() const
{
    ::operator delete(FStart);
}

TDLRecData::TDLRecData(TDLDataSetData *ADataSetData, TBookmarkDataClass BookmarkDataClass)
    : FDataSetData(ADataSetData)
{
    makeSlots(BookmarkDataClass, nullptr);
}

// Builds the record inside a block from Allocate. The block is used only if this object sits at
// its start and the dataset still has as many fields as when it was allocated; otherwise the slots
// come from the heap.
TDLRecData::TDLRecData(TDLDataSetData *ADataSetData, TBookmarkDataClass BookmarkDataClass,
                       const TBlock &Block)
    : FDataSetData(ADataSetData)
{
    // A block made for another shape than the store's now is not used.
    const bool fits = Block.FStart == this && Block.FSlotCount == recordSlotCountOf(ADataSetData);
    if (fits)
        FBookmarkRoom = Block.FBookmarkRoom;
    makeSlots(BookmarkDataClass, fits ? Block.FSlots : nullptr);
}

// Builds the slots in the given memory, or on the heap when Slots is null, then sets their types
// and creates the bookmark object. FSlotsInBlock records the choice, because freeSlots must
// release the two kinds differently.
void TDLRecData::makeSlots(TBookmarkDataClass BookmarkDataClass, void *Slots)
{
    if (!FDataSetData || !BookmarkDataClass)
        throw EAssertionFailed(QStringLiteral("a record needs its store and a bookmark class"));
    const TDataSet *dataSet = FDataSetData->DataSet();
    const int count = recordSlotCountOf(FDataSetData);
    // New slots hold no bytes and no flags: what Init would leave.
    if (Slots) {
        FSlots = static_cast<TFieldSlot *>(Slots);
        std::uninitialized_value_construct_n(FSlots, size_t(count));
        FSlotsInBlock = true;
    } else {
        FSlots = new TFieldSlot[size_t(count)]();
    }
    // Set before the steps that can throw: freeSlots uses the count to know how many slots to
    // destroy.
    FSlotCount = count;
    try {
        for (int i = 0; i < count; ++i)
            FSlots[i].Type = dataSet->Fields()[i]->DataType();
        // The bookmark class gets a record whose slots and types are already in place, though its
        // constructor has not finished.
        FBookmarkData = BookmarkDataClass(this);
    } catch (...) {
        // A constructor that throws never reaches the destructor, so the slots have to be released
        // here.
        freeSlots();
        throw;
    }
}

void TDLRecData::freeSlots()
{
    // Slots inside the block are only destroyed, since their memory goes with the block; heap
    // slots are deleted as an array. The fields are then cleared, so a second call does nothing
    // harmful to the old array.
    if (FSlotsInBlock)
        std::destroy_n(FSlots, FSlotCount);
    else
        delete[] FSlots;
    FSlots = nullptr;
    FSlotCount = 0;
    FSlotsInBlock = false;
}

TDLRecData::~TDLRecData()
{
    // This must come first: sharers still read this record's slots and have to copy the values
    // while they exist.
    if (FSharedFrom || FFirstSharer)
        separate();
    // The cache list links records by plain pointers, so the record has to leave it before its
    // memory goes.
    if (FBlobCache)
        FBlobCache->Remove(this);
    // The bookmark object may live in this record's own block, so it is ended here while that
    // memory is still held.
    FBookmarkData.reset();
    MarkDestroyed();
    freeSlots();
}

// Turns a field into a slot index that is sure to be within this record. The slot count is fixed
// when the record is built, so an unknown field or an index past that count throws and never
// reaches the slot array.
int TDLRecData::FieldIndex(const TField *Field) const
{
    const int index = FDataSetData->GetFieldIndex(Field);
    if (index < 0 || index >= FSlotCount)
        throw ERangeError(QCoreApplication::translate("Stelvane", "Range check error: the record has no field \"%1\"; "
                                         "fields added after the dataset opened need it reopened")
                              .arg(Field ? Field->FieldName() : QCoreApplication::translate("Stelvane", "(none)")));
    return index;
}

TField *TDLRecData::FieldAt(int Index) const
{
    return FDataSetData->DataSet()->Fields()[Index];
}

TCurrency TDLRecData::CurrencyValue(TField *Field)
{
    return BytesToCurrency(GetRawData(Field));
}

TField *TDLRecData::RecNoField() const
{
    // What FindField finds, asked of every record a store appends: the first field
    // with the marker's name.
    const TDataSet *dataSet = FDataSetData->DataSet();
    if (!dataSet)
        return nullptr;
    const System::TFields &fields = dataSet->Fields();
    for (int i = 0; i < fields.Count(); ++i)
        if (IsRecNoField(fields[i]))
            return fields[i];
    return nullptr;
}

// Only these two types are counted by the BLOB cache, trimmed by it and kept out of inline
// storage. Memo types are treated as ordinary values.
bool TDLRecData::isBlobType(TFieldType Type)
{
    return Type == ftBlob || Type == ftGraphic;
}

// Tells the cache how much a BLOB slot grows or shrinks. Call it before the new bytes are stored,
// because it measures the old ones: replacing 100 bytes by 40 reports -60.
void TDLRecData::noteBytesResized(int Index, const QByteArray &Value)
{
    if (FBlobCache && isBlobType(FSlots[Index].Type)) {
        const qint64 delta = qint64(Value.size()) - qint64(FSlots[Index].Bytes.size());
        if (delta != 0)
            FBlobCache->resized(this, delta);
    }
}

void TDLRecData::SetBytesAt(int Index, const QByteArray &Value)
{
    // Writers reach the slots through ownSlots before they change anything, since separate relies
    // on neither record having been written while the sharing lasted.
    ownSlots();
    noteBytesResized(Index, Value);
    FSlots[Index].Bytes = Value;
    // A size of zero means the value is in Bytes. Left as it was, the old inline value would still
    // count as the current one.
    FSlots[Index].InlineSize = 0;
}

void TDLRecData::SetBytesAt(int Index, QByteArray &&Value)
{
    ownSlots();
    noteBytesResized(Index, Value);
    FSlots[Index].Bytes = std::move(Value);
    FSlots[Index].InlineSize = 0;
}

// Makes an array from the inline bytes for callers that need a QByteArray. InlineSize stays, so
// the slot then holds the same value in both forms and the array is just a copy kept for reuse.
void TDLRecData::materialise(const TFieldSlot &Slot)
{
    Slot.Bytes = QByteArray(Slot.Inline, Slot.InlineSize);
}

// Returns the value as an array without storing it in the slot, which leaves the source of a copy
// unchanged.
QByteArray TDLRecData::arrayOf(const TFieldSlot &Slot)
{
    if (Slot.InlineSize != 0 && Slot.Bytes.isNull())
        return QByteArray(Slot.Inline, Slot.InlineSize);
    return Slot.Bytes;
}

// Copies only the value; flags and tag are up to the caller. An inline value is copied with any
// array already made from it, while a BLOB slot always receives an array and reports its change of
// size.
void TDLRecData::copyValueAt(int Index, const TFieldSlot &From)
{
    TFieldSlot &slot = FSlots[Index];
    if (&slot == &From)
        return;
    if (From.InlineSize != 0 && !isBlobType(slot.Type)) {
        slot.Bytes = From.Bytes;
        std::memcpy(slot.Inline, From.Inline, From.InlineSize);
        slot.InlineSize = From.InlineSize;
        return;
    }
    QByteArray bytes = arrayOf(From);
    noteBytesResized(Index, bytes);
    slot.Bytes = std::move(bytes);
    slot.InlineSize = 0;
}

// Empties the slot's array but may keep its memory as the spare. That needs an array nobody else
// shares, a capacity of at most SpareBytesLimit and no usable spare yet; a null array does not
// count as detached. The size change is not reported, so a BLOB must have left the cache list
// beforehand.
void TDLRecData::dropArray(TFieldSlot &Slot)
{
    if (Slot.Bytes.isNull())
        return;
    // Numbers, short texts and small BLOBs (keys, hashes) of the next row fit the
    // buffers of this one; a BLOB's is never inline, so without its spare every row
    // of a BLOB column made an array anew.
    if (!Slot.Spare.isDetached() && Slot.Bytes.isDetached()
        && Slot.Bytes.capacity() <= SpareBytesLimit)
        Slot.Spare = std::move(Slot.Bytes);
    Slot.Bytes = QByteArray();
}

qint64 TDLRecData::Int64At(int Index) const
{
    return BytesToInt64(ViewAt(Index));
}

double TDLRecData::DoubleAt(int Index) const
{
    return BytesToDouble(ViewAt(Index));
}

QString TDLRecData::UTF16TextAt(int Index) const
{
    return BytesToUTF16String(ViewAt(Index));
}

void TDLRecData::FillTags(qint32 Value)
{
    TFieldSlot *own = ownSlots();
    for (int i = 0; i < FSlotCount; ++i)
        own[i].Tag = Value;
}

// --- shared values -------------------------------------------------------------------

void TDLRecData::ShareValues(TDLRecData &Source)
{
    if (typeid(*this) != typeid(TDLRecData) || !shareSlotsOf(Source))
        Assign(Source);
}

// Links this record to Source, or returns false with nothing changed. Sharing is one level deep: a
// record that borrows cannot lend and one that lends cannot borrow, so there are no chains or
// cycles to follow.
bool TDLRecData::shareSlotsOf(TDLRecData &Source)
{
    CheckValid();
    Source.CheckValid();
    if (&Source == this || Source.FSlotCount != FSlotCount || Source.FSharedFrom || FFirstSharer
        || typeid(Source) != typeid(*this))
        return false;
    if (FSharedFrom == &Source)
        return true;
    if (FSharedFrom) {
        // A record that already borrows has no values of its own left, so it only has to change
        // its source.
        unlinkFromSource();
    } else {
        // The values held so far go: a record that shares holds none of its own.
        if (FBlobCache) {
            // The record leaves the cache list before its arrays are emptied, because the loop
            // below clears them without reporting any sizes. Flags and tags can stay: separate
            // overwrites them.
            FBlobCache->Remove(this);
            FBlobCache.reset();
        }
        for (int i = 0; i < FSlotCount; ++i) {
            if (!FSlots[i].Bytes.isNull())
                FSlots[i].Bytes = QByteArray();
            FSlots[i].InlineSize = 0;
        }
    }
    // The record goes in at the head of the source's list of sharers, which needs no walk.
    FSharedFrom = &Source;
    FPrevSharer = nullptr;
    FNextSharer = Source.FFirstSharer;
    if (FNextSharer)
        FNextSharer->FPrevSharer = this;
    Source.FFirstSharer = this;
    return true;
}

// Needs FSharedFrom to be set. A record without a predecessor is the head of the list, so the
// source's own pointer moves on to the next sharer.
void TDLRecData::unlinkFromSource()
{
    if (FPrevSharer)
        FPrevSharer->FNextSharer = FNextSharer;
    else
        FSharedFrom->FFirstSharer = FNextSharer;
    if (FNextSharer)
        FNextSharer->FPrevSharer = FPrevSharer;
    FSharedFrom = nullptr;
    FNextSharer = nullptr;
    FPrevSharer = nullptr;
}

// Ends sharing from both sides: a borrower copies its source's values, and a lender makes each of
// its borrowers do so. Afterwards either record can be changed without the other seeing it.
void TDLRecData::separate()
{
    if (TDLRecData *source = FSharedFrom) {
        // What Assign would have copied when the sharing began; neither record has
        // been written since.
        for (int i = 0; i < FSlotCount; ++i) {
            const TFieldSlot &from = source->FSlots[i];
            copyValueAt(i, from);
            FSlots[i].Flags = quint8(from.Flags | ModifiedFlag);
            FSlots[i].Tag = from.Tag;
        }
        // Unlinking waits until the copy is done, as it clears the pointer to the source.
        unlinkFromSource();
    }
    // Each call takes the first sharer off the list, so the loop ends when the list is empty.
    while (FFirstSharer)
        FFirstSharer->separate();
}

// A record stays with the cache of the thread on which it first stored a BLOB, even if it is later
// written from another thread.
void TDLRecData::registerBlobs()
{
    if (!FBlobCache)
        FBlobCache = TBlobCache::ForThisThread();
    FBlobCache->Add(this);
}

// --- flags -------------------------------------------------------------------------

void TDLRecData::setFlag(TField *Field, quint8 Flag, bool Value)
{
    CheckValid();
    const int i = FieldIndex(Field);
    SetFlagsAt(i, Value ? quint8(FlagsAt(i) | Flag) : quint8(FlagsAt(i) & ~Flag));
}

bool TDLRecData::GetHasData(TField *Field) const
{
    CheckValid();
    // The record number counts as present even before setIndex has stored a value for it.
    if (IsRecNoField(Field))
        return true;
    return (FlagsAt(FieldIndex(Field)) & HasDataFlag) != 0;
}

// Applies to the record number field too, which setIndex depends on; SetModified leaves that field
// out.
void TDLRecData::SetHasData(TField *Field, bool Value)
{
    setFlag(Field, HasDataFlag, Value);
}

bool TDLRecData::GetFullData(TField *Field) const
{
    CheckValid();
    return (FlagsAt(FieldIndex(Field)) & FullDataFlag) != 0;
}

void TDLRecData::SetFullData(TField *Field, bool Value)
{
    setFlag(Field, FullDataFlag, Value);
}

bool TDLRecData::GetModified(TField *Field) const
{
    CheckValid();
    return (FlagsAt(FieldIndex(Field)) & ModifiedFlag) != 0;
}

void TDLRecData::SetModified(TField *Field, bool Value)
{
    if (!IsRecNoField(Field))
        setFlag(Field, ModifiedFlag, Value);
}

void TDLRecData::ClearModifiedFlag()
{
    CheckValid();
    for (int i = 0; i < FSlotCount; ++i)
        SetFlagsAt(i, quint8(FlagsAt(i) & ~ModifiedFlag));
}

// --- bytes -------------------------------------------------------------------------

const QByteArray &TDLRecData::GetRawData(TField *Field) const
{
    CheckValid();
    return BytesAt(FieldIndex(Field));
}

void TDLRecData::SetRawData(TField *Field, const QByteArray &Value)
{
    setRawData(Field, QByteArray(Value));
}

// Stores the value and marks it as fully loaded. HasDataFlag and ModifiedFlag are not touched, so
// callers set those themselves.
void TDLRecData::setRawData(TField *Field, QByteArray &&Value)
{
    CheckValid();
    setRawDataAt(FieldIndex(Field), std::move(Value));
}

void TDLRecData::setRawDataAt(int i, QByteArray &&Value)
{
    // Decided before the move below, which leaves Value without its bytes.
    const bool registers = isBlobType(FSlots[i].Type) && !Value.isEmpty();
    SetBytesAt(i, std::move(Value));
    SetFlagsAt(i, FlagsAt(i) | FullDataFlag);
    if (registers)
        registerBlobs();
}

void TDLRecData::SetData(TField *Field, const void *Buffer, int Size)
{
    if (IsRecNoField(Field))
        return;
    CheckValid();
    SetDataAt(FieldIndex(Field), Buffer, Size);
}

// Stores a short value inline and anything longer, or any BLOB, as an array. A null buffer or a
// size of zero or less stores an empty value, which still counts as fully loaded.
void TDLRecData::SetDataAt(int Index, const void *Buffer, int Size)
{
    if (Size > 0 && Size <= InlineCapacity && Buffer && !isBlobType(FSlots[Index].Type)) {
        TFieldSlot &slot = ownSlots()[Index];
        dropArray(slot);
        // Buffer may overlap the slot's own inline bytes, which memmove allows and memcpy does
        // not.
        std::memmove(slot.Inline, Buffer, size_t(Size));
        slot.InlineSize = quint8(Size);
        slot.Flags = quint8(slot.Flags | FullDataFlag);
        return;
    }
    if (Size <= 0 || !Buffer)
        setRawDataAt(Index, QByteArray());
    else
        setRawDataAt(Index, bytesFor(Index, Buffer, Size));
}

// Builds the array for a value, using the slot's spare memory when it is unshared and large
// enough. A spare of capacity 64 takes a 40-byte value without a new allocation; a 100-byte value
// gets a new array.
QByteArray TDLRecData::bytesFor(int Index, const void *Buffer, int Size)
{
    QByteArray &spare = FSlots[Index].Spare;
    if (!spare.isDetached() || spare.capacity() < Size)
        return QByteArray(static_cast<const char *>(Buffer), Size);
    QByteArray bytes = std::move(spare);
    // Leaves the spare null, so the next dropArray sees that there is room for one.
    spare = QByteArray();
    bytes.resize(Size);
    std::memcpy(bytes.data(), Buffer, size_t(Size));
    return bytes;
}

// Fills one slot from a fetched row. With KeepBytes the present value stays and only tag and flags
// change; without HasData the value is emptied, whatever KeepBytes says.
void TDLRecData::loadSlotAt(int Index, qint32 Tag, bool HasData, bool KeepBytes,
                            const void *Buffer, int Size, bool Whole)
{
    TFieldSlot &slot = ownSlots()[Index];
    slot.Tag = Tag;
    if (!HasData) {
        SetDataAt(Index, nullptr, 0);
        slot.Flags = quint8(slot.Flags & ~HasDataFlag);
    } else {
        slot.Flags = quint8(slot.Flags | HasDataFlag);
        if (!KeepBytes)
            SetDataAt(Index, Buffer, Size);
    }
    // This has to come last, because SetDataAt marks the value as complete. A part of a value is
    // stored the same way and then loses that mark.
    if (!Whole)
        slot.Flags = quint8(slot.Flags & ~FullDataFlag);
}

// Drops the bytes but leaves HasDataFlag alone, so the field still counts as having a value that
// is just not loaded.
void TDLRecData::DiscardData(TField *Field)
{
    CheckValid();
    const int i = FieldIndex(Field);
    SetBytesAt(i, QByteArray());
    SetFlagsAt(i, quint8(FlagsAt(i) & ~FullDataFlag));
}

void TDLRecData::DiscardBlobs()
{
    CheckValid();
    for (int i = 0; i < FSlotCount; ++i) {
        if (isBlobType(FSlots[i].Type)) {
            SetBytesAt(i, QByteArray());
            SetFlagsAt(i, quint8(FlagsAt(i) & ~FullDataFlag));
        }
    }
}

qint64 TDLRecData::TotalBlobSize() const
{
    // BLOBs are never stored inline, so the size of the array is the whole size.
    qint64 total = 0;
    for (int i = 0; i < FSlotCount; ++i)
        if (isBlobType(FSlots[i].Type))
            total += slotAt(i).Bytes.size();
    return total;
}

QByteArray TDLRecData::GetNativeData(TField *Field)
{
    return GetRawData(Field);
}

// Stores the bytes and marks the field as modified, but leaves HasDataFlag and FullDataFlag as
// they were.
void TDLRecData::SetNativeData(TField *Field, const QByteArray &Value)
{
    if (IsRecNoField(Field))
        return;
    CheckValid();
    SetBytesAt(FieldIndex(Field), Value);
    SetModified(Field, true);
}

QByteArray TDLRecData::GetBlobData(TField *Field)
{
    return GetRawData(Field);
}

void TDLRecData::SetBlobData(TField *Field, const QByteArray &Value)
{
    if (IsRecNoField(Field))
        return;
    SetRawData(Field, Value);
}

QString TDLRecData::GetAsString(TField *Field) const
{
    return BytesToUTF16String(GetRawData(Field));
}

// Changes only the bytes. SetText is the variant that also marks the field as present and
// modified.
void TDLRecData::SetAsString(TField *Field, const QString &Value)
{
    if (IsRecNoField(Field))
        return;
    CheckValid();
    SetBytesAt(FieldIndex(Field), UTF16StringToBytes(Value));
}

void TDLRecData::SetText(TField *Field, const QString &Value)
{
    if (IsRecNoField(Field))
        return;
    SetHasData(Field, true);
    SetModified(Field, true);
    SetAsString(Field, Value);
}

bool TDLRecData::GetAsBoolean(TField *Field) const
{
    return BytesToBoolean(GetRawData(Field));
}

void TDLRecData::SetAsBoolean(TField *Field, bool Value)
{
    if (IsRecNoField(Field))
        return;
    CheckValid();
    SetBytesAt(FieldIndex(Field), BooleanToBytes(Value));
}

// --- index, init, copies -----------------------------------------------------------

void TDLRecData::SetIndex(qint64 Value)
{
    setIndex(Value);
}

TField *TDLRecData::setIndex(qint64 Value)
{
    FIndex = Value;
    TField *recNo = RecNoField();
    if (recNo) {
        // SetRawData is used because it does not filter out the record number field, as SetData
        // and SetField do.
        SetRawData(recNo, Int64ToBytes(Value));
        SetHasData(recNo, true);
    }
    return recNo;
}

void TDLRecData::UpdateBookmark(int CurRec)
{
    if (FBookmarkData)
        FBookmarkData->UpdateBookmark(CurRec);
}

// Returns true if the record is now as good as new. A derived class gets false, since resetAsNew
// knows nothing of the members it adds, and the caller then needs a new record.
bool TDLRecData::Recycle()
{
    return typeid(*this) == typeid(TDLRecData) && resetAsNew();
}

// Resets the record for another row while it keeps its slots and spare buffers. If the field count
// has changed or the bookmark object cannot be reused, it returns false before any slot is
// touched.
bool TDLRecData::resetAsNew()
{
    CheckValid();
    const TDataSet *dataSet = FDataSetData->DataSet();
    const int count = dataSet ? dataSet->FieldCount() : 0;
    if (count != FSlotCount || (FBookmarkData && !FBookmarkData->Recycle()))
        return false;
    if (FSharedFrom || FFirstSharer)
        separate();
    if (FBlobCache) {
        // Must precede the loop: dropArray does not report sizes, so the cache total would
        // otherwise keep counting bytes that are gone.
        FBlobCache->Remove(this);
        FBlobCache.reset();
    }
    for (int i = 0; i < count; ++i) {
        TFieldSlot &slot = FSlots[i];
        dropArray(slot);
        slot.InlineSize = 0;
        // The types are read again, because the dataset may have the same number of fields but of
        // other types.
        slot.Type = dataSet->Fields()[i]->DataType();
        slot.Tag = 0;
        slot.Flags = 0;
    }
    FBookmarkFlag = bfCurrent;
    FIndex = 0;
    return true;
}

// Empties values and flags only; tags, types, index and bookmark stay, unlike in resetAsNew.
void TDLRecData::Init()
{
    CheckValid();
    for (int i = 0; i < FSlotCount; ++i) {
        SetFlagsAt(i, 0);
        SetBytesAt(i, QByteArray());
    }
}

// Copies by position, not by name, and marks every field as modified. Buffer may have more fields
// than this record, and the extra ones are ignored; with fewer it throws before anything is
// changed.
void TDLRecData::Assign(const TDLRecData &Buffer)
{
    CheckValid();
    Buffer.CheckValid();
    if (Buffer.FSlotCount < FSlotCount)
        throw ERangeError(QCoreApplication::translate("Stelvane", "Range check error: a record of %1 fields cannot take "
                                         "the values of a record of %2")
                              .arg(FSlotCount)
                              .arg(Buffer.FSlotCount));
    for (int i = 0; i < FSlotCount; ++i) {
        SetFlagsAt(i, Buffer.FlagsAt(i) | ModifiedFlag);
        copyValueAt(i, Buffer.slotAt(i));
    }
}

// Copies by field name, so the two datasets may differ in order and number of fields. Source
// fields without a match are skipped, and a source that is missing or not active leaves this
// record unchanged.
void TDLRecData::CopyFrom(const TDLRecData *Buffer)
{
    if (!Buffer || !Buffer->FDataSetData)
        return;
    const TDataSet *source = Buffer->FDataSetData->DataSet();
    if (!source || !source->Active())
        return;
    const TDataSet *dest = FDataSetData->DataSet();
    for (int i = 0; i < source->FieldCount(); ++i) {
        TField *sourceField = source->Fields()[i];
        if (TField *destField = dest->FindField(sourceField->FieldName()))
            CopyField(*Buffer, destField, sourceField);
    }
}

void TDLRecData::CopyField(const TDLRecData &Source, TField *DestField, TField *SourceField)
{
    CheckValid();
    Source.CheckValid();
    const int from = Source.FieldIndex(SourceField);
    const int to = FieldIndex(DestField);
    SetFlagsAt(to, Source.FlagsAt(from) | ModifiedFlag);
    // Going through SetRawData also registers a copied BLOB with the cache.
    SetRawData(DestField, Source.BytesAt(from));
}

// --- the platform's field buffers ----------------------------------------------------

bool TDLRecData::GetField(TField *Field, void *Buffer)
{
    const bool hasData = GetHasData(Field);
    if (!hasData || !Buffer)
        return hasData;
    const QByteArrayView bytes = ViewAt(FieldIndex(Field));
    switch (Field->DataType()) {
    case ftString:
    case ftMemo: {
        // DataSize includes the closing zero: a size of 11 allows 10 bytes of text. A longer value
        // is cut, and a size of 0 still writes the zero, so the buffer must hold at least one
        // byte.
        const qsizetype max = std::max(0, Field->DataSize() - 1);
        const qsizetype n = std::min(bytes.size(), max);
        auto *dest = static_cast<char *>(Buffer);
        qsizetype i = 0;
        for (; i < n && bytes.at(i) != '\0'; ++i)
            dest[i] = bytes.at(i);
        dest[i] = '\0';
        break;
    }
    case ftInteger: {
        const qint32 v = BytesToInteger(bytes);
        std::memcpy(Buffer, &v, 4);
        break;
    }
    case ftBoolean:
        *static_cast<quint8 *>(Buffer) = BytesToBoolean(bytes) ? 1 : 0;
        break;
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime: {
        const double v = BytesToDouble(bytes);
        std::memcpy(Buffer, &v, 8);
        break;
    }
    case ftCurrency: {
        const qint64 v = BytesToCurrency(bytes).Scaled;
        std::memcpy(Buffer, &v, 8);
        break;
    }
    case ftWideString:
    case ftWideMemo:
        // DataSize is in bytes here: 22 bytes are 11 units, so 10 units of text and the closing
        // zero.
        recordCopyWide(bytes, Field->DataSize() / 2 - 1, Buffer);
        break;
    case ftLargeint: {
        const qint64 v = BytesToInt64(bytes);
        std::memcpy(Buffer, &v, 8);
        break;
    }
    case ftGuid:
        // A value that is not exactly 16 bytes long is given out as all zeros, so the buffer is
        // filled in either case.
        if (bytes.size() == 16)
            std::memcpy(Buffer, bytes.data(), 16);
        else
            std::memset(Buffer, 0, 16);
        break;
    default:
        throw EAssertionFailed(QStringLiteral("GetField cannot read field \"%1\" of this type")
                                   .arg(Field->FieldName()));
    }
    return true;
}

// The counterpart of GetField. A null Buffer makes the field empty; otherwise the type decides how
// many bytes are read from Buffer, which must hold that many. The field is marked as modified in
// both cases.
void TDLRecData::SetField(TField *Field, const void *Buffer)
{
    if (IsRecNoField(Field))
        return;
    SetHasData(Field, Buffer != nullptr);
    SetModified(Field, true);
    if (!Buffer) {
        SetRawData(Field, QByteArray());
        return;
    }
    const auto *bytes = static_cast<const char *>(Buffer);
    switch (Field->DataType()) {
    case ftString:
    case ftMemo:
        // Reads up to the first zero byte, so the text must end with one.
        SetRawData(Field, QByteArray(bytes));
        break;
    case ftWideString:
    case ftWideMemo:
        SetRawData(Field, PWideCharToBytes(static_cast<const char16_t *>(Buffer)));
        break;
    case ftInteger:
        SetRawData(Field, QByteArray(bytes, 4));
        break;
    case ftBoolean:
        SetRawData(Field, QByteArray(bytes, 1));
        break;
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftLargeint:
        SetRawData(Field, QByteArray(bytes, 8));
        break;
    case ftGuid:
        SetRawData(Field, QByteArray(bytes, 16));
        break;
    default:
        throw EAssertionFailed(QStringLiteral("SetField cannot write field \"%1\" of this type")
                                   .arg(Field->FieldName()));
    }
}

// --- order -------------------------------------------------------------------------

int TDLRecData::CompareTo(TDLRecData *Dest, TField *Field)
{
    if (!Dest || !Field)
        throw EAssertionFailed(QStringLiteral("CompareTo needs a row and a field"));
    const bool mine = GetHasData(Field);
    const int r = int(mine) - int(Dest->GetHasData(Field));
    if (r != 0 || !mine)
        return r;
    alignas(8) char a[16] = {};
    alignas(8) char b[16] = {};
    const auto read = [&](TDLRecData *record, char *buffer) { record->GetField(Field, buffer); };
    // The second argument serves only to name the type to read, as in qint32(); its value is
    // overwritten.
    const auto as = [](const char *buffer, auto zero) {
        std::memcpy(&zero, buffer, sizeof zero);
        return zero;
    };
    switch (Field->DataType()) {
    case ftInteger:
        read(this, a), read(Dest, b);
        return CompareInteger(as(a, qint32()), as(b, qint32()));
    case ftLargeint:
        read(this, a), read(Dest, b);
        return CompareInt64(as(a, qint64()), as(b, qint64()));
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime:
        read(this, a), read(Dest, b);
        return CompareDouble(as(a, double()), as(b, double()));
    case ftCurrency:
        // Ten-thousandths as a 64-bit integer: integer order is numeric order.
        return CompareInt64(CurrencyValue(Field).Scaled, Dest->CurrencyValue(Field).Scaled);
    case ftBoolean:
        read(this, a), read(Dest, b);
        return CompareByte(quint8(a[0]), quint8(b[0]));
    default:
        // The remaining types, texts among them, are ordered by their stored bytes and not by any
        // language's rules.
        return CompareBytes(GetRawData(Field), Dest->GetRawData(Field));
    }
}

// --- stream form ---------------------------------------------------------------------

void TDLRecData::SaveToStream(TStream &Stream) const
{
    CheckValid();
    for (int i = 0; i < FSlotCount; ++i) {
        const char flags = char(FlagsAt(i));
        Stream.WriteBuffer(&flags, 1);
        const QByteArrayView bytes = ViewAt(i);
        const qint32 length = qint32(bytes.size());
        Stream.WriteBuffer(IntegerToBytes(length).constData(), 4);
        if (length > 0)
            Stream.WriteBuffer(bytes.constData(), length);
    }
}

void TDLRecData::LoadFromStream(TStream &Stream)
{
    CheckValid();
    for (int i = 0; i < FSlotCount; ++i) {
        char flags = 0;
        Stream.ReadBuffer(&flags, 1);
        // SetBytesAt below does not touch flags, so those from the stream stay as they were saved.
        SetFlagsAt(i, quint8(flags));
        char lengthBytes[4];
        Stream.ReadBuffer(lengthBytes, 4);
        const qint32 length = BytesToInteger(QByteArray(lengthBytes, 4));
        const qint64 left = Stream.Size() - Stream.Position();
        // Checked before the array is allocated, so a damaged length cannot ask for a huge block.
        // Fields read before the throw keep their new values.
        if (length < 0 || length > left)
            throw EStreamError(
                QCoreApplication::translate("Stelvane", "Stream read error: field %1 of the record claims %2 bytes where "
                               "%3 are left; the stream is cut short or not a record")
                    .arg(i + 1)
                    .arg(length)
                    .arg(left));
        QByteArray bytes(length, Qt::Uninitialized);
        Stream.ReadBuffer(bytes.data(), length);
        SetBytesAt(i, std::move(bytes));
    }
}

// --- TBookmarkData -------------------------------------------------------------------

TBookmarkData::~TBookmarkData() = default;

// A destroying delete runs while the object is still alive, so it can read where the object lives.
// Flag and address must be taken before the destructor ends the object; memory inside a record's
// block is left for the block to release.
void TBookmarkData::operator delete(TBookmarkData *Object, std::destroying_delete_t)
{
    const bool inRecordBlock = Object->FInRecordBlock;
    // Gives the start of the complete derived object, which is the address that was allocated,
    // even if this base lies elsewhere in it.
    void *block = dynamic_cast<void *>(Object);
    Object->~TBookmarkData();
    if (!inRecordBlock)
        ::operator delete(block);
}

void TBookmarkData::UpdateBookmark(int) {}

const void *TBookmarkData::GetBookmarkPtr()
{
    throw EAbstractError(QStringLiteral("TBookmarkData.GetBookmarkPtr"));
}

void TBookmarkData::GetBookmarkData(QByteArray &)
{
    throw EAbstractError(QStringLiteral("TBookmarkData.GetBookmarkData"));
}

void TBookmarkData::SetBookmarkData(QByteArrayView)
{
    throw EAbstractError(QStringLiteral("TBookmarkData.SetBookmarkData"));
}

QByteArray TBookmarkData::GetBookmark()
{
    throw EAbstractError(QStringLiteral("TBookmarkData.GetBookmark"));
}

void TBookmarkData::SetBookmark(const QByteArray &)
{
    throw EAbstractError(QStringLiteral("TBookmarkData.SetBookmark"));
}

int TBookmarkData::GetBookmarkSize()
{
    throw EAbstractError(QStringLiteral("TBookmarkData.GetBookmarkSize"));
}

// A bookmark class that does not override this makes resetAsNew fail, so its records are built
// anew for each use.
bool TBookmarkData::Recycle()
{
    return false;
}

// --- TDLDataSetData ------------------------------------------------------------------

TDLDataSetData::TDLDataSetData(TDataSet *DataSet) : FDataSet(DataSet)
{
    if (!DataSet)
        return;
    for (int i = 0; i < DataSet->FieldCount(); ++i)
        FFields.insert(DataSet->Fields()[i]->FieldName(), i);
    size_t cacheSize = 8;
    // Doubling from 8 keeps the size a power of two, which the mask in GetFieldIndex needs. 20
    // fields give 64, the first size not below 40; growth stops at 1024.
    while (cacheSize < 2 * size_t(DataSet->FieldCount()) && cacheSize < 1024)
        cacheSize *= 2;
    FFieldIndexCache.resize(cacheSize);
}

TDLDataSetData::~TDLDataSetData() = default;

// Returns the field's position or -1. It is const but fills the cache as it goes, so a repeated
// access needs no lookup by name.
int TDLDataSetData::GetFieldIndex(const TField *Field) const
{
    if (!Field)
        return -1;
    if (FFieldIndexCache.empty())
        return FFields.value(Field->FieldName(), -1);
    // Field objects are at least 16 bytes apart: the low bits carry no information.
    // Two fields of one dataset may still share a home slot, and then would push each
    // other out on every access: the next slots are tried, up to a free one.
    const size_t mask = FFieldIndexCache.size() - 1;
    const size_t home = (reinterpret_cast<quintptr>(Field) >> 4) & mask;
    // If every slot is taken by other fields, the search ends without a match and the home slot is
    // overwritten.
    size_t slot = home;
    for (size_t probe = 0; probe <= mask; ++probe) {
        const TFieldIndexCacheEntry &tried = FFieldIndexCache[(home + probe) & mask];
        if (tried.Field == Field || !tried.Field) {
            slot = (home + probe) & mask;
            break;
        }
    }
    TFieldIndexCacheEntry &entry = FFieldIndexCache[slot];
    const QString &name = Field->FieldName();
    // Comparing the text's address first avoids a full comparison in the usual case. The name is
    // checked at all because a field can be renamed, or a new field object can take the address of
    // an old one.
    const bool sameName = entry.Name.constData() == name.constData() && entry.Name.size() == name.size();
    if (entry.Field != Field || (!sameName && entry.Name != name)) {
        entry.Field = Field;
        entry.Name = name;
        // A miss is cached as -1 too, so an unknown field is not looked up by name on every call.
        entry.Index = FFields.value(name, -1);
    }
    return entry.Index;
}

// Puts the operation's name into the error text, so a store that lacks an override says which one
// was called.
#define JORV_ABSTRACT_STORE_OPERATION(Name)                                                 \
    throw EAbstractError(QStringLiteral("TDLDataSetData." #Name))

TDLRecData *TDLDataSetData::GetItems(int) { JORV_ABSTRACT_STORE_OPERATION(GetItems); }
void TDLDataSetData::SetItems(int, TDLRecData *) { JORV_ABSTRACT_STORE_OPERATION(SetItems); }
int TDLDataSetData::GetCount() { JORV_ABSTRACT_STORE_OPERATION(GetCount); }
void TDLDataSetData::UpdateBufferCount() {}
void TDLDataSetData::Clear() { JORV_ABSTRACT_STORE_OPERATION(Clear); }
TDLRecData *TDLDataSetData::CreateRecData(TDLRecDataClass)
{
    JORV_ABSTRACT_STORE_OPERATION(CreateRecData);
}
int TDLDataSetData::GetBookmarkIndex(QByteArrayView)
{
    JORV_ABSTRACT_STORE_OPERATION(GetBookmarkIndex);
}
void TDLDataSetData::Delete(int) { JORV_ABSTRACT_STORE_OPERATION(Delete); }
// Append and Insert do not throw in the base class: Append returns -1 and Insert has no effect.
int TDLDataSetData::Append(TDLRecData *) { return -1; }
void TDLDataSetData::Insert(int, TDLRecData *) {}
bool TDLDataSetData::Sortable() { JORV_ABSTRACT_STORE_OPERATION(Sortable); }
bool TDLDataSetData::AllRecordsLoaded() { JORV_ABSTRACT_STORE_OPERATION(AllRecordsLoaded); }
int TDLDataSetData::GetBookmarkSize() { JORV_ABSTRACT_STORE_OPERATION(GetBookmarkSize); }
bool TDLDataSetData::BookmarkValid(const QByteArray &)
{
    JORV_ABSTRACT_STORE_OPERATION(BookmarkValid);
}
int TDLDataSetData::CompareBookmarks(const QByteArray &, const QByteArray &)
{
    JORV_ABSTRACT_STORE_OPERATION(CompareBookmarks);
}
void TDLDataSetData::RecordUpdated() {}

#undef JORV_ABSTRACT_STORE_OPERATION

TFieldTypes TDLDataSetData::SupportedTypes()
{
    return {ftString,   ftInteger, ftBoolean, ftFloat,      ftCurrency,
            ftDate,     ftTime,    ftDateTime, ftBlob,      ftMemo,
            ftGraphic,  ftWideString, ftLargeint, ftGuid,   ftWideMemo};
}

TFieldType TDLDataSetData::DataTypeToSupportedDataType(TFieldType DataType)
{
    return SupportedDataType(DataType, SupportedTypes());
}

// Returns the type itself if it is in the set, otherwise a wider type that can carry the values.
// ftSmallint becomes ftLargeint, for example. The substitute is not checked against Supported.
TFieldType TDLDataSetData::SupportedDataType(TFieldType DataType, TFieldTypes Supported)
{
    if (Supported.Contains(DataType))
        return DataType;
    switch (DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return ftLargeint;
    case ftBCD:
    case ftFMTBcd:
        return ftFloat;
    case ftBytes:
    case ftVarBytes:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftVariant:
        return ftBlob;
    case ftOraClob:
        return ftMemo;
    // These types hold objects and not storable bytes, so no substitute is given.
    case ftDataSet:
    case ftInterface:
    case ftIDispatch:
        return ftUnknown;
    default:
        return ftWideString;
    }
}

// --- TBlobCache ----------------------------------------------------------------------

TBlobCache::~TBlobCache() = default;

// Records keep a shared pointer to the cache, so it outlives its thread as long as one of them
// still refers to it.
std::shared_ptr<TBlobCache> TBlobCache::ForThisThread()
{
    thread_local const std::shared_ptr<TBlobCache> cache = std::make_shared<TBlobCache>();
    return cache;
}

// Enters the record as the newest and then trims. A record already listed keeps its place, so the
// order is that of registration, not of last use. The lock is taken again by DiscardOldBlobs,
// Remove and resized, so it has to be a recursive one.
void TBlobCache::Add(TDLRecData *Data)
{
    const std::lock_guard lock(FLock);
    if (Data->FBlobListedIn != this) {
        Data->FBlobListedIn = this;
        Data->FBlobOlder = FNewest;
        Data->FBlobNewer = nullptr;
        if (FNewest)
            FNewest->FBlobNewer = Data;
        else
            FOldest = Data;
        FNewest = Data;
        ++FCount;
        Data->FBlobBytes = Data->TotalBlobSize();
        FTotal += Data->FBlobBytes;
        FModified = true;
    }
    DiscardOldBlobs();
}

// Walking from the newest registration back, the record whose BLOBs make the sum pass
// the limit and every older one lose their bytes. The same records are found from the
// oldest end: drop them while the rest is over the limit, so a trim costs only what it
// drops.
void TBlobCache::DiscardOldBlobs()
{
    const std::lock_guard lock(FLock);
    if (!FModified)
        return;
    // With a limit of 100 and records of 40, 30 and 50 from oldest to newest, the total of 120
    // costs only the first one its bytes and leaves 80. A single record over the limit loses its
    // own.
    while (FTotal > Limit && FOldest) {
        TDLRecData *oldest = FOldest;
        // The dropped bytes are reported through resized while the record is still listed; Remove
        // then subtracts whatever is left of its count.
        oldest->DiscardBlobs();
        Remove(oldest);
    }
    FModified = false;
}

// Does nothing for a record that is not in this list, so it can be called again after a trim has
// already taken the record out.
void TBlobCache::Remove(TDLRecData *Data)
{
    const std::lock_guard lock(FLock);
    if (Data->FBlobListedIn != this)
        return;
    // Subtracts the count kept for the record and does not measure it again, so the total stays
    // right even if the arrays have changed by now.
    FTotal -= Data->FBlobBytes;
    if (Data->FBlobOlder)
        Data->FBlobOlder->FBlobNewer = Data->FBlobNewer;
    else
        FOldest = Data->FBlobNewer;
    if (Data->FBlobNewer)
        Data->FBlobNewer->FBlobOlder = Data->FBlobOlder;
    else
        FNewest = Data->FBlobOlder;
    --FCount;
    Data->FBlobListedIn = nullptr;
    Data->FBlobOlder = nullptr;
    Data->FBlobNewer = nullptr;
    Data->FBlobBytes = 0;
}

// A record that was trimmed still points to its cache and reports here, but it no longer counts
// towards the total and is ignored until it is registered again.
void TBlobCache::resized(TDLRecData *Data, qint64 Delta)
{
    const std::lock_guard lock(FLock);
    if (Data->FBlobListedIn != this)
        return;
    Data->FBlobBytes += Delta;
    FTotal += Delta;
}

bool TBlobCache::Contains(const TDLRecData *Data) const
{
    const std::lock_guard lock(FLock);
    return Data && Data->FBlobListedIn == this;
}

int TBlobCache::Count() const
{
    const std::lock_guard lock(FLock);
    return FCount;
}

qint64 TBlobCache::TotalBytes() const
{
    const std::lock_guard lock(FLock);
    return FTotal;
}

} // namespace Jorv::Data
