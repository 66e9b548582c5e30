// The editor search driver against outside oracles: grep counts the regular-expression
// matches that find next visits, Python's re.sub makes the text a scripted replace run
// must leave, on a real sqlite3 dump.

#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/ConfirmReplace.h"
#include "Controls/ReplaceText.h"
#include "Controls/SearchText.h"
#include "Controls/SynMemo.h"
#include "Controls/SynSearch.h"
#include "ModalAnswerer.h"
#include "ProgramRun.h"

#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv::Controls;

namespace {

// The dump is made once for the suite and shared through the static members. Editor and Search are
// ordinary members of a fixture that gtest builds anew for each test, so one test's options, caret
// or replacements do not reach the next.
class SynSearchDumpTest : public testing::Test
{
protected:
    // Has the sqlite3 program build a database and dump it. The same output goes to DumpFile,
    // which grep and Python read, and decoded into Dump, which the editor gets, so both sides work
    // on one text.
    static void SetUpTestSuite()
    {
        Folder = new QTemporaryDir;
        const QString db = Folder->filePath(QStringLiteral("search.db"));
        // Makes 400 rows whose text varies with the row number: row 5 gets 'abc5 Foo_5 bar2', from
        // 5 % 7 = 5 and 5 % 3 = 2, and the number 7.5.
        const TProgramRun make = RunProgram(
            QStringLiteral("sqlite3"),
            {db, QStringLiteral("create table t(id integer primary key, c text, n real);"
                                "with recursive k(i) as (select 1 union all select i+1 from k where i<400) "
                                "insert into t select i, 'abc'||i||' Foo_'||(i%7)||' bar'||(i%3), i*1.5 from k;"
                                "create index t_c on t(c);")});
        ASSERT_EQ(make.ExitCode, 0) << make.Errors.toStdString();
        const TProgramRun dump = RunProgram(QStringLiteral("sqlite3"), {db, QStringLiteral(".dump")});
        ASSERT_EQ(dump.ExitCode, 0);
        DumpFile = Folder->filePath(QStringLiteral("search.sql"));
        // The file is closed, and so flushed, when this local goes out of scope, before a test
        // hands its path to another program.
        QFile file(DumpFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(dump.Output);
        Dump = QString::fromUtf8(dump.Output);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the folder with the database and the dump in it.
        delete Folder;
        Folder = nullptr;
    }

    void SetUp() override
    {
        Editor.resize(700, 400);
        Editor.SetText(Dump);
        Editor.show();
        // The tests that search from the caret rely on it standing at the top of the dump here.
        Editor.SetCaretPosition(0);
    }

    // Counts matches rather than lines: with -o grep prints each match on a line of its own, and
    // wc counts those. The pattern stands between single quotes in a shell command, so it must not
    // contain one itself.
    static int GrepCount(const QString &Pattern)
    {
        const TProgramRun grep = RunProgram(QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("grep -oP '%1' '%2' | wc -l").arg(Pattern, DumpFile)});
        return QString::fromUtf8(grep.Output).trimmed().toInt();
    }

    // Python's re.sub over the dump, where Keep (1-based occurrence numbers) are left as
    // they are and the rest become Replacement, up to and including occurrence Last
    // (0: every one).
    static QString PythonReplace(const QString &Pattern, const QString &Replacement, const QList<int> &Keep,
                                 int Last)
    {
        // An empty Keep becomes -1, which no occurrence number equals. The comma after %1 in the
        // script makes a tuple even of a single number, as in (2,).
        QStringList keep;
        for (int k : Keep)
            keep << QString::number(k);
        // With Keep {2} and Last 0 the test reads "n[0] in (2,) or (0>0 and n[0]>0)", so only the
        // second match stays. With Keep {1} and Last 2 the first match stays and so does
        // everything from the third on. newline='' stops Python from translating line ends, and
        // because f returns the replacement itself, re.sub expands no group references in it.
        // Replacement and Pattern go between single quotes, so neither may contain one.
        const QString script = QStringLiteral(
            "import re,sys\n"
            "text=open(sys.argv[1],encoding='utf-8',newline='').read()\n"
            "n=[0]\n"
            "def f(m):\n"
            "    n[0]+=1\n"
            "    if n[0] in (%1,) or (%2>0 and n[0]>%2): return m.group(0)\n"
            "    return %3\n"
            "sys.stdout.write(re.sub(%4,f,text))\n")
                                   .arg(keep.isEmpty() ? QStringLiteral("-1") : keep.join(u','))
                                   .arg(Last)
                                   .arg(QStringLiteral("'") + Replacement + u'\'',
                                        QStringLiteral("r'") + Pattern + u'\'');
        const TProgramRun python =
            RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, DumpFile});
        EXPECT_EQ(python.ExitCode, 0) << python.Errors.toStdString();
        return QString::fromUtf8(python.Output);
    }

    static inline QTemporaryDir *Folder = nullptr;
    static inline QString DumpFile;
    static inline QString Dump;
    TJorvSynMemo Editor;
    TSynSearch Search;
};

// Matching rows have i % 7 in 0 to 3 and i % 3 in 1 or 2, which is 4 * 2 = 8 of every 21. The 399
// rows of 19 full cycles give 152, and row 400, with Foo_1 and bar1, makes it 153.
TEST_F(SynSearchDumpTest, RegexFindNextVisitsEveryMatchGrepCounts)
{
    const QString pattern = QStringLiteral("Foo_[0-3] bar[12]");
    Search.SearchOptions.gsSearchText = pattern;
    Search.SearchOptions.gbSearchRegex = true;
    Search.SearchOptions.gbSearchCaseSensitive = true;
    // The loop below depends on this: each find goes on from where the last one left the caret,
    // until nothing more is found.
    Search.SearchOptions.gbSearchFromCaret = true;
    // Stands in for the user: it presses the named buttons in the dialogs that come up, in this
    // order, and keeps the dialogs' titles for the checks.
    TModalAnswerer answerer({QStringLiteral("OK")});
    int visited = 0;
    for (;;) {
        Search.DoSearchReplaceText(&Editor, false, false);
        if (Search.LastFoundCount() == 0)
            break;
        ++visited;
        // Turns a search that keeps finding the same match into a failure instead of an endless
        // loop.
        ASSERT_LT(visited, 10000);
    }
    EXPECT_EQ(visited, GrepCount(pattern));
    EXPECT_GT(visited, 50);
    EXPECT_EQ(answerer.Titles, QStringList{QStringLiteral("Warning")}) << "one \"Text not found\" at the end";

    // Backwards from the end visits them again, in reverse.
    int back = 0;
    Editor.SetCaretPosition(Dump.size());
    for (;; ++back) {
        Search.DoSearchReplaceText(&Editor, false, true);
        if (Search.LastFoundCount() == 0)
            break;
    }
    EXPECT_EQ(back, visited);
}

// The three answers settle the run: the first match is replaced, the second is kept, and the third
// and all after it are replaced without a question. For Python that is Keep {2} with no last
// occurrence.
TEST_F(SynSearchDumpTest, ScriptedReplaceGivesWhatPythonReSubGives)
{
    const QString pattern = QStringLiteral("Foo_[25]");
    Search.SearchOptions.gsSearchText = pattern;
    Search.SearchOptions.gsReplaceText = QStringLiteral("Qux");
    Search.SearchOptions.gbSearchRegex = true;
    Search.SearchOptions.gbSearchCaseSensitive = true;
    Search.RouteReplaceText(&Editor);
    TModalAnswerer answerer({QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Yes to all")});
    Search.DoSearchReplaceText(&Editor, true, false);
    EXPECT_EQ(answerer.Titles.size(), 3) << "Yes to all asks no more";
    EXPECT_EQ(Editor.text(), PythonReplace(pattern, QStringLiteral("Qux"), {2}, 0));
    // The match answered with No is counted as well, since the total equals grep's count over the
    // untouched dump.
    EXPECT_EQ(Search.LastFoundCount(), GrepCount(pattern));
}

// The first match is kept, the second replaced, and Cancel at the third leaves it and the rest
// alone, which is Keep {1} and Last 2. What was replaced before the Cancel stays replaced.
TEST_F(SynSearchDumpTest, CancelStopsTheRunWhereItIs)
{
    const QString pattern = QStringLiteral("bar1");
    Search.SearchOptions.gsSearchText = pattern;
    Search.SearchOptions.gsReplaceText = QStringLiteral("BAR");
    Search.RouteReplaceText(&Editor);
    TModalAnswerer answerer({QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("Cancel")});
    Search.DoSearchReplaceText(&Editor, true, false);
    EXPECT_EQ(Editor.text(), PythonReplace(pattern, QStringLiteral("BAR"), {1}, 2));
}

// The matches are still found and counted although the replacement equals the search text; just
// the questions and the edits fall away.
TEST_F(SynSearchDumpTest, ReplacingATextByItselfAsksNothingAndChangesNothing)
{
    Search.SearchOptions.gsSearchText = QStringLiteral("Foo_3");
    Search.SearchOptions.gsReplaceText = QStringLiteral("Foo_3");
    Search.SearchOptions.gbSearchCaseSensitive = true;
    Search.RouteReplaceText(&Editor);
    // No dialog is expected. An answer is supplied so that an unexpected question would be
    // recorded in Titles.
    TModalAnswerer answerer({QStringLiteral("Yes")});
    Search.DoSearchReplaceText(&Editor, true, false);
    EXPECT_TRUE(answerer.Titles.isEmpty()) << answerer.Titles.join(u',').toStdString();
    EXPECT_EQ(Editor.text(), Dump);
    EXPECT_EQ(Search.LastFoundCount(), GrepCount(QStringLiteral("Foo_3")));
}

TEST_F(SynSearchDumpTest, NothingFoundBeepsWarnsAndCollapsesTheSelection)
{
    Search.SearchOptions.gsSearchText = QStringLiteral("no such text anywhere");
    Search.SearchOptions.gbSearchFromCaret = true;
    // The first "abc17" is in row 17. SCI_SETSEL takes byte positions while indexOf counts UTF-16
    // units; the dump is plain ASCII, so the two agree, and start + 5 ends the selection right
    // after the 17.
    const qsizetype start = Dump.indexOf(QStringLiteral("abc17"));
    // Selected backwards-to-forwards: the caret at the selection's end.
    Editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), long(start + 5));
    TModalAnswerer answerer({QStringLiteral("OK")});
    Search.DoSearchReplaceText(&Editor, false, true);
    ASSERT_EQ(answerer.Titles.size(), 1);
    // The selection collapses towards the direction of the search: backwards, the caret moves from
    // start + 5 to start.
    EXPECT_EQ(Editor.CaretPosition(), start) << "find previous leaves the caret at the former start";
    EXPECT_FALSE(Editor.hasSelectedText());
}

TEST(SynSearchEngine, WholeWordsAndCaseAsTheOptionsSay)
{
    // Start is the expected offset of the match, or -1 when nothing may be found.
    struct Case { const char *Name; const char *Text; const char *Pattern; bool CaseSensitive, WholeWords, Regex; qsizetype Start; };
    // In "fromage from" the word at 0 runs on into "age", so the whole-word match is at 8. In
    // "a_from from_" both candidates touch an underscore, so there is none. In "xabc1 abc2" the x
    // before the first candidate rules it out, which leaves 6. The pattern x* matches "abc" only
    // with an empty match, and that counts as no match.
    const Case cases[] = {
        {"plain ignores case", "Select FROM t", "from", false, false, false, 7},
        {"plain with case", "Select FROM from", "from", true, false, false, 12},
        {"whole word skips a part", "fromage from", "from", false, true, false, 8},
        {"underscore is a word character", "a_from from_", "from", false, true, false, -1},
        {"regex ignores case", "x ABC1 abc2", "abc\\d", false, false, true, 2},
        {"regex whole word", "xabc1 abc2", "abc\\d", false, true, true, 6},
        {"invalid regex finds nothing", "a(b", "(", false, false, true, -1},
        {"empty match finds nothing", "abc", "x*", false, false, true, -1},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        const TTextMatch match = FindTextMatch(
            text, 0, text.size(), {QString::fromUtf8(c.Pattern), c.CaseSensitive, c.WholeWords, c.Regex}, false);
        EXPECT_EQ(match.Start, c.Start) << c.Name;
    }
}

// Both histories are passed as text with one entry a line, separated by CR LF. Of twelve entries
// the first ten are kept, so the ones at the end drop out.
TEST(SearchDialogs, HistoriesKeepTenAndMergeCaseOnlyForReplacements)
{
    TfrmTextReplaceDialog dialog;
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("text %1").arg(i);
    dialog.SetSearchTextHistory(twelve.join(QStringLiteral("\r\n")));
    EXPECT_EQ(dialog.SearchTextHistory(), twelve.mid(0, 10).join(QStringLiteral("\r\n")));

    dialog.SetSearchTextHistory(QStringLiteral("Alpha\r\nbeta"));
    dialog.SetReplaceTextHistory(QStringLiteral("Alpha\r\nbeta"));
    dialog.SetSearchText(QStringLiteral("alpha"));
    dialog.SetReplaceText(QStringLiteral("alpha"));
    // Accepting the dialog puts the current texts at the top of their histories. For searches
    // "alpha" and "Alpha" are two entries, since case can matter to a search; for replacements the
    // new spelling takes the old one's place.
    TModalAnswerer answerer({QStringLiteral("OK")});
    ASSERT_EQ(dialog.exec(), Jorv::UI::mrOk);
    EXPECT_EQ(dialog.SearchTextHistory(), QStringLiteral("alpha\r\nAlpha\r\nbeta"));
    EXPECT_EQ(dialog.ReplaceTextHistory(), QStringLiteral("alpha\r\nbeta"));
}

TEST(SearchDialogs, TheSecondDialogStartsFromTheCaretAndCancelChangesNothing)
{
    TJorvSynMemo editor;
    editor.SetText(QStringLiteral("one two one two"));
    TSynSearch search;
    {
        // The block ends the answerer's life before the second dialog, which the timer below fills
        // in and accepts.
        TModalAnswerer answerer({QStringLiteral("Cancel")});
        search.ShowSearchReplaceDialog(&editor, false);
    }
    EXPECT_TRUE(search.SearchOptions.gsSearchText.isEmpty());
    EXPECT_FALSE(search.SearchOptions.gbSearchFromCaret);

    // OK with a text: it is searched, and the next dialog opens from the caret.
    QTimer::singleShot(0, [] {
        // ShowSearchReplaceDialog does not return until the dialog closes, so this has to be
        // queued before the call and runs in the dialog's own event loop, where the dialog is the
        // active modal widget.
        auto *dialog = qobject_cast<TfrmTextSearchDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SetSearchText(QStringLiteral("two"));
        dialog->SetSearchRegularExpression(true);
        dialog->btnOK->click();
    });
    search.ShowSearchReplaceDialog(&editor, false);
    EXPECT_EQ(editor.selectedText(), QStringLiteral("two"));
    EXPECT_TRUE(search.SearchOptions.gbSearchFromCaret);
    EXPECT_TRUE(search.SearchOptions.gbSearchRegex);
    EXPECT_EQ(search.SearchOptions.gsSearchTextHistory, QStringLiteral("two"));
}

// PrepareShow gets the editor's rectangle, the x position and the top and bottom of the match
// line. The screen is set to 800 by 600 so that the limits do not depend on the real display.
TEST(ConfirmReplace, ALongTextIsShortenedAndTheDialogKeepsOffTheMatchLine)
{
    const QString longText(400, u'w');
    TConfirmReplaceDialog dialog;
    dialog.SetScreenRect(QRect(0, 0, 800, 600));
    const QRect editor(100, 100, 600, 300);
    dialog.PrepareShow(editor, 150, 350, 366, longText);
    const QString question = dialog.Question();
    EXPECT_TRUE(question.endsWith(QStringLiteral("...\"?"))) << question.toStdString();
    // The last five characters are the three dots, the closing quote and the question mark. What
    // remains may be at most (800 - 80) * 8 / 10 = 576 pixels wide.
    EXPECT_LE(QFontMetrics(dialog.font()).horizontalAdvance(question.chopped(5)), (800 - 80) * 8 / 10);
    // The match line is low in the editor: the dialog sits above it.
    EXPECT_LE(dialog.frameGeometry().bottom(), 350 - 4);

    dialog.PrepareShow(editor, 150, 120, 136, QStringLiteral("abc"));
    EXPECT_EQ(dialog.Question(), QStringLiteral("Replace this occurrence of \"abc\"?"));
    // The line spans 120 to 136, too near the top for the dialog to fit above it, so it goes 4
    // pixels below the line, at 140.
    EXPECT_EQ(dialog.y(), 136 + 4) << "a match high in the editor: the dialog below its line";
    EXPECT_EQ(dialog.x(), 150);
}

} // namespace
