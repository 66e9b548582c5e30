// The grid data search over rows the sqlite3 shell made, with the shell's own answer to
// the same question as the oracle.

#include "Controls/DBGridTestSupport.h"
#include "Controls/ModalAnswerer.h"
#include "ObjectEditor/Controls/DataSearch.h"
#include "ObjectEditor/Controls/DataSearchDialog.h"
#include "Controls/CheckBox.h"
#include "Controls/ComboBox.h"
#include "System/Platform/Fields.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv::Controls;
using DBGridTestSupport::Shell;

namespace {

// The program's grid shown offscreen over an SQL dataset on a connection of its own.
struct TSearchGridOverSQL
{
    // The database gets its driver and file before it opens, and the data set is bound to the grid
    // before its own Open, so the grid follows the opening like that of a running form.
    TSearchGridOverSQL(const QString &FileName, const QString &SQL)
    {
        Database.SetSQLite3Driver(&DBGridTestSupport::GridDriver());
        Database.SetFileName(FileName);
        Database.Open();
        DataSet.SetDatabase(&Database);
        DataSet.SetSQLStr(SQL);
        Source.SetDataSet(&DataSet);
        Grid.resize(600, 300);
        Grid.SetDataSource(&Source);
        DataSet.Open();
        Grid.show();
        // Several rounds, because handling the show event can post further events. The grid is
        // laid out before a test searches in it.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    ~TSearchGridOverSQL()
    {
        // The grid lets go of the source first, so closing the data set no longer reaches a grid
        // that is about to be destroyed.
        Grid.SetDataSource(nullptr);
        DataSet.Close();
    }

    // Members are destroyed in reverse order: the grid goes first and the database last, so
    // nothing outlives what it points to.
    Jorv::SQLite3::TDLSQLiteDatabase Database;
    Jorv::SQLite3::TDLSQLDataSet DataSet;
    Jorv::System::TDataSource Source;
    TJorvDBGrid Grid;
};

class DataSearchTest : public testing::Test
{
protected:
    // Runs once for the whole suite. The tests share the file and only read it, so no test depends
    // on another.
    static void SetUpTestSuite()
    {
        Folder = new QTemporaryDir;
        File = Folder->filePath(QStringLiteral("rows.db"));
        // The first fitting arm of the case wins: row 997 holds 'xxABCyy997', row 1201 'abc1201',
        // row 1409 'aBc' and row 5 'row5'. The divisors give 10, 8 and 7 rows up to 10000, and no
        // row fits two of them, so 25 rows contain abc in some case. Column d never contains it.
        Shell(File, QStringLiteral(
            "create table t(c text, d text);"
            "with recursive k(i) as (select 1 union all select i+1 from k where i<10000) "
            "insert into t select case when i%997=0 then 'xxABCyy'||i when i%1201=0 then 'abc'||i "
                                 "when i%1409=0 then 'aBc' else 'row'||i end, 'd'||i from k;"));
    }
    static void TearDownTestSuite()
    {
        delete Folder;
        Folder = nullptr;
    }

    QStringList Oracle() const
    {
        // Lowering the column makes the shell ignore case as the default search does. The order by
        // gives the hits the order of the grid's own query: 997, 1201, 1409, 1994 and so on.
        return Shell(File, QStringLiteral("select rowid from t where instr(lower(c),'abc')>0 order by rowid"))
            .split(u'\n');
    }
    QString RowId() const { return Grid.DataSet.FieldByName(QStringLiteral("rid"))->AsString(); }

    // Repeats the search until "Text not found"; the row ids of the hits in order.
    QStringList Walk(TDataSearch &Search, bool Backwards)
    {
        // Presses OK in the message box and records its title. A title in the list is therefore
        // the sign that the search has run out of hits.
        TModalAnswerer answerer({QStringLiteral("OK")});
        QStringList hits;
        // The limit lies well above the 25 expected hits. It ends the loop if a search keeps
        // finding rows without ever reporting the end.
        while (answerer.Titles.isEmpty() && hits.size() < 100) {
            if (Backwards)
                Search.SearchPrev(&Grid.DataSet, &Grid.Grid, Grid.Grid.SelectedField());
            else
                Search.SearchNext(&Grid.DataSet, &Grid.Grid, Grid.Grid.SelectedField());
            // The call that raised the message found nothing, so the row it leaves current is not
            // counted as a hit.
            if (answerer.Titles.isEmpty())
                hits << RowId();
        }
        return hits;
    }

    static inline QTemporaryDir *Folder = nullptr;
    static inline QString File;
    // Built anew for each test, after the suite's set-up has filled in File. The alias rid gives
    // the row id a field name that RowId can look up.
    TSearchGridOverSQL Grid{File, QStringLiteral("select rowid as rid, c, d from t order by rowid")};
};

// Walks all hits in both directions. The second walk uses a new search object, which has the
// options but no earlier hit to go on from, so its first step back must report the last hit, row
// 9970, and not skip it.
TEST_F(DataSearchTest, FindNextVisitsTheRowsTheShellSelectsAndFindPreviousReversesThem)
{
    TDataSearch search;
    search.SearchOptions.gsSearchText = QStringLiteral("abc");
    search.SearchOptions.gsFieldsText = QStringLiteral("\"c\"");
    const QStringList forwards = Walk(search, false);
    EXPECT_EQ(forwards, Oracle());
    // The last search of the walk found nothing, yet the highlight of the searched text stays.
    EXPECT_EQ(Grid.Grid.HighlightText(), QStringLiteral("abc"));

    TDataSearch backwardsSearch;
    backwardsSearch.SearchOptions = search.SearchOptions;
    QStringList expected = Oracle();
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Walk(backwardsSearch, true), expected);
}

TEST_F(DataSearchTest, NothingFoundReturnsToTheRowItStartedOn)
{
    TDataSearch search;
    search.SearchOptions.gsSearchText = QStringLiteral("no such value");
    // Moves from row 1 to row 42, so a search that ended on the first or last row would be
    // noticed.
    Grid.DataSet.MoveBy(41);
    const QString before = RowId();
    TModalAnswerer answerer({QStringLiteral("OK")});
    search.SearchNext(&Grid.DataSet, &Grid.Grid, Grid.Grid.SelectedField());
    EXPECT_EQ(answerer.Titles.size(), 1);
    EXPECT_EQ(RowId(), before);
}

TEST_F(DataSearchTest, AStartFieldOutsideTheSearchedFieldsGoesOnWithTheNextRecord)
{
    TDataSearch search;
    search.SearchOptions.gsSearchText = QStringLiteral("abc");
    search.SearchOptions.gsFieldsText = QStringLiteral("c");
    // A hit reported on row 997 in another column: find next must not stop on row 997.
    Grid.DataSet.MoveBy(996);
    ASSERT_EQ(RowId(), QStringLiteral("997"));
    Jorv::System::TField *other = Grid.DataSet.FieldByName(QStringLiteral("d"));
    // Plants a hit on column d, which is not among the searched fields. Column c of row 997
    // matches too, so a search that started the row over would stop there. The expected answer is
    // the second hit, row 1201.
    search.NoteFound(&Grid.DataSet, &Grid.Grid, other);
    TModalAnswerer answerer({QStringLiteral("OK")});
    search.SearchNext(&Grid.DataSet, &Grid.Grid, other);
    EXPECT_TRUE(answerer.Titles.isEmpty());
    EXPECT_EQ(RowId(), Oracle().at(1));
}

// The search remembers the data set and field of its last hit. Both must be forgotten on close,
// since the fields may not outlive it and a later search would go on from a stale pointer.
TEST_F(DataSearchTest, ClosingTheDataSetClearsTheHighlightAndTheContinuation)
{
    TDataSearch search;
    search.SearchOptions.gsSearchText = QStringLiteral("ABC");
    search.SearchOptions.gbSearchCaseSensitive = true;
    search.SearchNext(&Grid.DataSet, &Grid.Grid, nullptr);
    EXPECT_EQ(Grid.Grid.HighlightText(), QStringLiteral("ABC"));
    EXPECT_EQ(search.LastDataSet(), &Grid.DataSet);
    Grid.DataSet.Close();
    EXPECT_TRUE(Grid.Grid.HighlightText().isEmpty());
    EXPECT_EQ(search.LastDataSet(), nullptr);
    EXPECT_EQ(search.LastField(), nullptr);
}

TEST(DataSearchMatcher, StartsWithWholeWordsAndTheOtherModes)
{
    // Match is 0 for contains, 1 for the whole value and 2 for starts with, as the case names
    // tell. With whole words a blank, a comma or the end of the text ends a word, while a letter,
    // digit or underscore continues it. In "abcd abc" the first occurrence fails on the d and the
    // second one counts. With Regex the pattern is tried as an expression and as literal text, and
    // either one is enough: "a(b" is no valid expression but is still found literally.
    struct Case { const char *Name; int Match; bool WholeWords, CaseSensitive, Regex; const char *Pattern, *Value; bool Hit; };
    const Case cases[] = {
        {"starts with, equal", 2, true, false, false, "abc", "abc", true},
        {"starts with, then a blank", 2, true, false, false, "abc", "abc def", true},
        {"starts with, then a comma", 2, true, false, false, "abc", "abc,def", true},
        {"starts with, then a letter", 2, true, false, false, "abc", "abcd", false},
        {"starts with, then a digit", 2, true, false, false, "abc", "abc1", false},
        {"starts with, then an underscore", 2, true, false, false, "abc", "abc_", false},
        {"starts with, no whole words", 2, false, false, false, "abc", "abcd", true},
        {"starts with ignores case", 2, false, false, false, "ABC", "abcd", true},
        {"starts with, case counts", 2, false, true, false, "ABC", "abcd", false},
        {"whole value", 1, false, false, false, "abc", "ABC", true},
        {"whole value, longer", 1, false, false, false, "abc", "abcd", false},
        {"contains, a later whole word", 0, true, false, false, "abc", "abcd abc", true},
        {"contains, no whole word", 0, true, false, false, "abc", "xabc abcx", false},
        {"regex matches", 0, false, false, true, "a.c", "xaxcx", true},
        {"regex is case-sensitive, the literal text is not", 0, false, false, true, "A.C", "abc", false},
        {"invalid regex still finds the literal text", 0, false, false, true, "a(b", "xa(by", true},
        {"regex or literal text", 0, false, false, true, "a+", "xa+y", true},
    };
    for (const Case &c : cases) {
        TSearchOptions options;
        options.giSearchMatch = c.Match;
        options.gbSearchWholeWords = c.WholeWords;
        options.gbSearchCaseSensitive = c.CaseSensitive;
        options.gbSearchRegex = c.Regex;
        options.gsSearchText = QString::fromUtf8(c.Pattern);
        EXPECT_EQ(TDataSearchMatcher(options).Matches(QString::fromUtf8(c.Value)), c.Hit) << c.Name;
    }
}

// Accepting the dialog puts the current field list at the top of the history. The older entry with
// the same fields in other case is dropped, so the newer spelling stays and "c" follows it.
TEST(DataSearchDialog, HidesSelectedTextOnlyAndMergesFieldListsThatDifferInCase)
{
    TfrmDataSearchDialog dialog;
    dialog.SetFieldsTextHistory(QStringLiteral("\"A\", \"b\"\r\n\"c\""));
    dialog.SetFieldsText(QStringLiteral("\"a\", \"B\""));
    TModalAnswerer answerer({QStringLiteral("OK")});
    ASSERT_EQ(dialog.exec(), Jorv::UI::mrOk);
    // The dialog is closed by now, so isVisible would be false for any control. isHidden tells
    // whether this one was hidden itself.
    EXPECT_TRUE(dialog.cbSelectedOnly->isHidden());
    EXPECT_EQ(dialog.FieldsTextHistory(), QStringLiteral("\"a\", \"B\"\r\n\"c\""));
    // The fields box lines up with the search box.
    EXPECT_EQ(dialog.cbFieldsText->x(), dialog.cbSearchText->x());
}

} // namespace
