/*
 * Checks Format and TryFormat in three ways: against Python's answers, against fixed texts for
 * forms Python lacks or writes differently, and against the errors that bad input must raise. The
 * Python part rests on one table, which supplies both the parameters of the test and the script
 * that computes the expected texts. That script runs once, on first use, and the case name links
 * each answer to its test. Without a working python3 those tests fail rather than skip.
 */
#include "System/Platform/Exception.h"
#include "System/Platform/Format.h"

#include "ProgramRun.h"

#include <QJsonObject>
#include <QJsonDocument>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

struct TFormatOracleCase
{
    // Serves as the test's name suffix and as the key of Python's answer, so it must be unique and
    // made of ASCII letters, digits and underscores.
    const char *name;
    const char *format;
    // The type held by each QVariant matters: -1 as an int gives 4294967295 under %u, while -2 as
    // a qlonglong wraps at 64 bits and gives 18446744073709551614.
    QVariantList args;
    // Python's answer for the same forms (upper-case hexadecimal, the decimals that
    // the run-time library's forms default to made explicit).
    const char *python;
};

void PrintTo(const TFormatOracleCase &c, std::ostream *os)
{
    *os << c.name;
}

// A star takes its number from the arguments just before the value. In "star_width_and_precision"
// 5 and 3 give "    3", 4 and 3 give "3   ", 3 and 2.5 give "2.500", and the width -4 aligns left
// like a minus flag, giving "3   ".
const TFormatOracleCase FormatOracleCases[] = {
    {"texts_widths_cut", "[%s|%5s|%-5s|%.2s]", {"ab", "ab", "ab", "abc"},
     "'[%s|%5s|%-5s|%.2s]' % ('ab','ab','ab','abc')"},
    {"integers_widths_least_digits", "%d %5d %-5d| %.3d %5.3d %.3d", {-42, 42, 42, -5, 7, 1234},
     "'%d %5d %-5d| %.3d %5.3d %.3d' % (-42,42,42,-5,7,1234)"},
    {"int64_extremes", "%d %d", {qlonglong(INT64_MIN), qlonglong(INT64_MAX)},
     "'%d %d' % (-2**63, 2**63-1)"},
    {"unsigned_of_negative_int", "%u", {-1}, "'%d' % (2**32-1)"},
    {"unsigned_of_negative_int64", "%u", {qlonglong(-2)}, "'%d' % (2**64-2)"},
    {"uint64_above_int64", "%d", {qulonglong(UINT64_MAX)}, "'%d' % (2**64-1)"},
    {"hex_upper_least_digits", "%x %.4x %8x", {255, 255, 48879}, "'%X %.4X %8X' % (255,255,48879)"},
    {"hex_of_negative_int", "%x", {-1}, "'%X' % (2**32-1)"},
    {"fixed_default_two_decimals", "%f %.3f %.0f %f", {1234.5678, 2.5, 7.25, -0.5},
     "'%.2f %.3f %.0f %.2f' % (1234.5678, 2.5, 7.25, -0.5)"},
    {"general_shortest", "%g|%g|%g|%.3g", {1234.5, 0.0001, -2.5, 3.14159},
     "'%.15G|%.15G|%.15G|%.3G' % (1234.5, 0.0001, -2.5, 3.14159)"},
    {"number_thousands", "%n|%n|%.0n|%n", {1234567.891, -1234.5, 999.0, -123.0},
     "'{:,.2f}|{:,.2f}|{:,.0f}|{:,.2f}'.format(1234567.891, -1234.5, 999.0, -123.0)"},
    {"star_width_and_precision", "[%*d|%-*d|%.*f|%*d]", {5, 3, 4, 3, 3, 2.5, -4, 3},
     "'[%*d|%-*d|%.*f|%*d]' % (5,3,4,3,3,2.5,-4,3)"},
    {"percent_and_upper_case_forms", "100%% %S %D", {"x", 5}, "'100%% %s %d' % ('x',5)"},
};

class FormatOracleTest : public testing::TestWithParam<TFormatOracleCase>
{
public:
    // Python's answers for every case by its name, from one run.
    static QJsonObject PythonAnswers()
    {
        static const QJsonObject answers = [] {
            QString script = QStringLiteral("import json\nprint(json.dumps({");
            for (const TFormatOracleCase &c : FormatOracleCases)
                script += QStringLiteral("'%1': %2,").arg(QString::fromUtf8(c.name),
                                                         QString::fromUtf8(c.python));
            script += QStringLiteral("}))\n");
            const TProgramRun run = ::RunProgram(QStringLiteral("python3"), {"-c", script});
            // Output that is no JSON becomes an empty object, and each case then fails at its
            // isString check. As all expressions share one script, a single one that raises in
            // Python leaves every case without an answer.
            return QJsonDocument::fromJson(run.Output).object();
        }();
        return answers;
    }
};

TEST_P(FormatOracleTest, AgreesWithPython)
{
    const TFormatOracleCase &c = GetParam();
    const QJsonValue answer = PythonAnswers().value(QString::fromUtf8(c.name));
    ASSERT_TRUE(answer.isString()) << "python3 did not answer";
    EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args, TFormatSettings::Invariant()),
              answer.toString());
}

INSTANTIATE_TEST_SUITE_P(Forms, FormatOracleTest, testing::ValuesIn(FormatOracleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Forms that Python writes otherwise (index forms, three exponent digits, money,
// pointers) or does not have.
TEST(FormatTest, RunTimeLibraryFormsWithoutPythonCounterpart)
{
    TFormatSettings money = TFormatSettings::Invariant();
    money.CurrencyString = QStringLiteral("$");
    money.CurrencyFormat = 0;
    money.NegCurrFormat = 1;
    // An index moves the position from which later forms go on: in "%1:s %0:s %s" the last form
    // follows index 0 and takes argument 1, hence "b a b". The precision of %e counts all
    // significant digits, so -0.000125 with 3 gives -1.25E-004. Arguments left over are ignored.
    const struct
    {
        const char *format;
        QVariantList args;
        const char *expected;
    } cases[] = {
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%0:s-%0:s-%3:-3d|", {"x", 1, 2, 9}, "x-x-9  |"},
        {"%e|%.3e|%e", {1234.5, -0.000125, 0.0}, "1.23450000000000E+003|-1.25E-004|0.00000000000000E+000"},
        {"%m|%m|%.0m", {1234.5, -2.0, 3.4}, "$1,234.50|-$2.00|$3"},
        {"%p", {QVariant::fromValue(static_cast<void *>(nullptr))}, "0000000000000000"},
        {"%p", {QVariant::fromValue(reinterpret_cast<void *>(quintptr(0xBEEF)))},
         "000000000000BEEF"},
        {"%s%s", {QChar(u'é'), QByteArray("\xC3\xBC")}, "éü"},
        {"%s", {"a", "left over"}, "a"},
        // A negative value that rounds to zero loses its sign (Python keeps "-0.00").
        {"%f|%.1n", {-0.001, -0.04}, "0.00|0.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args, money), QString::fromUtf8(c.expected))
            << c.format;
}

// A form without its argument, or with one of another kind, must never read what is
// not there: it raises, naming the format, and TryFormat leaves the result alone.
TEST(FormatTest, MismatchRaisesNamingTheFormat)
{
    // There are two messages: one for an argument that is not there, one for a malformed form or a
    // wrong kind. Indexes start at 0, so %2:s needs three arguments. Kinds are not converted: the
    // text "7" does not do for %d, nor the integer 42 for %f or %s.
    const struct
    {
        const char *format;
        QVariantList args;
        const char *message;
    } cases[] = {
        {"%s and %s", {"one"}, "No argument for format '%s and %s'"},
        {"%2:s", {"a", "b"}, "No argument for format '%2:s'"},
        {"%*d", {}, "No argument for format '%*d'"},
        {"%d", {"7"}, "Format '%d' invalid or incompatible with argument"},
        {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        {"%d", {true}, "Format '%d' invalid or incompatible with argument"},
        {"%s", {42}, "Format '%s' invalid or incompatible with argument"},
        {"%f", {42}, "Format '%f' invalid or incompatible with argument"},
        {"%x", {"ff"}, "Format '%x' invalid or incompatible with argument"},
        {"%p", {42}, "Format '%p' invalid or incompatible with argument"},
        {"%*d", {"5", 1}, "Format '%*d' invalid or incompatible with argument"},
        {"%k", {1}, "Format '%k' invalid or incompatible with argument"},
        {"ends with %", {}, "Format 'ends with %' invalid or incompatible with argument"},
        {"%5.", {1}, "Format '%5.' invalid or incompatible with argument"},
    };
    for (const auto &c : cases) {
        const QString format = QString::fromUtf8(c.format);
        try {
            Format(format, c.args);
            // Reached only if Format returned; an exception of another type passes the handler
            // below and fails the test as well.
            ADD_FAILURE() << c.format << " formatted";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        QString result = QStringLiteral("untouched");
        EXPECT_FALSE(TryFormat(format, c.args, result)) << c.format;
        EXPECT_EQ(result, QStringLiteral("untouched"));
    }
}

} // namespace
