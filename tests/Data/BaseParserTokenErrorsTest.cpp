#include "QtPrinters.h"

#include "SQLiteOracle.h"

#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLClassesHelperParser.h"

#include <gtest/gtest.h>

#include <optional>

// Text that SQLite's tokenizer refuses must be a syntax error of the parser too, at the
// token SQLite points at: read as something else it would be written back as other,
// valid SQL (SELECT 123abc as SELECT 123 [abc]). The judge is the bundled SQLite, whose
// tokenizer the program follows where Debian's older one differs (digit separators,
// a hexadecimal number run into a name).

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

// What the bundled SQLite makes of a text: whether it prepares, and where its error
// stands (in UTF-16 units; -1 when SQLite names no token).
class TBundledPrepare
{
public:
    TBundledPrepare()
    {
        void *library = SQLiteOracle::LibraryHandle(SQLiteOracle::Source::Bundled);
        FOpen = reinterpret_cast<decltype(&sqlite3_open)>(dlsym(library, "sqlite3_open"));
        FClose = reinterpret_cast<decltype(&sqlite3_close)>(dlsym(library, "sqlite3_close"));
        FPrepare = reinterpret_cast<decltype(&sqlite3_prepare_v2)>(dlsym(library, "sqlite3_prepare_v2"));
        FFinalize = reinterpret_cast<decltype(&sqlite3_finalize)>(dlsym(library, "sqlite3_finalize"));
        FErrorOffset = reinterpret_cast<decltype(&sqlite3_error_offset)>(dlsym(library, "sqlite3_error_offset"));
        if (FOpen(":memory:", &FDb) != SQLITE_OK)
            throw std::runtime_error("cannot open an in-memory database in the bundled SQLite");
    }
    ~TBundledPrepare() { FClose(FDb); }
    TBundledPrepare(const TBundledPrepare &) = delete;
    TBundledPrepare &operator=(const TBundledPrepare &) = delete;

    // Nothing when the whole text prepares as one statement, else the error's offset.
    std::optional<int> ErrorOffset(const QString &SQL)
    {
        const QByteArray utf8 = SQL.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        const int rc = FPrepare(FDb, utf8.constData(), int(utf8.size()), &stmt, &tail);
        FFinalize(stmt);
        if (rc == SQLITE_OK && tail == utf8.constData() + utf8.size())
            return std::nullopt;
        if (rc == SQLITE_OK)
            return -1; // more than one statement: not what these texts are about
        const int bytes = FErrorOffset(FDb);
        return bytes < 0 ? -1 : int(QString::fromUtf8(utf8.left(bytes)).size());
    }

private:
    decltype(&sqlite3_open) FOpen = nullptr;
    decltype(&sqlite3_close) FClose = nullptr;
    decltype(&sqlite3_prepare_v2) FPrepare = nullptr;
    decltype(&sqlite3_finalize) FFinalize = nullptr;
    decltype(&sqlite3_error_offset) FErrorOffset = nullptr;
    sqlite3 *FDb = nullptr; // Owned.
};

// The offset of a line and column as the parser counts them: CR, LF and CR LF each
// end a line.
int OffsetOf(const QString &Text, int Line, int Col)
{
    int line = 1;
    int lineStart = 0;
    for (int i = 0; i < Text.size() && line < Line; ++i) {
        if (Text[i] == u'\r' || (Text[i] == u'\n' && (i == 0 || Text[i - 1] != u'\r'))) {
            ++line;
            lineStart = i + 1;
        } else if (Text[i] == u'\n') {
            lineStart = i + 1;
        }
    }
    return lineStart + Col - 1;
}

struct TTokenTextCase
{
    const char *Name;
    QString SQL;
};

void PrintTo(const TTokenTextCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserTokenErrors : public testing::TestWithParam<TTokenTextCase>
{};

TEST_P(BaseParserTokenErrors, AreRefusedWhereSQLiteRefusesThem)
{
    const QString sql = GetParam().SQL;
    TBundledPrepare sqlite;
    const std::optional<int> sqliteOffset = sqlite.ErrorOffset(sql);
    ASSERT_TRUE(sqliteOffset.has_value()) << "the bundled SQLite prepares this text";

    TSQLiteHelperParser parser;
    parser.SetSQL(sql);
    ASSERT_FALSE(parser.Successful());
    const TCocoError &first = parser.ErrorList().first();
    // SQLite names no token for a misplaced digit separator; the parser still does.
    if (*sqliteOffset >= 0) {
        EXPECT_EQ(OffsetOf(sql, first.Line, first.Col), *sqliteOffset)
            << parser.ErrorMessage().toStdString();
    }

    TSQLiteParser facade;
    facade.SetSQL(sql);
    EXPECT_FALSE(facade.Successful()) << facade.PreprocessedSQL().toStdString();
    EXPECT_FALSE(facade.GetFriendlyErrorMessage().isEmpty());
}

const TTokenTextCase RefusedCases[] = {
    // Numbers run into a name
    {"IntegerRunIntoAName", u"SELECT 123abc"_s},
    {"FloatRunIntoAName", u"SELECT 1.5e5ghi"_s},
    {"HexRunIntoAName", u"SELECT 0x12g"_s},
    {"PointRunIntoAName", u"SELECT 1.x"_s},
    {"FractionRunIntoAName", u"SELECT .5a"_s},
    {"ExponentRunIntoAName", u"SELECT 1e5e5"_s},
    {"NumberRunIntoNonAscii", u"SELECT 1\u00e9"_s},
    {"NumberRunIntoDollar", u"SELECT 1$"_s},
    {"LeadingZeroBeforeX", u"SELECT 00x1"_s},
    {"NumberAsATableName", u"SELECT * FROM 1t"_s},
    // Exponents and prefixes without digits
    {"ExponentWithoutDigits", u"SELECT 1.0e"_s},
    {"SignedExponentWithoutDigits", u"SELECT 1e+"_s},
    {"ExponentBeforeSeparator", u"SELECT 1e_5"_s},
    {"HexPrefixAlone", u"SELECT 0x"_s},
    {"HexPrefixBeforeSeparator", u"SELECT 0x_1"_s},
    {"NumberInAnExpression", u"SELECT 2 * (1 + 3e) FROM t"_s},
    {"TwoPoints", u"SELECT 1..2"_s},
    // Digit separators that stand anywhere but between two digits
    {"TrailingSeparator", u"SELECT 1_"_s},
    {"DoubledSeparator", u"SELECT 1__0"_s},
    {"SeparatorAfterPoint", u"SELECT 1._5"_s},
    {"SeparatorBeforePoint", u"SELECT 1_.5"_s},
    {"SeparatorBeforeExponent", u"SELECT 1_e5"_s},
    {"TrailingHexSeparator", u"SELECT 0x1_"_s},
    // Blobs
    {"OddBlob", u"SELECT x'414'"_s},
    {"BlobWithANonHexDigit", u"SELECT x'4G'"_s},
    {"BlobWithABlank", u"SELECT x'4 1'"_s},
    {"UnclosedBlob", u"SELECT x'41"_s},
    // Texts that end inside a token
    {"UnclosedString", u"SELECT 'abc"_s},
    {"UnclosedStringAfterAValidEnd", u"SELECT 1 'abc"_s},
    {"UnclosedDoubleQuotes", u"SELECT 1 \"abc"_s},
    {"UnclosedBrackets", u"SELECT [abc"_s},
    {"UnclosedBackQuotes", u"SELECT `abc"_s},
    {"SlashStarAtTheEnd", u"SELECT 1 /*"_s},
    {"SlashStarAloneAtTheEnd", u"SELECT /*"_s},
    // Parameters
    {"HashAlone", u"SELECT #"_s},
    {"HashBeforeADigit", u"SELECT #1"_s},
    {"HashAfterAName", u"SELECT a#b FROM t"_s},
    {"HashBeforeABlank", u"SELECT # a"_s},
    {"DollarAlone", u"SELECT $"_s},
    {"AtAlone", u"SELECT @"_s},
    {"ColonAlone", u"SELECT :"_s},
    {"DoubleColonWithoutAName", u"SELECT $::"_s},
    {"AtAfterAName", u"SELECT a@b FROM t"_s},
    {"BlankInASuffix", u"SELECT $a::b(c d)"_s},
    {"UnclosedSuffix", u"SELECT $a(b"_s},
    // Characters that start no token
    {"Bang", u"SELECT !a"_s},
    {"Backslash", u"SELECT a\\b FROM t"_s},
    {"Caret", u"SELECT 1 ^ 2"_s},
    {"Braces", u"SELECT {1}"_s},
    {"StrayBracket", u"SELECT 1]"_s},
    {"Delete", u"SELECT 1\x7f"_s},
    {"ControlCharacter", u"SELECT\x01 1"_s},
    {"Code26", u"SELECT 1 \x1a garbage"_s},
    {"VerticalTabAfterASymbol", u"SELECT 1\x0b+ 1"_s},
    {"VerticalTabAtTheStart", u"\x0bSELECT 1"_s},
    // Where rules take any token, and on later lines
    {"VirtualTableArgument", u"CREATE VIRTUAL TABLE v USING m(123abc)"_s},
    {"CastTypeSize", u"SELECT CAST(1 AS decimal(1x))"_s},
    {"ColumnDefault", u"CREATE TABLE t(a DEFAULT 0x1g)"_s},
    {"CheckConstraint", u"CREATE TABLE t(a CHECK (a > 1e))"_s},
    {"OnALaterLine", u"SELECT 1,\r\n  2,\n  3abc"_s},
    {"AfterALongName", u"SELECT \u00e9t\u00e9, 1e FROM t"_s},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserTokenErrors, testing::ValuesIn(RefusedCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

class BaseParserTokenNearMisses : public testing::TestWithParam<TTokenTextCase>
{};

TEST_P(BaseParserTokenNearMisses, ParseAsTheyPrepare)
{
    const QString sql = GetParam().SQL;
    TBundledPrepare sqlite;
    ASSERT_EQ(sqlite.ErrorOffset(sql), std::nullopt) << "the bundled SQLite refuses this text";
    TSQLiteHelperParser parser;
    parser.SetSQL(sql);
    EXPECT_TRUE(parser.Successful()) << parser.ErrorMessage().toStdString();
}

const TTokenTextCase NearMissCases[] = {
    {"DigitSeparators", u"SELECT 1_000, 1_0.2_5, 1e1_0, 0x1_F"_s},
    {"Exponent", u"SELECT 1e5, 1.5E-3, 1.e5, .5"_s},
    {"Hex", u"SELECT 0x1F, 0XabCD"_s},
    {"HexThenFraction", u"SELECT 0x1 + .5"_s},
    {"Blob", u"SELECT x'41', X'', x'0A1b'"_s},
    {"StringAfterANumber", u"SELECT 1'a'"_s},
    {"NumberedParameter", u"SELECT ?1, ?"_s},
    {"NamedParameters", u"SELECT :a, @a, $a, :1, @$, $a$b"_s},
    {"TclParameter", u"SELECT $a::b(c), $::a, $a::, @a(b)"_s},
    {"HashParameter", u"SELECT #a, #_, #a::b(c), #\u00e9"_s},
    {"NonAsciiName", u"SELECT 1 AS \u00e9t\u00e9"_s},
    {"DollarInAName", u"SELECT 1 AS a$b"_s},
    {"LineCommentAtTheEnd", u"SELECT 1 -- x"_s},
    {"BareLineCommentAtTheEnd", u"SELECT 1 --"_s},
    {"BlockCommentAtTheEnd", u"SELECT 1 /* x */"_s},
    {"UnclosedBlockComment", u"SELECT 1 /* x"_s},
    {"SlashStarSlash", u"SELECT 1 /*/"_s},
    {"FormFeedIsABlank", u"SELECT\f1"_s},
    {"VerticalTabAmongBlanks", u"SELECT 1 \x0b+ 1"_s},
    {"VerticalTabAfterALineComment", u"SELECT 1 -- x\n\x0b+ 1"_s},
    {"NotEqual", u"SELECT 1!=2"_s},
    {"LineBreaksInQuotedNames",
     u"CREATE TABLE \"a\r\nb\"([c\nd], [e[f], `g\nh`, 'i\nj', \"k\"\"\nl\")"_s},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserTokenNearMisses, testing::ValuesIn(NearMissCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// SQLite stores quoted names with line breaks and "[" in them as written; the written
// definition must make the same table again.
TEST(BaseParserQuotedNamesTest, WithLineBreaksWriteBackAsTheSameTable)
{
    const QString table = NearMissCases[std::size(NearMissCases) - 1].SQL;
    const QString columns = u"SELECT group_concat(hex(name), ' ') FROM pragma_table_info(?1)"_s;
    TSQLiteHelperParser parser;
    parser.SetSQL(table);
    ASSERT_TRUE(parser.Successful()) << parser.ErrorMessage().toStdString();
    const QString written = parser.SQLList()[0]->GetText();

    SQLiteOracle original(SQLiteOracle::Source::Bundled);
    SQLiteOracle copy(SQLiteOracle::Source::Bundled);
    ASSERT_EQ(original.Exec(table), std::nullopt);
    ASSERT_EQ(copy.Exec(written), std::nullopt) << written.toStdString();
    const QString name = u"a\r\nb"_s;
    const QString select = QString(columns).replace(u"?1"_s, u"'"_s + name + u"'"_s);
    EXPECT_EQ(copy.Query(select)->Text, original.Query(select)->Text) << written.toStdString();
}

} // namespace
