#pragma once

// Writers of a dataset's rows as CSV, TSV or JSON text, into a device, a file or a
// byte array: one row walk (record numbers, bookmarks or every row, with progress and
// the dataset's controls off) and the format steps each writer fills in. The walk and
// the CSV and TSV writers are in Export.cpp, the JSON writer in ExportJSON.cpp. The
// other forms are units of their own beside it: ExportCell (one cell's value for the
// spreadsheets), ExportClipboard, ExportHTML, ExportXML, ExportODS and ExportXLSX.

#include "System/Platform/DataSet.h"
#include "System/Platform/JSON.h"
#include "System/Platform/Method.h"
#include "System/Platform/TextEncoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace Jorv::System {
class TField;
struct TFormatSettings;
}

namespace Jorv::SQLite3 {
class TDLSQLDataSet;
class TDLSQLiteRecData;
}

namespace Jorv::Data {

using TBookmarkArray = QList<System::TBookmark>;
// The first and the last RecNo (1-based) of each run of rows, in the order to write them.
using TRecordRanges = QList<std::pair<qint32, qint32>>;

class TBaseDataSetExporter;

// (Sender, rows written so far)
using TExportProgressEvent = System::TMethod<TBaseDataSetExporter *, qint64>;

// The settings every exporter shares: what to read and where notes go.
class TBaseDataSetExporter
{
public:
    TBaseDataSetExporter() = default;
    virtual ~TBaseDataSetExporter() = default;
    TBaseDataSetExporter(const TBaseDataSetExporter &) = delete;
    TBaseDataSetExporter &operator=(const TBaseDataSetExporter &) = delete;

    System::TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(System::TDataSet *Value) { FDataSet = Value; }
    // 1-based RecNo values, in the order to write them; empty means unused.
    const QList<qint32> &RecordNumbers() const { return FRecordNumbers; }
    void SetRecordNumbers(const QList<qint32> &Value) { FRecordNumbers = Value; }
    // Used only when no record numbers are given: runs of rows read in order, without a
    // number or a bookmark kept per row.
    const TRecordRanges &RecordRanges() const { return FRecordRanges; }
    void SetRecordRanges(const TRecordRanges &Value) { FRecordRanges = Value; }
    // Used only when neither record numbers nor ranges are given.
    const TBookmarkArray &Bookmarks() const { return FBookmarks; }
    void SetBookmarks(const TBookmarkArray &Value) { FBookmarks = Value; }
    const QStringList &FieldNames() const { return FFieldNames; }
    void SetFieldNames(const QStringList &Value) { FFieldNames = Value; }
    // Where notes about lossy output go; not owned, may be null.
    QStringList *ErrorLog() const { return FErrorLog; }
    void SetErrorLog(QStringList *Value) { FErrorLog = Value; }
    const TExportProgressEvent &OnProgress() const { return FOnProgress; }
    void SetOnProgress(const TExportProgressEvent &Value) { FOnProgress = Value; }

protected:
    System::TDataSet *FDataSet = nullptr; // Not owned.
    QList<qint32> FRecordNumbers;
    TRecordRanges FRecordRanges;
    QStringList FFieldNames;
    TBookmarkArray FBookmarks;
    QStringList *FErrorLog = nullptr; // Not owned.
    TExportProgressEvent FOnProgress;
};

// The export run: the row walk and the four steps a format fills in.
class TDataSetExporter : public TBaseDataSetExporter
{
public:
    // Rows between two progress reports.
    static constexpr int ProgressInterval = 673;

    bool IncludeBlobs() const { return FIncludeBlobs; }
    void SetIncludeBlobs(bool Value) { FIncludeBlobs = Value; }

    // Writes the selected rows from the device's current position. The controls come
    // back on and EndExport runs also when a step fails; the error then goes on.
    virtual void Export(QIODevice &Stream);
    // Creates (or truncates) the file and exports into it.
    void Export(const QString &FileName);
    QByteArray Export();

protected:
    virtual void BeginExport(QIODevice &) {}
    virtual void WriteHeader(QIODevice &) {}
    virtual void WriteRecord(QIODevice &, int /*RecordIndex*/) {}
    virtual void EndExport(QIODevice &) {}

    // The fields of the field list, looked up once per run when the first record is
    // written (a name that is no field raises there, as the dataset's lookup does).
    const QList<System::TField *> &RecordFields();

    int FCurrent = 0;
    // The range being written and the RecNo in it.
    qsizetype FRange = 0;
    qint32 FRangeRecNo = 0;
    int FRecNo = 0;
    bool FIncludeBlobs = true;

private:
    QList<System::TField *> FRecordFields;
    bool FRecordFieldsFound = false;
    void FillFieldNames();
    // Goes to the first row to write; false when there is none.
    bool GotoFirstRow();
    bool GotoNextRow();
};

// Text in a chosen encoding, collected and converted a chunk at a time.
class TTextExporter : public TDataSetExporter
{
public:
    bool WriteEncodingPreamble() const { return FWriteEncodingPreamble; }
    void SetWriteEncodingPreamble(bool Value) { FWriteEncodingPreamble = Value; }
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar Value) { FDelimiter = Value; }
    const System::TEncoding *Encoding() const { return FEncoding; }
    // Not owned; must outlive the exports.
    void SetEncoding(const System::TEncoding *Value) { FEncoding = Value; }

    void Export(QIODevice &Stream) override;
    using TDataSetExporter::Export;

protected:
    void WritePreamble(QIODevice &Stream);
    void WriteString(QIODevice &Stream, const QString &Text);
    // Converts what was collected and writes it.
    void FlushText(QIODevice &Stream);
    // A record may be written straight into what is collected, then flushed when full.
    QString &PendingText() { return FPending; }
    void FlushIfFull(QIODevice &Stream);

    bool FWriteEncodingPreamble = false;
    QChar FDelimiter = u',';
    const System::TEncoding *FEncoding = nullptr; // Not owned.

private:
    QString FPending;
};

class TCSVExporter : public TTextExporter
{
public:
    bool AlwaysQuoteTextValues() const { return FAlwaysQuoteTextValues; }
    void SetAlwaysQuoteTextValues(bool Value) { FAlwaysQuoteTextValues = Value; }

protected:
    void WriteHeader(QIODevice &Stream) override;
    void WriteRecord(QIODevice &Stream, int RecordIndex) override;

private:
    // A column of an SQL dataset whose usual cells are read from the row's record by
    // position: an export reads every cell once, and the field's way to its text
    // (lookups, a copy of the value, the checks for values stored outside the declared
    // type) cost more than the text. Cells of any other kind take AppendValue.
    enum class TDirectKind : quint8 { None, Integer, Real, Text, Blob };
    struct TDirectColumn
    {
        TDirectKind Kind = TDirectKind::None;
        int Position = -1;
    };

    void AppendTextValue(QString &Line, QStringView Value) const;
    void AppendPlainValue(QString &Line, QStringView Value) const;
    bool NeedsQuotes(QStringView Value) const;
    QString BlobText(System::TField *Field, const QByteArray &Bytes) const;
    void AppendValue(QString &Line, System::TField *Field) const;
    void PlanDirectColumns(const QList<System::TField *> &Fields);
    // The active record when the row's cells can be read directly; null otherwise.
    SQLite3::TDLSQLiteRecData *DirectRecord(const QList<System::TField *> &Fields);
    // False when the cell is not of the usual kind, and AppendValue must write it.
    bool AppendDirectValue(QString &Line, System::TField *Field, const TDirectColumn &Column,
                           const SQLite3::TDLSQLiteRecData &Record);

    bool FAlwaysQuoteTextValues = false;
    bool FDirectPlanned = false;
    SQLite3::TDLSQLDataSet *FDirectDataSet = nullptr; // null: no column is read directly
    const void *FDirectStore = nullptr; // the store the positions were found in
    QList<TDirectColumn> FDirectColumns;
    const System::TFormatSettings *FRowSettings = nullptr; // read again after a progress report
};

// Tab-separated text: nothing is quoted, so what cannot be written plainly is replaced.
class TTSVExporter : public TTextExporter
{
protected:
    void WriteHeader(QIODevice &Stream) override;
    void WriteRecord(QIODevice &Stream, int RecordIndex) override;
    void EndExport(QIODevice &Stream) override;

private:
    QString Checked(const QString &Value);
    QString ValueOf(System::TField *Field);

    bool FHasTabsOrCRLF = false;
    bool FHasBlobs = false;
};

enum TJorvJsonValueFormat : quint8 { jvfEmbedded, jvfText, jvfSource };

// One JSON document: the column entries, then one object per row. Rows are written
// as they are read; the document is closed in EndExport, after a failure too.
class TJSONExporter : public TDataSetExporter
{
public:
    TJSONExporter();
    ~TJSONExporter() override;

    bool Indented() const { return FIndented; }
    void SetIndented(bool Value) { FIndented = Value; }
    TJorvJsonValueFormat JsonValues() const { return FJsonValues; }
    void SetJsonValues(TJorvJsonValueFormat Value) { FJsonValues = Value; }

    // Standard Base64 with a CR LF after every 76 characters.
    static QString Base64Lines(const QByteArray &Bytes);

protected:
    void BeginExport(QIODevice &Stream) override;
    void WriteHeader(QIODevice &Stream) override;
    void WriteRecord(QIODevice &Stream, int RecordIndex) override;
    void EndExport(QIODevice &Stream) override;

private:
    std::optional<System::TJSONValue> ValueOf(System::TField *Field);
    System::TJSONValue BlobValue(System::TField *Field, const QByteArray &Bytes);
    QString ToText(const System::TJSONValue &Value, int Level) const;
    void WriteText(QIODevice &Stream, const QString &Text);

    bool FIndented = true;
    TJorvJsonValueFormat FJsonValues = jvfEmbedded;
    void WriteColumnsOnce(QIODevice &Stream);

    System::TJSONValue JSONColumns; // the column entries, until they are written
    bool FOpen = false;             // the document was begun and not yet closed
    bool FColumnsWritten = false;
    int FRowsWritten = 0;
};

} // namespace Jorv::Data
