/*
 * Checks the conversions between numbers and text: general, fixed, currency and pattern
 * formatting, and the reading of floats and integers. Large sets of doubles are compared with two
 * independent references, QString::number for the digits and the C library for the reading, while
 * tables of literal cases pin the edge cases. The parameterised tests change the default locale
 * and use the user settings; the other float and currency tests pass their settings explicitly and
 * so do not depend on the locale. The random generators have constant seeds, so a failing value
 * turns up again on the next run.
 */
#include "QtPrinters.h"

#include "System/Platform/Exception.h"
#include "System/Platform/NumberText.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <vector>

using namespace Jorv::System;

namespace {

// The C library's reading in the "C" locale, whatever the process's locale is.
double CLocaleStrtod(const QString &text)
{
    // Created once and kept for the whole run. strtod_l takes the locale as an argument, so the
    // process's own locale is left alone.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const QByteArray bytes = text.toLatin1();
    // With a null end pointer the reading stops silently at the first foreign character: "1,5"
    // would give 1. Callers therefore put the point back before they call this.
    return strtod_l(bytes.constData(), nullptr, c);
}

TFormatSettings CommaSettings()
{
    // Starts from a copy of the invariant settings, so that only the two separators differ from
    // them.
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    return s;
}

// Random finite doubles of either sign from 1e-6 to 1e14, so that the fixed format's
// 15 digits always hold the whole part.
class RandomDoubles
{
public:
    double Next()
    {
        // Mantissa and exponent are drawn separately to spread the values over all magnitudes; one
        // uniform draw up to 1e14 would hardly ever give a small number.
        const double mantissa = std::uniform_real_distribution<double>(1, 10)(m_random);
        const int exponent = std::uniform_int_distribution<int>(-6, 13)(m_random);
        const double value = mantissa * std::pow(10.0, exponent);
        return m_random() % 2 ? -value : value;
    }
    // Zero to ten decimals.
    int Decimals() { return int(m_random() % 11); }

private:
    std::mt19937_64 m_random{20240131};
};

// Sign and separator are ignored: "-0,00" passes and "-0,01" does not.
bool HasOnlyZeroDigits(const QString &text)
{
    for (const QChar c : text)
        if (c.isDigit() && c != u'0')
            return false;
    return true;
}

// Runs each test under the default locale a test sets, and restores the one before.
class NumberTextLocaleTest : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

private:
    // A default-constructed QLocale is the default locale of that moment. The fixture is
    // constructed before SetUp runs, so this still holds the earlier one.
    const QLocale m_savedLocale;
};

TEST_P(NumberTextLocaleTest, UsesTheDefaultLocalesDecimalSeparator)
{
    const QChar expected = QString::fromLatin1(GetParam()) == u"de_DE" ? u',' : u'.';
    EXPECT_EQ(TFormatSettings::User().DecimalSeparator, expected);
    // The general format writes no thousand separators: de_DE gives "1234,5" and not "1.234,5".
    EXPECT_EQ(FloatToStr(1234.5), QStringLiteral("1234") + expected + u'5');
}

// The fixed format's digits are QString::number's exact ones; only the separator is the
// locale's, and a value that rounds to zero loses its sign.
TEST_P(NumberTextLocaleTest, FixedFormatHasTheExactDigits)
{
    const QChar point = TFormatSettings::User().DecimalSeparator;
    RandomDoubles random;
    for (int i = 0; i < 3000; ++i) {
        const double x = random.Next();
        const int n = random.Decimals();
        // The 'f' format writes at most one point and no group separators, so the replacement
        // touches nothing else.
        QString expected = QString::number(x, 'f', n).replace(u'.', point);
        // QString::number keeps the sign of a value that rounds away, as in "-0.00" for -0.001
        // with two decimals, so the reference has to drop it.
        if (expected.startsWith(u'-') && HasOnlyZeroDigits(expected))
            expected.remove(0, 1);
        ASSERT_EQ(FloatToStrF(x, ffFixed, 15, n), expected) << x << " " << n;
    }
}

// The general text reads back as the C library reads the same digits, and 17 digits
// read back as the very value.
TEST_P(NumberTextLocaleTest, GeneralTextReadsBackAsTheCLibraryReadsIt)
{
    const QChar point = TFormatSettings::User().DecimalSeparator;
    RandomDoubles random;
    for (int i = 0; i < 3000; ++i) {
        // The extra factor runs from 1e-20 to 1e20, which stretches the range to about 1e-26 to
        // 1e34 and brings in the exponent form at both ends.
        const double x = random.Next() * std::pow(10.0, int(i % 41) - 20);
        const QString text = FloatToStr(x);
        // The default text may carry fewer digits than x needs, so x itself is not expected back,
        // only the same reading from both sides.
        ASSERT_EQ(StrToFloat(text), CLocaleStrtod(QString(text).replace(point, u'.')))
            << text.toStdString();
        // Seventeen significant digits are enough to tell any two doubles apart, so here the value
        // itself must return.
        const QString exact = FloatToStrF(x, ffGeneral, 17, 0);
        ASSERT_EQ(StrToFloat(exact), x) << exact.toStdString();
        ASSERT_EQ(CLocaleStrtod(QString(exact).replace(point, u'.')), x) << exact.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberTextLocaleTest, testing::Values("C", "de_DE"),
                         [](const auto &info) { return std::string(info.param); });

TEST(NumberTextTest, GeneralFormat)
{
    const TFormatSettings &c = TFormatSettings::Invariant();
    EXPECT_EQ(FloatToStr(0.0001, c), QStringLiteral("0.0001"));
    // One more zero than in the case above makes the text change to the exponent form.
    EXPECT_EQ(FloatToStr(0.00001, c), QStringLiteral("1E-5"));
    EXPECT_EQ(FloatToStr(1e20, c), QStringLiteral("1E20"));
    EXPECT_EQ(FloatToStr(-2.5, CommaSettings()), QStringLiteral("-2,5"));
    // The digit count is the least number of exponent digits.
    EXPECT_EQ(FloatToStrF(1.5e-7, ffGeneral, 15, 3, c), QStringLiteral("1.5E-007"));
    EXPECT_EQ(FloatToStrF(2.0 / 3, ffGeneral, 4, 0, c), QStringLiteral("0.6667"));
    // Seventeen digits show that the double is not exactly 0.1, which the shorter default text
    // hides.
    EXPECT_EQ(FloatToStrF(0.1, ffGeneral, 17, 0, c), QStringLiteral("0.10000000000000001"));
    // Five whole digits do not fit a precision of three, so the exponent form takes over, with the
    // digits rounded to 1.23.
    EXPECT_EQ(FloatToStrF(12345, ffGeneral, 3, 0, c), QStringLiteral("1.23E4"));
}

// The general text's digits are those of QString::number's exact rounding, also for
// values whose shortest reading-back text is short (prices, quarters, whole numbers),
// near powers of ten, and a tie that only an exact rounding breaks away from zero.
TEST(NumberTextTest, GeneralDigitsAreTheExactRounding)
{
    std::mt19937_64 random(7);
    std::vector<double> values = {1000000000000005.0, 0.125, 2.5, 1e15, 999999999999999.0,
                                  9.999999999999999e14, 0.30000000000000004, 1.0 / 3,
                                  5e-324, 1.7976931348623157e308, 123456789012345.6};
    for (int k = 1; k < 3000; ++k) {
        // Quarters are exact in binary and so give true ties when digits are cut, such as 2.5 at
        // one digit. The hundredths below are mostly inexact and fall just beside a tie.
        values.push_back(k * 0.25);
        values.push_back(k / 100.0);
        values.push_back(double(random() % 100000000) / 1000);
        // The mask clears the sign bit and the lowest exponent bit. An exponent field of all ones,
        // which means infinity or NaN, cannot occur then, so every pattern is a finite number.
        const std::uint64_t bits = random() & 0x7FEFFFFFFFFFFFFFull;
        double any;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    // Up to 15 digits a decimal reads back to a double that prints as the same digits,
    // so comparing the printed digits of both readings compares the digits themselves.
    for (const int precision : {1, 6, 15})
        for (const double x : values) {
            // The 'e' format counts the digits after the point, hence one less than the precision:
            // 15 significant digits are asked for as 14.
            const QString exact = QString::number(x, 'e', precision - 1);
            // The largest double, about 1.8e308, becomes 2e+308 at one digit, which reads as
            // infinity.
            if (std::isinf(CLocaleStrtod(exact)))
                continue; // rounded past the largest double: no reading to compare
            const QString text = FloatToStrF(x, ffGeneral, precision, 0, TFormatSettings::Invariant());
            // The text may be in plain or exponent form; printing its reading once more brings
            // both to the same shape.
            ASSERT_EQ(QString::number(CLocaleStrtod(text), 'e', precision - 1), exact)
                << x << " " << precision << " " << text.toStdString();
        }
}

TEST(NumberTextTest, FixedAndCurrencyFormats)
{
    TFormatSettings euro = CommaSettings();
    euro.CurrencyString = QStringLiteral("EUR");
    // As the results below show, 3 puts the symbol behind the amount after a space, and 8 does the
    // same with a leading minus.
    euro.CurrencyFormat = 3;
    euro.NegCurrFormat = 8;
    EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 15, 2, euro), QStringLiteral("0,00"));
    // An exact tie goes away from zero; rounding half to even would give 2.
    EXPECT_EQ(FloatToStrF(2.5, ffFixed, 15, 0, euro), QStringLiteral("3"));
    EXPECT_EQ(FloatToStrF(1234567.891, ffCurrency, 15, 2, euro),
              QStringLiteral("1.234.567,89 EUR"));
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, euro), QStringLiteral("-1.234,50 EUR"));
    // With 0 in both fields the symbol stands directly before the amount, and parentheses replace
    // the minus.
    euro.NegCurrFormat = 0;
    euro.CurrencyFormat = 0;
    EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 0, euro), QStringLiteral("(EUR5)"));
    // More whole digits than the precision: the general format.
    EXPECT_EQ(FloatToStrF(1e16, ffFixed, 15, 2, euro), QStringLiteral("1E16"));
    EXPECT_EQ(FloatToStrF(std::nan(""), ffCurrency, 15, 2, euro), QStringLiteral("NAN"));
}

TEST(NumberTextTest, FormatStrings)
{
    const TFormatSettings &c = TFormatSettings::Invariant();
    // The section is chosen after rounding: 0.001 under "0.00" becomes zero and so takes the third
    // section. An empty second section falls back to the first with a minus, as "0.00;;zero" shows
    // for -3. "E-0" writes only a negative exponent sign, so 125 gives "1.3E2", and an empty
    // pattern gives the general format.
    const struct
    {
        const char *format;
        double value;
        const char *text;
    } cases[] = {
        {"0.0", 1.25, "1.3"},
        {"0.0", 1536.0 / 1024, "1.5"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -0.5, "-0.50"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1.5"},
        {"#.##", 0.5, ".5"},
        {"#", 0, ""},
        {"000", 7, "007"},
        {"0", -0.4, "0"},
        {"\"$\"0.00", 3, "$3.00"},
        {"0.00 'MB'", 2.345, "2.35 MB"},
        {"0.00;(0.00)", -2, "(2.00)"},
        {"0.00;(0.00);zero", 0.001, "zero"},
        {"0.00;;zero", -3, "-3.00"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.0E-0", 0.000125, "1.3E-4"},
        {"0.0E-0", 125, "1.3E2"},
        {"00.0e+0", 0, "00.0e+0"},
        {"", 0.1, "0.1"},
    };
    for (const auto &t : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(t.format), t.value, c),
                  QString::fromLatin1(t.text))
            << t.format << " " << t.value;
    // Comma and point in a pattern are fixed symbols; the settings decide which characters are
    // written for them.
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.0"), 1234.5, CommaSettings()),
              QStringLiteral("1.234,5"));
}

TEST(NumberTextTest, CurrencyTextIsExact)
{
    const TFormatSettings &c = TFormatSettings::Invariant();
    // The scaled integer counts ten-thousandths, so 15000 is 1.5. Trailing zeros are dropped, and
    // with them the separator when nothing follows it, as for 120000.
    EXPECT_EQ(CurrToStr(TCurrency::FromScaled(15000), c), QStringLiteral("1.5"));
    EXPECT_EQ(CurrToStr(TCurrency::FromScaled(-1), c), QStringLiteral("-0.0001"));
    EXPECT_EQ(CurrToStr(TCurrency::FromScaled(120000), CommaSettings()), QStringLiteral("12"));
    // The magnitude of the smallest qint64 does not fit a qint64, and a double could not hold its
    // 19 digits, so neither plain negation nor floating point would give this text.
    EXPECT_EQ(CurrToStr(TCurrency::FromScaled(std::numeric_limits<qint64>::min()), c),
              QStringLiteral("-922337203685477.5808"));
    EXPECT_EQ(CurrToStr(TCurrency::FromScaled(std::numeric_limits<qint64>::max()), c),
              QStringLiteral("922337203685477.5807"));
}

TEST(NumberTextTest, FloatReading)
{
    const TFormatSettings &c = TFormatSettings::Invariant();
    // Spaces around the number are accepted, spaces inside it are not. A value too small reads as
    // zero, while one too large is refused. Hexadecimal, "INF" and grouped digits are refused as
    // well.
    const struct
    {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {" 1.5 ", true, 1.5}, {"+.5", true, 0.5},  {"5.", true, 5},     {"-2.5E-3", true, -0.0025},
        {"1e+2", true, 100},  {"1e-999", true, 0}, {"1e999", false, 0}, {"1,5", false, 0},
        {"1,000", false, 0},  {"", false, 0},      {".", false, 0},     {"1e", false, 0},
        {"1e+", false, 0},    {"0x10", false, 0},  {"INF", false, 0},   {"1.5x", false, 0},
        {"1 5", false, 0},    {"--1", false, 0},
    };
    for (const auto &t : cases) {
        double value = -1;
        EXPECT_EQ(TryStrToFloat(QString::fromLatin1(t.text), value, c), t.ok) << t.text;
        // The value is compared only after a success; what a refused text leaves in it is not
        // tested.
        if (t.ok) {
            EXPECT_EQ(value, t.value) << t.text;
        }
    }
    double value = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,5"), value, CommaSettings()));
    EXPECT_EQ(value, 1.5);
    // With a decimal comma the point is the thousand separator, and reading accepts no grouping.
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.5"), value, CommaSettings()));
    EXPECT_THROW(StrToFloat(QStringLiteral("abc"), c), EConvertError);
}

TEST(NumberTextTest, IntegerReading)
{
    constexpr qint64 Min = std::numeric_limits<qint64>::min();
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    // Hexadecimal digits fill the 64 bits as a pattern, so sixteen F's read as -1 and a
    // seventeenth digit is refused. Decimal text must lie within the signed range, where one step
    // beyond either end fails. A leading space is accepted and a trailing one is not.
    const struct
    {
        const char *text;
        bool ok;
        qint64 value;
    } cases[] = {
        {"$1F", true, 31},
        {"x1F", true, 31},
        {"X1f", true, 31},
        {"0x1F", true, 31},
        {"0X1F", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFFFFFFFFFF", true, -1},
        {"$10000000000000000", false, 0},
        {" 12", true, 12},
        {"+12", true, 12},
        {"12 ", false, 0},
        {"9223372036854775807", true, Max},
        {"9223372036854775808", false, 0},
        {"-9223372036854775808", true, Min},
        {"-9223372036854775809", false, 0},
        {"0", true, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"1,000", false, 0},
    };
    for (const auto &t : cases) {
        qint64 value = -7;
        EXPECT_EQ(TryStrToInt64(QString::fromLatin1(t.text), value), t.ok) << t.text;
        if (t.ok) {
            EXPECT_EQ(value, t.value) << t.text;
        }
    }
    // The throwing form turns the same refusal into an exception.
    EXPECT_THROW(StrToInt64(QStringLiteral("9223372036854775808")), EConvertError);
}

} // namespace
