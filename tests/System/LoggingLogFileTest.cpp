/*
 * Checks the path of a log message into the diagnostics file. TFileLogger flattens a message and
 * its parameters to one line, puts a timestamp before it and hands it to a writer whose file name
 * is set for the whole process. The fixture points that writer at a temporary file, which has to
 * happen before anything is logged, and the tests read the file back. They cover the text form,
 * file permissions, several threads, the queued mode and the startup check.
 */
#include "QtPrinters.h"

#include "DiagnosticsTestSupport.h"

#include "System/DiagnosticsWriter.h"
#include "System/LoggingLogFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Jorv::System;
using namespace DiagnosticsTest;

namespace {

struct FlattenCase
{
    const char *name;
    const char *text;
    const char *flat;
};

class FlattenLogTextTest : public testing::TestWithParam<FlattenCase>
{};

TEST_P(FlattenLogTextTest, MakesOneLine)
{
    EXPECT_EQ(FlattenLogText(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().flat));
}

// A line break with the blanks and further breaks after it becomes one " | ", but only between two
// pieces of text. Elsewhere a tab turns into one blank and runs keep their length: two blanks and
// a tab give three blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlattenLogTextTest,
    testing::Values(FlattenCase{"Empty", "", ""},
                    FlattenCase{"TwoLinesSecondIndented", "a\n\tb", "a | b"},
                    FlattenCase{"BlanksAfterBreakGo", "first\r\n   second", "first | second"},
                    FlattenCase{"RunsOfBlanksStay", "a  \tb", "a   b"},
                    FlattenCase{"LeadingBlanksGo", "  \t x", "x"},
                    FlattenCase{"EmptyLinesFold", "a\r\n\r\n\nb", "a | b"},
                    FlattenCase{"TrailingBreaksGo", "a\r\n\r\n", "a"},
                    FlattenCase{"LeadingBreaksGo", "\n\nz", "z"}),
    [](const auto &info) { return std::string(info.param.name); });

// The writer pointed at a file of a temporary folder for the test's duration.
class DiagnosticsLogTest : public testing::Test
{
protected:
    void SetUp() override { SetDiagnosticsFileName(m_log); }
    // A null name switches the writer off, so later tests do not write into a folder that is gone.
    void TearDown() override { SetDiagnosticsFileName(QString()); }

    // Returns the lines without their timestamps, which differ from run to run.
    QStringList Messages() const
    {
        QStringList messages;
        for (const QString &line : LogLines(m_log)) {
            const std::optional<QString> message = AfterTimestamp(line);
            EXPECT_TRUE(message) << line.toStdString();
            // A line without a timestamp fails the test but is kept whole, so that the comparison
            // still shows it.
            messages.append(message.value_or(line));
        }
        return messages;
    }

    // Must stay declared before m_log, whose initializer uses it. The folder is deleted together
    // with the fixture.
    QTemporaryDir m_dir;
    const QString m_log = m_dir.filePath(QStringLiteral("run.log"));
};

TEST_F(DiagnosticsLogTest, WriterAppendsTextUnchangedToAPrivateFile)
{
    WriteDiagnostics(QStringLiteral("a"));
    WriteDiagnostics(QString());
    // Only this call ends the line, with CR LF, so the three calls make a single line. The
    // accented letter is stored as the UTF-8 bytes C3 A9.
    WriteDiagnosticsLine(QStringLiteral("b \u00e9"));
    EXPECT_EQ(ReadBytes(m_log), QByteArray("ab \xc3\xa9\r\n"));

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(m_log).constData(), &status), 0);
    // The mask removes the file type bits; 0600 lets the owner read and write and gives others no
    // access.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    SetDiagnosticsFileName(QString());
    WriteDiagnosticsLine(QStringLiteral("lost"));
    EXPECT_EQ(ReadBytes(m_log), QByteArray("ab \xc3\xa9\r\n"));
}

TEST_F(DiagnosticsLogTest, SinkWritesStampMessageAndParametersOnOneLine)
{
    struct Case
    {
        const char *msg;
        const char *params;
        const char *line;
    };
    // Message and parameters are flattened separately and joined by one blank, which is left out
    // when there are no parameters. The parameters "p\r\nq\r\n" thus become "p | q".
    const Case cases[] = {
        {"a\n\tb", "x", "a | b x"},
        {"Connected", "", "Connected"},
        {"done\r\n", "", "done"},
        {"[thread 7] two  blanks", "p\r\nq\r\n", "[thread 7] two  blanks p | q"},
    };
    TFileLogger logger;
    QStringList expected;
    for (const Case &c : cases) {
        logger.Log(QString::fromUtf8(c.msg), QString::fromUtf8(c.params));
        expected.append(QString::fromUtf8(c.line));
    }
    // Nothing is added to the expected lines for the next call, so a line written while disabled
    // would break the comparison.
    logger.SetEnabled(false);
    logger.Log(QStringLiteral("not written"), QString());
    EXPECT_EQ(Messages(), expected);
}

TEST_F(DiagnosticsLogTest, LinesFromManyThreadsStayWhole)
{
    constexpr int Threads = 4;
    constexpr int LinesEach = 250;
    // Long enough that lines written in pieces by several threads would be likely to mix.
    const QString payload(300, u'y');
    {
        TFileLogger logger;
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&logger, &payload, t] {
                for (int i = 0; i < LinesEach; ++i)
                    logger.Log(QStringLiteral("t%1").arg(t), payload);
            });
        // The threads use the logger by reference, so they must end before it is destroyed.
        for (std::thread &thread : threads)
            thread.join();
    }
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), Threads * LinesEach);
    // The count above finds lost lines, this pattern mixed ones. The order between threads is not
    // fixed and not checked.
    const QRegularExpression whole(QStringLiteral("^t[0-3] y{300}$"));
    for (const QString &message : messages)
        ASSERT_TRUE(whole.match(message).hasMatch()) << message.toStdString();
}

TEST_F(DiagnosticsLogTest, CachedSinkWritesEveryQueuedLineInOrderByItsEnd)
{
    QStringList expected;
    {
        // Queues its lines. The inner block destroys the logger before the file is read, and by
        // then the queue must have been written out.
        TFileLogger logger(true);
        for (int i = 0; i < 200; ++i) {
            logger.Log(QStringLiteral("line %1").arg(i), QString());
            expected.append(QStringLiteral("line %1").arg(i));
        }
    }
    EXPECT_EQ(Messages(), expected);
}

TEST_F(DiagnosticsLogTest, SlowStartupIsLoggedOnlyBeyondTheLimit)
{
    TFileLogger logger;
    logger.CheckStartupTime(std::chrono::hours(1));
    EXPECT_TRUE(Messages().isEmpty());
    // With a limit of -1 ms even a measured time of zero is too long, so the line must appear.
    logger.CheckStartupTime(std::chrono::milliseconds(-1));
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Slow startup detected: 00:00:\d\d\.\d{3}$)"))
                    .match(messages[0])
                    .hasMatch())
        << messages[0].toStdString();
}

} // namespace
