// The CSV, TSV and JSON exporters over a query on a file the sqlite3 shell made,
// judged by the shell's own -csv and -json output as Python's csv and json modules
// read both.

#include "Data/Export.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Query.h"
#include "DatabaseTestSupport.h"
#include "ProgramRun.h"
#include "SQLiteOracle.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TextEncoding.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv::Data;
using namespace Jorv::SQLite3;
using namespace Jorv::System;
using DatabaseTestSupport::Cli;
using DatabaseTestSupport::NewConnection;

namespace {

// Python reads a file with one of its modules and prints what it found as JSON.
QString ExportPython(const QString &Script, const QStringList &Arguments)
{
    // The scripts of this file import standard modules alone, so whichever python3 the search path
    // finds will do.
    const TProgramRun run =
        RunProgram(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), Script} + Arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// Reads a CSV file into a JSON list of rows, so that two files can be compared as strings.
// Encoding is a Python codec name. newline='' keeps Python from turning the CR LF inside a quoted
// cell into a bare LF before the csv module sees it.
QString CsvCells(const QString &File, const QString &Encoding)
{
    return ExportPython(QStringLiteral("import csv,json,sys\n"
                                       "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                                       "    print(json.dumps(list(csv.reader(f))))\n"),
                        {File, Encoding});
}

// A file that cannot be opened reads as empty, and the checks on its contents then report it.
QByteArray ReadExportFile(const QString &File)
{
    QFile file(File);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The counts an export reports.
class TExportProgressLog : public QObject
{
public:
    // Bound to an exporter's progress event; the list keeps the order of the calls, so a test can
    // compare the whole sequence.
    void Progress(TBaseDataSetExporter *, qint64 Rows) { Counts.append(Rows); }
    QList<qint64> Counts;
};

class ExportTest : public testing::Test
{
protected:
    // Creates the file with Script, then opens a query on it. The query's text is fixed, so a
    // script has to name its table t, and the exported columns are that table's columns in order.
    void MakeTable(const QString &Script)
    {
        RegisterDataSetFieldClasses();
        File = Dir.filePath(QStringLiteral("t.db"));
        // The 3.52 shell, whose jsonb() makes the JSONB cells.
        const TProgramRun run =
            RunProgram(SQLiteOracle::Shell(SQLiteOracle::Source::Bundled), {File, Script});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        Db = NewConnection(File);
        Db->Open();
        Query = std::make_unique<TDLQuery>();
        Query->SetDatabase(Db.get());
        Query->SetSQLText(QStringLiteral("select * from t"));
        Query->Open();
    }

    QString Path(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }

    // The 3.52 shell's output of SQL over the table, in a file.
    QString ShellOutput(const QStringList &Options, const QString &SQL, const char *Name)
    {
        // Options come before the database file, and the SQL last, as the shell's command line
        // wants them.
        const TProgramRun run = RunProgram(SQLiteOracle::Shell(SQLiteOracle::Source::Bundled),
                                           Options + QStringList{File, SQL});
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        QFile out(Path(Name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(run.Output);
        // The name is taken before the local QFile is destroyed, and its destructor closes and
        // flushes the file, so the caller gets a path whose contents are complete.
        return out.fileName();
    }

    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    std::unique_ptr<TDLQuery> Query;
};

// Holds what CSV must quote (quotes, a comma, CR LF, a lone LF at the end of a value), non-ASCII
// text, and NULL and '' in both text columns.
const char *const ExportTextTable =
    "create table t(id integer, name text, note text);"
    "insert into t values (1, 'say \"hi\"', 'a,b');"
    "insert into t values (2, 'line' || char(13) || char(10) || 'break', 'lf' || char(10));"
    "insert into t values (3, 'Gr\u00fc\u00dfe \u65e5\u672c', '');"
    "insert into t values (4, NULL, 'plain');"
    "insert into t values (5, '', NULL);";

TEST_F(ExportTest, Utf8CsvReadsAsTheShellsCsv)
{
    MakeTable(QString::fromUtf8(ExportTextTable));
    TCSVExporter csv;
    csv.SetDataSet(Query.get());
    csv.SetEncoding(&TEncoding::UTF8());
    csv.Export(Path("ours.csv"));
    const QString theirs = ShellOutput({QStringLiteral("-csv"), QStringLiteral("-header")},
                                       QStringLiteral("select * from t"), "theirs.csv");
    // Parsed cells are compared, not bytes, so the two writers may differ in quoting as long as a
    // reader gets the same values.
    EXPECT_EQ(CsvCells(Path("ours.csv"), QStringLiteral("utf-8")),
              CsvCells(theirs, QStringLiteral("utf-8")));

    // '' is two quotes and NULL nothing, in both.
    const QByteArray ours = ReadExportFile(Path("ours.csv"));
    const QByteArray shell = ReadExportFile(theirs);
    // Python's reader gives an empty string for both NULL and '', so that difference is checked in
    // the raw bytes. The CR LF in front ties a pattern to the start of a row.
    for (const QByteArray &raw : {ours, shell}) {
        EXPECT_TRUE(raw.contains("\r\n4,,plain\r\n")) << raw.toStdString();
        EXPECT_TRUE(raw.contains("\r\n5,\"\",\r\n")) << raw.toStdString();
    }
    // Without SetWriteEncodingPreamble the file starts with the header, not with a byte-order
    // mark.
    EXPECT_FALSE(ours.startsWith("\xEF\xBB\xBF"));
}

// A decimal comma must be quoted under a comma delimiter; BLOBs are literals only
// when asked for; and the UTF-16 file, converted back to UTF-8, is what the shell's
// import reads as the same cells.
TEST_F(ExportTest, Utf16CsvQuotesDecimalCommasAndWritesBlobLiterals)
{
    MakeTable(QStringLiteral("create table t(id integer, price real, data blob);"
                             "insert into t values (1, 2.5, x'01ABFF');"));
    // A default-constructed QLocale is the current default, so it has to be copied before the next
    // line changes it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // The default locale belongs to the whole process. The destructor puts it back even when an
    // ASSERT leaves the test early; otherwise later tests would write 2.5 as 2,5.
    struct TRestoreLocale
    {
        QLocale Locale;
        ~TRestoreLocale() { QLocale::setDefault(Locale); }
    } restore{previous};

    // The exporter is given the address of this object, so it is declared first and outlives the
    // exporter.
    const TEncoding utf16 = TEncoding::GetEncoding(1200);
    TCSVExporter csv;
    csv.SetDataSet(Query.get());
    csv.SetEncoding(&utf16);
    csv.SetWriteEncodingPreamble(true);
    csv.Export(Path("blobs.csv"));
    // The first file was written with the setting left at its default, which gives literals; the
    // same exporter then runs again for the (BLOB) form.
    csv.SetIncludeBlobs(false);
    csv.Export(Path("noblobs.csv"));

    const QByteArray bytes = ReadExportFile(Path("blobs.csv"));
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // The two bytes of the mark are cut off before decoding. Unquoted, 2,5 would read as two cells
    // and shift the BLOB to a fourth column.
    EXPECT_EQ(utf16.GetString(QByteArrayView(bytes).sliced(2)),
              QStringLiteral("id,price,data\r\n1,\"2,5\",x'01ABFF'\r\n"));
    EXPECT_EQ(CsvCells(Path("noblobs.csv"), QStringLiteral("utf-16")),
              QStringLiteral("[[\"id\", \"price\", \"data\"], [\"1\", \"2,5\", \"(BLOB)\"]]"));

    // iconv, then the shell's import into a fresh table.
    const TProgramRun iconv = RunProgram(
        QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-16"), QStringLiteral("-t"),
                                  QStringLiteral("UTF-8"), Path("blobs.csv")});
    ASSERT_EQ(iconv.ExitCode, 0);
    QFile utf8(Path("blobs8.csv"));
    ASSERT_TRUE(utf8.open(QIODevice::WriteOnly));
    utf8.write(iconv.Output);
    utf8.close();
    const QString imported = Path("imported.db");
    // .import creates table u, since the database is new, and takes its column names from the
    // header row.
    const TProgramRun imports = RunProgram(
        QStringLiteral("sqlite3"), {imported, QStringLiteral(".import --csv %1 u").arg(utf8.fileName()),
                                    QStringLiteral("select id, price, data from u;")});
    const DriverTestSupport::TShellRun run{imports.ExitCode, QString::fromUtf8(imports.Output),
                                           QString::fromUtf8(imports.Errors)};
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // The shell separates columns with "|". The decimal comma is back inside one cell, and the
    // BLOB literal arrives as plain text, because an import does not evaluate it.
    EXPECT_EQ(run.Output.trimmed(), QStringLiteral("1|2,5|x'01ABFF'"));
}

// Each cell as its field reads it, whatever storage class holds it: the usual class of
// each declared type, values stored outside it, the extremes of numbers, the
// characters that ask for quotes, an empty BLOB, JSONB, and a BLOB too large to be
// loaded with its row. Negative numbers are quoted under a "-" delimiter.
TEST_F(ExportTest, CellsWriteAsTheirFieldsReadThemInEveryStorageClass)
{
    // Column affinity decides what is stored: '12abc' stays text in the integer column, x'0102'
    // stays a BLOB in the text column, and 7 in the real column becomes 7.0, which is written as
    // 7. The zeroblob comes last in its row and is the one too large to be loaded with it.
    MakeTable(QString::fromUtf8(
        "create table t(i integer, r real, s text, b blob);"
        "insert into t values (0, 2.5, 'plain', x'01ABFF');"
        "insert into t values (-9223372036854775808, -1.5e-7, 'a,b\"c', x'');"
        "insert into t values (9223372036854775807, 1e300, 'cr' || char(13) || 'lf' || char(10),"
        " jsonb('{\"a\":[1,2]}'));"
        "insert into t values ('12abc', 'abc', x'0102', 5);"
        "insert into t values (1.5, 7, '', 'hi');"
        "insert into t values (NULL, NULL, NULL, NULL);"
        "insert into t values (-42, 0.1, 'x' || char(0) || 'y', zeroblob(150000));"
        "insert into t values (3, 100.0, 'Gr\u00fc\u00dfe \u65e5\u672c', NULL);"));
    // Two hex digits for a byte: 150,000 zero bytes are 300,000 digits.
    const QByteArray zeros = "x'" + QByteArray(300000, '0') + "'";
    struct TCase
    {
        char Delimiter;
        bool IncludeBlobs;
        bool AlwaysQuote;
        QByteArray Expected;
    };
    // A string literal would end at an embedded zero byte when converted, so the byte is added as
    // an array of length one.
    const QByteArray nul(1, '\0');
    // In the second case the forced quotes follow the field: 'plain' in the text column gets them,
    // 'hi' in the BLOB column does not. Cells that hold the delimiter or a quote are quoted
    // regardless. A row of four NULLs is three delimiters, so "---" there. The literal is split
    // before "e" because a hex escape would take that letter as another digit.
    const TCase cases[] = {
        {',', true, false,
         "i,r,s,b\r\n"
         "0,2.5,plain,x'01ABFF'\r\n"
         "-9223372036854775808,-1.5E-7,\"a,b\"\"c\",x''\r\n"
         "9223372036854775807,1E300,\"cr\rlf\n\",x'7C17614B13311332'\r\n"
         "12abc,abc,x'0102',5\r\n"
         "1.5,7,\"\",hi\r\n"
         ",,,\r\n"
         "-42,0.1,\"x" + nul + "y\"," + zeros + "\r\n"
         "3,100,Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC,\r\n"},
        {'-', false, true,
         "\"i\"-\"r\"-\"s\"-\"b\"\r\n"
         "0-2.5-\"plain\"-(BLOB)\r\n"
         "\"-9223372036854775808\"-\"-1.5E-7\"-\"a,b\"\"c\"-(BLOB)\r\n"
         "9223372036854775807-1E300-\"cr\rlf\n\"-\"{\"\"a\"\":[1,2]}\"\r\n"
         "12abc-abc-(BLOB)-5\r\n"
         "1.5-7-\"\"-hi\r\n"
         "---\r\n"
         "\"-42\"-0.1-\"x" + nul + "y\"-(BLOB)\r\n"
         "3-100-\"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC\"-\r\n"},
    };
    // A new exporter for each case keeps settings from carrying over, while the open query is
    // shared, so a second export must start again from the first row.
    for (const TCase &c : cases) {
        TCSVExporter csv;
        csv.SetDataSet(Query.get());
        csv.SetEncoding(&TEncoding::UTF8());
        csv.SetDelimiter(QChar(c.Delimiter));
        csv.SetIncludeBlobs(c.IncludeBlobs);
        csv.SetAlwaysQuoteTextValues(c.AlwaysQuote);
        const QByteArray out = csv.Export();
        EXPECT_EQ(out.size(), c.Expected.size()) << c.Delimiter;
        // Text, so that a difference shows as text (the long BLOB comes last in a row).
        EXPECT_EQ(out.toStdString(), c.Expected.toStdString()) << c.Delimiter;
    }
}

// A text longer than the dataset keeps in a record is read whole for the file, as
// BLOBs are: the record's part of it would lose the rest.
TEST_F(ExportTest, TextsLongerThanTheRecordKeepsAreWrittenWhole)
{
    // The '%.*c' format repeats a character as often as the number says. The short row between two
    // long ones checks that reading goes back to normal after a long text, and 'end' marks the
    // tail that a cut would lose.
    MakeTable(QStringLiteral("create table t(n integer, s text);"
                             "insert into t values (1, printf('%.*c', 200000, 'x'));"
                             "insert into t values (2, 'short');"
                             "insert into t values (3, printf('%.*c', 150000, 'y') || 'end');"));
    const QByteArray first(200000, 'x');
    const QByteArray third = QByteArray(150000, 'y') + "end";

    TCSVExporter csv;
    csv.SetDataSet(Query.get());
    csv.SetEncoding(&TEncoding::UTF8());
    const QByteArray csvText = csv.Export();
    EXPECT_EQ(csvText.size(), ("n,s\r\n1," + first + "\r\n2,short\r\n3," + third + "\r\n").size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print some 350,000 characters; the size
    // check before it tells how far off the output is.
    EXPECT_TRUE(csvText == "n,s\r\n1," + first + "\r\n2,short\r\n3," + third + "\r\n");

    TTSVExporter tsv;
    tsv.SetDataSet(Query.get());
    tsv.SetEncoding(&TEncoding::UTF8());
    const QByteArray tsvText = tsv.Export();
    EXPECT_TRUE(tsvText == "n\ts\r\n1\t" + first + "\r\n2\tshort\r\n3\t" + third + "\r\n")
        << tsvText.size();

    TJSONExporter json;
    json.SetDataSet(Query.get());
    const QByteArray jsonText = json.Export();
    // The quotes on both sides make the match a whole value: a shortened text would not be found.
    EXPECT_TRUE(jsonText.contains("\"" + first + "\"")) << jsonText.size();
    EXPECT_TRUE(jsonText.contains("\"" + third + "\"")) << jsonText.size();
}

TEST_F(ExportTest, RecordNumbersWriteInTheirOrderAndProgressEndsWithTheCount)
{
    MakeTable(QStringLiteral("create table t(n integer);"
                             "insert into t values (1),(2),(3),(4),(5),(6);"));
    TCSVExporter csv;
    csv.SetDataSet(Query.get());
    csv.SetEncoding(&TEncoding::UTF8());
    // Record numbers count from 1, and n equals the row's number here, so the output shows
    // directly that the rows come in the order given and that the others are left out.
    csv.SetRecordNumbers({5, 3, 4});
    EXPECT_EQ(csv.Export(), QByteArray("n\r\n5\r\n3\r\n4\r\n"));
    EXPECT_FALSE(Query->ControlsDisabled());

    // The list is emptied first, so that the bookmarks set below choose the rows.
    csv.SetRecordNumbers({});
    Query->Last();
    TBookmarkArray bookmarks;
    Query->First();
    bookmarks << Query->GetBookmark();
    Query->Last();
    // The last row's bookmark goes in front of the first row's, so the output has to follow the
    // array, 6 and then 1, and not the order of the dataset.
    bookmarks.prepend(Query->GetBookmark());
    csv.SetBookmarks(bookmarks);
    EXPECT_EQ(csv.Export(), QByteArray("n\r\n6\r\n1\r\n"));
}

TEST_F(ExportTest, ProgressComesEvery673RowsAndOnceAtTheEnd)
{
    // 1400 rows pass the reporting step of 673 twice, at 673 and 1346, and leave 54 over for the
    // final report.
    MakeTable(QStringLiteral("create table t(n integer);"
                             "with recursive c(k) as (select 1 union all select k + 1 from c where k < 1400)"
                             " insert into t select k from c;"));
    TExportProgressLog log;
    TCSVExporter csv;
    csv.SetDataSet(Query.get());
    csv.SetEncoding(&TEncoding::UTF8());
    csv.SetOnProgress(TExportProgressEvent(&log, &TExportProgressLog::Progress));
    csv.Export();
    EXPECT_EQ(log.Counts, (QList<qint64>{673, 1346, 1400}));

    // An empty selection writes the header and reports 0 once.
    auto empty = std::make_unique<TDLQuery>();
    empty->SetDatabase(Db.get());
    empty->SetSQLText(QStringLiteral("select * from t where n < 0"));
    empty->Open();
    // The same exporter and log serve the second dataset, so the counts of the first run have to
    // go.
    log.Counts.clear();
    csv.SetDataSet(empty.get());
    csv.SetWriteEncodingPreamble(true);
    // With no rows there is still a complete file: the UTF-8 mark, now asked for, and the header.
    EXPECT_EQ(csv.Export(), QByteArray("\xEF\xBB\xBFn\r\n"));
    EXPECT_EQ(log.Counts, QList<qint64>{0});
}

TEST_F(ExportTest, AFailingRunTurnsControlsBackOnAndKeepsWhatWasWritten)
{
    MakeTable(QStringLiteral("create table t(n integer); insert into t values (1);"));
    TCSVExporter csv;
    csv.SetDataSet(Query.get());
    csv.SetEncoding(&TEncoding::UTF8());
    // The header needs just the names, so it can be written before the unknown field stops the
    // first row.
    csv.SetFieldNames({QStringLiteral("n"), QStringLiteral("missing")});
    // The export goes to the test's own buffer, since a returned array would be lost with the
    // exception.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_ANY_THROW(csv.Export(static_cast<QIODevice &>(buffer)));
    EXPECT_FALSE(Query->ControlsDisabled());
    // The header stays, the name of the unknown field included, and no part of the row follows it.
    EXPECT_EQ(bytes, QByteArray("n,missing\r\n"));

    TJSONExporter json;
    json.SetDataSet(Query.get());
    json.SetIndented(false);
    json.SetFieldNames({QStringLiteral("n"), QStringLiteral("missing")});
    bytes.clear();
    // The buffer writes into bytes, so clearing the array is not enough: the write position would
    // still stand after the 11 bytes of the CSV header.
    buffer.seek(0);
    EXPECT_ANY_THROW(json.Export(static_cast<QIODevice &>(buffer)));
    // The document begun is still closed.
    EXPECT_TRUE(bytes.startsWith("{\"columns\":[{\"name\":\"n\",\"type\":\"integer\"")) << bytes.toStdString();
    // The failing row leaves nothing behind, so the array of rows is closed empty and the bytes
    // still form a JSON document.
    EXPECT_TRUE(bytes.endsWith("],\"rows\":[]}")) << bytes.toStdString();
}

// One zero byte is the JSONB of null, and a BLOB of that byte is written as the
// BLOB it is: as "null" it would read as a NULL, or as the text null. Other JSONB
// stays JSON.
TEST_F(ExportTest, AOneZeroByteBlobIsABlobNotNull)
{
    // The same values go into a column declared blob and one without a type, and the two must come
    // out alike.
    MakeTable(QStringLiteral("create table t(b blob, v);"
                             "insert into t values (x'00', x'00');"
                             "insert into t values (jsonb('[1]'), jsonb('[1]'));"));
    TCSVExporter csv;
    csv.SetDataSet(Query.get());
    csv.SetEncoding(&TEncoding::UTF8());
    csv.SetIncludeBlobs(false);
    // With literals off, the one zero byte becomes the placeholder, while the JSONB of [1] becomes
    // its JSON text.
    EXPECT_EQ(csv.Export(), QByteArray("b,v\r\n(BLOB),(BLOB)\r\n[1],[1]\r\n"));
    csv.SetIncludeBlobs(true);
    // With literals on, JSONB is no exception: its stored bytes are written like those of another
    // BLOB.
    EXPECT_EQ(csv.Export(), QByteArray("b,v\r\nx'00',x'00'\r\nx'2B1331',x'2B1331'\r\n"));
    TTSVExporter tsv;
    tsv.SetDataSet(Query.get());
    tsv.SetEncoding(&TEncoding::UTF8());
    EXPECT_EQ(tsv.Export(), QByteArray("b\tv\r\n[BLOB_DATA]\t[BLOB_DATA]\r\n[1]\t[1]\r\n"));
}

TEST_F(ExportTest, TsvReplacesWhatItCannotWriteAndSaysSoOnce)
{
    // Two rows hold a character that TSV cannot carry, an LF and a TAB, so the single message in
    // the log shows that it is not repeated for every cell.
    MakeTable(QStringLiteral("create table t(a text, b blob);"
                             "insert into t values ('x' || char(10) || 'y', x'01AB');"
                             "insert into t values ('tab' || char(9), NULL);"
                             "insert into t values ('', jsonb('[1]'));"));
    QStringList log;
    TTSVExporter tsv;
    tsv.SetDataSet(Query.get());
    tsv.SetEncoding(&TEncoding::UTF8());
    tsv.SetErrorLog(&log);
    // The NULL in the second row and the '' in the third are both written as nothing, for TSV has
    // no quotes to tell them apart. JSONB is written as JSON, not as a placeholder.
    EXPECT_EQ(tsv.Export(), QByteArray("a\tb\r\n[INVALID_DATA]\t[BLOB_DATA]\r\n[INVALID_DATA]\t\r\n\t[1]\r\n"));
    EXPECT_EQ(log, QStringList({QStringLiteral("Columns containing TAB, CR or LF characters have been saved as [INVALID_DATA]"),
                                QStringLiteral("Columns containing BLOB data have been saved as [BLOB_DATA]")}));
}

// Ours beside the shell's -json, both through Python's json: the same values, NULLs
// absent from ours, BLOBs as Base64 of the shell's hex.
TEST_F(ExportTest, JsonDatasetHoldsTheShellsValues)
{
    // 58 bytes are 80 characters of Base64, just enough to need one line break after 76. '[1,2]'
    // is valid JSON and is embedded, while '[1,2' is not and has to stay a string.
    MakeTable(QStringLiteral(
        "create table t(id integer, name text, price real, data blob, js text, bad text, at datetime);"
        "insert into t values (1, 'caf\u00e9 \"q\"', 2.25, randomblob(58), '[1,2]', '[1,2',"
        " '2024-01-31 13:45:07.123');"
        "insert into t values (2, NULL, NULL, jsonb('{\"k\":[true]}'), '{\"a\":{}}', 'x', NULL);"));
    const QLocale previous;
    // JSON numbers need a decimal point whatever the locale, so 2.25 is written under one that
    // uses a comma.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    struct TRestoreLocale
    {
        QLocale Locale;
        ~TRestoreLocale() { QLocale::setDefault(Locale); }
    } restore{previous};

    TJSONExporter json;
    json.SetDataSet(Query.get());
    json.Export(Path("ours.json"));
    // The BLOB is random, so the expected bytes come from the shell, as hex that Python can
    // compare with the decoded Base64.
    const QString theirs = ShellOutput({QStringLiteral("-json")},
                                       QStringLiteral("select id, name, price, hex(data) as data, js, bad, at from t"),
                                       "theirs.json");
    // Mismatches are gathered in a list instead of asserted one by one, so one run shows them
    // together. b64decode skips the CR LF in the text. The real column is expected as type
    // "float", and js keeps type "text" although its value is embedded.
    const QString verdict = ExportPython(QStringLiteral(
        "import json,sys,base64\n"
        "ours=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "theirs=json.load(open(sys.argv[2],encoding='utf-8'))\n"
        "problems=[]\n"
        "r0,t0=ours['rows'][0],theirs[0]\n"
        "if '\\r\\n' not in r0['data'] or r0['data'].index('\\r\\n')!=76: problems.append('no CR LF after 76')\n"
        "if base64.b64decode(r0['data']).hex().upper()!=t0['data']: problems.append('base64')\n"
        "for k in ('id','name','price','bad','at'):\n"
        "    if r0[k]!=t0[k]: problems.append(k+': '+repr(r0[k])+' '+repr(t0[k]))\n"
        "if r0['js']!=[1,2]: problems.append('js not embedded')\n"
        "r1,t1=ours['rows'][1],theirs[1]\n"
        "for k in ('name','price','at'):\n"
        "    if k in r1 or t1[k] is not None: problems.append('null '+k)\n"
        "if r1['data']!={'k':[True]}: problems.append('jsonb not embedded')\n"
        "if r1['js']!={'a':{}}: problems.append('object not embedded')\n"
        "if [c['type'] for c in ours['columns']]!=['integer','text','float','blob','text','text','datetime']:\n"
        "    problems.append('types '+repr(ours['columns']))\n"
        "print(problems)\n"),
        {Path("ours.json"), theirs});
    EXPECT_EQ(verdict, QStringLiteral("[]"));
    const QByteArray indented = ReadExportFile(Path("ours.json"));
    EXPECT_TRUE(indented.startsWith("{\n  \"columns\": [\n    {\n      \"name\": \"id\","));
    EXPECT_TRUE(indented.contains("caf\xC3\xA9")) << "indented output is UTF-8";

    // Compact: pure ASCII; the clipboard's form keeps JSONB and JSON text as written.
    json.SetIndented(false);
    json.SetJsonValues(jvfSource);
    const QByteArray compact = json.Export();
    // The range shuts out control characters as well as non-ASCII ones, so the output is a single
    // line and the breaks inside Base64 have to be escaped.
    for (const char c : compact)
        ASSERT_TRUE(quint8(c) >= 0x20 && quint8(c) < 0x80);
    EXPECT_TRUE(compact.contains("\"js\":\"[1,2]\""));
    // The JSONB of the second row would start an object here if it were embedded as in the
    // indented run.
    EXPECT_FALSE(compact.contains("\"data\":{"));
    // The hex digits of the escape may be in either case, hence the comparison without regard to
    // case.
    EXPECT_TRUE(QString::fromLatin1(compact).contains(QStringLiteral("caf\\u00e9"), Qt::CaseInsensitive));
}

TEST(ExportBase64Test, BreaksLinesAfter76Characters)
{
    // 57 bytes are 19 groups of three and so exactly 76 characters: a full line gets no break
    // after it.
    EXPECT_EQ(TJSONExporter::Base64Lines(QByteArray(57, 'a')).size(), 76);
    const QString two = TJSONExporter::Base64Lines(QByteArray(58, 'a'));
    // The 58th byte brings a further group of four characters, which has to follow the CR LF.
    EXPECT_EQ(two.indexOf(QStringLiteral("\r\n")), 76);
    EXPECT_EQ(TJSONExporter::Base64Lines({}), QString());
}

} // namespace
