// The index advisor on the bundled library, judged by the `.expert` command of Debian's
// sqlite3 shell: the same indexes, under readable names; the rewriting of the
// advisor's lines on report strings the shell printed; libraries without the advisor.

#include "BuildTree.h"
#include "DatabaseTestSupport.h"
#include "ProgramRun.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/IndexAdvisor.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv;
using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

// The shell's `.expert` report of SQL: the CREATE INDEX lines and the plan.
QString AdvisorShellReport(const QString &File, const QString &SQL)
{
    // The shell's `.expert` applies to the statement that follows it, so both go in through
    // standard input, each on its own line.
    const TProgramRun run = RunProgram(u"sqlite3"_s, {File}, (".expert\n" + SQL + "\n").toUtf8());
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// Quoting of names depends on a setting shared by the whole process. The fixture fixes it to
// double quotes, which the expected statements use, and puts the former value back afterwards so
// that other tests are not affected.
class IndexAdvisorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FQuotes = Data::GetIdentifierQuoteChars();
        Data::SetIdentifierQuoteChars(Data::qcDoubleQuotes);
        FFile = FFolder.filePath(u"qp.db"_s);
        // t1 gets a = 1 to 1000, each value once, and b = 0 to 9, each a hundred times; t2 takes
        // its 1000 rows from t1. The third table stays empty and serves for names that need
        // quoting, with a space and with brackets. The final analyze stores statistics for the
        // planner.
        ASSERT_EQ(Cli(FFile, u"create table t1(a, b); create table t2(a, b, c);"
                             u"with recursive n(x) as (select 1 union all select x + 1 from n where x < 1000)"
                             u" insert into t1 select x, x % 10 from n;"
                             u"insert into t2 select a, b, a * 2 from t1;"
                             u"create table \"my t\"(\"x y\", \"[x]\", c); analyze;"_s)
                      .ExitCode,
                  0);
    }
    void TearDown() override { Data::SetIdentifierQuoteChars(FQuotes); }

    // Hands out a new open connection owned by the test. The shell has already finished creating
    // the file by then.
    std::unique_ptr<TDLSQLiteDatabase> Opened()
    {
        auto db = NewConnection(FFile);
        db->Open();
        return db;
    }

    QTemporaryDir FFolder;
    QString FFile;
    Data::TQuoteChars FQuotes = Data::qcBrackets;
};

struct TRenameCase
{
    const char *Name;
    const char *Existing; // SQL run first, or empty
    const char *Line;     // as the shell printed it
    const char *Expected;
    // The name the advisor itself gave the index, returned through the second argument; empty when
    // the line creates no index.
    const char *AdvisorName;
};

class IndexAdvisorRenameTest : public IndexAdvisorTest, public testing::WithParamInterface<TRenameCase>
{
};

TEST_P(IndexAdvisorRenameTest, AdvisorLineGetsItsReadableName)
{
    const TRenameCase &c = GetParam();
    auto db = Opened();
    // Must run before LoadUsedNames, or the names it creates would not be known as taken.
    if (*c.Existing)
        db->Execute(QString::fromUtf8(c.Existing));
    TSQLiteIndexAdvisor advisor(*db);
    advisor.LoadUsedNames();
    QString advisorName;
    const QString rewritten = advisor.NormalizeIndexSQL(QString::fromUtf8(c.Line), advisorName);
    EXPECT_EQ(rewritten, QString::fromUtf8(c.Expected));
    EXPECT_EQ(advisorName, QString::fromUtf8(c.AdvisorName));
    // What comes out is SQL the shell accepts, on the columns the advisor meant.
    if (rewritten.contains(u"INDEX idx_"_s) || rewritten.contains(u"INDEX \"idx_"_s)) {
        // Closed first, so that the shell can write to the file without this connection in the
        // way. Lines that were passed through without a new name skip this check.
        db->Close();
        EXPECT_EQ(Cli(FFile, rewritten).ExitCode, 0) << rewritten.toStdString();
    }
}

// A readable name is idx_, the table and the columns, joined by underscores. Names of indexes,
// tables and views all count as taken: with idx_t1_a_b a table and idx_t1_a_b_2 a view, the result
// ends in _3. The shell prints odd column names in single quotes, which become double quotes. DESC
// and COLLATE stay in the column list but not in the name. Without a closing parenthesis the line
// comes back as it was, yet the advisor's name is still read from it.
INSTANTIATE_TEST_SUITE_P(
    ShellLines, IndexAdvisorRenameTest,
    testing::Values(
        TRenameCase{"PlainColumns", "", "CREATE INDEX t1_idx_000123a7 ON t1(a, b);",
                    "CREATE INDEX idx_t1_a_b ON t1(a, b)", "t1_idx_000123a7"},
        TRenameCase{"NameTaken", "create index idx_t1_a_b on t2(c)", "CREATE INDEX t1_idx_000123a7 ON t1(a, b);",
                    "CREATE INDEX idx_t1_a_b_2 ON t1(a, b)", "t1_idx_000123a7"},
        TRenameCase{"NameTakenByTable", "create table idx_t1_a_b(x); create view idx_t1_a_b_2 as select 1",
                    "CREATE INDEX t1_idx_000123a7 ON t1(a, b);", "CREATE INDEX idx_t1_a_b_3 ON t1(a, b)",
                    "t1_idx_000123a7"},
        TRenameCase{"QuotedNames", "", "CREATE INDEX \"my t_idx_854ba4a9\" ON \"my t\"('x y', '[x]');",
                    "CREATE INDEX \"idx_my t_x y_[x]\" ON \"my t\"(\"x y\", \"[x]\")", "my t_idx_854ba4a9"},
        TRenameCase{"SortOrderKept", "", "CREATE INDEX \"my t_idx_b49ea5e0\" ON \"my t\"('[x]', 'x y' DESC);",
                    "CREATE INDEX \"idx_my t_[x]_x y\" ON \"my t\"(\"[x]\", \"x y\" DESC)", "my t_idx_b49ea5e0"},
        TRenameCase{"CollationKept", "", "CREATE INDEX t1_idx_1 ON t1(b COLLATE NOCASE, a);",
                    "CREATE INDEX idx_t1_b_a ON t1(b COLLATE NOCASE, a)", "t1_idx_1"},
        TRenameCase{"NotAnIndex", "", "  (no new indexes);", "(no new indexes)", ""},
        TRenameCase{"NoClosingParenthesis", "", "CREATE INDEX t1_idx_1 ON t1(a", "CREATE INDEX t1_idx_1 ON t1(a",
                    "t1_idx_1"}),
    [](const testing::TestParamInfo<TRenameCase> &info) { return std::string(info.param.Name); });

TEST(IndexAdvisorTokens, NamesAndCommasRespectQuotes)
{
    struct TNameCase
    {
        QString Text;
        QString Name;
        // The position just behind the token, closing quote included.
        qsizetype End;
    };
    // In "  abc(x" two blanks are skipped and the name fills positions 2 to 4, so reading ends at
    // 5. A doubled quote inside quotes stands for one, as in it''s. Brackets have no such escape:
    // "[x]] y" ends at the first closing bracket, position 3.
    const TNameCase names[] = {
        {u"  abc(x"_s, u"abc"_s, 5},
        {u"\"a \"\"b\"\" c\" rest"_s, u"a \"b\" c"_s, 11},
        {u"[x]] y"_s, u"x"_s, 3},
        {u"'it''s'"_s, u"it's"_s, 7},
        {u"`a b`,"_s, u"a b"_s, 5},
        {u"a;b"_s, u"a"_s, 1},
    };
    for (const TNameCase &c : names) {
        // Goes in as the start and comes out as the end, so it is reset for each text.
        qsizetype position = 0;
        EXPECT_EQ(TSQLiteIndexAdvisor::ReadNameToken(c.Text, position), c.Name) << c.Text.toStdString();
        EXPECT_EQ(position, c.End) << c.Text.toStdString();
    }
    // Parts are trimmed but keep their quotes and a trailing DESC. Commas inside any of the four
    // quoting styles do not split, and the comma at the end adds no empty part.
    EXPECT_EQ(TSQLiteIndexAdvisor::SplitTopLevelCommas(u" a , \"b,c\" DESC,[d,e],'f,g' ,`h,i`, "_s),
              (QStringList{u"a"_s, u"\"b,c\" DESC"_s, u"[d,e]"_s, u"'f,g'"_s, u"`h,i`"_s}));
}

// The advice on the bundled library equals the shell's `.expert` but for the names;
// the plan names the new index.
TEST_F(IndexAdvisorTest, AdviceEqualsTheShellsButForTheName)
{
    // An equality on a and a range on b call for an index with a first. These are the only columns
    // of t1, so the index also covers the select *.
    const QString sql = u"select * from t1 where a=1 and b>2;"_s;
    QString shell = AdvisorShellReport(FFile, sql);
    const QRegularExpression advisorName(u"t1_idx_[0-9a-f]{8}"_s);
    // The advisor's own name ends in eight hex digits. If the shell printed no such name, the
    // replacement below would do nothing and the comparison would mislead.
    ASSERT_TRUE(shell.contains(advisorName)) << shell.toStdString();
    // Replaces the name in the CREATE INDEX line and in the plan alike, since both are compared.
    shell.replace(advisorName, u"idx_t1_a_b"_s);
    // A blank line separates the indexes from the plan, which gives exactly two parts.
    const QStringList shellParts = shell.split(u"\n\n"_s);
    ASSERT_EQ(shellParts.size(), 2);

    auto db = Opened();
    TSQLiteIndexAdvisor advisor(*db);
    EXPECT_EQ(advisor.SamplePercent(), 100);
    advisor.Analyze(sql);
    ASSERT_EQ(advisor.Advice().size(), 1u);
    const TIndexAdvice &advice = *advisor.Advice()[0];
    EXPECT_EQ(advice.SQL(), sql);
    // The shell ends the statement with a semicolon and the advisor's result has none, so the last
    // character is cut off.
    EXPECT_EQ(advice.Indexes(), QStringList{shellParts[0].chopped(1)});
    EXPECT_EQ(advice.Plan(), shellParts[1]);
    EXPECT_TRUE(advice.Plan().contains(u"USING COVERING INDEX idx_t1_a_b"_s));
}

// Two statements that want the same advisor index get one name and one statement; a
// statement no index helps has no indexes but its plan.
TEST_F(IndexAdvisorTest, SharedIndexIsNamedOnceAndListedOnce)
{
    auto db = Opened();
    TSQLiteIndexAdvisor advisor(*db);
    // One text with four statements, the last without a semicolon; each gets its own advice, in
    // the order of the text.
    advisor.Analyze(u"select * from t1 where a=1 and b>2;\nselect a, b from t1 where a=3 and b>4;\n"
                    u"select * from t2;\nselect c from t2 where c=7"_s);
    ASSERT_EQ(advisor.Advice().size(), 4u);
    const auto &advice = advisor.Advice();
    EXPECT_EQ(advice[0]->Indexes(), QStringList{u"CREATE INDEX idx_t1_a_b ON t1(a, b)"_s});
    EXPECT_EQ(advice[1]->Indexes(), advice[0]->Indexes());
    EXPECT_TRUE(advice[2]->Indexes().isEmpty());
    // Reading the whole table without a condition gives an index nothing to do, but the plan is
    // still reported.
    EXPECT_EQ(advice[2]->Plan(), u"SCAN t2"_s);
    EXPECT_EQ(advice[3]->Indexes(), QStringList{u"CREATE INDEX idx_t2_c ON t2(c)"_s});
    // An entry put in beforehand shows that GetAllIndexes replaces what the list holds.
    QStringList all{u"left over"_s};
    advisor.GetAllIndexes(all);
    // Three statements have an index, two of them the same one, so two lines remain, in the order
    // of their first appearance.
    EXPECT_EQ(all, (QStringList{u"CREATE INDEX idx_t1_a_b ON t1(a, b)"_s, u"CREATE INDEX idx_t2_c ON t2(c)"_s}));

    // A second analysis starts afresh: the names given before are free again.
    advisor.Analyze(u"select c from t2 where c=8"_s);
    ASSERT_EQ(advisor.Advice().size(), 1u);
    // If the name from the first analysis still counted as taken, this would be idx_t2_c_2.
    EXPECT_EQ(advisor.Advice()[0]->Indexes(), QStringList{u"CREATE INDEX idx_t2_c ON t2(c)"_s});
}

TEST_F(IndexAdvisorTest, FailuresRaiseWithTheirMessages)
{
    auto db = Opened();
    TSQLiteIndexAdvisor advisor(*db);
    try {
        advisor.Analyze(u"select * from nosuch"_s);
        ADD_FAILURE() << "no exception";
    } catch (const ESQLiteIndexAdvisor &e) {
        EXPECT_TRUE(e.Message().contains(u"no such table"_s)) << e.Message().toStdString();
    }
    // A failed analysis leaves no partial advice behind.
    EXPECT_TRUE(advisor.Advice().empty());

    // The advisor was created on an open connection, so the state must be checked at each Analyze
    // and not only at construction.
    db->Close();
    try {
        advisor.Analyze(u"select 1"_s);
        ADD_FAILURE() << "no exception";
    } catch (const ESQLiteIndexAdvisor &e) {
        EXPECT_EQ(e.Message(), u"The database is not open."_s);
    }
}

struct TIndexAdvisorStop : QObject
{
    int Calls = 0;
    // Continue is passed by reference: setting it to false at the very first call asks the
    // connection to stop the running statement.
    void Progress(QObject *, bool &Continue)
    {
        ++Calls;
        Continue = false;
    }
};

// A progress handler that stops the connection stops the analysis; the advisor's
// object is released on that path too (the leak check of the sanitizer tree).
TEST_F(IndexAdvisorTest, StopThroughTheProgressEventRaises)
{
    auto db = Opened();
    TIndexAdvisorStop stop;
    db->SetOnProgress(TProgressEvent(&stop, &TIndexAdvisorStop::Progress));
    TSQLiteIndexAdvisor advisor(*db);
    // The join of two tables of 1000 rows without indexes gives the progress handler work to
    // interrupt.
    EXPECT_THROW(advisor.Analyze(u"select * from t1 join t2 on t2.b = t1.b where t1.a > 5"_s), ESQLiteIndexAdvisor);
    EXPECT_TRUE(advisor.Advice().empty());
    // Shows that the exception came after the handler had run. How often it is called is left
    // open.
    EXPECT_GE(stop.Calls, 1);
    // With the handler removed, the same advisor and connection must work again, so the stopped
    // run may leave nothing behind that blocks the next one.
    db->SetOnProgress({});
    EXPECT_NO_THROW(advisor.Analyze(u"select * from t1 where a = 1"_s));
}

TEST(IndexAdvisorSupport, LibrariesWithoutTheAdvisor)
{
    // A null driver is a permitted question, answered with false.
    EXPECT_FALSE(TSQLiteIndexAdvisor::Supported(nullptr));
    EXPECT_TRUE(TSQLiteIndexAdvisor::Supported(&Driver(TLibrary::Bundled)));
    EXPECT_FALSE(TSQLiteIndexAdvisor::Supported(&Driver(TLibrary::Old)));

    // The bundled library with one of the seven entry points taken out.
    QTemporaryDir folder;
    const QString copy = folder.filePath(u"libsqlite3mc_no_expert_report.so"_s);
    QFile::copy(BuildTreePath(SQLITE_NO_EXPERT_REPORT_PATH), copy);
    TSQLite3Driver partial;
    ASSERT_TRUE(partial.sqlite3drv_load_library(copy));
    // One absent entry point is enough for the answer no, even though the other six are there.
    EXPECT_FALSE(TSQLiteIndexAdvisor::Supported(&partial));
    const QString file = folder.filePath(u"p.db"_s);
    ASSERT_EQ(Cli(file, u"create table t(a)"_s).ExitCode, 0);
    // Declared after the driver it uses, so it is destroyed first.
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&partial);
    db.SetFileName(file);
    db.Open();
    TSQLiteIndexAdvisor advisor(db);
    try {
        // The connection is open and the statement is valid, so the missing advisor is the only
        // reason left to fail.
        advisor.Analyze(u"select 1"_s);
        ADD_FAILURE() << "no exception";
    } catch (const ESQLiteIndexAdvisor &e) {
        EXPECT_EQ(e.Message(), u"This SQLite library does not include the index advisor (ext/expert)."_s);
    }
    db.Close();

    // Debian's library, in a process of its own since this program links it.
    const TProgramRun run
        = RunProgram(BuildTreePath(DRIVER_RUN_PATH), {u"describe"_s, u"libsqlite3.so.0"_s});
    ASSERT_EQ(run.ExitCode, 0);
    // Split into lines first, so that expert=0 has to be a whole line and not part of a longer
    // one.
    EXPECT_TRUE(QString::fromUtf8(run.Output).split(u'\n').contains(u"expert=0"_s)) << run.Output.toStdString();
}

} // namespace
