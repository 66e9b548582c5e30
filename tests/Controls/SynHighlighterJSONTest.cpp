/*
 * Runs a JSON highlighter over lines of text and compares the tokens it yields, first with
 * hand-written lists and then with counts that jq takes from the same text. JSONScanTokens turns a
 * scan into "kind:text" strings, which both tests use. The range is reset once per scan and
 * carried across lines, because whether a string is a key depends on what was opened before it.
 */
#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterJSON.h"
#include "ProgramRun.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

using namespace Jorv::Controls;
using TJSON = TSynJSONSyn;

namespace {

// "kind:text" of each token of the lines, the range carried from line to line.
QStringList JSONScanTokens(TJSON &highlighter, const QStringList &lines)
{
    const QMetaEnum kinds = QMetaEnum::fromType<TJSON::TtkTokenKind>();
    QStringList tokens;
    highlighter.ResetRange();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // SetLine starts a new line but keeps the range, so no ResetRange belongs inside the loop.
        highlighter.SetLine(lines[i], int(i));
        QString joined;
        while (!highlighter.GetEol()) {
            if (highlighter.GetTokenKind() != TJSON::tkNull) {
                // mid(2) drops the tk of the enumerator: tkSymbol with the text { becomes
                // Symbol:{.
                tokens << QString::fromLatin1(kinds.valueToKey(highlighter.GetTokenKind())).mid(2) + u':'
                              + highlighter.GetToken();
                joined += highlighter.GetToken();
            }
            highlighter.Next();
        }
        EXPECT_EQ(joined, lines[i]) << "the tokens lose or repeat text";
    }
    return tokens;
}

int JSONCount(const QStringList &tokens, const QString &kind)
{
    // The colon closes the kind's name, so a longer name that begins the same way is not counted.
    return int(std::count_if(tokens.begin(), tokens.end(),
                             [&kind](const QString &token) { return token.startsWith(kind + u':'); }));
}

int JSONJqCount(const QByteArray &json, const QString &filter)
{
    // -r prints the bare number; toInt yields 0 for output that is no number.
    const TProgramRun run = RunProgram(QStringLiteral("jq"), {QStringLiteral("-r"), filter}, json);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return run.Output.trimmed().toInt();
}

} // namespace

TEST(SynHighlighterJSONTest, TokensOfTheLanguageByCase)
{
    struct Case
    {
        const char *Name;
        QStringList Lines;
        QStringList Tokens;
    };
    // In "Symbol::" the second colon is the token's text, and "Space: " ends in one blank. The
    // number row reads 01 as two numbers, 0 and 1, and 1. as the number 1 and an illegal point.
    const Case cases[] = {
        {"a key, then a string value", {R"({"a": "b"})"},
         {"Symbol:{", R"(Key:"a")", "Symbol::", "Space: ", R"(String:"b")", "Symbol:}"}},
        {"strings in an array are values", {R"(["a",{"k":1}])"},
         {"Symbol:[", R"(String:"a")", "Symbol:,", "Symbol:{", R"(Key:"k")", "Symbol::", "Number:1", "Symbol:}",
          "Symbol:]"}},
        {"after a nested object the next member's name is a key again", {R"({"o":{"p":[]},"q":null})"},
         {"Symbol:{", R"(Key:"o")", "Symbol::", "Symbol:{", R"(Key:"p")", "Symbol::", "Symbol:[", "Symbol:]",
          "Symbol:}", "Symbol:,", R"(Key:"q")", "Symbol::", "Reserved:null", "Symbol:}"}},
        {"a key on the next line is known from the range", {R"({"a": 1,)", R"( "b": true})"},
         {"Symbol:{", R"(Key:"a")", "Symbol::", "Space: ", "Number:1", "Symbol:,", "Space: ", R"(Key:"b")",
          "Symbol::", "Space: ", "Reserved:true", "Symbol:}"}},
        {"escapes apart, a bad one illegal", {R"(["x\n\u00e9\q"])"},
         {"Symbol:[", R"(String:"x)", R"(Escape:\n)", R"(Escape:\u00e9)", R"(IllegalChar:\q)", R"(String:")",
          "Symbol:]"}},
        {"numbers take only what JSON allows", {"[-0.5e+3,01,1.]"},
         {"Symbol:[", "Number:-0.5e+3", "Symbol:,", "Number:0", "Number:1", "Symbol:,", "Number:1",
          "IllegalChar:.", "Symbol:]"}},
        {"words other than true, false and null are illegal", {"[True, undefined]"},
         {"Symbol:[", "IllegalChar:True", "Symbol:,", "Space: ", "IllegalChar:undefined", "Symbol:]"}},
        {"an unterminated string ends with its line", {R"(["open)", R"(1])"},
         {"Symbol:[", R"(String:"open)", "Number:1", "Symbol:]"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TJSON highlighter;
        EXPECT_EQ(JSONScanTokens(highlighter, c.Lines), c.Tokens);
    }
}

// jq reads the same text and counts its keys, strings and numbers.
TEST(SynHighlighterJSONTest, TheStoredHighlighterListScansAsJqReadsIt)
{
    TJorvSyntaxHighlighterList list;
    ResetDefaultHighlighters(list);
    // jq's . filter spreads the JSON over many lines, so the scan has to carry its range from one
    // to the next.
    const TProgramRun pretty = RunProgram(QStringLiteral("jq"), {QStringLiteral(".")}, list.ToJSON().ToJSON().toUtf8());
    ASSERT_EQ(pretty.ExitCode, 0);
    const QStringList lines = QString::fromUtf8(pretty.Output).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 100);

    TJSON highlighter;
    const QStringList tokens = JSONScanTokens(highlighter, lines);
    EXPECT_EQ(JSONCount(tokens, QStringLiteral("IllegalChar")), 0);
    EXPECT_EQ(JSONCount(tokens, QStringLiteral("Key")), JSONJqCount(pretty.Output, QStringLiteral("[.. | objects | keys[]] | length")));
    // An escape splits a string into several String tokens, as in the table above, so this
    // equality holds only while the stored strings contain none.
    EXPECT_EQ(JSONCount(tokens, QStringLiteral("String")), JSONJqCount(pretty.Output, QStringLiteral("[.. | strings] | length")));
    EXPECT_EQ(JSONCount(tokens, QStringLiteral("Number")), JSONJqCount(pretty.Output, QStringLiteral("[.. | numbers] | length")));
    EXPECT_EQ(JSONCount(tokens, QStringLiteral("Reserved")),
              JSONJqCount(pretty.Output, QStringLiteral("[.. | select(type == \"boolean\" or type == \"null\")] | length")));
    // The range is back at 0 once every bracket has been closed.
    EXPECT_EQ(highlighter.GetRange(), 0);
}
