/*
 * Feeds bytes from an in-memory stream to TBuffer and TStringBuffer and compares the text they
 * hand out and the stream offset of the first rejected bytes. Short inputs cover the code pages,
 * byte-order marks and malformed sequences. Long ones cross the block size, where a character may
 * be split and an offset must not restart. The last group puts TCountingBuffer in place of TBuffer
 * to count the decodings, which keeps the cost of large or damaged input in check.
 */
#include "System/TextBuffers.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

// Everything the buffer hands out, and the decoding error that ended it, if any.
struct TReadResult
{
    QString text;
    // Stays -1 when the stream ended without an error, which offset 0 could not express.
    qint64 errorOffset = -1;
};

TReadResult ReadAllChars(const QByteArray &bytes, const TEncoding &encoding)
{
    // QBuffer ignores setData once it is open, so the data must be set first. Declared before the
    // buffer, the stream also outlives it.
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    TBuffer buffer(stream, encoding);
    TReadResult result;
    QChar c;
    // The result is declared outside this block, so the characters read before the error are kept
    // and can be compared too.
    try {
        while (buffer.GetChar(c))
            result.text.append(c);
    } catch (const ETextDecodeError &e) {
        result.errorOffset = e.Offset();
    }
    return result;
}

// Writes code units and not characters: a character beyond U+FFFF takes two units of two bytes.
// The euro sign, U+20AC, becomes AC 20 in little-endian and 20 AC in big-endian order. No
// byte-order mark is added.
QByteArray Utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return bytes;
}

// Mixes characters of one, two, three and four bytes in UTF-8. The last kind is a surrogate pair
// in a QString, so GetChar has to deliver it in two steps.
const QString Accented = QStringLiteral("Zoë's café, naïve façade; €5 \U0001F600 end");

} // namespace

struct TBufferCase
{
    const char *name;
    int codePage;
    QByteArray bytes;
    QString expected;
    // Counted in bytes from the start of the stream, or -1 where no error is expected.
    qint64 errorOffset;
};

class TBufferReads : public ::testing::TestWithParam<TBufferCase>
{};

// The text is compared in failing rows as well: whatever precedes the rejected bytes must still be
// delivered.
TEST_P(TBufferReads, GivesTheTextAndStopsWithTheOffsetOfRejectedBytes)
{
    const TBufferCase &c = GetParam();
    const TReadResult result = ReadAllChars(c.bytes, TEncoding::GetEncoding(c.codePage));
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(result.errorOffset, c.errorOffset);
}

// For a truncated character the offset is that of its first byte: "abc" and two bytes of a euro
// sign give 3, not 5. "\xFF" and "abc" are separate literals because the hex escape would
// otherwise swallow the letters, and bytes with a zero in them need an explicit length.
INSTANTIATE_TEST_SUITE_P(
    Encodings, TBufferReads,
    ::testing::Values(
        TBufferCase{"Utf8WithoutBom", 65001, Accented.toUtf8(), Accented, -1},
        TBufferCase{"Utf8BomIsSkipped", 65001, "\xEF\xBB\xBF" + Accented.toUtf8(), Accented, -1},
        TBufferCase{"Utf16LeBomIsSkipped", 1200, "\xFF\xFE" + Utf16(Accented, false), Accented, -1},
        TBufferCase{"Utf16BeBomIsSkipped", 1201, "\xFE\xFF" + Utf16(Accented, true), Accented, -1},
        TBufferCase{"Windows1252", 1252, QByteArray("caf\xE9 \x80"), QStringLiteral("café €"), -1},
        // A byte-order mark of another encoding is data like any other bytes.
        TBufferCase{"Utf8BomUnderWindows1252IsData", 1252, QByteArray("\xEF\xBB\xBFx"),
                    QStringLiteral("ï»¿x"), -1},
        TBufferCase{"Utf16LeBomUnderUtf8IsDataAndRejected", 65001, QByteArray("\xFF\xFEx"), QString(), 0},
        TBufferCase{"BadByteAtOffsetTen", 65001, QByteArray("0123456789\xFF" "abc"),
                    QStringLiteral("0123456789"), 10},
        TBufferCase{"EncodedSurrogateRejected", 65001, QByteArray("ab\xED\xA0\x80"), QStringLiteral("ab"), 2},
        TBufferCase{"TruncatedLastCharacter", 65001, QByteArray("abc\xE2\x82"), QStringLiteral("abc"), 3},
        TBufferCase{"TruncatedLastFourByteCharacter", 65001, QByteArray("abc\xF0\x9F\x98"), QStringLiteral("abc"), 3},
        TBufferCase{"OverlongRejected", 65001, QByteArray("ab\xC0\x80z"), QStringLiteral("ab"), 2},
        TBufferCase{"BeyondU10FFFFRejected", 65001, QByteArray("ab\xF4\x90\x80\x80z"), QStringLiteral("ab"), 2},
        TBufferCase{"StrayContinuationBytesRejected", 65001, QByteArray("ab\x80\x80\x80\x80"), QStringLiteral("ab"), 2},
        TBufferCase{"LoneSurrogateInUtf16Le", 1200, Utf16(QStringLiteral("ab"), false) + QByteArray("\x00\xDC", 2),
                    QStringLiteral("ab"), 4},
        TBufferCase{"OddByteAtUtf16End", 1200, Utf16(QStringLiteral("ab"), false) + "x", QStringLiteral("ab"), 4},
        TBufferCase{"Empty", 65001, QByteArray(), QString(), -1}),
    [](const ::testing::TestParamInfo<TBufferCase> &info) { return std::string(info.param.name); });

TEST(TBuffer, CharacterAcrossTheBlockBoundaryIsReadWholeOnce)
{
    // The three-byte euro sign starts two bytes before the end of the first block.
    QByteArray bytes(TBuffer::BlockSize - 2, 'a');
    bytes.append("\xE2\x82\xAC" "tail");
    const TReadResult result = ReadAllChars(bytes, TEncoding::UTF8());
    ASSERT_EQ(result.errorOffset, -1);
    // The euro sign is one QChar and "tail" four, which makes the 5 added to the letters before
    // them.
    ASSERT_EQ(result.text.size(), TBuffer::BlockSize - 2 + 5);
    EXPECT_EQ(result.text.mid(TBuffer::BlockSize - 3), QStringLiteral("a€tail"));
}

TEST(TBuffer, RejectedBytesInALaterBlockAreNamedByTheirStreamOffset)
{
    QByteArray bytes(TBuffer::BlockSize + 100, 'a');
    // Lies at index 50 of the second block; the error must name BlockSize + 50 and not 50.
    bytes[TBuffer::BlockSize + 50] = '\xC0';
    const TReadResult result = ReadAllChars(bytes, TEncoding::UTF8());
    EXPECT_EQ(result.text.size(), TBuffer::BlockSize + 50);
    EXPECT_EQ(result.errorOffset, TBuffer::BlockSize + 50);
}

TEST(TBuffer, ErrorNamesTheEncodingAndRepeatsOnEveryLaterCall)
{
    QBuffer stream;
    stream.setData(QByteArray("x\xFF"));
    stream.open(QIODevice::ReadOnly);
    TBuffer buffer(stream, TEncoding::UTF8());
    QChar c;
    // The good character comes out first, although the bad byte lies in the same block.
    ASSERT_TRUE(buffer.GetChar(c));
    try {
        buffer.GetChar(c);
        FAIL() << "no error";
    } catch (const ETextDecodeError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("UTF-8"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("offset 1"))) << e.Message().toStdString();
    }
    // The error must stay: a second call may neither skip the bad byte nor report a normal end.
    EXPECT_THROW(buffer.GetChar(c), ETextDecodeError);
}

TEST(TBuffer, ByteOrderMarkIsSkippedOnlyAtStreamPositionZero)
{
    QBuffer stream;
    stream.setData(QByteArray("ab\xEF\xBB\xBFz"));
    stream.open(QIODevice::ReadOnly);
    // The buffer starts right at the three mark bytes, but at position 2 of the stream, so they
    // are read as the character U+FEFF.
    stream.seek(2);
    TBuffer buffer(stream, TEncoding::UTF8());
    QChar c;
    ASSERT_TRUE(buffer.GetChar(c));
    EXPECT_EQ(c, QChar(0xFEFF));
}

TEST(TStringBuffer, FillsUpToTheBufferOrWhatRemains)
{
    QBuffer stream;
    stream.setData(QByteArray(130, 'q'));
    stream.open(QIODevice::ReadOnly);
    TStringBuffer buffer(stream, TEncoding::UTF8());
    // The size of the string sets how much one call may read. The 130 characters therefore come as
    // 100, then 30, then 0 at the end.
    QString chunk(100, u' ');
    EXPECT_EQ(buffer.ReadBuffer(chunk), 100);
    EXPECT_EQ(buffer.ReadBuffer(chunk), 30);
    EXPECT_EQ(chunk.left(30), QString(30, u'q'));
    EXPECT_EQ(buffer.ReadBuffer(chunk), 0);
}

namespace {

// Counts the buffer's decodings: the cost of a large text is in them.
class TCountingBuffer : public TBuffer
{
public:
    using TBuffer::TBuffer;
    int DecodeCalls = 0;

protected:
    // Counts and then passes the call on unchanged, so the text and errors are those of TBuffer
    // itself.
    TEncoding::TDecodedPrefix DecodeBlock(QByteArrayView bytes, bool atEnd) override
    {
        ++DecodeCalls;
        return TBuffer::DecodeBlock(bytes, atEnd);
    }
};

// Three whole blocks, so plain ASCII is expected to take exactly three decodings.
constexpr qsizetype ThreeMebibytes = 3 * TBuffer::BlockSize;

} // namespace

struct TDecodeCallCase
{
    const char *name;
    int codePage;
    QByteArray bytes;
    QString expected;
    qint64 errorOffset;
    // The exact number, so both repeated decoding and reading on after an error are noticed.
    int decodeCalls;
};

class TBufferDecodeCalls : public ::testing::TestWithParam<TDecodeCallCase>
{};

// Reads a whole stream with the counting buffer and checks text, offset and message as well as the
// count, so few decodings cannot be bought with a wrong result.
TEST_P(TBufferDecodeCalls, DecodeOncePerBlockWhereverRejectedBytesLie)
{
    const TDecodeCallCase &c = GetParam();
    QBuffer stream;
    stream.setData(c.bytes);
    stream.open(QIODevice::ReadOnly);
    const TEncoding encoding = TEncoding::GetEncoding(c.codePage);
    TCountingBuffer buffer(stream, encoding);
    QString text;
    qint64 errorOffset = -1;
    QChar ch;
    try {
        while (buffer.GetChar(ch))
            text.append(ch);
    } catch (const ETextDecodeError &e) {
        errorOffset = e.Offset();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("offset %1").arg(c.errorOffset)))
            << e.Message().toStdString();
    }
    EXPECT_EQ(errorOffset, c.errorOffset);
    EXPECT_EQ(text.size(), c.expected.size());
    // Compared as a Boolean, after the sizes, because EXPECT_EQ would print megabytes of text on a
    // failure.
    EXPECT_TRUE(text == c.expected);
    EXPECT_EQ(buffer.DecodeCalls, c.decodeCalls);
    // Asking again after the end or the error decodes nothing more.
    if (c.errorOffset >= 0)
        EXPECT_THROW(buffer.GetChar(ch), ETextDecodeError);
    else
        EXPECT_FALSE(buffer.GetChar(ch));
    EXPECT_EQ(buffer.DecodeCalls, c.decodeCalls);
}

// The rows with an error expect a single decoding, although more blocks follow the bad bytes. In
// the surrogate row the offset of 10 is made up of two bytes of mark and four characters of two
// bytes each.
INSTANTIATE_TEST_SUITE_P(
    Blocks, TBufferDecodeCalls,
    ::testing::Values(
        TDecodeCallCase{"ThreeMebibytesOfAsciiInThreeCalls", 65001, QByteArray(ThreeMebibytes, 'a'),
                        QString(ThreeMebibytes, u'a'), -1, 3},
        // "é€a" is six bytes: the first and third blocks end inside a euro sign, whose
        // first bytes the next block carries, so two bytes are left for a fourth.
        TDecodeCallCase{"ThreeMebibytesSplittingCharactersInFourCalls", 65001,
                        QByteArray("\xC3\xA9\xE2\x82\xAC" "a").repeated(ThreeMebibytes / 6),
                        QStringLiteral("é€a").repeated(ThreeMebibytes / 6), -1, 4},
        // Two mebibytes follow the bad byte: shortening the block a byte at a time until
        // it decodes would take a million calls.
        TDecodeCallCase{"BadByteAtOffsetTenInOneCall", 65001,
                        QByteArray("0123456789\xFF") + QByteArray(2 * TBuffer::BlockSize, 'a'),
                        QStringLiteral("0123456789"), 10, 1},
        TDecodeCallCase{"LoneSurrogateAtOffsetTenInOneCall", 1200,
                        "\xFF\xFE" + Utf16(QStringLiteral("0123"), false) + QByteArray("\x00\xDC", 2)
                            + Utf16(QString(TBuffer::BlockSize, u'a'), false),
                        QStringLiteral("0123"), 10, 1}),
    [](const ::testing::TestParamInfo<TDecodeCallCase> &info) { return std::string(info.param.name); });
