/*
 * Writes the dataset as one JSON object with a "columns" array, which describes the fields, and a
 * "rows" array of objects keyed by field name. BeginExport resets the state, WriteHeader collects
 * and writes the columns, WriteRecord streams one row at a time and EndExport closes the brackets.
 * FOpen, FColumnsWritten and FRowsWritten keep the text well-formed across these calls.
 * JsonTypeName and the BLOB setting decide both which columns are listed and which values are
 * written, so the two parts agree.
 */
#include "Data/Export.h"

#include "Data/DataSet.h"
#include "Data/SQLite3/Json.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/Variant.h"

#include <QCoreApplication>
#include <QIODevice>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

// The "type" of an exported field; nothing for a type that is left out.
std::optional<QString> JsonTypeName(TFieldType Type)
{
    // WriteHeader skips a field with no name here and ValueOf gives no value for it. A type added
    // here also needs a fitting case in ValueOf, or it falls to the integer default there.
    switch (Type) {
    case ftString: case ftMemo: case ftFixedChar: case ftWideString: case ftFixedWideChar:
    case ftWideMemo:
        return QStringLiteral("text");
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftLongWord: case ftShortint: case ftByte:
        return QStringLiteral("integer");
    case ftBoolean: return QStringLiteral("boolean");
    case ftFloat: case ftSingle: return QStringLiteral("float");
    case ftCurrency: return QStringLiteral("currency");
    case ftDate: return QStringLiteral("date");
    case ftTime: return QStringLiteral("time");
    case ftDateTime: return QStringLiteral("datetime");
    case ftBlob: return QStringLiteral("blob");
    case ftGraphic: return QStringLiteral("graphic");
    case ftGuid: return QStringLiteral("guid");
    default: return std::nullopt;
    }
}

bool IsJsonBlobType(TFieldType Type)
{
    return Type == ftBlob || Type == ftGraphic;
}

// Dates and times in one fixed form, whatever the user's regional settings.
QString InvariantDateTimeText(TDateTime Value, bool Date, bool Time)
{
    // Milliseconds are written even when zero: date and time together give "2024-01-31
    // 10:20:30.000", with a space and not a T between them.
    const TDateTimeParts p = DecodeDateTime(Value);
    QString text;
    if (Date)
        text = QString::asprintf("%04d-%02d-%02d", p.Year, p.Month, p.Day);
    if (Date && Time)
        text += u' ';
    if (Time)
        text += QString::asprintf("%02d:%02d:%02d.%03d", p.Hour, p.Minute, p.Second, p.MilliSecond);
    return text;
}

// A trimmed text of at least two characters between braces or brackets, parsed into
// an object or an array; nothing otherwise.
std::optional<TJSONValue> EmbeddableJson(const QString &Text)
{
    // The cheap look at both ends spares most texts a parse. "[1,2]" becomes an array, "123" is
    // refused by its ends, and "{a}" passes them but is refused by the parser, so the caller
    // writes it as a string.
    const QString trimmed = Text.trimmed();
    if (trimmed.size() < 2)
        return std::nullopt;
    const QChar first = trimmed.front();
    const QChar last = trimmed.back();
    if (!((first == u'{' && last == u'}') || (first == u'[' && last == u']')))
        return std::nullopt;
    std::optional<TJSONValue> value = TJSONValue::Parse(trimmed);
    if (value && (value->IsObject() || value->IsArray()))
        return value;
    return std::nullopt;
}

} // namespace

TJSONExporter::TJSONExporter() = default;
TJSONExporter::~TJSONExporter() = default;

QString TJSONExporter::Base64Lines(const QByteArray &Bytes)
{
    // Line breaks stand between lines, not after the last. 57 bytes make exactly 76 characters and
    // stay on one line; 100 bytes make 136, written as 76, a CRLF and 60, for which 136 + 1 * 2 =
    // 138 characters are reserved.
    constexpr qsizetype lineLength = 76;
    const QString plain = QString::fromLatin1(Bytes.toBase64());
    if (plain.size() <= lineLength)
        return plain;
    QString text;
    text.reserve(plain.size() + plain.size() / lineLength * 2);
    for (qsizetype i = 0; i < plain.size(); i += lineLength) {
        if (i > 0)
            text += QLatin1String("\r\n");
        text += QStringView(plain).mid(i, lineLength);
    }
    return text;
}

QString TJSONExporter::ToText(const TJSONValue &Value, int Level) const
{
    // Level is the depth the value sits at inside the document, so that its inner lines are
    // indented to match: 1 for the columns, 2 for a row.
    return FIndented ? Value.ToIndentedJSON(2, Level) : Value.ToJSON();
}

void TJSONExporter::WriteText(QIODevice &Stream, const QString &Text)
{
    if (Text.isEmpty())
        return;
    const QByteArray bytes = Text.toUtf8();
    // A short write counts as a failure too, since the rest of the text would be lost.
    if (Stream.write(bytes) != bytes.size())
        throw Exception(QCoreApplication::translate("Stelvane", "Cannot write the exported data: %1")
                            .arg(Stream.errorString()));
}

void TJSONExporter::BeginExport(QIODevice &)
{
    // Resets everything a former run left, so the same exporter can run again. Nothing is written
    // yet: the opening brace goes out with the columns.
    JSONColumns = TJSONValue::Array();
    FOpen = true;
    FColumnsWritten = false;
    FRowsWritten = 0;
}

void TJSONExporter::WriteHeader(QIODevice &Stream)
{
    for (const QString &name : std::as_const(FFieldNames)) {
        TField *field = FDataSet->FieldByName(name);
        const std::optional<QString> type = JsonTypeName(field->DataType());
        // The same test as at the top of ValueOf; if the two differ, rows hold keys that no column
        // describes.
        if (!type || (IsJsonBlobType(field->DataType()) && !FIncludeBlobs))
            continue;
        TJSONValue column = TJSONValue::Object();
        column.AddPair(QStringLiteral("name"), TJSONValue::String(field->FieldName()));
        column.AddPair(QStringLiteral("type"), TJSONValue::String(*type));
        column.AddPair(QStringLiteral("size"), TJSONValue::Number(qint64(field->Size())));
        JSONColumns.Append(std::move(column));
    }
    WriteColumnsOnce(Stream);
}

void TJSONExporter::WriteColumnsOnce(QIODevice &Stream)
{
    if (FColumnsWritten)
        return;
    // Set before writing, so that after a failed write EndExport does not put the columns out a
    // second time.
    FColumnsWritten = true;
    QString text = FIndented ? QStringLiteral("{\n  \"columns\": ") : QStringLiteral("{\"columns\":");
    text += ToText(JSONColumns, 1);
    text += FIndented ? QStringLiteral(",\n  \"rows\": [") : QStringLiteral(",\"rows\":[");
    // The list is not needed once it is text, so its memory is released before the rows start.
    JSONColumns = TJSONValue::Array();
    WriteText(Stream, text);
}

TJSONValue TJSONExporter::BlobValue(TField *Field, const QByteArray &Bytes)
{
    // With jvfSource the bytes go straight to Base64. Otherwise bytes that read as JSONB become
    // their JSON text, either as a string or as the parsed value.
    if (FJsonValues != jvfSource) {
        QString text;
        if (SQLite3::TryJsonbBytesToText(Field, Bytes, text)) {
            if (FJsonValues == jvfText)
                return TJSONValue::String(text);
            std::optional<TJSONValue> value = TJSONValue::Parse(text);
            // A JSONB string or null is not embedded and goes out as Base64, like bytes that are
            // no JSONB; objects, arrays, numbers and booleans are embedded.
            if (value && !value->IsString() && !value->IsNull())
                return std::move(*value);
        }
    }
    return TJSONValue::String(Base64Lines(Bytes));
}

std::optional<TJSONValue> TJSONExporter::ValueOf(TField *Field)
{
    const TFieldType type = Field->DataType();
    // No value means the key is missing from the row: that is how a NULL shows in the output.
    if (!JsonTypeName(type) || (IsJsonBlobType(type) && !FIncludeBlobs) || Field->IsNull())
        return std::nullopt;
    Variant stored;
    // The type of the stored value takes precedence over the field's: a string variant in an
    // integer field goes out as a JSON string and is not forced into a number.
    if (TrySuspiciousValueAsVariant(Field, stored)) {
        switch (stored.Type()) {
        case varArray:
            return BlobValue(Field, stored.AsBytes());
        case varShortInt: case varByte: case varSmallint: case varWord: case varInteger:
        case varLongWord: case varInt64:
            return TJSONValue::Number(stored.AsInt64());
        case varUInt64:
            // The cast restores the upper half of the unsigned range: -1 as Int64 is written as
            // 18446744073709551615.
            return TJSONValue::Number(quint64(stored.AsInt64()));
        case varSingle: case varDouble: case varCurrency:
            return TJSONValue::Number(stored.AsDouble());
        default:
            return TJSONValue::String(stored.AsString());
        }
    }
    switch (type) {
    case ftString: case ftMemo: case ftFixedChar: case ftWideString: case ftFixedWideChar:
    case ftWideMemo: case ftGuid: {
        // A long text's record holds only its start, as a long BLOB's does.
        if (auto *dataSet = qobject_cast<TDLDataSet *>(Field->DataSet()))
            dataSet->RequestFullData(Field);
        const QString text = Field->AsString();
        if (FJsonValues == jvfEmbedded) {
            if (std::optional<TJSONValue> value = EmbeddableJson(text))
                return value;
        }
        return TJSONValue::String(text);
    }
    case ftBoolean:
        return TJSONValue::Boolean(Field->AsBoolean());
    case ftFloat: case ftSingle: case ftCurrency:
        return TJSONValue::Number(Field->AsFloat());
    case ftDate:
        return TJSONValue::String(InvariantDateTimeText(Field->AsDateTime(), true, false));
    case ftTime:
        return TJSONValue::String(InvariantDateTimeText(Field->AsDateTime(), false, true));
    case ftDateTime:
        return TJSONValue::String(InvariantDateTimeText(Field->AsDateTime(), true, true));
    case ftBlob: case ftGraphic:
        if (auto *dataSet = qobject_cast<TDLDataSet *>(Field->DataSet()))
            dataSet->RequestFullData(Field);
        // Asked again because the full data has only now been requested, and the first test saw
        // the record before that.
        if (Field->IsNull())
            return std::nullopt;
        return BlobValue(Field, Field->AsBytes());
    default:
        // Only the integer types of JsonTypeName get here: the others have their own cases, and
        // unnamed types left at the top.
        return TJSONValue::Number(Field->AsLargeInt());
    }
}

void TJSONExporter::WriteRecord(QIODevice &Stream, int)
{
    TJSONValue row = TJSONValue::Object();
    for (TField *field : RecordFields()) {
        if (std::optional<TJSONValue> value = ValueOf(field))
            row.AddPair(field->FieldName(), std::move(*value));
    }
    QString text;
    // The comma goes before each row but the first, so no row needs to know whether another
    // follows. A row of NULLs is still written, as {}.
    if (FRowsWritten > 0)
        text += u',';
    if (FIndented)
        text += QStringLiteral("\n    ");
    text += ToText(row, 2);
    WriteText(Stream, text);
    ++FRowsWritten;
}

void TJSONExporter::EndExport(QIODevice &Stream)
{
    // Only the first call after BeginExport writes anything; the flag is cleared before the
    // writes, so a failure in them is not repeated by another call.
    if (!FOpen)
        return;
    FOpen = false;
    // A run that failed in its header still closes what it began.
    WriteColumnsOnce(Stream);
    // With no rows the bracket closes on the same line, giving "rows": [], while after rows it
    // goes on a line of its own.
    if (FIndented)
        WriteText(Stream, FRowsWritten > 0 ? QStringLiteral("\n  ]\n}") : QStringLiteral("]\n}"));
    else
        WriteText(Stream, QStringLiteral("]}"));
}

} // namespace Jorv::Data
