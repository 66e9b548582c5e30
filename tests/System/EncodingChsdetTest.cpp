/*
 * Checks encoding detection against two outside judges, the iconv and uchardet programs, and
 * against fixed byte patterns. Sample texts in three scripts are converted, detected by code page
 * and read back, so a wrong guess shows up both as a wrong number and as damaged text. Further
 * tests cover the carriage-return test for false UTF-16, a read-and-save round trip compared by
 * cmp, and the results for empty or missing input. The free detection functions work through a
 * detector registered for the whole process, so tests that use them call
 * SetUpEncodingDetectorChsdet first.
 */
#include "ProgramRun.h"
#include "QtPrinters.h"

#include "System/EncodingChsdet.h"
#include "System/FileTools.h"
#include "System/Platform/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

// Runs a program to its end and returns its standard output as raw bytes, since converted text may
// contain zero bytes. The checks are EXPECT and not ASSERT because ASSERT returns without a value
// and so compiles only in a void function; after a failure the caller goes on with whatever was
// read.
QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // False here means that the program did not start or was still running after 60 seconds.
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// The file is closed, and so flushed, when the function returns, which lets another program read
// it at once. A failed ASSERT leaves only this helper, not the calling test.
void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QString latinText = QStringLiteral(
    "Le c\u0153ur a ses raisons \u2014 \u00ab d\u00e9j\u00e0 vu \u00bb \u00e0 20 \u20ac chez "
    "l\u2019\u00e9l\u00e8ve.\nGr\u00fc\u00dfe aus M\u00fcnchen, se\u00f1or ni\u00f1o.\n");
const QString japaneseText = QStringLiteral(
    "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u3067\u3059\u3002\u3053\u308c\u306f"
    "\u6587\u5b57\u30b3\u30fc\u30c9\u306e\u5224\u5b9a\u306e\u305f\u3081\u306e\u8a66\u9a13"
    "\u7528\u306e\u6587\u7ae0\u3067\u3059\u3002\u6771\u4eac\u90fd\u3067\u4f1a\u8b70\u3092"
    "\u958b\u304d\u307e\u3059\u3002\n");
const QString chineseText = QStringLiteral(
    "\u8fd9\u662f\u4e00\u4e2a\u7528\u4e8e\u5b57\u7b26\u7f16\u7801\u68c0\u6d4b\u7684\u4e2d"
    "\u6587\u6d4b\u8bd5\u6587\u672c\u3002\u6211\u4eec\u5728\u5317\u4eac\u53ec\u5f00\u4f1a"
    "\u8bae\uff0c\u8ba8\u8bba\u7ecf\u6d4e\u53d1\u5c55\u95ee\u9898\u3002\n");

// One text, the iconv target it is converted to and the Windows code page the detector has to
// report for the result.
struct IconvCase
{
    const char *name;
    QString text;
    QString iconvTarget;
    int codePage;
    // uchardet knows UTF-16 only by its byte-order mark; the detector adds what it lacks.
    bool beyondUchardet = false;
};

// The detector is set up before each case, which works because repeating the call raises nothing.
// The folder belongs to the fixture object, so each case gets a new one that is removed
// afterwards.
class EncodingIconvTest : public testing::TestWithParam<IconvCase>
{
protected:
    void SetUp() override { SetUpEncodingDetectorChsdet(); }
    QTemporaryDir dir;
};

// The same bytes go through four routes: DetectCharsetInfo, the detector instance, the file
// function and ReadTextFile. The last one compares text, so a byte-order mark left at the start
// would fail the test even with the right code page.
TEST_P(EncodingIconvTest, DetectsWhatUchardetSaysAndReadsTheTextBack)
{
    const IconvCase &c = GetParam();
    const QString source = dir.filePath(QStringLiteral("source.txt"));
    const QString converted = dir.filePath(QStringLiteral("converted.txt"));
    writeFile(source, c.text.toUtf8());
    const QByteArray bytes = runTool(QStringLiteral("iconv"),
                                     {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                      QStringLiteral("-t"), c.iconvTarget, source});
    writeFile(converted, bytes);

    const TCharsetInfo info = DetectCharsetInfo(bytes.constData(), int(bytes.size()));
    if (!c.beyondUchardet) {
        // The program prints a name and a line break, hence the trim; upper case on both sides
        // keeps a difference in spelling such as utf-8 and UTF-8 from counting.
        const QString cli = QString::fromLatin1(runTool(QStringLiteral("uchardet"), {converted})).trimmed();
        EXPECT_EQ(info.Name.toUpper(), cli.toUpper());
    }
    EXPECT_EQ(info.CodePage, c.codePage);
    EXPECT_EQ(TEncodingDetectorChsdet::Instance().GetBytesEncoding(bytes.constData(), int(bytes.size()))
                  .CodePage(),
              c.codePage);
    EXPECT_EQ(DetectFileEncoding(converted).CodePage(), c.codePage);
    EXPECT_EQ(ReadTextFile(converted), c.text);
}

// GoogleTest evaluates these values after main has started, so the text constants above are
// already built by then.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingIconvTest,
    testing::Values(IconvCase{"Windows1252", latinText, QStringLiteral("WINDOWS-1252"), 1252},
                    IconvCase{"UTF16WithByteOrderMark", latinText, QStringLiteral("UTF-16"), 1200},
                    IconvCase{"UTF16LEWithoutByteOrderMark", latinText, QStringLiteral("UTF-16LE"), 1200,
                              true},
                    IconvCase{"ShiftJIS", japaneseText, QStringLiteral("SHIFT_JIS"), 932},
                    IconvCase{"GB18030", chineseText, QStringLiteral("GB18030"), 54936},
                    IconvCase{"UTF32WithByteOrderMark", latinText, QStringLiteral("UTF-32"), 12000},
                    IconvCase{"UTF8", japaneseText, QStringLiteral("UTF-8"), 65001}),
    [](const auto &info) { return std::string(info.param.name); });

// The arrays hold zero bytes, so cases that contain them pass an explicit length; without it
// QByteArray would stop at the first zero.
struct UTF16Case
{
    const char *name;
    QByteArray bytes;
    bool unlikely;
};

class UnlikelyUTF16Test : public testing::TestWithParam<UTF16Case>
{};

// In UTF-16LE a real carriage return is 0D 00 and follows the high byte of the character before
// it, which is zero for Latin text. In 8-bit text the byte before it is an ordinary character
// instead.
TEST_P(UnlikelyUTF16Test, JudgesByTheByteBeforeEachCarriageReturn)
{
    const UTF16Case &c = GetParam();
    EXPECT_EQ(IsUnlikelyUTF16(c.bytes.constData(), int(c.bytes.size())), c.unlikely);
}

// In the case with eleven low bytes, one carriage return follows a zero and eleven follow 'A',
// which is enough to be judged unlikely; nine against one is not. Twenty that follow 'z' give
// false, so 'A' counts as a low byte and 'z' does not. A carriage return at index 0 has nothing
// before it and must not cause a read in front of the buffer.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnlikelyUTF16Test,
    testing::Values(UTF16Case{"NoCarriageReturns", QByteArray("a\0b\0", 4), false},
                    UTF16Case{"RealUTF16LineBreaks", QByteArray("a\0\r\0\n\0b\0\r\0\n\0", 12), false},
                    UTF16Case{"ElevenLowBytesAgainstOneZero",
                              QByteArray("\0\r", 2) + QByteArray("A\r").repeated(11), true},
                    UTF16Case{"TenLowBytesAgainstOneZeroIsNotMore",
                              QByteArray("\0\r", 2) + QByteArray("A\r").repeated(9), false},
                    UTF16Case{"HighBytesDoNotCount", QByteArray("z\r").repeated(20), false},
                    UTF16Case{"CarriageReturnFirstHasNoByteBefore", QByteArray("\rA"), false}),
    [](const auto &info) { return std::string(info.param.name); });

// A script opened in the encoding found for it and saved in that encoding again is the
// same file, byte for byte, whether or not it began with a byte-order mark.
struct RoundTripCase
{
    const char *name;
    QByteArray bytes;
    bool marked;
};

class EncodingRoundTripTest : public testing::TestWithParam<RoundTripCase>
{
protected:
    void SetUp() override { SetUpEncodingDetectorChsdet(); }
    QTemporaryDir dir;
};

// The encoding object carries the mark as well as the code page: its preamble is empty for an
// unmarked file, and writing with the same object therefore adds no mark that was not there.
TEST_P(EncodingRoundTripTest, ASavedScriptKeepsItsBytes)
{
    const RoundTripCase &c = GetParam();
    const QString opened = dir.filePath(QStringLiteral("opened.sql"));
    const QString saved = dir.filePath(QStringLiteral("saved.sql"));
    writeFile(opened, c.bytes);

    const TEncoding encoding = DetectFileEncoding(opened);
    EXPECT_EQ(encoding.GetPreamble().isEmpty(), !c.marked);
    const QString text = ReadTextFromFile(opened, &encoding);
    // The mark must be taken off on reading; kept as U+FEFF in the text, it would be written a
    // second time after the preamble.
    EXPECT_FALSE(text.startsWith(QChar(0xFEFF)));
    WriteTextFile(text, saved, &encoding);

    // cmp exits with 0 only for identical files and otherwise names the first difference, which is
    // passed on in the failure message.
    const TProgramRun cmp = RunProgram(QStringLiteral("cmp"), {opened, saved});
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Output.toStdString() << cmp.Errors.toStdString();
}

// The encoder writes no byte-order mark by default, so the case below puts FF FE in front itself.
// The conversion to QByteArray takes place in the return statement, while the encoder still
// exists.
QByteArray utf16le(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return encoder.encode(text);
}

// Mixes line breaks on purpose: the Japanese line ends in LF and the statement in CR LF, so a read
// or write that normalised them would change the bytes. It is built from japaneseText during
// static initialisation and must stay below it.
const QString scriptText = QStringLiteral("-- ") + japaneseText + QStringLiteral("select 1;\r\n");

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingRoundTripTest,
    testing::Values(RoundTripCase{"UTF8WithoutByteOrderMark", scriptText.toUtf8(), false},
                    RoundTripCase{"UTF8WithByteOrderMark", QByteArray("\xEF\xBB\xBF") + scriptText.toUtf8(), true},
                    RoundTripCase{"UTF16LEWithByteOrderMark", QByteArray("\xFF\xFE") + utf16le(scriptText), true},
                    RoundTripCase{"Windows1252", TEncoding::GetEncoding(1252).GetBytes(latinText), false}),
    [](const auto &info) { return std::string(info.param.name); });

// WithoutPreamble gives a separate encoding with the same code page and the same conversion; only
// the preamble differs.
TEST(EncodingChsdetTest, WithoutPreambleWritesTheSameTextWithoutAMark)
{
    const TEncoding &marked = TEncoding::UTF8();
    const TEncoding plain = marked.WithoutPreamble();
    EXPECT_EQ(plain.CodePage(), 65001);
    EXPECT_TRUE(plain.GetPreamble().isEmpty());
    EXPECT_EQ(plain.GetBytes(latinText), marked.GetBytes(latinText));
    EXPECT_EQ(marked.GetPreamble(), QByteArray("\xEF\xBB\xBF")); // the shared one keeps its mark
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteTextToStream(QStringLiteral("x"), buffer, &plain);
    EXPECT_EQ(buffer.data(), QByteArray("x"));
}

// FF FE alone would mean UTF-16LE, but all twenty carriage returns here follow a letter and none
// follows a zero, so the byte evidence overrules the mark.
TEST(EncodingChsdetTest, MarkedUTF16ThatLooksLike8BitTextIsWindows1252)
{
    const QByteArray bytes = QByteArray("\xFF\xFE") + QByteArray("A\rB\r").repeated(10);
    const TCharsetInfo info = DetectCharsetInfo(bytes.constData(), int(bytes.size()));
    EXPECT_EQ(info.CodePage, 1252);
    EXPECT_EQ(info.Name, QStringLiteral("windows-1252"));
}

// A null pointer with a count of 10, a count of 0, a missing file and an empty stream all give
// UTF-8 without raising an error. For the empty stream it is the variant with a mark, so a new
// file saved with it would start with EF BB BF once it has text.
TEST(EncodingChsdetTest, NothingToJudgeIsUTF8)
{
    EXPECT_EQ(DetectCharsetInfo(nullptr, 10).CodePage, 65001);
    const TEncodingDetectorChsdet &detector = TEncodingDetectorChsdet::Instance();
    EXPECT_EQ(detector.GetBytesEncoding("abc", 0).CodePage(), 65001);
    EXPECT_EQ(detector.GetFileEncoding(QStringLiteral("/nonexistent/file.txt")).CodePage(), 65001);
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    EXPECT_EQ(detector.GetStreamEncoding(empty).CodePage(), 65001);
    EXPECT_EQ(detector.GetStreamEncoding(empty).GetPreamble(), QByteArray("\xEF\xBB\xBF"));
}

// EncodingForCodePage replaces code page 0 by 1252, whereas TEncoding::GetEncoding raises an error
// for it; callers that need to notice a bad number have to use the latter.
TEST(EncodingChsdetTest, UnknownCodePageFallsBackOnTheANSICodePage)
{
    EXPECT_EQ(EncodingForCodePage(0).CodePage(), 1252);
    EXPECT_EQ(EncodingForCodePage(54936).CodePage(), 54936);
    EXPECT_THROW(TEncoding::GetEncoding(0), EEncodingError);
}

// The detector reads from the current position and leaves the stream behind the bytes it judged,
// so a caller that wants to read the text afterwards has to seek back.
TEST(EncodingChsdetTest, StreamIsJudgedOnAMillionBytesFromItsPosition)
{
    QByteArray japanese;
    const QByteArray sample = TEncoding::GetEncoding(932).GetBytes(japaneseText);
    while (japanese.size() < 4'000'000)
        japanese += sample;
    // The first million bytes are plain ASCII and the Japanese starts exactly at 1,000,000. The
    // first call therefore sees no Japanese at all and answers 65001; the second starts on a whole
    // character and answers 932.
    QByteArray bytes = QByteArray(1'000'000, 'a') + japanese;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);

    EXPECT_EQ(TEncodingDetectorChsdet::Instance().GetStreamEncoding(stream).CodePage(), 65001);
    EXPECT_EQ(stream.pos(), 1'000'000);
    EXPECT_EQ(TEncodingDetectorChsdet::Instance().GetStreamEncoding(stream).CodePage(), 932);
}

// Another detector that would read every file as something else.
class TOtherDetector : public TEncodingDetector
{};

// Setting up the same detector twice is accepted, while registering a different one raises an
// error and leaves the first in place.
TEST(EncodingChsdetTest, OnlyOneDetectorCanBeRegistered)
{
    SetUpEncodingDetectorChsdet();
    SetUpEncodingDetectorChsdet();
    // Static, so that the object outlives the test even if the registration were to hold on to its
    // address.
    static const TOtherDetector other;
    try {
        RegisterEncodingDetector(other);
        FAIL() << "nothing raised";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Encoding detector already assigned"));
    }
    // Detection still finds GB18030, which shows that the refused registration changed nothing.
    const QByteArray bytes = TEncoding::GetEncoding(54936).GetBytes(chineseText);
    EXPECT_EQ(DetectBytesEncoding(bytes.constData(), int(bytes.size())).CodePage(), 54936);
}

} // namespace
