/*
 * Checks the driver side of the SQLite parser: the wording of error codes, the error listings,
 * recovery between statements, bookmarks, comment delivery, symbol sets and reuse of a parse. Most
 * tests feed a text to TTestGrammar, where "SELECT expr" is the one statement form, and then
 * compare ErrorCodes(), ErrorList(), SQLList() or the two message texts with exact values.
 * ErrorMessage() is the whole listing with an error count, while FriendlyErrorMessage() is an
 * excerpt that ends at the marker. Two tables drive the parameterized tests; the last test uses a
 * helper parser that counts its own parses.
 */
#include "QtPrinters.h"

#include "BaseParserTestGrammar.h"

#include "Data/SQLite3/SQLClassesHelperParser.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

using namespace BaseParserTest;
using namespace Qt::StringLiterals;

namespace {

struct TErrorTextCase
{
    // Becomes the suffix of the test name, so GoogleTest needs it to be unique in the table and
    // free of blanks and punctuation.
    const char *Name;
    int Code;
    QString Data;
    QString Text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Failures then show the name instead of raw bytes.
void PrintTo(const TErrorTextCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserErrorTexts : public testing::TestWithParam<TErrorTextCase>
{};

TEST_P(BaseParserErrorTexts, SayWhatWasExpected)
{
    EXPECT_EQ(TSQLiteBaseParser::ErrorStr(GetParam().Code, GetParam().Data), GetParam().Text);
}

// The cases sit on the edges where the wording changes: 185 is still "expected", 186 is "not
// expected", 187 to 232 name an invalid rule, and 233 is the nesting limit. Other codes fall back
// to "Error: n", with the data in parentheses unless it is blank.
const TErrorTextCase ErrorTextCases[] = {
    {"EndOfText", 0, {}, u"EOF expected"_s},
    {"Identifier", 1, {}, u"ident expected"_s},
    {"BindParameter", 6, {}, u"bind_param expected"_s},
    {"Semicolon", 7, {}, u"\";\" expected"_s},
    {"Explain", 8, {}, u"\"EXPLAIN\" expected"_s},
    {"CloseParen", 19, {}, u"\")\" expected"_s},
    {"Ties", 185, {}, u"\"TIES\" expected"_s},
    {"InvalidSymbol", 186, {}, u"not expected"_s},
    {"FirstRule", 187, {}, u"invalid frame_limit_expr"_s},
    {"LeftoverText", 200, {}, u"invalid join_op"_s},
    {"LastRule", 232, {}, u"invalid sql_stmt"_s},
    {"NestedTooDeeply", 233, {}, u"expression nested too deeply (more than 2500 levels)"_s},
    {"UnknownWithData", 300, u"x"_s, u"Error: 300 (x)"_s},
    {"UnknownWithBlankData", 300, u"  "_s, u"Error: 300"_s},
    {"Negative", -5, {}, u"Error: -5"_s},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserErrorTexts, testing::ValuesIn(ErrorTextCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(BaseParserListingTest, OneErrorOnOneLine)
{
    TTestGrammar parser;
    parser.ParseText(u"SELECT 1 +"_s);
    EXPECT_FALSE(parser.Successful());
    // The text starts after a seven-character prefix. "SELECT 1 +" has ten characters, so the
    // error at the end of the text is in column 11 and the caret follows five stars and 2 + 10
    // blanks.
    EXPECT_EQ(parser.ErrorMessage(),
              u"    1  SELECT 1 +\r\n"
              "*****            ^ invalid operand_inner\r\n"
              "\r\n"
              "    1 error"_s);
    EXPECT_EQ(parser.FriendlyErrorMessage(),
              u"    1  SELECT 1 +\r\n"
              "*****            ^ invalid operand_inner\r\n"_s);
}

TEST(BaseParserListingTest, TwoErrorsEndWithALineBreak)
{
    TTestGrammar parser;
    parser.ParseText(u"SELECT 1 + ; SELECT (2"_s);
    // The first error is at the ";", where parsing resumes, so the unclosed parenthesis in the
    // second statement is recorded as well.
    EXPECT_EQ(parser.ErrorCodes(), (std::vector<int>{190, 19}));
    EXPECT_EQ(parser.ErrorMessage(),
              u"    1  SELECT 1 + ; SELECT (2\r\n"
              "*****             ^ invalid operand_inner\r\n"
              "*****                        ^ \")\" expected\r\n"
              "\r\n"
              "    2 errors\r\n"_s);
}

TEST(BaseParserListingTest, AnErrorOneSymbolAfterAnotherIsNotRecorded)
{
    TTestGrammar parser;
    // The missing ")" is reported at 2; the 2 left over after the statement is not.
    parser.ParseText(u"SELECT f(1 2"_s);
    // Without the suppression, code 200 for leftover text would follow the 19.
    EXPECT_EQ(parser.ErrorCodes(), std::vector<int>{19});
}

TEST(BaseParserListingTest, TwentyLinesWithTheErrorOnLine18)
{
    QString script;
    for (int line = 1; line <= 20; ++line)
        script += line == 18 ? u"SELECT (18;\r\n"_s : u"SELECT %1;\r\n"_s.arg(line);
    script.chop(3); // no ";" and line end after the last statement

    TTestGrammar parser;
    parser.ParseText(script);
    ASSERT_EQ(parser.ErrorCodes(), std::vector<int>{19});
    EXPECT_EQ(parser.SQLList().Count(), 20);

    QString listing;
    QString friendly;
    for (int line = 1; line <= 20; ++line) {
        const QString text = line == 18 ? u"SELECT (18;"_s
                                        : u"SELECT %1%2"_s.arg(line).arg(line < 20 ? u";"_s : u""_s);
        // Five places for the number and two blanks give the same width as the five stars and two
        // blanks that open a marker line.
        const QString listed = QString::number(line).rightJustified(5) + u"  "_s + text + u"\r\n"_s;
        listing += listed;
        if (line >= 5 && line <= 18)
            friendly += listed;
        if (line == 18) {
            const QString marker = u"*****            ^ \")\" expected\r\n"_s;
            listing += marker;
            friendly += marker;
        }
    }
    // A single error ends the listing without a line break; the counts "0 errors" and "2 errors"
    // are followed by one.
    listing += u"\r\n    1 error"_s;
    EXPECT_EQ(parser.ErrorMessage(), listing);
    EXPECT_EQ(parser.FriendlyErrorMessage(), friendly);
    // 14 source lines, 5 to 18, and one marker line.
    EXPECT_EQ(parser.FriendlyErrorMessage().count(u"\r\n"_s), 15);
}

TEST(BaseParserListingTest, MarkerKeepsTheTabsOfTheSourceLine)
{
    TTestGrammar parser;
    parser.ParseText(u"\tSELECT\t1 +"_s);
    // Tabs are copied into the marker and other characters become blanks, so the caret lines up at
    // whatever tab width the text is shown: tab, six blanks for SELECT, tab, three blanks for "1
    // +".
    EXPECT_EQ(parser.ErrorMessage(),
              u"    1  \tSELECT\t1 +\r\n"
              "*****  \t      \t   ^ invalid operand_inner\r\n"
              "\r\n"
              "    1 error"_s);
}

TEST(BaseParserListingTest, AnErrorAtTheEndAfterTheLastLineBreakFollowsTheLastLine)
{
    TTestGrammar parser;
    parser.ParseText(u"SELECT 1 +\r\n"_s);
    EXPECT_EQ(parser.ErrorMessage(),
              u"    1  SELECT 1 +\r\n"
              "*****  ^ invalid operand_inner\r\n"
              "\r\n"
              "    1 error"_s);
}

TEST(BaseParserListingTest, ASuccessfulParseHasNoListing)
{
    TTestGrammar parser;
    parser.ParseText(u"SELECT 1"_s);
    EXPECT_TRUE(parser.Successful());
    EXPECT_EQ(parser.ErrorMessage(), QString());
    EXPECT_EQ(parser.FriendlyErrorMessage(), QString());

    // With this setting even a parse without errors fills ErrorMessage(); the friendly text stays
    // empty.
    parser.SetGenListWhen(glAlways);
    parser.ParseText(u"SELECT 1"_s);
    EXPECT_EQ(parser.ErrorMessage(), u"    1  SELECT 1\r\n\r\n    0 errors\r\n"_s);
    EXPECT_EQ(parser.FriendlyErrorMessage(), QString());
}

TEST(BaseParserDriverTest, EmptiesTheSourceAfterAParseUnlessToldNotTo)
{
    TTestGrammar parser;
    parser.ParseText(u"SELECT 1"_s);
    EXPECT_TRUE(parser.SourceStream().isEmpty());
    parser.SetClearSourceStream(false);
    parser.ParseText(u"SELECT 2"_s);
    EXPECT_EQ(parser.SourceStream(), u"SELECT 2"_s);
}

struct TStatementListCase
{
    const char *Name;
    QString Text;
    qsizetype Statements;
    // Error codes in the order they are recorded; empty means the parse must succeed without
    // errors.
    std::vector<int> Errors;
};

void PrintTo(const TStatementListCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserStatementList : public testing::TestWithParam<TStatementListCase>
{};

TEST_P(BaseParserStatementList, ReadsTheStatementsItCan)
{
    TTestGrammar parser;
    parser.ParseText(GetParam().Text);
    EXPECT_EQ(parser.SQLList().Count(), GetParam().Statements);
    EXPECT_EQ(parser.ErrorCodes(), GetParam().Errors);
}

// Code 232 means no statement could start, and the rest is then not read, so the valid SELECT
// after "foo;" is not counted. Code 200 means text was left over after a statement, as with the
// second ";" in "SELECT 1;;".
const TStatementListCase StatementListCases[] = {
    {"EmptyText", QString(), 0, {232}},
    {"OnlyASemicolon", u";"_s, 0, {232}},
    {"OneStatementAndASemicolon", u"SELECT 1;"_s, 1, {}},
    {"EmptyStatementAtTheEnd", u"SELECT 1;;"_s, 1, {200}},
    {"TwoStatementsWithoutASemicolon", u"SELECT 1 SELECT 2"_s, 1, {200}},
    {"NoStatementStartsAndTheRestIsNotRead", u"foo; SELECT 1"_s, 0, {232}},
    {"AStatementWithAnErrorIsKept", u"SELECT 1 + ; SELECT 2"_s, 2, {190}},
    {"CommentsAndBlanksOnly", u" -- x\r\n/* y */ "_s, 0, {232}},
    {"Code26IsNoEndOfTheScript", u"SELECT 1\x1a garbage"_s, 1, {200}},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserStatementList, testing::ValuesIn(StatementListCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(BaseParserDriverTest, ErrorsStandAtTheSymbolTheyWereReportedAt)
{
    TTestGrammar parser;
    parser.ParseText(u"SELECT 1;\r\nSELECT  2 )"_s);
    ASSERT_EQ(parser.ErrorList().size(), 1);
    EXPECT_EQ(parser.ErrorList()[0].ErrorCode, 200);
    EXPECT_EQ(parser.ErrorList()[0].Line, 2);
    // CR LF counts as one line break. In "SELECT  2 )" the two blanks put the 2 in column 9 and
    // the ")" in column 11.
    EXPECT_EQ(parser.ErrorList()[0].Col, 11);
    EXPECT_EQ(parser.ErrorList()[0].ErrorType, 0);
}

TEST(BaseParserDriverTest, ABookmarkTakesTheParserBack)
{
    TTestGrammar parser;
    // The scanner is reset from SourceStream() after the parse, so the text must still be there.
    parser.SetClearSourceStream(false);
    parser.SourceStream() = u"a bb ccc"_s;
    parser.Parse();
    // The parse stopped on its first symbol; step through the text by hand from there.
    parser.GetScanner().Reset(parser.SourceStream());
    // The first Get makes "a" the look-ahead; the second moves it to LexString and looks ahead to
    // "bb". That is the state the bookmark has to restore.
    parser.Get();
    parser.Get();
    const QString bookmark = parser.Bookmark();
    parser.Get();
    EXPECT_EQ(parser.LookAheadString(), u"ccc"_s);
    parser.GoToBookmark(bookmark);
    EXPECT_EQ(parser.LookAheadString(), u"bb"_s);
    // The name form is in upper case, while LookAheadString keeps the spelling of the source.
    EXPECT_EQ(parser.LookAheadName(), u"BB"_s);
    EXPECT_EQ(parser.LexString(), u"a"_s);
    EXPECT_EQ(parser.CurrentInputSymbol(), symIdent);
    EXPECT_THROW(parser.GoToBookmark(u"x 1 2"_s), Jorv::System::EConvertError);
}

TEST(BaseParserDriverTest, HandsCommentsToItsHandlerOnce)
{
    TTestGrammar parser;
    QStringList seen;
    parser.SetCommentHandler([&seen](TSQLiteBaseParser &, const QList<TSQLComment> &Comments) {
        for (const TSQLComment &comment : Comments)
            seen << u"%1:%2"_s.arg(comment.Line).arg(comment.Text.trimmed());
    });
    // The call ahead of f peeks past the second comment.
    parser.ParseText(u"-- a\nSELECT f /* b */ (1) -- c"_s);
    EXPECT_TRUE(parser.Successful());
    // The comment passed while peeking is scanned again when the parser gets there, yet it must
    // appear once, in source order and with its own line number.
    EXPECT_EQ(seen, (QStringList{u"1:-- a"_s, u"2:/* b */"_s, u"2:-- c"_s}));
}

TEST(BaseParserDriverTest, SymbolSetsHoldTheirMembers)
{
    // Opens the protected static InSymbolSet to the test; no parser object is needed.
    class TSets : public TSQLiteBaseParser
    {
    public:
        using TSQLiteBaseParser::InSymbolSet;
    };
    EXPECT_TRUE(TSets::InSymbolSet(0, symEOF));
    EXPECT_TRUE(TSets::InSymbolSet(1, symLongArrow));
    EXPECT_FALSE(TSets::InSymbolSet(1, symPlus));
    // The comma is in set 3 but not in set 2, so this pair would catch set numbers shifted by one.
    EXPECT_TRUE(TSets::InSymbolSet(3, symComma));
    EXPECT_FALSE(TSets::InSymbolSet(2, symComma));
    EXPECT_TRUE(TSets::InSymbolSet(6, symVACUUM));
    EXPECT_FALSE(TSets::InSymbolSet(6, symSemicolon));
    EXPECT_FALSE(TSets::InSymbolSet(7, symEOF));
}

// Counts real parses through BeforeParse, which lets the test tell a kept result from a repeated
// one that looks the same.
class TCountingHelperParser : public TSQLiteHelperParser
{
public:
    int Parses = 0;

protected:
    void BeforeParse() override
    {
        TSQLiteHelperParser::BeforeParse();
        ++Parses;
    }
};

// A failed parse is kept too: the same text leaves the count at 1 and the listing unchanged. The
// comparison is case-sensitive, so "Anything" after "anything" parses again.
TEST(BaseParserHelperParserTest, SettingTheSameTextAgainKeepsTheFirstParse)
{
    TCountingHelperParser parser;
    parser.SetSQL(u"anything"_s);
    EXPECT_EQ(parser.Parses, 1);
    EXPECT_FALSE(parser.Successful());
    const QString listing = parser.ErrorMessage();
    parser.SetSQL(u"anything"_s);
    EXPECT_EQ(parser.Parses, 1);
    EXPECT_EQ(parser.ErrorMessage(), listing);
    parser.SetSQL(u"Anything"_s);
    EXPECT_EQ(parser.Parses, 2);
    EXPECT_EQ(parser.SQL(), u"Anything"_s);
}

} // namespace
