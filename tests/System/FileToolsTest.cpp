/*
 * Checks reading and writing of text files down to the exact bytes. Writing puts the encoding's
 * preamble in front of non-empty text, reading removes that same preamble once, and reading with
 * no encoding given first asks the registered detector. The expected bytes are written out by hand
 * and moved by two raw helpers, so that an error made alike in both directions cannot cancel
 * itself out. The rest covers line splitting, error messages and file sizes.
 */
#include "QtPrinters.h"

#include "System/EncodingChsdet.h"
#include "System/FileTools.h"
#include "System/Platform/Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Jorv::System;

namespace {

// Opened without QIODevice::Text, so line breaks arrive unchanged and the comparison is byte for
// byte.
QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An empty codePage means that a null encoding is passed, which is different from naming UTF-8
// explicitly.
struct WriteCase
{
    const char *name;
    QString text;
    std::optional<int> codePage; // none: no encoding given
    QByteArray bytes;
};

class FileToolsWriteTest : public testing::TestWithParam<WriteCase>
{};

// The file already holds 24 bytes, more than any case writes, so a write that failed to truncate
// would leave old bytes at the end.
TEST_P(FileToolsWriteTest, WritesThePreambleOnlyBeforeText)
{
    const WriteCase &c = GetParam();
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("out.txt"));
    writeBytes(fileName, "an older, longer content");
    if (c.codePage) {
        const TEncoding encoding = TEncoding::GetEncoding(*c.codePage);
        WriteTextFile(c.text, fileName, &encoding);
    } else {
        WriteTextFile(c.text, fileName, nullptr);
    }
    EXPECT_EQ(readBytes(fileName), c.bytes);
}

// Empty text gives a file of zero bytes, without a mark even in UTF-16. In the little-endian case
// the literal is split because "\xFEA" would be read as one hexadecimal escape; the four bytes are
// FF FE 41 00.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileToolsWriteTest,
    testing::Values(WriteCase{"NoEncodingIsUTF8WithMark", QStringLiteral("\u00e9"), std::nullopt,
                              QByteArray("\xEF\xBB\xBF\xC3\xA9")},
                    WriteCase{"EmptyTextIsAnEmptyFile", QString(), std::nullopt, QByteArray()},
                    WriteCase{"EmptyTextInUTF16IsAnEmptyFile", QString(), 1200, QByteArray()},
                    WriteCase{"UTF16LittleEndian", QStringLiteral("A"), 1200, QByteArray("\xFF\xFE" "A\0", 4)},
                    WriteCase{"UTF16BigEndian", QStringLiteral("A"), 1201, QByteArray("\xFE\xFF\0A", 4)},
                    WriteCase{"Windows1252HasNoPreamble", QStringLiteral("\u00e9\u20ac"), 1252,
                              QByteArray("\xE9\x80")}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReadCase
{
    const char *name;
    QByteArray bytes;
    int codePage;
    QString text;
};

class FileToolsReadTest : public testing::TestWithParam<ReadCase>
{};

// The preamble is compared with that of the encoding passed in, not with marks in general.
TEST_P(FileToolsReadTest, SkipsOnlyTheEncodingsOwnPreamble)
{
    const ReadCase &c = GetParam();
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("in.txt"));
    writeBytes(fileName, c.bytes);
    const TEncoding encoding = TEncoding::GetEncoding(c.codePage);
    EXPECT_EQ(ReadTextFromFile(fileName, &encoding), c.text);
}

// EF BB BF is dropped under 65001, but under 1252 the same three bytes are ordinary characters and
// stay in the text. Of two marks in a row the second survives as U+FEFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileToolsReadTest,
    testing::Values(ReadCase{"UTF8MarkWithUTF8", QByteArray("\xEF\xBB\xBFok"), 65001, QStringLiteral("ok")},
                    ReadCase{"UTF8MarkWithWindows1252", QByteArray("\xEF\xBB\xBFok"), 1252,
                             QStringLiteral("\u00ef\u00bb\u00bfok")},
                    ReadCase{"SecondMarkIsText", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx"), 65001,
                             QStringLiteral("\uFEFFx")},
                    ReadCase{"EmptyFile", QByteArray(), 1200, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

// Shift JIS has no byte-order mark, so the encoding must be found from the content, and the
// detector has to be registered first.
TEST(FileToolsTest, ReadingWithoutAnEncodingDetectsIt)
{
    SetUpEncodingDetectorChsdet();
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("sjis.txt"));
    const QString text = QStringLiteral("\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002"
                                        "\u6771\u4eac\u90fd\u3067\u4f1a\u8b70\u3092\u958b\u304d"
                                        "\u307e\u3059\u3002\r\n\u3053\u308c\u306f\u8a66\u9a13\u3067\u3059\u3002");
    const TEncoding shiftJIS = TEncoding::GetEncoding(932);
    WriteTextFile(text, fileName, &shiftJIS);
    EXPECT_EQ(ReadTextFromFile(fileName, nullptr), text);

    // The stale entry shows that loading replaces the list instead of adding to it.
    QStringList lines{QStringLiteral("stale")};
    LoadStringsFromFile(lines, fileName);
    EXPECT_EQ(lines, text.split(QStringLiteral("\r\n")));
}

// CR LF counts as one break, and LF or a lone CR as one each. The two LFs after d give an empty
// line, while the break at the end of the file adds none: six lines, not seven.
TEST(FileToolsTest, StringListTakesEveryKindOfLineBreak)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("lines.txt"));
    writeBytes(fileName, "a\r\nb\nc\rd\n\ne\n");
    QStringList lines;
    LoadStringsFromFile(lines, fileName);
    EXPECT_EQ(lines, (QStringList{"a", "b", "c", "d", "", "e"}));
}

// The file cannot be created because its folder is missing. Only the start of the message is
// compared, so the text after the full stop may vary.
TEST(FileToolsTest, FileErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing/x.txt"));
    try {
        WriteTextFile(QStringLiteral("x"), missing, nullptr);
        FAIL() << "nothing raised";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"%1\".").arg(missing)))
            << e.what();
    }
    const TEncoding utf8 = TEncoding::UTF8();
    EXPECT_THROW(ReadTextFromFile(missing, &utf8), EInOutError);
}

// A missing file and a folder both give 0, so a result of 0 does not prove that an empty file
// exists.
TEST(FileToolsTest, FileSizeComesFromTheDirectoryEntry)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("data.bin"));
    writeBytes(fileName, QByteArray(1234, 'x'));
    EXPECT_EQ(GetFileSizeByName(fileName), 1234);
    EXPECT_EQ(GetFileSizeByName(dir.filePath(QStringLiteral("missing"))), 0);
    EXPECT_EQ(GetFileSizeByName(dir.path()), 0);

    // 5 GiB is 5,368,709,120, above the 4,294,967,295 that 32 bits can hold, so a size cut to 32
    // bits would come out as 1 GiB. The LL suffix matters, as 5 << 30 overflows an int.
    constexpr qint64 beyond32Bits = 5LL << 30;
    QFile sparse(dir.filePath(QStringLiteral("sparse.bin")));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // resize sets the length without writing data, so file systems with sparse files need hardly
    // any space; where it fails, the test is skipped.
    if (!sparse.resize(beyond32Bits))
        GTEST_SKIP() << "the temporary folder holds no 5 GiB file";
    sparse.close();
    EXPECT_EQ(GetFileSizeByName(sparse.fileName()), beyond32Bits);
}

} // namespace
