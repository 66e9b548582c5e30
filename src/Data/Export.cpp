#include "Data/Export.h"

#include "Data/DataSet.h"
#include "Data/SQLLiterals.h"
#include "Data/SQLite3/Json.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

// Text collected before it is converted: one conversion per chunk, not per value.
constexpr qsizetype ExportChunkChars = 32768;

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
    return IsCsvWrittenType(Type) && Type != ftBlob && Type != ftGraphic;
}

void RequestFieldFullData(TField *Field)
{
    if (auto *dataSet = qobject_cast<TDLDataSet *>(Field->DataSet()))
        dataSet->RequestFullData(Field);
}

void AppendQuoted(QString &Line, const QString &Value)
{
    Line += u'"';
    for (const QChar c : Value) {
        if (c == u'"')
            Line += u'"';
        Line += c;
    }
    Line += u'"';
}

} // namespace

// --- TDataSetExporter ---------------------------------------------------------------

void TDataSetExporter::FillFieldNames()
{
    if (!FFieldNames.isEmpty())
        return;
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        TField *field = FDataSet->Fields()[i];
        if (field->FieldKind() == fkData && field->Visible())
            FFieldNames << field->FieldName();
    }
}

bool TDataSetExporter::GotoFirstRow()
{
    FCurrent = 0;
    if (!FRecordNumbers.isEmpty()) {
        FDataSet->MoveBy(FRecordNumbers[0] - FDataSet->RecNo());
        return true;
    }
    if (!FBookmarks.isEmpty()) {
        FDataSet->GotoBookmark(FBookmarks[0]);
        return true;
    }
    FDataSet->First();
    return !FDataSet->Eof();
}

bool TDataSetExporter::GotoNextRow()
{
    ++FCurrent;
    if (!FRecordNumbers.isEmpty()) {
        if (FCurrent >= FRecordNumbers.size())
            return false;
        const int distance = FRecordNumbers[FCurrent] - FDataSet->RecNo();
        if (distance == 1)
            FDataSet->Next();
        else
            FDataSet->MoveBy(distance);
        return true;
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
    if (!FDataSet)
        return;
    FillFieldNames();
    FRecordFieldsFound = false;
    BeginExport(Stream);
    // EndExport runs on every way out from here; an error goes on after it.
    struct TEndExport
    {
        TDataSetExporter &Exporter;
        QIODevice &Stream;
        bool Failed = true;
        ~TEndExport() noexcept(false)
        {
            if (!Failed) {
                Exporter.EndExport(Stream);
                return;
            }
            try {
                Exporter.EndExport(Stream);
            } catch (...) {
                // The first error is the one the caller hears of.
            }
        }
    } end{*this, Stream};
    WriteHeader(Stream);
    FDataSet->DisableControls();
    struct TEnableControls
    {
        TDataSet *DataSet;
        ~TEnableControls() { DataSet->EnableControls(); }
    } enable{FDataSet};
    FRecNo = 0;
    if (GotoFirstRow()) {
        do {
            WriteRecord(Stream, FRecNo);
            ++FRecNo;
            if (FRecNo % ProgressInterval == 0)
                FOnProgress(this, FRecNo);
        } while (GotoNextRow());
    }
    FOnProgress(this, FRecNo);
    end.Failed = false;
}

void TDataSetExporter::Export(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QCoreApplication::translate("Stelvane", "Cannot create file \"%1\". %2")
                            .arg(FileName, file.errorString()));
    Export(static_cast<QIODevice &>(file));
}

QByteArray TDataSetExporter::Export()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Export(static_cast<QIODevice &>(buffer));
    return bytes;
}

// --- TTextExporter ------------------------------------------------------------------

void TTextExporter::Export(QIODevice &Stream)
{
    FPending.clear();
    struct TFlush
    {
        TTextExporter &Exporter;
        QIODevice &Stream;
        ~TFlush() noexcept(false)
        {
            // What was written before a failure stays in the stream.
            if (std::uncaught_exceptions() == 0) {
                Exporter.FlushText(Stream);
                return;
            }
            try {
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
    if (FPending.size() >= ExportChunkChars)
        FlushText(Stream);
}

void TTextExporter::FlushText(QIODevice &Stream)
{
    if (FPending.isEmpty())
        return;
    const TEncoding &encoding = FEncoding ? *FEncoding : TEncoding::UTF8();
    const QByteArray bytes = encoding.GetBytes(FPending);
    // Kept allocated: the next chunk grows to the same size.
    FPending.resize(0);
    if (Stream.write(bytes) != bytes.size())
        throw Exception(QCoreApplication::translate("Stelvane", "Cannot write the exported data: %1")
                            .arg(Stream.errorString()));
}

// --- TCSVExporter -------------------------------------------------------------------

bool TCSVExporter::NeedsQuotes(const QString &Value) const
{
    for (const QChar c : Value) {
        if (c == FDelimiter || c == u'"' || c == u'\r' || c == u'\n' || c == QChar(0))
            return true;
    }
    return false;
}

void TCSVExporter::AppendTextValue(QString &Line, const QString &Value) const
{
    if (FAlwaysQuoteTextValues || Value.isEmpty() || NeedsQuotes(Value))
        AppendQuoted(Line, Value);
    else
        Line += Value;
}

void TCSVExporter::AppendPlainValue(QString &Line, const QString &Value) const
{
    if (NeedsQuotes(Value))
        AppendQuoted(Line, Value);
    else
        Line += Value;
}

QString TCSVExporter::BlobText(TField *Field, const QByteArray &Bytes) const
{
    QString text;
    if (SQLite3::TryJsonbBytesToText(Field, Bytes, text))
        return text;
    return QStringLiteral("(BLOB)");
}

void TCSVExporter::AppendValue(QString &Line, TField *Field) const
{
    if (!IsCsvWrittenType(Field->DataType()) || Field->IsNull())
        return;
    QByteArray bytes;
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
    default:
        AppendPlainValue(Line, Field->AsString());
        return;
    }
}

void TCSVExporter::WriteHeader(QIODevice &Stream)
{
    if (FWriteEncodingPreamble)
        WritePreamble(Stream);
    QString line;
    for (qsizetype i = 0; i < FFieldNames.size(); ++i) {
        if (i > 0)
            line += FDelimiter;
        AppendTextValue(line, FFieldNames[i]);
    }
    line += QLatin1String("\r\n");
    WriteString(Stream, line);
}

void TCSVExporter::WriteRecord(QIODevice &Stream, int)
{
    QString &line = PendingText();
    const qsizetype recordStart = line.size();
    const QList<TField *> &fields = RecordFields();
    try {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += FDelimiter;
            AppendValue(line, fields[i]);
        }
    } catch (...) {
        // What reaches the file after a failure is whole records only.
        line.truncate(recordStart);
        throw;
    }
    line += QLatin1String("\r\n");
    FlushIfFull(Stream);
}

// --- TTSVExporter -------------------------------------------------------------------

QString TTSVExporter::Checked(const QString &Value)
{
    for (const QChar c : Value) {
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
        if (TrySuspiciousValueAsBytes(Field, bytes)) {
            if (SQLite3::TryJsonbBytesToText(Field, bytes, text))
                return text;
            FHasBlobs = true;
            return QStringLiteral("[BLOB_DATA]");
        }
        if (TrySuspiciousValueAsText(Field, text))
            return text;
        return Field->IsNull() ? QString() : Field->AsString();
    }
    if (Field->IsNull())
        return {};
    RequestFieldFullData(Field);
    if (SQLite3::TryFieldJsonbToText(Field, text))
        return text;
    FHasBlobs = true;
    return QStringLiteral("[BLOB_DATA]");
}

void TTSVExporter::WriteHeader(QIODevice &Stream)
{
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
        line += Checked(ValueOf(fields[i]));
    }
    line += QLatin1String("\r\n");
    WriteString(Stream, line);
}

void TTSVExporter::EndExport(QIODevice &)
{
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
