// The schema, index and foreign key checkers on files made by Debian's sqlite3 shell,
// damaged through writable_schema where a real file would be, with the shell's own
// answers (integrity_check, foreign_key_check, its prepare errors) as the oracle.

#include "Common/ForeignKeyCheck.h"
#include "Common/IndexCheck.h"
#include "Common/SchemaCheck.h"

#include "OpenDatabasesTestSupport.h"
#include "QtPrinters.h"
#include "Data/SQLite3/Database.h"

#include "Data/QuoteTools.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace Stelvane;
using Jorv::SQLite3::TDLSQLiteDatabase;
using OpenDatabasesTestSupport::SqliteShell;

namespace {

// Counts the parent lookups of the foreign key check.
class TCountingDatabase : public TDLSQLiteDatabase
{
public:
    // The foreign key checker looks up parents through this virtual method, so the count shows how
    // often it asks, while the base class still gives the real answer.
    bool TableExists(const QString &TableName) override
    {
        ++TableExistsCalls;
        return TDLSQLiteDatabase::TableExists(TableName);
    }
    int TableExistsCalls = 0;
};

// 200 rows of t(a, b), b = 7a, whose index on a the schema table claims is on b.
const QString DamagedIndex = uR"(
create table t(a, b);
with recursive c(x) as (select 1 union all select x + 1 from c where x < 200) insert into t select x, 7 * x from c;
create index i on t(a);
pragma writable_schema = on;
update sqlite_schema set sql = 'CREATE INDEX i ON t(b)' where name = 'i';
)"_s;

// The shell makes the file and the program's connection then reads it, so the expected answers
// come from a separate SQLite process. A test calls Open before it builds a checker on the
// connection.
class DatabaseCheckersTest : public testing::Test
{
protected:
    void SetUp() override { OpenDatabasesTestSupport::ProcessDriver(); }

    QString File(const QString &name) const { return folder.filePath(name); }
    // Makes the file with the shell and opens the program's connection on it.
    TCountingDatabase &Open(const QString &sql, const QString &name = u"main.db"_s)
    {
        // The shell has ended before the connection opens, so the program parses the schema text
        // as it was finally stored, with any edit made through writable_schema.
        Shell(sql, name);
        // The fixture owns the connection; the reference returned below is valid until the next
        // Open or the end of the test.
        db = std::make_unique<TCountingDatabase>();
        db->SetSQLite3Driver(&OpenDatabasesTestSupport::ProcessDriver());
        db->SetFileName(File(name));
        db->Open();
        return *db;
    }
    QString Shell(const QString &sql, const QString &name = u"main.db"_s) const
    {
        return SqliteShell(File(name), sql);
    }
    // The shell's error when it prepares the statement, as SQLite words it.
    QString ShellPrepareError(const QString &sql, const QString &name = u"main.db"_s) const
    {
        // The message is taken from the error output, while SqliteShell gives the text of a
        // statement's result.
        const TProgramRun run = RunProgram(u"sqlite3"_s, {File(name), sql});
        QString error = QString::fromUtf8(run.Errors).trimmed();
        // Takes off the shell's own prefix, so that "Error: in prepare, no such column: zz"
        // becomes "no such column: zz", which is what the checker gets from SQLite directly.
        error.remove(QRegularExpression(u"^(Error: )?(in prepare, )?"_s));
        return error;
    }

    QTemporaryDir folder;
    // Declared after the folder and therefore destroyed first, so the file is closed before it is
    // removed.
    std::unique_ptr<TCountingDatabase> db;
};

// The details of one kind of problem in the order found; the two directions of a comparison can so
// be checked apart.
QStringList Details(const TIndexProblems &problems, TIndexProblemKind kind)
{
    QStringList details;
    for (const auto &p : problems)
        if (p->Kind() == kind)
            details << p->Detail();
    return details;
}

// --- Index check -----------------------------------------------------------------------

TEST_F(DatabaseCheckersTest, AnIndexOnTheWrongColumnListsAHundredRowsEachWayAsIntegrityCheckFindsThem)
{
    // Row x has the index entry x but should have 7x. The two differ for all 200 rows, so every
    // row is missing from the index and every entry is missing from the table.
    TDLSQLiteDatabase &connection = Open(DamagedIndex);
    QStringList missingByShell;
    for (const QString &line : Shell(u"pragma integrity_check"_s).split(u'\n')) {
        // Turns "row 12 missing from index i" into "rowid = 12", the form of the checker's
        // details. Other lines of the report are passed over.
        const auto m = QRegularExpression(u"^row (\\d+) missing from index i$"_s).match(line.trimmed());
        if (m.hasMatch())
            missingByShell << u"rowid = "_s + m.captured(1);
    }
    // SQLite's integrity_check stops after 100 messages by default, so the shell names just half
    // of the damaged rows.
    ASSERT_EQ(missingByShell.size(), 100);
    // Kept for the comparison at the end: the checker sets a progress handler of its own on the
    // connection while it works.
    const Jorv::SQLite3::TProgressEvent before = connection.OnProgress();
    TIndexChecker checker(&connection);
    int progressCalls = 0;
    checker.SetOnProgress([&](TIndexChecker &, const QString &, int, int total, bool &) {
        ++progressCalls;
        // The total counts indexes, not rows, and this file has one.
        EXPECT_EQ(total, 1);
    });
    checker.Execute();
    const QString overflow = u"... and more; only the first 100 are listed for this index."_s;
    QStringList fromIndex = Details(checker.Problems(), ipkMissingFromIndex);
    QStringList fromTable = Details(checker.Problems(), ipkMissingFromTable);
    // 100 listed rows and the line that says there are more.
    ASSERT_EQ(fromIndex.size(), 101);
    ASSERT_EQ(fromTable.size(), 101);
    // takeLast also removes that line, so what is left can be compared with the shell's rows.
    EXPECT_EQ(fromIndex.takeLast(), overflow);
    EXPECT_EQ(fromTable.takeLast(), overflow);
    // Compared as sets, since the order in which rows are found is no part of the agreement with
    // the shell.
    EXPECT_EQ(QSet<QString>(fromIndex.begin(), fromIndex.end()),
              QSet<QString>(missingByShell.begin(), missingByShell.end()));
    // The entry 1 of row 1 matches no claimed value, because b is 7 in that row.
    EXPECT_EQ(fromTable.first(), u"rowid = 1"_s);
    for (const auto &p : checker.Problems()) {
        EXPECT_EQ(p->DatabaseName(), u"main"_s);
        EXPECT_EQ(p->TableName(), u"t"_s);
        EXPECT_EQ(p->IndexName(), u"i"_s);
    }
    EXPECT_GE(progressCalls, 1);
    EXPECT_TRUE(connection.OnProgress() == before) << "the connection's handler is put back";
}

// Expressions, a condition, a collation, a table without rowid and automatic indexes each need a
// comparison of their own. A mistake in any of them would show up here as a false finding.
TEST_F(DatabaseCheckersTest, IntactIndexesOfEveryKindGiveNothing)
{
    TDLSQLiteDatabase &connection = Open(uR"(
create table e(a, b, c);
with recursive n(x) as (select 1 union all select x + 1 from n where x < 50) insert into e select x, x % 7, 'v' || x from n;
create index e_expr on e(a + b, lower(c));
create index e_part on e(b) where b > 2;
create unique index e_unique on e(c collate nocase);
create table w(k text primary key, v) without rowid;
insert into w values ('x', 1), ('y', 2);
create index w_v on w(v);
create table pk(id integer primary key, n unique);
insert into pk values (1, 'a'), (2, 'b');
create virtual table f using fts5(body);
insert into f values ('some text');
)"_s);
    TIndexChecker checker(&connection);
    checker.Execute();
    // Adds a failure for each problem instead of checking for an empty list, so that the output
    // names the index concerned.
    for (const auto &p : checker.Problems())
        ADD_FAILURE() << p->IndexName().toStdString() << ": " << p->Detail().toStdString();
    // The integer primary key of pk is the rowid itself and has no index, so that table adds just
    // the one for its unique column.
    EXPECT_EQ(checker.Total(), 8) << "e's three, w's key and w_v, pk's unique and the keys of the shadow tables "
                                     "f_idx and f_config; not the virtual table";
}

TEST_F(DatabaseCheckersTest, ADamagedPartialIndexIsComparedUnderItsOwnCondition)
{
    // The index holds only the rows with b > 3; the table's rows below are not missing
    // from it. The stored condition then claims b > 1: rows 2 and 3 are missing.
    TDLSQLiteDatabase &connection = Open(uR"(
create table p(a, b);
insert into p values (1, 1), (2, 2), (3, 3), (4, 4), (5, 5);
create index p_b on p(b) where b > 3;
pragma writable_schema = on;
update sqlite_schema set sql = 'CREATE INDEX p_b on p(b) where b > 1' where name = 'p_b';
)"_s);
    TIndexChecker checker(&connection);
    checker.Execute();
    // Entries exist for rows 4 and 5, while b > 1 selects rows 2 to 5; the difference is rows 2
    // and 3. Row 1 meets neither condition and must not be listed.
    EXPECT_EQ(Details(checker.Problems(), ipkMissingFromIndex), QStringList({u"rowid = 2"_s, u"rowid = 3"_s}));
    // Rows 4 and 5 also satisfy b > 1, so both existing entries still have their row.
    EXPECT_EQ(Details(checker.Problems(), ipkMissingFromTable), QStringList());
}

// 1001 rows against a limit of 1000 is the smallest table that is refused.
TEST_F(DatabaseCheckersTest, ATableAboveTheRowLimitIsNotComparedAndNoLimitComparesIt)
{
    TDLSQLiteDatabase &connection = Open(uR"(
create table big(a, b, c);
with recursive n(x) as (select 1 union all select x + 1 from n where x < 1001) insert into big select x, x, x from n;
create index big_a on big(a);
create index big_b on big(b);
create index big_c on big(c);
)"_s);
    TIndexChecker checker(&connection);
    checker.SetMaxTableRows(1000);
    checker.Execute();
    // The checker writes its numbers in the default locale, grouping included, so the expected
    // text is built the same way and the test holds under any locale.
    const QLocale locale;
    const QString text = u"The table holds %1 rows; this check reads at most %2 in one pass. Its indexes were left unchecked."_s
                             .arg(locale.toString(1001), locale.toString(1000));
    // The limit concerns the table, but each of its three indexes gets a problem, so that none
    // looks as if it had been checked.
    ASSERT_EQ(checker.Problems().size(), 3u);
    for (const auto &p : checker.Problems())
        EXPECT_EQ(p->Detail(), text);
    // Zero lifts the limit; it does not mean that no row may be read.
    checker.SetMaxTableRows(0);
    checker.Execute();
    // The same checker was used before, so this also shows that Execute drops the problems of the
    // previous call.
    EXPECT_TRUE(checker.Problems().empty());
}

// One set of declared columns that hide aliases of the rowid, with the detail expected first.
struct TRowIdCase
{
    // Becomes the end of the test's name, so it must be unique and consist of letters, digits and
    // underscores.
    const char *Name;
    // A text that is not empty ends with a comma, because the create statement goes straight on
    // with a and b.
    const char *Declared; // columns before a and b
    // SQLite names the row identity "rowid" whatever alias reads it; a declared column
    // read in its place would give its own value, NULL here.
    const char *FirstDetail;
};

class DatabaseCheckersRowIdTest : public DatabaseCheckersTest, public testing::WithParamInterface<TRowIdCase>
{
};

TEST_P(DatabaseCheckersRowIdTest, TheRowIdentityIsNamedByTheFirstFreeAlias)
{
    // The insert names just a and b, so the declared columns stay NULL. A checker that took one of
    // them for the row identity could not give "rowid = 1".
    const TRowIdCase &c = GetParam();
    TDLSQLiteDatabase &connection = Open(uR"(
create table x(%1 a, b);
insert into x(a, b) values (1, 7), (2, 14);
create index i on x(a);
pragma writable_schema = on;
update sqlite_schema set sql = 'CREATE INDEX i ON x(b)' where name = 'i';
)"_s.arg(QLatin1String(c.Declared)));
    TIndexChecker checker(&connection);
    checker.Execute();
    // Calling front() on an empty list is undefined, so the test has to stop here if nothing was
    // found.
    ASSERT_FALSE(checker.Problems().empty());
    // Row 1 has a = 1 and b = 7, so it is the first row missing from an index that claims to be on
    // b.
    EXPECT_EQ(checker.Problems().front()->Detail(), QLatin1String(c.FirstDetail));
}

// One more alias is taken in each case until none is left. The last case writes OID in capitals,
// as SQLite compares these names without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseCheckersRowIdTest,
    testing::Values(TRowIdCase{"NoneDeclared", "", "rowid = 1"},
                    TRowIdCase{"RowIdDeclared", "rowid,", "rowid = 1"},
                    TRowIdCase{"TwoDeclared", "rowid, _rowid_,", "rowid = 1"},
                    TRowIdCase{"AllThreeDeclared", "rowid, _rowid_, OID,",
                               "The table declares columns called rowid, _rowid_ and oid, so its row identity "
                               "cannot be named in SQL."}),
    [](const testing::TestParamInfo<TRowIdCase> &info) { return info.param.Name; });

// --- Foreign key check -----------------------------------------------------------------

struct TViolation
{
    // The row id is text because a table without rowid has none; it is empty then, in the shell's
    // output as in the checker's.
    QString Table, RowId, Parent;
    bool operator==(const TViolation &) const = default;
};

// gtest finds this function by the type of its argument and uses it to show readable rows when a
// comparison fails.
void PrintTo(const TViolation &v, std::ostream *os)
{
    *os << (v.Table + u'|' + v.RowId + u'|' + v.Parent).toStdString();
}

// Reads lines such as "child|2|parent|0". The fourth field, the number of the foreign key within
// its table, is not kept.
QList<TViolation> ShellViolations(const QString &output)
{
    QList<TViolation> rows;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        // Empty fields are kept here, unlike the empty lines above: "keyed||parent|0" must give an
        // empty row id and not move the parent into its place.
        const QStringList parts = line.split(u'|');
        rows.append({parts.value(0), parts.value(1), parts.value(2)});
    }
    return rows;
}

// Takes its own copy, so the caller's list keeps its order.
QList<TViolation> Sorted(QList<TViolation> rows)
{
    std::sort(rows.begin(), rows.end(), [](const TViolation &a, const TViolation &b) {
        return std::tie(a.Table, a.RowId, a.Parent) < std::tie(b.Table, b.RowId, b.Parent);
    });
    return rows;
}

// Leaves out the entries for tables that could not be checked, since they are no violations and
// have no row in the shell's output.
QList<TViolation> CheckerViolations(const TForeignKeyProblems &problems)
{
    QList<TViolation> rows;
    for (const auto &p : problems)
        if (p->Kind() != fkpNotChecked)
            rows.append({p->TableName(), p->RowId(), p->Parent()});
    return rows;
}

TEST_F(DatabaseCheckersTest, ViolationsAreThoseOfTheShellsForeignKeyCheck)
{
    // Foreign keys are off so that the bad rows go in and the parent table can be dropped from
    // under its children. Expected are rows 2 and 3 of child, one row of keyed and all 200 of
    // orphan.
    TCountingDatabase &connection = Open(uR"(
pragma foreign_keys = off;
create table parent(id integer primary key);
insert into parent values (1);
create table child(id integer primary key, p references parent(id));
insert into child values (1, 1), (2, 5), (3, 6);
create table keyed(k text primary key, p references parent(id)) without rowid;
insert into keyed values ('a', 9);
create table gone(id integer primary key);
create table orphan(id integer primary key, p references gone(id));
with recursive n(x) as (select 1 union all select x + 1 from n where x < 200) insert into orphan select x, x from n;
drop table gone;
)"_s);
    TForeignKeyChecker checker(&connection);
    checker.Execute();
    // Each SQLite version walks the tables in an order of its own.
    EXPECT_EQ(Sorted(CheckerViolations(checker.Problems())), Sorted(ShellViolations(Shell(u"pragma foreign_key_check"_s))));
    int missing = 0;
    for (const auto &p : checker.Problems()) {
        // The shell prints both kinds alike; the checker tells a parent table that is gone from a
        // parent row that is missing.
        if (p->Kind() == fkpParentMissing) {
            ++missing;
            EXPECT_EQ(p->Parent(), u"gone"_s);
        } else {
            EXPECT_EQ(p->Kind(), fkpViolation);
            EXPECT_EQ(p->Parent(), u"parent"_s);
        }
        if (p->TableName() == u"keyed"_s)
            EXPECT_EQ(p->RowId(), QString());
    }
    EXPECT_EQ(missing, 200);
    // Two tables refer to parent and 200 rows to gone, so the lookup happens once per parent name,
    // not per table or row.
    EXPECT_EQ(connection.TableExistsCalls, 2) << "once for parent and once for gone";
}

TEST_F(DatabaseCheckersTest, ANonUniqueParentFailsTheSchemaAndTheOtherTablesAreStillChecked)
{
    // A parent column must be unique to be referenced, and code is not. SQLite then refuses the
    // statement itself, whatever rows the tables hold.
    TDLSQLiteDatabase &connection = Open(uR"(
pragma foreign_keys = off;
create table parent(id integer primary key, code);
insert into parent values (1, 'a');
create table bad(id integer primary key, c references parent(code));
insert into bad values (1, 'z');
create table good(id integer primary key, p references parent(id));
insert into good values (1, 1), (2, 7);
)"_s);
    // Confirms the premise: asked about the whole schema, SQLite gives this error because of bad.
    ASSERT_TRUE(ShellPrepareError(u"pragma foreign_key_check"_s).contains(u"foreign key mismatch"_s));
    TForeignKeyChecker checker(&connection);
    checker.Execute();
    QList<TViolation> violations = CheckerViolations(checker.Problems());
    // Asked about good alone, the shell still answers, and row 2 with its missing parent 7 is what
    // the checker has to find despite the other table.
    EXPECT_EQ(violations, ShellViolations(Shell(u"pragma foreign_key_check(good)"_s)));
    int notChecked = 0;
    for (const auto &p : checker.Problems())
        if (p->Kind() == fkpNotChecked) {
            ++notChecked;
            EXPECT_EQ(p->TableName(), u"bad"_s) << "no schema-level finding beside the failing table";
            EXPECT_TRUE(p->Detail().contains(u"foreign key mismatch"_s)) << p->Detail().toStdString();
            EXPECT_FALSE(p->Detail().contains(u'\n'));
        }
    EXPECT_EQ(notChecked, 1);
}

// --- Schema check ----------------------------------------------------------------------

TEST_F(DatabaseCheckersTest, ABrokenViewAndATriggerOnARenamedTableAreFoundWithSQLitesFirstErrorLine)
{
    // Under legacy_alter_table the rename leaves trigger bodies as they are, so tr still inserts
    // into t2, which no longer exists.
    TDLSQLiteDatabase &connection = Open(uR"(
create table t(a);
create view v as select zz from t;
create view fine as select a from t;
create table u(x);
create table t2(y);
create trigger tr after insert on u begin insert into t2 values (new.x); end;
pragma legacy_alter_table = on;
alter table t2 rename to t3;
)"_s);
    TSchemaChecker checker(&connection);
    checker.Execute();
    ASSERT_EQ(checker.Problems().size(), 2u);
    // The broken view comes before the trigger problem, so the two can be taken by position.
    const TSchemaProblem &view = *checker.Problems()[0];
    EXPECT_EQ(view.Kind(), spkView);
    EXPECT_EQ(view.ObjectName(), u"v"_s);
    // With explain in front, SQLite compiles the whole view but does not run its query, so an
    // error shows without any row being read.
    EXPECT_EQ(view.ProbeSQL(), u"explain select * from "_s + Jorv::Data::QuoteRawQualifiedName(u"main"_s, u"v"_s));
    EXPECT_EQ(view.ErrorMessage(), ShellPrepareError(u"explain select * from v"_s));
    const TSchemaProblem &trigger = *checker.Problems()[1];
    EXPECT_EQ(trigger.Kind(), spkTrigger);
    // A trigger problem is filed under its table and event, with the trigger's name beside them,
    // because the probe is a statement on the table.
    EXPECT_EQ(trigger.ObjectName(), u"u"_s);
    EXPECT_EQ(trigger.Event(), u"INSERT"_s);
    EXPECT_EQ(trigger.TriggerNames(), u"tr"_s);
    // Preparing an insert into u also compiles its insert triggers, so the shell meets the same
    // error without adding a row.
    EXPECT_EQ(trigger.ErrorMessage(), ShellPrepareError(u"explain insert into u default values"_s));
    // The two views and the inserts on u.
    EXPECT_EQ(checker.Total(), 3);
}

TEST_F(DatabaseCheckersTest, TriggersOnGeneratedColumnsAndViewTriggersAreJudgedAsSQLiteWouldFireThem)
{
    // A generated column cannot be assigned, so no update can fire on_g. The trigger on_g_c also
    // lists c and can fire through it, and v_upd is a valid way to update a view.
    TDLSQLiteDatabase &connection = Open(uR"(
create table g(c, g as (c * 2));
create trigger on_g after update of g on g begin select 1; end;
create trigger on_g_c after update of g, c on g begin select 1; end;
create table t(a);
create view v as select a from t;
create trigger v_upd instead of update on v begin update t set a = new.a; end;
)"_s);
    TSchemaChecker checker(&connection);
    checker.Execute();
    ASSERT_EQ(checker.Problems().size(), 1u);
    const TSchemaProblem &p = *checker.Problems()[0];
    EXPECT_EQ(p.ObjectName(), u"g"_s);
    EXPECT_EQ(p.Event(), u"UPDATE"_s);
    EXPECT_EQ(p.TriggerNames(), u"on_g"_s);
    // There is no statement that would fire the trigger, so the problem comes without a probe.
    EXPECT_EQ(p.ProbeSQL(), QString());
}

// Covers a line ending in a carriage return, blank lines ahead of the text, and a text without any
// line end.
TEST(FirstErrorLine, KeepsTheTrimmedFirstLine)
{
    EXPECT_EQ(FirstErrorLine(u"  no such table: x  \r\n  at line 2"_s), u"no such table: x"_s);
    EXPECT_EQ(FirstErrorLine(u"\n\n one \n"_s), u"one"_s);
    EXPECT_EQ(FirstErrorLine(u"  plain  "_s), u"plain"_s);
}

// --- Names that look quoted ------------------------------------------------------------

// Beside each damaged object stands an intact one whose raw name is the damaged one's
// in brackets or quotes; an attached schema is called [x].
TEST_F(DatabaseCheckersTest, HostileNamesPutEveryFindingOnTheObjectTheShellNames)
{
    // The same script fills both files, so every finding in main has a twin in the attached
    // schema. A mix-up of schemas changes the places found, not just their number.
    const QString objects = uR"(
pragma foreign_keys = off;
create table t(a, b);
insert into t values (1, 7), (2, 14);
create index i on t(a);
create table "[t]"(a, b);
insert into "[t]" values (1, 7), (2, 14);
create index "[i]" on "[t]"(a);
create view v as select zz from t;
create view "[v]" as select a from "[t]";
create table gone_target(y);
create trigger tr after insert on t begin insert into gone_target values (new.a); end;
create trigger "[tr]" after insert on "[t]" begin select 1; end;
create table """p"""(id integer primary key);
create table c(id integer primary key, p references """p"""(id));
insert into c values (1, 5);
pragma legacy_alter_table = on;
alter table gone_target rename to elsewhere;
pragma writable_schema = on;
update sqlite_schema set sql = 'CREATE INDEX i ON t(b)' where name = 'i';
)"_s;
    Shell(objects, u"x.db"_s);
    TCountingDatabase &connection = Open(objects);
    // The double quotes make the brackets part of the schema's name; unquoted, SQLite would read
    // [x] as a quoted x.
    connection.Execute(u"attach %1 as \"[x]\""_s.arg(QString(u'\'' + File(u"x.db"_s) + u'\'')));

    TIndexChecker indexes(&connection);
    indexes.Execute();
    QSet<QString> indexPlaces;
    for (const auto &p : indexes.Problems())
        indexPlaces << p->DatabaseName() + u'|' + p->TableName() + u'|' + p->IndexName();
    // The intact "[i]" on "[t]" must not appear. If brackets were stripped from a name, it would
    // be taken for the damaged i on t.
    EXPECT_EQ(indexPlaces, QSet<QString>({u"main|t|i"_s, u"[x]|t|i"_s}));
    // Two rows, two directions and two schemas make eight.
    EXPECT_EQ(indexes.Problems().size(), 8u) << "two rows each way in each schema";

    TSchemaChecker schema(&connection);
    schema.Execute();
    QSet<QString> schemaPlaces;
    for (const auto &p : schema.Problems())
        schemaPlaces << p->DatabaseName() + u'|' + p->ObjectName() + u'|' + p->Event();
    // In each schema, v selects a column that does not exist, and tr still names gone_target after
    // the rename. Their bracketed neighbours are in order.
    EXPECT_EQ(schemaPlaces, QSet<QString>({u"main|v|"_s, u"main|t|INSERT"_s, u"[x]|v|"_s, u"[x]|t|INSERT"_s}));

    TForeignKeyChecker keys(&connection);
    keys.Execute();
    const QList<TViolation> byShell = ShellViolations(Shell(u"pragma foreign_key_check"_s));
    // The shell opened main.db alone and so reports one row, where the checker, with the second
    // file attached, reports two.
    ASSERT_EQ(byShell.size(), 1);
    ASSERT_EQ(keys.Problems().size(), 2u);
    for (const auto &p : keys.Problems()) {
        EXPECT_EQ(p->Kind(), fkpViolation) << "the parent \"p\" exists, p does not";
        // Both schemas hold the same tables and rows, so the shell's one row is the right answer
        // for each of them.
        EXPECT_EQ((TViolation{p->TableName(), p->RowId(), p->Parent()}), byShell.first());
    }
    // The problems follow the order of the schemas, with main ahead of the attached one.
    EXPECT_EQ(keys.Problems()[1]->DatabaseName(), u"[x]"_s);
}

} // namespace
