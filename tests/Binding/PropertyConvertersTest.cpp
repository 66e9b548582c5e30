/*
 * Checks the conversion between property types, one table row per pair of types. Each row prepares
 * two views, binds a property of the first to one of the second and compares the resulting value
 * and the number of setter calls. The copy happens inside Add, so no change event takes part. Rows
 * that expect no write show what counts as equal for a pair, which may be looser than strict
 * equality. A last test covers a text that cannot be converted.
 */
#include "QtPrinters.h"
#include "PropertyBindingTestObjects.h"

#include "Binding/Properties.h"
#include "System/Platform/Exception.h"

#include <QVariant>

#include <gtest/gtest.h>

using namespace Jorv::Binding;
using namespace PropertyBindingTest;

namespace {

// Each case binds one property of a view to one of another view, so the converter the
// registry picks for the pair does the copy; the target's setter calls are counted, as
// an equal value must not be written.
struct PropertyConverterCase
{
    const char *name;
    const char *sourceProperty;
    QVariant sourceValue;
    const char *targetProperty;
    QVariant targetValue; // before the binding
    QVariant expected;
    // Setter calls that the binding makes on the target: 1 for a copied value, 0 when both sides
    // already count as equal.
    int writes;
};

class PropertyConvertersTest : public testing::TestWithParam<PropertyConverterCase>
{};

// Returns void because ASSERT_TRUE needs that; a failure leaves only this helper, and the calling
// test runs on. setProperty also returns false for a name the class does not declare, so a
// misspelt row is noticed.
void propertyConvertersSet(QObject &object, const char *name, const QVariant &value)
{
    ASSERT_TRUE(object.setProperty(name, value)) << name;
}

TEST_P(PropertyConvertersTest, CopiesThroughTheConverterOfThePair)
{
    const PropertyConverterCase &c = GetParam();
    TBoundView source;
    TBoundView target;
    propertyConvertersSet(source, c.sourceProperty, c.sourceValue);
    propertyConvertersSet(target, c.targetProperty, c.targetValue);
    // Setting the start value has already counted one setter call.
    target.Writes = 0;

    TPropertyBinding binding;
    binding.Add(&source, QString::fromLatin1(c.sourceProperty), &target,
                QString::fromLatin1(c.targetProperty));

    EXPECT_EQ(target.property(c.targetProperty), c.expected);
    EXPECT_EQ(target.Writes, c.writes);
}

// Only its address matters, as the reference to be copied.
TBoundSample propertyConvertersSample;

// fromValue keeps the enumeration's own type in the variant instead of a plain int.
QVariant propertyConvertersKind(TBoundView::TBoundKind value)
{
    return QVariant::fromValue(value);
}

QVariant propertyConvertersOptions(TBoundView::TBoundOptions value)
{
    return QVariant::fromValue(value);
}

// The typed parameter turns nullptr into a null IBoundSample pointer, so the variant holds the
// property's type in that case too.
QVariant propertyConvertersSampleRef(IBoundSample *value)
{
    return QVariant::fromValue(value);
}

const QStringList propertyConvertersAB{QStringLiteral("a"), QStringLiteral("b")};

// Flags travel as their bits: boBold and boUnderline give 1 + 4 = 5, and 6 = 2 + 4 comes back as
// boItalic and boUnderline. List texts are joined with "\r\n", so "a" and an empty item give
// "a\r\n", while splitting accepts "\n" as well. Trailing blanks and a trailing empty item do not
// make two lists differ, so "a", "b  ", "" leaves "a", "b" unwritten.
INSTANTIATE_TEST_SUITE_P(
    PropertyBinding, PropertyConvertersTest,
    testing::Values(
        PropertyConverterCase{"EnumerationToInteger", "Kind", propertyConvertersKind(TBoundView::bkIndex), "Number",
                              0, 3, 1},
        PropertyConverterCase{"IntegerToEnumeration", "Number", 2, "Kind",
                              propertyConvertersKind(TBoundView::bkNone), propertyConvertersKind(TBoundView::bkView), 1},
        PropertyConverterCase{"EqualOrdinalNotWritten", "Kind", propertyConvertersKind(TBoundView::bkTable),
                              "Number", 1, 1, 0},
        PropertyConverterCase{"SetToInteger", "Options",
                              propertyConvertersOptions(TBoundView::boBold | TBoundView::boUnderline), "Number", 0,
                              5, 1},
        PropertyConverterCase{"IntegerToSet", "Number", 6, "Options", propertyConvertersOptions({}),
                              propertyConvertersOptions(TBoundView::boItalic | TBoundView::boUnderline), 1},
        PropertyConverterCase{"StringListsCopied", "Lines", propertyConvertersAB, "Lines",
                              QStringList{QStringLiteral("x")}, propertyConvertersAB, 1},
        PropertyConverterCase{"StringListsDifferingInTrailingBlanksLeftAlone", "Lines",
                              QStringList{QStringLiteral("a"), QStringLiteral("b  "), QString()},
                              "Lines", propertyConvertersAB, propertyConvertersAB, 0},
        PropertyConverterCase{"StringListToStringDropsOneTrailingLineBreak", "Lines",
                              QStringList{QStringLiteral("a"), QString()}, "Text", QString(),
                              QStringLiteral("a\r\n"), 1},
        PropertyConverterCase{"StringToStringListSplitsLines", "Text",
                              QStringLiteral("x\r\ny\nz"), "Lines", QStringList(),
                              QStringList{QStringLiteral("x"), QStringLiteral("y"),
                                          QStringLiteral("z")},
                              1},
        PropertyConverterCase{"StringEqualToListTextLeftAlone", "Text", QStringLiteral("a\r\nb"),
                              "Lines", propertyConvertersAB, propertyConvertersAB, 0},
        PropertyConverterCase{"EnumerationToStringByName", "Kind", propertyConvertersKind(TBoundView::bkView),
                              "Text", QString(), QStringLiteral("bkView"), 1},
        PropertyConverterCase{"StringToEnumerationByName", "Text", QStringLiteral("bkIndex"),
                              "Kind", propertyConvertersKind(TBoundView::bkNone), propertyConvertersKind(TBoundView::bkIndex), 1},
        PropertyConverterCase{"SetToStringByNames", "Options",
                              propertyConvertersOptions(TBoundView::boBold | TBoundView::boItalic), "Text",
                              QString(), QStringLiteral("boBold|boItalic"), 1},
        PropertyConverterCase{"IntegerToString", "Number", 42, "Text", QString(),
                              QStringLiteral("42"), 1},
        PropertyConverterCase{"StringToIntegerEqualNotWritten", "Text", QStringLiteral("42"),
                              "Number", 42, 42, 0},
        PropertyConverterCase{"InterfaceReference", "Sample", propertyConvertersSampleRef(&propertyConvertersSample),
                              "Sample", propertyConvertersSampleRef(nullptr), propertyConvertersSampleRef(&propertyConvertersSample), 1}),
    [](const testing::TestParamInfo<PropertyConverterCase> &info) {
        // GoogleTest needs names that are unique in the suite and hold only letters, digits and
        // underscores.
        return std::string(info.param.name);
    });

// A text that does not fit the target's type reaches the caller of the update.
TEST(PropertyConvertersTest, TextThatDoesNotFitRaises)
{
    TBoundView source;
    TBoundView target;
    source.SetText(QStringLiteral("twelve"));
    TPropertyBinding binding;
    try {
        // The first copy is made inside Add, so the conversion error comes out of this call.
        binding.Add(&source, QStringLiteral("Text"), &target, QStringLiteral("Number"));
        FAIL() << "nothing raised";
    } catch (const Jorv::System::EConvertError &e) {
        // Only the start of the text is compared; whatever follows the class name is left open.
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("\"twelve\" does not fit property Number (int) of class TBoundView")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(target.Number(), 0);
}

} // namespace
