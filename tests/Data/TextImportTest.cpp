/*
 * Checks how delimited text becomes typed rows in a memory dataset, or insert statements handed to
 * a callback. Small cases feed literal bytes through Load, or drive the importer directly:
 * DetectFields comes first because it creates the fields, then LoadDataSet or SQLImport reads the
 * same stream. Larger cases compare the result with what the sqlite3 shell, Python's csv module,
 * iconv and uchardet make of the same data, so those programs must be installed. The event
 * receivers are QObject classes declared in this source, which is why its moc output is included
 * at the end.
 */
#include "Data/MemDataSet.h"
#include "Data/MemDataSetData.h"
#include "Data/TextDetection.h"
#include "Data/TextImport.h"
#include "System/Encoding.h"
#include "System/EncodingChsdet.h"

#include "ProgramRun.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QTemporaryDir>

#include <cstring>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace Jorv::Data;
using Jorv::System::TEncoding;
using Jorv::System::TField;
using Jorv::System::Variant;

namespace {

// Runs the sqlite3 program and returns its output without surrounding white space, so that a
// single number can be compared as text. A failing exit code is recorded but does not stop the
// caller, which goes on with whatever was printed.
QString Shell(const QStringList &arguments)
{
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// The buffer lives only for this call, so the dataset must have read all it needs before
// LoadFromDelimitedText returns. Exceptions pass through to the test, which
// BadBytesRaiseAfterTheRowsBeforeThem relies on.
void Load(TDLMemDataSet &dataSet, const QByteArray &text, QChar delimiter = u',', QChar decimal = u'.')
{
    QBuffer stream;
    stream.setData(text);
    stream.open(QIODevice::ReadOnly);
    dataSet.LoadFromDelimitedText(stream, TEncoding::UTF8(), delimiter, decimal);
}

// Collects what the importer says.
class TImportLog : public QObject
{
    Q_OBJECT

public:
    // The current message is stored before the count is tested, so CancelAt = 1 cancels on the
    // very first report. The flag is written on each call, which also clears it while the limit is
    // not reached.
    void Progress(TTextImporter *, const QString &message, bool &cancel)
    {
        Messages << message;
        cancel = CancelAt > 0 && Messages.size() >= CancelAt;
    }
    QStringList Messages;
    // Number of messages after which cancelling is requested; 0 means the import is left to run.
    int CancelAt = 0;
};

} // namespace

struct TTypeCase
{
    // Becomes part of the generated test's name, so it may hold only letters and digits and must
    // be unique within the suite.
    const char *name;
    QByteArray text;
    Jorv::System::TFieldType type;
    // Expected field size; 0 leaves the size unchecked, for types where it is of no interest.
    int size;
    // The first row's value after conversion, not as written: the text true is expected back as
    // "True", and the quoted 1,234 as "1234".
    QString firstValue;
};

class TextImportTypes : public ::testing::TestWithParam<TTypeCase>
{};

// Looks at column 0 alone. A second column, where a case has one, is there so that a row with an
// empty first value is not a blank line.
TEST_P(TextImportTypes, ColumnTypeFollowsEveryValue)
{
    TDLMemDataSet dataSet;
    Load(dataSet, GetParam().text);
    // Has to be an ASSERT: the next line takes field 0 and must not run without one.
    ASSERT_GE(dataSet.FieldCount(), 1);
    TField *field = dataSet.Fields()[0];
    EXPECT_EQ(field->DataType(), GetParam().type);
    if (GetParam().size > 0)
        EXPECT_EQ(field->Size(), GetParam().size);
    dataSet.First();
    EXPECT_EQ(field->AsString(), GetParam().firstValue);
}

// One value can decide the whole column: 2.5 turns the integer 1 into a float, and 007 keeps 8 as
// text, with size 3 from the longest value. Twenty-five digits do not fit a 64-bit integer and
// would lose digits as a double. An unquoted empty value is NULL and says nothing about the type,
// so a column of NULLs falls back to text of size 50, while a quoted empty value is real text and
// makes a column that also holds 5 a string of size 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextImportTypes,
    ::testing::Values(
        TTypeCase{"Integers", "v\n1\n2\n3\n", Jorv::System::ftLargeint, 0, "1"},
        TTypeCase{"Floats", "v\n1\n2.5\n", Jorv::System::ftFloat, 0, "1"},
        TTypeCase{"LeadingZerosStayText", "v\n007\n8\n", Jorv::System::ftWideString, 3, "007"},
        TTypeCase{"Booleans", "v\ntrue\nFALSE\n", Jorv::System::ftBoolean, 0, "True"},
        TTypeCase{"TwentyFiveDigitsStayText", "v\n1234567890123456789012345\n", Jorv::System::ftWideString, 25,
                  "1234567890123456789012345"},
        TTypeCase{"GroupedIntegerIsConverted", "v\n\"1,234\"\n5\n", Jorv::System::ftLargeint, 0, "1234"},
        TTypeCase{"AllNullIsString50", "v,w\n,1\n,2\n", Jorv::System::ftWideString, 50, ""},
        TTypeCase{"QuotedEmptyWithNumbersIsString", "v,w\n\"\",1\n5,2\n", Jorv::System::ftWideString, 1, ""}),
    [](const ::testing::TestParamInfo<TTypeCase> &info) { return std::string(info.param.name); });

TEST(TextImport, BlobLiteralsBecomeBytesAndHeadersAreMadeUnique)
{
    TDLMemDataSet dataSet;
    // Names are compared without regard to case, so the headers a, A, a collide and become a, A_1,
    // a_2, each keeping its own spelling. The literal x'01AB' is two bytes written in hex.
    Load(dataSet, "a,A,a,b\n1,2,3,x'01AB'\n");
    ASSERT_EQ(dataSet.FieldCount(), 4);
    EXPECT_EQ(dataSet.Fields()[0]->FieldName(), u"a");
    EXPECT_EQ(dataSet.Fields()[1]->FieldName(), u"A_1");
    EXPECT_EQ(dataSet.Fields()[2]->FieldName(), u"a_2");
    EXPECT_EQ(dataSet.Fields()[3]->DataType(), Jorv::System::ftBlob);
    EXPECT_EQ(dataSet.Fields()[3]->AsBytes(), QByteArray("\x01\xAB"));
}

TEST(TextImport, WithoutAutoDetectionEveryFieldIsAWideMemo)
{
    TDLMemDataSet dataSet;
    TTextImporter importer;
    QBuffer stream;
    stream.setData("1,x\n2,y\n");
    stream.open(QIODevice::ReadOnly);
    // With both flags false the first line is data, so two fields get made-up names counted from
    // 1, and the digits in the first column are not taken for numbers.
    importer.DetectFields(dataSet, stream, false, u',', u'.', TEncoding::UTF8(), false);
    ASSERT_EQ(dataSet.FieldCount(), 2);
    EXPECT_EQ(dataSet.Fields()[0]->FieldName(), u"Field_1");
    EXPECT_EQ(dataSet.Fields()[0]->DataType(), Jorv::System::ftWideMemo);
}

TEST(TextImport, StrayQuoteAndLastRecordErrorsAreLoggedAndSkipped)
{
    TDLMemDataSet dataSet;
    TTextImporter importer;
    importer.SetIgnoreErrors(true);
    QBuffer stream;
    // No final line break: the last record's error would otherwise pass unseen.
    stream.setData("n,t\n1,a\n2,b\"c\n\n3,d\n4,e\"f");
    stream.open(QIODevice::ReadOnly);
    importer.DetectFields(dataSet, stream, true, u',', u'.', TEncoding::UTF8(), true);
    // Nothing here rewinds the stream after DetectFields, yet the first record must be loaded: the
    // importer itself goes back to the start. Both passes meet the same bad lines, and the list
    // still names each of them once.
    importer.LoadDataSet(dataSet, stream, u',', u'.', TEncoding::UTF8(), true);
    EXPECT_EQ(dataSet.RecordCount(), 2);
    EXPECT_EQ(importer.Errors(),
              QStringList({"Line 3: CSV parser error: unexpected double-quote character.",
                           "Line 6: CSV parser error: unexpected double-quote character."}));
}

// The field is made an integer from one text and then filled from another, the way to get a value
// past detection that the field cannot hold. Errors are not set to be ignored here, so the import
// raises.
TEST(TextImport, AValueAFieldCannotTakeEndsTheImportWithItsLine)
{
    TDLMemDataSet dataSet;
    TTextImporter importer;
    QBuffer stream;
    stream.setData("n\n1\n2\n");
    stream.open(QIODevice::ReadOnly);
    importer.DetectFields(dataSet, stream, true, u',', u'.', TEncoding::UTF8(), true);
    // QBuffer ignores setData while it is open, so without this close the second text would not be
    // used.
    stream.close();
    stream.setData("n\n1\nnot a number\n3\n");
    stream.open(QIODevice::ReadOnly);
    try {
        importer.LoadDataSet(dataSet, stream, u',', u'.', TEncoding::UTF8(), true);
        // Reached only if nothing was raised; it records the failure and leaves the test.
        FAIL() << "imported";
    } catch (const Jorv::System::Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(u"Line 3: ")) << e.Message().toStdString();
    }
    EXPECT_EQ(dataSet.RecordCount(), 1);
}

TEST(TextImport, BadBytesRaiseAfterTheRowsBeforeThem)
{
    TDLMemDataSet dataSet;
    // The byte FF cannot occur in UTF-8. Loading raises when it gets there, and the rows 1 and 2
    // stored by then are kept rather than rolled back.
    EXPECT_THROW(Load(dataSet, "n\n1\n2\n\xFF\n"), Jorv::System::EEncodingError);
    EXPECT_EQ(dataSet.RecordCount(), 2);
}

// With 3000 rows and a header both passes cross 1024 and 2048 but not 3072. Detection reports just
// those two steps, while the import adds a closing message with its total.
TEST(TextImport, ProgressIsReportedEvery1024RowsAndCancelStops)
{
    QByteArray text = "n\n";
    for (int i = 0; i < 3000; ++i)
        text += QByteArray::number(i) + '\n';
    TDLMemDataSet dataSet;
    TImportLog log;
    TTextImporter importer;
    importer.SetOnProgress(TImportProgressEvent(&log, &TImportLog::Progress));
    QBuffer stream;
    stream.setData(text);
    stream.open(QIODevice::ReadOnly);
    importer.DetectFields(dataSet, stream, true, u',', u'.', TEncoding::UTF8(), true);
    importer.LoadDataSet(dataSet, stream, u',', u'.', TEncoding::UTF8(), true);
    EXPECT_EQ(log.Messages, QStringList({"Detecting fields, 1024 lines read", "Detecting fields, 2048 lines read",
                                         "1024 rows imported, 0 rows skipped", "2048 rows imported, 0 rows skipped",
                                         "3000 rows imported, 0 rows skipped"}));
    TImportLog cancelling;
    cancelling.CancelAt = 1;
    TTextImporter stopped;
    stopped.SetOnProgress(TImportProgressEvent(&cancelling, &TImportLog::Progress));
    TDLMemDataSet other;
    // The stream stands at its end after the first importer; detection starts over by itself. The
    // first report, at 1024 lines, cancels it, and a cancelled detection must leave the dataset
    // without fields.
    stopped.DetectFields(other, stream, true, u',', u'.', TEncoding::UTF8(), true);
    EXPECT_EQ(other.FieldCount(), 0);
    EXPECT_TRUE(stopped.Canceled());
}

// The shell makes a table and its CSV; the dataset loaded from that CSV has the shell's
// row count and column sums.
TEST(TextImportOracle, CliCsvLoadsWithTheSourcesCountAndSums)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("src.db"));
    // The text column holds both a quote and a comma, as in say "7", ok, so each of its values has
    // to be quoted in the CSV. Multiples of 0.25 are exact in binary, so the order of adding
    // cannot change the sum.
    Shell({db, "create table t(i integer, r real, s text);"
               "with recursive c(x) as (select 1 union all select x+1 from c where x < 10000)"
               " insert into t select x, x * 0.25, 'say \"' || x || '\", ok' from c;"});
    // Shell trims the output, so the last record arrives without a line break and must still be
    // counted.
    const QString csv = Shell({"-csv", "-header", db, "select * from t"});
    TDLMemDataSet dataSet;
    Load(dataSet, csv.toUtf8());
    EXPECT_EQ(dataSet.RecordCount(), 10000);
    qint64 sumI = 0;
    double sumR = 0;
    qint64 sumLen = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        sumI += dataSet.FieldByName("i")->AsLargeInt();
        sumR += dataSet.FieldByName("r")->AsFloat();
        // QString counts UTF-16 units and SQLite's length counts characters; the two agree because
        // this text is plain ASCII. Row 7 gives 11: ten fixed characters and one digit.
        sumLen += dataSet.FieldByName("s")->AsString().size();
    }
    EXPECT_EQ(QString::number(sumI), Shell({db, "select sum(i) from t"}));
    // Both sides are printed with two decimals, so a whole sum has the same form in each.
    EXPECT_EQ(QString::number(sumR, 'f', 2), Shell({db, "select printf('%.2f', sum(r)) from t"}));
    EXPECT_EQ(QString::number(sumLen), Shell({db, "select sum(length(s)) from t"}));
}

namespace {

// Runs each statement the importer hands over on a connection, binding its parameters.
class TStatementRunner : public QObject
{
    Q_OBJECT

public:
    // Borrows the connection: the caller opens it, keeps it open while statements arrive and
    // closes it afterwards.
    explicit TStatementRunner(sqlite3 *db) : FDb(db) {}
    // Prepares, binds, steps and finalizes one statement per call, so nothing is left open when
    // the connection is closed. The method must return void for ASSERT_EQ to compile, and a failed
    // prepare leaves just this method, with Statements not increased.
    void Run(const QString &sql, Jorv::System::TParams &params)
    {
        sqlite3_stmt *stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(FDb, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(FDb);
        // Parameters are counted from 0 in the list but from 1 in SQLite, hence i + 1. The NULL
        // test comes first because a NULL carries no value to convert, whatever its declared type.
        for (int i = 0; i < params.Count(); ++i) {
            const Variant &v = params.Items(i)->Value();
            if (v.IsNull())
                sqlite3_bind_null(stmt, i + 1);
            else if (params.Items(i)->DataType() == Jorv::System::ftLargeint)
                sqlite3_bind_int64(stmt, i + 1, v.AsInt64());
            else if (params.Items(i)->DataType() == Jorv::System::ftFloat)
                sqlite3_bind_double(stmt, i + 1, v.AsDouble());
            else if (params.Items(i)->DataType() == Jorv::System::ftBlob) {
                // This local is gone before sqlite3_step runs, so SQLITE_TRANSIENT is needed to
                // make SQLite take its own copy. The same holds for the text below.
                const QByteArray bytes = v.AsBytes();
                sqlite3_bind_blob(stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            } else {
                const QByteArray text = v.AsString().toUtf8();
                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        // An insert returns no rows, so a successful step gives SQLITE_DONE at once.
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(FDb);
        sqlite3_finalize(stmt);
        ++Statements;
        LastSQL = sql;
    }
    int Statements = 0;
    QString LastSQL;

private:
    sqlite3 *FDb;
};

} // namespace

// Loads one CSV file twice into equal tables, through the importer's callback and through the
// shell's .import, and lets SQLite compare the two. The data has a comma, doubled quotes and a
// line break inside quotes, an empty amount and letters outside ASCII.
TEST(TextImportOracle, SQLImportEqualsTheShellsImportIntoATypedTable)
{
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("in.csv"));
    QFile file(csvPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("id,name,amount,flag\n"
               "1,plain,1.5,1\n"
               "2,\"with, comma\",3.75,0\n"
               "3,\"quote \"\" inside\",2.25,1\n"
               "4,\"line\nbreak\",,0\n"
               "5,ünïcödé,7,1\n");
    // Flushes the text to disk before the shell reads it, and lets the same QFile be opened again
    // for reading.
    file.close();
    const QString ours = dir.filePath(QStringLiteral("ours.db"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.db"));
    // The space in the table name makes it unusable without quotes, so the quoting is tested along
    // with the data.
    const char *schema = "create table \"my t\"(id integer, name text, amount real, flag integer);";
    Shell({ours, schema});
    Shell({theirs, schema});
    // The table exists already, so .import would take the header for a record; --skip 1 passes
    // over it.
    Shell({theirs, QStringLiteral(".import --csv --skip 1 %1 \"my t\"").arg(csvPath)});

    // Receives the detected fields, which SQLImport is then given together with the table name.
    TDLMemDataSet types;
    TTextImporter importer;
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(ours.toUtf8().constData(), &db), SQLITE_OK);
    TStatementRunner runner(db);
    importer.SetOnSQLCallback(TSQLCallbackEvent(&runner, &TStatementRunner::Run));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    importer.DetectFields(types, file, true, u',', u'.', TEncoding::UTF8(), true);
    importer.SQLImport(types, file, QStringLiteral("\"my t\""), u',', u'.', TEncoding::UTF8(), true);
    // Closed before the shell opens the same database for the comparison. The runner holds this
    // pointer too and must not be called after this.
    sqlite3_close(db);
    // One insert per record: the line break inside quotes in record 4 must not split it in two.
    EXPECT_EQ(runner.Statements, 5);
    EXPECT_EQ(runner.LastSQL, QStringLiteral("insert into [my t]([id], [name], [amount], [flag]) values(?, ?, ?, ?)"))
        << "the quoting follows the program's identifier style";
    // The shell's .import makes no NULL: compare with NULL as ''.
    const QString differences = Shell(
        {ours, QStringLiteral("attach '%1' as other;"
                              " select count(*) from (select id, name, ifnull(amount, ''), flag from main.\"my t\""
                              " except select id, name, amount, flag from other.\"my t\");"
                              " select count(*) from (select id, name, amount, flag from other.\"my t\""
                              " except select id, name, ifnull(amount, ''), flag from main.\"my t\");")
                   .arg(theirs)});
    // EXCEPT works one way, so the query counts rows missing on either side and prints two
    // numbers. It also drops duplicates; a record inserted twice would show in the statement count
    // above instead.
    EXPECT_EQ(differences, QStringLiteral("0\n0"));
}

namespace {

// Writes one accented semicolon text with Python's csv module (values with commas,
// quotes and line breaks, decimal commas, an empty value) in the form its first
// argument names, to the file its second names.
const char *const PasteTextWriter = R"PY(
import codecs, csv, io, sys
names = ['Zoë Dubois', 'Jürgen Müller', 'François "Fanfan" Lefèvre', 'Ærøskøbing Ålborg', 'Œdipe Roi',
         'Señor Ñandú', 'Ça, c’est la vie', 'Maître Corbeau', 'Björk Guðmundsdóttir', 'naïve façade']
cities = ['Zürich', 'Besançon', 'Göteborg', 'Málaga', 'Île-de-France', 'Köln', 'São Paulo', 'Reykjavík']
notes = ['prix: 12 €, livré', 'dit "déjà vu", puis part', 'crème brûlée; à emporter',
         'première\nligne, deuxième', '', 'über alles — «très» bien', 'coût 5 € — payé']
rows = [['id', 'nom', 'ville', 'remarque', 'montant']]
for i in range(1, 61):
    rows.append([str(i), names[i % len(names)], cities[i % len(cities)], notes[i % len(notes)],
                 '%d,%02d' % (i * 37 % 1000, i * 13 % 100)])
out = io.StringIO(newline='')
csv.writer(out, delimiter=';').writerows(rows)
text = out.getvalue()
form = sys.argv[1]
data = {'utf-8': text.encode('utf-8'),
        'utf-8-bom': codecs.BOM_UTF8 + text.encode('utf-8'),
        'utf-16le-bom': codecs.BOM_UTF16_LE + text.encode('utf-16-le'),
        'utf-16be-bom': codecs.BOM_UTF16_BE + text.encode('utf-16-be'),
        'windows-1252': text.encode('cp1252')}[form]
open(sys.argv[2], 'wb').write(data)
)PY";

// The rows of the UTF-8 text on standard input, as JSON.
const char *const PasteTextReader = R"PY(
import csv, io, json, sys
text = sys.stdin.buffer.read().decode('utf-8-sig')
sys.stdout.write(json.dumps(list(csv.reader(io.StringIO(text, newline=''), delimiter=';'))))
)PY";

// Like Shell, but for a program of choice, with bytes for its standard input. The output comes
// back untrimmed, as it may be file content; a failure is recorded and the caller carries on.
QByteArray RunChecked(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    const TProgramRun run = RunProgram(program, arguments, input);
    EXPECT_EQ(run.ExitCode, 0) << program.toStdString() << ": " << run.Errors.toStdString();
    return run.Output;
}

} // namespace

struct TPasteCase
{
    const char *name;
    // Must be one of the keys in the writer script's table of forms; with another one Python fails
    // on the lookup and the exit code shows it.
    const char *form;
};

class TextImportPasteChain : public ::testing::TestWithParam<TPasteCase>
{
protected:
    // Runs before each case's body, and so ahead of its call to DetectBytesEncoding. It is called
    // once per case, so repeating it must do no harm.
    void SetUp() override { Jorv::System::SetUpEncodingDetectorChsdet(); }
    // The fixture is built anew for each case, so each has its own directory, removed with its
    // files afterwards.
    QTemporaryDir dir;
};

// What a paste does with the bytes it is given: detect their encoding, then the
// delimiter and the decimal separator, then load. The oracle is the text that iconv
// makes of the file in the encoding uchardet names, as Python's csv reads it.
TEST_P(TextImportPasteChain, RowsEqualPythonsReadingOfTheIconvText)
{
    const QString path = dir.filePath(QStringLiteral("paste.csv"));
    RunChecked(QStringLiteral("python3"),
               {QStringLiteral("-c"), QString::fromUtf8(PasteTextWriter), QString::fromLatin1(GetParam().form), path});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Guards against comparing an empty or cut-off file with itself, and leaves enough text for
    // the detectors to work on.
    ASSERT_GT(bytes.size(), 3000);
    const QString charset = QString::fromLatin1(RunChecked(QStringLiteral("uchardet"), {path})).trimmed();
    const QByteArray utf8 = RunChecked(QStringLiteral("iconv"), {QStringLiteral("-f"), charset,
                                                                 QStringLiteral("-t"), QStringLiteral("UTF-8"), path});
    const QJsonArray expected =
        QJsonDocument::fromJson(RunChecked(QStringLiteral("python3"),
                                           {QStringLiteral("-c"), QString::fromUtf8(PasteTextReader)}, utf8))
            .array();
    // The header and 60 records. Quoted line breaks in the remarks do not add to the count.
    ASSERT_EQ(expected.size(), 61) << charset.toStdString();

    const TEncoding encoding = Jorv::System::DetectBytesEncoding(bytes.constData(), int(bytes.size()));
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    const QChar delimiter = DetectDelimiter(stream, &encoding);
    // Detection leaves the stream wherever its sample ended, so it is rewound before each further
    // reading. The order matters as well: the decimal separator can be looked for only once the
    // delimiter is known.
    stream.seek(0);
    const QChar decimal = DetectDecimalSeparator(stream, &encoding, delimiter, true);
    stream.seek(0);
    TDLMemDataSet dataSet;
    dataSet.LoadFromDelimitedText(stream, encoding, delimiter, decimal);
    EXPECT_EQ(delimiter, u';');
    EXPECT_EQ(decimal, u',');

    QStringList header;
    for (const QJsonValue &name : expected.at(0).toArray())
        header << name.toString();
    QStringList fieldNames;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        fieldNames << dataSet.Fields()[i]->FieldName();
    // Stops here if the names differ, since a missing montant field would make the lookup below
    // meaningless.
    ASSERT_EQ(fieldNames, header) << encoding.Name().toStdString();
    // The amounts are numbers now: written back with two decimals and the separator
    // found, they are the text again.
    EXPECT_EQ(dataSet.FieldByName("montant")->DataType(), Jorv::System::ftFloat);
    QList<QStringList> actualRows, expectedRows;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QStringList values;
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            const TField *field = dataSet.Fields()[i];
            // The tenth record's amount is 370,30: it is read as 370.3, written with two decimals
            // as 370.30, and gets its comma back. The empty remarks are loaded as NULL, whose text
            // is empty, as in Python's rows.
            values << (field->DataType() == Jorv::System::ftFloat
                           ? QString::number(field->AsFloat(), 'f', 2).replace(u'.', decimal)
                           : field->AsString());
        }
        actualRows << values;
    }
    // Starts at 1 because row 0 is the header, compared above.
    for (qsizetype row = 1; row < expected.size(); ++row) {
        QStringList values;
        for (const QJsonValue &value : expected.at(row).toArray())
            values << value.toString();
        expectedRows << values;
    }
    EXPECT_EQ(actualRows, expectedRows) << encoding.Name().toStdString();
}

// Utf8 and Windows1252 carry no byte order mark, so there the encoding has to be worked out from
// the bytes themselves.
INSTANTIATE_TEST_SUITE_P(
    Encodings, TextImportPasteChain,
    ::testing::Values(TPasteCase{"Utf8", "utf-8"}, TPasteCase{"Utf8WithBom", "utf-8-bom"},
                      TPasteCase{"Utf16LeWithBom", "utf-16le-bom"}, TPasteCase{"Utf16BeWithBom", "utf-16be-bom"},
                      TPasteCase{"Windows1252", "windows-1252"}),
    [](const ::testing::TestParamInfo<TPasteCase> &info) { return std::string(info.param.name); });

TEST(TDLMemDataSet, BookmarksAreNumbersNeverReused)
{
    TDLMemDataSet dataSet;
    Load(dataSet, "n\n1\n2\n");
    // The cast is unchecked and holds only while the dataset keeps its rows in this class. It is
    // needed to reach CompareBookmarks.
    TDLMemDataSetData *store = static_cast<TDLMemDataSetData *>(dataSet.Recs());
    // A bookmark is four bytes holding a number in the machine's own byte order. Copying them out
    // avoids reading an integer from an address that may not be aligned for it.
    auto number = [](const QByteArray &b) {
        quint32 n = 0;
        std::memcpy(&n, b.constData(), sizeof n);
        return n;
    };
    dataSet.First();
    const QByteArray first = dataSet.Bookmark();
    dataSet.Next();
    const QByteArray second = dataSet.Bookmark();
    ASSERT_EQ(first.size(), 4);
    EXPECT_LT(number(first), number(second));
    dataSet.First();
    dataSet.Delete();
    dataSet.Append();
    dataSet.Fields()[0]->SetAsLargeInt(9);
    dataSet.Post();
    // Taken after Post, when the new row is in the store.
    const QByteArray third = dataSet.Bookmark();
    // A new row never takes the number of one deleted before it.
    EXPECT_GT(number(third), number(second));
    EXPECT_FALSE(dataSet.BookmarkValid(first));
    EXPECT_TRUE(dataSet.BookmarkValid(second));
    EXPECT_TRUE(dataSet.BookmarkValid(third));
    // The second row is found by its number although the deletion has moved it up to first place.
    dataSet.GotoBookmark(second);
    EXPECT_EQ(dataSet.Fields()[0]->AsLargeInt(), 2);
    auto bookmark = [](quint32 n) { return QByteArray(reinterpret_cast<const char *>(&n), 4); };
    EXPECT_EQ(store->CompareBookmarks(bookmark(2), bookmark(10)), -1);
    // An empty bookmark sorts before a real one, from whichever side it is compared.
    EXPECT_EQ(store->CompareBookmarks(QByteArray(), bookmark(1)), -1);
    EXPECT_EQ(store->CompareBookmarks(bookmark(1), QByteArray()), 1);
    // Eight bytes are not the four a bookmark has.
    EXPECT_FALSE(store->BookmarkValid(QByteArray(8, '\0')));
}

TEST(TDLMemDataSet, ASecondLoadReplacesFieldsAndRows)
{
    TDLMemDataSet dataSet;
    Load(dataSet, "a,b\n1,2\n3,4\n5,6\n");
    EXPECT_EQ(dataSet.RecordCount(), 3);
    EXPECT_EQ(dataSet.RecNo(), 1);
    // Differs from the first text in field count, names, types and delimiter, so anything left
    // over from the first load would show. The count must be 1, not 4.
    Load(dataSet, "x;y;z\nq;r;s\n", u';');
    ASSERT_EQ(dataSet.FieldCount(), 3);
    EXPECT_EQ(dataSet.Fields()[2]->FieldName(), u"z");
    EXPECT_EQ(dataSet.RecordCount(), 1);
    EXPECT_TRUE(dataSet.Sortable());
}

#include "TextImportTest.moc"
