// The explained plan on a file made by Debian's sqlite3 shell: the tree against the
// rows of "explain query plan" as SQLite's C interface and Python's sqlite3 give them,
// the findings and their CREATE INDEX statements judged by the shell, on the bundled
// library and on SQLite 3.34, whose plans use the older wording.

#include "BuildTree.h"
#include "ProgramRun.h"
#include "QtPrinters.h"
#include "Common/QueryPlan.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>

using namespace Jorv::SQLite3;
using namespace Stelvane;
using namespace Qt::StringLiterals;

namespace {

// The bundled library, SQLite 3.34, and Debian's library, which Python's sqlite3 runs on.
enum class TQueryPlanLibrary { Bundled, Old, Debian };

// Loads each library once and keeps its driver for the rest of the run, so connections may hold a
// plain pointer to it. A failed load is reported as a test failure, but the driver is returned all
// the same.
TSQLite3Driver &QueryPlanDriver(TQueryPlanLibrary Library)
{
    // Declared before the drivers so that it is destroyed after them; the copied libraries are
    // then still on disk while the drivers are torn down.
    static QTemporaryDir folder;
    static std::map<TQueryPlanLibrary, std::unique_ptr<TSQLite3Driver>> drivers;
    auto &driver = drivers[Library];
    if (!driver) {
        QString library = u"libsqlite3.so.0"_s;
        // Debian's library is found by the system loader under its plain name; the other two are
        // copied from the build tree and loaded by full path.
        if (Library != TQueryPlanLibrary::Debian) {
            const bool bundled = Library == TQueryPlanLibrary::Bundled;
            library = folder.filePath(bundled ? u"libsqlite3mc.so"_s : u"libsqlite3_334.so"_s);
            QFile::copy(BuildTreePath(bundled ? BUNDLED_SQLITE_PATH : OLD_SQLITE_PATH), library);
        }
        driver = std::make_unique<TSQLite3Driver>();
        if (!driver->sqlite3drv_load_library(library))
            ADD_FAILURE() << "cannot load " << library.toStdString();
    }
    return *driver;
}

QString QueryPlanShell(const QString &File, const QString &SQL)
{
    // File and SQL are passed as separate arguments without a shell between, so neither needs
    // quoting. A nonzero exit code fails the test, but whatever was printed is still returned.
    const TProgramRun run = RunProgram(u"sqlite3"_s, {File, SQL});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

using TPlanRow = std::tuple<int, int, QString>;

// The rows of "explain query plan" through the driver's own C entry points.
std::vector<TPlanRow> CApiPlanRows(TSQLite3Driver &Driver, const QString &File, const QString &SQL)
{
    std::vector<TPlanRow> rows;
    sqlite3 *db = nullptr;
    // Opening read-only keeps this check from changing the fixture, which the tests of a suite
    // share.
    EXPECT_EQ(Driver.sqlite3_open_v2(File.toUtf8().constData(), &db, 1 /* read-only */, nullptr), 0);
    sqlite3_stmt *stmt = nullptr;
    EXPECT_EQ(Driver.sqlite3_prepare_v2(db, ("explain query plan " + SQL).toUtf8().constData(), -1, &stmt,
                                        nullptr),
              0);
    // If preparing failed, the statement is still null and the loop is skipped. Columns 0, 1 and 3
    // are the id, the parent id and the detail; column 2 is not compared. The text is copied into
    // a QString before the next step makes its pointer invalid.
    while (stmt && Driver.sqlite3_step(stmt) == SQLiteRow)
        rows.emplace_back(Driver.sqlite3_column_int(stmt, 0), Driver.sqlite3_column_int(stmt, 1),
                          QString::fromUtf8(reinterpret_cast<const char *>(Driver.sqlite3_column_text(stmt, 3))));
    Driver.sqlite3_finalize(stmt);
    Driver.sqlite3_close(db);
    return rows;
}

// The same rows through Python's sqlite3, which runs on Debian's library.
std::vector<TPlanRow> PythonPlanRows(const QString &File, const QString &SQL)
{
    // Prints id, parent id and detail separated by tabs, the same three columns that CApiPlanRows
    // takes, so the two lists can be compared directly.
    const QString script = u"import sqlite3, sys\n"
                           u"c = sqlite3.connect(sys.argv[1])\n"
                           u"for r in c.execute('explain query plan ' + sys.argv[2]):\n"
                           u"    print('%d\\t%d\\t%s' % (r[0], r[1], r[3]))\n"_s;
    const TProgramRun run = RunProgram(u"python3"_s, {u"-c"_s, script, File, SQL});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    std::vector<TPlanRow> rows;
    for (const QString &line : QString::fromUtf8(run.Output).split(u'\n', Qt::SkipEmptyParts)) {
        // value() gives an empty string for a missing cell, so a malformed line ends as a row that
        // does not match instead of an index out of range.
        const QStringList cells = line.split(u'\t');
        rows.emplace_back(cells.value(0).toInt(), cells.value(1).toInt(), cells.value(2));
    }
    return rows;
}

// Walks depth first and writes a node before its children. The result equals SQLite's rows only if
// the tree has kept their order, and each child is also checked to hang below the parent it names.
void FlattenPlan(const TQueryPlanNode &Node, std::vector<TPlanRow> &Rows)
{
    Rows.emplace_back(Node.ID(), Node.ParentID(), Node.Detail());
    for (const auto &child : Node.Children()) {
        EXPECT_EQ(child->ParentID(), Node.ID()) << child->Detail().toStdString();
        FlattenPlan(*child, Rows);
    }
}

std::vector<TPlanRow> PlanRows(const TQueryPlanStatement &Statement)
{
    std::vector<TPlanRow> rows;
    for (const auto &root : Statement.Roots())
        FlattenPlan(*root, rows);
    return rows;
}

// Neither table has an index in the fixture, so a lookup by t2.a is what makes SQLite build an
// automatic one.
constexpr auto JoinSQL = "select * from t1 join t2 on t2.a=t1.a";

class QueryPlanTest : public testing::Test
{
protected:
    // Runs once for each suite built on this fixture, including the parameterized one derived from
    // it. The recursion stops at 1000, so t1 gets 1000 rows with b from 0 to 9, and t2 gets the
    // same rows plus c. Analyze stores statistics, so the planner knows these sizes.
    static void SetUpTestSuite()
    {
        Folder = new QTemporaryDir;
        Fixture = Folder->filePath(u"qp.db"_s);
        QueryPlanShell(Fixture, u"create table t1(a, b); create table t2(a, b, c);"
                                u"with recursive n(x) as (select 1 union all select x + 1 from n where x < 1000)"
                                u" insert into t1 select x, x % 10 from n;"
                                u"insert into t2 select a, b, a * 2 from t1; analyze;"_s);
    }
    static void TearDownTestSuite()
    {
        // Deleting the object removes the folder with the fixture file. The pointer is cleared
        // because the next suite on this fixture assigns a new one.
        delete Folder;
        Folder = nullptr;
    }

    // A connection on a copy of the fixture, which the test may change.
    std::unique_ptr<TDLSQLiteDatabase> Connection(TQueryPlanLibrary Library = TQueryPlanLibrary::Bundled)
    {
        // QFile::copy does not overwrite, so a test that opens several connections needs a new
        // name for each copy.
        const QString copy = FFolder.filePath(u"copy%1.db"_s.arg(++FCopies));
        QFile::copy(Fixture, copy);
        FCopyName = copy;
        auto db = std::make_unique<TDLSQLiteDatabase>();
        // The driver and the file name have to be in place before Open uses them. The driver stays
        // owned by QueryPlanDriver.
        db->SetSQLite3Driver(&QueryPlanDriver(Library));
        db->SetFileName(copy);
        db->Open();
        return db;
    }

    static QTemporaryDir *Folder;
    static QString Fixture;
    QTemporaryDir FFolder;
    // Holds the newest copy only; a test that wants to reach an earlier one through the shell must
    // save its name first.
    QString FCopyName;
    int FCopies = 0;
};

QTemporaryDir *QueryPlanTest::Folder = nullptr;
QString QueryPlanTest::Fixture;

class QueryPlanRowsTest : public QueryPlanTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(QueryPlanRowsTest, TreeHoldsTheRowsOfTheCInterfaceAndOfPython)
{
    // The plan is built on a copy while the rows to compare come from the fixture itself. Tables
    // and statistics are the same in both, so the same library has to choose the same plan.
    const QString sql = QString::fromUtf8(GetParam());
    for (const TQueryPlanLibrary library : {TQueryPlanLibrary::Bundled, TQueryPlanLibrary::Debian}) {
        SCOPED_TRACE(library == TQueryPlanLibrary::Bundled ? "bundled" : "Debian's");
        auto db = Connection(library);
        const auto plan = TQueryPlanBuilder::Build(*db, sql, 1);
        ASSERT_EQ(plan->Statements().size(), 1u);
        const auto rows = PlanRows(*plan->Statements()[0]);
        EXPECT_EQ(rows, CApiPlanRows(QueryPlanDriver(library), Fixture, sql));
        // Python is compared only with the driver on Debian's library, because another SQLite
        // version may word or number its plan differently.
        if (library == TQueryPlanLibrary::Debian)
            EXPECT_EQ(rows, PythonPlanRows(Fixture, sql));
    }
}

// The queries give plans of different shape: a join, a subquery that refers to the outer row, a
// compound select, a sort and a scalar subquery in the result columns. The nested ones show
// whether children end up below the right parent.
INSTANTIATE_TEST_SUITE_P(Queries, QueryPlanRowsTest,
                         testing::Values(JoinSQL, "select * from t1 where a in (select a from t2 where t2.b = t1.b)",
                                         "select a from t1 union select a from t2",
                                         "select * from t1 order by b",
                                         "select (select count(*) from t2 where t2.a = t1.a) from t1"));

// The join on both libraries: SQLite builds an automatic index on t2(a); the finding's
// statement creates it for good, and afterwards the shell's plan has no temporary one.
TEST_F(QueryPlanTest, AutomaticIndexFindingCreatesTheIndexTheShellThenUses)
{
    for (const TQueryPlanLibrary library : {TQueryPlanLibrary::Bundled, TQueryPlanLibrary::Old}) {
        SCOPED_TRACE(library == TQueryPlanLibrary::Bundled ? "bundled" : "3.34");
        auto db = Connection(library);
        const auto plan = TQueryPlanBuilder::Build(*db, QString::fromUtf8(JoinSQL), 1);
        ASSERT_TRUE(plan->HasPlan());
        // Points into the plan, which owns its findings, so it stays valid after the connection is
        // closed.
        const TQueryPlanFinding *automatic = nullptr;
        for (const auto &finding : plan->Findings())
            if (finding->Kind() == pfkAutomaticIndex)
                automatic = finding.get();
        // ASSERT leaves the test here when there is no such finding; the lines below would
        // otherwise use a null pointer.
        ASSERT_NE(automatic, nullptr);
        EXPECT_TRUE(automatic->IsWarning());
        EXPECT_TRUE(automatic->Text().contains(u"temporary index on t2 "_s)) << automatic->Text().toStdString();
        EXPECT_TRUE(automatic->SQL().contains(u"idx_t2_a"_s)) << automatic->SQL().toStdString();
        // The connection is closed before the shell changes the same file, so that it cannot stand
        // in the way with a lock.
        db->Close();

        QueryPlanShell(FCopyName, automatic->SQL());
        // Blanks, brackets and double quotes are stripped before comparing, so the test fixes the
        // name, table and column but not how the statement quotes them.
        EXPECT_EQ(QueryPlanShell(FCopyName, u"select sql from sqlite_master where name = 'idx_t2_a'"_s)
                      .remove(QRegularExpression(u"[\\s\\[\\]\"]"_s)),
                  u"CREATEINDEXidx_t2_aONt2(a)"_s);
        EXPECT_FALSE(QueryPlanShell(FCopyName, u"explain query plan "_s + QString::fromUtf8(JoinSQL))
                         .contains(u"AUTOMATIC"_s));
    }
}

// The index name steps aside from a taken one; a table that an attached schema has
// too gets no statement, since it could not tell which table it is for.
TEST_F(QueryPlanTest, SuggestedIndexNameAndSchemaAreChecked)
{
    auto db = Connection();
    db->Execute(u"create index idx_t2_a on t2(b)"_s);
    // The planner would use the new index for the join; ask for the suggestion directly.
    const QString detail = u"SEARCH t2 USING AUTOMATIC COVERING INDEX (a=? AND b>?)"_s;
    // Both columns of the detail go into the index in their order, the equality before the range,
    // and into its name: a and b give idx_t2_a_b. This differs from the name taken above, so no
    // number is added yet.
    EXPECT_EQ(TQueryPlanBuilder::SuggestIndexSQL(*db, u"t2"_s, detail).remove(QRegularExpression(u"[\\s\\[\\]\"]"_s)),
              u"CREATEINDEXidx_t2_a_bONt2(a,b)"_s);
    // Now the name itself is taken, and the suggestion moves on to idx_t2_a_b_2.
    db->Execute(u"create index idx_t2_a_b on t2(c)"_s);
    EXPECT_TRUE(TQueryPlanBuilder::SuggestIndexSQL(*db, u"t2"_s, detail).contains(u"idx_t2_a_b_2"_s));
    // A column the table does not have gives no statement, and neither does a term in a form other
    // than the comparisons above, such as "a IS ?".
    EXPECT_EQ(TQueryPlanBuilder::SuggestIndexSQL(*db, u"t2"_s, u"SEARCH t2 USING AUTOMATIC INDEX (nosuch=?)"_s),
              QString());
    EXPECT_EQ(TQueryPlanBuilder::SuggestIndexSQL(*db, u"t2"_s, u"SEARCH t2 USING AUTOMATIC INDEX (a IS ?)"_s),
              QString());

    const QString other = FFolder.filePath(u"other.db"_s);
    QueryPlanShell(other, u"create table t2(a, b)"_s);
    db->Attach(other, u"aux"_s, {});
    // The same table and detail gave a statement before Attach, so the second t2 alone makes the
    // difference.
    EXPECT_EQ(TQueryPlanBuilder::SuggestIndexSQL(*db, u"t2"_s, detail), QString());
    const auto plan = TQueryPlanBuilder::Build(*db, QString::fromUtf8(JoinSQL), 1);
    ASSERT_FALSE(plan->Findings().empty());
    // The findings themselves remain; they only lose their statement.
    for (const auto &finding : plan->Findings())
        EXPECT_TRUE(finding->SQL().isEmpty());
}

// One detail text and what Classify must read from it. An empty Object, Index or Note means that
// the node has to leave that value empty.
struct TClassifyCase
{
    // Becomes part of the test's name, so it must be unique and consist of letters and digits.
    const char *Name;
    const char *Detail;
    TQueryPlanNodeKind Kind;
    const char *Object;
    const char *Index;
    const char *Note;
    // Not the same as the note "full scan": a scan of a subquery or of the constant row carries
    // that note, yet it reads no table and is false here.
    bool FullScan;
};

class QueryPlanClassifyTest : public testing::TestWithParam<TClassifyCase>
{
};

TEST_P(QueryPlanClassifyTest, DetailGivesKindObjectIndexAndNote)
{
    const TClassifyCase &c = GetParam();
    // The ids 1 and 0 play no part. Classify works from the detail text alone and fills in the
    // node, which is why these cases need no database.
    TQueryPlanNode node(1, 0, QString::fromUtf8(c.Detail));
    TQueryPlanBuilder::Classify(node);
    EXPECT_EQ(node.Kind(), c.Kind);
    EXPECT_EQ(node.ObjectName(), QString::fromUtf8(c.Object));
    EXPECT_EQ(node.IndexName(), QString::fromUtf8(c.Index));
    EXPECT_EQ(node.Note(), QString::fromUtf8(c.Note));
    EXPECT_EQ(TQueryPlanBuilder::IsFullTableScan(node), c.FullScan);
}

// The old wording with TABLE must give the same result as the new one. An automatic index has no
// name to report, so Index stays empty. A union through a b-tree remains a compound step and only
// its note tells of the b-tree, and a text of no known form falls to pnkOther.
INSTANTIATE_TEST_SUITE_P(
    Details, QueryPlanClassifyTest,
    testing::Values(
        TClassifyCase{"Scan", "SCAN t1", pnkScan, "t1", "", "full scan", true},
        TClassifyCase{"ScanOldWording", "SCAN TABLE t1", pnkScan, "t1", "", "full scan", true},
        TClassifyCase{"SearchOldWording", "SEARCH TABLE t1 USING INDEX i1 (a=?)", pnkSearch, "t1", "i1", "", false},
        TClassifyCase{"Search", "SEARCH t1 USING INDEX i1 (a=? AND b>?)", pnkSearch, "t1", "i1", "", false},
        TClassifyCase{"CoveringScan", "SCAN t1 USING COVERING INDEX i1", pnkScan, "t1", "i1", "covering index", false},
        TClassifyCase{"Automatic", "SEARCH t2 USING AUTOMATIC COVERING INDEX (a=?)", pnkAutomaticIndex, "t2",
                      "", "temporary index", false},
        TClassifyCase{"VirtualTable", "SCAN v VIRTUAL TABLE INDEX 0:", pnkScan, "v", "", "full scan", true},
        TClassifyCase{"Subquery", "SCAN (subquery-1)", pnkScan, "(subquery-1)", "", "full scan", false},
        TClassifyCase{"Constant", "SCAN CONSTANT ROW", pnkScan, "CONSTANT ROW", "", "full scan", false},
        TClassifyCase{"TempBTree", "USE TEMP B-TREE FOR ORDER BY", pnkTempBTree, "", "", "ORDER BY", false},
        TClassifyCase{"Correlated", "CORRELATED SCALAR SUBQUERY 1", pnkSubquery, "", "", "runs once per row", false},
        TClassifyCase{"PlainSubquery", "SCALAR SUBQUERY 1", pnkSubquery, "", "", "", false},
        TClassifyCase{"Materialize", "MATERIALIZE v1", pnkMaterialize, "", "", "", false},
        TClassifyCase{"CoRoutine", "CO-ROUTINE v1", pnkMaterialize, "", "", "", false},
        TClassifyCase{"Union", "UNION USING TEMP B-TREE", pnkCompound, "", "", "temporary b-tree", false},
        TClassifyCase{"Compound", "COMPOUND QUERY", pnkCompound, "", "", "", false},
        TClassifyCase{"Other", "BLOOM FILTER ON t2 (a=?)", pnkOther, "", "", "", false}),
    [](const testing::TestParamInfo<TClassifyCase> &info) { return std::string(info.param.Name); });

// Statements keep the lines of their first non-blank characters; errors stay in their
// statement; the same finding from two statements is kept once; the text form has the
// captions, the steps and the findings.
TEST_F(QueryPlanTest, ScriptGivesLinesErrorsFindingsAndText)
{
    auto db = Connection();
    const QString script = u"\n\n  select * from t1;\nselect * from nosuch;\n\n\n"
                           u"select *\n  from t1\n  order by b;"_s;
    // The last argument is the line on which the script starts. Two newlines come before the first
    // statement, so it is on 10 + 2 = 12, the second follows on 13, and three more newlines put
    // the third on 16.
    const auto plan = TQueryPlanBuilder::Build(*db, script, 10);
    ASSERT_EQ(plan->Statements().size(), 3u);
    const auto &statements = plan->Statements();
    EXPECT_EQ(statements[0]->Line(), 12);
    EXPECT_EQ(statements[1]->Line(), 13);
    EXPECT_EQ(statements[2]->Line(), 16);
    EXPECT_TRUE(statements[0]->ErrorMessage().isEmpty());
    EXPECT_TRUE(statements[1]->ErrorMessage().contains(u"no such table"_s));
    // The plan as a whole reports the error of its failed statement, while the statements around
    // it are still explained.
    EXPECT_EQ(plan->ErrorMessage(), statements[1]->ErrorMessage());
    EXPECT_EQ(statements[2]->Caption(), u"select * ..."_s);
    // The first and third statements both scan t1, which would make three findings with the sort.
    // The repeated scan is dropped and the first one keeps its line, 12.
    ASSERT_EQ(plan->Findings().size(), 2u);
    EXPECT_EQ(plan->Findings()[0]->Kind(), pfkFullScan);
    EXPECT_FALSE(plan->Findings()[0]->IsWarning());
    EXPECT_EQ(plan->Findings()[0]->Line(), 12);
    EXPECT_EQ(plan->Findings()[1]->Kind(), pfkTempBTree);
    EXPECT_EQ(plan->Findings()[1]->Line(), 16);

    QStringList lines;
    plan->GetText(lines);
    // An empty line separates the blocks. The failed statement shows its error where its steps
    // would be, and the third caption is cut to its first line with dots added.
    const QStringList expected{
        statements[0]->Caption(),
        u"SCAN t1"_s,
        QString(),
        statements[1]->Caption(),
        statements[1]->ErrorMessage(),
        QString(),
        u"select * ..."_s,
        u"SCAN t1"_s,
        u"USE TEMP B-TREE FOR ORDER BY"_s,
        QString(),
        u"Findings:"_s,
        u"- Full scan of \"t1\" -- every row is read. The right plan for a small table, or one the query does "
        u"not filter."_s,
        u"- The result is sorted in a temporary b-tree (ORDER BY). An index on those columns would let SQLite "
        u"read them in order."_s,
    };
    // Comparing the whole list also catches extra lines and a wrong order.
    EXPECT_EQ(lines, expected);
}

// One statement has no caption line; a statement that reads no table has no plan.
TEST_F(QueryPlanTest, SingleStatementTextAndStatementWithoutPlan)
{
    auto db = Connection();
    const auto plan = TQueryPlanBuilder::Build(*db, u"select * from t2 where a = 5"_s, 1);
    QStringList lines;
    plan->GetText(lines);
    const QStringList expected{u"SCAN t2"_s, QString(), u"Findings:"_s,
                               u"- Full scan of \"t2\" -- every row is read. The right plan for a small "
                               u"table, or one the query does not filter."_s};
    EXPECT_EQ(lines, expected);
    const auto none = TQueryPlanBuilder::Build(*db, u"  pragma user_version;"_s, 1);
    EXPECT_EQ(none->Statements().size(), 1u);
    EXPECT_FALSE(none->HasPlan());
    EXPECT_TRUE(none->ErrorMessage().isEmpty());
    EXPECT_TRUE(none->Findings().empty());
}

} // namespace
