// Which column of a table is its rowid under a name of its own. SQLite is the judge:
// rows inserted with ids of their own keep them as their rowids only when the column
// is the rowid.
#include "DatabaseTestSupport.h"

using namespace Jorv;
using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

struct TRowIDAliasCase
{
    const char *Name;
    const char *Schema; // makes "c", with rows whose "id" is 10 and 20
    bool Alias;         // whether "id" is the rowid of "c"
};

// Whether the shell finds every row of c under the rowid its id holds.
bool RowIDAliasByShell(const QString &File)
{
    const auto run = Cli(File, u"select count(*) = 2 and sum(rowid is id) = 2 from c;"_s);
    return run.ExitCode == 0 && run.Output.trimmed() == u"1";
}

class DatabaseRowIDAlias : public ::testing::TestWithParam<TRowIDAliasCase>
{};

TEST_P(DatabaseRowIDAlias, IntegerPrimaryKeyColumnAsSQLiteReadsIt)
{
    const TRowIDAliasCase &c = GetParam();
    QTemporaryDir folder;
    const QString file = folder.filePath(u"alias.db"_s);
    const auto made = Cli(file, QString::fromLatin1(c.Schema));
    ASSERT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
    ASSERT_EQ(RowIDAliasByShell(file), c.Alias) << "the shell disagrees with the case";

    auto db = NewConnection(file);
    db->Open();
    EXPECT_EQ(db->GetRowIDAliasColumn(u"c"_s), c.Alias ? u"id"_s : QString());
    EXPECT_EQ(db->GetRowIDAliasColumn(u"main.c"_s), c.Alias ? u"id"_s : QString());

    // Shown, the alias is the key of the result and no hidden rowid column is added.
    TFieldInfoRecs fields;
    TTableInfoRecs tables;
    db->GetFieldInfoFromSQL(u"select * from c"_s, fields, tables, nullptr);
    ASSERT_EQ(tables.size(), 1);
    const int id = int(std::find_if(fields.cbegin(), fields.cend(),
                                    [](const TFieldInfoRec &F) { return F.FieldName == u"id"; })
                       - fields.cbegin());
    EXPECT_EQ(tables.first().RowIDField == u"id", c.Alias) << tables.first().RowIDField.toStdString();
    if (c.Alias)
        EXPECT_EQ(tables.first().RowIDIndex, id);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DatabaseRowIDAlias,
    ::testing::Values(
        TRowIDAliasCase{"upper", "create table c(id INTEGER PRIMARY KEY, x);"
                                 "insert into c(id) values (10), (20);", true},
        TRowIDAliasCase{"lower", "create table c(id integer primary key, x);"
                                 "insert into c(id) values (10), (20);", true},
        TRowIDAliasCase{"mixed_case_autoincrement",
                        "create table c(x, id InTeGeR primary key autoincrement);"
                        "insert into c(id) values (10), (20);", true},
        TRowIDAliasCase{"table_constraint", "create table c(id integer, x, primary key (id));"
                                            "insert into c(id) values (10), (20);", true},
        // The quirk SQLite keeps: descending in a table constraint is still the rowid.
        TRowIDAliasCase{"descending_table_constraint",
                        "create table c(id integer, x, primary key (id desc));"
                        "insert into c(id) values (10), (20);", true},
        TRowIDAliasCase{"strict", "create table c(id integer primary key, x any) strict;"
                                  "insert into c(id) values (10), (20);", true},
        TRowIDAliasCase{"int", "create table c(id int primary key, x);"
                               "insert into c(id) values (10), (20);", false},
        TRowIDAliasCase{"bigint", "create table c(id bigint primary key, x);"
                                  "insert into c(id) values (10), (20);", false},
        TRowIDAliasCase{"unsigned", "create table c(id unsigned integer primary key, x);"
                                    "insert into c(id) values (10), (20);", false},
        TRowIDAliasCase{"descending_column",
                        "create table c(id integer primary key desc, x);"
                        "insert into c(id) values (10), (20);", false},
        TRowIDAliasCase{"composite", "create table c(id integer, x integer, primary key (id, x));"
                                     "insert into c(id, x) values (10, 1), (20, 2);", false},
        TRowIDAliasCase{"unique_only", "create table c(id integer unique, x);"
                                       "insert into c(id) values (10), (20);", false},
        TRowIDAliasCase{"without_rowid",
                        "create table c(id integer primary key, x) without rowid;"
                        "insert into c(id) values (10), (20);", false},
        TRowIDAliasCase{"view", "create table base(id integer primary key);"
                                "insert into base values (10), (20);"
                                "create view c as select id from base;", false}),
    [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
