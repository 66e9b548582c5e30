/*
 * Pins down how the data set helpers read grouped numbers, unpack variants, pick field values and
 * condense text. The lenient float reader runs as a parameterised suite whose cases bring their
 * own separators; the other tests walk small tables or call a helper directly. In the number
 * tables nullopt stands for a refusal and is held against the Boolean the reader returns, so the
 * number itself is compared on success alone. The tests share no state: the field test builds and
 * opens its own data set from literal rows.
 */
#include "QtPrinters.h"

#include "Data/DataSetUtils.h"
#include "System/PlatformTestDataSet.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace Jorv::Data;
using Jorv::System::TFormatSettings;
using Jorv::System::Variant;
using namespace Qt::StringLiterals;

namespace {

// Starts from the invariant settings, so the locale of the machine running the tests cannot change
// a result.
TFormatSettings dataSetUtilsSettings(QChar thousands, QChar decimal)
{
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.ThousandSeparator = thousands;
    settings.DecimalSeparator = decimal;
    return settings;
}

struct DataSetUtilsNumberCase
{
    const char *name;
    QString text;
    QChar thousands;
    QChar decimal;
    std::optional<double> expected; // nullopt: refused
};

// GoogleTest finds this overload through the argument's namespace and prints the case name for a
// parameter, where it would otherwise dump raw bytes.
void PrintTo(const DataSetUtilsNumberCase &c, std::ostream *os)
{
    *os << c.name;
}

class DataSetUtilsLenientFloat : public testing::TestWithParam<DataSetUtilsNumberCase>
{};

TEST_P(DataSetUtilsLenientFloat, ReadsGroupedAndAccountingNumbers)
{
    const DataSetUtilsNumberCase &c = GetParam();
    // No case expects 99, so a reader that reports success without writing the value fails below.
    double value = 99;
    const bool read =
        TryStrToFloatLenient(c.text, value, dataSetUtilsSettings(c.thousands, c.decimal));
    ASSERT_EQ(read, c.expected.has_value()) << qPrintable(c.text);
    if (c.expected) {
        EXPECT_DOUBLE_EQ(value, *c.expected);
    }
}

// Group sizes matter before the decimal separator: 12,34.5 is refused for its two-digit group,
// while in 1.234,5 the comma follows the point and is dropped, giving 1.2345. With the separators
// swapped the same text reads as 1234.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataSetUtilsLenientFloat,
    testing::Values(
        DataSetUtilsNumberCase{"plain", u"12.5"_s, u',', u'.', 12.5},
        DataSetUtilsNumberCase{"grouped", u"1,234.5"_s, u',', u'.', 1234.5},
        DataSetUtilsNumberCase{"groupedNegative", u"-1,234,567.25"_s, u',', u'.', -1234567.25},
        DataSetUtilsNumberCase{"accounting", u"(1,234.5)"_s, u',', u'.', -1234.5},
        DataSetUtilsNumberCase{"accountingInteger", u"(12)"_s, u',', u'.', -12.0},
        DataSetUtilsNumberCase{"badGroup", u"12,34.5"_s, u',', u'.', std::nullopt},
        DataSetUtilsNumberCase{"separatorInFractionDropped", u"1.234,5"_s, u',', u'.', 1.2345},
        DataSetUtilsNumberCase{"letters", u"abc"_s, u',', u'.', std::nullopt},
        DataSetUtilsNumberCase{"openParenthesisOnly", u"(12"_s, u',', u'.', std::nullopt},
        DataSetUtilsNumberCase{"europeanGrouped", u"1.234,5"_s, u'.', u',', 1234.5},
        DataSetUtilsNumberCase{"europeanAccounting", u"(1.234.567,5)"_s, u'.', u',', -1234567.5}));

TEST(DataSetUtils, GroupedIntegersNeedGroupsOfThree)
{
    const TFormatSettings settings = dataSetUtilsSettings(u',', u'.');
    struct Case
    {
        QString text;
        std::optional<qint64> expected;
    };
    // The lowest qint64 has no positive counterpart, so 9,223,372,036,854,775,808 reads with a
    // minus sign and is refused without one. Leaving out the separators altogether is allowed.
    const Case cases[] = {
        {u"1,234"_s, 1234},
        {u"12,345,678"_s, 12345678},
        {u"1234"_s, 1234},
        {u"-9,223,372,036,854,775,808"_s, std::numeric_limits<qint64>::min()},
        {u"1,23"_s, std::nullopt},
        {u"12,34,567"_s, std::nullopt},
        {u"1,2345"_s, std::nullopt},
        {u"1,,234"_s, std::nullopt},
        {u"9,223,372,036,854,775,808"_s, std::nullopt}, // one past the range
    };
    for (const Case &c : cases) {
        qint64 value = 0;
        const bool read = TryStrToInt64Grouped(c.text, value, settings);
        EXPECT_EQ(read, c.expected.has_value()) << qPrintable(c.text);
        // The EXPECT above does not end the iteration, so both sides are checked before the
        // optional is dereferenced.
        if (read && c.expected) {
            EXPECT_EQ(value, *c.expected) << qPrintable(c.text);
        }
    }
}

TEST(DataSetUtils, VariantToArrayUnpacksOnlyArrays)
{
    EXPECT_TRUE(VariantToArray(Variant::Null()).isEmpty());
    // A single value that is not an array comes back as an array of one, while Null gives an empty
    // one.
    EXPECT_EQ(VariantToArray(Variant(5)), TVariantArray{Variant(5)});
    const TVariantArray three{Variant(1), Variant(u"b"_s), Variant::Null()};
    const TVariantArray items = VariantToArray(Variant::ArrayOf(three));
    // ASSERT stops the test here, since the lines below index up to element 2.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1], Variant(u"b"_s));
    EXPECT_TRUE(items[2].IsNull());
    // An array that starts above 0 gives its elements instead of raising at index 0.
    EXPECT_EQ(VariantToArray(Variant::ArrayOf({Variant(7), Variant(8)}, 1)),
              (TVariantArray{Variant(7), Variant(8)}));
}

TEST(DataSetUtils, FieldValuesFollowTheListOrderAndQuoting)
{
    PlatformTest::TTestRowsDataSet dataSet(
        {{u"id"_s, Jorv::System::ftInteger, 0}, {u"a;b"_s, Jorv::System::ftWideString, 10}},
        {{Variant(7), Variant(u"x"_s)}});
    dataSet.Open();
    // The quotes keep the semicolon inside the name a;b, and the blanks around the names are
    // ignored. The list names a;b first, so x comes before 7 although id is the first column.
    const TVariantArray values = GetFieldValuesArray(dataSet, u" \"a;b\" ; id"_s);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0], Variant(u"x"_s));
    EXPECT_EQ(values[1], Variant(7));
    EXPECT_TRUE(GetFieldValuesArray(dataSet, QString()).isEmpty());
    // One unknown name fails the whole call, even after id was found.
    EXPECT_THROW(GetFieldValuesArray(dataSet, u"id;nope"_s), Jorv::System::EDatabaseError);
}

TEST(DataSetUtils, LongestLineIsTheFirstOfTheLongest)
{
    EXPECT_EQ(LongestLine(u"ab\r\nabcd\nabcd"_s), u"abcd"_s);
    // A lone carriage return is a line break too; otherwise the answer would be the whole of xy,
    // the return and abc.
    EXPECT_EQ(LongestLine(u"xy\rabc\n"_s), u"abc"_s);
    EXPECT_EQ(LongestLine(u"no breaks"_s), u"no breaks"_s);
    EXPECT_EQ(LongestLine(QString()), QString());
    EXPECT_EQ(LongestLine(u"\r\n"_s), QString());
}

TEST(DataSetUtils, SingleLineSummaryCompactsAndCuts)
{
    struct Case
    {
        QString text;
        int max;
        QString expected;
    };
    // The points count towards the limit: at 10, twelve letters keep seven and gain three points.
    // A limit below three leaves room for points alone, cut to fit, and 0 means no limit while
    // blanks are still compacted.
    const Case cases[] = {
        {u"  a \r\n\t b   \n c  "_s, 10, u"a b c"_s},
        {u"abcdefghijkl"_s, 10, u"abcdefg..."_s},
        {u"abcdefghij"_s, 10, u"abcdefghij"_s},
        {u"abcdefghijkl"_s, 2, u".."_s},
        {u"abcdefghijkl"_s, 3, u"..."_s},
        // The cut lands after a blank: the blank goes before the points.
        {u"abc def ghijk"_s, 7, u"abc..."_s},
        {u"one line without doubles, however long it is"_s, 0, u"one line without doubles, however long it is"_s},
        {u"a  b\tc"_s, 0, u"a b c"_s},
        {u"   "_s, 5, QString()},
    };
    for (const Case &c : cases) {
        const QString summary = SingleLineSummary(c.text, c.max);
        EXPECT_EQ(summary, c.expected) << qPrintable(c.text) << " / " << c.max;
        // A limit of 0 means unlimited, so the length check would wrongly fail there.
        if (c.max > 0) {
            EXPECT_LE(summary.size(), c.max);
        }
    }
}

} // namespace
