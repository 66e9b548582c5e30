/*
 * Feeds short texts to TSQLiteBaseParserScanner and compares what comes out with expected values:
 * symbol numbers and texts, lines and columns, comments, bookmarks. SymbolsOf and PlacesOf each
 * make a fresh scanner, give it the text with Reset and call Get up to symEOF, turning the symbols
 * into strings for the two case tables. NextSymbol describes the symbol that Get has just
 * returned, so Get has to come first. The single tests further down hold a scanner themselves
 * because they look at its state between calls, and the last ones tie it to the symbol spellings
 * and the list of reserved words.
 */
#include "QtPrinters.h"

#include "Data/SQLite3/BaseParserScanner.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "System/Platform/Exception.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

// The symbols of a text up to the end of it, the end included, as "number:text".
QStringList SymbolsOf(const QString &Text)
{
    TSQLiteBaseParserScanner scanner;
    scanner.Reset(Text);
    QStringList symbols;
    // The bound keeps a scanner that fails to reach symEOF from hanging the run: the list then
    // stops at 100 entries without "0:" and the comparison fails. Texts given to this function for
    // a full comparison must stay below 100 symbols.
    for (int guard = 0; guard < 100; ++guard) {
        const int symbol = scanner.Get();
        // Appended before the test for the end, so the end shows up as "0:" with its empty text.
        // The text keeps its case: SeLeCt gives "133:SeLeCt", not the spelling of the keyword.
        symbols << QString::number(symbol) + u':' + scanner.GetString(scanner.NextSymbol());
        if (symbol == symEOF)
            break;
    }
    return symbols;
}

// One row of the table below. Name becomes part of the test's name, so GoogleTest needs it to be
// unique and made of letters and digits.
struct TSymbolCase
{
    const char *Name;
    QString Text;
    QStringList Symbols;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const TSymbolCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserScannerSymbols : public testing::TestWithParam<TSymbolCase>
{};

TEST_P(BaseParserScannerSymbols, GivesItsSymbols)
{
    EXPECT_EQ(SymbolsOf(GetParam().Text), GetParam().Symbols);
}

// What stands before the first colon is the symbol number and the rest is its text, so "6::name"
// is symbol 6 with the text ":name". Number 186 marks text that makes no token, and scanning goes
// on behind it: "1e+" gives 186 for "1e", then 138 for "+". How far an invalid piece reaches is
// therefore part of what is checked. The numbers are literals, so renumbering the symbols means
// changing this table too.
const TSymbolCase SymbolCases[] = {
    {"KeywordsAndStar", u"select * from t"_s, {u"133:select"_s, u"87:*"_s, u"89:from"_s, u"1:t"_s, u"0:"_s}},
    {"KeywordInMixedCase", u"SeLeCt"_s, {u"133:SeLeCt"_s, u"0:"_s}},
    {"LongestKeyword", u"current_timestamp"_s, {u"122:current_timestamp"_s, u"0:"_s}},
    {"WordLongerThanAnyKeyword", u"current_timestampx"_s, {u"1:current_timestampx"_s, u"0:"_s}},
    {"BracketedKeywordIsAName", u"[select]"_s, {u"1:[select]"_s, u"0:"_s}},
    {"DoubleQuotedKeywordIsAName", u"\"select\""_s, {u"1:\"select\""_s, u"0:"_s}},
    {"BackQuotedKeywordIsAName", u"`select`"_s, {u"1:`select`"_s, u"0:"_s}},
    {"DoubledQuoteContinuesTheName", u"\"a\"\"b\""_s, {u"1:\"a\"\"b\""_s, u"0:"_s}},
    {"DoubledBackQuoteContinuesTheName", u"`a``b` c"_s, {u"1:`a``b`"_s, u"1:c"_s, u"0:"_s}},
    {"NameEndsAtQuoteAfterDoubled", u"\"a\"\"\"b"_s, {u"1:\"a\"\"\""_s, u"1:b"_s, u"0:"_s}},
    {"BackQuotedNameSpansLines", u"`a\nb`"_s, {u"1:`a\nb`"_s, u"0:"_s}},
    {"LineFeedInBracketsIsPartOfTheName", u"[a\nb]"_s, {u"1:[a\nb]"_s, u"0:"_s}},
    {"BracketInBracketsIsPartOfTheName", u"[a[b]"_s, {u"1:[a[b]"_s, u"0:"_s}},
    {"LineFeedInDoubleQuotesIsPartOfTheName", u"\"a\r\nb\""_s, {u"1:\"a\r\nb\""_s, u"0:"_s}},
    {"UnclosedBracketIsInvalid", u"[abc"_s, {u"186:[abc"_s, u"0:"_s}},
    {"NameCharacters", u"_a1$ a#b a@b"_s, {u"1:_a1$"_s, u"1:a"_s, u"6:#b"_s, u"1:a"_s, u"6:@b"_s, u"0:"_s}},
    {"CharactersNoTokenStartsWith", u"\\^{}\x7f\x01\x1a"_s,
     {u"186:\\"_s, u"186:^"_s, u"186:{"_s, u"186:}"_s, u"186:\x7f"_s, u"186:\x01"_s, u"186:\x1a"_s, u"0:"_s}},
    {"NonAsciiName", u"\u00e9t\u00e9 \u4e2d"_s, {u"1:\u00e9t\u00e9"_s, u"1:\u4e2d"_s, u"0:"_s}},
    {"HexInteger", u"0x1F"_s, {u"2:0x1F"_s, u"0:"_s}},
    {"IntegerWithSeparator", u"1_000"_s, {u"2:1_000"_s, u"0:"_s}},
    {"Integer", u"12"_s, {u"2:12"_s, u"0:"_s}},
    {"FloatEndingInPoint", u"1."_s, {u"3:1."_s, u"0:"_s}},
    {"FloatStartingWithPoint", u".5"_s, {u"3:.5"_s, u"0:"_s}},
    {"FloatWithExponent", u"1e3"_s, {u"3:1e3"_s, u"0:"_s}},
    {"FloatWithSignedExponent", u"1.5E-3"_s, {u"3:1.5E-3"_s, u"0:"_s}},
    {"FloatWithSeparators", u"1_0.2_5"_s, {u"3:1_0.2_5"_s, u"0:"_s}},
    {"SeparatorAfterPointIsInvalid", u"1._5"_s, {u"186:1._5"_s, u"0:"_s}},
    {"SeparatorInExponent", u"1e1_0"_s, {u"3:1e1_0"_s, u"0:"_s}},
    {"MisplacedSeparatorStaysInTheNumber", u"1__0 1_e5"_s, {u"186:1__0"_s, u"186:1_e5"_s, u"0:"_s}},
    {"NumberRunIntoANameIsInvalid", u"123abc 1.5e5ghi 0x12g 1.x"_s,
     {u"186:123abc"_s, u"186:1.5e5ghi"_s, u"186:0x12g"_s, u"186:1.x"_s, u"0:"_s}},
    {"PointAfterANumberStartsAnother", u"1..2 0x1.5"_s, {u"3:1."_s, u"3:.2"_s, u"2:0x1"_s, u"3:.5"_s, u"0:"_s}},
    {"TrailingSeparatorIsInvalid", u"1_"_s, {u"186:1_"_s, u"0:"_s}},
    {"ExponentWithoutDigitsIsInvalid", u"1e"_s, {u"186:1e"_s, u"0:"_s}},
    {"SignedExponentWithoutDigitsIsInvalid", u"1e+"_s, {u"186:1e"_s, u"138:+"_s, u"0:"_s}},
    {"HexPrefixAloneIsInvalid", u"0x"_s, {u"186:0x"_s, u"0:"_s}},
    {"PointAlone", u"a.b"_s, {u"1:a"_s, u"13:."_s, u"1:b"_s, u"0:"_s}},
    {"Blob", u"x'0A1b'"_s, {u"5:x'0A1b'"_s, u"0:"_s}},
    {"EmptyBlob", u"X''"_s, {u"5:X''"_s, u"0:"_s}},
    {"OddBlobIsInvalid", u"x'ABC'"_s, {u"186:x'ABC'"_s, u"0:"_s}},
    {"BadBlobDigitIsInvalid", u"x'0G' "_s, {u"186:x'0G'"_s, u"0:"_s}},
    {"UnclosedBlobIsInvalid", u"x'0A"_s, {u"186:x'0A"_s, u"0:"_s}},
    {"XAloneIsAName", u"x"_s, {u"1:x"_s, u"0:"_s}},
    {"QuestionMark", u"?"_s, {u"6:?"_s, u"0:"_s}},
    {"NumberedParameter", u"?12"_s, {u"6:?12"_s, u"0:"_s}},
    {"ColonParameter", u":name"_s, {u"6::name"_s, u"0:"_s}},
    {"AtParameter", u"@p1"_s, {u"6:@p1"_s, u"0:"_s}},
    {"ParameterWithPartsAndSuffix", u"$a::b(c)"_s, {u"6:$a::b(c)"_s, u"0:"_s}},
    {"ParameterWithEmptyFirstPart", u"$::a $::"_s, {u"6:$::a"_s, u"186:$::"_s, u"0:"_s}},
    {"BlankInParameterSuffixIsInvalid", u"$a(c d)"_s, {u"186:$a(c"_s, u"1:d"_s, u"19:)"_s, u"0:"_s}},
    {"DollarContinuesAParameter", u"$a$b"_s, {u"6:$a$b"_s, u"0:"_s}},
    {"DollarAloneIsInvalid", u"$"_s, {u"186:$"_s, u"0:"_s}},
    {"ColonDigit", u":1"_s, {u"6::1"_s, u"0:"_s}},
    {"HashParameter", u"#a #1 #"_s, {u"6:#a"_s, u"186:#1"_s, u"186:#"_s, u"0:"_s}},
    {"SingleColonEndsAParameter", u"$a:b"_s, {u"6:$a"_s, u"6::b"_s, u"0:"_s}},
    {"LineFeedInParameterSuffixIsInvalid", u"$a(b\nc)"_s, {u"186:$a(b"_s, u"1:c"_s, u"19:)"_s, u"0:"_s}},
    {"UnclosedParameterSuffixIsInvalid", u"$a(b"_s, {u"186:$a(b"_s, u"0:"_s}},
    {"JsonArrows", u"a->>'$.x'->b"_s, {u"1:a"_s, u"172:->>"_s, u"4:'$.x'"_s, u"171:->"_s, u"1:b"_s, u"0:"_s}},
    {"LessGreater", u"a<>b"_s, {u"1:a"_s, u"153:<>"_s, u"1:b"_s, u"0:"_s}},
    {"BangEqualsAfterAName", u"a!=b"_s, {u"1:a"_s, u"152:!="_s, u"1:b"_s, u"0:"_s}},
    {"BangWithoutEqualsIsInvalid", u"!x"_s, {u"186:!"_s, u"1:x"_s, u"0:"_s}},
    {"Comparisons", u"<=>=<<>>==<>="_s,
     {u"161:<="_s, u"163:>="_s, u"164:<<"_s, u"165:>>"_s, u"151:=="_s, u"153:<>"_s, u"100:="_s, u"0:"_s}},
    {"OneCharacterSymbols", u";,()*+%&~|/||"_s,
     {u"7:;"_s, u"66:,"_s, u"18:("_s, u"19:)"_s, u"87:*"_s, u"138:+"_s, u"169:%"_s, u"166:&"_s,
      u"147:~"_s, u"167:|"_s, u"168:/"_s, u"170:||"_s, u"0:"_s}},
    {"StrayClosingBracketIsInvalid", u"]"_s, {u"186:]"_s, u"0:"_s}},
    {"StringWithDoubledQuote", u"'it''s'"_s, {u"4:'it''s'"_s, u"0:"_s}},
    {"StringSpansLines", u"'a\r\nb'"_s, {u"4:'a\r\nb'"_s, u"0:"_s}},
    {"UnclosedStringIsInvalid", u"'abc"_s, {u"186:'abc"_s, u"0:"_s}},
    {"LineCommentAtTheEnd", u"select 1 -- note"_s, {u"133:select"_s, u"2:1"_s, u"0:"_s}},
    {"BlockCommentBetweenSymbols", u"select/* a */1"_s, {u"133:select"_s, u"2:1"_s, u"0:"_s}},
    {"UnclosedBlockComment", u"1 /* a"_s, {u"2:1"_s, u"0:"_s}},
    {"SlashStarAtTheEndIsNoComment", u"1 /*"_s, {u"2:1"_s, u"168:/"_s, u"87:*"_s, u"0:"_s}},
    {"MinusIsNotAComment", u"4-1"_s, {u"2:4"_s, u"139:-"_s, u"2:1"_s, u"0:"_s}},
    {"SlashIsNotAComment", u"4/2"_s, {u"2:4"_s, u"168:/"_s, u"2:2"_s, u"0:"_s}},
    {"Blanks", u"\t1\n\f\r 2"_s, {u"2:1"_s, u"2:2"_s, u"0:"_s}},
    {"VerticalTabAmongBlanks", u"1 \x0b" "2"_s, {u"2:1"_s, u"2:2"_s, u"0:"_s}},
    {"VerticalTabAfterASymbolIsInvalid", u"1\x0b" "2"_s, {u"2:1"_s, u"186:\x0b"_s, u"2:2"_s, u"0:"_s}},
    {"Code26IsInvalid", u"1 \x1a 2"_s, {u"2:1"_s, u"186:\x1a"_s, u"2:2"_s, u"0:"_s}},
    {"Code0EndsTheText", QString(u"1 ' "_s) + QChar(0) + u"' 2"_s, {u"2:1"_s, u"186:' "_s, u"0:"_s}},
    {"EmptyText", QString(), {u"0:"_s}},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserScannerSymbols, testing::ValuesIn(SymbolCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Line and column of every symbol but the end.
QStringList PlacesOf(const QString &Text)
{
    TSQLiteBaseParserScanner scanner;
    scanner.Reset(Text);
    QStringList places;
    // Get in the condition moves on before NextSymbol is read. A place is that of the symbol's
    // first character: in "ab  c" the second name gives "1:5", since a and b and two blanks take
    // columns 1 to 4.
    while (scanner.Get() != symEOF)
        places << u"%1:%2"_s.arg(scanner.NextSymbol().Line).arg(scanner.NextSymbol().Col);
    return places;
}

struct TLineCase
{
    const char *Name;
    QString Text;
    QStringList Places;
};

void PrintTo(const TLineCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserScannerLines : public testing::TestWithParam<TLineCase>
{};

TEST_P(BaseParserScannerLines, PlacesEverySymbol)
{
    EXPECT_EQ(PlacesOf(GetParam().Text), GetParam().Places);
}

const TLineCase LineCases[] = {
    {"CrLfThenLfThenCr", u"a\r\nb\nc\rd"_s, {u"1:1"_s, u"2:1"_s, u"3:1"_s, u"4:1"_s}},
    {"LfThenCrIsTwoLines", u"a\n\rb"_s, {u"1:1"_s, u"3:1"_s}},
    {"TwoCrs", u"a\r\rb"_s, {u"1:1"_s, u"3:1"_s}},
    {"ColumnsCountFromTheLineStart", u"ab  c\r\n d"_s, {u"1:1"_s, u"1:5"_s, u"2:2"_s}},
    {"InsideAString", u"'a\r\nb\nc' d"_s, {u"1:1"_s, u"3:4"_s}},
    {"InsideABlockComment", u"/*\r\n\n*/ a"_s, {u"3:4"_s}},
    {"LineCommentTakesItsLineFeed", u"a -- x\r\nb"_s, {u"1:1"_s, u"2:1"_s}},
    {"InsideBackQuotes", u"`\r`b"_s, {u"1:1"_s, u"2:2"_s}},
    {"CrInsideBrackets", u"[a\rb] c"_s, {u"1:1"_s, u"2:4"_s}},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserScannerLines, testing::ValuesIn(LineCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(BaseParserScannerTest, KeepsThePlacesOfTheLastThreeSymbols)
{
    TSQLiteBaseParserScanner scanner;
    scanner.Reset(u"select  aBc\r\n 'x'"_s);
    // Three calls fill the three places: select moves on to LastSymbol, aBc to CurrentSymbol, and
    // 'x' is in NextSymbol.
    scanner.Get();
    scanner.Get();
    scanner.Get();
    EXPECT_EQ(scanner.LastSymbol(), (TSymbolPosition{1, 1, 6, 0}));
    EXPECT_EQ(scanner.CurrentSymbol(), (TSymbolPosition{1, 9, 3, 8}));
    EXPECT_EQ(scanner.NextSymbol(), (TSymbolPosition{2, 2, 3, 14}));
    EXPECT_EQ(scanner.GetName(scanner.CurrentSymbol()), u"ABC"_s);
    EXPECT_EQ(scanner.GetString(scanner.CurrentSymbol()), u"aBc"_s);
}

TEST(BaseParserScannerTest, ABookmarkPutsTheScannerBackExactly)
{
    TSQLiteBaseParserScanner scanner;
    scanner.Reset(u"a\r\nbb ccc\ndddd"_s);
    scanner.Get();
    scanner.Get();
    // Taken with bb just read. The two calls that follow run on to dddd on the next line, so going
    // back has to restore the line count as well as the position.
    const QString bookmark = scanner.Bookmark();
    const TSymbolPosition before = scanner.NextSymbol();
    scanner.Get();
    scanner.Get();
    scanner.GoToBookmark(bookmark);
    EXPECT_EQ(scanner.NextSymbol(), before);
    EXPECT_EQ(scanner.Get(), symIdent);
    EXPECT_EQ(scanner.GetString(scanner.NextSymbol()), u"ccc"_s);
    EXPECT_EQ(scanner.NextSymbol(), (TSymbolPosition{2, 4, 3, 6}));
    // Neither text came from Bookmark: one holds a word that is no number, the other is fifteen
    // numbers led by 999, while the scanned text has 14 characters. Both must raise EConvertError.
    EXPECT_THROW(scanner.GoToBookmark(u"1 2 x"_s), Jorv::System::EConvertError);
    EXPECT_THROW(scanner.GoToBookmark(u"999 1 0 0 0 0 0 0 0 0 0 0 0 0 0"_s), Jorv::System::EConvertError);
}

TEST(BaseParserScannerTest, CollectsCommentsWithTheirLines)
{
    TSQLiteBaseParserScanner scanner;
    scanner.Reset(u"-- one\r\n/* two\n */ a"_s);
    // A single call passes over both comments and returns the name behind them; the comments met
    // on the way are then in LastCommentList.
    EXPECT_EQ(scanner.Get(), symIdent);
    ASSERT_EQ(scanner.LastCommentList().size(), 2);
    EXPECT_EQ(scanner.LastCommentList()[0].Text, u"-- one\r\n"_s);
    EXPECT_EQ(scanner.LastCommentList()[0].Line, 1);
    EXPECT_EQ(scanner.LastCommentList()[1].Text, u"/* two\n */"_s);
    EXPECT_EQ(scanner.LastCommentList()[1].Line, 2);
}

TEST(BaseParserScannerTest, KnowsTheSpellingOfEverySymbol)
{
    EXPECT_EQ(SymbolSpelling(symIdent), u"ident"_s);
    EXPECT_EQ(SymbolSpelling(symLongArrow), u"->>"_s);
    EXPECT_EQ(SymbolSpelling(symTIES), u"TIES"_s);
    int keywords = 0;
    for (int symbol = 0; symbol <= MaxTerminalSymbol; ++symbol) {
        if (!IsKeywordSymbol(symbol))
            continue;
        ++keywords;
        // Every keyword scans as itself, in either case.
        EXPECT_EQ(SymbolsOf(SymbolSpelling(symbol).toLower()).first(),
                  QString::number(symbol) + u':' + SymbolSpelling(symbol).toLower());
    }
    // The count keeps the loop from passing with nothing checked, as it would if IsKeywordSymbol
    // turned everything down. A new keyword means raising it.
    EXPECT_EQ(keywords, 153);
}

// Symbol texts come from a table of spellings, from strings handed out before or from
// the text itself; in a text of more distinct words than any table has room for,
// repeated in another order and case, every one must still come out as written.
TEST(BaseParserScannerTest, HandsOutEveryTextAsWritten)
{
    QString text;
    // Odd and even words differ in the case of both select and the name. A blob such as x'2' has
    // an odd number of digits and scans as invalid, and its text must still come out as written.
    for (int word = 0; word < 1500; ++word)
        text += (word % 2 ? u"SELECT c%1 <= 'v%1', "_s : u"select C%1 ->> x'%1';\n"_s).arg(word);
    // Word 1492 was written as C1492 above and comes back here as c1492, so a text handed out
    // again without regard to case would show.
    for (int word = 1499; word >= 0; word -= 7)
        text += u"c%1 [c%1] \"%1\" Select "_s.arg(word);
    TSQLiteBaseParserScanner scanner;
    scanner.Reset(text);
    while (scanner.Get() != symEOF) {
        const TSymbolPosition &at = scanner.NextSymbol();
        // Cut from the source itself by position and length, so the comparison doesn't lean on the
        // scanner's own store of texts.
        const QString written = text.mid(at.Pos, at.Len);
        ASSERT_EQ(scanner.GetString(at), written) << at.Pos;
        ASSERT_EQ(scanner.GetName(at), written.toUpper()) << at.Pos;
    }
    EXPECT_EQ(scanner.NextSymbol().Pos, text.size()); // read to the end
}

// The grammar tells reserved words by their symbol, which holds only while each of them
// is a keyword of the scanner.
TEST(BaseParserScannerTest, EveryReservedWordIsAKeyword)
{
    // The part before the colon is the symbol number, as 133 in "133:select". A word scanned as a
    // plain name would give 1, the number of symIdent, and fail here.
    for (const QString &word : SQLiteReservedWords().Words())
        EXPECT_TRUE(IsKeywordSymbol(SymbolsOf(word).first().section(u':', 0, 0).toInt())) << word.toStdString();
}

} // namespace
