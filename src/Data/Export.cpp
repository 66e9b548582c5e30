/*
 * Writes the rows of a dataset to a stream as CSV or TSV text. The base Export fixes the order:
 * field names, BeginExport, header, one WriteRecord per row with progress reports, and EndExport.
 * TTextExporter wraps that run and collects the text in a pending buffer, which is encoded and
 * written in chunks. The CSV exporter reads plain values straight from the dataset's record where
 * it can and asks the field for the others. The TSV exporter works through the fields alone; it
 * puts markers in place of what the format cannot hold and names them in the error log at the end.
 */
#include "Data/Export.h"

#include "Data/Blobs.h"
#include "Data/DataSet.h"
#include "Data/FloatField.h"
#include "Data/SQLLiterals.h"
#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/Json.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "Data/SQLite3/ValueInfo.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/NumberText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <typeinfo>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

// Text collected before it is converted: one conversion per chunk, not per value.
constexpr qsizetype ExportChunkChars = 32768;

// A column of a type not listed keeps its place in the CSV: AppendValue writes nothing for it, but
// the delimiter is still there.
bool IsCsvWrittenType(TFieldType Type)
{
    switch (Type) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftBoolean:
    case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime:
    case ftAutoInc: case ftBlob: case ftMemo: case ftGraphic: case ftFixedChar:
    case ftWideString: case ftLargeint: case ftGuid: case ftTimeStamp:
    case ftFixedWideChar: case ftWideMemo:
        return true;
    default:
        return false;
    }
}

bool IsTsvValueType(TFieldType Type)
{
    // BLOBs, graphics and unlisted types go to the second half of ValueOf, which writes JSON text
    // or a marker.
    return IsCsvWrittenType(Type) && Type != ftBlob && Type != ftGraphic;
}

void RequestFieldFullData(TField *Field)
{
    // For a dataset of another class the cast gives null, and the field is read as it is.
    if (auto *dataSet = qobject_cast<TDLDataSet *>(Field->DataSet()))
        dataSet->RequestFullData(Field);
}

void AppendQuoted(QString &Line, QStringView Value)
{
    // Grown once to the quoted size, then written: appending character by character
    // checked the room per character.
    const qsizetype quotes = Value.count(u'"');
    const qsizetype start = Line.size();
    // Room for the text, one more per quote in it and the two around it: a"b needs 3 + 1 + 2 = 6
    // characters and becomes "a""b". The data pointer is taken only after the resize, which may
    // move the text.
    Line.resize(start + Value.size() + quotes + 2);
    QChar *out = Line.data() + start;
    *out++ = u'"';
    for (const QChar c : Value) {
        if (c == u'"')
            *out++ = u'"';
        *out++ = c;
    }
    *out = u'"';
}

// The decimal text of an integer, as QString::number writes it, into Digits; answers
// the first character used.
char16_t *IntegerDigits(qint64 Value, char16_t (&Digits)[24])
{
    // The digits are filled in from the back, as the last one is found first. The longest result
    // is the smallest 64-bit integer, 20 characters with its sign, so 24 are enough. There is no
    // closing zero: the text runs to the end of the array.
    char16_t *end = Digits + std::size(Digits);
    char16_t *at = end;
    // The magnitude as unsigned, so that the smallest integer has one too.
    quint64 magnitude = Value < 0 ? 0 - quint64(Value) : quint64(Value);
    // The body runs at least once, so that 0 gives "0". For -42 it writes 2, then 4, and the sign
    // goes in front afterwards.
    do {
        *--at = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (Value < 0)
        *--at = u'-';
    return at;
}

} // namespace

// --- TDataSetExporter ---------------------------------------------------------------

void TDataSetExporter::FillFieldNames()
{
    // Names already there are kept, so a caller can choose the columns and their order. Otherwise
    // the visible data fields are taken in the dataset's order.
    if (!FFieldNames.isEmpty())
        return;
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        TField *field = FDataSet->Fields()[i];
        if (field->FieldKind() == fkData && field->Visible())
            FFieldNames << field->FieldName();
    }
}

namespace {

// Onto the RecNo, a far one by number rather than row by row; false when the dataset
// has no such row.
bool ExportMoveToRecNo(TDataSet *DataSet, qint32 RecNo)
{
    // From row 10, row 11 is reached by Next, row 20 by MoveBy(10) below, and row 5000, which is
    // 4990 away, by its number.
    const int distance = RecNo - DataSet->RecNo();
    if (distance == 1)
        DataSet->Next();
    else if (std::abs(distance) > 1024)
        DataSet->SetRecNoValue(RecNo);
    // Does the near moves, and also makes up the difference when one of the steps above ended on
    // another row.
    if (DataSet->RecNo() != RecNo)
        DataSet->MoveBy(RecNo - DataSet->RecNo());
    return DataSet->RecNo() == RecNo;
}

} // namespace

bool TDataSetExporter::GotoFirstRow()
{
    FCurrent = 0;
    // When several selections are set, record numbers win over ranges, ranges over bookmarks, and
    // bookmarks over the whole dataset. GotoNextRow must ask in the same order, or it would go on
    // in a different selection.
    if (!FRecordNumbers.isEmpty()) {
        FDataSet->MoveBy(FRecordNumbers[0] - FDataSet->RecNo());
        return true;
    }
    if (!FRecordRanges.isEmpty()) {
        FRange = 0;
        FRangeRecNo = FRecordRanges[0].first;
        return ExportMoveToRecNo(FDataSet, FRangeRecNo);
    }
    if (!FBookmarks.isEmpty()) {
        FDataSet->GotoBookmark(FBookmarks[0]);
        return true;
    }
    FDataSet->First();
    // An empty dataset is at its end right after First, and Export then writes the header alone.
    return !FDataSet->Eof();
}

bool TDataSetExporter::GotoNextRow()
{
    ++FCurrent;
    if (!FRecordNumbers.isEmpty()) {
        if (FCurrent >= FRecordNumbers.size())
            return false;
        // The distance is taken from where the dataset stands now. For the numbers 3, 4, 9 the
        // moves are one Next and then MoveBy(5).
        const int distance = FRecordNumbers[FCurrent] - FDataSet->RecNo();
        if (distance == 1)
            FDataSet->Next();
        else
            FDataSet->MoveBy(distance);
        return true;
    }
    if (!FRecordRanges.isEmpty()) {
        // Both ends of a range belong to it. With the ranges 2 to 3 and 7 to 8, the step after 3
        // gives 4, which is past the end, so the next range starts at 7.
        if (++FRangeRecNo > FRecordRanges[FRange].second) {
            if (++FRange >= FRecordRanges.size())
                return false;
            FRangeRecNo = FRecordRanges[FRange].first;
        }
        // A row that the dataset does not have ends the export here.
        return ExportMoveToRecNo(FDataSet, FRangeRecNo);
    }
    if (!FBookmarks.isEmpty()) {
        if (FCurrent >= FBookmarks.size())
            return false;
        FDataSet->GotoBookmark(FBookmarks[FCurrent]);
        return true;
    }
    FDataSet->Next();
    return !FDataSet->Eof();
}

const QList<TField *> &TDataSetExporter::RecordFields()
{
    // The fields are looked up by name once per export rather than once per row. Export resets the
    // flag, as the dataset may have other field objects by then.
    if (!FRecordFieldsFound) {
        FRecordFields.clear();
        for (const QString &name : std::as_const(FFieldNames))
            FRecordFields.append(FDataSet->FieldByName(name));
        FRecordFieldsFound = true;
    }
    return FRecordFields;
}

void TDataSetExporter::Export(QIODevice &Stream)
{
    // Without a dataset nothing is written, not even a header.
    if (!FDataSet)
        return;
    FillFieldNames();
    FRecordFieldsFound = false;
    // Called before the guard below exists, so an error in BeginExport goes out without a call of
    // EndExport.
    BeginExport(Stream);
    // EndExport runs on every way out from here; an error goes on after it.
    struct TEndExport
    {
        TDataSetExporter &Exporter;
        QIODevice &Stream;
        bool Failed = true;
        // Destructors are noexcept unless declared otherwise, and an error from EndExport would
        // then end the program instead of reaching the caller.
        ~TEndExport() noexcept(false)
        {
            if (!Failed) {
                Exporter.EndExport(Stream);
                return;
            }
            // An exception that left a destructor during unwinding would end the program, hence
            // the catch.
            try {
                Exporter.EndExport(Stream);
            } catch (...) {
                // The first error is the one the caller hears of.
            }
        }
    } end{*this, Stream};
    WriteHeader(Stream);
    FDataSet->DisableControls();
    // Declared after the EndExport guard and so destroyed before it: the controls are enabled
    // again by the time EndExport runs.
    struct TEnableControls
    {
        TDataSet *DataSet;
        ~TEnableControls() { DataSet->EnableControls(); }
    } enable{FDataSet};
    // DirectRecord reads this counter as well, to tell when the number format is due to be fetched
    // again.
    FRecNo = 0;
    if (GotoFirstRow()) {
        do {
            WriteRecord(Stream, FRecNo);
            ++FRecNo;
            if (FRecNo % ProgressInterval == 0)
                FOnProgress(this, FRecNo);
        } while (GotoNextRow());
    }
    // The closing report gives the total, also when it is 0. A total that is a multiple of
    // ProgressInterval is reported twice.
    FOnProgress(this, FRecNo);
    // Must stay the last statement, as everything before it may still fail.
    end.Failed = false;
}

void TDataSetExporter::Export(const QString &FileName)
{
    QFile file(FileName);
    // Truncate empties an existing file before the first row is read, so a failed export does not
    // leave the former content in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QCoreApplication::translate("Stelvane", "Cannot create file \"%1\". %2")
                            .arg(FileName, file.errorString()));
    Export(static_cast<QIODevice &>(file));
}

QByteArray TDataSetExporter::Export()
{
    // Declared before the buffer that writes into it, so that it outlives the buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Export(static_cast<QIODevice &>(buffer));
    return bytes;
}

// --- TTextExporter ------------------------------------------------------------------

void TTextExporter::Export(QIODevice &Stream)
{
    // Drops text that an earlier run may have left unwritten.
    FPending.clear();
    struct TFlush
    {
        TTextExporter &Exporter;
        QIODevice &Stream;
        ~TFlush() noexcept(false)
        {
            // What was written before a failure stays in the stream.
            if (std::uncaught_exceptions() == 0) {
                // The last chunk is written here, after the base Export and its EndExport are
                // done. A write error at this point must reach the caller, hence the
                // noexcept(false).
                Exporter.FlushText(Stream);
                return;
            }
            try {
                // Another error is already on its way, and a second one must not leave the
                // destructor.
                Exporter.FlushText(Stream);
            } catch (...) {
            }
        }
    } flush{*this, Stream};
    TDataSetExporter::Export(Stream);
}

void TTextExporter::WritePreamble(QIODevice &Stream)
{
    if (FEncoding && !FEncoding->GetPreamble().isEmpty()) {
        // The preamble goes to the stream directly, so pending text has to be written first to
        // keep the order.
        FlushText(Stream);
        Stream.write(FEncoding->GetPreamble());
    }
}

void TTextExporter::WriteString(QIODevice &Stream, const QString &Text)
{
    if (Text.isEmpty())
        return;
    FPending += Text;
    FlushIfFull(Stream);
}

void TTextExporter::FlushIfFull(QIODevice &Stream)
{
    // Checked after the text was added, so a chunk can be longer than the limit but is never cut
    // within a value.
    if (FPending.size() >= ExportChunkChars)
        FlushText(Stream);
}

void TTextExporter::FlushText(QIODevice &Stream)
{
    if (FPending.isEmpty())
        return;
    // Without an encoding the text goes out as UTF-8, and WritePreamble then writes no preamble.
    const TEncoding &encoding = FEncoding ? *FEncoding : TEncoding::UTF8();
    const QByteArray bytes = encoding.GetBytes(FPending);
    // Kept allocated: the next chunk grows to the same size.
    FPending.resize(0);
    // A short write counts as a failure too. The pending text is already empty at this point, so
    // the flush that runs while the error travels out does not write the chunk a second time.
    if (Stream.write(bytes) != bytes.size())
        throw Exception(QCoreApplication::translate("Stelvane", "Cannot write the exported data: %1")
                            .arg(Stream.errorString()));
}

// --- TCSVExporter -------------------------------------------------------------------

bool TCSVExporter::NeedsQuotes(QStringView Value) const
{
    const char16_t delimiter = FDelimiter.unicode();
    for (const QChar c : Value) {
        const char16_t u = c.unicode();
        // Every character that asks for quotes but the delimiter is below the space.
        if (u == delimiter || (u < 0x20 && (u == u'\r' || u == u'\n' || u == 0)) || u == u'"')
            return true;
    }
    return false;
}

void TCSVExporter::AppendTextValue(QString &Line, QStringView Value) const
{
    // Empty text is written as "" so that it can be told from NULL, which leaves the cell empty.
    if (FAlwaysQuoteTextValues || Value.isEmpty() || NeedsQuotes(Value))
        AppendQuoted(Line, Value);
    else
        Line += Value;
}

void TCSVExporter::AppendPlainValue(QString &Line, QStringView Value) const
{
    // FAlwaysQuoteTextValues has no say here. A number such as 3,5 is still quoted when the comma
    // is the delimiter, since it would otherwise split into two cells.
    if (NeedsQuotes(Value))
        AppendQuoted(Line, Value);
    else
        Line += Value;
}

QString TCSVExporter::BlobText(TField *Field, const QByteArray &Bytes) const
{
    QString text;
    // A value that converts from JSONB is shown as its JSON text; other bytes get the placeholder.
    if (SQLite3::TryJsonbBytesToText(Field, Bytes, text))
        return text;
    return QStringLiteral("(BLOB)");
}

void TCSVExporter::AppendValue(QString &Line, TField *Field) const
{
    if (!IsCsvWrittenType(Field->DataType()) || Field->IsNull())
        return;
    QByteArray bytes;
    // This test and the next come before the switch because the switch goes by the field's type,
    // whereas these two write the value as bytes or text whatever that type is.
    if (TrySuspiciousValueAsBytes(Field, bytes)) {
        if (FIncludeBlobs)
            Line += BytesToBlobLiteralAlways(bytes);
        else
            AppendPlainValue(Line, BlobText(Field, bytes));
        return;
    }
    QString text;
    if (TrySuspiciousValueAsText(Field, text)) {
        AppendPlainValue(Line, text);
        return;
    }
    switch (Field->DataType()) {
    case ftString: case ftMemo: case ftWideString: case ftWideMemo:
        // A long text's record holds only its start, as a long BLOB's does.
        RequestFieldFullData(Field);
        AppendTextValue(Line, Field->AsString());
        return;
    case ftBlob: case ftGraphic:
        RequestFieldFullData(Field);
        if (Field->IsNull())
            return;
        bytes = Field->AsBytes();
        if (FIncludeBlobs)
            Line += BytesToBlobLiteralAlways(bytes);
        else
            AppendPlainValue(Line, BlobText(Field, bytes));
        return;
    case ftGuid:
        AppendPlainValue(Line, GetFieldGuidText(Field, false));
        return;
    // Numbers, dates and the like are written as the field's own text and quoted only where the
    // characters demand it.
    default:
        AppendPlainValue(Line, Field->AsString());
        return;
    }
}

void TCSVExporter::PlanDirectColumns(const QList<TField *> &Fields)
{
    // Set before any return, so that a dataset without direct columns is not examined again for
    // each row.
    FDirectPlanned = true;
    FDirectDataSet = nullptr;
    FDirectStore = nullptr;
    FDirectColumns.clear();
    auto *dataSet = qobject_cast<SQLite3::TDLSQLDataSet *>(FDataSet);
    if (!dataSet)
        return;
    bool any = false;
    for (TField *field : Fields) {
        TDirectColumn column;
        // Only fields of the exact classes the dataset makes by default, whose text is
        // known from the stored value alone; with a declared type, a value of the
        // usual storage class is no value stored outside that type.
        const QMetaObject *kind = field->metaObject();
        // Comparing the meta-objects leaves out derived classes, which may produce their text
        // differently. A field that fails a condition gets the kind None and is written by
        // AppendValue.
        if (field->DataSet() == dataSet && field->FieldKind() == fkData && !IsRecNoField(field)
            && !dataSet->GetDeclaredType(field).isEmpty()) {
            if (kind == &TLargeintField::staticMetaObject && field->DataType() == ftLargeint)
                column.Kind = TDirectKind::Integer;
            else if ((kind == &TDLFloatField::staticMetaObject || kind == &TFloatField::staticMetaObject)
                     && field->DataType() == ftFloat)
                column.Kind = TDirectKind::Real;
            else if (kind == &TDLWideMemoField::staticMetaObject && field->DataType() == ftWideMemo)
                column.Kind = TDirectKind::Text;
            else if (kind == &TDLBlobField::staticMetaObject && field->DataType() == ftBlob)
                column.Kind = TDirectKind::Blob;
        }
        any = any || column.Kind != TDirectKind::None;
        // Appended for None as well, so that the index in this list equals the index in the field
        // list.
        FDirectColumns.append(column);
    }
    // Stays null when no column qualifies; DirectRecord then answers null at once and each cell
    // goes through its field.
    if (any)
        FDirectDataSet = dataSet;
}

SQLite3::TDLSQLiteRecData *TCSVExporter::DirectRecord(const QList<TField *> &Fields)
{
    if (!FDirectPlanned)
        PlanDirectColumns(Fields);
    if (!FDirectDataSet)
        return nullptr;
    TDLRecData *active = FDirectDataSet->GetActiveRecBuf();
    // The exact class is required, and it is what makes the static_cast below valid.
    if (!active || typeid(*active) != typeid(SQLite3::TDLSQLiteRecData))
        return nullptr;
    auto *record = static_cast<SQLite3::TDLSQLiteRecData *>(active);
    record->CheckValid();
    if (record->DataSetData() != FDirectStore) {
        // Positions are those of one store; another store (the dataset was reopened)
        // finds them again.
        for (qsizetype i = 0; i < Fields.size(); ++i)
            if (FDirectColumns[i].Kind != TDirectKind::None)
                FDirectColumns[i].Position = record->FieldPosition(Fields[i]);
        FDirectStore = record->DataSetData();
    }
    // The user's number format is read again after each progress report, where other
    // code may run (and change the locale); reading it per row cost as much as a cell.
    if (FRecNo % ProgressInterval == 0)
        FRowSettings = nullptr;
    return record;
}

// Answers false only while Line is still untouched, so the caller can write the same cell through
// the field. True means the cell is done, also when nothing was added for a NULL.
bool TCSVExporter::AppendDirectValue(QString &Line, TField *Field, const TDirectColumn &Column,
                                     const SQLite3::TDLSQLiteRecData &Record)
{
    using namespace SQLite3;
    const int position = Column.Position;
    if (position < 0 || position >= Record.FieldCount())
        return false;
    const quint8 flags = Record.FlagsAtPosition(position);
    if (!(flags & TDLRecData::HasDataFlag))
        return true; // NULL writes nothing
    const int storageClass = Record.StorageClassAt(position);
    switch (Column.Kind) {
    case TDirectKind::Integer: {
        // SQLite keeps a storage class per value, not per column, so an integer column can hold
        // text or a real number. Such a value is left to the field.
        if (storageClass != SQLiteInteger)
            return false;
        char16_t digits[24];
        const char16_t *first = IntegerDigits(Record.IntegerAt(position), digits);
        AppendPlainValue(Line, QStringView(first, std::end(digits)));
        return true;
    }
    case TDirectKind::Real: {
        double value = 0;
        // A real column can hold integers. A double represents them all exactly only up to 2 to
        // the power of 53, hence the test before the conversion.
        if (storageClass == SQLiteFloat)
            value = Record.RealAt(position);
        else if (storageClass == SQLiteInteger && IsSafeInteger(Record.IntegerAt(position)))
            value = double(Record.IntegerAt(position));
        else
            return false;
        // Fetched for the first real value that needs it, then kept until DirectRecord clears it.
        if (!FRowSettings)
            FRowSettings = &TFormatSettings::User();
        AppendPlainValue(Line, FloatToStr(value, *FRowSettings));
        return true;
    }
    case TDirectKind::Text: {
        // The start of a long text that the record holds is read whole by the field.
        if (storageClass != SQLiteText || !(flags & TDLRecData::FullDataFlag))
            return false;
        // The record's UTF-16, as the memo field reads it (a last odd byte left out).
        const QByteArrayView bytes = Record.StoredBytesAt(position);
        // Reading char16_t units from an odd address is undefined behaviour, so such a value goes
        // through the field, too.
        if (quintptr(bytes.data()) % alignof(char16_t) != 0)
            return false;
        AppendTextValue(Line, QStringView(reinterpret_cast<const char16_t *>(bytes.data()),
                                          bytes.size() / 2));
        return true;
    }
    case TDirectKind::Blob: {
        // A part of a BLOB would have to be read whole first: the field does that.
        if (storageClass != SQLiteBlob || !(flags & TDLRecData::FullDataFlag))
            return false;
        const QByteArray &bytes = Record.StoredArrayAt(position);
        if (FIncludeBlobs)
            Line += BytesToBlobLiteralAlways(bytes);
        else
            AppendPlainValue(Line, BlobText(Field, bytes));
        return true;
    }
    case TDirectKind::None:
        break;
    }
    return false;
}

void TCSVExporter::WriteHeader(QIODevice &Stream)
{
    // Makes DirectRecord plan anew at the first row, since the fields may differ from those of the
    // previous export.
    FDirectPlanned = false;
    if (FWriteEncodingPreamble)
        WritePreamble(Stream);
    QString line;
    for (qsizetype i = 0; i < FFieldNames.size(); ++i) {
        if (i > 0)
            line += FDelimiter;
        // Column names follow the rule for text values, so FAlwaysQuoteTextValues quotes them too.
        AppendTextValue(line, FFieldNames[i]);
    }
    line += QLatin1String("\r\n");
    WriteString(Stream, line);
}

void TCSVExporter::WriteRecord(QIODevice &Stream, int)
{
    // A reference to the pending text itself: the record is built in place and not copied.
    QString &line = PendingText();
    const qsizetype recordStart = line.size();
    const QList<TField *> &fields = RecordFields();
    try {
        SQLite3::TDLSQLiteRecData *record = DirectRecord(fields);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += FDelimiter;
            // The direct way is tried first, and AppendValue takes over when there is no record,
            // no plan for the column or a refusal for this value.
            if (!record || FDirectColumns[i].Kind == TDirectKind::None
                || !AppendDirectValue(line, fields[i], FDirectColumns[i], *record))
                AppendValue(line, fields[i]);
        }
    } catch (...) {
        // What reaches the file after a failure is whole records only.
        line.truncate(recordStart);
        throw;
    }
    line += QLatin1String("\r\n");
    // A flush is allowed only here, after the whole record. One inside the loop would empty the
    // buffer, and recordStart would no longer mark where the record begins.
    FlushIfFull(Stream);
}

// --- TTSVExporter -------------------------------------------------------------------

QString TTSVExporter::Checked(const QString &Value)
{
    for (const QChar c : Value) {
        // These characters separate cells and rows, and the values are written without quotes, so
        // one of them inside a value would shift the cells after it. The whole value is replaced
        // and the flag is kept for the log.
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            FHasTabsOrCRLF = true;
            return QStringLiteral("[INVALID_DATA]");
        }
    }
    return Value;
}

QString TTSVExporter::ValueOf(TField *Field)
{
    QString text;
    if (IsTsvValueType(Field->DataType())) {
        QByteArray bytes;
        // As in the CSV exporter, a value that has to be taken as bytes or text is dealt with
        // before the null test and the field's own text.
        if (TrySuspiciousValueAsBytes(Field, bytes)) {
            if (SQLite3::TryJsonbBytesToText(Field, bytes, text))
                return text;
            FHasBlobs = true;
            return QStringLiteral("[BLOB_DATA]");
        }
        if (TrySuspiciousValueAsText(Field, text))
            return text;
        if (Field->IsNull())
            return {};
        RequestFieldFullData(Field);
        return Field->AsString();
    }
    if (Field->IsNull())
        return {};
    RequestFieldFullData(Field);
    // Reached for BLOBs, graphics and types that are not written as text: only JSONB content can
    // still be shown, the rest becomes the marker.
    if (SQLite3::TryFieldJsonbToText(Field, text))
        return text;
    FHasBlobs = true;
    return QStringLiteral("[BLOB_DATA]");
}

void TTSVExporter::WriteHeader(QIODevice &Stream)
{
    // Cleared per export, so that the log speaks only of the current run.
    FHasTabsOrCRLF = false;
    FHasBlobs = false;
    if (FWriteEncodingPreamble)
        WritePreamble(Stream);
    QString line;
    for (qsizetype i = 0; i < FFieldNames.size(); ++i) {
        if (i > 0)
            line += u'\t';
        line += Checked(FFieldNames[i]);
    }
    line += QLatin1String("\r\n");
    WriteString(Stream, line);
}

void TTSVExporter::WriteRecord(QIODevice &Stream, int)
{
    QString line;
    const QList<TField *> &fields = RecordFields();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u'\t';
        // The line is local and handed over only when complete, so an error in the middle of a
        // record leaves no part of it in the pending text.
        line += Checked(ValueOf(fields[i]));
    }
    line += QLatin1String("\r\n");
    WriteString(Stream, line);
}

void TTSVExporter::EndExport(QIODevice &)
{
    // Export calls this after a failure as well, so the log then covers the rows written so far.
    // Each message is added at most once, however many cells were replaced.
    if (!FErrorLog)
        return;
    if (FHasTabsOrCRLF)
        FErrorLog->append(QCoreApplication::translate(
            "Stelvane", "Columns containing TAB, CR or LF characters have been saved as [INVALID_DATA]"));
    if (FHasBlobs)
        FErrorLog->append(QCoreApplication::translate(
            "Stelvane", "Columns containing BLOB data have been saved as [BLOB_DATA]"));
}

} // namespace Jorv::Data
