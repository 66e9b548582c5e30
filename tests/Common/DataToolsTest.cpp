/*
 * Checks how result sets are turned into text, as a table or as one block a record, and how the
 * kind of a BLOB is told from its bytes. The database and the files behind it are built once, on
 * first use, and shared by the tests of the process, so results.db must stay as it was made; the
 * test that writes uses a database of its own beside it. A dataset test opens its query through
 * the fixture, renders the open dataset into lines and compares them with literal text or with
 * what the sqlite3 shell answers about the same file. The last test needs no database and checks
 * only the bounds of an in-memory table.
 */
#include "Common/DataTools.h"

#include "BuildTree.h"
#include "OpenDatabasesTestSupport.h"
#include "ProgramRun.h"
#include "Data/DataSetUtils.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Stelvane;
using Jorv::SQLite3::TDLSQLDataSet;
using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::System::TField;

namespace {

// Files of the kinds a BLOB may hold, made by the tools that make them for real, and
// one database that holds them beside numbers, texts and NULLs; Debian's sqlite3 shell
// made the database and answers what it holds.
class DataToolsFiles
{
public:
    // The order matters: the picture, the archives and the inner database must be on disk before
    // the last shell call, whose readfile() copies them into column b and would give NULL for a
    // file that is not there.
    DataToolsFiles()
    {
        // A tool that fails is reported without stopping the constructor, so the later steps still
        // run and the tests that need its file fail as well.
        const auto run = [](const QString &program, const QStringList &arguments) {
            const TProgramRun result = RunProgram(program, arguments);
            EXPECT_EQ(result.ExitCode, 0) << program.toStdString() << ": " << result.Errors.toStdString();
        };
        run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("7x5"), QStringLiteral("xc:red"),
                                        Path("picture.png")});
        QFile text(Path("text.txt"));
        text.open(QIODevice::WriteOnly);
        text.write(QByteArray(3000, 'a'));
        text.close();
        // With -k gzip keeps text.txt and writes text.txt.gz beside it, the file that goes into
        // the second row.
        run(QStringLiteral("gzip"), {QStringLiteral("-k"), Path("text.txt")});
        run(QStringLiteral("python3"),
            {QStringLiteral("-c"), QStringLiteral("import zipfile,sys\n"
                                                  "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('a.txt', 'hello')"),
             Path("archive.zip")});
        OpenDatabasesTestSupport::SqliteShell(Path("inner.db"), QStringLiteral("create table x(a); insert into x values(1);"));
        // The tests count on these seven rows in this order: four BLOBs from files, ten plain
        // bytes, an empty BLOB and a NULL. The single arg() call with five values fills all the
        // places in one pass, so a path that happened to hold a percent sign and a digit would not
        // be filled in again.
        OpenDatabasesTestSupport::SqliteShell(
            Database(),
            QStringLiteral(
                "create table t(id integer, r real, s text, n integer, b blob);"
                "insert into t values(1, 3.25, 'plain', 7, readfile('%1'));"
                "insert into t values(-42, -0.5, 'two' || char(10) || 'lines' || char(10) || '  indented', null, readfile('%2'));"
                "insert into t values(123456789012, 1000000.125, '%3', 0, readfile('%4'));"
                "insert into t values(null, null, null, null, readfile('%5'));"
                "insert into t values(5, 0.75, '', 1, x'00112233445566778899');"
                "insert into t values(6, 2.5, 'x', 2, x'');"
                "insert into t values(7, 1.5, 'y', 3, null);")
                .arg(Path("picture.png"), Path("text.txt.gz"), QString(200, u'w'), Path("archive.zip"),
                     Path("inner.db")));
    }

    QString Path(const char *name) const { return FFolder.filePath(QString::fromLatin1(name)); }
    QString Database() const { return Path("results.db"); }

private:
    // Removes the folder with everything in it when the object is destroyed, which for the shared
    // instance is at the end of the process.
    QTemporaryDir FFolder;
};

// The local static delays the external tools until a test first asks for a file, and later calls
// get the same object.
DataToolsFiles &DataToolsFixtureFiles()
{
    static DataToolsFiles files;
    return files;
}

// Debian's own library (SQLite 3.40, without JSONB), loaded from a private copy.
Jorv::SQLite3::TSQLite3Driver &DebianDriver()
{
    // Constructed before the driver and therefore destroyed after it, so the driver is gone by the
    // time the folder with its library file is removed.
    static QTemporaryDir folder;
    static std::unique_ptr<Jorv::SQLite3::TSQLite3Driver> driver;
    // Loading is tried once. The pointer is set even when the load fails, so the failure is
    // reported on the first call only and later callers get that same driver.
    if (!driver) {
        const QString copy = folder.filePath(QStringLiteral("libsqlite3-debian.so"));
        QFile::copy(QStringLiteral("/lib/x86_64-linux-gnu/libsqlite3.so.0"), copy);
        driver = std::make_unique<Jorv::SQLite3::TSQLite3Driver>();
        if (!driver->sqlite3drv_load_library(copy))
            ADD_FAILURE() << "cannot load Debian's libsqlite3";
    }
    return *driver;
}

// A dataset that says no value was loaded in full, as a windowed result does for the
// values it keeps out of its window.
class PartlyLoadedDataSet : public TDLSQLDataSet
{
public:
    bool HasFullData(TField *) override { return false; }
};

class DataToolsTest : public testing::Test
{
protected:
    // An empty file name means the shared results.db. The returned pointer is not an owning one:
    // ds keeps the dataset, and the next Open or TearDown ends its life. DataSet must derive from
    // TDLSQLDataSet to fit into ds, which is how a test puts in a subclass with other behaviour.
    template <class DataSet = TDLSQLDataSet>
    DataSet *Open(const QString &sql, bool debianLibrary = false, const QString &file = {})
    {
        db = std::make_unique<TDLSQLiteDatabase>();
        db->SetSQLite3Driver(debianLibrary ? &DebianDriver() : &OpenDatabasesTestSupport::ProcessDriver());
        db->SetFileName(file.isEmpty() ? DataToolsFixtureFiles().Database() : file);
        db->Open();
        auto *dataSet = new DataSet;
        ds.reset(dataSet);
        ds->SetDatabase(db.get());
        ds->SetSQLStr(sql);
        ds->Open();
        return dataSet;
    }
    void TearDown() override
    {
        // The dataset is let go before the database it was attached to.
        ds.reset();
        db.reset();
    }
    // Asks a separate process about the shared database, so an expected value does not come from
    // the code under test.
    QString Shell(const QString &sql) { return OpenDatabasesTestSupport::SqliteShell(DataToolsFixtureFiles().Database(), sql); }

    std::unique_ptr<TDLSQLiteDatabase> db;
    std::unique_ptr<TDLSQLDataSet> ds;
};

// The table layout against the shell's own cells: every text cell is the shell's value
// after the one-line summary, every BLOB its kind and the shell's length of it.
TEST_F(DataToolsTest, TableLayoutCellsAreTheShellsValuesInFixedColumns)
{
    Open(QStringLiteral("select id, r, s, n, b from t"));
    QStringList lines;
    DataSetToStrings(ds.get(), lines, 1048576, {}, false);

    // The second row holds line breaks inside its text, so rows are parted by the character 0x1e
    // instead of a newline. NULLs are printed as (null), the same word the layout uses, so they
    // need no special case below.
    const TProgramRun cli = RunProgram(
        QStringLiteral("sqlite3"), {QStringLiteral("-separator"), QStringLiteral("|"), QStringLiteral("-newline"),
                                    QStringLiteral("\x1e"), QStringLiteral("-nullvalue"), QStringLiteral("(null)"),
                                    DataToolsFixtureFiles().Database(), QStringLiteral("select id, r, s, n from t")});
    ASSERT_EQ(cli.ExitCode, 0) << cli.Errors.toStdString();
    QStringList rows = QString::fromUtf8(cli.Output).split(u'\x1e');
    // The shell also writes the separator after the last row, which leaves an empty piece at the
    // end. No real row can be lost here, since even a row of empty values has its three column
    // separators.
    rows.removeAll(QString());
    // The -1 stands for a NULL, which keeps it apart from the empty BLOB in the sixth row with its
    // length of 0.
    const QStringList lengths = Shell(QStringLiteral("select ifnull(length(b), -1) from t")).split(u'\n');
    const QStringList kinds = {QStringLiteral("PNG"),  QStringLiteral("GZIP"), QStringLiteral("ZIP"),
                               QStringLiteral("SQLite database"), QStringLiteral("blob"), QStringLiteral("blob"),
                               QString()};
    ASSERT_EQ(rows.size(), 7);
    ASSERT_EQ(lines.size(), 2 + rows.size());

    // The separator line says how wide each column is.
    const QStringList dashes = lines[1].split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(dashes.size(), 5);
    // Each column starts one space after the end of the one before. Widths of 2 and 5 give starts
    // of 0, 3 and 9; the last entry is not a column but the length of a whole line, as a space
    // follows the last column too.
    QList<int> starts{0};
    for (const QString &run : dashes) {
        EXPECT_EQ(run, QString(run.size(), u'-'));
        starts.append(starts.last() + int(run.size()) + 1);
    }
    const auto cell = [&](const QString &line, int col) {
        return line.mid(starts[col], dashes[col].size());
    };
    EXPECT_EQ(cell(lines[0], 0), QStringLiteral("id").rightJustified(dashes[0].size())) << "numbers align right";
    EXPECT_EQ(cell(lines[0], 2), QStringLiteral("s").leftJustified(dashes[2].size())) << "texts align left";
    for (const QString &line : lines) {
        EXPECT_TRUE(line.endsWith(u' ')) << line.toStdString();
        EXPECT_EQ(line.size(), starts.last()) << line.toStdString();
    }
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList values = rows[row].split(u'|');
        ASSERT_EQ(values.size(), 4);
        const QString &line = lines[2 + row];
        for (int col = 0; col < 4; ++col) {
            // Line breaks and long texts are folded by the same summary function the cells are
            // expected to follow, with a limit of 60 characters. Cells are trimmed first, because
            // padding is on the left for numbers and on the right for texts.
            const QString expected = Jorv::Data::SingleLineSummary(values[col], 60);
            EXPECT_EQ(cell(line, col).trimmed(), expected) << "row " << row << " column " << col;
        }
        // The fifth row gives (blob, 10 bytes), the sixth (blob, 0 bytes) and the seventh (null),
        // so an empty BLOB is not mistaken for a missing one.
        const QString blob = lengths[row] == QStringLiteral("-1")
                                 ? QStringLiteral("(null)")
                                 : QStringLiteral("(%1, %2 bytes)").arg(kinds[row], lengths[row]);
        EXPECT_EQ(cell(line, 4).trimmed(), blob) << "row " << row;
    }
    EXPECT_EQ(cell(lines[4], 2).trimmed().size(), 60);
    EXPECT_TRUE(cell(lines[4], 2).trimmed().endsWith(QStringLiteral("...")));
}

// The kinds by the first bytes of values made by the real tools, and the texts of
// values that are none of them.
struct BlobCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char *Name;
    const char *File; // or null for Bytes
    QByteArray Bytes;
    const char *Kind;
};

// The parameters are built before any test runs. A case therefore carries a file name and not the
// file's bytes, and the tools run only once a test body reads the file.
class BlobKindTest : public testing::TestWithParam<BlobCase>
{
};

// If the file cannot be opened the expectation records it and the result is an empty array, so the
// caller's comparison still runs.
QByteArray FileBytes(const char *name)
{
    QFile file(DataToolsFixtureFiles().Path(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

TEST_P(BlobKindTest, FirstBytesGiveTheKind)
{
    const BlobCase &c = GetParam();
    EXPECT_EQ(BlobKind(c.File ? FileBytes(c.File) : c.Bytes), QString::fromLatin1(c.Kind));
}

// A QByteArray made from a literal ends at its first zero byte, so the Mp3 case holds four bytes,
// ID3 and 0x04. SQLiteWithoutItsZero has the right 15 characters but an exclamation mark where a
// real header has its zero, and OneByteOfGzip has only the first of gzip's two signature bytes;
// neither may be taken for the real kind.
INSTANTIATE_TEST_SUITE_P(
    Signatures, BlobKindTest,
    testing::Values(BlobCase{"Png", "picture.png", {}, "PNG"},
                    BlobCase{"Gzip", "text.txt.gz", {}, "GZIP"},
                    BlobCase{"Zip", "archive.zip", {}, "ZIP"},
                    BlobCase{"SQLite", "inner.db", {}, "SQLite database"},
                    BlobCase{"Pdf", nullptr, QByteArray("%PDF-1.7\n"), "PDF"},
                    BlobCase{"Rtf", nullptr, QByteArray("{\\rtf1 hello}"), "RTF"},
                    BlobCase{"Mp3", nullptr, QByteArray("ID3\x04\x00"), "MP3"},
                    BlobCase{"SQLiteWithoutItsZero", nullptr, QByteArray("SQLite format 3!"), ""},
                    BlobCase{"OneByteOfGzip", nullptr, QByteArray("\x1f"), ""},
                    BlobCase{"Empty", nullptr, QByteArray(), ""}),
    [](const testing::TestParamInfo<BlobCase> &info) { return std::string(info.param.Name); });

TEST_F(DataToolsTest, ValuesNotLoadedInFullReadAsBlob)
{
    Open<PartlyLoadedDataSet>(QStringLiteral("select b from t"));
    // The dataset stands on the first row, whose value is a PNG, yet neither kind nor length is
    // given: both would be drawn from a value that may be incomplete.
    EXPECT_EQ(FieldText(ds->Fields()[0], ftmTable), QStringLiteral("(blob)"));
}

// JSONB is shown as its JSON only where the connection's library reads JSONB: the
// bundled library indents it in the record layout, Debian's 3.40 shows bytes.
TEST_F(DataToolsTest, JsonbShowsAsIndentedJsonThroughTheBundledLibraryOnly)
{
    // Lies in the same temporary folder as results.db, so it is removed with it and the shared
    // database stays unchanged.
    const QString file = QDir(QFileInfo(DataToolsFixtureFiles().Database()).absolutePath()).filePath(QStringLiteral("jsonb.db"));
    OpenDatabasesTestSupport::SqliteShell(file, QStringLiteral("create table if not exists j(v)"));
    {
        // The query itself is of no interest; it is there to get a connection through the bundled
        // library, since Debian's has no jsonb() to write the row with.
        Open(QStringLiteral("select 1"), false, file);
        db->Execute(QStringLiteral("create table if not exists j(v)"));
        // The file outlives the test, so a repeated run in the same process would otherwise find a
        // second row.
        db->Execute(QStringLiteral("delete from j"));
        db->Execute(QStringLiteral("insert into j values(jsonb('{\"a\":[1,2]}'))"));
    }
    Open(QStringLiteral("select v from j"), false, file);
    QStringList lines;
    DataSetToStrings(ds.get(), lines, 1048576, {}, true);
    // The label v and two spaces make a margin of 3. Each level of the JSON adds two more, so the
    // key starts after 5 spaces and the numbers after 7.
    const QStringList expected = {QStringLiteral("-[ 1 ]").leftJustified(60, u'-'),
                                  QStringLiteral("v  {"),
                                  QStringLiteral("     \"a\": ["),
                                  QStringLiteral("       1,"),
                                  QStringLiteral("       2"),
                                  QStringLiteral("     ]"),
                                  QStringLiteral("   }")};
    EXPECT_EQ(lines, expected);

    const QString length = OpenDatabasesTestSupport::SqliteShell(file, QStringLiteral("select length(v) from j"));
    Open(QStringLiteral("select v from j"), true, file);
    DataSetToStrings(ds.get(), lines, 1048576, {}, true);
    // The same list is passed again and must hold only the new text: the record's heading and one
    // line for v.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("v  (blob, %1 bytes)").arg(length));
}

// One block a record: labels padded to the widest, further lines of a value under the
// first, an empty line of a value without the label's padding.
TEST_F(DataToolsTest, RecordLayoutPutsEachValueLineUnderItsLabel)
{
    Open(QStringLiteral("select id, s as long_label, b from t where id = -42 or id = 5"));
    QStringList lines;
    QStringList messages;
    DataSetToStrings(ds.get(), lines, 1048576, [&](const QString &m) { messages.append(m); }, true);
    const QString gzipLength = Shell(QStringLiteral("select length(b) from t where id = -42"));
    // The widest label, long_label, has 10 characters, so values start after 12. The third line of
    // the text brings two spaces of its own and starts after 14. The empty text in the second
    // record leaves the bare label with no spaces behind it.
    const QStringList expected = {
        QStringLiteral("-[ 1 ]").leftJustified(60, u'-'),
        QStringLiteral("id          -42"),
        QStringLiteral("long_label  two"),
        QStringLiteral("            lines"),
        QStringLiteral("              indented"),
        QStringLiteral("b           (GZIP, %1 bytes)").arg(gzipLength),
        QStringLiteral("-[ 2 ]").leftJustified(60, u'-'),
        QStringLiteral("id          5"),
        QStringLiteral("long_label"),
        QStringLiteral("b           (blob, 10 bytes)"),
    };
    EXPECT_EQ(lines, expected);
    // Two records give a single progress message, with the total.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Generated 2 records...")});
}

// A result over the limit stops after the record that passed it and says so; under the
// limit nothing is cut.
class DataToolsLimitTest : public DataToolsTest, public testing::WithParamInterface<bool>
{
};

// Runs once for each layout. The text column alone comes to 40,000 times 50, or 2,000,000 bytes,
// which is over the first limit of 1,048,576 and far below the second of 104,857,600.
TEST_P(DataToolsLimitTest, ABigResultEndsWithTheMemoryLimitNote)
{
    const bool byRecords = GetParam();
    // 2 MB of text: 40,000 rows of 50 characters.
    Open(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where x < 40000) "
                        "select x, printf('%050d', x) as s from c"));
    QStringList lines;
    DataSetToStrings(ds.get(), lines, 1048576, {}, byRecords);
    // Stops here on a short result, as the position counted back from the end would otherwise be
    // negative.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{QString(), QString(),
                           QStringLiteral("Could not load all records: memory limit of 1048576 bytes reached.")}));
    // A record takes three lines, its heading, x and s, so a full result would have 120,000 lines
    // against 40,000 rows in the table layout.
    EXPECT_LT(lines.size(), byRecords ? 3 * 40000 : 40000);

    // The second pass over the same open dataset must yield every row again, although the first
    // one stopped partway: rendering starts from the first record wherever the dataset stands.
    DataSetToStrings(ds.get(), lines, 100 * 1048576, {}, byRecords);
    EXPECT_EQ(lines.size(), byRecords ? 3 * 40000 : 2 + 40000);
    EXPECT_EQ(ds->RecNo(), 1) << "back at the first record";
}

INSTANTIATE_TEST_SUITE_P(Layouts, DataToolsLimitTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Records" : "Table");
                         });

TEST_F(DataToolsTest, ShowDataSetAsTextFillsTheBoxWithTheCaretAtTheStart)
{
    Open(QStringLiteral("select id, s from t where id = 1"));
    QPlainTextEdit edit;
    // Text from before the call, which must be replaced and not added to.
    edit.setPlainText(QStringLiteral("old"));
    ShowDataSetAsText(ds.get(), &edit, 1048576, {}, false);
    // The column id is 2 wide because of its header, with the number 1 moved right, and s is 5
    // wide because of the value plain. Each line keeps the space after its last column.
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("id s     \n-- ----- \n 1 plain "));
    EXPECT_EQ(edit.textCursor().position(), 0);
    EXPECT_FALSE(edit.textCursor().hasSelection());

    ds->Close();
    // The list starts with a line in it to show that a closed dataset clears the list instead of
    // leaving it untouched.
    QStringList lines{QStringLiteral("stale")};
    DataSetToStrings(ds.get(), lines, 1048576, {}, false);
    EXPECT_TRUE(lines.isEmpty()) << "a closed dataset gives nothing";
}

// The first index is the column, fixed at 2 by the constructor, and the second is the row. Writing
// to row 2 of an empty table makes three rows, and cells never set read as empty. Reading does not
// add rows: row 3 raises. The last count shows that the refused calls left the table at its size.
TEST(DataSetDataTest, CellsOutsideTheTableRaiseInEveryBuild)
{
    TDataSetData data(2);
    data.SetValues(1, 2, QStringLiteral("c"));
    EXPECT_EQ(data.Count(), 3);
    EXPECT_EQ(data.GetValues(1, 2), QStringLiteral("c"));
    EXPECT_EQ(data.GetValues(0, 0), QString());
    EXPECT_THROW(data.SetValues(2, 0, {}), Jorv::System::EAssertionFailed);
    EXPECT_THROW(data.SetValues(-1, 0, {}), Jorv::System::EAssertionFailed);
    EXPECT_THROW(data.SetValues(0, -1, {}), Jorv::System::EAssertionFailed);
    EXPECT_THROW(data.GetValues(0, 3), Jorv::System::EAssertionFailed);
    EXPECT_THROW(data.GetValues(2, 0), Jorv::System::EAssertionFailed);
    EXPECT_EQ(data.Count(), 3);
}

} // namespace
