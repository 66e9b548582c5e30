/*
 * Checks the routines that quote SQL identifiers, take the quotes off, split and join qualified
 * names, and compare them. The first part feeds tables of inputs and expected results through
 * shared parameterised bodies, with single tests for lists, positions and settings. The second
 * part lets SQLite judge: names and keywords written by the routines go into real statements,
 * which must reach the intended table or column. The quoting style is one setting shared by the
 * whole process, so each test that changes it puts brackets back before it ends, and cases that
 * name no style rely on that.
 */
#include "QtPrinters.h"

#include "Data/QuoteTools.h"
#include "SQLiteOracle.h"
#include "System/Platform/TextRoutines.h"
#include "System/UnicodeTools.h"

#include <gtest/gtest.h>

#include <QSet>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace Jorv::Data;

namespace {

using TextRoutine = QString (*)(const QString &);

// One call of a text-to-text routine. The name becomes part of the test's name, so within one
// instantiation it must be unique and use only letters, digits and underscores.
struct TextCase
{
    const char *name;
    TextRoutine routine;
    QString input;
    QString expected;
    // Brackets unless a case says otherwise, so only the cases that depend on double quotes carry
    // a fifth value.
    TQuoteChars style = qcBrackets;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuoteToolsTextTest : public testing::TestWithParam<TextCase>
{};

// The body shared by all the text-routine tables below; a new routine of the same signature needs
// only another instantiation.
TEST_P(QuoteToolsTextTest, GivesTheExpectedText)
{
    const TextCase &c = GetParam();
    // The routine reads the style when it runs, so the style is set before the call. It is put
    // back before the comparison, so that a mismatch cannot leave double quotes set for the next
    // test.
    SetIdentifierQuoteChars(c.style);
    const QString result = c.routine(c.input);
    SetIdentifierQuoteChars(qcBrackets);
    EXPECT_EQ(result, c.expected);
}

// Text that is already quoted in brackets, double quotes or backquotes passes unchanged, whatever
// the style. Single quotes are taken off and replaced: 'it''s' is first read as it's and then
// written [it's]. Brackets have no way to escape a closing bracket, so a]b goes into double quotes
// even in bracket style. The text [x]y] counts as unquoted because its first closing bracket is
// not its last character.
INSTANTIATE_TEST_SUITE_P(
    QuoteIdentifier, QuoteToolsTextTest,
    testing::Values(
        TextCase{"StarUnchanged", QuoteIdentifier, "*", "*"},
        TextCase{"BlankStarUnchanged", QuoteIdentifier, " * ", " * "},
        TextCase{"EmptyBecomesEmptyBrackets", QuoteIdentifier, "", "[]"},
        TextCase{"PlainNameBracketed", QuoteIdentifier, "Order", "[Order]"},
        TextCase{"BracketedUnchanged", QuoteIdentifier, "[Order]", "[Order]"},
        TextCase{"DoubleQuotedUnchanged", QuoteIdentifier, "\"Order\"", "\"Order\""},
        TextCase{"BackquotedUnchanged", QuoteIdentifier, "`Order`", "`Order`"},
        // SQLite reads 'Order' as a string wherever a string may stand.
        TextCase{"SingleQuotedRequoted", QuoteIdentifier, "'Order'", "[Order]"},
        TextCase{"SingleQuotedWithDoubledQuote", QuoteIdentifier, "'it''s'", "[it's]"},
        TextCase{"SingleQuotedRequotedInStyle", QuoteIdentifier, "'Order'", "\"Order\"",
                 qcDoubleQuotes},
        TextCase{"ClosingBracketInsideTakesDoubleQuotes", QuoteIdentifier, "a]b", "\"a]b\""},
        TextCase{"FalseBracketsTakeDoubleQuotes", QuoteIdentifier, "[x]y]", "\"[x]y]\""},
        TextCase{"BlanksStayInside", QuoteIdentifier, " a ", "[ a ]"},
        TextCase{"DoubleQuotesDoubledInStyle", QuoteIdentifier, "say \"hi\"",
                 "\"say \"\"hi\"\"\"", qcDoubleQuotes}),
    [](const auto &info) { return std::string(info.param.name); });

// Here the input is a raw name, so quote characters at its ends belong to it and are quoted along
// with the rest. In double-quote style the three characters "x" become seven: each inner quote is
// doubled and an outer pair is added. A bracket of either kind inside the name is enough to switch
// to double quotes.
INSTANTIATE_TEST_SUITE_P(
    QuoteIdentifierAlways, QuoteToolsTextTest,
    testing::Values(
        TextCase{"PlainName", QuoteIdentifierAlways, "t", "[t]"},
        TextCase{"BracketedNameIsAName", QuoteIdentifierAlways, "[x]", "\"[x]\""},
        TextCase{"DoubleQuotedNameIsAName", QuoteIdentifierAlways, "\"x\"", "[\"x\"]"},
        TextCase{"DoubleQuotedNameInStyle", QuoteIdentifierAlways, "\"x\"", "\"\"\"x\"\"\"",
                 qcDoubleQuotes},
        TextCase{"SingleQuotedNameIsAName", QuoteIdentifierAlways, "'x'", "['x']"},
        TextCase{"BackquotedNameIsAName", QuoteIdentifierAlways, "`x`", "[`x`]"},
        TextCase{"StarIsAName", QuoteIdentifierAlways, "*", "[*]"},
        TextCase{"OpeningBracketTakesDoubleQuotes", QuoteIdentifierAlways, "a[b", "\"a[b\""},
        TextCase{"BracketsAndQuotes", QuoteIdentifierAlways, "a]\"b", "\"a]\"\"b\""},
        TextCase{"BracketsKeptInDoubleQuoteStyle", QuoteIdentifierAlways, "a]b", "\"a]b\"",
                 qcDoubleQuotes},
        TextCase{"Empty", QuoteIdentifierAlways, "", "[]"},
        TextCase{"EmptyInDoubleQuoteStyle", QuoteIdentifierAlways, "", "\"\"", qcDoubleQuotes}),
    [](const auto &info) { return std::string(info.param.name); });

// The input loses its quotes first and gets them back only if the bare name would not do, so
// [Orders] comes out bare while "null" comes out as [null], in the current style. A bare star
// stays a star, but [*] keeps its quotes, because without them it would stop being a name. Letters
// beyond ASCII may stand bare; a leading digit, a blank, a dollar sign, a dash or a surrogate pair
// forces quotes.
INSTANTIATE_TEST_SUITE_P(
    QuoteIdentifierIfNeeded, QuoteToolsTextTest,
    testing::Values(
        TextCase{"PlainStays", QuoteIdentifierIfNeeded, "Orders", "Orders"},
        TextCase{"ReservedWordQuoted", QuoteIdentifierIfNeeded, "select", "[select]"},
        TextCase{"ReservedWordOfAnyCaseQuoted", QuoteIdentifierIfNeeded, "Order", "[Order]"},
        TextCase{"QuotedReservedWordKeepsItsQuotes", QuoteIdentifierIfNeeded, "\"null\"",
                 "[null]"},
        TextCase{"ValueWordQuoted", QuoteIdentifierIfNeeded, "true", "[true]"},
        TextCase{"ClockWordQuoted", QuoteIdentifierIfNeeded, "current_timestamp",
                 "[current_timestamp]"},
        TextCase{"FallbackKeywordStays", QuoteIdentifierIfNeeded, "key", "key"},
        TextCase{"WordContainingAKeywordStays", QuoteIdentifierIfNeeded, "selected", "selected"},
        TextCase{"NonAsciiLookAlikeStays", QuoteIdentifierIfNeeded, "n\u00fcll", "n\u00fcll"},
        TextCase{"LatinLetterStays", QuoteIdentifierIfNeeded, "café", "café"},
        TextCase{"UnderscoreFirstStays", QuoteIdentifierIfNeeded, "_1", "_1"},
        TextCase{"DigitFirstQuoted", QuoteIdentifierIfNeeded, "1abc", "[1abc]"},
        TextCase{"BlankQuoted", QuoteIdentifierIfNeeded, "a b", "[a b]"},
        TextCase{"DollarQuoted", QuoteIdentifierIfNeeded, "a$", "[a$]"},
        TextCase{"DashQuoted", QuoteIdentifierIfNeeded, "a-b", "[a-b]"},
        TextCase{"NonLatinDigitFirstQuoted", QuoteIdentifierIfNeeded, "\u0663a", "[\u0663a]"},
        TextCase{"NonLatinDigitLaterStays", QuoteIdentifierIfNeeded, "a\u0663", "a\u0663"},
        TextCase{"SurrogatePairQuoted", QuoteIdentifierIfNeeded, "a\U0001F600", "[a\U0001F600]"},
        TextCase{"NeedlessQuotesDropped", QuoteIdentifierIfNeeded, "[Orders]", "Orders"},
        TextCase{"NeededQuotesKept", QuoteIdentifierIfNeeded, "[a b]", "[a b]"},
        TextCase{"EmptyQuoted", QuoteIdentifierIfNeeded, "", "[]"},
        TextCase{"StarStays", QuoteIdentifierIfNeeded, "*", "*"},
        TextCase{"QuotedStarStaysAName", QuoteIdentifierIfNeeded, "[*]", "[*]"},
        // The inner text is the name [x], which must not lose its brackets.
        TextCase{"InnerBracketsKept", QuoteIdentifierIfNeeded, "\"[x]\"", "\"[x]\""},
        TextCase{"NonEmptyGivesEmpty", QuoteNonEmptyIdentifierIfNeeded, "", ""},
        TextCase{"NonEmptyGivesEmptyForEmptyQuotes", QuoteNonEmptyIdentifierIfNeeded, "[]", ""},
        TextCase{"NonEmptyQuotesWhenNeeded", QuoteNonEmptyIdentifierIfNeeded, "a b", "[a b]"}),
    [](const auto &info) { return std::string(info.param.name); });

// A raw name's quote characters are part of it and never taken away.
INSTANTIATE_TEST_SUITE_P(
    QuoteRawIdentifierIfNeeded, QuoteToolsTextTest,
    testing::Values(
        TextCase{"PlainStays", QuoteRawIdentifierIfNeeded, "t", "t"},
        TextCase{"ReservedWordQuoted", QuoteRawIdentifierIfNeeded, "select", "[select]"},
        TextCase{"BlankQuoted", QuoteRawIdentifierIfNeeded, "a b", "[a b]"},
        TextCase{"BracketsArePartOfTheName", QuoteRawIdentifierIfNeeded, "[t]", "\"[t]\""},
        TextCase{"DoubleQuotesArePartOfTheName", QuoteRawIdentifierIfNeeded, "\"t\"",
                 "[\"t\"]"},
        TextCase{"DoubleQuotesDoubledInStyle", QuoteRawIdentifierIfNeeded, "\"t\"",
                 "\"\"\"t\"\"\"", qcDoubleQuotes},
        TextCase{"EmptyQuoted", QuoteRawIdentifierIfNeeded, "", "[]"},
        TextCase{"StarIsAName", QuoteRawIdentifierIfNeeded, "*", "[*]"}),
    [](const auto &info) { return std::string(info.param.name); });

// Only a doubled copy of the enclosing character shrinks to one: "a""b" gives a"b, but [a""b]
// keeps both quotes because brackets have no doubling. Text that is not one whole quoted name,
// such as "a"b" or a lone quote, comes back as it was.
INSTANTIATE_TEST_SUITE_P(
    DequoteIdentifier, QuoteToolsTextTest,
    testing::Values(
        TextCase{"DoubledDoubleQuoteMadeSingle", DequoteIdentifier, "\"a\"\"b\"", "a\"b"},
        TextCase{"BracketsKeepInnerQuotes", DequoteIdentifier, "[a\"\"b]", "a\"\"b"},
        TextCase{"UnpairedInnerQuoteNotQuoted", DequoteIdentifier, "\"a\"b\"", "\"a\"b\""},
        TextCase{"EmptyBrackets", DequoteIdentifier, "[]", ""},
        TextCase{"TwoDoubleQuotes", DequoteIdentifier, "\"\"", ""},
        TextCase{"Backquotes", DequoteIdentifier, "`a``b`", "a`b"},
        TextCase{"SingleQuotes", DequoteIdentifier, "'it''s'", "it's"},
        TextCase{"FalseBracketsUnchanged", DequoteIdentifier, "[a]b]", "[a]b]"},
        TextCase{"OneQuoteUnchanged", DequoteIdentifier, "\"", "\""}),
    [](const auto &info) { return std::string(info.param.name); });

// Each part between dots outside quotes is dequoted once and then written again as a raw name.
// That single step keeps main."[x]" apart from main.x: the second part dequotes to [x], whose
// brackets belong to the name and so need double quotes around them. Removing the schema compares
// the dequoted first part with main regardless of case, and a name with another schema or none is
// returned unchanged.
INSTANTIATE_TEST_SUITE_P(
    QualifiedNames, QuoteToolsTextTest,
    testing::Values(
        TextCase{"RequoteNormalises", RequoteQualifiedName, "\"main\".\"t\"", "[main].[t]"},
        TextCase{"RequoteOnePart", RequoteQualifiedName, "t", "[t]"},
        TextCase{"RequoteKeepsDotInside", RequoteQualifiedName, "main.[my.table]",
                 "[main].[my.table]"},
        TextCase{"RequoteKeepsBracketsOfName", RequoteQualifiedName, "main.\"[x]\"",
                 "[main].\"[x]\""},
        TextCase{"RequoteKeepsStar", RequoteQualifiedName, "t.*", "[t].*"},
        TextCase{"RequoteInDoubleQuoteStyle", RequoteQualifiedName, "[main].[t]",
                 "\"main\".\"t\"", qcDoubleQuotes},
        TextCase{"RequoteIfNeeded", RequoteQualifiedNameIfNeeded, "[main].[a b]", "main.[a b]"},
        TextCase{"RequoteIfNeededKeepsBracketsOfName", RequoteQualifiedNameIfNeeded,
                 "\"[x]\"", "\"[x]\""},
        TextCase{"RequoteIfNeededQuotesAReservedName", RequoteQualifiedNameIfNeeded,
                 "\"main\".\"order\"", "main.[order]"},
        TextCase{"RequoteIfNeededLeavesAFallbackNameBare", RequoteQualifiedNameIfNeeded,
                 "[temp].[key]", "temp.key"},
        TextCase{"QualifyPlain", QualifyWithMainSchema, "t", "main.t"},
        TextCase{"QualifyQuotesAReservedName", QualifyWithMainSchema, "null", "main.[null]"},
        TextCase{"QualifyQuoted", QualifyWithMainSchema, "[my t]", "main.[my t]"},
        TextCase{"QualifyKeepsSchema", QualifyWithMainSchema, "temp.t", "temp.t"},
        TextCase{"QualifyKeepsBracketsOfName", QualifyWithMainSchema, "\"[x]\"",
                 "main.\"[x]\""},
        TextCase{"RemoveMain", RemoveMainSchema, "main.t", "t"},
        TextCase{"RemoveMainOfAnyCase", RemoveMainSchema, "MAIN.[t]", "t"},
        TextCase{"RemoveMainKeepsNeededQuotes", RemoveMainSchema, "[main].[a b]", "[a b]"},
        TextCase{"RemoveMainKeepsBracketsOfName", RemoveMainSchema, "main.\"[x]\"",
                 "\"[x]\""},
        TextCase{"RemoveMainKeepsAReservedNameQuoted", RemoveMainSchema, "main.\"from\"",
                 "[from]"},
        TextCase{"RemoveOtherSchemaUnchanged", RemoveMainSchema, "temp.t", "temp.t"},
        TextCase{"RemoveWithoutSchemaUnchanged", RemoveMainSchema, "t", "t"},
        // A schema really called [main] is not main.
        TextCase{"RemoveBracketedMainNameUnchanged", RemoveMainSchema, "\"[main]\".t",
                 "\"[main]\".t"}),
    [](const auto &info) { return std::string(info.param.name); });

// The expected schema and table are raw names without their quotes; an empty schema means that the
// text had none.
struct SplitCase
{
    const char *name;
    QString text;
    QString schema;
    QString table;
};

void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

class SplitQualifiedNameTest : public testing::TestWithParam<SplitCase>
{};

TEST_P(SplitQualifiedNameTest, GivesDequotedParts)
{
    const SplitCase &c = GetParam();
    // Both outputs start with text that no case expects, so a routine that leaves one of them
    // unset fails, even where the expected part is empty.
    QString schema = QStringLiteral("stale");
    QString table = QStringLiteral("stale");
    SplitQualifiedName(c.text, schema, table);
    EXPECT_EQ(schema, c.schema);
    EXPECT_EQ(table, c.table);
}

// Parts count from the left, so a.b.c gives a and b and drops c. In "a"".b".c the doubled quote
// does not close the name, so the first dot is inside it and the schema is a".b. An opening
// bracket without its partner takes the rest of the text, dots included, and the result keeps the
// bracket because it is not a whole quoted name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitQualifiedNameTest,
    testing::Values(SplitCase{"DotInsideQuotes", "main.[my.table]", "main", "my.table"},
                    SplitCase{"OnePart", "t", "", "t"},
                    SplitCase{"ThirdPartIgnored", "a.b.c", "a", "b"},
                    SplitCase{"LeadingDot", ".t", "", "t"},
                    SplitCase{"TrailingDot", "t.", "", "t"},
                    SplitCase{"Empty", "", "", ""},
                    SplitCase{"PartsNotTrimmed", "main . t", "main ", " t"},
                    SplitCase{"DoubledQuoteKeepsDotInside", "\"a\"\".b\".c", "a\".b", "c"},
                    SplitCase{"BackquotesAndSingleQuotes", "`s.1`.'t.2'", "s.1", "t.2"},
                    SplitCase{"UnclosedQuoteRunsToEnd", "[a.b", "", "[a.b"}),
    [](const auto &info) { return std::string(info.param.name); });

// With fewer than three parts the last one is always the third output, so t.c leaves the first
// empty. With more than three, the first three are kept and the rest dropped: s.t.c.d gives s, t
// and c.
TEST(SplitThreePartNameTest, FillsFromTheRight)
{
    struct Case
    {
        QString text, first, second, third;
    };
    const Case cases[] = {{"c", "", "", "c"},
                          {"t.c", "", "t", "c"},
                          {"s.[t.x].c", "s", "t.x", "c"},
                          {"s.t.c.d", "s", "t", "c"}};
    // One test runs all the cases, so each check adds the input text to its message to show which
    // case failed.
    for (const Case &c : cases) {
        QString first, second, third;
        SplitThreePartName(c.text, first, second, third);
        EXPECT_EQ(first, c.first) << c.text.toStdString();
        EXPECT_EQ(second, c.second) << c.text.toStdString();
        EXPECT_EQ(third, c.third) << c.text.toStdString();
    }
}

// Positions count from 1. In the six characters a..[b] the first call reads a and steps over the
// dot at 2 to reach 3. The second finds a dot at once, returns an empty part and moves to 4. The
// third reads [b] and stops at 7, one past the end.
TEST(ExtractNamePartTest, AdvancesPastOneDot)
{
    qsizetype position = 1;
    const QString text = QStringLiteral("a..[b]");
    EXPECT_EQ(ExtractNamePart(text, position), "a");
    EXPECT_EQ(position, 3);
    EXPECT_EQ(ExtractNamePart(text, position), "");
    EXPECT_EQ(position, 4);
    EXPECT_EQ(ExtractNamePart(text, position), "b");
    EXPECT_EQ(position, 7);
}

// A schema that is empty once dequoted, such as [] or "", disappears together with its dot;
// otherwise the result would start with an empty name that SQLite cannot resolve. The same holds
// for the table in a three-part name.
TEST(QuoteQualifiedNameTest, EmptyOrEmptyQuotedSchemaIsLeftOut)
{
    EXPECT_EQ(QuoteQualifiedName("", "t"), "[t]");
    EXPECT_EQ(QuoteQualifiedName("[]", "t"), "[t]");
    EXPECT_EQ(QuoteQualifiedName("s", "t"), "[s].[t]");
    EXPECT_EQ(QuoteObjectName("[s]", "t"), "[s].[t]");
    EXPECT_EQ(QuoteThreePartName("", "t", "c"), "[t].[c]");
    EXPECT_EQ(QuoteThreePartName("s", "t", "c"), "[s].[t].[c]");
    EXPECT_EQ(QuoteThreePartName("\"\"", "", "c"), "[c]");
    EXPECT_EQ(QuoteQualifiedNameIfNeeded("[main]", "a b"), "main.[a b]");
    EXPECT_EQ(QuoteQualifiedNameIfNeeded("", "t"), "t");
    EXPECT_EQ(SchemaOrMain(""), "main");
    EXPECT_EQ(SchemaOrMain("temp"), "temp");
}

// One shape for questions about one name and about two. One-name cases leave b empty, and the
// wrappers below ignore it.
struct PredicateCase
{
    const char *name;
    // A plain function pointer, so a routine with another signature needs a small wrapper before
    // it can stand in the table.
    bool (*predicate)(const QString &, const QString &);
    QString a;
    QString b;
    bool expected;
};

void PrintTo(const PredicateCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuoteToolsPredicateTest : public testing::TestWithParam<PredicateCase>
{};

TEST_P(QuoteToolsPredicateTest, Answers)
{
    const PredicateCase &c = GetParam();
    EXPECT_EQ(c.predicate(c.a, c.b), c.expected);
}

// This wrapper and the two after it drop the second argument, to fit one-name questions into the
// two-name signature.
bool Quoted(const QString &a, const QString &)
{
    return IsQuotedIdentifier(a);
}
bool Plain(const QString &a, const QString &)
{
    return IsPlainIdentifier(a);
}
bool TableQualified(const QString &a, const QString &)
{
    return HasTableQualifier(a);
}
// The flag that decides whether letter case counts is fixed here and in the next wrapper, so the
// table can test both settings on the same pair of names.
bool QualifiedCaseSensitive(const QString &a, const QString &b)
{
    return SameQualifiedName(a, b, true);
}
bool QualifiedCaseInsensitive(const QString &a, const QString &b)
{
    return SameQualifiedName(a, b, false);
}
bool SameText(const QString &a, const QString &b)
{
    return Jorv::System::SameTextFast(a, b);
}

// In "a"" the last two quotes read as one doubled quote, so nothing closes the name and it is not
// quoted. Case folding covers ASCII letters only, so the capital and small a with diaeresis stay
// different. An object name loses one layer of quotes before it is compared: "[x]" means the name
// [x], which is not x.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteToolsPredicateTest,
    testing::Values(
        PredicateCase{"QuotedBrackets", Quoted, "[a]", "", true},
        PredicateCase{"QuotedFalseBrackets", Quoted, "[a]b]", "", false},
        PredicateCase{"QuotedEmptyDoubleQuotes", Quoted, "\"\"", "", true},
        PredicateCase{"QuotedDoubledInside", Quoted, "\"a\"\"b\"", "", true},
        PredicateCase{"QuotedUnclosedDoubled", Quoted, "\"a\"\"", "", false},
        PredicateCase{"QuotedOneCharacter", Quoted, "[", "", false},
        PredicateCase{"QuotedSingle", Quoted, "'a'", "", true},
        PredicateCase{"QuotedMixed", Quoted, "[a\"", "", false},
        PredicateCase{"PlainEmpty", Plain, "", "", false},
        PredicateCase{"PlainLatin1Letter", Plain, "\u00e9t\u00e9", "", true},
        PredicateCase{"PlainLatin1Ordinal", Plain, "\u00aa", "", true},
        PredicateCase{"PlainSuperscriptDigit", Plain, "a\u00b2", "", false},
        PredicateCase{"PlainCyrillic", Plain, "\u0451\u0436", "", true},
        PredicateCase{"TableQualifiedTwoParts", TableQualified, "t.c", "", true},
        PredicateCase{"TableQualifiedThreeParts", TableQualified, "s.t.c", "", true},
        PredicateCase{"TableQualifiedOnePart", TableQualified, "c", "", false},
        PredicateCase{"SameIdentifierDequoted", SameIdentifier, "[Name]", "name", true},
        PredicateCase{"SameIdentifierDifferent", SameIdentifier, "[a]", "b", false},
        PredicateCase{"SameTextFastOnlyAsciiFolds", SameText, "\u00c4", "\u00e4", false},
        PredicateCase{"SameTextFastAscii", SameText, "ABC_z", "abc_Z", true},
        PredicateCase{"SameTextFastLength", SameText, "a", "a ", false},
        PredicateCase{"SameObjectNameRequoted", SameObjectName, "main.t", "[MAIN].\"T\"", true},
        PredicateCase{"SameObjectNameOtherSchema", SameObjectName, "main.t", "temp.t", false},
        PredicateCase{"SameObjectNameBracketsAreName", SameObjectName, "\"[x]\"", "x", false},
        PredicateCase{"QualifiedInsensitive", QualifiedCaseInsensitive, "main.t", "[MAIN].[t]",
                      true},
        PredicateCase{"QualifiedSensitive", QualifiedCaseSensitive, "main.t", "[MAIN].[t]", false},
        PredicateCase{"QualifiedSensitiveRequoted", QualifiedCaseSensitive, "main.t",
                      "[main].\"t\"", true}),
    [](const auto &info) { return std::string(info.param.name); });

// ContainsIdentifier compares each line as one identifier, so Beta does not match main.Beta.
// ContainsObjectName compares schema and table separately, so [MAIN].[beta] does match it, and
// temp.beta fails on its schema.
TEST(ContainsIdentifierTest, ComparesByIdentifierOrObjectName)
{
    const QStringList list{"[Alpha]", "main.Beta"};
    EXPECT_TRUE(ContainsIdentifier(list, "alpha"));
    EXPECT_FALSE(ContainsIdentifier(list, "Beta"));
    EXPECT_TRUE(ContainsObjectName(list, "[MAIN].[beta]"));
    EXPECT_FALSE(ContainsObjectName(list, "temp.beta"));
}

TEST(CompareDequotedTextTest, SortsByDequotedTextFoldingAsciiOnly)
{
    const QStringList list{"[b]", "A", "\"a\"", "\u00e4"};
    EXPECT_GT(CompareDequotedText(list, 0, 1), 0);
    EXPECT_EQ(CompareDequotedText(list, 1, 2), 0);
    EXPECT_LT(CompareDequotedText(list, 0, 3), 0);
}

// A list as one text, the separator that divides it, and the items expected after trimming and
// dequoting.
struct ListCase
{
    const char *name;
    QString text;
    QChar separator;
    QStringList items;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class SplitIdentifierListTest : public testing::TestWithParam<ListCase>
{};

TEST_P(SplitIdentifierListTest, GivesTrimmedDequotedItems)
{
    const ListCase &c = GetParam();
    // The list starts with an item that must be gone afterwards, which shows that the routine
    // replaces the contents and does not append to them.
    QStringList list{QStringLiteral("stale")};
    SplitIdentifierList(c.text, list, c.separator);
    EXPECT_EQ(list, c.items);
}

// An empty item between two separators is kept, but a separator at the end adds none. Single
// quotes do not protect a separator here, so 'a,b' falls into two halves that each keep their lone
// quote. Brackets nest: in [a[b],c]],d the first comma stands one level deep and stays, while the
// second is outside and splits. The first item keeps its brackets because it is not one whole
// quoted name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitIdentifierListTest,
    testing::Values(ListCase{"EmptyItemKept", "a,,b", u',', {"a", "", "b"}},
                    ListCase{"TrailingSeparator", "a,", u',', {"a"}},
                    ListCase{"EmptyText", "", u',', {}},
                    ListCase{"QuotesProtectSeparators", "\"x,y\", [p,q]", u',', {"x,y", "p,q"}},
                    ListCase{"SingleQuotesDoNot", "'a,b'", u',', {"'a", "b'"}},
                    ListCase{"ItemsTrimmed", " a ;\t[b c] ", u';', {"a", "b c"}},
                    ListCase{"NestedBracketsProtect", "[a[b],c]],d", u',', {"[a[b],c]]", "d"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A comma is followed by a blank, while another separator such as the semicolon is written alone.
// The flag chooses between quoting each item and quoting only where needed.
TEST(JoinIdentifierListTest, QuotesEachLineAndSpacesCommas)
{
    const QStringList list{"a", "b c"};
    EXPECT_EQ(JoinIdentifierList(list, false, u','), "a, [b c]");
    EXPECT_EQ(JoinIdentifierList(list, false, u';'), "a;[b c]");
    EXPECT_EQ(JoinIdentifierList({"key", "group"}, false, u','), "key, [group]");
    EXPECT_EQ(JoinIdentifierList(list, true, u','), "[a], [b c]");
    // The joined text is built without touching the caller's list, which must still hold the
    // unquoted names here.
    EXPECT_EQ(list, (QStringList{"a", "b c"}));
    EXPECT_EQ(JoinIdentifierList({}, true, u','), "");
}

// Each step works on the result of the one before, so the order matters. The first leaves [b] as
// it is instead of quoting it twice, the second drops the quotes that a and b can do without, and
// the third removes the last pair.
TEST(QuoteStringsTest, ChangesEveryLineInPlace)
{
    QStringList list{"a", "[b]", "c d"};
    QuoteStrings(list);
    EXPECT_EQ(list, (QStringList{"[a]", "[b]", "[c d]"}));
    QuoteStringsIfNeeded(list);
    EXPECT_EQ(list, (QStringList{"a", "b", "[c d]"}));
    DequoteStrings(list);
    EXPECT_EQ(list, (QStringList{"a", "b", "c d"}));
}

// The first check holds only if the tests that ran earlier in the same process have put brackets
// back, so it also guards that habit.
TEST(IdentifierQuoteCharsTest, FollowsTheStyleAndStartsAsBrackets)
{
    EXPECT_EQ(IdentifierQuoteChars(), "[]");
    SetIdentifierQuoteChars(qcDoubleQuotes);
    EXPECT_EQ(IdentifierQuoteChars(), "\"\"");
    EXPECT_EQ(GetIdentifierQuoteChars(), qcDoubleQuotes);
    SetIdentifierQuoteChars(qcBrackets);
    EXPECT_EQ(IdentifierQuoteChars(), "[]");

    // This flag starts as false and is shared in the same way, so it is cleared again at the end.
    EXPECT_FALSE(RestoreQuotingStyle());
    SetRestoreQuotingStyle(true);
    EXPECT_TRUE(RestoreQuotingStyle());
    SetRestoreQuotingStyle(false);
}

// Worker threads build SQL while the main thread switches the style: every name must
// come out whole in one style or the other.
TEST(IdentifierQuoteCharsTest, ReadersSeeOneStyleWhileItChanges)
{
    std::atomic<bool> stop{false};
    // Readers only count bad results, and the main thread checks the count once they have
    // finished, so a failure gives one message instead of a flood from three threads.
    std::atomic<int> mixed{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        // The threads hold references to the locals of this test, so they must be joined before it
        // returns.
        readers.emplace_back([&] {
            while (!stop.load()) {
                const QString quoted = QuoteIdentifierAlways(QStringLiteral("a\"b"));
                // The quote inside the name tells the styles apart: brackets leave it single,
                // double quotes double it. A call that picked its delimiters under one style and
                // its escaping under the other, for example [a""b], matches neither text and is
                // counted.
                if (quoted != "[a\"b]" && quoted != "\"a\"\"b\"")
                    ++mixed;
            }
        });
    }
    // The last round has i = 19999, which is odd, so the loop ends in double-quote style and
    // brackets have to be set again below.
    for (int i = 0; i < 20000; ++i)
        SetIdentifierQuoteChars(i % 2 ? qcDoubleQuotes : qcBrackets);
    // The readers loop until they see this flag, so it must be set before the joins, which would
    // otherwise wait forever.
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    SetIdentifierQuoteChars(qcBrackets);
    EXPECT_EQ(mixed.load(), 0);
}

// ---------------------------------------------------------------------------------------
// SQLite as the judge: each generated name, written by the routines, must name exactly
// its own table in a database that also holds look-alikes of it.

QStringList GeneratedNames()
{
    // Names picked by hand that look like quoted, qualified or padded forms of one another, such
    // as x, [x] and "x", followed by names that need special care in SQL.
    QStringList fixed{"x", "[x]", "\"x\"", "`x`", "'x'", "a]b", "[x]y]", "a[b", "]", "[", "\"",
                      "\"\"", "'it''s'", "`", "*", " * ", " padded ", "a.b", "main.t", "[a.b]",
                      "caf\u00e9", "\u00c4", "\u00e4", "\u4e2d\u6587", "\U0001F600", "1abc",
                      "_1", "a b", "'", "a''b", "x\"y", "[]", "..", "."};
    // Every character here is a single UTF-16 unit, so picking by index cannot cut one in half.
    // The emoji takes two units and is therefore added separately, as a whole.
    const QString pool = QStringLiteral("abcXYZ019_ .[]\"`'-$,;()*\u00e9\u00c4\u0451\u20ac\u4e2d\t");
    // The fixed seed, with a generator whose sequence the C++ standard defines, gives the same
    // names on every run, so a failure can be repeated.
    std::mt19937 random(20240229);
    QStringList names = fixed;
    for (int i = 0; i < 400; ++i) {
        QString name;
        const int length = 1 + int(random() % 8);
        for (int k = 0; k < length; ++k) {
            if (random() % 16 == 0)
                name += QStringLiteral("\U0001F600");
            else
                name += pool[qsizetype(random() % pool.size())];
        }
        // About one name in six gets a blank at each end, since such blanks belong to the name and
        // must survive quoting.
        if (random() % 6 == 0)
            name = u' ' + name + u' ';
        names << name;
    }
    // Look-alikes: the name that each would be mistaken for.
    const QStringList generated = names;
    // The loop walks a copy because it appends to names; appending to the list being walked could
    // move its storage and leave the iterators dangling.
    for (const QString &name : generated)
        names << DequoteIdentifier(name) << name.trimmed();

    // SQLite folds A to Z when it compares names and reserves the sqlite_ prefix.
    QStringList unique;
    // Holds the folded spellings already taken. Two names that SQLite treats as equal could not
    // both be created as tables, so the first spelling wins and later ones are skipped.
    QSet<QString> seen;
    for (const QString &name : names) {
        const QString folded = Jorv::System::LowerCase(name);
        if (name.isEmpty() || folded.startsWith(QStringLiteral("sqlite_")) || seen.contains(folded))
            continue;
        seen.insert(folded);
        unique << name;
    }
    return unique;
}

// Runs each test once per style. TearDown runs even after a failed ASSERT has left the body early,
// so the shared style always goes back to brackets.
class NameOracleTest : public testing::TestWithParam<TQuoteChars>
{
protected:
    void SetUp() override { SetIdentifierQuoteChars(GetParam()); }
    void TearDown() override { SetIdentifierQuoteChars(qcBrackets); }
};

// The first loop creates a table for each name and stores the name's index in it. Only then does
// the second loop read through the written forms, so each form is tried while all the look-alikes
// exist. A form that reaches the wrong table returns the wrong index, which a check for errors
// alone would miss.
TEST_P(NameOracleTest, EveryWrittenFormNamesItsOwnTable)
{
    SQLiteOracle db;
    const QStringList names = GeneratedNames();
    for (qsizetype id = 0; id < names.size(); ++id) {
        const QString &name = names[id];
        const QString quoted = QuoteIdentifierAlways(name);
        // Exec yields an empty optional on success. Later steps need the table, so a failure stops
        // the test here.
        ASSERT_EQ(db.Exec(QStringLiteral("create table %1(x)").arg(quoted)), std::nullopt)
            << quoted.toStdString();
        ASSERT_EQ(db.Exec(QStringLiteral("insert into %1 values(%2)").arg(quoted).arg(id)),
                  std::nullopt);
        // The newest row of sqlite_master describes the table just created. Comparing its name
        // with the raw one shows that SQLite read the quoted text back to exactly the same
        // characters.
        const auto stored = db.Query(QStringLiteral("select name from sqlite_master where rowid = "
                                                    "(select max(rowid) from sqlite_master)"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Text, name) << quoted.toStdString();
    }

    for (qsizetype id = 0; id < names.size(); ++id) {
        const QString &name = names[id];
        // Routines that accept SQL text must be given this form. Passed raw, a name such as [x]
        // would lose the brackets that belong to it.
        const QString sql = QuoteIdentifierAlways(name); // the name as SQL text
        QStringList forms{sql,
                          QuoteIdentifier(sql),
                          QuoteIdentifier(name.contains(u'\'') ? sql : u'\'' + name + u'\''),
                          RequoteQualifiedName(sql),
                          RequoteQualifiedName(QStringLiteral("main.") + sql),
                          QuoteQualifiedName(QStringLiteral("main"), sql),
                          QuoteThreePartName(QString(), QStringLiteral("main"), sql)};
        // The forms with as few quotes as possible. The last routine takes the raw name instead of
        // the SQL text, because it treats quote characters as part of the name.
        forms << QuoteIdentifierIfNeeded(sql) << QuoteNonEmptyIdentifierIfNeeded(sql)
              << RequoteQualifiedNameIfNeeded(QStringLiteral("main.") + sql)
              << QualifyWithMainSchema(sql) << RemoveMainSchema(QStringLiteral("main.") + sql)
              << QuoteQualifiedNameIfNeeded(QStringLiteral("main"), sql)
              << QuoteRawIdentifierIfNeeded(name);
        for (const QString &form : forms) {
            const auto row = db.Query(QStringLiteral("select x from %1").arg(form));
            ASSERT_TRUE(row) << "name " << name.toStdString() << " written " << form.toStdString()
                             << ": " << db.LastError().toStdString();
            // The stored index identifies the table, so this tells a look-alike from the table
            // that was meant.
            EXPECT_EQ(row->Integer, id) << "name " << name.toStdString() << " written "
                                        << form.toStdString();
        }

        // The way back: splitting and dequoting the SQL text must return the raw name, with inner
        // quotes single again and outer blanks kept.
        QString schema, table;
        SplitQualifiedName(QStringLiteral("main.") + sql, schema, table);
        EXPECT_EQ(schema, "main");
        EXPECT_EQ(table, name);
        EXPECT_EQ(DequoteIdentifier(sql), name);
    }
}

// The tables x and [x] exist side by side. If the brackets of the second were taken for quotes,
// its creation would clash with x, or the drop would remove x.
TEST_P(NameOracleTest, DropsTheBracketNamedTableAlone)
{
    SQLiteOracle db;
    ASSERT_EQ(db.Exec("create table x(a)"), std::nullopt);
    ASSERT_EQ(db.Exec(QStringLiteral("create table %1(a)").arg(QuoteIdentifierAlways("[x]"))),
              std::nullopt);
    ASSERT_EQ(db.Exec(QStringLiteral("drop table %1").arg(QuoteIdentifierAlways("[x]"))),
              std::nullopt);
    // Lists the names of all tables left as one text. A drop that failed to remove [x] would leave
    // two names here, joined by a bar.
    const auto left = db.Query("select group_concat(name, '|') from sqlite_master");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Text, "x");
}

// ---------------------------------------------------------------------------------------
// SQLite as the judge of which words need quotes: every keyword the library knows, and
// the words it reads as values, written by QuoteIdentifierIfNeeded into each place
// where generated SQL puts a bare name, must name the column, the table or the alias.
// A keyword that SQLite takes bare in all those places must stay bare.

using SQLiteSource = SQLiteOracle::Source;

// Returns the keywords that one SQLite library reports about itself, or an empty list if that
// library lacks the keyword functions; the caller treats an empty list as a failure.
QStringList KeywordsOf(SQLiteSource source)
{
    using CountFunction = int (*)();
    using NameFunction = int (*)(int, const char **, int *);
    auto count = &sqlite3_keyword_count;
    auto name = &sqlite3_keyword_name;
    // A null handle means that the functions linked into this program are used. Otherwise both are
    // looked up in the loaded library, so that the words and the statements come from the same
    // source.
    if (void *library = SQLiteOracle::LibraryHandle(source)) {
        count = reinterpret_cast<CountFunction>(dlsym(library, "sqlite3_keyword_count"));
        name = reinterpret_cast<NameFunction>(dlsym(library, "sqlite3_keyword_name"));
    }
    QStringList words;
    if (!count || !name)
        return words;
    for (int i = 0; i < count(); ++i) {
        const char *text = nullptr;
        int length = 0;
        // SQLite does not end the keyword with a zero byte, so the reported length has to limit
        // the conversion.
        if (name(i, &text, &length) == SQLITE_OK)
            words << QString::fromUtf8(text, length);
    }
    return words;
}

// The places a bare word failed to stand for the name it was meant to be, each as the
// statement that showed it; empty when it stood everywhere.
QStringList PlacesThatMisreadTheName(SQLiteSource source, const QString &word)
{
    SQLiteOracle db(source);
    QStringList misread;
    // Asks for an integer of exactly 42 and not just for any row, because a misread word can still
    // run: current_date gives text, null gives no value and true gives 1.
    const auto expect42 = [&](const QString &sql) {
        const auto row = db.Query(sql);
        if (!row || row->Type != SQLITE_INTEGER || row->Integer != 42)
            misread << sql;
    };
    // Exec returns a value only on failure. Without the table every later statement would fail as
    // well, so this one is reported alone. The word names both the table and its column, which
    // tries it in two places at once.
    if (db.Exec(QStringLiteral("create table %1(%1 int)").arg(word)))
        return {QStringLiteral("create table %1(%1 int)").arg(word)};
    db.Exec(QStringLiteral("insert into %1 values(42)").arg(word));
    expect42(QStringLiteral("select %1 from %1").arg(word));
    expect42(QStringLiteral("select %1.%1 from %1").arg(word));
    expect42(QStringLiteral("select x.%1 from %1 as x").arg(word));
    // Here the word is schema-free table, alias without AS, qualifier and column in one statement,
    // so it also fails where a keyword after the table name would be read as the start of a
    // clause.
    expect42(QStringLiteral("select %1.%1 from %1 %1 where %1.%1 = 42").arg(word));
    // The word as a column alias without AS, right after a value, where an operator keyword would
    // be read as continuing the expression.
    expect42(QStringLiteral("select 42 %1").arg(word));
    expect42(QStringLiteral("select main.%1.%1 from main.%1").arg(word));
    return misread;
}

class ReservedWordOracleTest : public testing::TestWithParam<SQLiteSource>
{};

// Checks both directions. The written form must work in every place, and where quotes were added
// the bare word must fail in at least one. The first keeps the list of quoted words complete, the
// second keeps it free of needless entries.
TEST_P(ReservedWordOracleTest, QuotesExactlyTheWordsSQLiteWouldMisread)
{
    QStringList keywords = KeywordsOf(GetParam());
    ASSERT_FALSE(keywords.isEmpty());
    for (const QString &keyword : keywords) {
        // Both spellings are tried, since keywords are recognised in any letter case and the
        // routine has to match that.
        for (const QString &word : {keyword.toLower(), keyword}) {
            const QString written = QuoteIdentifierIfNeeded(word);
            EXPECT_EQ(PlacesThatMisreadTheName(GetParam(), written), QStringList())
                << "written " << written.toStdString();
            // A word left bare is done: the check above has already shown that it stands
            // everywhere.
            if (written == word)
                continue;
            // Quoted: SQLite must have needed it.
            EXPECT_NE(PlacesThatMisreadTheName(GetParam(), word), QStringList())
                << word.toStdString() << " was quoted but stands bare";
        }
    }
    // Not keywords to SQLite, but values wherever no column of that name is in reach.
    SQLiteOracle db(GetParam());
    // The statements used above always create a column with the word's name, which hides its
    // meaning as a value. So the bare word is read here through a connection where this test has
    // created no table.
    for (const QString &word : {QStringLiteral("true"), QStringLiteral("FALSE")}) {
        const auto value = db.Query(QStringLiteral("select %1").arg(word));
        ASSERT_TRUE(value) << word.toStdString();
        EXPECT_NE(QuoteIdentifierIfNeeded(word), word);
        EXPECT_EQ(PlacesThatMisreadTheName(GetParam(), QuoteIdentifierIfNeeded(word)),
                  QStringList());
    }
}

// QuoteIdentifierIfNeeded is not told which library will run the SQL, so its one set of rules has
// to fit the keywords of all three.
INSTANTIATE_TEST_SUITE_P(Libraries, ReservedWordOracleTest,
                         testing::Values(SQLiteSource::Bundled, SQLiteSource::Debian,
                                         SQLiteSource::Old),
                         [](const auto &info) {
                             switch (info.param) {
                             case SQLiteSource::Bundled: return std::string("Bundled");
                             case SQLiteSource::Old: return std::string("Old");
                             // A further source needs its own label above: it would otherwise be
                             // called Debian too, and parameter names within one instantiation
                             // must differ.
                             default: return std::string("Debian");
                             }
                         });

// Runs the whole set of generated names under both styles, because each has its own escape rule
// and only bracket style has to switch delimiters for some names.
INSTANTIATE_TEST_SUITE_P(Styles, NameOracleTest, testing::Values(qcBrackets, qcDoubleQuotes),
                         [](const auto &info) {
                             return std::string(info.param == qcBrackets ? "Brackets"
                                                                         : "DoubleQuotes");
                         });

} // namespace
