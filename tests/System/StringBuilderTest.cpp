/*
 * Checks TStringBuilder mainly through two tables of named cases, each run by a parameterised
 * test. An error case makes a builder, runs one failing call on it and compares the message, then
 * the text and capacity with what they were before. A result case makes and changes a builder in
 * one callable and compares the text, length and, where given, capacity at the end. Separate tests
 * cover rejected constructor arguments, Clear, text conversion, reading and equality. Some tests
 * change the process-wide default QLocale, which their fixture puts back afterwards.
 */
#include "System/StringBuilder.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace Jorv::System;

namespace {

// Serves as a start or a length in cases where start plus count no longer fits an int. The
// expected message still names MaxInt, so a sum that wrapped to a negative number would fail the
// case.
constexpr int MaxInt = std::numeric_limits<int>::max();

// The default character suits the growth cases, where only the length matters; a case that has to
// tell inserted text from old text passes its own.
QString Chars(int count, QChar c = u'x')
{
    return QString(count, c);
}

// Five characters in the default capacity of 16. The tables lean on both numbers: 4 is the last
// readable index, 5 is refused for reading but accepted for inserting, and eleven slots are free
// before an insertion has to grow the buffer.
TStringBuilder Hello()
{
    return TStringBuilder(QStringLiteral("hello"));
}

// The name is the label that the message shows, so Negative("Value") gives "Parameter Value cannot
// be a negative value". It also tells which argument was refused first when two are negative.
QString Negative(const char *name)
{
    return QStringLiteral("Parameter %1 cannot be a negative value").arg(QLatin1String(name));
}

// For Append the value in brackets is the start of the range; for Remove, ToString and Replace of
// a char it is the last index asked for.
QString Index(qint64 value)
{
    return QStringLiteral("List index out of bounds (%1)").arg(value);
}

// SetLength, SetCapacity and growth past the maximum are expected to raise this text, while
// EnsureCapacity reports a refused value with the Index text instead.
QString Capacity(qint64 value)
{
    return QStringLiteral("List capacity out of bounds (%1)").arg(value);
}

// Each arg() call fills the lowest-numbered marker still left, so the calls must stay in the order
// name, value, name, value. Buffer("StartIndex", 3, "Count", 3) ends in "StartIndex = 3, Count =
// 3".
QString Buffer(const char *name1, int value1, const char *name2, int value2)
{
    return QStringLiteral("Input buffer exceeded for %1 = %2, %3 = %4")
        .arg(QLatin1String(name1))
        .arg(value1)
        .arg(QLatin1String(name2))
        .arg(value2);
}

// Standing at namespace scope, it can be used by the lambdas in the tables without a capture. Its
// three elements make a range such as start 2, count 2 end one past the source.
const std::vector<QChar> Abc{u'a', u'b', u'c'};

// ---------------------------------------------------------------------------------------
// Argument errors: the message, which check wins when several fail, and that the builder
// is left as it was.

struct ErrorCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char *name;
    // A factory and not a finished builder, because the parameter is const and each run needs a
    // fresh object that it may change.
    std::function<TStringBuilder()> make;
    // Takes the builder by reference, so that the test can look at the same object after the call
    // has failed.
    std::function<void(TStringBuilder &)> act;
    // Compared in full, so a right error with a wrong number in it also fails.
    QString message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class StringBuilderErrorTest : public testing::TestWithParam<ErrorCase>
{};

// Runs one row of ErrorCases. The state is read before the call and again after the catch, so an
// operation that grows, shifts or cuts the text before it finds its argument bad is caught even
// when its message is right.
TEST_P(StringBuilderErrorTest, RaisesItsMessageAndChangesNothing)
{
    const ErrorCase &c = GetParam();
    // Made outside the try block: an error raised while preparing the builder must not pass for
    // the expected one.
    TStringBuilder builder = c.make();
    const QString textBefore = builder.ToString();
    const int capacityBefore = builder.Capacity();
    try {
        c.act(builder);
        // Returns from the test at once, so the comparisons below run only after an error was
        // raised.
        FAIL() << "no error raised";
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(builder.ToString(), textBefore);
    EXPECT_EQ(builder.Capacity(), capacityBefore);
}

// The capacity of 8 lies above the maximum of 4 and is accepted. A length of 5 would therefore fit
// the buffer, and only a check against the maximum itself can refuse it.
TStringBuilder CappedAt4()
{
    return TStringBuilder(8, 4);
}

// Each row holds name, factory, failing call and message. Rows with "Before" in the name pass two
// bad arguments to fix the order of the checks: CopyTo(9, d, 3, 5) must complain of the
// destination, as 3 + 5 exceeds 6, although 9 is beyond the source too. Remove(3, 3) reports 3 + 3
// - 1 = 5, the last index it would touch. Where a factory chains Append on a temporary, std::move
// lets the result be moved out of the returned reference before the temporary dies.
const ErrorCase ErrorCases[] = {
    {"SetLengthNegative", Hello, [](auto &b) { b.SetLength(-1); }, Negative("Value")},
    {"SetLengthAboveMaximum", CappedAt4, [](auto &b) { b.SetLength(5); }, Capacity(5)},
    {"SetCapacityBelowLength", Hello, [](auto &b) { b.SetCapacity(4); }, Capacity(4)},
    {"SetCapacityAboveMaximum", CappedAt4, [](auto &b) { b.SetCapacity(5); }, Capacity(5)},
    {"EnsureCapacityNegative", Hello, [](auto &b) { b.EnsureCapacity(-1); }, Index(-1)},
    {"EnsureCapacityAboveMaximum", CappedAt4, [](auto &b) { b.EnsureCapacity(5); }, Index(5)},
    {"CappedAppendPastMaximum", CappedAt4, [](auto &b) { b.Append(QStringLiteral("abcde")); },
     Capacity(5)},
    {"CappedAppendCharPastMaximum",
     [] { return std::move(TStringBuilder(8, 4).Append(QStringLiteral("abcd"))); },
     [](auto &b) { b.Append(u'e'); }, Capacity(5)},
    {"GetCharsNegative", Hello, [](auto &b) { b.GetChars(-1); }, Negative("Index")},
    {"GetCharsAtLength", Hello, [](auto &b) { b.GetChars(5); }, Index(5)},
    {"SetCharsNegative", Hello, [](auto &b) { b.SetChars(-1, u'x'); }, Negative("Index")},
    {"SetCharsAtLength", Hello, [](auto &b) { b.SetChars(5, u'x'); }, Index(5)},
    // Ranged append: the end is checked before the start; a negative count is refused.
    {"AppendRangePastSource", Hello, [](auto &b) { b.Append(QStringLiteral("abc"), 2, 2); },
     Index(2)},
    {"AppendRangeNegativeStart", Hello, [](auto &b) { b.Append(QStringLiteral("abc"), -1, 1); },
     Index(-1)},
    {"AppendRangeStartPastSourceWithZeroCount", Hello,
     [](auto &b) { b.Append(QStringLiteral("abc"), 4, 0); }, Index(4)},
    {"AppendRangeNegativeCount", Hello, [](auto &b) { b.Append(QStringLiteral("abc"), 1, -1); },
     Negative("Count")},
    {"AppendArrayRangeNegativeCount", Hello, [](auto &b) { b.Append(Abc, 1, -1); },
     Negative("CharCount")},
    {"AppendArrayRangePastSource", Hello, [](auto &b) { b.Append(Abc, 1, 3); }, Index(1)},
    {"AppendRangeStartNearIntLimit", Hello,
     [](auto &b) { b.Append(QStringLiteral("abc"), MaxInt, 1); }, Index(MaxInt)},
    {"InsertNegativeIndex", Hello, [](auto &b) { b.Insert(-1, QStringLiteral("x")); },
     Negative("Index")},
    {"InsertPastLength", Hello, [](auto &b) { b.Insert(6, QStringLiteral("x")); }, Index(6)},
    {"InsertEmptyPastLength", Hello, [](auto &b) { b.Insert(6, QString()); }, Index(6)},
    {"InsertCharPastLength", Hello, [](auto &b) { b.Insert(6, u'x'); }, Index(6)},
    {"InsertNumberNegativeIndex", Hello, [](auto &b) { b.Insert(-1, 42); }, Negative("Index")},
    {"InsertArrayPastLength", Hello, [](auto &b) { b.Insert(6, Abc); }, Index(6)},
    {"InsertRepeatedPastLength", Hello, [](auto &b) { b.Insert(6, QStringLiteral("x"), 0); },
     Index(6)},
    {"InsertArrayRangeNegativeIndex", Hello, [](auto &b) { b.Insert(-1, Abc, 0, 1); }, Index(-1)},
    {"InsertArrayRangePastLength", Hello, [](auto &b) { b.Insert(6, Abc, 0, 1); }, Index(6)},
    {"InsertArrayRangeNegativeStartBeforeCount", Hello, [](auto &b) { b.Insert(0, Abc, -1, -1); },
     Negative("StartIndex")},
    {"InsertArrayRangeNegativeCount", Hello, [](auto &b) { b.Insert(0, Abc, 0, -1); },
     Negative("CharCount")},
    {"InsertArrayRangePastSource", Hello, [](auto &b) { b.Insert(0, Abc, 2, 2); },
     Buffer("StartIndex", 2, "CharCount", 2)},
    {"RemoveNegativeStart", Hello, [](auto &b) { b.Remove(-1, 2); }, Negative("StartIndex")},
    {"RemoveNegativeStartBeforeLength", Hello, [](auto &b) { b.Remove(-1, -1); },
     Negative("StartIndex")},
    {"RemoveNegativeLength", Hello, [](auto &b) { b.Remove(0, -1); }, Negative("RemLength")},
    {"RemoveStartAtLength", Hello, [](auto &b) { b.Remove(5, 1); }, Index(5)},
    {"RemoveEndPastLength", Hello, [](auto &b) { b.Remove(3, 3); }, Index(5)},
    {"RemoveLengthNearIntLimit", Hello, [](auto &b) { b.Remove(1, MaxInt); }, Index(MaxInt)},
    {"ReplaceCharNegativeStart", Hello, [](auto &b) { b.Replace(u'l', u'L', -1, 1); },
     Negative("StartIndex")},
    {"ReplaceCharNegativeCount", Hello, [](auto &b) { b.Replace(u'l', u'L', 0, -1); },
     Negative("Count")},
    {"ReplaceCharStartAtLength", Hello, [](auto &b) { b.Replace(u'l', u'L', 5, 1); }, Index(5)},
    {"ReplaceCharEndPastLength", Hello, [](auto &b) { b.Replace(u'l', u'L', 3, 3); }, Index(5)},
    {"ReplaceTextNegativeStart", Hello,
     [](auto &b) { b.Replace(QStringLiteral("l"), QStringLiteral("L"), -1, 1); },
     Negative("StartIndex")},
    {"ReplaceTextNegativeCount", Hello,
     [](auto &b) { b.Replace(QStringLiteral("l"), QStringLiteral("L"), 0, -1); },
     Negative("Count")},
    {"ReplaceTextPastLength", Hello,
     [](auto &b) { b.Replace(QStringLiteral("l"), QStringLiteral("L"), 3, 3); },
     Buffer("StartIndex", 3, "Count", 3)},
    {"ReplaceEmptyTextPastLength", Hello,
     [](auto &b) { b.Replace(QString(), QStringLiteral("L"), 3, 3); },
     Buffer("StartIndex", 3, "Count", 3)},
    {"ReplaceGrowingPastMaximum",
     [] { return std::move(TStringBuilder(8, 4).Append(QStringLiteral("abc"))); },
     [](auto &b) { b.Replace(QStringLiteral("b"), QStringLiteral("xyz")); }, Capacity(5)},
    {"ToStringNegativeStart", Hello, [](auto &b) { b.ToString(-1, 1); }, Negative("StartIndex")},
    {"ToStringNegativeLength", Hello, [](auto &b) { b.ToString(0, -1); }, Negative("StrLength")},
    {"ToStringStartAtLength", Hello, [](auto &b) { b.ToString(5, 1); }, Index(5)},
    {"ToStringEndPastLength", Hello, [](auto &b) { b.ToString(3, 3); }, Index(5)},
    {"CopyToNegativeCount", Hello,
     [](auto &b) { QChar d[6]; b.CopyTo(0, d, 0, -1); }, Negative("Count")},
    {"CopyToNegativeCountBeforeDestination", Hello,
     [](auto &b) { QChar d[6]; b.CopyTo(0, d, -1, -1); }, Negative("Count")},
    {"CopyToNegativeDestination", Hello,
     [](auto &b) { QChar d[6]; b.CopyTo(0, d, -1, 1); }, Negative("DestinationIndex")},
    {"CopyToPastDestination", Hello, [](auto &b) { QChar d[6]; b.CopyTo(0, d, 3, 5); },
     Buffer("DestinationIndex", 3, "Count", 5)},
    {"CopyToDestinationBeforeSource", Hello, [](auto &b) { QChar d[6]; b.CopyTo(9, d, 3, 5); },
     Buffer("DestinationIndex", 3, "Count", 5)},
    {"CopyToSourceAtLength", Hello, [](auto &b) { QChar d[6]; b.CopyTo(5, d, 0, 1); }, Index(5)},
    {"CopyToSourceEndPastLength", Hello, [](auto &b) { QChar d[6]; b.CopyTo(3, d, 0, 3); },
     Index(5)},
};

// The lambda replaces the default numeric suffix by the row's name, so one row can be picked with
// a test filter and keeps its name when rows are added above it.
INSTANTIATE_TEST_SUITE_P(StringBuilder, StringBuilderErrorTest, testing::ValuesIn(ErrorCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A constructor that raises leaves no builder to inspect, so these cases cannot be rows of
// ErrorCases, whose test makes the builder before the failing call.
TEST(StringBuilderTest, ConstructorsRejectBadCapacities)
{
    EXPECT_THROW(TStringBuilder(-1), ERangeError);
    try {
        TStringBuilder(QStringLiteral("abc"), -2);
        FAIL();
    } catch (const ERangeError &e) {
        // The refused capacity is reported as it was passed, with the capacity message and not the
        // one for negative parameters.
        EXPECT_EQ(e.Message(), Capacity(-2));
    }
}

// Clear shortens the text first and then asks for the default capacity, which a small
// maximum refuses.
TEST(StringBuilderTest, ClearBelowDefaultCapacityRaisesAfterEmptying)
{
    // The maximum of 4 leaves room for the three characters below but is less than the default
    // capacity of 16 that Clear asks for.
    TStringBuilder builder(8, 4);
    builder.Append(QStringLiteral("abc"));
    try {
        builder.Clear();
        FAIL();
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), Capacity(16));
    }
    // The text is gone although the call raised. That is why this case stands apart from the error
    // table, which demands unchanged text.
    EXPECT_EQ(builder.Length(), 0);
}

// ---------------------------------------------------------------------------------------
// Results: text, length and capacity after an operation that succeeds.

struct ResultCase
{
    const char *name;
    // Does all the work, the change included, since the test looks only at the finished builder.
    std::function<TStringBuilder()> build;
    // Its size is also the expected Length(), so zero characters inside the text have to be
    // counted in it.
    QString text;
    int capacity; // -1: not of interest
};

// Needed besides the other PrintTo, because the overload is chosen by the type of the parameter.
void PrintTo(const ResultCase &c, std::ostream *os)
{
    *os << c.name;
}

class StringBuilderResultTest : public testing::TestWithParam<ResultCase>
{};

TEST_P(StringBuilderResultTest, GivesTextAndCapacity)
{
    const ResultCase &c = GetParam();
    const TStringBuilder builder = c.build();
    EXPECT_EQ(builder.ToString(), c.text);
    EXPECT_EQ(builder.Length(), c.text.size());
    // Rows with -1 leave the capacity open, so a change in how much room Replace keeps does not
    // break them.
    if (c.capacity >= 0) {
        EXPECT_EQ(builder.Capacity(), c.capacity);
    }
}

// Fills the builder with a single Append, so the buffer grows at most once. Filled(64, 40) stays
// at 64, whereas Filled(0, 1) has to grow and ends at 2.
TStringBuilder Filled(int capacity, int length)
{
    TStringBuilder builder(capacity);
    builder.Append(Chars(length));
    return builder;
}

// Joins a factory and a change into one callable for the build column. Both are captured by value
// because the returned function outlives this call, and change must be callable as const because
// the closure is not mutable.
template <typename F>
std::function<TStringBuilder()> From(TStringBuilder (*make)(), F change)
{
    return [make, change] {
        TStringBuilder builder = make();
        change(builder);
        return builder;
    };
}

// The capacities follow from the rules named in the rows: 17 characters in 16 slots give 32; 100
// do not fit 32 and give 2 * 100 = 200; with a maximum of 20, 17 characters give 20. Remove halves
// once at most: 16 characters left of 64 slots are exactly a quarter and give 32, while 17 keep
// 64. ReplaceGrowingKeepsTail expects 64 because the first replacement makes 24 characters and
// takes 16 to 32, and the second makes 43 and takes 32 to 64; growing once for 43 would give 86.
const ResultCase ResultCases[] = {
    // Growth: double the capacity; double the length when that is not enough; stop at the
    // maximum.
    {"NewBuilder", [] { return TStringBuilder(); }, QString(), 16},
    {"SixteenFitNewBuilder", [] { return TStringBuilder(Chars(16)); }, Chars(16), 16},
    {"SeventeenDoubleCapacity", [] { return TStringBuilder(Chars(17)); }, Chars(17), 32},
    {"HundredDoubleLength", [] { return TStringBuilder(Chars(100)); }, Chars(100), 200},
    {"ZeroCapacityGrowsToTwiceLength", [] { return Filled(0, 1); }, Chars(1), 2},
    {"GrowthStopsAtMaximum",
     [] { return std::move(TStringBuilder(16, 20).Append(Chars(17))); }, Chars(17), 20},
    {"CapacityAboveMaximumAccepted", [] { return TStringBuilder(8, 4); }, QString(), 8},
    {"CappedBuilderTakesUpToMaximum",
     [] { return std::move(TStringBuilder(8, 4).Append(QStringLiteral("abcd"))); },
     QStringLiteral("abcd"), 8},
    {"EnsureCapacityGrows", [] { auto b = Hello(); b.EnsureCapacity(40); return b; },
     QStringLiteral("hello"), 40},
    {"EnsureCapacityNeverShrinks", [] { auto b = Hello(); b.EnsureCapacity(3); return b; },
     QStringLiteral("hello"), 16},
    {"ClearRestoresDefaultCapacity", [] { auto b = Filled(64, 40); b.Clear(); return b; },
     QString(), 16},
    // Shrinking after Remove, once three quarters are unused.
    {"RemoveDownToQuarterHalves", [] { auto b = Filled(64, 40); b.Remove(0, 24); return b; },
     Chars(16), 32},
    {"RemoveAboveQuarterKeeps", [] { auto b = Filled(64, 40); b.Remove(0, 23); return b; },
     Chars(17), 64},
    {"RemoveHalvesOnlyOnce", [] { auto b = Filled(64, 2); b.Remove(0, 1); return b; },
     Chars(1), 32},
    {"RemoveShrinkStaysWithinMaximum",
     [] {
         // Two characters stay in 100 slots, so the buffer shrinks. Half would be 50, which is
         // above the maximum, and the result is therefore 4.
         TStringBuilder b(100, 4);
         b.Append(QStringLiteral("abc")).Remove(0, 1);
         return b;
     },
     QStringLiteral("bc"), 4},
    {"RemoveZeroOnEmptyDoesNothing", [] { TStringBuilder b; b.Remove(5, 0); return b; },
     QString(), 16},
    {"RemoveMiddle", From(Hello, [](auto &b) { b.Remove(1, 3); }), QStringLiteral("ho"), 8},
    // Length within the capacity keeps what the buffer held.
    {"LengthRestoresHiddenCharacters",
     [] {
         // Cutting the length to 1 only hides "bc", which stays in the buffer, and setting it back
         // to 3 shows the same characters again. Code that wants blanks there has to write them.
         TStringBuilder b(QStringLiteral("abc"));
         b.SetLength(1);
         b.SetLength(3);
         return b;
     },
     QStringLiteral("abc"), 16},
    {"LengthOverNeverWrittenSlotsIsZero", [] { TStringBuilder b; b.SetLength(2); return b; },
     QString(2, QChar(0)), 16},
    {"LengthGrowsCapacity", [] { TStringBuilder b; b.SetLength(17); return b; },
     QString(17, QChar(0)), 32},
    // Insert.
    {"InsertAtLengthAppends", From(Hello, [](auto &b) { b.Insert(5, QStringLiteral("!")); }),
     QStringLiteral("hello!"), 16},
    {"InsertAtStart", From(Hello, [](auto &b) { b.Insert(0, u'>'); }), QStringLiteral(">hello"),
     16},
    {"InsertNumber", From(Hello, [](auto &b) { b.Insert(2, -7); }), QStringLiteral("he-7llo"), 16},
    {"InsertRepeated", From(Hello, [](auto &b) { b.Insert(1, QStringLiteral("ab"), 3); }),
     QStringLiteral("habababello"), 16},
    {"InsertRepeatedZeroTimes", From(Hello, [](auto &b) { b.Insert(1, QStringLiteral("ab"), 0); }),
     QStringLiteral("hello"), 16},
    {"InsertArrayKeepsZeros",
     From(Hello, [](auto &b) { b.Insert(1, std::vector<QChar>{u'a', QChar(0), u'b'}); }),
     QStringLiteral("ha") + QChar(0) + QStringLiteral("bello"), 16},
    {"InsertArrayRange", From(Hello, [](auto &b) { b.Insert(5, Abc, 1, 2); }),
     QStringLiteral("hellobc"), 16},
    {"InsertGrowsBuffer", [] { auto b = Filled(4, 4); b.Insert(2, QStringLiteral("yy")); return b; },
     QStringLiteral("xxyyxx"), 8},
    // Appends that add nothing, also to a full buffer.
    {"AppendNothingToFullBuffer",
     [] {
         // The buffer is full and may not grow, so asking for even one more slot would raise.
         // Start 3 with count 0 is accepted because it equals the length of "xyz"; start 4 is
         // refused in the error table.
         TStringBuilder b(4, 4);
         b.Append(QStringLiteral("abcd")).Append(QString()).Append(std::vector<QChar>{});
         b.Insert(0, QString()).Append(QStringLiteral("xyz"), 3, 0);
         return b;
     },
     QStringLiteral("abcd"), 4},
    {"AppendRange", From(Hello, [](auto &b) { b.Append(QStringLiteral("abcd"), 1, 2); }),
     QStringLiteral("hellobc"), 16},
    {"AppendArrayRange", From(Hello, [](auto &b) { b.Append(Abc, 0, 3); }),
     QStringLiteral("helloabc"), 16},
    {"AppendArrayStopsAtZero",
     From(Hello, [](auto &b) { b.Append(std::vector<QChar>{u'a', QChar(0), u'b'}); }),
     QStringLiteral("helloa"), 16},
    {"AppendRepeatedChar", From(Hello, [](auto &b) { b.Append(u'!', 3); }),
     QStringLiteral("hello!!!"), 16},
    {"AppendRepeatedCharNotPositive",
     From(Hello, [](auto &b) { b.Append(u'!', 0).Append(u'!', -2); }), QStringLiteral("hello"),
     16},
    {"AppendLines", [] { return std::move(TStringBuilder().AppendLine(QStringLiteral("a")).AppendLine()); },
     QStringLiteral("a\r\n\r\n"), 16},
    // Replace.
    {"ReplaceIsNotRescannedShrinking",
     [] { return std::move(TStringBuilder(QStringLiteral("aab")).Replace(QStringLiteral("ab"), QStringLiteral("b"))); },
     QStringLiteral("ab"), -1},
    {"ReplaceIsNotRescannedGrowing",
     [] { return std::move(TStringBuilder(QStringLiteral("aa")).Replace(QStringLiteral("a"), QStringLiteral("aa"))); },
     QStringLiteral("aaaa"), -1},
    {"ReplaceEmptyOldValueChangesNothing",
     From(Hello, [](auto &b) { b.Replace(QString(), QStringLiteral("x")); }),
     QStringLiteral("hello"), 16},
    {"ReplaceByEmpty",
     [] { return std::move(TStringBuilder(QStringLiteral("a-b-c")).Replace(QStringLiteral("-"), QString())); },
     QStringLiteral("abc"), -1},
    {"ReplaceWithinRange",
     [] { return std::move(TStringBuilder(QStringLiteral("aaaa")).Replace(QStringLiteral("a"), QStringLiteral("b"), 1, 2)); },
     QStringLiteral("abba"), -1},
    {"ReplaceRangeShorterThanOldValue",
     [] { return std::move(TStringBuilder(QStringLiteral("abc")).Replace(QStringLiteral("bc"), QStringLiteral("x"), 0, 2)); },
     QStringLiteral("abc"), -1},
    {"ReplaceGrowingKeepsTail",
     [] { return std::move(TStringBuilder(QStringLiteral("x.y.z")).Replace(QStringLiteral("."), Chars(20, u'-'))); },
     QStringLiteral("x") + Chars(20, u'-') + QStringLiteral("y") + Chars(20, u'-') + QStringLiteral("z"), 64},
    {"ReplaceZeroCountDoesNothing",
     From(Hello, [](auto &b) { b.Replace(QStringLiteral("l"), QStringLiteral("L"), 99, 0); }),
     QStringLiteral("hello"), 16},
    {"ReplaceEmptyText",
     [] { return std::move(TStringBuilder().Replace(u'a', u'b').Replace(QStringLiteral("a"), QStringLiteral("b"))); },
     QString(), 16},
    {"ReplaceChar", From(Hello, [](auto &b) { b.Replace(u'l', u'L'); }), QStringLiteral("heLLo"), 16},
    {"ReplaceCharWithinRange", From(Hello, [](auto &b) { b.Replace(u'l', u'L', 0, 3); }),
     QStringLiteral("heLlo"), 16},
    {"SetChars", From(Hello, [](auto &b) { b.SetChars(4, u'!'); }), QStringLiteral("hell!"), 16},
    // Constructors.
    {"PartOfValue",
     [] { return TStringBuilder(QStringLiteral("hello world"), 6, 100, 0); },
     QStringLiteral("world"), 10},
    {"PartOfValueBeforeStart",
     [] { return TStringBuilder(QStringLiteral("hello"), -3, 2, 16); }, QStringLiteral("he"), 16},
    {"PartOfValuePastEnd",
     [] { return TStringBuilder(QStringLiteral("hello"), 9, 2, 16); }, QString(), 16},
    {"ValueWithCapacity", [] { return TStringBuilder(QStringLiteral("hello"), 2); },
     QStringLiteral("hello"), 10},
};

// The prefix may be the same as for the error cases, since the fixture's name keeps the two sets
// of tests apart.
INSTANTIATE_TEST_SUITE_P(StringBuilder, StringBuilderResultTest, testing::ValuesIn(ResultCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Text of the typed overloads.

// A char or a pointer would otherwise turn silently into a number or a Boolean.
template <typename T>
concept Appendable = requires(TStringBuilder builder, T value) { builder.Append(value); };
// Checked while compiling: the concept asks only whether the call is well formed and runs nothing.
static_assert(Appendable<char16_t> && Appendable<const char *> && Appendable<long>);
// Should an overload start to accept one of these types, the test program stops compiling here,
// before wrong text could be produced at run time.
static_assert(!Appendable<char> && !Appendable<const int *> && !Appendable<const QChar *>);

// Has no base class and no conversion operator, so its text can reach the builder only through a
// call of ToString().
class TextOf
{
public:
    QString ToString() const { return QStringLiteral("an object"); }
};

// For tests whose text depends on the default locale. GoogleTest creates a new fixture object for
// each test, so the locale is saved afresh before each body runs.
class StringBuilderConversionTest : public testing::Test
{
protected:
    // Runs even when a fatal assertion ends the body early, so a German or C locale cannot leak
    // into later tests.
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

    // Takes the value by reference to keep its exact type, which decides the overload under test.
    // For "8-bit" T is a char array, not a pointer.
    template <typename T>
    static QString AppendedText(const T &value)
    {
        return TStringBuilder().Append(value).ToString();
    }

private:
    // A default-constructed QLocale is a copy of the current default, so this member needs no
    // initialiser.
    const QLocale m_savedLocale;
};

// Uses the limits of the types to show that no value passes through a narrower or differently
// signed one: the largest quint32 would print as -1 if it went through int.
TEST_F(StringBuilderConversionTest, NumbersAndBooleans)
{
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(AppendedText(true), QStringLiteral("True"));
    EXPECT_EQ(AppendedText(false), QStringLiteral("False"));
    // An 8-bit integer is a character type in C++; it must still come out as digits and not as the
    // character with that code.
    EXPECT_EQ(AppendedText(qint8(-5)), QStringLiteral("-5"));
    EXPECT_EQ(AppendedText(quint8(200)), QStringLiteral("200"));
    EXPECT_EQ(AppendedText(qint16(-300)), QStringLiteral("-300"));
    EXPECT_EQ(AppendedText(quint16(65535)), QStringLiteral("65535"));
    EXPECT_EQ(AppendedText(-42), QStringLiteral("-42"));
    EXPECT_EQ(AppendedText(quint32(4294967295u)), QStringLiteral("4294967295"));
    EXPECT_EQ(AppendedText(std::numeric_limits<qint64>::min()),
              QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(AppendedText(std::numeric_limits<quint64>::max()),
              QStringLiteral("18446744073709551615"));
    EXPECT_EQ(AppendedText(u'x'), QStringLiteral("x"));
    EXPECT_EQ(AppendedText("8-bit"), QStringLiteral("8-bit"));
    // A null pointer counts as empty text, so the length stays 0.
    EXPECT_EQ(TStringBuilder().Append(static_cast<const char *>(nullptr)).Length(), 0);
    EXPECT_EQ(AppendedText(TextOf()), QStringLiteral("an object"));
    EXPECT_EQ(AppendedText(TStringBuilder(QStringLiteral("inner"))), QStringLiteral("inner"));
}

// The rows lie on both sides of the limits for plain notation. Fifteen significant digits are
// kept: 123456789012345 prints as it is, while a sixteenth digit brings rounding and the exponent
// E15. At the small end 0.0001 is still plain and 0.00001 becomes 1E-5.
TEST_F(StringBuilderConversionTest, FloatsInTheGeneralFormat)
{
    QLocale::setDefault(QLocale::c());
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {1.5, "1.5"},
        {-0.5, "-0.5"},
        {100, "100"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.25e-7, "-1.25E-7"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {1.0 / 3, "0.333333333333333"},
        {double(0.1f), "0.100000001490116"},
        {std::nan(""), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppendedText(c.value), QLatin1String(c.text)) << c.text;
    // The float is widened to double before it is formatted, so it shows the same digits as
    // double(0.1f) above and not "0.1".
    EXPECT_EQ(AppendedText(0.1f), QStringLiteral("0.100000001490116"));
}

// Only the decimal separator follows the locale. German would write 1.234,5 with grouping, but the
// expected text has no thousands separator.
TEST_F(StringBuilderConversionTest, FloatsUseTheLocaleDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(AppendedText(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(TStringBuilder(QStringLiteral("ab")).Insert(1, 2.5).ToString(),
              QStringLiteral("a2,5b"));
}

// All values have to be filled in one pass. Filling "%1%2" one value at a time would first give
// "%2%2" and then "TrueTrue". The Boolean also shows that arguments are converted as Append
// converts them.
TEST_F(StringBuilderConversionTest, FormatFillsPlaceholdersOnce)
{
    EXPECT_EQ(TStringBuilder().AppendFormat(QStringLiteral("%1 = %2"), QStringLiteral("x"), 5)
                  .ToString(),
              QStringLiteral("x = 5"));
    // A value that looks like a placeholder is not filled again.
    EXPECT_EQ(TStringBuilder().AppendFormat(QStringLiteral("%1%2"), QStringLiteral("%2"), true)
                  .ToString(),
              QStringLiteral("%2True"));
}

TEST_F(StringBuilderConversionTest, AppendsChainOnOneBuilder)
{
    TStringBuilder builder;
    TStringBuilder &result = builder.Append(QStringLiteral("CREATE TABLE t(a)"))
                                 .Append(u';')
                                 .AppendLine()
                                 .AppendLine()
                                 .Append(QStringLiteral("CREATE INDEX i ON t(a)"))
                                 .Append(QStringLiteral(";"))
                                 .AppendLine();
    // The chain must hand back the same object; if one link returned a copy, the later pieces
    // would be missing from builder. Each AppendLine adds "\r\n", whatever the platform.
    EXPECT_EQ(&result, &builder);
    EXPECT_EQ(builder.ToString(),
              QStringLiteral("CREATE TABLE t(a);\r\n\r\nCREATE INDEX i ON t(a);\r\n"));
}

// ---------------------------------------------------------------------------------------

TEST(StringBuilderTest, ReadingParts)
{
    TStringBuilder builder(QStringLiteral("hello"));
    EXPECT_EQ(builder.GetChars(1), u'e');
    EXPECT_EQ(builder[4], u'o');
    EXPECT_EQ(builder.ToString(1, 3), QStringLiteral("ell"));
    // With a length of 0 the start is not checked, so 99 gives empty text. With a length of 1 a
    // start of 5 already raises, as the error table shows.
    EXPECT_EQ(builder.ToString(99, 0), QString());

    // A real array and not a pointer: no size is passed to CopyTo, so the limit of 6 can only come
    // from the argument's type.
    QChar destination[6] = {u'-', u'-', u'-', u'-', u'-', u'-'};
    // Copies "ello" into slots 2 to 5. The end, 2 + 4 = 6, just equals the size of the array, and
    // slots 0 and 1 keep their dashes.
    builder.CopyTo(1, destination, 2, 4);
    EXPECT_EQ(QString(destination, 6), QStringLiteral("--ello"));
    // A count of 0 copies nothing and raises nothing, even with a source index far outside the
    // text.
    builder.CopyTo(99, destination, 6, 0);
    EXPECT_EQ(QString(destination, 6), QStringLiteral("--ello"));
}

TEST(StringBuilderTest, EqualsComparesTextAndMaximumOnly)
{
    const TStringBuilder a(QStringLiteral("abc"));
    // The capacity of 100 against 16 must make no difference.
    TStringBuilder sameText(QStringLiteral("abc"), 100);
    EXPECT_TRUE(a.Equals(&sameText));
    EXPECT_FALSE(a.Equals(nullptr));

    // Holds the same text under a maximum of 10, which alone makes the two unequal.
    TStringBuilder otherMaximum(16, 10);
    otherMaximum.Append(QStringLiteral("abc"));
    EXPECT_FALSE(a.Equals(&otherMaximum));

    const TStringBuilder otherText(QStringLiteral("abd"));
    EXPECT_FALSE(a.Equals(&otherText));

    // Only the text counts, not what lies in the buffer beyond it.
    TStringBuilder shortened(QStringLiteral("abcd"));
    // Leaves the "d" in the buffer behind the new end, so comparing whole buffers would wrongly
    // find a difference.
    shortened.SetLength(3);
    EXPECT_TRUE(a.Equals(&shortened));
    // The shorter text is a prefix of this one, so comparing only the common part would not be
    // enough.
    const TStringBuilder longer(QStringLiteral("abcd"));
    EXPECT_FALSE(a.Equals(&longer));

    const TStringBuilder emptyA, emptyB(40);
    EXPECT_TRUE(emptyA.Equals(&emptyB));
}

} // namespace
