/*
 * Checks the functions that turn doubles, bytes, GUIDs and dataset fields into SQL literals, and
 * those that turn such text back into bytes. Fixed tables of input and expected text come first,
 * each run through a parameterised test that takes one case at a time. The field cases reach the
 * writer through a small in-memory field and also ask SQLite for the type of the literal. The
 * closing tests drop the expected text and compare values instead: a value is written, SQLite
 * selects the literal, and the result must match what went in. Random input there comes from fixed
 * seeds, so a failing value turns up again on the next run.
 */
#include "QtPrinters.h"

#include "Data/SQLLiterals.h"
#include "SQLiteOracle.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace Jorv::Data;
using Jorv::System::TFieldType;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

struct FloatCase
{
    // Also becomes the last part of the test's name, so it must be unique within the table and
    // hold only characters googletest accepts there: letters, digits and underscores.
    const char *name;
    double value;
    QString literal;
};

// googletest finds this by argument-dependent lookup and uses it to show the parameter; without it
// the struct would be printed as raw bytes.
void PrintTo(const FloatCase &c, std::ostream *os)
{
    *os << c.name;
}

class FloatToSQLLiteralTest : public testing::TestWithParam<FloatCase>
{};

TEST_P(FloatToSQLLiteralTest, WritesTheGeneralFormat)
{
    EXPECT_EQ(FloatToSQLLiteral(GetParam().value), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatToSQLLiteralTest,
    testing::Values(FloatCase{"Three", 3, "3.0"},
                    FloatCase{"OneAndAHalf", 1.5, "1.5"},
                    FloatCase{"MinusTwo", -2, "-2.0"},
                    FloatCase{"Zero", 0, "0.0"},
                    FloatCase{"NegativeZeroKeepsItsSign", -0.0, "-0.0"},
                    FloatCase{"SmallestFixed", 0.0001, "0.0001"},
                    FloatCase{"BelowFixedRange", std::ldexp(1.0, -14), "6.103515625E-5"},
                    FloatCase{"SeventeenIntegerDigits", 1e16, "10000000000000000.0"},
                    FloatCase{"EighteenIntegerDigits", 1e17, "1E17"},
                    FloatCase{"LargeExponent", 1e20, "1E20"},
                    FloatCase{"SeventeenDigitsShown", 0.1, "0.10000000000000001"},
                    FloatCase{"NegativeScientific", -std::ldexp(1.0, -20), "-9.5367431640625E-7"},
                    FloatCase{"BeyondTwoTo53", 9007199254740994.0, "9007199254740994.0"},
                    FloatCase{"Largest", std::numeric_limits<double>::max(),
                              "1.7976931348623157E308"},
                    FloatCase{"SmallestSubnormal", std::numeric_limits<double>::denorm_min(),
                              "4.9406564584124654E-324"},
                    FloatCase{"NaN", std::numeric_limits<double>::quiet_NaN(), "null"},
                    FloatCase{"PositiveInfinity", Inf, "9.0e+999"},
                    FloatCase{"NegativeInfinity", -Inf, "-9.0e+999"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BytesToBlobLiteralTest, WritesUpperCaseHexAndTheEmptyForms)
{
    // The length is given because the data begins with a zero byte; built from the bare C string,
    // the array would be empty.
    const QByteArray bytes("\x00\xAB\xFF", 3);
    EXPECT_EQ(BytesToHex(bytes), "00ABFF");
    EXPECT_EQ(BytesToBlobLiteral(bytes), "x'00ABFF'");
    // Empty input has two spellings: '' is an empty text to SQLite, x'' an empty blob. Callers
    // that need the blob type must use the Always variant.
    EXPECT_EQ(BytesToBlobLiteral({}), "''");
    EXPECT_EQ(BytesToBlobLiteralAlways({}), "x''");
    EXPECT_EQ(BytesToHex({}), "");
}

TEST(GuidToBlobLiteralTest, WritesTheFirstThreeFieldsLittleEndian)
{
    // Each byte is distinct, so a swap shows. 00112233 becomes 33221100, 4455 becomes 5544 and
    // 6677 becomes 7766, while the last eight bytes keep their written order.
    const QUuid guid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    EXPECT_EQ(GuidToBlobLiteral(guid), "x'33221100554477668899AABBCCDDEEFF'");
}

TEST(IsBlobLiteralTest, NeedsXQuoteAndAClosingQuote)
{
    EXPECT_TRUE(IsBlobLiteral("x''"));
    EXPECT_TRUE(IsBlobLiteral("X'0a'"));
    // Here the one quote would have to serve as both the opening and the closing one, so a check
    // of the first and last characters alone is not enough.
    EXPECT_FALSE(IsBlobLiteral("x'"));
    EXPECT_FALSE(IsBlobLiteral("x'0a"));
    EXPECT_FALSE(IsBlobLiteral("y'0a'"));
}

struct BytesCase
{
    const char *name;
    QString text;
    QByteArray bytes;
};

void PrintTo(const BytesCase &c, std::ostream *os)
{
    *os << c.name;
}

class SQLValueTextToBytesTest : public testing::TestWithParam<BytesCase>
{};

TEST_P(SQLValueTextToBytesTest, GivesTheBytesTheTextStandsFor)
{
    EXPECT_EQ(SQLValueTextToBytes(GetParam().text), GetParam().bytes);
}

// Quotes are removed only when the whole text is a single quoted token. In 'a'b' the inner quote
// is not doubled, so the token would end early and the text comes back whole, outer quotes
// included; the same goes for a lone quote. Inside brackets a single quote is an ordinary
// character.
INSTANTIATE_TEST_SUITE_P(
    Cases, SQLValueTextToBytesTest,
    testing::Values(BytesCase{"BlobLiteral", "x'0a0B'", QByteArray("\x0a\x0b")},
                    BytesCase{"UpperCaseX", "X'FF'", QByteArray("\xff")},
                    BytesCase{"EmptyBlobLiteral", "x''", QByteArray()},
                    // As SQLite reads a quoted pragma value or key: doubled quotes undone.
                    BytesCase{"QuotedTextUndoublesQuote", "'it''s'", QByteArray("it's")},
                    BytesCase{"DoubleQuotedText", "\"it\"\"s\"", QByteArray("it\"s")},
                    BytesCase{"BackQuotedText", "`a``b`", QByteArray("a`b")},
                    BytesCase{"BracketedText", "[a'b]", QByteArray("a'b")},
                    BytesCase{"NotOneQuotedToken", "'a'b'", QByteArray("'a'b'")},
                    BytesCase{"SignedNumber", "-5", QByteArray("-5")},
                    BytesCase{"OneQuote", "'", QByteArray("'")},
                    BytesCase{"EmptyQuotedText", "''", QByteArray()},
                    BytesCase{"PlainTextAsUtf8", "\u00e9", QByteArray("\xc3\xa9")},
                    BytesCase{"EmptyText", "", QByteArray()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SQLValueTextToBytesTest, RaisesOnOddOrBadHexDigits)
{
    // In turn: an odd number of digits, two bad digits, a bad second digit after a good one, and a
    // lone quote where the digits should be.
    for (const char *text : {"x'abc'", "x'zz'", "x'0g'", "x'''"}) {
        try {
            SQLValueTextToBytes(QString::fromLatin1(text));
            ADD_FAILURE() << text << " raised nothing";
        } catch (const Jorv::System::Exception &e) {
            // The message is part of what is checked, and an exception of another type is not
            // caught here, so it fails the test as well.
            EXPECT_EQ(e.Message(), "Conversion error hex to string") << text;
        }
    }
    EXPECT_EQ(HexToBytes("00aBfF"), QByteArray("\x00\xab\xff", 3));
}

// A field of a dataset as the literal writer sees it.
class FakeField : public ISQLLiteralField
{
public:
    FakeField(TFieldType type, QVariant value) : m_type(type), m_value(std::move(value)) {}

    TFieldType DataType() const override { return m_type; }
    // A default-constructed QVariant is how a case asks for a NULL field, whatever its type.
    bool IsNull() const override { return m_value.isNull(); }
    QVariant Value() const override { return m_value; }
    // A fixed marker unrelated to the stored value, so the Guid case shows that the literal comes
    // from this method and not from Value().
    QString GetFieldGuidText(bool quoted) const override
    {
        return quoted ? QStringLiteral("'guid-text'") : QStringLiteral("guid-text");
    }
    // Stands for a dataset that renders a value itself. The output is assigned even when the
    // answer is false, so whatever it held before is then replaced by an empty text.
    bool TrySuspiciousValueAsSQL(QString &literal) const override
    {
        literal = m_suspicious;
        return !m_suspicious.isEmpty();
    }

    // Set by the test after construction; left empty, the field offers no rendering of its own.
    QString m_suspicious;

private:
    TFieldType m_type;
    QVariant m_value;
};

Jorv::System::TDateTime Moment(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return Jorv::System::EncodeDateTime({y, mo, d, h, mi, s, ms});
}

struct FieldCase
{
    const char *name;
    TFieldType type;
    QVariant value;
    QString literal;
    // Null also means that FieldToSQLLiteral must return false, so one member drives both the
    // expected result and whether SQLite is asked at all.
    const char *sqliteType; // what SQLite makes of the literal; null when there is none
    QString suspicious = {};
};

void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << c.name;
}

class FieldToSQLLiteralTest : public testing::TestWithParam<FieldCase>
{};

TEST_P(FieldToSQLLiteralTest, WritesALiteralOfTheRightClass)
{
    const FieldCase &c = GetParam();
    FakeField field(c.type, c.value);
    field.m_suspicious = c.suspicious;
    // Starts out non-empty so that a call which fails without clearing its output is noticed: the
    // cases without a literal expect an empty text.
    QString literal = QStringLiteral("stale");
    EXPECT_EQ(FieldToSQLLiteral(field, literal), c.sqliteType != nullptr);
    EXPECT_EQ(literal, c.literal);
    if (c.sqliteType) {
        SQLiteOracle db;
        const auto type = db.Query(QStringLiteral("select typeof(%1)").arg(literal));
        // Must stop the test on failure, since the next line dereferences the result.
        ASSERT_TRUE(type) << db.LastError().toStdString();
        EXPECT_EQ(type->Text, QString::fromLatin1(c.sqliteType));
    }
}

// Quoting follows the value as well as the field type: text held by an integer field is written as
// a quoted string, so its semicolon and "--" stay data. The lowest 64-bit integer is spelled as a
// subtraction because C++ reads the minus sign separately and 9223372036854775808 does not fit a
// signed 64-bit type. The empty blob must give x'', as '' would make SQLite report text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldToSQLLiteralTest,
    testing::Values(
        FieldCase{"NullText", Jorv::System::ftString, QVariant(), "null", "null"},
        FieldCase{"NullOfAnyType", Jorv::System::ftVariant, QVariant(), "null", "null"},
        FieldCase{"DatasetsOwnRenderingFirst", Jorv::System::ftInteger, 5, "'5x'", "text",
                  "'5x'"},
        FieldCase{"TextQuoteDoubled", Jorv::System::ftString, "O'Brien", "'O''Brien'", "text"},
        FieldCase{"WideMemo", Jorv::System::ftWideMemo, "\u4e2d'\n", "'\u4e2d''\n'", "text"},
        FieldCase{"Integer", Jorv::System::ftInteger, -42, "-42", "integer"},
        FieldCase{"Largeint", Jorv::System::ftLargeint, qint64(-9223372036854775807LL - 1),
                  "-9223372036854775808", "integer"},
        FieldCase{"LongWord", Jorv::System::ftLongWord, 4294967295U, "4294967295", "integer"},
        FieldCase{"TextInIntegerFieldStaysText", Jorv::System::ftInteger,
                  "1); drop table t; --", "'1); drop table t; --'", "text"},
        FieldCase{"BooleanTrue", Jorv::System::ftBoolean, true, "1", "integer"},
        FieldCase{"BooleanFalse", Jorv::System::ftBoolean, false, "0", "integer"},
        FieldCase{"Float", Jorv::System::ftFloat, 1.5, "1.5", "real"},
        FieldCase{"CurrencyWhole", Jorv::System::ftCurrency, 12.0, "12.0", "real"},
        FieldCase{"Date", Jorv::System::ftDate, Moment(2024, 2, 29, 0, 0, 0, 0), "'2024-02-29'",
                  "text"},
        FieldCase{"Time", Jorv::System::ftTime, Moment(1899, 12, 30, 13, 5, 9, 123),
                  "'13:05:09.123'", "text"},
        FieldCase{"DateTime", Jorv::System::ftDateTime, Moment(1999, 12, 31, 23, 59, 59, 999),
                  "'1999-12-31 23:59:59.999'", "text"},
        FieldCase{"TimeStamp", Jorv::System::ftTimeStamp, Moment(1, 1, 1, 0, 0, 0, 1),
                  "'0001-01-01 00:00:00.001'", "text"},
        FieldCase{"EmptyBlob", Jorv::System::ftBlob, QByteArray(""), "x''", "blob"},
        FieldCase{"Bytes", Jorv::System::ftBytes, QByteArray("\x01\xfe"), "x'01FE'", "blob"},
        FieldCase{"Guid", Jorv::System::ftGuid, QUuid(), "'guid-text'", "text"},
        FieldCase{"VariantHasNoLiteral", Jorv::System::ftVariant, 1, "", nullptr},
        FieldCase{"UnknownHasNoLiteral", Jorv::System::ftUnknown, "a", "", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// SQLite as the judge: a literal read back by SQLite must give the value it was
// written from.

std::vector<double> GeneratedDoubles()
{
    std::mt19937_64 random(0x5EED);
    // Both zeros, the extremes of the range, and neighbours of the points where the notation
    // changes, such as the double just below 1e17. 9007199254740993 is 2^53 + 1, which no double
    // can hold, so the compiler stores 9007199254740992.
    std::vector<double> values{0.0,
                               -0.0,
                               1e16,
                               1e17,
                               0.0001,
                               std::ldexp(1.0, -14),
                               std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               std::nextafter(0.0001, 0.0),
                               std::nextafter(1e17, 0.0),
                               9007199254740993.0,
                               std::ldexp(1.0, 63),
                               -std::ldexp(1.0, 63)};
    for (int i = 0; i < 3000; ++i) {
        const double any = std::bit_cast<double>(random()); // every exponent alike
        // Infinities and NaN must stay out: their literals, 9.0e+999 and null, do not parse back
        // to the same bits in the round-trip test.
        if (std::isfinite(any))
            values.push_back(any);
        // Shifting by 12 leaves 52 bits, exactly the fraction field, so sign and exponent are
        // zero.
        values.push_back(std::bit_cast<double>(random() >> 12)); // subnormal
        values.push_back(double(qint64(random())));              // integer beyond 2^53
        // The 53 bits left by the shift fit a double exactly, and the exponent runs from -60 to
        // 59, which covers everyday magnitudes with and without a fraction.
        values.push_back(std::ldexp(double(random() >> 11), int(random() % 120) - 60));
    }
    return values;
}

// SQLite 3.40 (Debian 12) reads a decimal below about 1E-291 through two rounding
// steps and can land one unit in the last place off, whatever digits it is given;
// it does the same to the text of its own quote(). There the literal is held to
// being the correctly rounded decimal, and SQLite's reading to one unit.
constexpr double SQLiteExactReadingLimit = 1e-291;

// For finite doubles of the same sign, neighbouring values have neighbouring bit patterns, so the
// difference counts representable steps: 0.0 and the smallest subnormal have patterns 0 and 1 and
// are one apart. Across different signs the result means nothing.
qint64 UnitsApart(double a, double b)
{
    return std::abs(std::bit_cast<qint64>(a) - std::bit_cast<qint64>(b));
}

TEST(LiteralOracleTest, DoublesComeBackBitForBit)
{
    SQLiteOracle db;
    int readOneUnitOff = 0;
    for (const double value : GeneratedDoubles()) {
        const QString literal = FloatToSQLLiteral(value);
        const QByteArray latin1 = literal.toLatin1();
        double parsed = 0;
        std::from_chars(latin1.data(), latin1.data() + latin1.size(), parsed);
        // Comparing bits tells -0.0 from 0.0, which == would not. This check does not involve
        // SQLite, so it separates a wrong literal from an inexact reading of a right one.
        ASSERT_EQ(std::bit_cast<quint64>(parsed), std::bit_cast<quint64>(value))
            << literal.toStdString();

        const auto row = db.Query(QStringLiteral("select ") + literal);
        ASSERT_TRUE(row) << literal.toStdString() << ": " << db.LastError().toStdString();
        // A literal without a decimal point or exponent would come back as an integer here, even
        // with an equal value.
        ASSERT_EQ(row->Type, SQLITE_FLOAT) << literal.toStdString();
        // Zero lies below the limit but is still held to an exact match, sign included.
        if (std::fabs(value) >= SQLiteExactReadingLimit || value == 0) {
            EXPECT_EQ(std::bit_cast<quint64>(row->Real), std::bit_cast<quint64>(value))
                << literal.toStdString();
        } else {
            EXPECT_LE(UnitsApart(row->Real, value), 1) << literal.toStdString();
            // Adds 1 when the reading differs. The count only goes into the test report and does
            // not decide the outcome.
            readOneUnitOff += row->Real != value;
        }
    }
    RecordProperty("TinyValuesSQLiteReadOneUnitOff", readOneUnitOff);
}

TEST(LiteralOracleTest, NaNAndInfinitiesAreAcceptedBySQLite)
{
    SQLiteOracle db;
    const auto nan = db.Query("select " + FloatToSQLLiteral(std::nan("")));
    ASSERT_TRUE(nan);
    // SQLite has no NaN value, so null is what it can give back.
    EXPECT_EQ(nan->Type, SQLITE_NULL);
    for (const double infinity : {Inf, -Inf}) {
        const auto row = db.Query("select " + FloatToSQLLiteral(infinity));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->Type, SQLITE_FLOAT);
        // 9.0e+999 exceeds the range of a double, and SQLite reads it as infinity; the comparison
        // also checks the sign.
        EXPECT_EQ(row->Real, infinity);
    }
}

TEST(LiteralOracleTest, BytesAndTextsComeBackUnchanged)
{
    SQLiteOracle db;
    std::mt19937 random(77);
    // Pieces that could end or upset a string literal: quotes, backslashes, semicolons, line
    // breaks, and dashes that can pair up into a comment. The last entry lies outside the 16-bit
    // range and takes two QChars, which is why the pool holds strings and not characters.
    const QStringList pool{"a", "b", "'", "''", "\"", "\\", ";", "-", "\n", "\t", " ", "\u00e9",
                           "\u4e2d", "\U0001F600"};
    for (int i = 0; i < 1000; ++i) {
        // Lengths run from 0 to 39. The loop below sets every byte, zero bytes included, so the
        // array needs no initial value.
        QByteArray bytes(int(random() % 40), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random());
        // The Always form is needed because the length can be 0; the plain one would then write ''
        // and the type check for a blob would fail.
        const QString blob = BytesToBlobLiteralAlways(bytes);
        const auto row = db.Query(QStringLiteral("select ") + blob);
        ASSERT_TRUE(row) << blob.toStdString();
        EXPECT_EQ(row->Type, SQLITE_BLOB);
        EXPECT_EQ(row->Blob, bytes);
        // Reads the same literal with the library's own parser, so writer and reader are also held
        // to each other.
        EXPECT_EQ(SQLValueTextToBytes(blob), bytes);

        QString text;
        // The count, 0 to 11, is drawn once in the initialiser, so empty texts are covered too.
        for (int k = int(random() % 12); k > 0; --k)
            text += pool[qsizetype(random() % pool.size())];
        QString literal;
        ASSERT_TRUE(FieldToSQLLiteral(FakeField(Jorv::System::ftWideString, text), literal));
        const auto textRow = db.Query(QStringLiteral("select ") + literal);
        ASSERT_TRUE(textRow) << literal.toStdString();
        EXPECT_EQ(textRow->Type, SQLITE_TEXT);
        EXPECT_EQ(textRow->Text, text);
    }
}

} // namespace
