// The row commands of the data grid over files the sqlite3 shell made, with the shell,
// Python's csv module and jq reading what the grid wrote: copy, paste, both deletes,
// cell values, and the reader of the grid-data JSON.
#include "Controls/DBGrid.h"
#include "DBGridTestSupport.h"
#include "Data/DataSetData.h"
#include "Data/FieldClasses.h"
#include "Data/MemDataSet.h"
#include "System/Clipboard.h"
#include "System/Platform/JSON.h"

#include <QBuffer>
#include <QClipboard>
#include <QGroupBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "Controls/UI/ViewPanelVcl.h"
#include "UI/ViewFormVcl.h"

using namespace Jorv;
using namespace Jorv::Controls;
using namespace DBGridTestSupport;

namespace {

// A row-command grid shown offscreen over "SQL" on a file of its own.
class TRowGrid
{
public:
    // The order runs from the bottom up: the database is opened before the data set gets it, the
    // data set has its SQL before the source takes it, and the grid has a size before it is
    // attached.
    TRowGrid(const QString &FileName, const QString &SQL)
    {
        // The program's field classes, as its start-up registers them.
        Data::RegisterDataSetFieldClasses();
        Database.SetSQLite3Driver(&GridDriver());
        Database.SetFileName(FileName);
        Database.Open();
        DataSet.SetDatabase(&Database);
        DataSet.SetSQLStr(SQL);
        Source.SetDataSet(&DataSet);
        Grid.resize(600, 300);
        Grid.SetDataSource(&Source);
        // The fields as the data and SQL pages make them.
        CreateDataSetFields(&DataSet, nullptr, {}, false);
        Grid.show();
        // The columns come back through the scheduler's thread, after any fixed number
        // of event-loop turns; a build that came later would clear a test's selection.
        QTest::qWaitFor([this] { return !Grid.Columns().empty(); }, 5000);
        // The columns being there does not mean the queue is empty, so the remaining events get
        // time to run before a test selects anything.
        QTest::qWait(50);
        Settle();
    }
    // The grid is detached before the data set closes, so that closing does not reach a grid that
    // still shows its records.
    ~TRowGrid()
    {
        Grid.SetDataSource(nullptr);
        DataSet.Close();
    }
    // One pass is not enough, since handling an event can post further ones; five passes let such
    // chains run out before the grid's own message loop is served.
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Grid.ProcessMessageLoop();
    }
    // Rows of the view, selected as by Ctrl+click.
    void SelectRows(std::initializer_list<int> Rows)
    {
        // The row numbers are rows of the model, which match record numbers only while the
        // controller's RowOffset is 0. The old selection is cleared first, so an empty list leaves
        // nothing selected.
        QItemSelectionModel *selection = Grid.View()->selectionModel();
        selection->clearSelection();
        for (int row : Rows)
            selection->select(Grid.DataController()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The view shows the record as its top row, scrolled there as the user drags the
    // bar, once the rows are counted; the span moves along when needed.
    void ShowRow(int Record)
    {
        // A record the controller knows already needs no wait. For one further down, scrolling
        // makes sense only after the data set has a valid record count, which may take seconds on
        // the large table.
        if (Record >= Grid.DataController()->KnownRecords()) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return DataSet.ValidRecordCount(); }, 20000));
            Settle();
        }
        Grid.View()->ScrollToRecord(Record);
        Grid.View()->SyncWithDataSet();
        Settle();
    }
    // A click on the record's row, as the user makes it with the modifiers held.
    void Click(int Record, Qt::KeyboardModifiers Modifiers = {})
    {
        // The record is scrolled into view first, because only then does it have a model index and
        // a visible rectangle to click on.
        ShowRow(Record);
        const QModelIndex cell = Grid.View()->IndexOfRecord(Record, 1);
        EXPECT_TRUE(cell.isValid()) << Record;
        // The event is sent to the viewport, as visualRect gives its rectangle in viewport
        // coordinates.
        QTest::mouseClick(Grid.View()->viewport(), Qt::LeftButton, Modifiers,
                          Grid.View()->visualRect(cell).center());
        Settle();
    }
    // Adds a single cell without clearing and without the Rows flag, so repeated calls build up a
    // selection of scattered cells.
    void SelectCell(int Row, int Column)
    {
        Grid.View()->selectionModel()->select(Grid.DataController()->index(Row, Column),
                                              QItemSelectionModel::Select);
    }

    // The declaration order matters: members are destroyed in reverse, so the grid goes first,
    // then the source and the data set, and the database they depend on goes last.
    SQLite3::TDLSQLiteDatabase Database;
    SQLite3::TDLSQLDataSet DataSet;
    System::TDataSource Source;
    TJorvDBGrid Grid;
};

// A missing format fails the test but does not end it, as gtest's fatal ASSERT macros cannot be
// used in a function that returns a value.
QByteArray ClipboardBytes(const QString &Format)
{
    QByteArray bytes;
    EXPECT_TRUE(System::GetClipboardBytes(Format, bytes)) << Format.toStdString();
    return bytes;
}

// Runs the tool, expects exit code 0 and returns its output without surrounding white space, so
// that a result can be compared with a literal such as "3". A text compared with this result has
// to be trimmed too.
QString RunTool(const QString &Program, const QStringList &Arguments, const QByteArray &Input)
{
    const TProgramRun run = RunProgram(Program, Arguments, Input);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// The CSV's rows as Python's csv module reads them, one line each, fields joined by '|'.
QString PythonCsvRows(const QByteArray &Csv)
{
    // The script drops a leading byte order mark and splits the text into lines before parsing, so
    // it suits only data whose fields hold no line breaks. After parsing, differences in quoting
    // and line ends no longer count: "c,d" in quotes comes out as c,d between the bars.
    return RunTool(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import csv,sys\n"
                               "for row in csv.reader(sys.stdin.read().lstrip('\\ufeff').splitlines()):\n"
                               "    print('|'.join(row))")},
               Csv);
}

// Five rows whose ids are one more than their row in the view, so view row 1 is id 2. Each column
// but the key has a NULL somewhere, and the comma in row 3 and the quote in row 4 force CSV
// quoting.
QString PeopleFile(const QTemporaryDir &Folder)
{
    const QString path = Folder.filePath(QStringLiteral("people.db"));
    Shell(path, QStringLiteral("create table t(id integer primary key, name text, n real, b blob);"
                               "insert into t values (1, 'a', 1.5, x'0102'), (2, null, 2.25, x'FF00AA'),"
                               " (3, 'c,d', null, null), (4, 'e\"f', 4.5, x'0A0B'), (5, 'g', 5.5, x'01');"));
    return path;
}

// ---- copy

TEST(JorvDBGridCopy, ThreeSelectedRowsReadAsTheShellShowsThem)
{
    // The folder is declared before the grid, so the grid has closed the file by the time the
    // folder is removed.
    QTemporaryDir folder;
    const QString file = PeopleFile(folder);
    TRowGrid grid(file, QStringLiteral("select * from t"));
    // View rows 1 to 3 are ids 2, 3 and 4, the ids the shell queries below ask for.
    grid.SelectRows({1, 2, 3});
    // As a user's Shift+click leaves it: the last row picked is the current one.
    grid.Grid.View()->selectionModel()->setCurrentIndex(grid.Grid.DataController()->index(3, 0),
                                                        QItemSelectionModel::NoUpdate);
    grid.Settle();
    grid.Grid.CopySelection();

    // The plain text is the TSV form, BLOBs only named.
    const QString tsv = QGuiApplication::clipboard()->text().trimmed();
    // The shell prints a NULL as empty text, and the iif does the same for a NULL BLOB, so both
    // sides show an empty field where there is no value.
    const QString shellTsv = RunTool(QStringLiteral("sqlite3"),
                                 {QStringLiteral("-header"), QStringLiteral("-separator"), QStringLiteral("\t"), file,
                                  QStringLiteral("select id, name, n, iif(b is null, '', '[BLOB_DATA]') as b"
                                                 " from t where id in (2, 3, 4)")},
                                 {});
    QString tsvLines = tsv;
    // QString::replace changes the string it is called on, hence the copy. Only the line ends are
    // evened out; tabs and values have to match exactly.
    EXPECT_EQ(tsvLines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString(), shellTsv.toStdString());

    // "text/csv" as another program reads it.
    const QString shellCsv = RunTool(QStringLiteral("sqlite3"),
                                 {QStringLiteral("-header"), QStringLiteral("-csv"), file,
                                  QStringLiteral("select id, name, n, iif(b is null, '', '(BLOB)') as b"
                                                " from t where id in (2, 3, 4)")},
                                 {});
    // Both texts pass through the same Python reader, so the grid may quote differently from the
    // shell as long as the fields read the same.
    EXPECT_EQ(PythonCsvRows(ClipboardBytes(System::CF_CSV)).toStdString(), PythonCsvRows(shellCsv.toUtf8()).toStdString());

    // The grid-data JSON: three rows, NULLs left out, the BLOB as Base64 of its bytes.
    const QByteArray json = ClipboardBytes(System::CF_JSON_DATASET);
    EXPECT_EQ(RunTool(QStringLiteral("jq"), {QStringLiteral(".rows|length")}, json), QStringLiteral("3"));
    // Id 2 has no name and comes first, hence false, true, true. The next check finds id 3 without
    // its BLOB in the same way.
    EXPECT_EQ(RunTool(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("[.rows[]|has(\"name\")]")}, json),
              QStringLiteral("[false,true,true]"));
    EXPECT_EQ(RunTool(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("[.rows[]|has(\"b\")]")}, json),
              QStringLiteral("[true,false,true]"));
    // With -r jq prints the string without its quotes, which would otherwise reach the Base64
    // decoder. The three bytes FF 00 AA travel as "/wCq" and must come back as FF00AA.
    const QString base64 = RunTool(QStringLiteral("jq"), {QStringLiteral("-r"), QStringLiteral(".rows[0].b")}, json);
    EXPECT_EQ(QByteArray::fromBase64(base64.toLatin1()).toHex().toUpper(),
              Shell(file, QStringLiteral("select hex(b) from t where id = 2")).toLatin1());

    // The copy leaves the rows selected, so copying again gives the same three.
    QTest::qWait(200);
    grid.Settle();
    EXPECT_EQ(grid.Grid.View()->selectionModel()->selectedRows().size(), 3);
}

TEST(JorvDBGridCopy, ExtraNamesFollowEveryFieldAndAMarkerGatesThePaste)
{
    QTemporaryDir folder;
    const QString file = PeopleFile(folder);
    TRowGrid grid(file, QStringLiteral("select id, name from t"));
    grid.SelectRows({0});
    // Both names are fields already and stand in the opposite order. The column list below must
    // still be id, name: nothing doubled and the field order kept.
    const QStringList extra{QStringLiteral("name"), QStringLiteral("id")};
    const QString marker = QStringLiteral("application/x-stelvane-test-marker");
    grid.Grid.CopySelection(marker, &extra);
    const QByteArray json = ClipboardBytes(System::CF_JSON_DATASET);
    EXPECT_EQ(RunTool(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("[.columns[].name]")}, json),
              QStringLiteral("[\"id\",\"name\"]"));
    // The marker is a clipboard format of its own with one zero byte as content; what matters to a
    // paste is that it is there.
    EXPECT_EQ(ClipboardBytes(marker), QByteArray(1, '\0'));

    // A paste that asks for another marker does nothing.
    grid.Grid.PasteData(QStringLiteral("application/x-stelvane-other"), false);
    EXPECT_EQ(Shell(file, QStringLiteral("select count(*) from t")), QStringLiteral("5"));
}

// ---- paste

struct TPasteFixture
{
    // Folder has to stay ahead of File, whose initializer already uses it.
    QTemporaryDir Folder;
    QString File = Folder.filePath(QStringLiteral("paste.db"));
};

TEST(JorvDBGridPaste, CsvWithoutMappingEqualsTheShellsImport)
{
    TPasteFixture fixture;
    const QString csvPath = fixture.Folder.filePath(QStringLiteral("people.csv"));
    // The columns stand in another order than in the table, and the values cover a comma inside
    // quotes, doubled quotes and a character outside ASCII. Pairing by position would put names
    // into id.
    const QByteArray csv = "name,id,city\r\nAnna,1,Graz\r\n\"Bo, Jr.\",2,\"Linz\"\r\n\"Cé \"\"x\"\"\",3,Wels\r\n";
    QFile out(csvPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(csv);
    // Closing writes out what is buffered before the shell opens the file.
    out.close();
    Shell(fixture.File, QStringLiteral("create table p(id integer primary key, name text, note text);"
                                       "create table p_ref(id integer primary key, name text, note text);\n"));
    // The shell's import into p_ref of the same columns (city has no namesake in p).
    Shell(fixture.File, QStringLiteral("create table raw(name, id, city);"));
    // The table raw exists already, so the import would take the header line as data; --skip 1
    // leaves it out. The import pairs columns by position, and the insert that follows picks id
    // and name out by name.
    Shell(fixture.File, QStringLiteral(".import --csv --skip 1 '%1' raw").arg(csvPath));
    Shell(fixture.File, QStringLiteral("insert into p_ref(id, name) select id, name from raw; drop table raw;"));
    System::SetClipboardBytes(System::CF_CSV, csv);

    TRowGrid grid(fixture.File, QStringLiteral("select * from p"));
    grid.Grid.PasteData({}, false);
    EXPECT_EQ(Shell(fixture.File, QStringLiteral("select count(*) from p")), QStringLiteral("3"));
    // EXCEPT lists rows of p that p_ref lacks and treats NULLs as equal, so the unfilled note
    // columns match. Together with the count of 3 and the distinct keys, an empty result means
    // that the tables are the same.
    EXPECT_EQ(Shell(fixture.File, QStringLiteral("select * from p except select * from p_ref")), QString());
    // A paste that succeeds has to close what it opened: neither a transaction nor a savepoint may
    // remain on the connection.
    EXPECT_FALSE(grid.Database.GetInTransaction());
    EXPECT_EQ(grid.Database.SavepointCount(), 0);
}

TEST(JorvDBGridPaste, JsonComesBeforeCsvAndNamesPairWithoutCase)
{
    TPasteFixture fixture;
    Shell(fixture.File, QStringLiteral("create table p(id integer primary key, name text);"));
    auto *data = new QMimeData;
    // The two formats carry different rows, id 7 here and id 8 in the CSV, so the stored row tells
    // which one was read. The column "gone" has no counterpart in the table and must not stop the
    // paste.
    data->setData(System::CF_JSON_DATASET,
                  R"({"columns":[{"name":"ID","type":"LARGEINT","size":0},{"name":"Name","type":"WideString","size":20},
                      {"name":"gone","type":"text","size":0}],
                      "rows":[{"ID":7,"Name":"from json","gone":"x"}]})");
    data->setData(System::CF_CSV, "id,name\r\n8,from csv\r\n");
    // The clipboard takes ownership of the object, which is why the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    TRowGrid grid(fixture.File, QStringLiteral("select * from p"));
    grid.Grid.PasteData({}, false);
    EXPECT_EQ(Shell(fixture.File, QStringLiteral("select id || ':' || name from p")), QStringLiteral("7:from json"));
}

// One JSON value pasted into a BLOB column, and what the table holds then.
struct TBlobPasteCase
{
    // This becomes part of the gtest name, so it may hold only letters and digits and must be
    // unique among the cases.
    const char *Name;
    // It is placed into the document as it stands, so a string value has to bring its own double
    // quotes.
    const char *Value; // JSON text of the value
    // The query appends a colon and the storage type, as in "01:blob". The type tells an empty
    // BLOB, ":blob", from no value, "NULL:null", since hex gives empty text for the former.
    const char *Expected; // the shell's "select iif(b is null, 'NULL', hex(b)) ..."
};

class JorvDBGridBlobPaste : public testing::TestWithParam<TBlobPasteCase>
{
};

TEST_P(JorvDBGridBlobPaste, StoresWhatTheValueStandsFor)
{
    TPasteFixture fixture;
    Shell(fixture.File, QStringLiteral("create table p(id integer primary key, b blob);"));
    // The text is cut open right after the key "b", the case's value goes in between, and the
    // closing brackets complete the document.
    const QByteArray json = QByteArray(R"({"columns":[{"name":"id","type":"integer","size":0},)"
                                       R"({"name":"b","type":"Blob","size":0}],"rows":[{"id":1,"b":)")
                            + GetParam().Value + "}]}";
    System::SetClipboardBytes(System::CF_JSON_DATASET, json);
    TRowGrid grid(fixture.File, QStringLiteral("select * from p"));
    grid.Grid.PasteData({}, false);
    EXPECT_EQ(Shell(fixture.File, QStringLiteral("select iif(b is null, 'NULL', hex(b)) || ':' || typeof(b) from p")),
              QString::fromUtf8(GetParam().Expected));
}

// "abcd" could be plain text, yet its four characters are valid Base64 for the three bytes 69 B7
// 1D, and that reading wins. "not json!" has a space and an exclamation mark, which Base64 lacks,
// and is no JSON either, so nothing is stored.
INSTANTIATE_TEST_SUITE_P(
    Values, JorvDBGridBlobPaste,
    testing::Values(TBlobPasteCase{"EmptyStringIsAnEmptyBlob", R"("")", ":blob"},
                    TBlobPasteCase{"Base64WithTwoPads", R"("AQ==")", "01:blob"},
                    TBlobPasteCase{"Base64LookingTextIsBase64", R"("abcd")", "69B71D:blob"},
                    TBlobPasteCase{"NeitherBase64NorJsonIsNull", R"("not json!")", "NULL:null"},
                    TBlobPasteCase{"JsonNullIsNull", "null", "NULL:null"}),
    [](const testing::TestParamInfo<TBlobPasteCase> &Info) { return std::string(Info.param.Name); });

TEST(JorvDBGridPaste, AJsonObjectInABlobColumnBecomesJsonb)
{
    TPasteFixture fixture;
    Shell(fixture.File, QStringLiteral("create table p(id integer primary key, b blob);"));
    System::SetClipboardBytes(System::CF_JSON_DATASET,
                              R"({"columns":[{"name":"id","type":"integer","size":0},{"name":"b","type":"blob","size":0}],)"
                              R"("rows":[{"id":1,"b":{"k":[1,2,"\u00e9"]}}]})");
    TRowGrid grid(fixture.File, QStringLiteral("select * from p"));
    grid.Grid.PasteData({}, false);
    // Debian's shell predates JSONB: the bundled library reads it back.
    EXPECT_EQ(grid.Database.GetStringValue(QStringLiteral("select typeof(b) || ' ' || (b ->> '$.k[2]') from p")),
              QStringLiteral("blob é"));
    // The second way round: json() turns the BLOB back into text, and element 1 of the array,
    // counted from zero, is 2.
    EXPECT_EQ(grid.Database.GetStringValue(QStringLiteral("select json(b) -> '$.k' ->> '$[1]' from p")),
              QStringLiteral("2"));
    // The flag 8 makes json_valid accept only a BLOB that is strictly well-formed JSONB, so JSON
    // text stored as bytes would give 0.
    EXPECT_EQ(grid.Database.GetStringValue(QStringLiteral("select json_valid(b, 8) from p")), QStringLiteral("1"));
}

TEST(JorvDBGridPaste, WithoutADatabaseAJsonObjectGivesNoBytes)
{
    // The same object goes into a BLOB column and a text column. The BLOB depends on the converter
    // passed in, and its empty result becomes NULL; the memo keeps the object as compact JSON text
    // without needing the converter.
    Data::TDLMemDataSet rows;
    QByteArray json = R"({"columns":[{"name":"b","type":"BLOB","size":0},{"name":"t","type":"Memo","size":0}],)"
                      R"("rows":[{"b":{"k":1},"t":{"k":1}}]})";
    // QBuffer reads from the array it is given a pointer to, so the array has to outlive the
    // stream.
    QBuffer stream(&json);
    stream.open(QIODevice::ReadOnly);
    // The converter of a grid without a database gives nothing.
    LoadFromJSONStream(&rows, stream, [](const QString &) { return QByteArray(); });
    EXPECT_TRUE(rows.FieldByName(QStringLiteral("b"))->IsNull());
    EXPECT_EQ(rows.FieldByName(QStringLiteral("t"))->AsString(), QStringLiteral("{\"k\":1}"));
}

TEST(JorvDBGridPaste, TheJsonReaderRefusesWhatItCannotRead)
{
    // Each call reads into a fresh data set, so no case sees fields or rows of the one before. The
    // text is taken by value because QBuffer needs an array it may write to.
    const auto load = [](QByteArray Json) {
        Data::TDLMemDataSet rows;
        QBuffer stream(&Json);
        stream.open(QIODevice::ReadOnly);
        LoadFromJSONStream(&rows, stream, {});
    };
    // The document has to be an object, so a valid JSON array is refused too.
    EXPECT_THROW(load("[1,2]"), std::exception);
    // A column type the reader does not know is an error, not a column to leave out.
    EXPECT_THROW(load(R"({"columns":[{"name":"a","type":"Money","size":0}]})"), std::exception);
    // The quoted "7" is a string, and the reader does not convert it to the integer the column
    // asks for.
    EXPECT_THROW(load(R"({"columns":[{"name":"a","type":"integer","size":0}],"rows":[{"a":"7"}]})"), std::exception);
    // Dates are not guessed from local forms: day first with dots is refused, while the year-first
    // form with milliseconds in the last case is read.
    EXPECT_THROW(load(R"({"columns":[{"name":"a","type":"date","size":0}],"rows":[{"a":"17.12.2026"}]})"),
                 std::exception);
    EXPECT_THROW(load(R"({"columns":[{"name":"a","type":"integer","size":0}],"rows":[5]})"), std::exception);
    EXPECT_NO_THROW(load(R"({"columns":[{"name":"a","type":"DateTime","size":0}],"rows":[{"a":"2026-12-17 07:30:00.250"}]})"));
}

struct TBase64Case
{
    const char *Text;
    bool Expected;
};

class JorvDBGridLooksLikeBase64 : public testing::TestWithParam<TBase64Case>
{
};

TEST_P(JorvDBGridLooksLikeBase64, Decides)
{
    EXPECT_EQ(LooksLikeBase64(QString::fromUtf8(GetParam().Text)), GetParam().Expected) << GetParam().Text;
}

// Padding needs characters before it and may be at most two signs long, so "==" and "QQ===" fail.
// Line breaks are passed over: "ab+/\r\n09" counts although its six characters are no multiple of
// four. Empty text is not Base64 here, though pasting it stores an empty BLOB.
INSTANTIATE_TEST_SUITE_P(Texts, JorvDBGridLooksLikeBase64,
                         testing::Values(TBase64Case{"", false}, TBase64Case{"==", false},
                                         TBase64Case{"QQ==", true}, TBase64Case{"QQ===", false},
                                         TBase64Case{"ab+/\r\n09", true}, TBase64Case{"a-b", false},
                                         TBase64Case{"{}", false}));

// ---- failures inside the savepoint

// A table whose trigger refuses the third row written to it.
struct TRefusingTable
{
    // Both members are initialized before the constructor's body runs, so the shell call there
    // already has its path.
    QTemporaryDir Folder;
    QString File = Folder.filePath(QStringLiteral("refuse.db"));
    TRefusingTable()
    {
        // The insert trigger hits id 12, the third row PutPasteRows offers, and the update trigger
        // hits id 3, the third row the tests select. RAISE(ABORT) undoes only the failing
        // statement, so removing the earlier writes is left to the savepoint. The table log holds
        // the user's own work in the transaction test.
        Shell(File, QStringLiteral(
                        "create table t(id integer primary key, v text);"
                        "insert into t values (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four');"
                        "create table log(n);"
                        "create trigger refuse_insert before insert on t when new.id = 12"
                        " begin select raise(abort, 'third row refused'); end;"
                        "create trigger refuse_update before update on t when old.id = 3"
                        " begin select raise(abort, 'third cell refused'); end;"));
    }
    // The shell is a connection of its own and sees only committed data, so this shows what the
    // grid really left in the file, such as "1=one 2=two 3=three 4=four".
    QString Rows() const { return Shell(File, QStringLiteral("select group_concat(id || '=' || v, ' ') from t")); }
};

void PutPasteRows()
{
    // Ids 10 and 11 go in without trouble, 12 is refused, and 13 is there to show that nothing
    // after the failure is stored.
    System::SetClipboardBytes(System::CF_CSV, "id,v\r\n10,ten\r\n11,eleven\r\n12,twelve\r\n13,thirteen\r\n");
}

TEST(JorvDBGridSavepoint, AFailedPasteLeavesTheTableAndNoTransaction)
{
    TRefusingTable table;
    const QString before = table.Rows();
    TRowGrid grid(table.File, QStringLiteral("select * from t"));
    PutPasteRows();
    EXPECT_THROW(grid.Grid.PasteData({}, false), std::exception);
    EXPECT_EQ(table.Rows(), before);
    EXPECT_FALSE(grid.Database.GetInTransaction());
    // The failed row must not leave the data set in its insert state, where the next action would
    // try to post it again.
    EXPECT_EQ(grid.DataSet.State(), System::dsBrowse);
    // The grid shows what the shell sees, not the rows that were rolled back.
    grid.Settle();
    // Ids 10 and 11 had been accepted before the failure, so a grid that was not refreshed could
    // still count them.
    EXPECT_EQ(grid.Grid.DataController()->rowCount(), 4);
    EXPECT_EQ(grid.DataSet.RecordCount(), 4);
}

TEST(JorvDBGridSavepoint, InsideTheUsersTransactionOnlyTheSavepointIsUndone)
{
    TRefusingTable table;
    TRowGrid grid(table.File, QStringLiteral("select * from t"));
    // The transaction is opened by hand, as a user would in the SQL page, and the row in log is
    // work done before the paste that must survive it.
    grid.Database.Execute(QStringLiteral("begin"));
    grid.Database.Execute(QStringLiteral("insert into log values ('before')"));
    PutPasteRows();
    EXPECT_THROW(grid.Grid.PasteData({}, false), std::exception);
    // With whole rows selected, the selected field names the column to write. The second failure
    // happens in the same open transaction as the first, so both have to clean up after
    // themselves.
    grid.Grid.SetSelectedField(grid.DataSet.FieldByName(QStringLiteral("v")));
    grid.SelectRows({0, 1, 2});
    EXPECT_THROW(SetSelectedCellValues(&grid.Grid, &grid.Database, System::Variant(QStringLiteral("x"))),
                 std::exception);
    // The user's transaction goes on after both errors; only the savepoints inside it are gone.
    EXPECT_TRUE(grid.Database.GetInTransaction());
    EXPECT_EQ(grid.Database.SavepointCount(), 0);
    // SQLite agrees: a savepoint left open would make this release succeed.
    EXPECT_THROW(grid.Database.Execute(QStringLiteral("release savepoint stelvane_paste_transaction")), std::exception);
    EXPECT_THROW(grid.Database.Execute(QStringLiteral("release savepoint stelvane_set_cells")), std::exception);
    grid.Database.Execute(QStringLiteral("commit"));
    // The commit still works and brings the log row into the file, while the pasted rows and the
    // changed cells are absent.
    EXPECT_EQ(Shell(table.File, QStringLiteral("select group_concat(n) from log")), QStringLiteral("before"));
    EXPECT_EQ(table.Rows(), QStringLiteral("1=one 2=two 3=three 4=four"));
}

TEST(JorvDBGridSavepoint, AFailedThirdCellLeavesTheFirstTwo)
{
    TRefusingTable table;
    TRowGrid grid(table.File, QStringLiteral("select * from t"));
    grid.Grid.SetSelectedField(grid.DataSet.FieldByName(QStringLiteral("v")));
    grid.SelectRows({0, 1, 2});
    EXPECT_THROW(SetSelectedCellValues(&grid.Grid, &grid.Database, System::Variant(QStringLiteral("x"))),
                 std::exception);
    // Id 3's refusal takes the writes to ids 1 and 2 with it, so neither row keeps the x.
    EXPECT_EQ(table.Rows(), QStringLiteral("1=one 2=two 3=three 4=four"));
    EXPECT_FALSE(grid.Database.GetInTransaction());
}

TEST(JorvDBGridCellValues, ARowDeletedElsewhereFailsTheWholeSet)
{
    TRefusingTable table;
    // Leaving out id 3 keeps the update trigger silent, so the failure can come only from the
    // missing row. The view's rows 0 to 2 are then ids 1, 2 and 4.
    TRowGrid grid(table.File, QStringLiteral("select * from t where id <> 3"));
    grid.Grid.SetSelectedField(grid.DataSet.FieldByName(QStringLiteral("v")));
    grid.SelectRows({0, 1, 2});
    // The row goes after the grid has loaded it, so the grid still offers it. An update that finds
    // no row is no error to SQLite; the grid has to treat it as one and undo the rest.
    Shell(table.File, QStringLiteral("delete from t where id = 2"));
    EXPECT_THROW(SetSelectedCellValues(&grid.Grid, &grid.Database, System::Variant(QStringLiteral("x"))),
                 std::exception);
    EXPECT_EQ(table.Rows(), QStringLiteral("1=one 3=three 4=four"));
    EXPECT_FALSE(grid.Database.GetInTransaction());
}

TEST(JorvDBGridCellValues, CellSelectionWritesEverySelectedCellAndNull)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("cells.db"));
    Shell(file, QStringLiteral("create table t(id integer primary key, a, b, c);"
                               "insert into t values (1, 1, 1, 1), (2, 2, 2, 2), (3, 3, 3, 3);"));
    TRowGrid grid(file, QStringLiteral("select * from t"));
    // Cell selection is switched on first, so that the selected cells decide the columns and not
    // the selected field.
    grid.Grid.SetCellSelect(true);
    grid.Grid.View()->selectionModel()->clearSelection();
    // Rows 0 and 2 with columns 1 and 3 are a and c of ids 1 and 3, which leaves gaps in both
    // directions. A range from the first to the last cell would also overwrite b and the middle
    // row.
    for (int row : {0, 2})
        for (int column : {1, 3})
            grid.SelectCell(row, column);
    SetSelectedCellValues(&grid.Grid, &grid.Database, System::Variant::Null());
    // A dash stands for NULL, so "-1-" means that a and c were emptied and b kept its 1, and "222"
    // that the middle row was not touched.
    EXPECT_EQ(Shell(file, QStringLiteral("select group_concat(coalesce(a,'-')||coalesce(b,'-')||coalesce(c,'-'), ' ') from t")),
              QStringLiteral("-1- 222 -3-"));
}

// ---- delete

TEST(JorvDBGridDelete, SelectedRowsGoInOneSavepoint)
{
    QTemporaryDir folder;
    const QString file = PeopleFile(folder);
    TRowGrid grid(file, QStringLiteral("select * from t"));
    // View rows 1 and 3 are ids 2 and 4.
    grid.SelectRows({1, 3});
    grid.Grid.DeleteSelectedRows();
    EXPECT_EQ(Shell(file, QStringLiteral("select group_concat(id) from t")), QStringLiteral("1,3,5"));
    EXPECT_FALSE(grid.Database.GetInTransaction());
    // Without a selection the current row goes.
    grid.SelectRows({});
    // The current record is now id 1, the only one the second delete may take, which leaves 3 and
    // 5.
    grid.DataSet.First();
    grid.Grid.DeleteSelectedRows();
    EXPECT_EQ(Shell(file, QStringLiteral("select group_concat(id) from t")), QStringLiteral("3,5"));
}

TEST(JorvDBGridDelete, RowsDeletedBeforeAFailureStayDeleted)
{
    QTemporaryDir folder;
    const QString file = PeopleFile(folder);
    Shell(file, QStringLiteral("create trigger keep4 before delete on t when old.id = 4"
                               " begin select raise(abort, 'row 4 stays'); end;"));
    TRowGrid grid(file, QStringLiteral("select * from t"));
    // The rows are ids 2, 4 and 5. Id 2 is deleted, the trigger refuses id 4, and id 5 is not
    // deleted after that.
    grid.SelectRows({1, 3, 4});
    EXPECT_THROW(grid.Grid.DeleteSelectedRows(), std::exception);
    // Unlike a failed paste, a failed delete keeps what it has done so far: id 2 stays gone. Even
    // so, no transaction and no savepoint may be left open.
    EXPECT_EQ(Shell(file, QStringLiteral("select group_concat(id) from t")), QStringLiteral("1,3,4,5"));
    EXPECT_FALSE(grid.Database.GetInTransaction());
    EXPECT_EQ(grid.Database.SavepointCount(), 0);
}

TEST(JorvDBGridDelete, ARowDeletedElsewhereStopsTheDelete)
{
    QTemporaryDir folder;
    const QString file = PeopleFile(folder);
    TRowGrid grid(file, QStringLiteral("select * from t"));
    grid.SelectRows({0, 1, 2});
    // Id 1 is deleted, id 2 is no longer there and counts as a failure, and id 3 is therefore
    // kept.
    Shell(file, QStringLiteral("delete from t where id = 2"));
    EXPECT_THROW(grid.Grid.DeleteSelectedRows(), std::exception);
    EXPECT_EQ(Shell(file, QStringLiteral("select group_concat(id) from t")), QStringLiteral("3,4,5"));
    EXPECT_FALSE(grid.Database.GetInTransaction());
}

// The question the next modal dialog asks, answered with Answer.
class TDialogAnswer
{
public:
    // A modal dialog blocks the caller but runs an event loop of its own, in which this timer
    // keeps firing. The object therefore has to exist before the prompt is called and stay alive
    // until it returns.
    explicit TDialogAnswer(int Answer)
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this, Answer] {
            // The cast also gives null when no modal window is open yet, and the next tick simply
            // tries again.
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The texts of all labels are joined without a separator, so the tests look for the
            // question within the result and do not compare the whole.
            for (QLabel *label : dialog->findChildren<QLabel *>())
                Asked += label->text();
            // Ends the dialog with Answer as its result, as if the matching button had been
            // pressed. The timer runs on, so a further dialog in the same scope would be answered
            // too.
            dialog->done(Answer);
        });
        FTimer.start();
    }
    QString Asked;

private:
    // The connection has no context object and lasts as long as the timer; as a member the timer
    // is destroyed with the object its lambda points to.
    QTimer FTimer;
};

TEST(JorvDBGridDelete, TheQuestionCountsTheRowsAndNoKeepsThem)
{
    QTemporaryDir folder;
    const QString file = PeopleFile(folder);
    TRowGrid grid(file, QStringLiteral("select * from t"));
    grid.SelectRows({0, 1, 2, 3, 4});
    {
        // The block ends this answer before the next one is made, so two timers never compete for
        // one dialog.
        TDialogAnswer no(UI::mrNo);
        grid.Grid.PromptDeleteSelectedRows();
        EXPECT_TRUE(no.Asked.contains(QStringLiteral("Delete the 5 selected records?"))) << no.Asked.toStdString();
    }
    EXPECT_EQ(Shell(file, QStringLiteral("select count(*) from t")), QStringLiteral("5"));
    // A single row is asked about in other words, without a number. View row 2 is id 3, the one
    // missing at the end.
    grid.SelectRows({2});
    {
        TDialogAnswer yes(UI::mrYes);
        grid.Grid.PromptDeleteSelectedRows();
        EXPECT_TRUE(yes.Asked.contains(QStringLiteral("Delete record?"))) << yes.Asked.toStdString();
    }
    EXPECT_EQ(Shell(file, QStringLiteral("select group_concat(id) from t")), QStringLiteral("1,2,4,5"));
}

// ---- selections beyond the view's span of rows

// 200,000 rows, ids 1 to 200,000; each test works on a copy of its own.
QString ManyRowsFile(const QTemporaryDir &Folder)
{
    // The folder is static like the path, so the finished file stays until the program ends and
    // the slow filling happens once, on the first call.
    static QTemporaryDir made;
    static const QString source = [] {
        const QString path = made.filePath(QStringLiteral("many.db"));
        Shell(path, QStringLiteral("create table t(id integer primary key, name text);"
                                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 200000)"
                                   " insert into t select i, 'row ' || i from n;"));
        return path;
    }();
    const QString copy = Folder.filePath(QStringLiteral("many.db"));
    // QFile::copy refuses to overwrite, so each caller needs a folder that has no such file yet.
    EXPECT_TRUE(QFile::copy(source, copy));
    return copy;
}

TEST(JorvDBGridSpanSelection, ShiftCtrlEndThenDeleteLeavesNoRow)
{
    QTemporaryDir folder;
    const QString file = ManyRowsFile(folder);
    TRowGrid grid(file, QStringLiteral("select * from t"));
    // The click makes record 0 the start from which Shift extends the selection.
    grid.Click(0);
    grid.Grid.View()->setFocus();
    QTest::keyClick(grid.Grid.View(), Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    grid.Settle();
    // Proves that the view has moved on and the first rows are no longer in the model. The count
    // of 200000 can then not come from the model's rows alone.
    ASSERT_GT(grid.Grid.DataController()->RowOffset(), 0);
    EXPECT_EQ(grid.Grid.GetSelectedCount(), 200000);
    {
        TDialogAnswer yes(UI::mrYes);
        grid.Grid.PromptDeleteSelectedRows();
        EXPECT_TRUE(yes.Asked.contains(QStringLiteral("Delete the 200000 selected records?"))) << yes.Asked.toStdString();
    }
    EXPECT_EQ(Shell(file, QStringLiteral("select count(*) from t")), QStringLiteral("0"));
}

TEST(JorvDBGridSpanSelection, RowsTenTo100010CopyAs100001Rows)
{
    QTemporaryDir folder;
    const QString file = ManyRowsFile(folder);
    TRowGrid grid(file, QStringLiteral("select * from t"));
    grid.Click(10);
    // Both ends count, so the selection holds 100010 - 10 + 1 = 100001 records.
    grid.Click(100010, Qt::ShiftModifier);
    // The row where the selection began has left the model, so the copy has to fetch rows the view
    // does not hold.
    ASSERT_GT(grid.Grid.DataController()->RowOffset(), 10);
    EXPECT_EQ(grid.Grid.GetSelectedCount(), 100001);
    grid.Grid.CopySelection();
    // The CSV as Python reads it: a header and a line per row, ids 11 to 100011.
    const QString summary = RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,sys\n"
                        "rows = list(csv.reader(sys.stdin.read().lstrip('\\ufeff').splitlines()))[1:]\n"
                        "ids = [int(r[0]) for r in rows]\n"
                        "print(len(rows), ids[0], ids[-1], ids == list(range(11, 100012)))")},
        ClipboardBytes(System::CF_CSV));
    EXPECT_EQ(summary, QStringLiteral("100001 11 100011 True"));
}

TEST(JorvDBGridSpanSelection, CtrlClickedRowsInTwoSpansDeleteExactlyThose)
{
    QTemporaryDir folder;
    const QString file = ManyRowsFile(folder);
    TRowGrid grid(file, QStringLiteral("select * from t"));
    // Records are counted from 0 and ids from 1, so the four clicks pick ids 11, 13, 150001 and
    // 150004.
    grid.Click(10);
    grid.Click(12, Qt::ControlModifier);
    grid.Click(150000, Qt::ControlModifier);
    grid.Click(150003, Qt::ControlModifier);
    ASSERT_GT(grid.Grid.DataController()->RowOffset(), 12);
    // Back in the first span, whose rows show their selection again.
    grid.ShowRow(5);
    // The record is turned into a row of the present span first, as the model's row numbers change
    // when the span moves.
    EXPECT_TRUE(grid.Grid.View()->selectionModel()->isRowSelected(grid.Grid.View()->IndexOfRecord(12, 0).row()));
    EXPECT_EQ(grid.Grid.GetSelectedCount(), 4);
    {
        TDialogAnswer yes(UI::mrYes);
        grid.Grid.PromptDeleteSelectedRows();
        EXPECT_TRUE(yes.Asked.contains(QStringLiteral("Delete the 4 selected records?"))) << yes.Asked.toStdString();
    }
    EXPECT_EQ(Shell(file, QStringLiteral("select count(*) from t")), QStringLiteral("199996"));
    // The list holds the four deleted ids and some neighbours, and the query returns those that
    // are gone. A delete that was off by one would show 10, 12, 14 or 150002 here.
    EXPECT_EQ(Shell(file, QStringLiteral("select group_concat(i) from (select 10 i union all select 11 union all"
                                         " select 12 union all select 13 union all select 14 union all"
                                         " select 150001 union all select 150002 union all select 150004)"
                                         " where i not in (select id from t)")),
              QStringLiteral("11,13,150001,150004"));
}

// ---- fields of the pages

TEST(JorvDBGridFields, AnOrderNamingADroppedColumnShowsAllAndRecNoComesFirst)
{
    QTemporaryDir folder;
    const QString file = PeopleFile(folder);
    TRowGrid grid(file, QStringLiteral("select id, name from t"));
    // One unknown name makes the whole order void: otherwise only name would be shown, or it would
    // come first.
    const QStringList order{QStringLiteral("name"), QStringLiteral("dropped")};
    CreateDataSetFields(&grid.DataSet, &order, {}, false);
    // A fatal check, as the lines below index into the fields and would read past the end if there
    // were fewer.
    ASSERT_EQ(grid.DataSet.FieldCount(), 2);
    EXPECT_EQ(grid.DataSet.Fields()[0]->FieldName(), QStringLiteral("id"));

    // The key column id is among the fields already and is not added twice, so the three are
    // RecNo, id and name.
    CreateDataSetFields(&grid.DataSet, nullptr, QStringLiteral("id"), true);
    ASSERT_EQ(grid.DataSet.FieldCount(), 3);
    EXPECT_TRUE(Data::IsRecNoField(grid.DataSet.Fields()[0]));
    EXPECT_EQ(grid.DataSet.Fields()[0]->DisplayLabel(), QStringLiteral("RecNo"));

    const QStringList kept{QStringLiteral("name")};
    CreateDataSetFields(&grid.DataSet, &kept, QStringLiteral("id"), false);
    ASSERT_EQ(grid.DataSet.FieldCount(), 2);
    EXPECT_EQ(grid.DataSet.Fields()[0]->FieldName(), QStringLiteral("name"));
    // The extra key column is there, hidden.
    EXPECT_FALSE(grid.DataSet.Fields()[1]->Visible());
    // Rebuilding the fields three times has to leave the data set open.
    EXPECT_TRUE(grid.DataSet.Active());
}

// ---- lookups

TEST(JorvDBGridLookups, GridsAreCountedPerViewPanel)
{
    // The panel is on the stack and owns all the widgets below through their parents, so none is
    // deleted by hand.
    UI::TViewPanel panel;
    auto *layout = new QVBoxLayout(&panel);
    auto *first = new QGroupBox(&panel);
    auto *second = new QGroupBox(&panel);
    layout->addWidget(first);
    layout->addWidget(second);
    auto *grid1 = new TJorvDBGrid(first);
    new QVBoxLayout(first);
    first->layout()->addWidget(grid1);
    EXPECT_FALSE(GroupHasSeveralGrids(grid1));
    // The second grid sits in another group box and in no layout, yet the first now counts as one
    // of several: what matters is the common view panel, found through the parents.
    auto *grid2 = new TJorvDBGrid(second);
    EXPECT_TRUE(GroupHasSeveralGrids(grid1));
    EXPECT_EQ(FindGridGroupBox(grid2), second);
    EXPECT_EQ(FindEnclosingViewPanel(grid2), &panel);
    EXPECT_EQ(FindFirstDataGrid(&panel), grid1);
    EXPECT_EQ(CountDataGrids(&panel, 5), 2);
}

TEST(JorvDBGridLookups, TheCellEditorIsActiveOnlyWhileItHasTheFocus)
{
    QTemporaryDir folder;
    const QString file = PeopleFile(folder);
    TRowGrid grid(file, QStringLiteral("select * from t"));
    // Qt gives the keyboard focus only to widgets of the active window, so without this the focus
    // checks below would mean nothing.
    grid.Grid.activateWindow();
    grid.Grid.View()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(IsGridCellEditorActive());
    const QModelIndex cell = grid.Grid.DataController()->index(0, 1);
    grid.Grid.View()->setCurrentIndex(cell);
    grid.Grid.View()->edit(cell);
    QApplication::processEvents();
    // The view creates its editors as children of the viewport, so the line edit is looked for
    // there once edit() has opened it.
    auto *editor = grid.Grid.View()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // The focus is set outright, so the result does not depend on whether opening the editor has
    // moved it there already.
    editor->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(IsGridCellEditorActive());
}

} // namespace
