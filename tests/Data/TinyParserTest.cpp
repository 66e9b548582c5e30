/*
 * Checks TTokenizer, which splits SQL text into words, numbers, quoted names, parameters and
 * punctuation. A table of texts is run through tokensOf, which writes each token as text, kind and
 * quote mark, and the result is compared as one list. Single tests then cover positions, bad
 * indexes and deletion. The last test derives from the tokenizer to count calls of its hooks,
 * which shows when a text is scanned and when the earlier tokens are kept.
 */
#include "QtPrinters.h"

#include "Data/SQLite3/TinyParser.h"
#include "System/Platform/Exception.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

const char *kindName(TTokenType kind)
{
    // Indexed by the enumerator's value, so the names must stay in the order of TTokenType, and a
    // new kind needs its name at the matching place.
    static const char *const names[] = {"word",  "predicate", "number", "comma", "dot",
                                        "open",  "close",     "semi",   "param", "literal"};
    return names[kind];
}

// A token as "text/kind", with "/q" when it was written in quotes.
QString describe(const QString &value, TTokenType kind, bool quoted)
{
    // The text comes first and unchanged, so a token that is itself a slash reads "//predicate".
    return value + u'/' + QLatin1StringView(kindName(kind)) + (quoted ? u"/q"_s : QString());
}

QStringList tokensOf(const QString &text)
{
    TTokenizer tokenizer;
    tokenizer.SetText(text);
    QStringList result;
    for (qsizetype i = 0; i < tokenizer.TokenCount(); ++i) {
        const TToken *t = tokenizer.Tokens(i);
        // FIsIdent is shown as the quote mark. It is set for closed string literals as well as
        // quoted names, while a quote that is never closed gives a plain word without it.
        result << describe(t->FValue, t->FTokenType, t->FIsIdent);
    }
    return result;
}

struct TokenCase
{
    const char *name;
    QString text;
    QStringList tokens;
};

void PrintTo(const TokenCase &c, std::ostream *os)
{
    *os << c.name;
}

class TokenizerCaseTest : public testing::TestWithParam<TokenCase>
{};

TEST_P(TokenizerCaseTest, GivesItsTokens)
{
    EXPECT_EQ(tokensOf(GetParam().text), GetParam().tokens);
}

const TokenCase tokenCases[] = {
    {"Empty", u""_s, {}},
    {"OnlyBlanks", u" \t\r\n "_s, {}},
    {"WordsDotsAndQuotedNames",
     u"select a.b, \"c d\" from [t]"_s,
     {u"select/word"_s, u"a/word"_s, u"./dot"_s, u"b/word"_s, u",/comma"_s,
      u"\"c d\"/word/q"_s, u"from/word"_s, u"[t]/word/q"_s}},
    {"LiteralWithDoubledQuote",
     u"x='it''s'"_s,
     {u"x/word"_s, u"=/predicate"_s, u"'it''s'/literal/q"_s}},
    {"BackquotedNameWithDoubling", u"`a``b` c"_s, {u"`a``b`/word/q"_s, u"c/word"_s}},
    {"ComparisonsAndParameters",
     u"where a<>:p and b>=?"_s,
     {u"where/word"_s, u"a/word"_s, u"<>/predicate"_s, u":p/param"_s, u"and/word"_s,
      u"b/word"_s, u">=/predicate"_s, u"?/param"_s}},
    {"ParameterForms",
     u"?12,@n $x(:y)"_s,
     {u"?12/param"_s, u",/comma"_s, u"@n/param"_s, u"$x/param"_s, u"(/open"_s,
      u":y/param"_s, u")/close"_s}},
    {"ParameterPrefixInsideAWord", u"a$b a:b"_s, {u"a$b/word"_s, u"a:b/word"_s}},
    {"Numbers",
     u"1.5e-3 0x1F .5 12abc"_s,
     {u"1.5e-3/number"_s, u"0x1F/number"_s, u".5/number"_s, u"12/number"_s,
      u"abc/word"_s}},
    {"ExponentNeedsDigits", u"1e 2E+ 3e+4"_s,
     {u"1/number"_s, u"e/word"_s, u"2/number"_s, u"E+/word"_s, u"3e+4/number"_s}},
    {"DigitsInsideAWord", u"t1 x2y"_s, {u"t1/word"_s, u"x2y/word"_s}},
    {"OperatorsInsideWords", u"a+b*c"_s, {u"a+b*c/word"_s}},
    {"MinusStartsAWord", u"a-b 4-1"_s,
     {u"a/word"_s, u"-b/word"_s, u"4/number"_s, u"-1/word"_s}},
    {"Slash", u"a/b"_s, {u"a/word"_s, u"//predicate"_s, u"b/word"_s}},
    {"BangIsAWordCharacter", u"a!=b"_s, {u"a!/word"_s, u"=/predicate"_s, u"b/word"_s}},
    {"ConcatenationIsAPredicate", u"a||b"_s,
     {u"a/word"_s, u"||/predicate"_s, u"b/word"_s}},
    {"DashComment", u"x -- note\ny"_s, {u"x/word"_s, u"y/word"_s}},
    {"DashCommentRightAfterAWord", u"x--note\ny"_s, {u"x/word"_s, u"y/word"_s}},
    {"BlockComment", u"x /* a */y"_s, {u"x/word"_s, u"y/word"_s}},
    {"BlockCommentAtTheEnd", u"x/*a*/"_s, {u"x/word"_s}},
    {"UnclosedBlockComment", u"x /*/ y; z"_s, {u"x/word"_s}},
    {"SlashComment", u"x // a\ny"_s, {u"x/word"_s, u"y/word"_s}},
    {"LineCommentsGoOnPastATab", u"x // a\tb; c\ny -- d\te;\nz"_s,
     {u"x/word"_s, u"y/word"_s, u"z/word"_s}},
    {"UnclosedDoubleQuoteIsAWord", u"\"abc"_s, {u"\"abc/word"_s}},
    {"UnclosedBracketIsAWord", u"[abc"_s, {u"[abc/word"_s}},
    {"UnclosedLiteralIsAWord", u"'ab c"_s, {u"'ab/word"_s, u"c/word"_s}},
    {"UnclosedBracketsEachBeginAWord", u"[a [b"_s, {u"[a/word"_s, u"[b/word"_s}},
    {"PunctuationEndsAWord", u"f(a,b);"_s,
     {u"f/word"_s, u"(/open"_s, u"a/word"_s, u",/comma"_s, u"b/word"_s, u")/close"_s,
      u";/semi"_s}},
    {"NulEndsTheText", u"a b\0c d"_s, {u"a/word"_s, u"b/word"_s}},
};

INSTANTIATE_TEST_SUITE_P(Tokenizer, TokenizerCaseTest, testing::ValuesIn(tokenCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TokenizerTest, PositionsCountUtf16UnitsFromOne)
{
    TTokenizer tokenizer;
    // Counted in UTF-16 units: x is 1, the equals sign 2, the literal 3 to 9 with both doubled
    // quotes, and the next word 11 to 14 because the emoji takes two units. That puts c at 16.
    tokenizer.SetText(u"x='it''s' a\U0001F600b c"_s);
    ASSERT_EQ(tokenizer.TokenCount(), 5);
    const TToken *literal = tokenizer.Tokens(2);
    EXPECT_EQ(literal->FStartPos, 3);
    EXPECT_EQ(literal->FSize, 7);
    const TToken *emojiWord = tokenizer.Tokens(3);
    EXPECT_EQ(emojiWord->FValue, u"a\U0001F600b"_s);
    EXPECT_EQ(emojiWord->FStartPos, 11);
    EXPECT_EQ(emojiWord->FSize, 4);
    EXPECT_EQ(tokenizer.Tokens(4)->FStartPos, 16);
}

TEST(TokenizerTest, IndexOutOfRangeRaisesTheListError)
{
    TTokenizer tokenizer;
    tokenizer.SetText(u"a b"_s);
    // Two tokens allow the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_THROW(tokenizer.Tokens(2), Jorv::System::EListError);
    EXPECT_THROW(tokenizer.Tokens(-1), Jorv::System::EListError);
}

TEST(TokenizerTest, DeleteTokenRemovesIt)
{
    TTokenizer tokenizer;
    tokenizer.SetText(u"a b c"_s);
    // Reading the count also makes the tokens, so the deletion below works on a filled list.
    ASSERT_EQ(tokenizer.TokenCount(), 3);
    tokenizer.DeleteToken(1);
    ASSERT_EQ(tokenizer.TokenCount(), 2);
    EXPECT_EQ(tokenizer.Tokens(1)->FValue, u"c"_s);
}

// A subclass the way the statement classifier uses the hooks: its own token class,
// work after the scan, and its own reset.
class TLabelledToken : public TToken
{
public:
    // Stays 0 until the scan is over, so a 7 proves that the work after the scan was done.
    int label = 0;
};

class TCountingTokenizer : public TTokenizer
{
public:
    int scans = 0;
    int resets = 0;

protected:
    void Tokenize() override
    {
        // The base scan has to run before the loop, because it fills FTokens. The cast in the loop
        // is unchecked and relies on CreateToken making TLabelledToken objects.
        ++scans;
        TTokenizer::Tokenize();
        for (qsizetype i = 0; i < FTokens.Count(); ++i)
            static_cast<TLabelledToken *>(FTokens.GetToken(i))->label = 7;
    }
    std::unique_ptr<TToken> CreateToken() override { return std::make_unique<TLabelledToken>(); }
    void Reset() override
    {
        TTokenizer::Reset();
        ++resets;
    }
};

TEST(TokenizerTest, TokensAreMadeOnFirstReadAndKeptForTheSameText)
{
    TCountingTokenizer tokenizer;
    tokenizer.SetText(u"a b"_s);
    // SetText alone must not scan. The scan waits for the first read of a token or of the count.
    EXPECT_EQ(tokenizer.scans, 0);
    const TToken *first = tokenizer.Tokens(0);
    EXPECT_EQ(static_cast<const TLabelledToken *>(first)->label, 7);
    EXPECT_EQ(tokenizer.scans, 1);

    tokenizer.SetText(u"a b"_s);
    // The same address shows that an equal text keeps its tokens and does not build equal new
    // ones.
    EXPECT_EQ(tokenizer.Tokens(0), first);
    EXPECT_EQ(tokenizer.scans, 1);
    // Two calls of SetText but one reset: setting an equal text again leaves the tokenizer as it
    // is.
    EXPECT_EQ(tokenizer.resets, 1);

    tokenizer.SetText(u"c"_s);
    EXPECT_EQ(tokenizer.scans, 1);
    EXPECT_EQ(tokenizer.TokenCount(), 1);
    EXPECT_EQ(tokenizer.scans, 2);

    tokenizer.SetText(QString());
    EXPECT_EQ(tokenizer.TokenCount(), 0);
    EXPECT_EQ(tokenizer.scans, 2) << "an empty text is not scanned";
}

} // namespace
