// The table dataset: the tables it creates, empties and drops, judged by what SQLite
// itself reports of the file in Debian's shell, and the rows it selects, judged by the
// same select run in the shell.
#include "DatabaseTestSupport.h"
#include "SharedFixture.h"

#include "Data/SQLite3/CursorPager.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "Data/SQLite3/Table.h"

#include "System/Platform/DataLink.h"

#include <QLocale>
#include <QTemporaryDir>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace DatabaseTestSupport;

namespace {

// Drives TDLTable over an open connection and compares the tables it creates and the rows it
// selects or stores mainly with what the sqlite3 shell reports of the same file. Shell output is
// trimmed text, and TableRows prints the dataset in the same bar-separated form, so both sides
// compare as strings. A table gets its database, name, order and master link before Open, and a
// master is opened before its detail. The select and master-detail tests share two files, each
// made on first use and kept for the process, so they must leave the stored rows alone. The paging
// test uses a large file that outlives the run.
QString TableCliOutput(const QString &File, const QString &SQL)
{
    const auto run = Cli(File, SQL);
    EXPECT_EQ(run.ExitCode, 0) << SQL.toStdString() << ": " << run.Errors.toStdString();
    return run.Output.trimmed();
}

// name|type|notnull|pk of each column as SQLite reads the table's DDL.
QString TableCliColumns(const QString &File, const QString &Table)
{
    // Line breaks become spaces so that a whole table fits in one literal. A column without a type
    // leaves its part empty, as in anything||0|0. notnull is quoted because it is also an SQL
    // operator.
    return TableCliOutput(File, QStringLiteral("select name, type, \"notnull\", pk from "
                                               "pragma_table_info('%1');")
                                    .arg(Table))
        .replace(u'\n', u' ');
}

// A field definition of each kind of type the table can create a column for, a rowid
// definition that no field backs (so no column), a primary key and an index with a
// case-insensitive and a descending column.
void TableAddDefs(TDLTable &Table)
{
    TFieldDefs &defs = Table.FieldDefs();
    defs.Add(QStringLiteral("rowid"), ftLargeint);
    // The last argument makes the field required, which SQLite reports as notnull 1; the other
    // fields leave it out and report 0.
    defs.Add(QStringLiteral("id"), ftInteger, 0, true);
    defs.Add(QStringLiteral("flag"), ftBoolean);
    defs.Add(QStringLiteral("amount"), ftCurrency);
    defs.Add(QStringLiteral("ratio"), ftFloat);
    defs.Add(QStringLiteral("born"), ftDateTime);
    // The size shows up just under the sized style, as TEXT(40); the other styles write plain
    // TEXT.
    defs.Add(QStringLiteral("title"), ftWideString, 40);
    defs.Add(QStringLiteral("notes"), ftWideMemo);
    defs.Add(QStringLiteral("data"), ftBlob);
    defs.Add(QStringLiteral("uid"), ftGuid);
    defs.Add(QStringLiteral("anything"), ftVariant);
    TIndexDefs &indexes = Table.IndexDefs();
    // The primary key is an index definition without a name. It must end up as the column's pk
    // flag, so id is expected as id|INTEGER|1|1.
    indexes.Add(QString(), QStringLiteral("id"), ixPrimary | ixUnique);
    // Fields are separated by semicolons. The two calls below pick their fields by name from this
    // list, so title alone gets NOCASE and ratio alone is descending.
    TIndexDef *byTitle = indexes.Add(QStringLiteral("by_title"), QStringLiteral("title;ratio"), {});
    byTitle->SetCaseInsFields(QStringLiteral("title"));
    byTitle->SetDescFields(QStringLiteral("ratio"));
}
} // namespace

struct TTableCreateCase
{
    const char *Name;
    TDLColumnTypeStyle Style;
    const char *Columns; // as TableCliColumns gives them
    // Whether the table itself is STRICT, not just its type names: it decides if a value of the
    // wrong type is refused.
    bool Strict;
};

class TableCreate : public ::testing::TestWithParam<TTableCreateCase>
{
};

TEST_P(TableCreate, WritesTheColumnTypesAndIndexesSQLiteReadsBack)
{
    const TTableCreateCase &c = GetParam();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("t.db"));
    TableCliOutput(file, QStringLiteral("pragma user_version = 1;"));
    auto db = NewConnection(file);
    db->Open();
    // Declared after db and therefore destroyed before the connection it points to.
    TDLTable table;
    table.SetDatabase(db.get());
    table.SetTableName(QStringLiteral("x"));
    table.SetColumnTypeStyle(c.Style);
    TableAddDefs(table);
    table.CreateTable();
    db->Close();

    // Used just in failure messages, to show the DDL that was written.
    const QString schema = TableCliOutput(file, QStringLiteral(".schema x"));
    EXPECT_EQ(TableCliColumns(file, QStringLiteral("x")), QString::fromLatin1(c.Columns)) << schema.toStdString();
    EXPECT_EQ(TableCliOutput(file, QStringLiteral("select strict from pragma_table_list where name = 'x';")),
              c.Strict ? u"1" : u"0")
        << schema.toStdString();
    // The key filter leaves out the rowid that SQLite appends to the index's columns. What remains
    // is title, ascending with NOCASE, and ratio, descending with BINARY.
    EXPECT_EQ(TableCliOutput(file, QStringLiteral("select name, desc, coll from "
                                                  "pragma_index_xinfo('by_title') where key;"))
                  .replace(u'\n', u' '),
              u"title|0|NOCASE ratio|1|BINARY")
        << schema.toStdString();
    // The id satisfies NOT NULL, so the text in ratio is the one thing that can be refused. An
    // ordinary table keeps 'abc' as text in a REAL or FLOAT column, while a STRICT table reports
    // an error.
    const auto wrongType = Cli(file, QStringLiteral("insert into x(id, ratio) values (1, 'abc');"));
    if (c.Strict) {
        EXPECT_NE(wrongType.ExitCode, 0);
        EXPECT_TRUE(wrongType.Errors.contains(u"cannot store TEXT value in REAL column"))
            << wrongType.Errors.toStdString();
    } else {
        EXPECT_EQ(wrongType.ExitCode, 0) << wrongType.Errors.toStdString();
    }
}

// The two strict styles differ in the last column alone. Outside a STRICT table, ANY would give
// numeric affinity and turn the text '007' into 7, so that style leaves the column untyped.
INSTANTIATE_TEST_SUITE_P(
    Styles, TableCreate,
    ::testing::Values(
        TTableCreateCase{"StrictTable", ctsStrictTable,
                         "id|INTEGER|1|1 flag|INTEGER|0|0 amount|REAL|0|0 ratio|REAL|0|0 "
                         "born|TEXT|0|0 title|TEXT|0|0 notes|TEXT|0|0 data|BLOB|0|0 "
                         "uid|BLOB|0|0 anything|ANY|0|0",
                         true},
        TTableCreateCase{"StrictTypesLeaveAnyUntyped", ctsStrictTypes,
                         "id|INTEGER|1|1 flag|INTEGER|0|0 amount|REAL|0|0 ratio|REAL|0|0 "
                         "born|TEXT|0|0 title|TEXT|0|0 notes|TEXT|0|0 data|BLOB|0|0 "
                         "uid|BLOB|0|0 anything||0|0",
                         false},
        TTableCreateCase{"Descriptive", ctsDescriptive,
                         "id|INTEGER|1|1 flag|BOOLEAN|0|0 amount|CURRENCY|0|0 ratio|REAL|0|0 "
                         "born|DATETIME|0|0 title|TEXT|0|0 notes|TEXT|0|0 data|BLOB|0|0 "
                         "uid|GUID|0|0 anything|TEXT|0|0",
                         false},
        TTableCreateCase{"DescriptiveSized", ctsDescriptiveSized,
                         "id|INTEGER|1|1 flag|BOOLEAN|0|0 amount|CURRENCY|0|0 ratio|FLOAT|0|0 "
                         "born|DATETIME|0|0 title|TEXT(40)|0|0 notes|TEXT|0|0 data|BLOB|0|0 "
                         "uid|GUID|0|0 anything|TEXT|0|0",
                         false}),
    [](const auto &info) { return std::string(info.param.Name); });

// Dates and GUIDs take the STRICT type of the form the process stores them in.
TEST(TableStrictTypes, FollowTheStorageSettings)
{
    struct TSettingsCase
    {
        TTimeType TimeType;
        TNumTimeType NumTimeType;
        TGuidType GuidType;
        TSQLiteStrictType Date;
        TSQLiteStrictType Guid;
    };
    // The numeric format counts only when times are stored as numbers: the first row names a
    // whole-second format and still expects TEXT. Among the numeric rows, a Julian day has a
    // fraction and needs REAL, while Unix milliseconds are whole and fit INTEGER.
    const TSettingsCase cases[] = {
        {ttTextISO8601, ntUnixTimeSec, gtText, stText, stText},
        {ttNumeric, ntJulianDay, gtTextWithBraces, stReal, stText},
        {ttNumeric, ntBorland, gtBlob, stReal, stBlob},
        {ttNumeric, ntUnixTimeMilliSec, gtBlob, stInt, stBlob},
        {ttNumeric, ntMicrosoftTicks, gtBlob, stInt, stBlob},
    };
    // A copy, not a reference. The loop overwrites the shared settings, and later tests in the
    // process would otherwise run with those of the last case.
    const TSQLiteStorageSettings saved = SQLiteStorageSettings();
    for (const TSettingsCase &c : cases) {
        SQLiteStorageSettings().TimeType = c.TimeType;
        SQLiteStorageSettings().NumTimeType = c.NumTimeType;
        SQLiteStorageSettings().GuidType = c.GuidType;
        for (const TFieldType type : {ftDate, ftTime, ftDateTime, ftTimeStamp})
            EXPECT_EQ(FieldTypeToStrictType(type), c.Date) << int(c.TimeType) << int(c.NumTimeType);
        EXPECT_EQ(FieldTypeToStrictType(ftGuid), c.Guid) << int(c.GuidType);
    }
    SQLiteStorageSettings() = saved;
}

TEST(TableStatements, EmptyAndDeleteReachTheFile)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("t.db"));
    TableCliOutput(file, QStringLiteral("create table [my t](a); insert into [my t] values (1), (2);"));
    auto db = NewConnection(file);
    db->Open();
    TDLTable table;
    table.SetDatabase(db.get());
    // The name is passed already in brackets, so the table has to take it as a quoted name;
    // quoting it once more would look for a table whose name contains the brackets.
    table.SetTableName(QStringLiteral("[my t]"));
    EXPECT_TRUE(table.Exists());
    table.EmptyTable();
    // The connection is still open while the shell reads, so the delete must be committed by now
    // and not wait for a close.
    EXPECT_EQ(TableCliOutput(file, QStringLiteral("select count(*) from [my t];")), u"0");
    table.DeleteTable();
    EXPECT_FALSE(table.Exists());
    // The file had just this one table, so an empty sqlite_master shows that it is gone and that
    // nothing was left behind.
    EXPECT_EQ(TableCliOutput(file, QStringLiteral("select count(*) from sqlite_master;")), u"0");
}

// ---- the rows the table selects

namespace {

// The visible fields of every row from the current one on, as the shell prints rows.
QString TableRows(TDLTable &Table)
{
    QStringList rows;
    // The walk begins at the current row and ends at Eof. A caller that wants the rows a second
    // time has to go back to the first one.
    for (; !Table.Eof(); Table.Next()) {
        QStringList values;
        for (int i = 0; i < Table.FieldCount(); ++i) {
            TField *field = Table.Fields()[i];
            // A hidden rowid field is skipped because the shell's select * does not return it
            // either.
            if (field->Visible())
                values.append(field->AsString());
        }
        rows.append(values.join(u'|'));
    }
    return rows.join(u'\n');
}

const QString &TableOrderFixture()
{
    static QTemporaryDir folder;
    // Built on the first call and then reused; the folder is declared before it because the lambda
    // needs its path. In t, each value of a covers ten rows, and b is different in all forty
    // because 7 and 40 share no factor. Sorting by a and b therefore leaves no ties: id 1 gets a =
    // 1 and b07.
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("order.db"));
        // a repeats, so the order within a needs b; codes are inserted out of order, so
        // the order of the rows in the file is not that of the key.
        TableCliOutput(path, QStringLiteral(
                                 "create table t(id integer primary key, a integer, b text);"
                                 "with recursive n(i) as (select 1 union all select i + 1 from n "
                                 "where i < 40) insert into t select i, i % 4, printf('b%02d', "
                                 "(i * 7) % 40) from n;"
                                 "create table coded(code text primary key, v);"
                                 "insert into coded values ('m', 1), ('c', 2), ('x', 3), ('a', 4);"));
        return path;
    }();
    return file;
}

} // namespace

TEST(TableSelect, OrdersByIndexFieldsWithDescendingFieldsFromTheOffset)
{
    auto db = NewConnection(TableOrderFixture());
    db->Open();
    TDLTable table;
    table.SetDatabase(db.get());
    table.SetTableName(QStringLiteral("t"));
    table.SetIndexFieldNames(QStringLiteral("a;b"));
    table.SetDescFields(QStringLiteral("b"));
    // The offset skips exactly the ten rows with a = 0, and a limit of -1 means no limit. The
    // first row is then 17|1|b39, the highest b among those with a = 1. In the shell's "limit 10,
    // -1" the offset comes first.
    table.SetOffset(10);
    table.SetLimit(-1);
    table.Open();
    EXPECT_EQ(TableRows(table), TableCliOutput(TableOrderFixture(),
                                               QStringLiteral("select * from t order by a, b desc "
                                                              "limit 10, -1;")))
        << table.SQLStr().toStdString();

    // A limit of its own, while open, reads the window again.
    table.SetLimit(5);
    // The walk above ended at Eof, so the table has to go back before the five rows of the new
    // window can be read.
    table.First();
    EXPECT_EQ(TableRows(table), TableCliOutput(TableOrderFixture(),
                                               QStringLiteral("select * from t order by a, b desc "
                                                              "limit 10, 5;")));
}

TEST(TableSelect, DefaultIndexOrdersByThePrimaryKeyAtTheFirstOpen)
{
    auto db = NewConnection(TableOrderFixture());
    db->Open();
    TDLTable table;
    table.SetDatabase(db.get());
    table.SetTableName(QStringLiteral("coded"));
    // No order was set, so it has to come from the key. The rows were inserted as m, c, x, a, and
    // rowid order would show in the comparison; by code they are a, c, m, x.
    table.Open();
    EXPECT_EQ(TableRows(table),
              TableCliOutput(TableOrderFixture(), QStringLiteral("select * from coded order by code;")))
        << table.SQLStr().toStdString();
    // The rowid is read first but not shown.
    ASSERT_GT(table.FieldCount(), 0);
    EXPECT_EQ(table.Fields()[0]->FieldName(), u"rowid");
    EXPECT_FALSE(table.Fields()[0]->Visible());
    // Changing this on an open table must leave it open and at its first row, although the walk
    // above had reached the end: the next comparison expects all four rows, now with rowid in
    // front.
    table.SetShowRowID(true);
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(TableRows(table),
              TableCliOutput(TableOrderFixture(),
                             QStringLiteral("select rowid, * from coded order by code;")));
    EXPECT_TRUE(table.FieldByName(QStringLiteral("rowid"))->ReadOnly());
}

// ---- master and detail

namespace {

const QString &TableMasterFixture()
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("orders.db"));
        // Every detail table holds 3 rows for the first master, 1 for the second, 2 with
        // no key, more than a window of rows for the fourth and none for the fifth; du
        // holds the integer keys in a column without a type, dr real keys.
        TableCliOutput(path, QStringLiteral(
            "create table m(mk integer, rk real, name text);"
            "insert into m values (1, 1.5, 'one'), (2, 2.25, 'two'), (null, null, 'none'),"
            " (3, 3.75, 'many'), (4, 4.5, 'empty');"
            "create table di(id integer primary key, mk integer);"
            "create table du(id integer primary key, mk);"
            "create table dr(id integer primary key, rk real);"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 600)"
            " insert into di(mk) select 3 from n;"
            "insert into di(mk) values (1), (1), (2), (null), (1), (null);"
            "insert into du(mk) select mk from di;"
            "insert into dr(rk) select case mk when 1 then 1.5 when 2 then 2.25 when 3 then 3.75"
            " end from di;"));
        return path;
    }();
    return file;
}

} // namespace

struct TTableMasterCase
{
    const char *Name;
    // One name serves both sides, so the detail's order field and the master's link field are the
    // same.
    const char *Key;    // the master's field and the detail's
    const char *Detail; // the detail table
    // The default locale during the test. German writes 1.5 as 1,5, so a real key turned into text
    // by locale rules would match nothing.
    const char *Locale;
};

class TableMasterDetail : public ::testing::TestWithParam<TTableMasterCase>
{
protected:
    // The default locale belongs to the whole process and has to be put back even when the test
    // stops at an ASSERT.
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    // A default-constructed QLocale copies the current default. The fixture object is made before
    // the test body changes it, so this holds the former value.
    QLocale m_saved;
};

TEST_P(TableMasterDetail, DetailRowsPerMasterAreTheShellsGroupCounts)
{
    const TTableMasterCase &c = GetParam();
    const QString key = QString::fromLatin1(c.Key);
    const QString detailTable = QString::fromLatin1(c.Detail);
    QLocale::setDefault(QLocale(QString::fromLatin1(c.Locale)));
    // The comparison uses "is" because null = null is not true in SQL; the master without a key is
    // expected to have the two detail rows without one. The coalesce gives 0 to the master that
    // has no group. The five lines are 3, 1, 2, 600 and 0.
    const QStringList expected
        = TableCliOutput(TableMasterFixture(),
                         QStringLiteral("select coalesce((select c from (select %1 as k, count(*) "
                                        "as c from %2 group by %1) where k is m.%1), 0) from m "
                                        "order by rowid;")
                             .arg(key, detailTable))
              .split(u'\n');
    ASSERT_EQ(expected.size(), 5);

    auto db = NewConnection(TableMasterFixture());
    db->Open();
    TDLTable master;
    master.SetDatabase(db.get());
    master.SetTableName(QStringLiteral("m"));
    TDataSource source;
    source.SetDataSet(&master);
    TDLTable detail;
    detail.SetDatabase(db.get());
    detail.SetTableName(detailTable);
    detail.SetRecordCounting(true);
    detail.SetMasterSource(&source);
    detail.SetMasterFields(key);
    detail.SetIndexFieldNames(key);
    // The master opens first so that the detail finds a current row to take its key from.
    master.Open();
    detail.Open();

    QStringList counted;
    QStringList walked;
    // Nothing reopens the detail inside the loop: moving the master has to reach it through the
    // data source.
    for (master.First(); !master.Eof(); master.Next()) {
        // Read before the walk, so the count has to be right for the 600-row group even though its
        // rows have not all been visited. The walk then checks separately that the rows themselves
        // arrive.
        counted.append(QString::number(detail.RecordCount()));
        int rows = 0;
        for (detail.First(); !detail.Eof(); detail.Next())
            ++rows;
        walked.append(QString::number(rows));
    }
    EXPECT_EQ(counted, expected) << detail.SQLStr().toStdString();
    EXPECT_EQ(walked, expected) << detail.SQLStr().toStdString();
}

// An INTEGER column would turn a key passed as the text '1' back into a number. The untyped column
// has no such conversion, and '1' is not equal to 1 there, so that case requires the key to keep
// its numeric type.
INSTANTIATE_TEST_SUITE_P(Keys, TableMasterDetail,
                         ::testing::Values(TTableMasterCase{"IntegerKeys", "mk", "di", "en_US"},
                                           TTableMasterCase{"KeysInAnUntypedColumn", "mk", "du", "en_US"},
                                           TTableMasterCase{"RealKeysUnderACommaLocale", "rk", "dr",
                                                            "de_DE"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(TableSelect, AFilterJoinsTheSelectBeforeItsOrder)
{
    auto db = NewConnection(TableOrderFixture());
    db->Open();
    TDLTable table;
    table.SetDatabase(db.get());
    table.SetTableName(QStringLiteral("t"));
    table.SetIndexFieldNames(QStringLiteral("b"));
    // The capital B has to match the index field b: field names are compared without regard to
    // case.
    table.SetDescFields(QStringLiteral("B"));
    // Ten of the forty rows have a = 2. The condition must come before ORDER BY in the statement,
    // and the first row is then 34|2|b38.
    table.SetFilterText(QStringLiteral("a = 2"));
    static_cast<TDataSet &>(table).SetFiltered(true);
    table.Open();
    EXPECT_EQ(TableRows(table),
              TableCliOutput(TableOrderFixture(),
                             QStringLiteral("select * from t where a = 2 order by b desc;")))
        << table.SQLStr().toStdString();
}

TEST(TableMasterLink, ANewDetailRowTakesTheMastersKey)
{
    auto db = NewConnection(TableMasterFixture());
    db->Open();
    TDLTable master;
    master.SetDatabase(db.get());
    master.SetTableName(QStringLiteral("m"));
    TDataSource source;
    source.SetDataSet(&master);
    TDLTable detail;
    detail.SetDatabase(db.get());
    detail.SetTableName(QStringLiteral("dr"));
    detail.SetMasterSource(&source);
    detail.SetMasterFields(QStringLiteral("rk"));
    detail.SetIndexFieldNames(QStringLiteral("rk"));
    master.Open();
    detail.Open();
    // Moves to the second master, whose rk is 2.25, so the value expected below cannot come from
    // the row the detail was opened with.
    master.Next();
    detail.Insert();
    EXPECT_EQ(detail.FieldByName(QStringLiteral("rk"))->AsFloat(), 2.25);
    // The new row is dropped because other tests count the rows of this shared file.
    detail.Cancel();

    // The detail already follows the master. Making the master follow the detail would close a
    // circle, and it has to be refused when the link is set, without waiting for Open.
    TDataSource detailSource;
    detailSource.SetDataSet(&detail);
    EXPECT_THROW(master.SetMasterSource(&detailSource), Exception);
}

// A CURRENCY column reads the amount SQLite holds, and an edited amount reaches the file
// as a REAL the shell reads back.
TEST(TableCurrency, AmountsReadAndWriteAsTheShellSeesThem)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("money.db"));
    // The declared type currency has numeric affinity, so 7 is stored as an integer and 12.5 as a
    // real. The field has to read both.
    ASSERT_EQ(Cli(file, QStringLiteral("create table m(id integer primary key, price currency);"
                                       "insert into m values (1, 12.5), (2, -0.0001), (3, 7)")).ExitCode, 0);
    auto db = NewConnection(file);
    db->Open();
    TDLTable table;
    table.SetDatabase(db.get());
    table.SetTableName(QStringLiteral("m"));
    table.Open();
    // Fetched once: the same field object gives the value of whichever row is current.
    TField *price = table.FieldByName(QStringLiteral("price"));
    ASSERT_EQ(price->DataType(), ftCurrency);
    EXPECT_DOUBLE_EQ(price->AsFloat(), 12.5);
    // Scaled counts ten-thousandths: 12.5 gives 125000, and -0.0001 is the smallest step below
    // zero, -1.
    EXPECT_EQ(price->AsCurrency().Scaled, 125000);
    table.Next();
    EXPECT_EQ(price->AsCurrency().Scaled, -1);
    table.Next();
    EXPECT_DOUBLE_EQ(price->AsFloat(), 7.0);
    table.First();
    table.Edit();
    price->SetAsFloat(3.25);
    // Read before and after Post, so both the pending edit and the stored row must give the new
    // amount.
    EXPECT_DOUBLE_EQ(price->AsFloat(), 3.25);
    table.Post();
    EXPECT_DOUBLE_EQ(price->AsFloat(), 3.25);
    table.Close();
    db->Close();
    // Shows that the amount was written as 3.25 and not in its scaled form, which would be 32500.
    EXPECT_EQ(Cli(file, QStringLiteral("select price, typeof(price) from m where id = 1")).Output.trimmed(),
              QStringLiteral("3.25|real"));
}

// A table without a key and without IndexFieldNames has no field to link to the master.
TEST(TableMasterLink, TooFewDetailFieldsRefuseToOpen)
{
    auto db = NewConnection(TableMasterFixture());
    db->Open();
    TDLTable master;
    master.SetDatabase(db.get());
    master.SetTableName(QStringLiteral("m"));
    TDataSource source;
    source.SetDataSet(&master);
    TDLTable detail;
    detail.SetDatabase(db.get());
    detail.SetTableName(QStringLiteral("m"));
    detail.SetMasterSource(&source);
    detail.SetMasterFields(QStringLiteral("mk"));
    master.Open();
    // One master field is set against no detail fields. The mismatch is found on opening, not when
    // the master fields are set, and the detail must stay closed afterwards.
    EXPECT_THROW(detail.Open(), EListError);
    EXPECT_FALSE(detail.Active());
}

// ---- keyset paging

namespace {

// t(id integer primary key, v): ids 1..10,000,000, made once per build tree.
QString TableTenMillionFile()
{
    // The callback tells by the shell's exit code whether the file was made. Without journal and
    // syncing the ten million inserts go faster, but a failed run cannot be rolled back. As the
    // file is kept between runs, a changed script needs a new file name to take effect.
    return SharedFixture(QStringLiteral("table-ten-million-ipk-v1.db"), [](const QString &Path) {
        return Cli(Path, QStringLiteral("pragma journal_mode = off; pragma synchronous = off;"
                                        "create table t(id integer primary key, v int);"
                                        "insert into t select value, (value * 7) % 1000"
                                        " from generate_series(1, 10000000);"))
                   .ExitCode
               == 0;
    });
}

} // namespace

// The table orders by its INTEGER PRIMARY KEY, which is the rowid's order: a far row is
// sought by the key, ascending and descending, and is the row the shell finds there.
TEST(TableKeyset, OrderByTheRowidKeyJumpsThroughAKeysetSeek)
{
    const QString file = TableTenMillionFile();
    ASSERT_FALSE(file.isEmpty());
    auto db = NewConnection(file);
    db->Open();
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        TDLTable table;
        table.SetDatabase(db.get());
        table.SetKeysetPaging(true);
        table.SetTableName(QStringLiteral("t"));
        // The ascending pass sets no order and relies on the default one by primary key;
        // descending has to be asked for by field.
        if (descending) {
            table.SetIndexFieldNames(QStringLiteral("id"));
            table.SetDescFields(QStringLiteral("id"));
        }
        table.Open();
        // Without an ORDER BY the rows would come in rowid order anyway, and the ascending pass
        // would not test an ordered select.
        ASSERT_TRUE(table.SQLStr().contains(QStringLiteral("ORDER BY"))) << table.SQLStr().toStdString();
        EXPECT_EQ(table.ScrollStrategy(), ssKeyset) << table.ScrollStrategyDescription().toStdString();
        ASSERT_NE(table.Pager(), nullptr);
        // Opening the table may already have made seeks, so the test compares with this value and
        // not with zero.
        const int seeksBefore = table.Pager()->Stats().KeysetSeeks;
        // Record numbers start at 1, so record n is the shell's row at offset n - 1. Record
        // 9000001 is 9000001|7 ascending and 1000000|0 descending.
        table.SetRecNo(9000001);
        EXPECT_GT(table.Pager()->Stats().KeysetSeeks, seeksBefore);
        EXPECT_EQ(table.Pager()->LastRoute(), prKeysetRowExact);
        const QString order = descending ? QStringLiteral("desc") : QStringLiteral("asc");
        // The list starts on the record that is already current, then takes a short jump, a step
        // to the next record, a long way back and the very last record.
        for (const int recNo : {9000001, 9000512, 9000513, 4321, 10000000}) {
            SCOPED_TRACE(recNo);
            table.SetRecNo(recNo);
            EXPECT_EQ(table.FieldByName(QStringLiteral("id"))->AsString() + u'|'
                          + table.FieldByName(QStringLiteral("v"))->AsString(),
                      TableCliOutput(file, QStringLiteral("select * from t order by id %1 limit 1 "
                                                          "offset %2;")
                                               .arg(order)
                                               .arg(recNo - 1)));
        }
        // In descending order the last row is the smallest id, 1.
        table.Last();
        EXPECT_EQ(table.FieldByName(QStringLiteral("id"))->AsLargeInt(), descending ? 1 : 10000000);
    }
}
