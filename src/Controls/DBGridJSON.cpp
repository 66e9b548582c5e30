/*
 * Fills a memory dataset from grid-data JSON. The stream is parsed into an object, its columns
 * become fields if the dataset has none yet, and each row is appended, read field by field and
 * posted. Values are converted by the type of the receiving field, not by the kind of the JSON
 * value, and one that does not fit raises a conversion error. BLOB values take a path of their
 * own, as Base64 or as JSON passed through a converter the caller supplies.
 */
#include "Controls/DBGrid.h"

#include "Data/Blobs.h"
#include "Data/FloatField.h"
#include "Data/MemDataSet.h"
#include "Data/WideStringField.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/JSON.h"

#include <QCoreApplication>
#include <QIODevice>

#include <cmath>

// The grid-data JSON: {"columns":[{"name","type","size"}…],"rows":[{name: value}…]},
// NULLs left out of the rows. The clipboard is filled by whatever program the user
// copied from last, so every type word and value is checked on the way in.

namespace Jorv::Controls {

using System::TField;
using System::TJSONValue;

namespace {

// The word is compared in lower case. For text the size picks the class: "string" with size 20
// gives a wide string field, with size 0 a memo. The new field belongs to Owner but is not yet
// attached to a dataset, and an unknown word throws.
System::TField *NewJSONField(const QString &TypeWord, int Size, QObject *Owner)
{
    const QString word = TypeWord.toLower();
    const auto is = [&](std::initializer_list<const char *> words) {
        for (const char *candidate : words)
            if (word == QLatin1String(candidate))
                return true;
        return false;
    };
    if (is({"string", "widestring", "memo", "widememo", "fixedchar", "fixedwidechar", "text"})) {
        if (Size != 0)
            return new Data::TDLWideStringField(Owner);
        return new Data::TDLWideMemoField(Owner);
    }
    if (is({"currency"}))
        return new Data::TDLCurrencyField(Owner);
    if (is({"float", "single"}))
        return new Data::TDLFloatField(Owner);
    // The narrow integer words share the 64-bit field too, which matches the qint64 that
    // ReadJSONRow stores.
    if (is({"integer", "smallint", "word", "autoinc", "longword", "shortint", "byte", "largeint",
            "int64"}))
        return new System::TLargeintField(Owner);
    if (is({"time"}))
        return new System::TTimeField(Owner);
    if (is({"date"}))
        return new System::TDateField(Owner);
    if (is({"datetime"}))
        return new System::TDateTimeField(Owner);
    if (is({"boolean"}))
        return new System::TBooleanField(Owner);
    if (is({"blob"}))
        return new Data::TDLBlobField(Owner);
    if (is({"graphic"}))
        return new Data::TDLGraphicField(Owner);
    if (is({"guid"}))
        return new System::TGuidField(Owner);
    throw System::Exception(
        QCoreApplication::translate("Stelvane", "Unsupported data type %1").arg(TypeWord));
}

// Without a field the message names "size", as the caller was then reading a column's size.
// Objects and arrays are quoted as JSON.
[[noreturn]] void JSONValueKindError(const TJSONValue &Value, const char *Expected, const TField *Field)
{
    throw System::EConvertError(
        QCoreApplication::translate("Stelvane", "'%1' is not a valid %2 value for field '%3'")
            .arg(Value.IsObject() || Value.IsArray() ? Value.ToJSON() : Value.Text(),
                 QLatin1String(Expected), Field ? Field->FieldName() : QStringLiteral("size")));
}

// Dates and times as the writer puts them, whatever the user's locale.
System::TFormatSettings JSONDateFormat()
{
    System::TFormatSettings settings;
    settings.DateSeparator = u'-';
    settings.TimeSeparator = u':';
    settings.DecimalSeparator = u'.';
    settings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.LongDateFormat = QStringLiteral("yyyy-mm-dd");
    // Minutes are "nn" because "mm" stands for months, so a full moment reads 2024-03-05
    // 14:07:09.250.
    settings.ShortTimeFormat = QStringLiteral("hh:nn:ss.zzz");
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss.zzz");
    return settings;
}

// Fields of these types take a JSON value of whatever kind as text, objects and arrays in their
// JSON form.
bool IsJSONTextField(System::TFieldType Type)
{
    switch (Type) {
    case System::ftString:
    case System::ftWideString:
    case System::ftFixedChar:
    case System::ftFixedWideChar:
    case System::ftMemo:
    case System::ftWideMemo: return true;
    default: return false;
    }
}

} // namespace

// Tests the characters alone, not the length or whether the decoded bytes make sense. Text such as
// {"a":1} fails at its brace, which is how JSONValueToBytes tells JSON from Base64.
bool LooksLikeBase64(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    qsizetype end = Text.size();
    // At most two padding signs are taken off the end: "QQ==" leaves two characters to check. A
    // third one fails the loop below, and text of padding alone is refused.
    for (int i = 0; i < 2 && end > 0 && Text.at(end - 1) == u'='; ++i)
        --end;
    if (end == 0)
        return false;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = Text.at(i);
        // Line breaks are allowed because Base64 is often wrapped into lines.
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
                        || c == u'+' || c == u'/' || c == u'\r' || c == u'\n';
        if (!ok)
            return false;
    }
    return true;
}

// False means there is nothing to store and ReadJSONRow writes NULL; true with empty Bytes is an
// empty BLOB. Objects, arrays and Booleans go straight to the converter, strings and numbers only
// after the Base64 test has failed.
bool JSONValueToBytes(const TJSONValue &Value, const TJsonToBytes &Converter, QByteArray &Bytes)
{
    Bytes.clear();
    // Declared out here because json may point into it after the block below has ended.
    std::optional<TJSONValue> parsed;
    const TJSONValue *json = &Value;
    if (Value.IsString() || Value.IsNumber()) {
        const QString text = Value.Text();
        if (text.isEmpty())
            return true; // an empty BLOB, not NULL
        if (LooksLikeBase64(text)) {
            Bytes = QByteArray::fromBase64(text.toLatin1());
            return true;
        }
        parsed = TJSONValue::Parse(text);
        if (!parsed)
            return false;
        json = &*parsed;
    } else if (Value.IsNull()) {
        return false;
    }
    const QString jsonText = json->ToJSON();
    // Without a converter the JSON text is stored as UTF-8. An empty result from the converter
    // counts as a failure.
    Bytes = Converter ? Converter(jsonText) : jsonText.toUtf8();
    return !Bytes.isEmpty();
}

// The dataset must already be in a row being inserted or edited; posting is left to the caller.
// Fields are looked up in the row by name, so members of the row without a field are ignored.
void ReadJSONRow(Data::TDLMemDataSet *DataSet, const TJSONValue &Row, const TJsonToBytes &Converter)
{
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField *field = DataSet->Fields()[i];
        if (field->FieldKind() != System::fkData || field->ReadOnly())
            continue;
        const TJSONValue *value = Row.Find(field->FieldName());
        // The writer leaves NULLs out, so a missing member and an explicit null mean the same.
        if (!value || value->IsNull()) {
            field->Clear();
            continue;
        }
        const System::TFieldType type = field->DataType();
        if (IsJSONTextField(type)) {
            field->SetAsString(value->IsObject() || value->IsArray() ? value->ToJSON() : value->Text());
            continue;
        }
        switch (type) {
        case System::ftSmallint:
        case System::ftInteger:
        case System::ftWord:
        case System::ftAutoInc:
        case System::ftLargeint:
        case System::ftLongWord:
        case System::ftShortint:
        case System::ftByte: {
            bool ok = false;
            // The integer reading comes first because a double is exact only up to 2^53:
            // 9007199254740993 would lose its last digit on the way through one.
            const qint64 number = value->IsNumber() ? value->Text().toLongLong(&ok) : 0;
            if (!ok) {
                // A number written with a fraction or exponent is still a number.
                const double real = value->IsNumber() ? value->Text().toDouble(&ok) : 0;
                // 1.5e3 arrives here and is stored as 1500, and 2.5 is rounded to 3. The bound
                // lies just below 2^63, about 9.223e18, so llround cannot overflow. A value that
                // is not a number leaves ok false and raises the error.
                if (!ok || !std::isfinite(real) || std::abs(real) > 9.2e18)
                    JSONValueKindError(*value, "integer", field);
                field->SetAsLargeInt(qint64(std::llround(real)));
                break;
            }
            field->SetAsLargeInt(number);
            break;
        }
        case System::ftBoolean:
            if (!value->IsBoolean())
                JSONValueKindError(*value, "Boolean", field);
            field->SetAsBoolean(value->AsBoolean());
            break;
        case System::ftFloat:
        case System::ftCurrency: {
            bool ok = false;
            const double real = value->IsNumber() ? value->Text().toDouble(&ok) : 0;
            if (!ok)
                JSONValueKindError(*value, "floating", field);
            // Currency is built from a whole number of ten-thousandths: 12.345 becomes 123450.
            // Rounding, not truncating, absorbs the small error of the binary fraction.
            if (type == System::ftCurrency)
                field->SetAsCurrency(System::TCurrency::FromScaled(std::llround(real * 10000.0)));
            else
                field->SetAsFloat(real);
            break;
        }
        case System::ftDate:
        case System::ftTime:
        case System::ftDateTime: {
            // Built once, on the first date read, and shared by later rows.
            static const System::TFormatSettings settings = JSONDateFormat();
            const QString text = value->Text();
            System::TDateTime moment{};
            const bool ok = type == System::ftDate   ? System::TryStrToDate(text, moment, settings)
                            : type == System::ftTime ? System::TryStrToTime(text, moment, settings)
                                                     : System::TryStrToDateTime(text, moment, settings);
            if (!ok)
                throw System::EConvertError(
                    QCoreApplication::translate("Stelvane", "'%1' is not a valid date and time").arg(text));
            field->SetAsDateTime(moment);
            break;
        }
        case System::ftBlob:
        case System::ftGraphic: {
            QByteArray bytes;
            if (JSONValueToBytes(*value, Converter, bytes))
                field->SetAsBytes(bytes);
            else
                field->Clear();
            break;
        }
        case System::ftGuid: field->SetAsString(value->Text()); break;
        default: field->SetAsString(value->Text()); break;
        }
    }
}

// Columns are used only when the dataset has no fields; otherwise the rows are matched by name to
// the fields it has. Each row is posted before the next one is read, so an error in the third row
// leaves the first two in the dataset.
void LoadFromJSONObject(Data::TDLMemDataSet *DataSet, const TJSONValue &Object, const TJsonToBytes &Converter)
{
    const TJSONValue *columns = Object.Find(QStringLiteral("columns"));
    if (DataSet->FieldCount() == 0 && columns && columns->IsArray()) {
        DataSet->Close();
        DataSet->FieldDefs().Clear();
        DataSet->Fields().Clear();
        for (qsizetype i = 0; i < columns->Count(); ++i) {
            const TJSONValue &column = columns->At(i);
            if (!column.IsObject())
                continue;
            const TJSONValue *name = column.Find(QStringLiteral("name"));
            const TJSONValue *type = column.Find(QStringLiteral("type"));
            const TJSONValue *size = column.Find(QStringLiteral("size"));
            // An incomplete column gets no field, and the rows' values under its name are then
            // passed over.
            if (!name || !type || !size)
                continue;
            // The size must be a whole number that fits an int; 10.5 or "10" in quotes raises the
            // error.
            bool ok = false;
            const int fieldSize = size->IsNumber() ? size->Text().toInt(&ok) : 0;
            if (!ok)
                JSONValueKindError(*size, "integer", nullptr);
            TField *field = NewJSONField(type->Text(), fieldSize, DataSet);
            field->SetFieldName(name->Text());
            field->SetFieldKind(System::fkData);
            // A GUID written with hyphens and braces takes 38 characters, 36 and the two braces,
            // so a smaller size is raised to that.
            if (field->DataType() == System::ftGuid)
                field->SetSize(std::max(fieldSize, 38));
            else if (fieldSize > 0)
                field->SetSize(fieldSize);
            // Attached last, when name, kind and size are set.
            field->SetDataSet(DataSet);
        }
        DataSet->CreateDataSet();
    }
    DataSet->Open();
    const TJSONValue *rows = Object.Find(QStringLiteral("rows"));
    if (rows && rows->IsArray()) {
        for (qsizetype i = 0; i < rows->Count(); ++i) {
            const TJSONValue &row = rows->At(i);
            // Counted from one in the message, while the array counts from zero.
            if (!row.IsObject())
                throw System::EConvertError(
                    QCoreApplication::translate("Stelvane", "Row %1 of the data is not a JSON object").arg(i + 1));
            DataSet->Append();
            ReadJSONRow(DataSet, row, Converter);
            DataSet->Post();
        }
    }
    DataSet->First();
}

// Reads from the start wherever the stream stands, and holds all of it in memory while parsing. A
// top-level array or a bare value is refused like text that does not parse.
void LoadFromJSONStream(Data::TDLMemDataSet *DataSet, QIODevice &Stream, const TJsonToBytes &Converter)
{
    Stream.seek(0);
    const QByteArray bytes = Stream.readAll();
    std::optional<TJSONValue> json = TJSONValue::Parse(QByteArrayView(bytes));
    if (!json || !json->IsObject())
        throw System::Exception(
            QCoreApplication::translate("Stelvane", "The file does not contain a JSON object"));
    LoadFromJSONObject(DataSet, *json, Converter);
}

} // namespace Jorv::Controls
