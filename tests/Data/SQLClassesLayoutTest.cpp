/*
 * Checks the text helpers that SQL layout rests on: making blanks, indenting lines and putting
 * parentheses around a column default. The first two are compared with fixed strings.
 * ParenthesizeIfNeeded is tested twice, once for its exact output and once by letting SQLite
 * create a table with that default and reading back the value a new row gets. The second test
 * shows that the unwrapped forms are really accepted and the wrapped ones keep their meaning.
 */
#include "QtPrinters.h"

#include "Data/SQLite3/SQLClassesLayout.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

// A negative count is treated as zero, so callers may pass a computed difference. In Qt a null
// QString equals an empty one, so either result passes.
TEST(SpaceStringTest, GivesNBlanksAndNothingForNoneOrLess)
{
    EXPECT_EQ(SpaceString(3), u"   "_s);
    EXPECT_EQ(SpaceString(0), QString());
    EXPECT_EQ(SpaceString(-3), QString());
}

struct IndentCase
{
    const char *name;
    QString text;
    int n;
    // False leaves the first line where it is, for text that continues a line already begun.
    bool indentFirst;
    QString result;
};

void PrintTo(const IndentCase &c, std::ostream *os)
{
    *os << c.name;
}

class IndentTextTest : public testing::TestWithParam<IndentCase>
{};

TEST_P(IndentTextTest, IndentsItsLines)
{
    const IndentCase &c = GetParam();
    EXPECT_EQ(IndentText(c.text, c.n, c.indentFirst), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, IndentTextTest,
    testing::Values(IndentCase{"AllButTheFirst", u"a\r\nb"_s, 2, false, u"a\r\n  b"_s},
                    IndentCase{"AllLines", u"a\r\nb"_s, 2, true, u"  a\r\n  b"_s},
                    IndentCase{"FinalBreakAddsNoLine", u"a\r\nb\r\n"_s, 2, false, u"a\r\n  b"_s},
                    IndentCase{"AnyLineBreakBecomesCrLf", u"a\nb\rc"_s, 1, false,
                               u"a\r\n b\r\n c"_s},
                    IndentCase{"EmptyLinesAreIndentedToo", u"a\n\nb"_s, 1, false,
                               u"a\r\n \r\n b"_s},
                    IndentCase{"Empty", u""_s, 4, true, u""_s},
                    IndentCase{"NoIndentForNegativeN", u"a\nb"_s, -2, true, u"a\r\nb"_s},
                    IndentCase{"LineBreakInsideALiteralIsPartOfTheValue",
                               u"select 'x\ny',\n[a\nb]"_s, 2, false,
                               u"select 'x\ny',\r\n  [a\nb]"_s},
                    IndentCase{"QuoteInsideACommentOpensNothing",
                               u"a -- it's\nb /* 'c\n */ d"_s, 1, false,
                               u"a -- it's\r\n b /* 'c\r\n  */ d"_s}),
    [](const auto &info) { return std::string(info.param.name); });

struct DefaultCase
{
    const char *name;
    QString text;
    QString result;
};

void PrintTo(const DefaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParenthesizeTest : public testing::TestWithParam<DefaultCase>
{};

TEST_P(ParenthesizeTest, WrapsOnlyWhatNeedsIt)
{
    EXPECT_EQ(ParenthesizeIfNeeded(GetParam().text), GetParam().result);
}

// A signed number, a single literal, a single name and text already enclosed stay as they are,
// outer blanks included; the rest is wrapped. Looking at the first and last character is not
// enough: "(a)+(b)" begins and ends with parentheses that do not belong together, so it needs
// another pair, while in "('(' || x)" the quoted one must not be counted. Text that is no valid
// number, such as "-1e", is wrapped and not rejected.
INSTANTIATE_TEST_SUITE_P(
    Layout, ParenthesizeTest,
    testing::Values(DefaultCase{"Decimal", u"1.5"_s, u"1.5"_s},
                    DefaultCase{"Negative", u"-3"_s, u"-3"_s},
                    DefaultCase{"PlusAndLeadingDot", u"+.5"_s, u"+.5"_s},
                    DefaultCase{"TwoDots", u"1.2.3"_s, u"(1.2.3)"_s},
                    DefaultCase{"SignedExponent", u"-1.5e-3"_s, u"-1.5e-3"_s},
                    DefaultCase{"SignedHex", u"+0x1F"_s, u"+0x1F"_s},
                    DefaultCase{"ExponentWithoutDigits", u"-1e"_s, u"(-1e)"_s},
                    DefaultCase{"SignAlone", u"-"_s, u"(-)"_s},
                    DefaultCase{"LiteralWithOperators", u"'a+b'"_s, u"'a+b'"_s},
                    DefaultCase{"LiteralWithDoubledQuote", u"'it''s'"_s, u"'it''s'"_s},
                    DefaultCase{"TwoLiteralsJoined", u"'a' || 'b'"_s, u"('a' || 'b')"_s},
                    DefaultCase{"Name", u"abc"_s, u"abc"_s},
                    DefaultCase{"OneWordWithBlanksAround", u" abc "_s, u" abc "_s},
                    DefaultCase{"Nothing", u""_s, u""_s},
                    DefaultCase{"BracketedName", u"[a b]"_s, u"[a b]"_s},
                    DefaultCase{"TwoBracketedNames", u"[a] [b]"_s, u"([a] [b])"_s},
                    DefaultCase{"TwoWords", u"not x"_s, u"(not x)"_s},
                    DefaultCase{"BitwiseNot", u"~1"_s, u"(~1)"_s},
                    DefaultCase{"Enclosed", u"(a+b)"_s, u"(a+b)"_s},
                    DefaultCase{"EnclosedWithBlanks", u" (a+b) "_s, u" (a+b) "_s},
                    DefaultCase{"Operator", u"a+b"_s, u"(a+b)"_s},
                    DefaultCase{"TwoGroups", u"(a)+(b)"_s, u"((a)+(b))"_s},
                    DefaultCase{"Comparison", u"x = 'y'"_s, u"(x = 'y')"_s},
                    DefaultCase{"ParenInsideQuotes", u"('(' || x)"_s, u"('(' || x)"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// What SQLite makes of "DEFAULT <ParenthesizeIfNeeded(text)>": the quoted value of a
// row that takes the default, or the error.
std::string sqliteDefault(const QString &text)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    // The row is inserted without values so that column a has to take its default. SQLite accepts
    // a general expression after DEFAULT only in parentheses, so a missing pair shows up as an
    // error from this statement.
    const QString sql = u"CREATE TABLE t(a DEFAULT %1); INSERT INTO t DEFAULT VALUES;"_s.arg(
        ParenthesizeIfNeeded(text));
    std::string result;
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        result = std::string("error: ") + error;
    } else {
        sqlite3_stmt *stmt = nullptr;
        // quote() keeps the type visible: the text 1 reads back as '1' and the number as 1.
        sqlite3_prepare_v2(db, "SELECT quote(a) FROM t", -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            result = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        // The statement has to be finalized before the close below, because sqlite3_close refuses
        // to close a connection that still has one.
        sqlite3_finalize(stmt);
    }
    // The message was allocated by SQLite and has to be released by it; after a success the
    // pointer is null, which sqlite3_free ignores.
    sqlite3_free(error);
    sqlite3_close(db);
    return result;
}

struct SQLiteDefaultCase
{
    const char *name;
    QString text;
    // Written as quote() gives it: text in single quotes, a blob as X'00FF' with upper-case
    // digits, a real with its decimal point as in 1000.0.
    std::string value;
};

void PrintTo(const SQLiteDefaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParenthesizeForSQLiteTest : public testing::TestWithParam<SQLiteDefaultCase>
{};

// Compares the resulting value and not the text, so a redundant pair of parentheses would pass
// here; the exact form is left to ParenthesizeTest.
TEST_P(ParenthesizeForSQLiteTest, SQLiteTakesTheDefault)
{
    EXPECT_EQ(sqliteDefault(GetParam().text), GetParam().value);
}

// A bare or bracketed name after DEFAULT is taken by SQLite as text, so abc gives 'abc'. Wrapped,
// it would be a column reference and an error, which is why single names must stay unwrapped.
// Operators and keywords need the opposite: "not 1" has to become (not 1) to yield 0.
INSTANTIATE_TEST_SUITE_P(
    Layout, ParenthesizeForSQLiteTest,
    testing::Values(SQLiteDefaultCase{"Decimal", u"1.5"_s, "1.5"},
                    SQLiteDefaultCase{"SignedNumber", u"-3"_s, "-3"},
                    SQLiteDefaultCase{"Literal", u"'it''s'"_s, "'it''s'"},
                    SQLiteDefaultCase{"LiteralWithOperators", u"'a+b'"_s, "'a+b'"},
                    SQLiteDefaultCase{"TwoLiteralsJoined", u"'a' || 'b'"_s, "'ab'"},
                    SQLiteDefaultCase{"DoubleQuotedText", u"\"x\""_s, "'x'"},
                    SQLiteDefaultCase{"BareName", u"abc"_s, "'abc'"},
                    SQLiteDefaultCase{"BracketedNameWithBlank", u"[a b]"_s, "'a b'"},
                    SQLiteDefaultCase{"Null", u"NULL"_s, "NULL"},
                    SQLiteDefaultCase{"Blob", u"x'00ff'"_s, "X'00FF'"},
                    SQLiteDefaultCase{"Sum", u"1+2"_s, "3"},
                    SQLiteDefaultCase{"Enclosed", u"(1+2)"_s, "3"},
                    SQLiteDefaultCase{"TwoGroups", u"(1)*(2+3)"_s, "5"},
                    SQLiteDefaultCase{"Function", u"abs(-4)"_s, "4"},
                    SQLiteDefaultCase{"ParenInsideQuotes", u"('(' || 'x')"_s, "'(x'"},
                    SQLiteDefaultCase{"Not", u"not 1"_s, "0"},
                    SQLiteDefaultCase{"BitwiseNot", u"~1"_s, "-2"},
                    SQLiteDefaultCase{"DoubleMinus", u"- -1"_s, "1"},
                    SQLiteDefaultCase{"MinusText", u"-'5'"_s, "-5"},
                    SQLiteDefaultCase{"Hex", u"0x10"_s, "16"},
                    SQLiteDefaultCase{"Exponent", u"1e3"_s, "1000.0"},
                    SQLiteDefaultCase{"True", u"true"_s, "1"},
                    SQLiteDefaultCase{"IsNull", u"null is null"_s, "1"},
                    SQLiteDefaultCase{"NotNull", u"1 not null"_s, "1"},
                    SQLiteDefaultCase{"Between", u"2 between 1 and 3"_s, "1"},
                    SQLiteDefaultCase{"In", u"1 in (1, 2)"_s, "1"},
                    SQLiteDefaultCase{"Glob", u"'a' glob 'a'"_s, "1"},
                    SQLiteDefaultCase{"Collate", u"'a' collate nocase"_s, "'a'"},
                    SQLiteDefaultCase{"Cast", u"cast(1 as text)"_s, "'1'"},
                    SQLiteDefaultCase{"Case", u"case when 1 then 'y' end"_s, "'y'"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
