/*
 * Pins down the rules of the variant type for arithmetic, logic, comparison, conversion and
 * arrays, along with the byte order and text form of GUIDs. Two tables carry most of the operator
 * rules: rows of the first hold a computation with the kind and value it must give, rows of the
 * second a pair with its relation, checked in both directions. Numbers and texts convert through
 * the default locale, so tests that depend on it set it first with a LocaleScope. The remaining
 * tests cover which exception each kind of failure raises and the round trips through QVariant and
 * GUID bytes.
 */
#include "QtPrinters.h"

#include "System/Platform/Exception.h"
#include "System/Platform/Guid.h"
#include "System/Platform/Variant.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace Jorv::System::Tests {
namespace {

// Numbers meet texts through the user's settings; the tests fix them.
class LocaleScope
{
public:
    // The saved locale is initialised before this body runs, and a default-constructed QLocale is
    // a copy of the current default. It therefore holds the earlier setting, which the destructor
    // puts back.
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// The text ends at its first zero byte, so arrays holding zeros cannot be made this way. The low
// bound is the index of the first element, not a count.
Variant variantBytes(const char *text, int lowBound = 0)
{
    return Variant::ByteArray(QByteArray(text), lowBound);
}

struct VariantResultCase
{
    // Becomes part of the test's name, so it must be unique within its table and made of letters
    // and digits only.
    const char *name;
    // A function and not a finished value, so that the operation runs inside the test, under the
    // locale set there, and not while the table is being built.
    std::function<Variant()> compute;
    TVarType type;
    Variant value; // compared by the variant equality; unused for Null
};

class VariantResultTest : public testing::TestWithParam<VariantResultCase>
{};

TEST_P(VariantResultTest, GivesKindAndValue)
{
    const LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const VariantResultCase &c = GetParam();
    const Variant result = c.compute();
    // The kind is checked first because variant equality reaches across kinds: Variant("5") equals
    // Variant(5), so a result of the wrong kind could pass the value check alone.
    ASSERT_EQ(result.Type(), c.type) << result.TypeName().toStdString();
    if (c.type != varNull) {
        EXPECT_TRUE(result == c.value) << VarToStr(result).toStdString();
    }
}

// Named for their order as record bytes, where the first field is stored lowest byte first:
// 00000100 becomes 00 01 00 00 and 00000001 becomes 01 00 00 00. The first therefore sorts lower
// although its number is greater.
const QUuid LowData1(QStringLiteral("{00000100-0000-0000-0000-000000000000}"));
const QUuid HighData1(QStringLiteral("{00000001-0000-0000-0000-000000000000}"));

// True is -1, all bits set, so And with 5 keeps 5, and adding 0 gives -1. Not flips bits within
// the operand's own kind: 5 gives -6 as an integer, but 255 - 5 = 250 as a byte. False And Null is
// False because no other operand could change it, while integer 0 And Null stays Null, since 0 is
// not taken for a Boolean. Halves go to the even neighbour: 2.5 to 2, -3.5 to -4. 2147483647 + 1
// widens to Int64 and does not wrap.
INSTANTIATE_TEST_SUITE_P(
    Variant, VariantResultTest,
    testing::Values(
        // Null goes through arithmetic and NOT; AND and OR decide where they can.
        VariantResultCase{
            "NullPlusNumber", [] { return Variant::Null() + Variant(1); }, varNull, {}},
        VariantResultCase{
            "TextTimesNull", [] { return Variant("a") * Variant::Null(); }, varNull, {}},
        VariantResultCase{"NegatedNull", [] { return -Variant::Null(); }, varNull, {}},
        VariantResultCase{"NotNull", [] { return VarNot(Variant::Null()); }, varNull, {}},
        VariantResultCase{
            "TrueAndNull", [] { return VarAnd(Variant(true), Variant::Null()); }, varNull, {}},
        VariantResultCase{"FalseAndNull", [] { return VarAnd(Variant(false), Variant::Null()); },
                          varBoolean, Variant(false)},
        VariantResultCase{"NullAndFalse", [] { return VarAnd(Variant::Null(), Variant(false)); },
                          varBoolean, Variant(false)},
        VariantResultCase{"ZeroAndNullIsNoBoolean",
                          [] { return VarAnd(Variant(0), Variant::Null()); },
                          varNull,
                          {}},
        VariantResultCase{"TrueOrNull", [] { return VarOr(Variant::Null(), Variant(true)); },
                          varBoolean, Variant(true)},
        VariantResultCase{
            "FalseOrNull", [] { return VarOr(Variant(false), Variant::Null()); }, varNull, {}},
        // True is -1 as a number.
        VariantResultCase{"TruePlusZero", [] { return Variant(true) + Variant(0); }, varInteger,
                          Variant(-1)},
        VariantResultCase{"TrueAndFive", [] { return VarAnd(Variant(true), Variant(5)); },
                          varInteger, Variant(5)},
        VariantResultCase{"TextBesideBooleanIsLogical",
                          [] { return VarAnd(Variant("true"), Variant(true)); }, varBoolean,
                          Variant(true)},
        VariantResultCase{"NotFive", [] { return VarNot(Variant(5)); }, varInteger, Variant(-6)},
        VariantResultCase{"NotKeepsTheByte", [] { return VarNot(Variant(quint8(5))); }, varByte,
                          Variant(250)},
        // Texts concatenate with texts and are read as numbers beside numbers.
        VariantResultCase{"TextPlusText", [] { return Variant("1") + Variant("2"); }, varString,
                          Variant("12")},
        VariantResultCase{"TextPlusNumber", [] { return Variant("1.5") + Variant(2); }, varDouble,
                          Variant(3.5)},
        VariantResultCase{"GuidPlusTextConcatenates",
                          [] { return Variant(HighData1) + Variant("!"); }, varString,
                          Variant("{00000001-0000-0000-0000-000000000000}!")},
        // Exact kinds stay exact.
        VariantResultCase{"IntegersPastInt32", [] { return Variant(2147483647) + Variant(1); },
                          varInt64, Variant(qint64(2147483648))},
        VariantResultCase{"CurrencyAddsExactly",
                          [] {
                              // A scaled value counts ten-thousandths, so this is 0.1 + 0.2 and
                              // must be 0.3 to the last place, which a sum of doubles would miss.
                              return Variant(TCurrency::FromScaled(1000))
                                  + Variant(TCurrency::FromScaled(2000));
                          },
                          varCurrency, Variant(TCurrency::FromScaled(3000))},
        VariantResultCase{"CurrencyTimesCurrencyRoundsHalfEven",
                          [] {
                              // 0.0005 * 0.5 = 0.00025, half of the last place: to even, 0.0002
                              return Variant(TCurrency::FromScaled(5))
                                  * Variant(TCurrency::FromScaled(5000));
                          },
                          varCurrency, Variant(TCurrency::FromScaled(2))},
        VariantResultCase{"DateMovesByDays",
                          [] { return Variant::FromDateTime(10.25) + Variant(2); }, varDate,
                          Variant::FromDateTime(12.25)},
        VariantResultCase{"DateMinusDateIsDays",
                          [] { return Variant::FromDateTime(12.5) - Variant::FromDateTime(10); },
                          varDouble, Variant(2.5)},
        VariantResultCase{"DivisionIsReal", [] { return Variant(7) / Variant(2); }, varDouble,
                          Variant(3.5)},
        // Conversions round reals half to even and keep to the target's range.
        VariantResultCase{"TwoAndAHalfToInteger", [] { return Variant(2.5).AsType(varInteger); },
                          varInteger, Variant(2)},
        VariantResultCase{"MinusThreeAndAHalfToInteger",
                          [] { return Variant(-3.5).AsType(varSmallint); }, varSmallint,
                          Variant(-4)},
        VariantResultCase{"CurrencyToInteger",
                          [] { return Variant(TCurrency::FromScaled(25000)).AsType(varInt64); },
                          varInt64, Variant(2)},
        VariantResultCase{"HexTextToInteger", [] { return Variant("$1F").AsType(varInteger); },
                          varInteger, Variant(31)},
        VariantResultCase{"TrueToText", [] { return Variant(true).AsType(varString); }, varString,
                          Variant("True")},
        VariantResultCase{
            "GuidTextToGuid",
            [] { return Variant("{00000001-0000-0000-0000-000000000000}").AsType(varGuid); },
            varGuid, Variant(HighData1)}),
    [](const testing::TestParamInfo<VariantResultCase> &info) {
        // Shows the row's name in the test's name where the default would be a bare index, so a
        // failure tells which rule broke.
        return std::string(info.param.name);
    });

struct VariantRelationCase
{
    const char *name;
    Variant left;
    Variant right;
    // How left stands to right. The opposite direction is derived in the test, so a row states it
    // only once.
    TVariantRelationship relation;
};

class VariantCompareTest : public testing::TestWithParam<VariantRelationCase>
{};

TEST_P(VariantCompareTest, RelatesBothWays)
{
    const LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const VariantRelationCase &c = GetParam();
    // Swaps less and greater and leaves equal and not-equal alone. A pair without an order must
    // therefore answer vrNotEqual from both sides.
    const auto mirrored = [](TVariantRelationship r) {
        return r == vrLessThan ? vrGreaterThan : r == vrGreaterThan ? vrLessThan : r;
    };
    EXPECT_EQ(VarCompareValue(c.left, c.right), c.relation);
    EXPECT_EQ(VarCompareValue(c.right, c.left), mirrored(c.relation));
}

// "10" against 9 is greater only as a number, since as text "1" comes before "9". The largest
// quint64 would turn into -1 if it were forced into a signed 64-bit number, and would then compare
// as less. Two Booleans put False first, although True counts as -1 beside a number. Empty equals
// both 0 and the empty text, while Null equals only Null here and has no order against 0.
INSTANTIATE_TEST_SUITE_P(
    Variant, VariantCompareTest,
    testing::Values(
        VariantRelationCase{"TextFiveEqualsFive", Variant("5"), Variant(5), vrEqual},
        VariantRelationCase{"TextReadAsNumberNotAsText", Variant("10"), Variant(9), vrGreaterThan},
        VariantRelationCase{"NullEqualsNull", Variant::Null(), Variant::Null(), vrEqual},
        VariantRelationCase{"NullHasNoOrder", Variant::Null(), Variant(0), vrNotEqual},
        VariantRelationCase{"EmptyIsZero", Variant(), Variant(0), vrEqual},
        VariantRelationCase{"EmptyIsTheEmptyText", Variant(), Variant(""), vrEqual},
        VariantRelationCase{"TrueIsMinusOne", Variant(true), Variant(-1), vrEqual},
        VariantRelationCase{"FalseBeforeTrue", Variant(false), Variant(true), vrLessThan},
        VariantRelationCase{"TextTrueIsTrue", Variant("TRUE"), Variant(true), vrEqual},
        VariantRelationCase{"UInt64BeyondInt64", Variant(std::numeric_limits<quint64>::max()),
                            Variant(std::numeric_limits<qint64>::max()), vrGreaterThan},
        VariantRelationCase{"CurrencyWithInteger", Variant(TCurrency::FromScaled(20000)),
                            Variant(2), vrEqual},
        VariantRelationCase{"NaNHasNoOrder", Variant(std::numeric_limits<double>::quiet_NaN()),
                            Variant(1.0), vrNotEqual},
        VariantRelationCase{"GuidsByRecordBytes", Variant(LowData1), Variant(HighData1),
                            vrLessThan},
        VariantRelationCase{"GuidWithItsText", Variant(HighData1),
                            Variant("{00000001-0000-0000-0000-000000000000}"), vrEqual}),
    [](const testing::TestParamInfo<VariantRelationCase> &info) {
        return std::string(info.param.name);
    });

// "Texts as case-sensitive text" leaves only the sign open between the two.
TEST(VariantTextOrderTest, TextsDifferingInCaseAreOrdered)
{
    const TVariantRelationship r = VarCompareValue(Variant("a"), Variant("A"));
    EXPECT_TRUE(r == vrLessThan || r == vrGreaterThan);
}

// A text that cannot be read as a number raises even in a comparison; there is no falling back to
// comparing as text. Ranges are enforced as well: 300 exceeds a byte's 255, and 1e19 lies above
// the Int64 limit of about 9.22e18. A GUID text needs its braces, and "yes" is not a Boolean.
TEST(VariantConversionTest, FailedConversionsRaiseTheConversionError)
{
    const LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"OneBelowA", [] { (void)(Variant(1) < Variant("a")); }},
        {"TextEqualsNumber", [] { (void)(Variant("a") == Variant(1)); }},
        {"TextPlusNumber", [] { (void)(Variant("x") + Variant(1)); }},
        {"NullToInteger", [] { (void)Variant::Null().AsInteger(); }},
        {"NullToText", [] { (void)Variant::Null().AsString(); }},
        {"ByteOutOfRange", [] { (void)Variant(300).AsType(varByte); }},
        {"HugeRealToInt64", [] { (void)Variant(1e19).AsInt64(); }},
        {"TextNoGuid", [] { (void)Variant("00000001-0000-0000-0000-000000000000").AsGuid(); }},
        {"GuidToNumber", [] { (void)Variant(HighData1).AsDouble(); }},
        {"TextNoBoolean", [] { (void)Variant("yes").AsBoolean(); }},
    };
    // The conversions run only here, one by one, and the name tells which of them failed to raise.
    for (const auto &[name, action] : cases)
        EXPECT_THROW(action(), EConvertError) << name;
}

TEST(VariantConversionTest, ArraysHaveNoArithmeticAndNoOrder)
{
    EXPECT_THROW((void)(variantBytes("ab") + Variant(1)), EInvalidCast);
    // Both sides hold the same bytes and it still raises: arrays are refused for being arrays,
    // before their content matters. The exception is EInvalidCast, not the EConvertError of a
    // value that cannot be read.
    EXPECT_THROW((void)(variantBytes("ab") < variantBytes("ab")), EInvalidCast);
}

// A 32-bit sum that overflows widens to Int64, but beyond 64 bits there is no wider integer kind.
// The result raises and neither wraps around nor turns into a real.
TEST(VariantConversionTest, IntegerResultsBeyond64BitsRaise)
{
    EXPECT_THROW((void)(Variant(std::numeric_limits<quint64>::max()) + Variant(1)), EIntOverflow);
    EXPECT_THROW((void)(Variant(std::numeric_limits<qint64>::min()) - Variant(1)), EIntOverflow);
}

// The user's decimal separator, both ways.
TEST(VariantConversionTest, NumbersAndTextsUseTheUsersSeparator)
{
    const LocaleScope locale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(Variant("2,5") == Variant(2.5));
    EXPECT_EQ(Variant(2.5).AsString(), "2,5");
    EXPECT_EQ(Variant(TCurrency::FromScaled(15000)).AsString(), "1,5");
    // The point is not accepted in place of the comma, nor skipped as a thousands mark, which
    // would have given 25.
    EXPECT_THROW((void)Variant("2.5").AsDouble(), EConvertError);
}

TEST(VarArraysEqualTest, ComparesBoundsAndElements)
{
    EXPECT_TRUE(VarArraysEqual(variantBytes("\x01\xFF"), variantBytes("\x01\xFF")));
    // Same bytes, but the indexes start at 1 and not 0, and that alone makes the arrays differ.
    EXPECT_FALSE(VarArraysEqual(variantBytes("\x01\xFF"), variantBytes("\x01\xFF", 1)));
    EXPECT_FALSE(VarArraysEqual(variantBytes("\x01\xFF"), variantBytes("\x01")));
    // Two empty arrays are equal although one holds bytes and the other variants.
    EXPECT_TRUE(VarArraysEqual(variantBytes(""), Variant::ArrayOf({})));
    // The elements as variants, whatever holds them; arrays within likewise.
    EXPECT_TRUE(
        VarArraysEqual(variantBytes("\x01\xFF"), Variant::ArrayOf({Variant(1), Variant(255)})));
    // Elements compare by variant equality, so "5" matches 5, and the nested byte array "a"
    // matches an array holding 97, the code of that letter.
    EXPECT_TRUE(VarArraysEqual(Variant::ArrayOf({Variant("5"), variantBytes("a")}),
                               Variant::ArrayOf({Variant(5), Variant::ArrayOf({Variant(97)})})));
    // The bounds of inner arrays count too, not only those of the outermost.
    EXPECT_FALSE(VarArraysEqual(Variant::ArrayOf({variantBytes("a")}),
                                Variant::ArrayOf({variantBytes("a", 1)})));
    // An array against a plain value is simply unequal, even when its one element has that value;
    // nothing is raised.
    EXPECT_FALSE(VarArraysEqual(variantBytes("a"), Variant(97)));
}

// The forms in which a dataset field hands its value to the SQL literal writer.
TEST(VariantQVariantTest, KeepsKindAndValueBothWays)
{
    // Picked for what a careless conversion would lose: 4294967295 would be -1 as a signed 32-bit
    // number, and the byte array begins with a zero, so its length is given explicitly. The lowest
    // qint64 is written as a subtraction because its magnitude does not fit a signed literal.
    const QVariant values[] = {
        QVariant(QStringLiteral("text")),
        QVariant(-42),
        QVariant(4294967295U),
        QVariant(qint64(-9223372036854775807LL - 1)),
        QVariant(true),
        QVariant(1.5),
        QVariant(QByteArray("\x00\x01", 2)),
        QVariant(HighData1),
    };
    for (const QVariant &value : values) {
        const QVariant back = Variant::FromQVariant(value).ToQVariant();
        // Compared separately because QVariant's own equality can hold between different number
        // types, so the check of the value would not notice a changed kind.
        EXPECT_EQ(back.typeId(), value.typeId()) << value.typeName();
        EXPECT_EQ(back, value) << value.typeName();
    }
    // An invalid QVariant becomes Empty and one holding nullptr becomes Null; the two must stay
    // apart, as they behave differently in comparisons.
    EXPECT_TRUE(Variant::FromQVariant(QVariant()).IsEmpty());
    EXPECT_TRUE(Variant::FromQVariant(QVariant::fromValue(nullptr)).IsNull());
    // The bound is the last index, not the size: two bytes starting at 0 end at 1.
    EXPECT_EQ(Variant::FromQVariant(QVariant(QByteArray("ab"))).HighBound(), 1);
}

TEST(GuidCodecTest, WritesTheRecordsMemoryOrderAndReadsItBack)
{
    const QUuid guid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    // The first three fields are stored lowest byte first, so 00112233 becomes 33221100, 4455
    // becomes 5544 and 6677 becomes 7766. The last eight bytes keep the order of the text.
    const QByteArray record = QByteArray::fromHex("33221100554477668899AABBCCDDEEFF");
    EXPECT_EQ(GuidToRecordBytes(guid), record);
    EXPECT_EQ(RecordBytesToGuid(record), guid);
    // One byte short of the sixteen gives the null GUID, not a partly filled one.
    EXPECT_TRUE(RecordBytesToGuid(record.left(15)).isNull());
}

TEST(GuidCodecTest, ReadsOnlyTheBracedRegistryForm)
{
    QUuid guid;
    // Hex digits in lower case are accepted and give the same GUID as upper case.
    EXPECT_TRUE(TryStringToGuid(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"), guid));
    EXPECT_EQ(guid, QUuid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}")));
    // One flaw each: no braces, a digit missing, a G among the hex digits, the first dash one
    // place too far right with the length unchanged, and a trailing space, which is not trimmed.
    for (const char *text :
         {"00112233-4455-6677-8899-AABBCCDDEEFF", "{00112233-4455-6677-8899-AABBCCDDEEF}",
          "{00112233-4455-6677-8899-AABBCCDDEEFG}", "{001122334-455-6677-8899-AABBCCDDEEFF}",
          "{00112233-4455-6677-8899-AABBCCDDEEFF} "})
        EXPECT_FALSE(TryStringToGuid(QString::fromLatin1(text), guid)) << text;
}

} // namespace
} // namespace Jorv::System::Tests
