// The SQL page's Indexes tab on a real file: advice from the bundled library, the
// message of Debian's library that has no advisor, Stop, and the copy text.

#include "SQLViewTabsTestSupport.h"

#include "Controls/Button.h"
#include "Controls/Labels.h"
#include "Controls/TreeList.h"
#include "View/SQLViewIndexes.h"

using namespace Stelvane;
using namespace SQLViewTabsTestSupport;
using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

class SQLViewIndexesTest : public TSQLViewTabsFixture
{
protected:
    SQLViewIndexesTest() : FPane(&FSheet, Host()) { FSheet.show(); }

    QWidget FSheet;
    TStelvaneSQLIndexesPane FPane;
};

TEST_F(SQLViewIndexesTest, LibraryWithoutTheAdvisorShowsWhyAndAnalysesNothing)
{
    Open(DebianLibrary());
    ASSERT_TRUE(FDb->GetConnected());
    FStatement = u"select * from t1 where a=1 and b>2"_s;
    FLine = 3;
    FPane.AdviseIndexes();
    EXPECT_EQ(FPane.Header()->text(), u"Index advice for the statement at line 3"_s);
    EXPECT_EQ(FRevealed, &FSheet);
    EXPECT_EQ(FPane.Advisor(), nullptr);
    EXPECT_FALSE(FProgress.Active());
    EXPECT_TRUE(FPane.EmptyPanel()->isVisible());
    EXPECT_EQ(FPane.EmptyLabel()->text(), u"The SQLite library in use was not built with the index advisor "
                                          u"(ext/expert). The library that ships with Stelvane has it."_s);
}

// The advice lists the index on t1(a, b); the button opens it in a new SQL tab, as
// one index on its node and as all indexes elsewhere.
TEST_F(SQLViewIndexesTest, AdviceListsTheIndexAndOpensItInANewTab)
{
    Open(BundledLibrary());
    FStatement = u"select * from t1 where a=1 and b>2"_s;
    FPane.AdviseIndexes();
    ASSERT_NE(FPane.Advisor(), nullptr);
    EXPECT_FALSE(FPane.Advising());
    ASSERT_TRUE(FPane.AdviceTree()->isVisible());
    EXPECT_FALSE(FPane.EmptyPanel()->isVisible());
    EXPECT_EQ(FPane.CopyText(), u"Index advice for the statement at line 1\n\n"
                                u"Suggested indexes\n"
                                u"  CREATE INDEX idx_t1_a_b ON t1(a, b);\n"
                                u"Plan with the suggested indexes\n"
                                u"  SEARCH t1 USING COVERING INDEX idx_t1_a_b (a=? AND b>?)"_s);
    EXPECT_TRUE(FPane.CreateIndexesButton()->isEnabled());
    EXPECT_EQ(FPane.CreateIndexesButton()->Caption(), u"Create Indexes..."_s);
    FPane.CreateIndexesButton()->click();
    EXPECT_EQ(FNewTabs, QStringList{u"CREATE INDEX idx_t1_a_b ON t1(a, b);\n"_s});

    FPane.AdviceTree()->setCurrentItem(FPane.AdviceTree()->topLevelItem(0)->child(0));
    EXPECT_EQ(FPane.CreateIndexesButton()->Caption(), u"Create Index..."_s);
    FPane.CreateIndexesButton()->click();
    EXPECT_EQ(FNewTabs.last(), u"CREATE INDEX idx_t1_a_b ON t1(a, b);"_s);
}

// Two statements: shortened statements at the margin, their advice indented; one that
// no index helps says so.
TEST_F(SQLViewIndexesTest, AdviceOfTwoStatementsAndItsCopyText)
{
    Open(BundledLibrary());
    FStatement = u"select *\n  from t2 where c = 7;\nselect * from t1"_s;
    FLine = 5;
    FSelection = true;
    FPane.AdviseIndexes();
    EXPECT_EQ(FPane.CopyText(), u"Index advice for the selection, from line 5\n\n"
                                u"select * ...\n"
                                u"  Suggested indexes\n"
                                u"    CREATE INDEX idx_t2_c ON t2(c);\n"
                                u"  Plan with the suggested indexes\n"
                                u"    SEARCH t2 USING INDEX idx_t2_c (c=?)\n"
                                u"select * from t1\n"
                                u"  No new index would help this statement.\n"
                                u"  Plan\n"
                                u"    SCAN t1"_s);

    FStatement = u"select * from t1"_s;
    FSelection = false;
    FPane.AdviseIndexes();
    EXPECT_TRUE(FPane.AdviceTree()->isVisible());
    EXPECT_EQ(FPane.AdviceTree()->topLevelItem(0)->text(0), u"No new index would help this statement."_s);
    EXPECT_TRUE(FPane.ButtonPanel()->isVisible());
    EXPECT_FALSE(FPane.CreateIndexesButton()->isEnabled());
}

struct TSQLViewIndexesSentinel : QObject
{
    void Progress(QObject *, bool &) {}
};

// Stop during a full sample of a large table: the tab says the analysis was stopped,
// the connection has its own progress handler back, and an Advise asked for while the
// analysis ran was ignored.
TEST_F(SQLViewIndexesTest, StopEndsTheAnalysisAndRestoresTheProgressHandler)
{
    SQLViewTabsTestSupport::Shell(FFile, u"create table big(a, b, c);"
                                         u"with recursive n(x) as (select 1 union all select x + 1 from n where x < 200000)"
                                         u" insert into big select x, x % 97, x % 13 from n;"_s);
    Open(BundledLibrary());
    TSQLViewIndexesSentinel sentinel;
    const TProgressEvent own(&sentinel, &TSQLViewIndexesSentinel::Progress);
    FDb->SetOnProgress(own);
    FProgress.SetDelay(0);
    quint32 now = 0;
    int reports = 0;
    // The panel reads its clock on each report; the third read comes from the analysis.
    FProgress.SetTickSource([&] {
        now += 300;
        if (FPane.Advising() && ++reports == 3) {
            FPane.AdviseIndexes();
            FProgress.Stop();
        }
        return now;
    });
    FStatement = u"select * from big where b = 5 and c > 3 order by a"_s;
    FPane.AdviseIndexes();
    EXPECT_GE(reports, 3);
    EXPECT_EQ(FStatementRequests, 1);
    EXPECT_EQ(FPane.EmptyLabel()->text(), u"The analysis was stopped."_s);
    EXPECT_EQ(FPane.Advisor(), nullptr);
    EXPECT_FALSE(FPane.Advising());
    EXPECT_FALSE(FProgress.Active());
    EXPECT_TRUE(FDb->OnProgress() == own);
}

} // namespace
