/*
 * Tests the parsing of code templates and their expansion in an editor with Ctrl+J. TAutoComplete
 * takes a template text and serves the editors added to it; the key replaces the word before the
 * caret by a body and puts the caret where the body has its bar. The helpers set the text, send
 * the key and show the caret as a bar, so a result can be compared as one string.
 */
#include "Common/AutoComplete.h"
#include "Common/CodeTemplatesText.h"
#include "Controls/SynMemo.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Stelvane;
using Jorv::Controls::TJorvSynMemo;
using Jorv::Controls::TSynCodeTemplate;

namespace {

// The editor's text with "|" where the caret is.
QString AutoCompleteShown(TJorvSynMemo &memo)
{
    QString text = memo.Text();
    text.insert(memo.CaretPosition(), u'|');
    return text;
}

// Replaces the whole text, so nothing of an earlier case remains, and puts the caret behind the
// last character.
void AutoCompleteType(TJorvSynMemo &memo, const QString &text)
{
    memo.SetText(text);
    memo.SetCaretPosition(text.size());
}

void AutoCompleteCtrlJ(TJorvSynMemo &memo)
{
    QTest::keyClick(&memo, Qt::Key_J, Qt::ControlModifier);
}

} // namespace

TEST(AutoCompleteTest, TheBuiltInTextHoldsItsTemplatesWithBodiesWhoseEmptyLinesStay)
{
    const QList<TSynCodeTemplate> templates = Jorv::Controls::ParseCodeTemplates(DefaultCodeTemplates());
    ASSERT_EQ(templates.size(), 46);
    EXPECT_EQ(templates.first(), (TSynCodeTemplate{"atr", "ALTER TABLE RENAME", "ALTER TABLE | RENAME TO ;"}));
    EXPECT_EQ(templates.last(), (TSynCodeTemplate{"vc", "VACUUM", "VACUUM;"}));
    // Compares exactly, unlike the expansion in the editor, where "SSF" finds "ssf".
    const auto find = [&templates](const QString &abbreviation) {
        return *std::find_if(templates.begin(), templates.end(),
                             [&abbreviation](const TSynCodeTemplate &t) { return t.Abbreviation == abbreviation; });
    };
    // The empty line between BEGIN and END belongs to the body and does not end the template.
    EXPECT_EQ(find(QStringLiteral("ctbd")).Body, QStringLiteral("CREATE TRIGGER | \r\nBEFORE DELETE\r\nON\r\nBEGIN\r\n\r\nEND;"));
    EXPECT_EQ(find(QStringLiteral("i")).Description, QStringLiteral("INSERT"));
    EXPECT_EQ(find(QStringLiteral("ir")).Body, QStringLiteral("INSERT OR REPLACE INTO\r\n  | ( )\r\nVALUES\r\n  ( );"));
    EXPECT_EQ(find(QStringLiteral("an")).Body, QStringLiteral("ANALYZE |"));
    EXPECT_EQ(find(QStringLiteral("crt")).Body, QStringLiteral("CREATE TABLE | ( );"));
    EXPECT_EQ(find(QStringLiteral("ctta")).Body, QStringLiteral("CREATE TEMPORARY TABLE | AS SELECT ;"));
    EXPECT_EQ(find(QStringLiteral("cvt")).Body, QStringLiteral("CREATE VIRTUAL TABLE |\r\nUSING  ( );"));
}

TEST(AutoCompleteTest, CtrlJReplacesTheWordBeforeTheCaretByItsBodyWithTheCaretAtTheBar)
{
    TAutoComplete templates;
    templates.SetText(DefaultCodeTemplates());
    TJorvSynMemo memo;
    // The bodies are written with "\r\n"; with this mode the expected texts below can use "\n".
    memo.setEolMode(TJorvSynMemo::EolUnix);
    templates.AddEditor(&memo);

    struct Case
    {
        const char *Name;
        QString Typed;
        QString Shown;
    };
    // In the third case "df" starts at column 2, so the body's second line, WHERE, gets two blanks
    // in front. The bar itself is never inserted; it only marks the caret.
    const Case cases[] = {
        {"one line", "ssf", "SELECT * FROM | ;"},
        {"case of the word does not matter", "SSF", "SELECT * FROM | ;"},
        {"further lines start at the word's column", "x;\n  df", "x;\n  DELETE FROM |\n  WHERE ;"},
        {"no bar: the caret after the body", "vc", "VACUUM;|"},
        {"a word no template has stays", "nosuch", "nosuch|"},
        {"only the word before the caret counts", "select ssf", "select SELECT * FROM | ;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        AutoCompleteType(memo, c.Typed);
        AutoCompleteCtrlJ(memo);
        EXPECT_EQ(AutoCompleteShown(memo), c.Shown);
    }
}

TEST(AutoCompleteTest, SwitchedOffNothingExpandsAndSwitchedOnTheCurrentTextReturns)
{
    TAutoComplete templates;
    TJorvSynMemo memo;
    templates.AddEditor(&memo);
    // Set after the editor was added, so the new list has to reach editors already known. The
    // header line holds abbreviation and description, the lines after it the body.
    templates.SetText(QStringLiteral("[ssf | mine]\r\nSELECT mine FROM |;"));

    templates.SetEnabled(false);
    AutoCompleteType(memo, QStringLiteral("ssf"));
    AutoCompleteCtrlJ(memo);
    EXPECT_EQ(AutoCompleteShown(memo), QStringLiteral("ssf|"));

    templates.SetEnabled(true);
    // The word and the caret are still in place, so the same key now expands without retyping.
    AutoCompleteCtrlJ(memo);
    EXPECT_EQ(AutoCompleteShown(memo), QStringLiteral("SELECT mine FROM |;"));

    // An empty text set explicitly leaves no templates.
    templates.SetText({});
    EXPECT_TRUE(templates.Templates().isEmpty());

    // The process's object starts with the built-in list, its Text empty.
    EXPECT_EQ(AutoComplete().Templates().size(), 46);
    EXPECT_TRUE(AutoComplete().Enabled());
    EXPECT_TRUE(AutoComplete().Text().isEmpty());
}
