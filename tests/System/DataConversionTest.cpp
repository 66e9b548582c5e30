/*
 * Checks the conversions between values and their byte form in both directions. The first test
 * feeds the readers arrays of fitting and unfitting lengths, the second fixes the bytes the
 * writers produce and reads them back, and the third does the same for text. Expected bytes are
 * written as hex in memory order, so the low byte of a number stands first.
 */
#include "QtPrinters.h"

#include "System/DataConversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace Jorv::System::Tests {

namespace {

QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

// Record buffers may hold a value in fewer bytes than its type has; such a value is
// the low bytes of the number, and any other length reads as the type's zero.
TEST(ByteFormReaderTest, TakesShortArraysAsLowBytesAndOtherLengthsAsZero)
{
    struct Case
    {
        const char *name;
        const char *hex;
        qint64 asInteger;
        qint64 asInt64;
    };
    // Bytes missing at the high end count as zero: "0102" is 1 + 2 * 256 = 513. Four FF bytes fill
    // a 32-bit integer and give -1, but leave the upper half of a 64-bit one zero and give
    // 4294967295. Five bytes are too many for the first reader and still fit the second.
    const Case cases[] = {
        {"empty", "", 0, 0},
        {"one FF byte is 255, not -1", "FF", 255, 255},
        {"two bytes, low first", "0102", 513, 513},
        {"three bytes", "010203", 0x030201, 0x030201},
        {"four FF bytes", "FFFFFFFF", -1, 0xFFFFFFFF},
        {"five bytes", "0102030405", 0, 0x0504030201},
        {"eight FF bytes", "FFFFFFFFFFFFFFFF", 0, -1},
        {"nine bytes", "010203040506070809", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BytesToInteger(hexBytes(c.hex)), c.asInteger) << c.name;
        EXPECT_EQ(BytesToInt64(hexBytes(c.hex)), c.asInt64) << c.name;
    }

    // The fixed-width readers take their exact width only.
    const QByteArray one = DoubleToBytes(1.0);
    // Lengths 7, 9 and 0 surround the valid 8. The seven bytes end in F0, so filling them up with
    // a zero byte would give a tiny nonzero double; 0.0 shows that the length was refused.
    for (const QByteArray &wrong : {one.left(7), one + '\0', QByteArray()}) {
        EXPECT_EQ(BytesToDouble(wrong), 0.0) << wrong.size();
        EXPECT_EQ(BytesToDateTime(wrong), 0.0) << wrong.size();
        EXPECT_EQ(BytesToCurrency(wrong), TCurrency{}) << wrong.size();
    }
    const QByteArray guid
        = GuidToBytes(QUuid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}")));
    EXPECT_TRUE(BytesToGuid(guid.left(15)).isNull());
    EXPECT_TRUE(BytesToGuid(guid + '\0').isNull());

    // Only a single byte can be true, and then any nonzero value will do: 02 is true, whereas the
    // two bytes 00 01 are false.
    EXPECT_FALSE(BytesToBoolean(hexBytes("0001")));
    EXPECT_FALSE(BytesToBoolean({}));
    EXPECT_FALSE(BytesToBoolean(hexBytes("00")));
    EXPECT_TRUE(BytesToBoolean(hexBytes("02")));
}

TEST(ByteFormWriterTest, WritesFullWidthLittleEndianAndReadsItBack)
{
    EXPECT_EQ(BooleanToBytes(true), hexBytes("01"));
    EXPECT_EQ(BooleanToBytes(false), hexBytes("00"));
    EXPECT_EQ(IntegerToBytes(1), hexBytes("01000000"));
    EXPECT_EQ(IntegerToBytes(-2), hexBytes("FEFFFFFF"));
    EXPECT_EQ(Int64ToBytes(-2), hexBytes("FEFFFFFFFFFFFFFF"));
    // 1.2345 as ten-thousandths: 12345 = 0x3039.
    EXPECT_EQ(CurrencyToBytes(TCurrency::FromScaled(12345)), hexBytes("3930000000000000"));
    EXPECT_EQ(DoubleToBytes(1.0), hexBytes("000000000000F03F"));
    EXPECT_EQ(DateTimeToBytes(2.5), hexBytes("0000000000000440"));
    // The first three groups of a GUID are stored low byte first, the last eight bytes in the
    // order they are printed.
    EXPECT_EQ(GuidToBytes(QUuid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"))),
              hexBytes("33221100554477668899AABBCCDDEEFF"));

    for (const qint32 value : {std::numeric_limits<qint32>::min(), -1, 0, 0x7FFFFFFF})
        EXPECT_EQ(BytesToInteger(IntegerToBytes(value)), value);
    for (const qint64 value : {std::numeric_limits<qint64>::min(), qint64(-1), qint64(1) << 40})
        EXPECT_EQ(BytesToInt64(Int64ToBytes(value)), value);
    EXPECT_EQ(BytesToCurrency(CurrencyToBytes(TCurrency::FromScaled(-922337203685477580))),
              TCurrency::FromScaled(-922337203685477580));
    // The bits travel as they are: the sign of zero and a NaN's payload too.
    for (const double value : {-0.0, std::numeric_limits<double>::denorm_min(),
                               std::bit_cast<double>(quint64(0x7FF8000000000123)),
                               -std::numeric_limits<double>::infinity()}) {
        // Compared as bits because == would take -0.0 for 0.0 and would never find a NaN equal to
        // itself.
        EXPECT_EQ(std::bit_cast<quint64>(BytesToDouble(DoubleToBytes(value))),
                  std::bit_cast<quint64>(value));
    }
    const QUuid guid(QStringLiteral("{FFEEDDCC-BBAA-9988-7766-554433221100}"));
    EXPECT_EQ(BytesToGuid(GuidToBytes(guid)), guid);
}

TEST(ByteFormTextTest, KeepsEveryCodeUnitAndTakesAnOddLastByteAsALowByte)
{
    EXPECT_EQ(UTF16StringToBytes(QStringLiteral("AB")), hexBytes("41004200"));
    // The odd byte 42 becomes the code unit 0x0042, as if a zero high byte followed it.
    EXPECT_EQ(BytesToUTF16String(hexBytes("410042")), QStringLiteral("AB"));
    EXPECT_EQ(BytesToUTF16String(hexBytes("41")), QStringLiteral("A"));
    EXPECT_TRUE(UTF16StringToBytes(QString()).isEmpty());
    EXPECT_TRUE(BytesToUTF16String({}).isEmpty());

    // Nothing is read as a byte-order mark, and a lone surrogate stays what it is.
    const QString odd = QString(QChar(0xFEFF)) + QChar(0xD800) + u'x' + QChar(0xFFFE);
    EXPECT_EQ(UTF16StringToBytes(odd), hexBytes("FFFE00D87800FEFF"));
    EXPECT_EQ(BytesToUTF16String(UTF16StringToBytes(odd)), odd);
    EXPECT_EQ(PWideCharToBytes(u"\uFEFFA"), hexBytes("FFFE4100"));

    // A bare pointer carries no length, so the text ends at the first NUL; the string below has a
    // length of 3 and keeps its NUL.
    EXPECT_EQ(PWideCharToBytes(u"AB\0C"), hexBytes("41004200"));
    EXPECT_TRUE(PWideCharToBytes(nullptr).isEmpty());
    EXPECT_EQ(WideStringToBytes(QStringView(u"A\0B", 3).toString()), hexBytes("410000004200"));

    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    EXPECT_EQ(AnsiStringToBytes(BytesToAnsiString(everyByte)), everyByte);
    // Latin-1 has no euro sign, so it turns into 3F, a question mark, and cannot be read back.
    EXPECT_EQ(AnsiStringToBytes(QStringLiteral("é€")), hexBytes("E93F"));
}

} // namespace Jorv::System::Tests
