// Where the columns of a query come from and by which columns its rows are found
// again. The shell makes the file and judges what it can: the result column names and
// which columns are generated (in table_xinfo, not in table_info).
#include "DatabaseStructureTestSupport.h"
#include "DatabaseTestSupport.h"

#include "System/Platform/Exception.h"

using namespace Jorv;
using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace DatabaseStructureTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Asks the connection where the columns of a query come from and which of them identify a row, on
// one database file that the shell makes at first use. The file is shared and the tests just read
// it, each through a connection of its own. In the table of queries the answers are turned into
// short strings, so that a case fits on a line or two and a failure shows the whole answer. The
// later tests cover generated columns, fields made before opening, the names of rowids and keys,
// and the error text.
const QString &RowKeysFixture()
{
    // Static, so the folder and its file last until the program ends. It is declared before the
    // path because the lambda that makes the file uses it.
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("rowkeys.db"));
        // The tables differ in how a row is found: t and p by an integer primary key, u by its
        // rowid alone, w and wb by a key without any rowid, while r has an ordinary column that
        // takes the name rowid. Rows are inserted because the shell prints a header only when a
        // query returns some, so a table queried by the cases below must not be empty.
        const auto run = Cli(path, QStringLiteral(
            "create table t(id INTEGER PRIMARY KEY, name TEXT);"
            "create table p(id INTEGER PRIMARY KEY, name TEXT, note TEXT);"
            "create table u(k, x);"
            "create table w(a, b, primary key (a, b)) without rowid;"
            "create table wb(a, b primary key) without rowid;"
            "create table r(rowid TEXT, v);"
            "create table g(a INTEGER, b INTEGER, total INTEGER GENERATED ALWAYS AS (a + b));"
            "create view tv as select * from t;"
            "insert into t values (1, 'one'); insert into u values (1, 'x');"
            "insert into w values (1, 2); insert into r values ('r', 1);"
            "insert into g (a, b) values (1, 2);"));
        // An ASSERT would not compile here: it returns without a value, and this lambda returns
        // the path.
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return path;
    }();
    return file;
}

std::unique_ptr<TDLSQLiteDatabase> RowKeysConnection()
{
    auto db = NewConnection(RowKeysFixture());
    db->Open();
    return db;
}

// The column names the shell prints for a query.
QStringList RowKeysShellHeader(const QString &SQL)
{
    // The first output line holds the names, separated by bars. The query must return at least one
    // row, or there is no header to read.
    const auto run = DriverTestSupport::RunShell({u"-header"_s, RowKeysFixture(), SQL + u';'});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return run.Output.section(u'\n', 0, 0).split(u'|');
}

// In Tables, "1:id" means that record 1 shows the rowid and that it is called id. "-1:rowid" means
// the rowid is not shown but could be asked for as rowid, and "-1:" that the table has none. "/"
// in Keys stands for no key at all.
struct TRowKeysCase
{
    const char *SQL;
    const char *Fields;    // FieldName:TableIndex, then "!" for generated ones
    const char *Final;     // FinalName of each record
    const char *Tables;    // RowIDIndex:RowIDField of each table
    const char *Keys;      // KeyFieldNames/OriginKeyFieldNames of the first table
};

// Gives "a:0 b:0 total:0!" for table g: the number is the index into the table records, and the
// mark shows that total is computed and cannot be written.
QString RowKeysDescribeFields(const TFieldInfoRecs &Recs)
{
    QStringList items;
    for (const TFieldInfoRec &r : Recs)
        items.append(QStringLiteral("%1:%2%3").arg(r.FieldName).arg(r.TableIndex)
                         .arg(r.Generated ? u"!"_s : QString()));
    return items.join(u' ');
}

QString RowKeysDescribeTables(const TTableInfoRecs &Recs)
{
    QStringList items;
    for (const TTableInfoRec &r : Recs)
        items.append(QStringLiteral("%1:%2").arg(r.RowIDIndex).arg(r.RowIDField));
    return items.join(u' ');
}

class DatabaseRowKeys : public ::testing::TestWithParam<TRowKeysCase>
{};

TEST_P(DatabaseRowKeys, TellOriginRowidAndKey)
{
    const TRowKeysCase &c = GetParam();
    const auto db = RowKeysConnection();
    const QString sql = QString::fromLatin1(c.SQL);
    TFieldInfoRecs fields;
    TTableInfoRecs tables;
    // Without a dataset to choose fields, the columns of the result are described as they come.
    db->GetFieldInfoFromSQL(sql, fields, tables, nullptr);
    EXPECT_EQ(RowKeysDescribeFields(fields), QString::fromLatin1(c.Fields));
    QStringList finals;
    QStringList original;
    for (const TFieldInfoRec &r : std::as_const(fields)) {
        finals.append(r.FinalName);
        original.append(r.OriginalFieldName);
    }
    EXPECT_EQ(finals.join(u' '), QString::fromLatin1(c.Final));
    // Three names are kept apart. For "select name as x" the field name is name, the column it
    // comes from, while the original name is x, as the shell heads it. The final name is the
    // original one made unique, so a second id becomes id_1.
    EXPECT_EQ(original, RowKeysShellHeader(sql));
    EXPECT_EQ(RowKeysDescribeTables(tables), QString::fromLatin1(c.Tables));
    // Has to stop the test, because first() on an empty list is not allowed.
    ASSERT_FALSE(tables.isEmpty());
    EXPECT_EQ(tables.first().KeyFieldNames + u'/' + tables.first().OriginKeyFieldNames,
              QString::fromLatin1(c.Keys));
}

// Things to watch when adding a query: names that differ only in case clash too, so NAME becomes
// name_2. A key made of two columns is claimed only when both are shown, and it is listed in the
// order of the key, not of the query: "select b, a" still gives [a];[b]. A join claims none.
INSTANTIATE_TEST_SUITE_P(
    Queries, DatabaseRowKeys,
    ::testing::Values(
        // The INTEGER PRIMARY KEY is the rowid under its own name.
        TRowKeysCase{"select * from t", "id:0 name:0", "id name", "0:id", "[id]/[id]"},
        // SQLite names the rowid after the column that aliases it, so the key column
        // seems to be shown twice and no key is claimed.
        TRowKeysCase{"select rowid, * from t", "rowid:0 id:0 name:0", "id id_1 name", "0:rowid",
                     "/"},
        TRowKeysCase{"select rowid as rowid, * from t", "rowid:0 id:0 name:0", "rowid id name",
                     "0:rowid", "[id]/[id]"},
        TRowKeysCase{"select name as x, id from t", "name:0 id:0", "x id", "1:id", "/"},
        TRowKeysCase{"select name, name, NAME from t", "name:0 name:0 NAME:0", "name name_1 name_2",
                     "-1:rowid", "/"},
        TRowKeysCase{"select name, k from t join u on id = k", "name:0 k:1", "name k",
                     "-1:rowid -1:rowid", "/"},
        TRowKeysCase{"select * from t, u", "id:0 name:0 k:1 x:1", "id name k x",
                     "0:id -1:rowid", "/"},
        TRowKeysCase{"select * from tv", "id:0 name:0", "id name", "0:", "/"},
        TRowKeysCase{"select b, a from w", "b:0 a:0", "b a", "-1:", "[a];[b]/[a];[b]"},
        TRowKeysCase{"select a from w", "a:0", "a", "-1:", "/"},
        TRowKeysCase{"select * from r", "rowid:0 v:0", "rowid v", "-1:_rowid_", "/"},
        TRowKeysCase{"select _rowid_, * from r", "_rowid_:0 rowid:0 v:0", "rowid rowid_1 v",
                     "0:_rowid_", "/"},
        TRowKeysCase{"select * from g", "a:0 b:0 total:0!", "a b total", "-1:rowid", "/"}),
    [](const auto &info) { return "query_" + std::to_string(info.index); });

TEST(DatabaseRowKeysGenerated, GeneratedColumnsAreThoseOnlyTableXInfoLists)
{
    const auto db = RowKeysConnection();
    TFieldInfoRecs fields;
    TTableInfoRecs tables;
    db->GetFieldInfoFromSQL(u"select rowid, * from g"_s, fields, tables, nullptr);
    QStringList generated;
    for (const TFieldInfoRec &r : std::as_const(fields)) {
        if (r.Generated)
            generated.append(r.FieldName);
    }
    // table_info leaves generated columns out and table_xinfo lists them, so the difference is
    // what SQLite itself regards as generated: here just total.
    const auto run = Cli(RowKeysFixture(),
                         u"select name from pragma_table_xinfo('g') where name not in "
                         u"(select name from pragma_table_info('g'));"_s);
    EXPECT_EQ(generated, run.Output.split(u'\n', Qt::SkipEmptyParts));
    // Record 0 is the rowid, so this is column a.
    EXPECT_EQ(fields[1].DeclaredType, u"INTEGER");
    EXPECT_EQ(fields[1].DataType, System::ftLargeint);
}

TEST(DatabaseRowKeysDataSet, FieldsMadeBeforeOpeningChooseTheRecords)
{
    const auto db = RowKeysConnection();
    TFieldInfoRecs fields;
    TTableInfoRecs tables;
    TClosedDataSet both;
    both.AddField<System::TLargeintField>(u"id"_s);
    both.AddField<System::TWideStringField>(u"name"_s);
    // Table p also has a note column. The dataset has no field for it, so no record is made.
    db->GetFieldInfoFromSQL(u"select * from p"_s, fields, tables, &both);
    EXPECT_EQ(RowKeysDescribeFields(fields), u"id:0 name:0");
    EXPECT_EQ(tables.first().KeyFieldNames, u"[id]");

    TClosedDataSet nameOnly;
    nameOnly.AddField<System::TWideStringField>(u"name"_s);
    // The key column has no field here, so rows could not be found again and no key is claimed.
    // The lists still hold the previous answer and must come back replaced, not extended.
    db->GetFieldInfoFromSQL(u"select * from t"_s, fields, tables, &nameOnly);
    EXPECT_EQ(RowKeysDescribeFields(fields), u"name:0");
    EXPECT_TRUE(tables.first().KeyFieldNames.isEmpty());
    EXPECT_TRUE(tables.first().OriginKeyFieldNames.isEmpty());
}

TEST(DatabaseRowKeysNames, RowidNamesAndKeyNamesOfTables)
{
    const auto db = RowKeysConnection();
    struct TCase
    {
        const char *Table;
        const char *RowIDFields;
        const char *KeyFieldNames;
    };
    const TCase cases[] = {
        {"t", "rowid,_rowid_,oid", "rowid"},
        {"main.t", "rowid,_rowid_,oid", "rowid"},
        {"r", "_rowid_,oid", "_rowid_"},
        {"w", "", "a;b"},
        {"wb", "", "b"},
        {"tv", "", ""},
        {"missing", "", ""},
    };
    for (const TCase &c : cases) {
        const QString table = QString::fromLatin1(c.Table);
        // The method appends to the list it is given. The entry put in first shows that: if the
        // list were cleared, leaving out the first entry would lose a real name.
        QStringList names{u"kept"_s};
        db->GetRowIDFields(table, names);
        EXPECT_EQ(names.mid(1).join(u','), QString::fromLatin1(c.RowIDFields)) << c.Table;
        // The single name is the first one of the list, or empty when the table has no rowid, for
        // which value(1) gives an empty string.
        EXPECT_EQ(db->GetRowIDFieldName(table), names.value(1)) << c.Table;
        EXPECT_EQ(db->GetKeyFieldNames(table), QString::fromLatin1(c.KeyFieldNames)) << c.Table;
    }
    // In r the name rowid belongs to an ordinary text column, so it no longer reaches the rowid;
    // _rowid_ and oid still do, in any case.
    EXPECT_FALSE(db->IsRowIDField(u"r"_s, u"rowid"_s));
    EXPECT_TRUE(db->IsRowIDField(u"r"_s, u"OID"_s));
    EXPECT_TRUE(db->IsRowIDField(u"t"_s, u"_ROWID_"_s));
    EXPECT_FALSE(db->IsRowIDField(u"w"_s, u"rowid"_s));
}

TEST(DatabaseRowKeysErrors, StatementErrorsCarryTheirContext)
{
    const auto db = RowKeysConnection();
    TFieldInfoRecs fields;
    TTableInfoRecs tables;
    // Looks for SQLite's own words within the message, so the connection may put more text around
    // them.
    const ESQLiteException e = DriverTestSupport::RaisedBy(
        [&] { db->GetFieldInfoFromSQL(u"select nosuch from t"_s, fields, tables, nullptr); });
    EXPECT_TRUE(e.Message().contains(u"no such column")) << e.Message().toStdString();
}

} // namespace
