#include "QtPrinters.h"

#include "Data/SQLite3/ValueInfo.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

using Jorv::SQLite3::FloatToRoundTripStr;

namespace {

// The judges: the C library's strtod and printf in the "C" locale, and the shortest
// form of std::to_chars.
class TCLocale
{
public:
    TCLocale() : m_locale(newlocale(LC_ALL_MASK, "C", locale_t(0))) {}
    ~TCLocale() { freelocale(m_locale); }
    TCLocale(const TCLocale &) = delete;
    TCLocale &operator=(const TCLocale &) = delete;

    // The value, or nothing when text is left over.
    std::optional<double> StrToD(const std::string &Text) const
    {
        char *end = nullptr;
        const double value = strtod_l(Text.c_str(), &end, m_locale);
        if (end != Text.c_str() + Text.size())
            return std::nullopt;
        return value;
    }

    // printf's %.*e.
    std::string Exponent(double X, int DigitsAfterPoint) const
    {
        const locale_t previous = uselocale(m_locale);
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", DigitsAfterPoint, X);
        uselocale(previous);
        return text;
    }

private:
    locale_t m_locale;
};

// A number's significant digits without leading or trailing zeros and the decimal
// exponent of its first digit: 0.00120 and 1.2e-3 both give "12" and -3; zero gives
// "0" and 0.
struct TDecimalForm
{
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;

    bool operator==(const TDecimalForm &) const = default;
};

std::ostream &operator<<(std::ostream &os, const TDecimalForm &d)
{
    return os << (d.Negative ? "-" : "") << d.Digits << " e" << d.Exponent;
}

// Reads [-]digits[.digits][(e|E)[+|-]digits].
TDecimalForm DecimalForm(const std::string &Text)
{
    TDecimalForm d;
    std::size_t i = 0;
    if (i < Text.size() && Text[i] == '-') {
        d.Negative = true;
        ++i;
    }
    std::string digits;
    int pointAt = -1;
    for (; i < Text.size() && Text[i] != 'e' && Text[i] != 'E'; ++i) {
        if (Text[i] == '.')
            pointAt = int(digits.size());
        else
            digits += Text[i];
    }
    if (pointAt < 0)
        pointAt = int(digits.size());
    int exponent = 0;
    if (i < Text.size()) {
        const char *from = Text.data() + i + 1;
        if (*from == '+')
            ++from;
        std::from_chars(from, Text.data() + Text.size(), exponent);
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.Digits = "0";
        return d;
    }
    d.Exponent = exponent + pointAt - 1 - int(first);
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    d.Digits = digits;
    return d;
}

TDecimalForm ShortestForm(double X)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, X, std::chars_format::scientific);
    return DecimalForm(std::string(text, result.ptr));
}

std::string RoundTripText(double X)
{
    return FloatToRoundTripStr(X).toStdString();
}

quint64 BitsOf(double X)
{
    return std::bit_cast<quint64>(X);
}

#ifdef STELVANE_SANITIZED
constexpr int RandomValues = 100'000;
#else
constexpr int RandomValues = 1'000'000;
#endif

TEST(FloatToRoundTripStrTest, ReadsBackAndIsTheShortestForm)
{
    const TCLocale c;
    std::mt19937_64 random(20240521);
    int checked = 0;
    while (checked < RandomValues) {
        const double x = std::bit_cast<double>(random());
        if (!std::isfinite(x) || !std::isnormal(x))
            continue; // subnormals have a test of their own
        ++checked;
        const std::string text = RoundTripText(x);
        const std::optional<double> back = c.StrToD(text);
        ASSERT_TRUE(back && BitsOf(*back) == BitsOf(x))
            << text << " does not read back as " << ShortestForm(x);
        ASSERT_EQ(DecimalForm(text), ShortestForm(x)) << text;
    }
}

// The text of the first of 15, 16 and 17 digits that reads back, as printf writes it.
TDecimalForm FirstPrintfFormThatReadsBack(const TCLocale &C, double X)
{
    for (int precision = 15; precision < 17; ++precision) {
        const std::string text = C.Exponent(X, precision - 1);
        if (const auto back = C.StrToD(text); back && BitsOf(*back) == BitsOf(X))
            return DecimalForm(text);
    }
    return DecimalForm(C.Exponent(X, 16));
}

// Where the 15 or 16 digits nearest to the value do not read back although fewer digits
// do, the text takes the next precision and is longer than the shortest form. That
// happens below the normal range, where a double holds fewer digits (the smallest
// subnormal reads back from "5e-324"), and at powers of two, below which the doubles lie
// closer together than above.
TEST(FloatToRoundTripStrTest, TakesTheFirstPrecisionThatReadsBackWhereShorterFormsExist)
{
    const TCLocale c;
    std::vector<double> values;
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i)
        values.push_back(std::bit_cast<double>(random() & ((quint64(1) << 52) - 1)));
    for (int exponent = -1074; exponent <= 1023; ++exponent)
        values.push_back(std::ldexp(1.0, exponent));
    for (const double x : values) {
        const std::string text = RoundTripText(x);
        const std::optional<double> back = c.StrToD(text);
        ASSERT_TRUE(back && BitsOf(*back) == BitsOf(x)) << text;
        ASSERT_EQ(DecimalForm(text), FirstPrintfFormThatReadsBack(c, x)) << text;
    }
    EXPECT_EQ(RoundTripText(std::numeric_limits<double>::denorm_min()),
              "4.94065645841247E-324");
    EXPECT_EQ(ShortestForm(std::numeric_limits<double>::denorm_min()).Digits, "5");
    EXPECT_EQ(RoundTripText(std::ldexp(1.0, -1017)), "7.1202363472230444E-307");
    EXPECT_EQ(ShortestForm(std::ldexp(1.0, -1017)).Digits, "7120236347223045");
}

TEST(FloatToRoundTripStrTest, WritesFixedPointFrom1EMinus7To1E18)
{
    const struct
    {
        double X;
        const char *Text;
    } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {2.0 / 3, "0.6666666666666666"},
        {100, "100"},
        {1e17, "100000000000000000"},
        {1e18, "1E18"},
        {123456789012345678.0, "123456789012345680"},
        {1e-7, "0.0000001"},
        {1.5e-7, "0.00000015"},
        {1e-8, "1E-8"},
        {-1.2345e-10, "-1.2345E-10"},
        {-2.5, "-2.5"},
        {123456789.125, "123456789.125"},
        {0, "0"},
        {-0.0, "-0"},
        {1e20, "1E20"},
        {9223372036854775808.0, "9.223372036854776E18"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
        {std::numeric_limits<double>::min(), "2.2250738585072014E-308"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    const TCLocale c;
    for (const auto &t : cases) {
        EXPECT_EQ(RoundTripText(t.X), t.Text);
        const std::optional<double> back = c.StrToD(t.Text);
        ASSERT_TRUE(back) << t.Text;
        if (!std::isnan(t.X)) {
            EXPECT_EQ(BitsOf(*back), BitsOf(t.X)) << t.Text;
        }
    }
}

} // namespace
