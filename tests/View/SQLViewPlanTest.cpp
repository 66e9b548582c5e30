// The SQL page's Plan tab on a real file: headers, trees, the findings panel, the
// Create Index button and the copy text.

#include "SQLViewTabsTestSupport.h"

#include "Controls/Button.h"
#include "Controls/Labels.h"
#include "Controls/TreeList.h"
#include "UI/UxGuideIntf.h"
#include "View/SQLViewPlan.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>

using namespace Stelvane;
using namespace SQLViewTabsTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Plan pane tests set FStatement, FLine and FSelection first and then call ExplainQueryPlan,
// because the host's callbacks read those fields only when the pane asks. The sheet stays hidden
// until a test calls FSheet.show(). Tests that check isVisible must do so, since Qt reports a
// child of a hidden window as not visible.
class SQLViewPlanTest : public TSQLViewTabsFixture
{
protected:
    SQLViewPlanTest() : FPane(&FSheet, Host()) {}

    // Declared before FPane because the pane's constructor takes its address. Members are built in
    // this order and destroyed in reverse.
    QWidget FSheet;
    TStelvaneSQLPlanPane FPane;
};

TEST_F(SQLViewPlanTest, BeforeTheFirstExplainTheTabOffersExplain)
{
    FSheet.show();
    EXPECT_TRUE(FPane.EmptyPanel()->isVisible());
    EXPECT_TRUE(FPane.ExplainPanel()->isVisible());
    EXPECT_FALSE(FPane.PlanTree()->isVisible());
    EXPECT_EQ(FPane.EmptyLabel()->text(),
              u"No plan yet. Explain the statement the cursor is in, or the selected text."_s);
    EXPECT_TRUE(FPane.CopyText().isEmpty());

    // Without a connection nothing is explained.
    FStatement = u"select * from t1"_s;
    // Open was not called, so the host's Connection returns null. The zero request count shows
    // that the pane checks the connection before it asks for a statement.
    FPane.ExplainQueryPlan();
    EXPECT_EQ(FPane.Plan(), nullptr);
    EXPECT_EQ(FStatementRequests, 0);
}

// The join: its finding is focused with Create Index enabled, and the button opens a
// new SQL tab with the finding's statement.
TEST_F(SQLViewPlanTest, JoinShowsTreeAndFocusesTheFindingWithSQL)
{
    Open(BundledLibrary());
    FSheet.show();
    FStatement = u"select * from t1 join t2 on t2.a=t1.a"_s;
    FLine = 4;
    FPane.ExplainQueryPlan();
    EXPECT_EQ(FRevealed, &FSheet);
    EXPECT_EQ(FPane.Header()->text(), u"Plan for the statement at line 4"_s);
    EXPECT_EQ(FPane.Header()->toolTip(), FPane.Header()->text());
    ASSERT_TRUE(FPane.PlanTree()->isVisible());
    EXPECT_FALSE(FPane.EmptyPanel()->isVisible());
    // The bundled library adds a Bloom filter step between the two.
    const int steps = FPane.PlanTree()->topLevelItemCount();
    // Only the first and the last step are checked below, so any number of steps between the two
    // tables is accepted.
    ASSERT_GE(steps, 2);
    EXPECT_EQ(FPane.PlanTree()->topLevelItem(0)->text(0), u"SCAN t1"_s);
    EXPECT_EQ(FPane.PlanTree()->topLevelItem(0)->text(1), u"t1"_s);
    EXPECT_EQ(FPane.PlanTree()->topLevelItem(0)->text(2), u"full scan"_s);
    EXPECT_EQ(FPane.PlanTree()->topLevelItem(steps - 1)->text(1), u"t2"_s);
    EXPECT_EQ(FPane.PlanTree()->topLevelItem(steps - 1)->text(2), u"temporary index"_s);

    ASSERT_TRUE(FPane.FindingsPanel()->isVisible());
    ASSERT_EQ(FPane.FindingsTree()->topLevelItemCount(), 2);
    // The current item is not simply the first one: the full scan of t1 stands at index 0 without
    // a statement, and the focus goes to the finding that has one.
    const QTreeWidgetItem *focused = FPane.FindingsTree()->currentItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->text(0).startsWith(u"SQLite built a temporary index on t2 "_s));
    EXPECT_TRUE(FPane.CreateIndexButton()->isEnabled());
    FPane.CreateIndexButton()->click();
    // Fatal on purpose, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(FNewTabs.size(), 1);
    EXPECT_TRUE(FNewTabs[0].contains(u"idx_t2_a"_s));

    // The full-scan finding carries no statement.
    FPane.FindingsTree()->setCurrentItem(FPane.FindingsTree()->topLevelItem(0));
    EXPECT_FALSE(FPane.CreateIndexButton()->isEnabled());
    // A click on the disabled button must do nothing, so the count stays at the one tab opened
    // before.
    FPane.CreateIndexButton()->click();
    EXPECT_EQ(FNewTabs.size(), 1);
}

// A selection of three statements: one top node per statement, the header with the
// count and the selection's first line, and the copy text with the plan's captions.
TEST_F(SQLViewPlanTest, SelectionOfSeveralStatementsAndItsCopyText)
{
    Open(BundledLibrary());
    FStatement = u"select * from t1;\nselect * from t1 order by b;\nselect * from nosuch;"_s;
    FLine = 7;
    FSelection = true;
    FPane.ExplainQueryPlan();
    EXPECT_EQ(FPane.Header()->text(), u"Plan for 3 statements, from line 7"_s);
    ASSERT_EQ(FPane.PlanTree()->topLevelItemCount(), 3);
    EXPECT_EQ(FPane.PlanTree()->topLevelItem(1)->text(0), FPane.Plan()->Statements()[1]->Caption());
    // The statement that cannot be prepared still counts among the three and keeps its own top
    // node. Its error text is the only child.
    ASSERT_EQ(FPane.PlanTree()->topLevelItem(2)->childCount(), 1);
    EXPECT_TRUE(FPane.PlanTree()->topLevelItem(2)->child(0)->text(0).contains(u"no such table"_s));

    FStatement = u"select * from t1;\nselect * from t2 order by b;"_s;
    FPane.ExplainQueryPlan();
    const QString captionOne = FPane.Plan()->Statements()[0]->Caption();
    const QString captionTwo = FPane.Plan()->Statements()[1]->Caption();
    const QString expected
        = u"Plan for 2 statements, from line 7\n\n"_s + captionOne + u"\nSCAN t1\n\n"_s + captionTwo
          + u"\nSCAN t2\nUSE TEMP B-TREE FOR ORDER BY\n\nFindings:\n"
            u"- Full scan of \"t1\" -- every row is read. The right plan for a small table, or one the query does "
            u"not filter.\n"
            u"- Full scan of \"t2\" -- every row is read. The right plan for a small table, or one the query does "
            u"not filter.\n"
            u"- The result is sorted in a temporary b-tree (ORDER BY). An index on those columns would let SQLite "
            u"read them in order."_s;
    EXPECT_EQ(FPane.CopyText(), expected);
    // Cleared first, so that text left from an earlier copy cannot satisfy the comparison.
    QApplication::clipboard()->clear();
    FPane.CopyPlan(nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

TEST_F(SQLViewPlanTest, FiveFindingsSizeThePanelToThree)
{
    Open(BundledLibrary());
    FSheet.show();
    FStatement = u"select * from t1; select * from t2; select * from t3; select * from t4; select * from t5"_s;
    FPane.ExplainQueryPlan();
    ASSERT_EQ(FPane.FindingsTree()->topLevelItemCount(), 5);
    // One text line of the tree is the font's height plus 4. With a font 16 pixels high that is
    // 20, and three findings of two lines each take 3 * 2 * 20 = 120 pixels, to which the button
    // panel and one gap are added.
    const int line = QFontMetrics(FPane.FindingsTree()->font()).size(0, u"Wg"_s).height() + 4;
    EXPECT_EQ(FPane.FindingsPanel()->height(),
              3 * 2 * line + FPane.FindingsButtonPanel()->sizeHint().height()
                  + Jorv::UI::UxGuide()->GetSpacingSmallestSpaceBetweenControlsVert());
    // None carries a statement: the first stays focused and the button disabled.
    EXPECT_EQ(FPane.FindingsTree()->currentItem(), FPane.FindingsTree()->topLevelItem(0));
    EXPECT_FALSE(FPane.CreateIndexButton()->isEnabled());
}

TEST_F(SQLViewPlanTest, StatementWithoutTableHasNoPlan)
{
    Open(BundledLibrary());
    FSheet.show();
    FStatement = u"pragma user_version"_s;
    FPane.ExplainQueryPlan();
    EXPECT_FALSE(FPane.PlanTree()->isVisible());
    EXPECT_TRUE(FPane.EmptyPanel()->isVisible());
    // The empty panel serves two states. Before the first explain it offers the explain panel,
    // while here a plan was asked for and came back empty, so only the label remains.
    EXPECT_FALSE(FPane.ExplainPanel()->isVisible());
    EXPECT_FALSE(FPane.FindingsPanel()->isVisible());
    EXPECT_EQ(FPane.EmptyLabel()->text(),
              u"This statement has no query plan -- it does not scan or search any table."_s);
}

} // namespace
