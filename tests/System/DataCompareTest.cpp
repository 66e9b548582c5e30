/*
 * Pins the exact results of the three-way comparisons for byte arrays, numbers and raw memory. The
 * byte-array and floating-point cases run from tables whose name is streamed into the failure
 * message, and the integer and memory checks stand one by one. Results are compared as values and
 * not as signs, so a changed magnitude fails as well.
 */
#include "System/DataCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Jorv::System::Tests {

TEST(CompareBytesTest, OrdersUnsignedBytesThenLengthWithTheEmptyArrayLast)
{
    struct Case
    {
        const char *name;
        const char *a;
        const char *b;
        int expected;
    };
    // An empty array is no ordinary prefix: against "00" it gives 1, while "01" against "0100"
    // gives -1.
    const Case cases[] = {
        {"empty against empty", "", "", 0},
        {"empty ranks after a zero byte", "", "00", 1},
        {"a zero byte before empty", "00", "", -1},
        {"shorter prefix first", "01", "0100", -1},
        {"first difference wins over length", "02", "01FF", 1},
        {"bytes are unsigned", "80", "7F", 1},
        {"equal", "00FF", "00FF", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CompareBytes(QByteArray::fromHex(c.a), QByteArray::fromHex(c.b)), c.expected)
            << c.name;
    }
}

TEST(CompareNumbersTest, GivesThreeWayResultsAndMinusOneForEveryNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *name;
        double a;
        double b;
        int expected;
    };
    // A NaN on either side gives -1, so swapping the arguments does not flip the sign.
    const Case doubles[] = {
        {"NaN against NaN", nan, nan, -1},
        {"one against NaN", 1, nan, -1},
        {"NaN against one", nan, 1, -1},
        {"signed zeros are equal", -0.0, 0.0, 0},
        {"greater", 2, 1, 1},
        {"less", -inf, 1, -1},
    };
    for (const Case &c : doubles)
        EXPECT_EQ(CompareDouble(c.a, c.b), c.expected) << c.name;

    // CompareByte answers with the difference, 200 - 10 = 190, and not with a bare sign.
    EXPECT_EQ(CompareByte(200, 10), 190);
    EXPECT_EQ(CompareByte(10, 200), -190);
    EXPECT_EQ(CompareByte(true, false), 1);
    // Read as a signed 32-bit number, 0xFFFFFFFF would be -1 and rank below 0.
    EXPECT_EQ(CompareCardinal(0xFFFFFFFFu, 0), 1);
    EXPECT_EQ(CompareInteger(-1, 0), -1);
    EXPECT_EQ(CompareInteger(7, 7), 0);
    EXPECT_EQ(CompareInt64(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()),
              -1);
    // The low 32 bits of 1 << 40 are zero, so a comparison narrowed to 32 bits would answer 0.
    EXPECT_EQ(CompareInt64(qint64(1) << 40, 0), 1);

    // The arrays differ only in their second byte, so lengths 1 and 0 compare as equal.
    const unsigned char high[] = {1, 0x80};
    const unsigned char low[] = {1, 0x7F};
    EXPECT_EQ(CompareMemory(high, low, 2), 1);
    EXPECT_EQ(CompareMemory(low, high, 2), -1);
    EXPECT_EQ(CompareMemory(low, high, 1), 0);
    EXPECT_EQ(CompareMemory(low, high, 0), 0);
}

} // namespace Jorv::System::Tests
