// The design page: which designer the designed object shows, the page's Modified as
// the visible designer's, its caption, and the run log that the designers keep.

#include "DesignTestSupport.h"

#include "Common/ChangeScriptLog.h"
#include "Common/DesignViewModel.h"
#include "Data/SQLite3/MetadataTables.h"

#include <gtest/gtest.h>

namespace {

using DesignTestSupport::DesignCopy;
using DesignTestSupport::TDesignBench;
using Jorv::SQLite3::TSQLiteTableInfo;
using Jorv::SQLite3::TSQLiteViewInfo;
using Jorv::SQLite3::TSQLiteVirtualTableInfo;
using Stelvane::TStelvaneDesignViewModel;

// --- The run log ------------------------------------------------------------------

struct TOutcomeCase
{
    // Blank text counts as no error, not just empty text: the row with only a space, a tab and a
    // line break expects the same success line as "".
    const char *Error;
    const char *Comment;
};

class RunOutcomeCommentTest : public testing::TestWithParam<TOutcomeCase>
{
};

// Only the first line gets "Error: " after its dashes. A lone LF, a lone CR and a CRLF each end a
// line, and each comment line ends in CRLF. So "a\r\n\r\nb\rc\r\n" gives four lines: a, an empty
// one kept as "-- ", b and c; the line end that closes the text adds no fifth.
TEST_P(RunOutcomeCommentTest, ErrorBecomesCommentLines)
{
    EXPECT_EQ(Stelvane::RunOutcomeComment(QString::fromUtf8(GetParam().Error)), QString::fromUtf8(GetParam().Comment));
}

// The last row pins that the blanks around a real message survive: being blank decides only
// whether there was an error, and the message itself is not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Texts, RunOutcomeCommentTest,
    testing::Values(TOutcomeCase{"", "-- This executed with no errors.\r\n"},
                    TOutcomeCase{" \t\r\n ", "-- This executed with no errors.\r\n"},
                    TOutcomeCase{"no such table: x", "-- Error: no such table: x\r\n"},
                    TOutcomeCase{"first\nsecond", "-- Error: first\r\n-- second\r\n"},
                    TOutcomeCase{"a\r\n\r\nb\rc\r\n", "-- Error: a\r\n-- \r\n-- b\r\n-- c\r\n"},
                    TOutcomeCase{" kept as it is ", "-- Error:  kept as it is \r\n"}));

TEST(ChangeScriptLogTest, CommentLinesOfNothingIsNothing)
{
    // Empty text has no line to mark, so no lone "-- " comes back. A text that ends with its own
    // CRLF, as below, gets one comment line and no empty one after it.
    EXPECT_EQ(Stelvane::CommentLines(QString()), QString());
    EXPECT_EQ(Stelvane::CommentLines(QStringLiteral("one\r\n")), u"-- one\r\n");
}

TEST(ChangeScriptLogTest, KeysFoldOnlyAsciiLetters)
{
    // The \x01 character keeps alias and name apart, so "ab" with "c" and "a" with "bc" give
    // different keys. In this literal the hex escape stops at the t, which is no hex digit; an
    // expected name starting with a digit or with a to f would be swallowed by the escape.
    EXPECT_EQ(Stelvane::LastChangeScriptKey(QStringLiteral("Main"), QStringLiteral("T1")), QStringLiteral("main\x01t1"));
    // Ä and Ü keep their case while B becomes b, which matches how SQLite compares names: without
    // regard to case for ASCII letters only.
    EXPECT_EQ(Stelvane::LastChangeScriptKey(QStringLiteral("ÄB"), QStringLiteral("Ü")), QStringLiteral("Äb\x01Ü"));
}

// The log is reached through free functions and outlasts a single test, so the aliases here start
// with Log to stay clear of the alias Main that the page's tests use.
TEST(ChangeScriptLogTest, StoreFindsByAliasAndNameInAnyCaseAndForgetsBlankScripts)
{
    Stelvane::StoreLastChangeScript(QStringLiteral("LogMain"), QStringLiteral("t1"), QStringLiteral("first"));
    // Alias and name differ from the line above only in case, so this replaces "first" instead of
    // adding a second script.
    Stelvane::StoreLastChangeScript(QStringLiteral("logmain"), QStringLiteral("T1"), QStringLiteral("second"));
    EXPECT_EQ(Stelvane::FindLastChangeScript(QStringLiteral("LOGMAIN"), QStringLiteral("t1")), u"second");
    EXPECT_EQ(Stelvane::FindLastChangeScript(QStringLiteral("LogOther"), QStringLiteral("t1")), QString());
    // A script under a blank name cannot be found again, even by asking for that same blank name.
    Stelvane::StoreLastChangeScript(QStringLiteral("LogMain"), QStringLiteral("  "), QStringLiteral("nameless"));
    EXPECT_EQ(Stelvane::FindLastChangeScript(QStringLiteral("LogMain"), QStringLiteral("  ")), QString());
    // Storing a blank script is the way to forget one: the "second" stored above is no longer
    // found after it.
    Stelvane::StoreLastChangeScript(QStringLiteral("LogMain"), QStringLiteral("t1"), QStringLiteral(" \r\n"));
    EXPECT_EQ(Stelvane::FindLastChangeScript(QStringLiteral("LogMain"), QStringLiteral("t1")), QString());
}

// --- The page ---------------------------------------------------------------------

class TAnnouncements : public QObject
{
public:
    // Keeps the names in the order they were announced. Tests clear the list after their own
    // setup, so that what is left comes from the step under test.
    void Changed(QObject *, const QString &Name) { Names << Name; }
    void Reset(QObject *) { ++Resets; }
    QStringList Names;
    int Resets = 0;
};

// Each test gets a new database file, schema model and page. The page is watched from construction
// on, so the list of names already holds entries by the time a test has set its first object.
class DesignViewModelTest : public testing::Test
{
protected:
    // The index gives the tests an item that has no designer of its own, and the fts4 table brings
    // shadow tables such as ft_content along with it.
    DesignViewModelTest()
        : bench(QStringLiteral("create table t(a, b); create index t_a on t(a);"
                               "create view v as select a from t;"
                               "create virtual table ft using fts4(a);"))
    {
        // Find gives null both for a missing name and for an item of another class. The items
        // belong to bench.Model and are freed once a refresh finds their object dropped, so the
        // test that drops objects looks them up by name and does not use these pointers.
        table = bench.Find<TSQLiteTableInfo>(QStringLiteral("t"));
        view = bench.Find<TSQLiteViewInfo>(QStringLiteral("v"));
        virtualTable = bench.Find<TSQLiteVirtualTableInfo>(QStringLiteral("ft"));
        page.AddObserver(Jorv::System::TPropertyChangedEvent(&announced, &TAnnouncements::Changed));
    }
    ~DesignViewModelTest() override
    {
        // An equal pair of receiver and method takes the observer off again. It has to happen
        // here, in the destructor's body: announced is declared after page and so is destroyed
        // before it.
        page.RemoveObserver(Jorv::System::TPropertyChangedEvent(&announced, &TAnnouncements::Changed));
    }
    // Which designers are shown, and which hold a source: "tvx" order, "-" for none.
    QString Shown() const
    {
        // The leading QString turns the chain into string concatenation; without it the + would
        // add character codes as numbers.
        return QString(page.TableDesignViewModel()->Visible() ? u't' : u'-')
               + (page.ViewDesignViewModel()->Visible() ? u'v' : u'-')
               + (page.VirtualTableDesignViewModel()->Visible() ? u'x' : u'-');
    }
    QString Sources() const
    {
        return QString(page.TableDesignViewModel()->Source() ? u't' : u'-')
               + (page.ViewDesignViewModel()->Source() ? u'v' : u'-')
               + (page.VirtualTableDesignViewModel()->Source() ? u'x' : u'-');
    }

    // The order of declaration matters: members are destroyed from the last to the first, so page
    // goes while the schema items it may point at still exist in bench.
    TDesignBench bench;
    TSQLiteTableInfo *table = nullptr;
    TSQLiteViewInfo *view = nullptr;
    TSQLiteVirtualTableInfo *virtualTable = nullptr;
    TStelvaneDesignViewModel page;
    TAnnouncements announced;
};

TEST_F(DesignViewModelTest, DesignedObjectShowsTheDesignerOfItsExactClass)
{
    // Stops the test here if a lookup failed, since the table of cases below dereferences table to
    // reach its index.
    ASSERT_TRUE(table && view && virtualTable);
    EXPECT_EQ(page.Title(), u"Design");
    EXPECT_EQ(Shown(), u"---");
    // The rows run in order on one page, so each one also checks the change from the row before.
    // The index row comes right after the virtual table and must hide that designer without
    // showing another.
    struct
    {
        QObject *Object;
        const char *Shown;
        const char *Sources;
    } const cases[] = {
        {table, "t--", "t--"},
        {view, "-v-", "-v-"},
        {virtualTable, "--x", "--x"},
        {table->Indexes()->At(0), "---", "---"},
        {nullptr, "---", "---"},
    };
    for (const auto &c : cases) {
        page.SetSourceObject(c.Object);
        EXPECT_EQ(Shown(), QString::fromLatin1(c.Shown)) << c.Shown;
        EXPECT_EQ(Sources(), QString::fromLatin1(c.Sources)) << c.Sources;
        // The class follows the object even where no designer fits: the index row reports the
        // index's own class while all three designers stay hidden.
        EXPECT_EQ(page.SourceClass(), c.Object ? c.Object->metaObject() : nullptr);
        EXPECT_FALSE(page.Modified());
        EXPECT_EQ(page.Title(), u"Design");
    }
}

// Deleting the designed object (or detaching its database) frees its schema item under
// the page: no designer may stay behind to offer an empty new object in its place.
TEST_F(DesignViewModelTest, AnObjectThatIsGoneLeavesNoDesignerAndNothingModified)
{
    struct
    {
        const char *Name;
        const char *Drop;
    } const cases[] = {{"v", "drop view v"}, {"ft", "drop table ft"}, {"t", "drop table t"}};
    for (const auto &c : cases) {
        page.SetSourceObject(bench.Find<QObject>(QString::fromLatin1(c.Name)));
        // Without these two checks the expectations below could pass on a page that had shown
        // nothing in the first place.
        ASSERT_NE(page.SourceObject(), nullptr) << c.Name;
        ASSERT_NE(Shown(), u"---") << c.Name;
        // Drops the names announced by SetSourceObject, so that the SourceObject looked for below
        // can only come from the drop and the refresh.
        announced.Names.clear();
        // The drop changes the database alone; the refresh that follows makes the model let go of
        // the item. No setter of the page is called in between, so the page has to notice by
        // itself.
        bench.Db->Execute(QString::fromLatin1(c.Drop));
        bench.Model->Refresh();
        ASSERT_EQ(bench.Find<QObject>(QString::fromLatin1(c.Name)), nullptr) << c.Name;
        EXPECT_EQ(page.SourceObject(), nullptr) << c.Name;
        EXPECT_EQ(page.SourceClass(), nullptr) << c.Name;
        EXPECT_EQ(Shown(), u"---") << c.Name;
        EXPECT_EQ(Sources(), u"---") << c.Name;
        EXPECT_FALSE(page.Modified()) << c.Name;
        EXPECT_TRUE(announced.Names.contains(u"SourceObject")) << c.Name;
        // The tree, having lost its node, hands the page nothing: still nothing to design.
        page.SetSourceObject(nullptr);
        EXPECT_EQ(Shown(), u"---") << c.Name;
    }
}

TEST_F(DesignViewModelTest, SameObjectAgainChangesNothing)
{
    page.SetSourceObject(table);
    announced.Names.clear();
    page.SetSourceObject(table);
    EXPECT_TRUE(announced.Names.isEmpty()) << announced.Names.join(u' ').toStdString();
}

TEST_F(DesignViewModelTest, PageIsModifiedWhileTheVisibleDesignerHoldsEdits)
{
    page.SetSourceObject(table);
    Stelvane::TStelvaneTableDesignViewModel &designer = *page.TableDesignViewModel();
    // The rename goes into a clone, so the schema item keeps the name t and there is a difference
    // to find. UpdateChangeScript runs before Modified is read.
    auto copy = DesignCopy(table);
    copy->SetTableName(QStringLiteral("t2"));
    designer.SetTarget(copy.get());
    designer.TableEditor().UpdateChangeScript();
    EXPECT_TRUE(designer.Modified());
    EXPECT_TRUE(page.Modified());
    // Another kind of object hides the table designer, which drops its verdict.
    page.SetSourceObject(view);
    EXPECT_FALSE(designer.Modified());
    EXPECT_FALSE(page.Modified());
}

TEST_F(DesignViewModelTest, NewObjectShowsItsDesignerWithoutSourceAndResetsItsTab)
{
    const Jorv::System::TNotifyEvent countReset(&announced, &TAnnouncements::Reset);
    page.TableDesignViewModel()->SetOnResetTab(countReset);
    page.ViewDesignViewModel()->SetOnResetTab(countReset);
    // With no object and no class set no designer is visible, so neither handler may be called.
    page.ResetTab();
    EXPECT_EQ(announced.Resets, 0);

    // A class without an object stands for an object still to be created. The class is set after
    // the object is cleared, and the table designer then shows although it has no source.
    page.SetSourceObject(nullptr);
    page.SetSourceClass(&TSQLiteTableInfo::staticMetaObject);
    page.ResetTab();
    EXPECT_EQ(Shown(), u"t--");
    EXPECT_EQ(Sources(), u"---");
    // Both designers carry the same counting handler, so a count of 1 shows that the visible one
    // was reset and the hidden one left alone.
    EXPECT_EQ(announced.Resets, 1);
    EXPECT_EQ(page.Title(), u"Design");
}

TEST_F(DesignViewModelTest, ShadowAndSystemTablesAreReadOnlyAndTheStoredLogComesBack)
{
    Stelvane::TStelvaneTableDesignViewModel &designer = *page.TableDesignViewModel();
    // ft_content is a table that SQLite makes for the fts4 table ft. It is an ordinary table item
    // to the model, so the table designer shows it, but read-only.
    auto *shadow = bench.Find<TSQLiteTableInfo>(QStringLiteral("ft_content"));
    ASSERT_NE(shadow, nullptr);
    page.SetSourceObject(shadow);
    EXPECT_TRUE(designer.ReadOnly());
    page.SetSourceObject(table);
    EXPECT_FALSE(designer.ReadOnly());

    // Stored before the page gets the view, and under another case than the alias Main and the
    // name v, so finding it also relies on the folded key. The script is then read from the schema
    // item, not from the page.
    Stelvane::StoreLastChangeScript(QStringLiteral("MAIN"), QStringLiteral("V"), QStringLiteral("-- kept"));
    page.SetSourceObject(view);
    EXPECT_EQ(view->LastChangeScript(), u"-- kept");
}

} // namespace
