/*
 * Keeps the values of an SQLite row as bytes, each field with a tag for its storage class, and
 * translates between that form and the buffers, texts and variants a dataset exchanges. Fetched
 * values enter through LoadValue or LoadValueAt with the class they came with; edits enter through
 * the setters, which take the class from the field type or the storage settings. Readers such as
 * GetField look at the tag before they convert, since SQLite lets a column hold values of other
 * classes. Bytes and tag must therefore change together. Text is held as UTF-16; FEncoding matters
 * for the native form.
 */
#include "Data/SQLite3/DataSetData.h"

#include "Data/SQLite3/DataTypesStorage.h"
#include "Data/SQLite3/ValueInfo.h"
#include "System/DataConversion.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Guid.h"
#include "System/Platform/NumberText.h"

#include <QMetaObject>

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <QCoreApplication>

namespace Jorv::SQLite3 {

using namespace System;

namespace {

// At most MaxUnits units of Text, stopping at a zero unit, then a zero unit.
void sqliteRecordCopyText(QStringView Text, qsizetype MaxUnits, void *Buffer)
{
    // Buffer needs room for MaxUnits + 1 units, the last for the closing zero. A negative MaxUnits
    // counts as 0 and still writes that zero.
    auto *dest = static_cast<char16_t *>(Buffer);
    const qsizetype units = std::min(Text.size(), std::max<qsizetype>(MaxUnits, 0));
    qsizetype i = 0;
    for (; i < units && Text.at(i).unicode() != 0; ++i)
        dest[i] = Text.at(i).unicode();
    dest[i] = 0;
}

// The UTF-16 text of Bytes as it would read made into a string (an odd last byte the
// low byte of a last unit), copied as sqliteRecordCopyText copies a string.
void sqliteRecordCopyStored(QByteArrayView Bytes, qsizetype MaxUnits, void *Buffer)
{
    auto *dest = static_cast<char16_t *>(Buffer);
    // Rounds up so that an odd last byte gets a unit of its own: 5 bytes make 3 units, the third
    // with a high byte of 0.
    const qsizetype units = std::min((Bytes.size() + 1) / 2, std::max<qsizetype>(MaxUnits, 0));
    qsizetype i = 0;
    for (; i < units; ++i) {
        // Without the cast to uchar a byte such as 0xE9 could be sign-extended where char is
        // signed, and spoil the high half of the unit.
        const uchar low = uchar(Bytes[2 * i]);
        const uchar high = 2 * i + 1 < Bytes.size() ? uchar(Bytes[2 * i + 1]) : 0;
        const char16_t unit = char16_t(low | high << 8);
        if (unit == 0)
            break;
        dest[i] = unit;
    }
    dest[i] = 0;
}

// The nearest integer, halves to the even neighbour; false outside the 64-bit range.
bool sqliteRecordRound(double X, qint64 &Value)
{
    // Follows the current rounding mode, by default to nearest even: 2.5 gives 2, 3.5 gives 4.
    const double r = std::nearbyint(X);
    // The upper bound is exclusive because 2^63 exists as a double but not as a qint64. The test
    // is written as a negated range so that NaN, which fails every comparison, is refused too.
    // Value stays untouched on refusal.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return false;
    Value = qint64(r);
    return true;
}

// The text of a GUID column: the registry form, braces optional around 36 characters.
bool sqliteRecordTextGuid(const QString &Text, QUuid &Guid)
{
    const QString braced = Text.size() == 36 ? u'{' + Text + u'}' : Text;
    return !Text.isEmpty() && TryStringToGuid(braced, Guid);
}

QString sqliteRecordClassName(const TField *Field)
{
    // The meta-object gives the name with its namespace; what follows the last "::" is enough for
    // an error message.
    const QString name = QString::fromLatin1(Field->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

// --- the storage settings ---------------------------------------------------------

struct TSQLiteRecordStored
{
    QByteArray Bytes;
    int StorageClass = SQLiteNull;
};

// A stored form as the storage routines give it: text, a real, an integer or bytes.
TSQLiteRecordStored sqliteRecordStored(const Variant &Value)
{
    // The tag is chosen by the variant's type alone. Null and empty variants give no bytes and
    // SQLiteNull; types not listed are taken as integers.
    switch (Value.Type()) {
    case varString:
        return {UTF16StringToBytes(Value.AsString()), SQLiteText};
    case varDouble:
    case varSingle:
        return {DoubleToBytes(Value.AsDouble()), SQLiteFloat};
    case varArray:
        return {Value.AsBytes(), SQLiteBlob};
    case varNull:
    case varEmpty:
        return {};
    default:
        return {Int64ToBytes(Value.AsInt64()), SQLiteInteger};
    }
}

// The moment a stored value means under the settings' numeric type; 0 when it means none.
TDateTime sqliteRecordDateTime(int StorageClass, const QByteArray &Bytes)
{
    const TNumTimeType numTimeType = SQLiteStorageSettings().NumTimeType;
    // A conversion that throws counts as no moment, so one unreadable value does not stop the
    // reading of a row. IsSuspicious relies on the 0 to spot such texts.
    try {
        switch (StorageClass) {
        case SQLiteInteger:
            return Int64ToDateTime(BytesToInt64(Bytes), numTimeType);
        case SQLiteFloat:
            return NumberToDateTime(BytesToDouble(Bytes), numTimeType);
        case SQLiteText:
        case SQLiteBlob:
            return TextToDateTime(BytesToUTF16String(Bytes), numTimeType);
        default:
            return 0;
        }
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace

int DefaultStorageClass(TFieldType DataType)
{
    // Dates and memos fall under the default and become text. SetField does not ask here for
    // dates, GUIDs, ftString or currency, whose class it settles itself.
    switch (DataType) {
    case ftBoolean:
    case ftLargeint:
        return SQLiteInteger;
    case ftFloat:
    case ftCurrency:
        return SQLiteFloat;
    case ftBlob:
    case ftGraphic:
    case ftGuid:
        return SQLiteBlob;
    default:
        return SQLiteText;
    }
}

TDLSQLiteRecData::TDLSQLiteRecData(TDLDataSetData *ADataSetData,
                                   TBookmarkDataClass BookmarkDataClass)
    : TDLRecData(ADataSetData, BookmarkDataClass)
{
    FillTags(SQLiteNull);
}

TDLSQLiteRecData::TDLSQLiteRecData(TDLDataSetData *ADataSetData,
                                   TBookmarkDataClass BookmarkDataClass, const TBlock &Block)
    : TDLRecData(ADataSetData, BookmarkDataClass, Block)
{
    FillTags(SQLiteNull);
}

int TDLSQLiteRecData::GetStorageClass(TField *Field) const
{
    CheckValid();
    return TagAt(FieldIndex(Field));
}

void TDLSQLiteRecData::SetStorageClass(TField *Field, int Value)
{
    CheckValid();
    SetTagAt(FieldIndex(Field), Value);
}

void TDLSQLiteRecData::LoadValue(TField *Field, int StorageClass, const void *Buffer, int Size,
                                 bool Whole)
{
    CheckValid();
    // The position comes from the field here, so it needs no range check; LoadValueAt takes it
    // from the caller and has to test it.
    loadValueAt(FieldIndex(Field), Data::IsRecNoField(Field), StorageClass, Buffer, Size, Whole);
}

void TDLSQLiteRecData::LoadValueAt(int Index, int StorageClass, const void *Buffer, int Size,
                                   bool Whole)
{
    CheckValid();
    if (Index < 0 || Index >= FieldCount())
        throw ERangeError(QCoreApplication::translate("Stelvane", "Range check error: the record has no field at "
                                         "position %1")
                              .arg(Index));
    loadValueAt(Index, Data::IsRecNoField(FieldAt(Index)), StorageClass, Buffer, Size, Whole);
}

void TDLSQLiteRecData::loadValueAt(int i, bool RecNo, int StorageClass, const void *Buffer,
                                   int Size, bool Whole)
{
    // The class decides whether the field has a value, not the size: a text of zero bytes is an
    // empty string, not a NULL.
    loadSlotAt(i, StorageClass, StorageClass != SQLiteNull, RecNo, Buffer, Size, Whole);
}

void TDLSQLiteRecData::Init()
{
    TDLRecData::Init();
    FillTags(SQLiteNull);
}

bool TDLSQLiteRecData::Recycle()
{
    // A descendant may hold state that this reset does not know of, so it is refused before
    // resetAsNew touches anything. False tells the caller that the row was not made as new.
    if (typeid(*this) != typeid(TDLSQLiteRecData) || !resetAsNew())
        return false;
    FillTags(SQLiteNull);
    // The encoding belongs to the values just dropped; kept, it would be applied to the native
    // data of the next row.
    FEncoding = nullptr;
    return true;
}

void TDLSQLiteRecData::Assign(const TDLRecData &Buffer)
{
    // Every Next copies a row into the active buffer: rows of this very class are told
    // by their type, without the cast's walk of the hierarchy.
    const auto *source = typeid(Buffer) == typeid(TDLSQLiteRecData)
                             ? static_cast<const TDLSQLiteRecData *>(&Buffer)
                             : dynamic_cast<const TDLSQLiteRecData *>(&Buffer);
    // Tested before the base class copies, so a row of another kind raises while this one is still
    // unchanged.
    if (!source)
        throw EInvalidCast(QCoreApplication::translate("Stelvane", "Invalid class typecast: an SQLite row takes the "
                                          "values of another SQLite row only"));
    TDLRecData::Assign(Buffer);
    for (int i = 0; i < FieldCount(); ++i)
        SetTagAt(i, source->TagAt(i));
    FEncoding = source->FEncoding;
}

void TDLSQLiteRecData::ShareValues(TDLRecData &Source)
{
    // Only rows of this very class: a descendant may hold parts of its own that a
    // shared row would not show.
    if (typeid(*this) != typeid(TDLSQLiteRecData) || typeid(Source) != typeid(TDLSQLiteRecData)
        || !shareSlotsOf(Source)) {
        // Copying gives the same values as sharing, at the cost of the copy.
        Assign(Source);
        return;
    }
    // The typeid test has settled the class of Source, so no dynamic_cast is needed. The encoding
    // is a member of the row and has to be taken over separately.
    FEncoding = static_cast<const TDLSQLiteRecData &>(Source).FEncoding;
}

void TDLSQLiteRecData::CopyField(const TDLRecData &Source, TField *DestField,
                                 TField *SourceField)
{
    const auto *source = dynamic_cast<const TDLSQLiteRecData *>(&Source);
    if (!source)
        throw EInvalidCast(QCoreApplication::translate("Stelvane", "Invalid class typecast: an SQLite row copies fields "
                                          "of another SQLite row only"));
    TDLRecData::CopyField(Source, DestField, SourceField);
    // The tag of the source goes along, not the default of the destination's type. An integer
    // copied from a text column would otherwise have its bytes read as characters.
    SetStorageClass(DestField, source->GetStorageClass(SourceField));
}

void TDLSQLiteRecData::SetIndex(qint64 Value)
{
    // Null when there is no record number field to tag.
    if (TField *recNo = setIndex(Value))
        SetStorageClass(recNo, SQLiteInteger);
}

QString TDLSQLiteRecData::storedText(int Index) const
{
    return UTF16TextAt(Index);
}

QString TDLSQLiteRecData::numberText(int Index) const
{
    // Callers test the tag first: whatever is not an integer is read as a double here.
    if (TagAt(Index) == SQLiteInteger)
        return QString::number(Int64At(Index));
    return FloatToStr(DoubleAt(Index));
}

QByteArray TDLSQLiteRecData::GetNativeData(TField *Field)
{
    const QByteArray &bytes = GetRawData(Field);
    // Only text depends on the encoding; numbers and blobs leave as they are held. Without an
    // encoding the text leaves as UTF-16.
    if (GetStorageClass(Field) == SQLiteText && FEncoding)
        return FEncoding->GetBytes(BytesToUTF16String(bytes));
    return bytes;
}

void TDLSQLiteRecData::SetNativeData(TField *Field, const QByteArray &Value)
{
    // A NULL field has no class that could say how to read Value, so it gets the default of its
    // type first. The test for text below depends on this: a NULL ftWideString becomes SQLiteText
    // and has its bytes decoded. A field that holds a value keeps its class.
    if (GetStorageClass(Field) == SQLiteNull && !Value.isEmpty())
        SetStorageClass(Field, DefaultStorageClass(Field->DataType()));
    if (GetStorageClass(Field) == SQLiteText && FEncoding)
        TDLRecData::SetNativeData(Field, UTF16StringToBytes(FEncoding->GetString(Value)));
    else
        TDLRecData::SetNativeData(Field, Value);
}

void TDLSQLiteRecData::SetText(TField *Field, const QString &Value)
{
    TDLRecData::SetText(Field, Value);
    // Whatever the field type, the value is now text; GetField parses it when a number or a date
    // is asked for.
    SetStorageClass(Field, SQLiteText);
}

void TDLSQLiteRecData::SetBlobData(TField *Field, const QByteArray &Value)
{
    TDLRecData::SetBlobData(Field, Value);
    // The class held before gives way to that of the type: text for a memo, a blob for ftBlob and
    // ftGraphic.
    SetStorageClass(Field, DefaultStorageClass(Field->DataType()));
}

QByteArray TDLSQLiteRecData::GetBlobData(TField *Field)
{
    const QByteArray &bytes = GetRawData(Field);
    // Just memos need a look at the tag, as their readers expect text. An integer 42 in a memo
    // comes out as "42" in UTF-16, 4 bytes, rather than as its stored bytes.
    if (Field->DataType() != ftMemo && Field->DataType() != ftWideMemo)
        return bytes;
    const int i = FieldIndex(Field);
    switch (TagAt(i)) {
    case SQLiteInteger:
    case SQLiteFloat:
        return UTF16StringToBytes(numberText(i));
    case SQLiteText:
    case SQLiteBlob:
        return bytes;
    default:
        return QByteArray();
    }
}

Variant TDLSQLiteRecData::GetActualValue(TField *Field) const
{
    const QByteArray &bytes = GetRawData(Field);
    // The variant follows the storage class, not the field type: an integer 5 in a text column
    // comes back as an integer.
    switch (GetStorageClass(Field)) {
    case SQLiteInteger:
        return Variant(BytesToInt64(bytes));
    case SQLiteFloat:
        return Variant(BytesToDouble(bytes));
    case SQLiteText:
        return Variant(BytesToUTF16String(bytes));
    case SQLiteBlob:
        return Variant::ByteArray(bytes);
    default:
        return Variant::Null();
    }
}

TCurrency TDLSQLiteRecData::CurrencyValue(TField *Field)
{
    // Field has to be ftCurrency, the type for which GetField writes ten-thousandths: 12.34
    // arrives as 123400. For a NULL nothing is written and the 0 stands.
    qint64 scaled = 0;
    GetField(Field, &scaled);
    return TCurrency::FromScaled(scaled);
}

bool TDLSQLiteRecData::GetField(TField *Field, void *Buffer)
{
    // Whether a memo holds a value is known here (a NULL test asks without a buffer);
    // only its text lives elsewhere.
    const bool hasData = GetHasData(Field);
    // For a NULL the buffer is left as it was, so callers must go by the result.
    if (!hasData || !Buffer)
        return hasData;
    const TFieldType type = Field->DataType();
    // A NULL memo has returned false above, so this is reached for a memo with a value and a
    // buffer to fill.
    if (type == ftMemo || type == ftWideMemo)
        throw EDatabaseError(
            QCoreApplication::translate("Stelvane", "Field %1 is a %2: blob data is not kept in the record buffer and "
                           "cannot be read through GetFieldData. Read it with CreateBlobStream.")
                .arg(Field->FieldName(), sqliteRecordClassName(Field)));
    const int i = FieldIndex(Field);
    const int c = TagAt(i);
    const QByteArrayView bytes = ViewAt(i);
    // Copies as many bytes as the type of the argument has, hence the explicit double or qint64 at
    // the calls.
    const auto write = [Buffer](auto value) { std::memcpy(Buffer, &value, sizeof value); };
    switch (type) {
    case ftString:
    case ftWideString: {
        // DataSize counts bytes and includes the closing zero: 22 bytes leave room for 10 units.
        const qsizetype max = Field->DataSize() / 2 - 1;
        if (c == SQLiteText || c == SQLiteBlob) {
            // The two types differ on an odd last byte: of 5 bytes ftWideString takes 2 units,
            // ftString 3.
            sqliteRecordCopyStored(bytes,
                                   type == ftWideString ? std::min(bytes.size() / 2, max) : max,
                                   Buffer);
        } else if (c == SQLiteInteger || c == SQLiteFloat) {
            sqliteRecordCopyText(numberText(i), max, Buffer);
        } else {
            sqliteRecordCopyText(QStringView(), max, Buffer);
        }
        break;
    }
    case ftBoolean: {
        // Reals are rounded first, so 0.4 and 0.5 read as false and 1.5 as true. One beyond the
        // 64-bit range is compared with zero instead, which makes 1e300 true.
        bool value = false;
        qint64 rounded = 0;
        if (c == SQLiteInteger || c == SQLiteBlob)
            value = Int64At(i) != 0;
        else if (c == SQLiteFloat)
            value = sqliteRecordRound(DoubleAt(i), rounded) ? rounded != 0 : DoubleAt(i) != 0;
        else if (c == SQLiteText && !TryStrToStorageBool(storedText(i), value))
            value = false;
        *static_cast<quint8 *>(Buffer) = value ? 1 : 0;
        break;
    }
    case ftFloat:
    case ftCurrency: {
        double value = 0;
        if (c == SQLiteInteger)
            value = double(Int64At(i));
        else if (c == SQLiteFloat || c == SQLiteBlob)
            value = DoubleAt(i);
        else if (c == SQLiteText && !TryStrToFloat(storedText(i), value))
            value = 0;
        if (type == ftCurrency) {
            // The dataset exchanges currency with every record as ten-thousandths.
            qint64 scaled = 0;
            // An amount too large leaves scaled at 0: 1e15 would need 1e19 ten-thousandths, more
            // than a qint64 holds.
            sqliteRecordRound(value * double(TCurrency::Scale), scaled);
            write(scaled);
        } else {
            write(value);
        }
        break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
        write(double(sqliteRecordDateTime(c, BytesAt(i))));
        break;
    case ftLargeint: {
        // Reals round half to even, so 2.5 reads as 2. A real out of range, such as 1e19, and text
        // that is no integer read as 0.
        qint64 value = 0;
        if (c == SQLiteInteger || c == SQLiteBlob)
            value = Int64At(i);
        else if (c == SQLiteFloat && !sqliteRecordRound(DoubleAt(i), value))
            value = 0;
        else if (c == SQLiteText && !TryStrToInt64(storedText(i), value))
            value = 0;
        write(value);
        break;
    }
    case ftGuid: {
        // Stays the null GUID for integers, reals and unreadable text, which gives sixteen zero
        // bytes below.
        QUuid guid;
        if (c == SQLiteBlob)
            guid = BytesToGuid(BytesAt(i));
        else if (c == SQLiteText && !sqliteRecordTextGuid(storedText(i), guid))
            guid = QUuid();
        std::memcpy(Buffer, GuidToBytes(guid).constData(), 16);
        break;
    }
    default:
        return TDLRecData::GetField(Field, Buffer);
    }
    return true;
}

void TDLSQLiteRecData::SetField(TField *Field, const void *Buffer)
{
    // The record number is written by SetIndex; an edit of it is ignored without an error.
    if (Data::IsRecNoField(Field))
        return;
    if (!Buffer) {
        TDLRecData::SetField(Field, nullptr);
        SetStorageClass(Field, SQLiteNull);
        return;
    }
    switch (Field->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftGuid: {
        const TSQLiteStorageSettings &settings = SQLiteStorageSettings();
        const auto *bytes = static_cast<const char *>(Buffer);
        TDateTime moment = 0;
        // Done for a GUID as well, whose sixteen bytes cover the eight read here; the moment then
        // goes unused.
        std::memcpy(&moment, bytes, sizeof moment);
        // Computed before any flag changes, so a moment beyond the stored range leaves
        // the field as it was.
        const TSQLiteRecordStored stored
            = sqliteRecordStored(Field->DataType() == ftGuid
                                     ? GuidToStoredValue(BytesToGuid(QByteArray(bytes, 16)),
                                                         settings.GuidType)
                                     : DateTimeToStoredValue(moment, Field->DataType(), settings));
        SetHasData(Field, true);
        SetModified(Field, true);
        SetRawData(Field, stored.Bytes);
        SetStorageClass(Field, stored.StorageClass);
        break;
    }
    case ftString:
        // The string buffer carries UTF-16, as GetField writes it, so a value read and
        // written back through the platform stays the same text.
        SetStorageClass(Field, SQLiteText);
        SetHasData(Field, true);
        SetModified(Field, true);
        // No length is passed, so Buffer must end in a zero unit.
        SetRawData(Field, PWideCharToBytes(static_cast<const char16_t *>(Buffer)));
        break;
    case ftCurrency: {
        // Ten-thousandths in, a REAL as SQLite holds it stored.
        qint64 scaled = 0;
        std::memcpy(&scaled, Buffer, sizeof scaled);
        const double amount = TCurrency::FromScaled(scaled).ToDouble();
        SetStorageClass(Field, SQLiteFloat);
        // The base class gets the amount as a double, 12.34 for 123400; handing on Buffer would
        // store the bits of the scaled integer under a real's tag.
        TDLRecData::SetField(Field, &amount);
        break;
    }
    default:
        SetStorageClass(Field, DefaultStorageClass(Field->DataType()));
        TDLRecData::SetField(Field, Buffer);
        break;
    }
}

bool TDLSQLiteRecData::IsSuspicious(TField *Field) const
{
    // Tells whether the stored class is one the field type does not expect, so that what GetField
    // shows may differ from what is stored. A NULL fits every type.
    if (!GetHasData(Field))
        return false;
    const int i = FieldIndex(Field);
    const int c = TagAt(i);
    switch (Field->DataType()) {
    case ftString:
    case ftMemo:
    case ftWideString:
    case ftWideMemo:
        return c == SQLiteInteger || c == SQLiteFloat || c == SQLiteBlob;
    case ftBoolean: {
        bool value = false;
        // The parsed value is dropped; what counts is whether the text can be read as a boolean.
        return c == SQLiteFloat || c == SQLiteBlob
               || (c == SQLiteText && !TryStrToStorageBool(storedText(i), value));
    }
    case ftFloat:
    case ftCurrency:
        // GetField turns integers into doubles here, and a large one may not survive:
        // 9007199254740993 becomes 9007199254740992.
        return (c == SQLiteInteger && !IsSafeInteger(Int64At(i)))
               || c == SQLiteText || c == SQLiteBlob;
    case ftDate:
    case ftTime:
    case ftDateTime:
        // Text is judged by the same conversion GetField uses, with 0 as the sign of failure.
        // Integers and reals pass, as the numeric time type gives them a meaning.
        return (c == SQLiteText && sqliteRecordDateTime(c, BytesAt(i)) == 0)
               || c == SQLiteBlob;
    case ftBlob:
    case ftGraphic:
        return c == SQLiteInteger || c == SQLiteFloat || c == SQLiteText;
    case ftLargeint:
        // The class alone decides: a real 3.0 counts although it reads as 3 without loss.
        return c == SQLiteFloat || c == SQLiteText || c == SQLiteBlob;
    case ftGuid: {
        QUuid guid;
        return c == SQLiteInteger || c == SQLiteFloat
               || (c == SQLiteText && !sqliteRecordTextGuid(storedText(i), guid));
    }
    default:
        return false;
    }
}

} // namespace Jorv::SQLite3
