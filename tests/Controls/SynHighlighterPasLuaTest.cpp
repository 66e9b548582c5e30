/*
 * Scans short Pascal and Lua snippets and compares the tokens with expected lists written as text.
 * One template drives either highlighter through the lines of a case with a single instance, so
 * that whatever one line leaves open is still in force on the next. Each non-space token becomes
 * "Kind:text", and a last "range:N" entry shows the state after the final line.
 */
#include "Controls/SynHighlighterLua.h"
#include "Controls/SynHighlighterPas.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

using namespace Jorv::Controls;

namespace {

template <class Highlighter>
QStringList PasLuaScan(const QStringList &lines)
{
    const QMetaEnum kinds = QMetaEnum::fromType<typename Highlighter::TtkTokenKind>();
    Highlighter highlighter;
    QStringList tokens;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        highlighter.SetLine(lines[i], int(i));
        QString joined;
        while (!highlighter.GetEol()) {
            if (highlighter.GetTokenAttribute()) {
                // Blanks are left out of the list to keep the tables short, but they still go into
                // joined, so the check below sees the full line. mid(2) cuts the "tk" off the enum
                // key: tkKey with the text Begin gives "Key:Begin".
                if (highlighter.GetTokenKind() != Highlighter::tkSpace)
                    tokens << QString::fromLatin1(kinds.valueToKey(highlighter.GetTokenKind())).mid(2) + u':'
                                  + highlighter.GetToken();
                joined += highlighter.GetToken();
            }
            highlighter.Next();
        }
        EXPECT_EQ(joined, lines[i]) << "the tokens lose or repeat text";
    }
    tokens << QStringLiteral("range:%1").arg(highlighter.GetRange());
    return tokens;
}

struct PasLuaCase
{
    const char *Name;
    QStringList Lines;
    QStringList Tokens;
};

} // namespace

TEST(SynHighlighterPasLuaTest, PascalTokensByCase)
{
    // "Symbol::" is the kind, the separator and the token ":", because ":=" scans as two symbols.
    const PasLuaCase cases[] = {
        {"reserved words without case", {"Begin x := 'it''s' end;"},
         {"Key:Begin", "Identifier:x", "Symbol::", "Symbol:=", "String:'it''s'", "Key:end", "Symbol:;", "range:0"}},
        {"a brace comment across lines, then code", {"a { one", "two } b"},
         {"Identifier:a", "Comment:{ one", "Comment:two }", "Identifier:b", "range:0"}},
        {"a directive and an open (* comment", {"{$R *.res} (* open"},
         {"Directive:{$R *.res}", "Comment:(* open", "range:2"}},
        {"numbers, hex and characters", {"1 2.5 3e4 $FF #13#$0A // rest"},
         {"Number:1", "Float:2.5", "Float:3e4", "Hex:$FF", "Char:#13", "Char:#$0A", "Comment:// rest", "range:0"}},
    };
    for (const PasLuaCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PasLuaScan<TSynPasSyn>(c.Lines), c.Tokens);
    }
}

TEST(SynHighlighterPasLuaTest, LuaTokensByCase)
{
    // In the level-2 case "]]" and "]=]" carry too few equals signs to close "--[==[", so the
    // comment runs on to "]==]" on the second line.
    const PasLuaCase cases[] = {
        {"words are case-sensitive", {"local End = nil"},
         {"Key:local", "Identifier:End", "Symbol:=", "Key:nil", "range:0"}},
        {"a level-2 long comment ends only at its own level", {"--[==[ a ]] b", "]=] c ]==] x"},
         {"Comment:--[==[ a ]] b", "Comment:]=] c ]==]", "Identifier:x", "range:0"}},
        {"a long string left open carries its level", {"s = [=[ text"}, {"Identifier:s", "Symbol:=", "String:[=[ text", "range:4"}},
        {"quoted strings with escapes, numbers, a line comment", {R"(print("a\"b", 'c', 0x1F, 1.5e-3) -- done)"},
         {"Identifier:print", "Symbol:(", R"(String:"a\"b")", "Symbol:,", "String:'c'", "Symbol:,", "Number:0x1F",
          "Symbol:,", "Number:1.5e-3", "Symbol:)", "Comment:-- done", "range:0"}},
    };
    for (const PasLuaCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PasLuaScan<TSynLuaSyn>(c.Lines), c.Tokens);
    }
}
