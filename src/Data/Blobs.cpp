/*
 * Gives BLOB, memo and wide memo fields their bytes and null state straight from the record data
 * of a TDLDataSet, falling back to the platform's field behaviour under any other dataset. The
 * stream works on a copy: it loads the value when opened for reading, gathers writes in memory and
 * stores them in the record when it is destroyed. Written bytes are therefore not in the record
 * while the stream lives. Opening for writing needs a dataset in edit or insert state.
 */
#include "Data/Blobs.h"

#include "Data/DataSet.h"
#include "Data/DataSetData.h"
#include "System/AppException.h"
#include "System/Platform/Exception.h"
#include <QCoreApplication>

#include <optional>

namespace Jorv::Data {

using System::TField;
using System::Variant;

namespace {

bool blobFieldIsNull(const TField &Field)
{
    // With another kind of dataset, or none, the field's own HasData decides.
    if (auto *dataSet = qobject_cast<TDLDataSet *>(Field.DataSet()))
        return dataSet->FieldIsNull(const_cast<TField *>(&Field));
    return !Field.HasData();
}

// After the platform's clear, a data or internally calculated field is set to nothing
// through the dataset itself.
void blobFieldClear(TField &Field)
{
    // Fields of other kinds, such as calculated ones, stay as the platform's clear left them.
    if (Field.FieldKind() == System::fkData || Field.FieldKind() == System::fkInternalCalc)
        System::FieldDataSet(Field).SetFieldData(&Field, System::TValueBuffer());
}

// What a BLOB stream opened for reading would hold, without the stream: copying the
// value into a stream and out again cost more than the cell itself.
std::optional<QByteArray> blobFieldBytes(const System::TBlobField &Field)
{
    auto *dataSet = qobject_cast<TDLDataSet *>(Field.DataSet());
    // No value means the dataset is of another kind, and the caller asks its base class. An empty
    // array is a real answer: there is no active record to read.
    if (!dataSet)
        return std::nullopt;
    TDLRecData *record = GetActiveRecData(dataSet);
    return record ? record->GetBlobData(const_cast<System::TBlobField *>(&Field)) : QByteArray();
}

QString blobFieldUtf16(const QByteArray &Bytes)
{
    // Two bytes make one UTF-16 unit: 10 bytes give 5 units, and 7 give 3, the odd last byte being
    // dropped.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(Bytes.constData()),
                              Bytes.size() / 2);
}

} // namespace

// ---- TDLBlobField

TDLBlobField::TDLBlobField(QObject *owner)
    : TBlobField(owner)
{}

void TDLBlobField::Clear()
{
    TBlobField::Clear();
    blobFieldClear(*this);
}

Variant TDLBlobField::GetAsVariant() const
{
    // Null is tested first, so an empty but non-null BLOB gives an empty byte array and not Null.
    return IsNull() ? Variant::Null() : Variant::ByteArray(GetAsBytes());
}

QByteArray TDLBlobField::GetAsBytes() const
{
    if (auto bytes = blobFieldBytes(*this))
        return *std::move(bytes);
    return TBlobField::GetAsBytes();
}

bool TDLBlobField::GetIsNull() const
{
    return blobFieldIsNull(*this);
}

QString TDLBlobField::GetAsWideString() const
{
    return blobFieldUtf16(GetAsBytes());
}

TDLGraphicField::TDLGraphicField(QObject *owner)
    : TDLBlobField(owner)
{
    SetDataType(System::ftGraphic);
}

// ---- TDLMemoField

TDLMemoField::TDLMemoField(QObject *owner)
    : TMemoField(owner)
{}

void TDLMemoField::Clear()
{
    TMemoField::Clear();
    blobFieldClear(*this);
}

Variant TDLMemoField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : TMemoField::GetAsVariant();
}

QByteArray TDLMemoField::GetAsBytes() const
{
    if (auto bytes = blobFieldBytes(*this))
        return *std::move(bytes);
    return TMemoField::GetAsBytes();
}

bool TDLMemoField::GetIsNull() const
{
    return blobFieldIsNull(*this);
}

void TDLMemoField::GetText(QString &text, bool) const
{
    // The flag is ignored: the caller gets the whole text whatever it passes.
    text = AsString();
}

// ---- TDLWideMemoField

TDLWideMemoField::TDLWideMemoField(QObject *owner)
    : TWideMemoField(owner)
{}

void TDLWideMemoField::Clear()
{
    TWideMemoField::Clear();
    blobFieldClear(*this);
}

Variant TDLWideMemoField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : TWideMemoField::GetAsVariant();
}

QString TDLWideMemoField::GetAsWideString() const
{
    // Decodes the raw bytes itself, so the text comes from the same record data as GetAsBytes.
    return blobFieldUtf16(GetAsBytes());
}

QByteArray TDLWideMemoField::GetAsBytes() const
{
    if (auto bytes = blobFieldBytes(*this))
        return *std::move(bytes);
    return TWideMemoField::GetAsBytes();
}

bool TDLWideMemoField::GetIsNull() const
{
    return blobFieldIsNull(*this);
}

void TDLWideMemoField::GetText(QString &text, bool) const
{
    text = AsWideString();
}

// ---- TDLBlobStream

namespace {

TDLDataSet *blobStreamDataSet(System::TBlobField *Field)
{
    auto *dataSet = Field ? qobject_cast<TDLDataSet *>(Field->DataSet()) : nullptr;
    if (!dataSet)
        throw System::EInvalidCast();
    return dataSet;
}

} // namespace

TDLBlobStream::TDLBlobStream(System::TBlobField *Field, System::TBlobStreamMode Mode)
    : FField(Field)
    , FFieldName(Field->FieldName())
    , FDataSet(blobStreamDataSet(Field))
    , FMode(Mode)
    , FSystemAlloc(!qobject_cast<System::TMemoField *>(Field))
{
    // The record is fixed at opening: the write-back goes to this one even if another is active by
    // then.
    FBuffer = GetActiveRecData(FDataSet.data());
    // Without an active record the stream opens empty, and the destructor stores nothing.
    if (!FBuffer)
        return;
    if (Mode != System::bmRead) {
        if (Field->ReadOnly())
            throw System::Exception(QCoreApplication::translate("Stelvane", "Field is ReadOnly ") + Field->DisplayName());
        if (FDataSet->State() != System::dsEdit && FDataSet->State() != System::dsInsert)
            throw System::Exception(QCoreApplication::translate("Stelvane", "Not editing "));
    }
    if (Mode != System::bmWrite) {
        const QByteArray bytes = FBuffer->GetBlobData(Field);
        // Calls the base class's Write because this class's own would set FModified, and a stream
        // opened just to read would then write back.
        TMemoryStream::Write(bytes.constData(), bytes.size());
    }
    // Loading leaves the position at the end, so it is moved back for the first read.
    SetPosition(0);
    if (Mode == System::bmWrite) {
        // Set before any write, so closing the stream unwritten still stores an empty value.
        FModified = true;
        // Opened for writing, the value is at once an empty BLOB, not null.
        FBuffer->SetRawData(Field, QByteArray());
        FBuffer->SetHasData(Field, true);
    }
}

TDLBlobStream::~TDLBlobStream()
{
    if (!FModified || !FBuffer)
        return;
    // An exception must not leave a destructor, so it goes to the application's handler.
    try {
        writeBack();
    } catch (...) {
        System::HandleAppException();
    }
}

void TDLBlobStream::writeBack()
{
    // Tested first because the record must not be touched once its dataset is gone. The message
    // uses the name copied at opening, not the field.
    if (!FDataSet)
        throw System::Exception(
            QCoreApplication::translate("Stelvane", "The value written to field '%1' is lost: its dataset was freed "
                           "before the BLOB stream")
                .arg(FFieldName));
    // Comes before the first store, so an exception here leaves the record unchanged.
    FBuffer->CheckValid();
    FBuffer->SetBlobData(FField, Bytes());
    FBuffer->SetHasData(FField, true);
    FBuffer->SetModified(FField, true);
    // Sent last, so that whoever reacts to the change reads the new value and flags.
    FDataSet->DataEvent(System::deFieldChange, reinterpret_cast<qintptr>(FField));
}

qint64 TDLBlobStream::Write(const void *Buffer, qint64 Count)
{
    const qint64 written = TMemoryStream::Write(Buffer, Count);
    FModified = true;
    return written;
}

void TDLBlobStream::Truncate()
{
    FModified = true;
}

qint64 TDLBlobStream::CapacityStep() const
{
    // FSystemAlloc is false for TMemoField and its descendants, and their streams use the step of
    // 64.
    return FSystemAlloc ? TMemoryStream::CapacityStep() : 64;
}

void TDLBlobStream::SetCapacity(qint64 NewCapacity)
{
    if (FSystemAlloc) {
        TMemoryStream::SetCapacity(NewCapacity);
        return;
    }
    try {
        // Only an EStreamError gets the translated message; other exceptions pass unchanged.
        TMemoryStream::SetCapacity(NewCapacity);
    } catch (const System::EStreamError &) {
        throw System::EStreamError(
            QCoreApplication::translate("Stelvane", "Out of memory while expanding internal memory stream"));
    }
}

} // namespace Jorv::Data
