/*
 * Turns a field of the dataset's active row into what an export writes: a typed cell, a storage
 * class name, the stored text or the display text. The value readers share one order: ask a
 * TDLDataSet for the full data, take a value the suspicious-value check hands back, and go to the
 * ordinary reading after that. A record read from SQLite is asked before the field's declared
 * type, so what is stored decides the kind. Nothing is kept between calls, so the dataset must
 * already stand on the row wanted. Beside these are helpers for date formats, column choice and
 * copying a finished file into a device.
 */
#include "Data/ExportCell.h"

#include "Data/DataSet.h"
#include "Data/DataSetData.h"
#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/FormatSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

// Null for a field that is not fkData, and also when the active record is of another class,
// because dynamic_cast then gives null. Callers must test the result.
SQLite3::TDLSQLiteRecData *SQLiteRecordOf(TField *Field)
{
    if (Field->FieldKind() != fkData)
        return nullptr;
    return dynamic_cast<SQLite3::TDLSQLiteRecData *>(GetActiveRecData(Field->DataSet()));
}

// The stored class, or -1 when the field's record is not one read from SQLite.
int StoredClassOf(TField *Field)
{
    SQLite3::TDLSQLiteRecData *record = SQLiteRecordOf(Field);
    if (!record)
        return -1;
    try {
        return record->GetStorageClass(Field);
    } catch (const Exception &) {
        return -1; // a field the record has no place for
    }
}

// Empty here means "not a date type", which ExportCellOf uses to go on to its later steps.
TExportCellKind DateKindOf(TFieldType Type)
{
    switch (Type) {
    case ftDate:
        return TExportCellKind::Date;
    case ftTime:
        return TExportCellKind::Time;
    case ftDateTime: case ftTimeStamp:
        return TExportCellKind::DateTime;
    default:
        return TExportCellKind::Empty;
    }
}

// The kind follows the variant's own type, not a field's declared type. Empty and null variants
// leave the default cell.
TExportCell CellOfVariant(const Variant &Value)
{
    TExportCell cell;
    switch (Value.Type()) {
    case varEmpty: case varNull:
        break;
    case varArray:
        cell.Kind = TExportCellKind::Blob;
        cell.Bytes = Value.AsBytes();
        break;
    case varBoolean:
        cell.Kind = TExportCellKind::Integer;
        cell.Integer = Value.AsBoolean() ? 1 : 0;
        break;
    case varShortInt: case varByte: case varSmallint: case varWord: case varInteger:
    case varLongWord: case varInt64: case varUInt64:
        cell.Kind = TExportCellKind::Integer;
        cell.Integer = Value.AsInt64();
        break;
    case varSingle: case varDouble: case varCurrency:
        cell.Kind = TExportCellKind::Real;
        cell.Real = Value.AsDouble();
        break;
    default:
        cell.Kind = TExportCellKind::Text;
        cell.Text = Value.AsString();
        break;
    }
    // Integer cells also carry their digits as text, so a Boolean true gives Integer 1 and Text
    // "1". The digits stay exact above 2^53, where a double no longer holds every integer.
    if (cell.Kind == TExportCellKind::Integer)
        cell.Text = QString::number(cell.Integer);
    return cell;
}

} // namespace

// The order of the steps matters: each one returns, so a later step sees just what the earlier
// ones left.
TExportCell ExportCellOf(TField *Field)
{
    if (auto *dataSet = qobject_cast<TDLDataSet *>(Field->DataSet()))
        dataSet->RequestFullData(Field);
    if (Field->IsNull())
        return {};
    // Must come before the date step: a value this check returns is written as stored and never
    // goes through AsDateTime.
    Variant stored;
    if (TrySuspiciousValueAsVariant(Field, stored))
        return CellOfVariant(stored);
    if (const TExportCellKind dateKind = DateKindOf(Field->DataType()); dateKind != TExportCellKind::Empty) {
        TExportCell cell;
        cell.Kind = dateKind;
        cell.DateTime = Field->AsDateTime();
        return cell;
    }
    // Both -1 (no SQLite record, or no place for the field in it) and 0 fail this test and fall
    // through to the declared type below.
    if (SQLite3::TDLSQLiteRecData *record = SQLiteRecordOf(Field); record && StoredClassOf(Field) > 0)
        return CellOfVariant(record->GetActualValue(Field));
    switch (Field->DataType()) {
    case ftBlob: case ftGraphic:
        return CellOfVariant(Variant::ByteArray(Field->AsBytes()));
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftBoolean:
        return CellOfVariant(Variant(Field->AsLargeInt()));
    case ftFloat: case ftSingle: case ftCurrency:
        return CellOfVariant(Variant(Field->AsFloat()));
    default:
        return CellOfVariant(Variant(Field->AsString()));
    }
}

// The class the record reports comes first. With no such record the answer is derived from the
// cell ExportCellOf would make, where date and time kinds end up as "text".
QString ExportStorageClassName(TField *Field)
{
    if (Field->IsNull())
        return QStringLiteral("null");
    switch (StoredClassOf(Field)) {
    case SQLite3::SQLiteInteger:
        return QStringLiteral("integer");
    case SQLite3::SQLiteFloat:
        return QStringLiteral("real");
    case SQLite3::SQLiteText:
        return QStringLiteral("text");
    case SQLite3::SQLiteBlob:
        return QStringLiteral("blob");
    default:
        break;
    }
    // A row not read from SQLite: the class such a value is stored in.
    switch (ExportCellOf(Field).Kind) {
    case TExportCellKind::Integer:
        return QStringLiteral("integer");
    case TExportCellKind::Real:
        return QStringLiteral("real");
    case TExportCellKind::Blob:
        return QStringLiteral("blob");
    case TExportCellKind::Empty:
        return QStringLiteral("null");
    default:
        return QStringLiteral("text");
    }
}

// Milliseconds appear only when they are not zero: 09:05:07 stays "09:05:07", while 250 ms more
// gives "09:05:07.250". A kind other than Date or Time gives both parts joined by "T".
QString ExportIsoDateTime(TDateTime Value, TExportCellKind Kind)
{
    const TDateTimeParts p = DecodeDateTime(Value);
    const QString date = QString::asprintf("%04d-%02d-%02d", p.Year, p.Month, p.Day);
    QString time = QString::asprintf("%02d:%02d:%02d", p.Hour, p.Minute, p.Second);
    if (p.MilliSecond != 0)
        time += QString::asprintf(".%03d", p.MilliSecond);
    switch (Kind) {
    case TExportCellKind::Date:
        return date;
    case TExportCellKind::Time:
        return time;
    default:
        return date + u'T' + time;
    }
}

namespace {

// The user's format in the codes a spreadsheet reads: minutes are "n" in the user's
// format and "m" after hours in the spreadsheet's; "ampm" is "AM/PM".
QString SpreadsheetFormatOf(const QString &UserFormat)
{
    // For example, "hh:nn:ss ampm" becomes "hh:mm:ss AM/PM". An "m" in the user's format passes
    // through unchanged.
    QString out;
    for (qsizetype i = 0; i < UserFormat.size(); ++i) {
        const QChar c = UserFormat[i];
        if (UserFormat.mid(i, 4).compare(u"ampm", Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("AM/PM");
            // With the loop's own step this passes over all four letters.
            i += 3;
        } else if (c == u'n' || c == u'N') {
            out += u'm';
        } else if (c == u'"' || c == u'\'') {
            // A quoted literal stays one, in the spreadsheet's quotes.
            const qsizetype end = UserFormat.indexOf(c, i + 1);
            // Without a closing quote the rest of the format is the literal, and the loop ends
            // after it. Double quotes inside the literal are dropped, since they would close it
            // early: 'o"n' becomes "on". Jumping to the closing quote also keeps an "n" in the
            // literal from turning into "m".
            const QString literal = UserFormat.mid(i + 1, end < 0 ? -1 : end - i - 1);
            out += u'"' + QString(literal).remove(u'"') + u'"';
            i = end < 0 ? UserFormat.size() : end;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Empty settings fall back to ISO-like formats, still in the user's codes, so they too pass
// through the conversion: the default for both parts comes out as "yyyy-mm-dd hh:mm:ss".
QString SpreadsheetDateFormat(const TFormatSettings &Settings, TExportCellKind Kind)
{
    const QString date = SpreadsheetFormatOf(Settings.ShortDateFormat.isEmpty() ? QStringLiteral("yyyy-mm-dd")
                                                                                : Settings.ShortDateFormat);
    const QString time = SpreadsheetFormatOf(Settings.LongTimeFormat.isEmpty() ? QStringLiteral("hh:nn:ss")
                                                                              : Settings.LongTimeFormat);
    switch (Kind) {
    case TExportCellKind::Date:
        return date;
    case TExportCellKind::Time:
        return time;
    default:
        return date + u' ' + time;
    }
}

QStringList ExportAllColumnNames(TDataSet *DataSet)
{
    QStringList names;
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField *field = DataSet->Fields()[i];
        // Calculated and lookup fields, the record number field and hidden key fields are left
        // out; the rest keep the dataset's field order.
        if (field->FieldKind() == fkData && !IsRecNoField(field) && !SQLite3::SQLDataSetIsHiddenKeyField(field))
            names << field->FieldName();
    }
    return names;
}

// Null gives an empty string, so the caller cannot tell it from a stored empty text by the result
// alone.
QString ExportStoredText(TField *Field)
{
    if (auto *dataSet = qobject_cast<TDLDataSet *>(Field->DataSet()))
        dataSet->RequestFullData(Field);
    Variant value;
    if (!TrySuspiciousValueAsVariant(Field, value)) {
        if (SQLite3::TDLSQLiteRecData *record = SQLiteRecordOf(Field); record && StoredClassOf(Field) > 0)
            value = record->GetActualValue(Field);
        else
            value = Field->Value();
    }
    switch (value.Type()) {
    case varEmpty: case varNull:
        return {};
    case varArray:
        // Two hex digits a byte, in upper case: the bytes 10 and 255 give "0AFF".
        return QString::fromLatin1(value.AsBytes().toHex().toUpper());
    case varSingle: case varDouble: case varCurrency:
        // The fewest digits that read back as the same double, with a point as decimal separator
        // whatever the user's locale: 0.1 gives "0.1".
        return QString::number(value.AsDouble(), 'g', QLocale::FloatingPointShortest);
    case varDate:
        return ExportIsoDateTime(value.AsDateTime(), TExportCellKind::DateTime);
    default:
        return value.AsString();
    }
}

// The text comes with the field's display formatting, except for a value the suspicious-value
// check supplies itself.
QString ExportDisplayText(TField *Field)
{
    if (auto *dataSet = qobject_cast<TDLDataSet *>(Field->DataSet()))
        dataSet->RequestFullData(Field);
    QString text;
    if (TrySuspiciousValueAsText(Field, text))
        return text;
    return Field->DisplayText();
}

// Goes by the declared type, not by the value in the row. ftBoolean is not counted, although
// ExportCellOf can write such a field as an Integer cell.
bool ExportIsNumberField(TField *Field)
{
    switch (Field->DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftFloat: case ftSingle: case ftCurrency:
        return true;
    default:
        return false;
    }
}

// Writes from the device's current position, which must be open for writing. A failure part way
// throws and leaves the chunks already written in the device.
void CopyMadeFile(const QString &FileName, QIODevice &Stream)
{
    QFile made(FileName);
    if (!made.open(QIODevice::ReadOnly))
        throw Exception(QCoreApplication::translate("Stelvane", "Cannot read \"%1\": %2").arg(FileName, made.errorString()));
    while (!made.atEnd()) {
        // Reads at most 1 MiB at a time, so memory use does not grow with the file: 2.5 MiB takes
        // three reads.
        const QByteArray chunk = made.read(1 << 20);
        if (chunk.isEmpty() && made.error() != QFileDevice::NoError)
            throw Exception(QCoreApplication::translate("Stelvane", "Cannot read \"%1\": %2").arg(FileName, made.errorString()));
        // A short write counts as a failure, as does the -1 that QIODevice returns on an error;
        // the remainder is not tried again.
        if (Stream.write(chunk) != chunk.size())
            throw Exception(QCoreApplication::translate("Stelvane", "Cannot write the exported data: %1")
                                .arg(Stream.errorString()));
    }
}

} // namespace Jorv::Data
