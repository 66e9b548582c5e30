// STRICT plans on real files: names that need quoting or look like SQL, tables outside
// main and their twins in main, the reasons that stop a conversion, and a library too
// old for STRICT tables. Scripts are run and the files read back by the sqlite3 shell.

#include "Data/DbCommon/BaseMetadata.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/StrictConversion.h"
#include "DatabaseTestSupport.h"
#include "SQLGenCorpusLoader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>

using namespace Jorv::SQLite3;
using DatabaseTestSupport::Cli;
using DatabaseTestSupport::NewConnection;
using DatabaseTestSupport::TLibrary;

namespace {

// Writes a database file with the sqlite3 shell, plans the move of its tables to STRICT through
// the library's own connection, and reads the result back with the shell, so the code under test
// does not judge itself. MakeFile comes first: it creates the file and opens Db on it. LoadTable
// then adds a table's parsed definition to Tables, and Convert combines a plan with Tables into a
// script that runs on Db. A plan needs just the open connection, so tests that stop at counts,
// suggestions or reasons skip LoadTable. Tests that convert close Db before the shell looks at the
// files.
class StrictConversionTest : public testing::Test
{
protected:
    // Library picks the SQLite that the connection uses; the script itself is run by the shell in
    // either case. The shell has finished with the file before Db opens it.
    void MakeFile(const QString &Script, TLibrary Library = TLibrary::Bundled)
    {
        File = Dir.filePath(QStringLiteral("strict.db"));
        const auto run = Cli(File, Script);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        Db = NewConnection(File, Library);
        Db->Open();
    }

    // The table item as the schema model loads it from the stored CREATE text.
    void LoadTable(const QString &Schema, const QString &Name)
    {
        // The name goes into a string literal, so its single quotes are doubled: it's becomes
        // it''s. Schema goes in as a bare identifier and has to be one that needs no quoting, such
        // as main or aux.
        QStringList sql;
        Db->GetValues(QStringLiteral("select sql from %1.sqlite_master where type = 'table' and name = '%2'")
                          .arg(Schema, QString(Name).replace(u'\'', QStringLiteral("''"))),
                      sql);
        ASSERT_EQ(sql.size(), 1) << Name.toStdString();
        SQLGenCorpus::TObjectItem item;
        item.Type = QStringLiteral("table");
        item.Schema = Schema;
        item.Name = Name;
        // Tables of main go by their bare name and others by a qualified one, which keeps t of
        // main and t of aux apart in the same list.
        item.ShortName = Schema == u"main" ? Jorv::Data::QuoteIdentifierIfNeeded(Name)
                                           : Jorv::Data::QuoteQualifiedNameIfNeeded(Schema, Name);
        item.SQL = sql[0];
        auto *table = new TSQLiteTableInfo;
        // Entries stay in the order of the LoadTable calls; the attached-schema test relies on
        // this when it expects its second table at index 1.
        Tables.Add(table);
        SQLGenCorpus::LoadTableInfo(*table, item);
    }

    // Builds the script of the plan and runs it on the connection.
    void Convert(const TStrictTablePlan &Plan)
    {
        QStringList script;
        // The script can be built just for a table that is in Tables, so LoadTable must have run
        // for the plan's table.
        ASSERT_TRUE(GetStrictConversionSQL(*Db, Tables, Plan, script));
        ASSERT_FALSE(script.isEmpty());
        // The parts are joined with nothing between them, so the separators between statements
        // have to be in the parts themselves.
        Db->Execute(script.join(QString()));
    }

    QString Shell(const QString &SQL) const
    {
        // ASSERT macros need a void function, so a failed run is recorded with EXPECT and the
        // output is still returned. Trimming drops the shell's last line break, which is why the
        // expected texts end without one.
        const auto run = Cli(File, SQL);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return run.Output.trimmed();
    }

    // Members are destroyed in reverse order: declared first, the folder outlives the connection
    // that has a file open in it.
    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    Jorv::DbCommon::TBaseTableInfoList Tables;
};

// Puts the quoting style back whatever the test set.
class StrictQuoteStyle
{
public:
    explicit StrictQuoteStyle(Jorv::Data::TQuoteChars Style)
        : FSaved(Jorv::Data::GetIdentifierQuoteChars())
    {
        Jorv::Data::SetIdentifierQuoteChars(Style);
    }
    // The style is a global setting. Restoring it in the destructor also covers an ASSERT that
    // returns from the middle of a test.
    ~StrictQuoteStyle() { Jorv::Data::SetIdentifierQuoteChars(FSaved); }

private:
    Jorv::Data::TQuoteChars FSaved;
};

// The five counts after Rows add up to Rows in the expectations here: (2, 1, 0, 0, 1, 0) is two
// rows, one null and one text.
TStrictColumnCounts StrictCounts(qint64 Rows, qint64 Nulls, qint64 Integers, qint64 Reals, qint64 Texts, qint64 Blobs)
{
    TStrictColumnCounts counts;
    counts.Rows = Rows;
    counts.Nulls = Nulls;
    counts.Integers = Integers;
    counts.Reals = Reals;
    counts.Texts = Texts;
    counts.Blobs = Blobs;
    return counts;
}

// A name quoted as the other column's name, or written as SQL in either quoting style,
// must count its own column, and the expression in it must never run.
TEST_F(StrictConversionTest, ColumnsWhoseNamesLookQuotedOrLikeSQLCountTheirOwnValues)
{
    MakeFile(QStringLiteral(
        "create table \"my table\"(x INTEGER, \"[x]\" TEXT, \"x] , upper('INJECTED') , [x\" BLOB,"
        " \"x\"\" , upper('INJECTED') , \"\"x\" REAL);"
        "insert into \"my table\" values (1, 'a', x'01', 1.5), (2, null, null, 2.5);"));
    // These are the names as SQLite stores them, without the outer quotes and with the doubled
    // quotes of the script made single. The expected counts differ from column to column, so a
    // count taken from the wrong one shows.
    const QString names[] = {QStringLiteral("x"), QStringLiteral("[x]"),
                             QStringLiteral("x] , upper('INJECTED') , [x"),
                             QStringLiteral("x\" , upper('INJECTED') , \"x")};
    const TStrictColumnCounts expected[] = {StrictCounts(2, 0, 2, 0, 0, 0), StrictCounts(2, 1, 0, 0, 1, 0),
                                            StrictCounts(2, 1, 0, 0, 0, 1), StrictCounts(2, 0, 0, 2, 0, 0)};
    const TSQLiteStrictType suggested[] = {stInt, stText, stBlob, stReal};
    // Each style has its own hard name. A bracketed identifier has no escape for ], which the
    // third name contains, and a double-quoted one must double the quote marks in the fourth.
    for (const auto style : {Jorv::Data::qcBrackets, Jorv::Data::qcDoubleQuotes}) {
        SCOPED_TRACE(style == Jorv::Data::qcBrackets ? "brackets" : "double quotes");
        const StrictQuoteStyle quoting(style);
        const auto plan = BuildStrictTablePlan(*Db, QString(), QStringLiteral("my table"));
        ASSERT_EQ(plan->Columns().Count(), 4) << plan->Stopper().toStdString();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(plan->Columns()[i]->ColumnName(), names[i]);
            EXPECT_EQ(plan->Columns()[i]->Counts(), expected[i]) << names[i].toStdString();
            EXPECT_EQ(plan->Columns()[i]->Proposed(), suggested[i]) << names[i].toStdString();
        }
        EXPECT_EQ(plan->Reason(), QString());
    }

    // The quoting style is back to its initial value here, so the conversion script is written in
    // that style.
    LoadTable(QStringLiteral("main"), QStringLiteral("my table"));
    const auto plan = BuildStrictTablePlan(*Db, QString(), QStringLiteral("my table"));
    Convert(*plan);
    Db->Close();
    // The output is the strict flag, then four lines of name and type, then the two rows. quote()
    // keeps storage classes apart: a text prints as 'a', a blob as X'01' and a null as NULL.
    EXPECT_EQ(Shell(QStringLiteral("select strict from pragma_table_list where name = 'my table';"
                                   "select name || ' ' || type from pragma_table_xinfo('my table');"
                                   "select quote(x), quote(\"[x]\"), quote(\"x] , upper('INJECTED') , [x\"),"
                                   " quote(\"x\"\" , upper('INJECTED') , \"\"x\") from \"my table\" order by x;")),
              QStringLiteral("1\nx INTEGER\n[x] TEXT\nx] , upper('INJECTED') , [x BLOB\n"
                             "x\" , upper('INJECTED') , \"x REAL\n1|'a'|X'01'|1.5\n2|NULL|NULL|2.5"));
}

// The twin in main holds texts that INTEGER refuses; counting or converting it in
// place of the attached table shows in the counts and in the files.
TEST_F(StrictConversionTest, TableOfAnAttachedSchemaIsCountedAndConvertedThere)
{
    // The attached schema has a file of its own, so the shell can open either database alone and
    // show which one was changed.
    const QString auxFile = Dir.filePath(QStringLiteral("aux.db"));
    ASSERT_EQ(Cli(auxFile, QStringLiteral("create table t(n INT); insert into t values (1), (2), (3);")).ExitCode, 0);
    MakeFile(QStringLiteral("create table t(n INT); insert into t values ('one');"));
    Db->Execute(QStringLiteral("attach database '%1' as aux").arg(auxFile));
    LoadTable(QStringLiteral("main"), QStringLiteral("t"));
    LoadTable(QStringLiteral("aux"), QStringLiteral("t"));

    // A plan made from the twin would report one row instead of three, with no integers, because
    // 'one' stays text in an INT column.
    const auto plan = BuildStrictTablePlan(*Db, QStringLiteral("aux"), QStringLiteral("t"));
    EXPECT_EQ(plan->TableName(), QStringLiteral("t"));
    ASSERT_EQ(plan->Columns().Count(), 1);
    EXPECT_EQ(plan->Rows(), 3);
    EXPECT_EQ(plan->Columns()[0]->Counts().Integers, 3);
    EXPECT_EQ(plan->Columns()[0]->Proposed(), stInt);
    EXPECT_TRUE(plan->CanConvert()) << plan->Reason().toStdString();
    // Both entries are named t, so the lookup has to compare the schema as well to pass over
    // Tables[0].
    ASSERT_EQ(FindStrictTableInfo(Tables, *plan), Tables[1]);

    Convert(*plan);
    Db->Close();
    EXPECT_EQ(Cli(auxFile, QStringLiteral("select strict from pragma_table_list where name = 't';"
                                          "select group_concat(typeof(n) || n) from t;"))
                  .Output.trimmed(),
              QStringLiteral("1\ninteger1,integer2,integer3"));
    EXPECT_EQ(Shell(QStringLiteral("select strict from pragma_table_list where name = 't';"
                                   "select typeof(n) || n from t;")),
              QStringLiteral("0\ntextone"));
}

TEST_F(StrictConversionTest, PlanOfATableThatIsNotLoadedWritesNoScript)
{
    MakeFile(QStringLiteral("create table t(n INT); create table u(n INT);"));
    LoadTable(QStringLiteral("main"), QStringLiteral("t"));
    // Only t of main is loaded. The first plan matches its name but not its schema; the second has
    // an empty schema, which stands for main, but another name. Either half alone must not count
    // as a match.
    const TStrictTablePlan inAux(QStringLiteral("aux"), QStringLiteral("t"));
    const TStrictTablePlan other(QString(), QStringLiteral("u"));
    QStringList script;
    EXPECT_FALSE(GetStrictConversionSQL(*Db, Tables, inAux, script));
    EXPECT_FALSE(GetStrictConversionSQL(*Db, Tables, other, script));
    EXPECT_TRUE(script.isEmpty());
}

// Nine counts a column pass SQLite's 2000 result columns from 223 columns on.
TEST_F(StrictConversionTest, WideTableIsCountedToTheLastColumn)
{
    QStringList columns;
    QStringList values;
    // 300 columns need 2,700 counts, more than one select may return by default. Only the last
    // column holds text, so a lost tail or a shifted result shows there.
    for (int i = 0; i < 300; ++i) {
        columns << QStringLiteral("c%1 INT").arg(i);
        values << (i == 299 ? QStringLiteral("'last'") : QString::number(i));
    }
    MakeFile(QStringLiteral("create table t(%1); insert into t values (%2);").arg(columns.join(u','), values.join(u',')));
    const auto plan = BuildStrictTablePlan(*Db, QString(), QStringLiteral("t"));
    ASSERT_EQ(plan->Columns().Count(), 300);
    EXPECT_EQ(plan->Columns()[0]->Counts(), StrictCounts(1, 0, 1, 0, 0, 0));
    EXPECT_EQ(plan->Columns()[299]->Counts(), StrictCounts(1, 0, 0, 0, 1, 0));
    EXPECT_EQ(plan->Reason(), QString());
    // Text in an INT column does not stop the plan: the suggestion becomes ANY, which accepts it.
    EXPECT_EQ(plan->Columns()[299]->Proposed(), stAny);
}

struct TStrictReasonCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *Name;
    const char *Script; // makes the table t
    // What the plan proposes before the case changes anything; not compared when the plan has no
    // columns.
    TSQLiteStrictType Suggested;
    // An empty text means that the table can be converted.
    const char *Reason;
    std::optional<TSQLiteStrictType> Proposed = std::nullopt; // what the user chose instead
};

class StrictConversionReason : public StrictConversionTest, public testing::WithParamInterface<TStrictReasonCase>
{
};

TEST_P(StrictConversionReason, ReasonAndSuggestionOfTheFirstColumn)
{
    const TStrictReasonCase &c = GetParam();
    MakeFile(QString::fromUtf8(c.Script));
    const auto plan = BuildStrictTablePlan(*Db, QString(), QStringLiteral("t"));
    // A plan can be refused before it has columns, and then the reason alone is checked.
    if (plan->Columns().Count() > 0) {
        // The suggestion is compared first because SetProposed overwrites it. Reason is read
        // afterwards and has to follow the new choice: the same text and blob pass under ANY, but
        // one value is refused under TEXT.
        EXPECT_EQ(plan->Columns()[0]->Proposed(), c.Suggested);
        if (c.Proposed)
            plan->Columns()[0]->SetProposed(*c.Proposed);
    }
    EXPECT_EQ(plan->Reason(), QString::fromUtf8(c.Reason));
    EXPECT_EQ(plan->CanConvert(), *c.Reason == 0);
}

// An ordinary SQLite table accepts null in a primary key that is not INTEGER, so the two null-key
// scripts succeed. ANY does not help there, since the key may not be null whatever its type.
const TStrictReasonCase StrictReasonCases[] = {
    {"IntegersUnderInt", "create table t(a INT); insert into t values (1), (2), (null);", stInt, ""},
    {"VarcharTextsUnderText", "create table t(a VARCHAR(10)); insert into t values ('x'), (null);", stText, ""},
    {"NumericHasNoStrictCounterpart", "create table t(a NUMERIC); insert into t values (1);", stAny, ""},
    {"TextWithABlobFallsBackToAny", "create table t(a TEXT); insert into t values ('x'), (x'00');", stAny, ""},
    {"ChosenTypeRefusesAValue", "create table t(a TEXT); insert into t values ('x'), (x'00');", stAny,
     "a holds 1 value(s) that TEXT would refuse.", stText},
    {"NullInThePrimaryKey", "create table t(a TEXT primary key, b); insert into t values (null, 1);", stText,
     "a is part of the primary key and holds 1 null(s); a primary key cannot be null in a STRICT table."},
    {"NullInThePrimaryKeyUnderAny", "create table t(a NUMERIC primary key); insert into t values (null);", stAny,
     "a is part of the primary key and holds 1 null(s); a primary key cannot be null in a STRICT table."},
    {"NoTypeChosen", "create table t(a INT);", stInt,
     "a has no STRICT type; choose ANY, INTEGER, REAL, TEXT or BLOB.", stNone},
    {"GeneratedColumn", "create table t(a INT, b INT as (a + 1));", stNone,
     "This table has generated or hidden columns, which a conversion cannot carry across."},
    {"AlreadyStrict", "create table t(a INTEGER) strict;", stInt, "This table is already STRICT."},
};

INSTANTIATE_TEST_SUITE_P(Cases, StrictConversionReason, testing::ValuesIn(StrictReasonCases),
                         [](const testing::TestParamInfo<TStrictReasonCase> &Info) { return Info.param.Name; });

// SQLite 3.34 has neither STRICT tables nor pragma_table_list: the plan says so
// instead of failing on the pragma.
TEST_F(StrictConversionTest, LibraryWithoutStrictTablesRefusesThePlan)
{
    // The shell creates the file and just the connection uses the old library, which can read it
    // because the table is not STRICT.
    MakeFile(QStringLiteral("create table t(a INT); insert into t values (1);"), TLibrary::Old);
    // Declared outside the macro, which wraps its statement in a block of its own.
    std::unique_ptr<TStrictTablePlan> plan;
    ASSERT_NO_THROW(plan = BuildStrictTablePlan(*Db, QString(), QStringLiteral("t")));
    EXPECT_FALSE(plan->CanConvert());
    EXPECT_EQ(plan->Reason(), QStringLiteral("The SQLite library in use (3.34.0) has no STRICT tables; "
                                             "load SQLite 3.37 or later to convert tables."));
    EXPECT_EQ(plan->Columns().Count(), 0);
}

} // namespace
