#include "QtPrinters.h"

#include "ProbeRunSupport.h"
#include "System/HangSampler.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

TEST(HangSampler, LongStackTextKeepsItsFirst60AndLast25Lines)
{
    QStringList lines;
    for (int i = 1; i <= 100; ++i)
        lines << QStringLiteral("frame %1").arg(i);
    const QStringList written = IndentStackText(lines.join(QStringLiteral("\r\n")))
                                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 86);
    EXPECT_EQ(written[0], QStringLiteral("    frame 1"));
    EXPECT_EQ(written[59], QStringLiteral("    frame 60"));
    EXPECT_EQ(written[60], QStringLiteral("    ... 15 lines left out ..."));
    EXPECT_EQ(written[61], QStringLiteral("    frame 76"));
    EXPECT_EQ(written[85], QStringLiteral("    frame 100"));
    EXPECT_EQ(IndentStackText(QStringLiteral("a\r\nb")), QStringLiteral("    a\r\n    b\r\n"));
}

// Under ThreadSanitizer the test is there for the threads: the sampler's and the main
// thread share the sampler's state soundly. Its thread starts and samples late there
// on a loaded machine (seconds late), so the hang lasts longer and the times the log
// names are not held to the second.
#ifdef __SANITIZE_THREAD__
constexpr int HangSeconds = 25;
constexpr bool HangTimesHeld = false;
#else
constexpr int HangSeconds = 10;
constexpr bool HangTimesHeld = true;
#endif

TEST(HangSampler, BlockedMainThreadIsSampledAboutEverySecondUntilItAnswers)
{
#ifdef STELVANE_SANITIZED
    GTEST_SKIP() << "the hang sampler is off in sanitizer builds";
#endif
    const ProbeTest::ProbeResult result = ProbeTest::RunProbe(
        {QStringLiteral("hang"), QString::number(HangSeconds * 1000)});
    ASSERT_FALSE(result.crashed) << result.log.toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("hang sampler armed: stuck after 2000 ms, a sample every 1000 ms")));

    static const QRegularExpression sample(
        QStringLiteral(R"(main thread not responding for [\d.,]+s \(sample (\d+)\): )"
                       R"(stack (\d+ KB of \d+ KB|unreadable), cpu (\d+ ms so far|\d+%), )"));
    QList<int> samples;
    for (auto it = sample.globalMatch(result.log); it.hasNext();)
        samples << it.next().captured(1).toInt();
    ASSERT_GE(samples.size(), 5) << result.log.toStdString();
    EXPECT_LE(samples.size(), HangSeconds + 1) << result.log.toStdString();
    EXPECT_EQ(samples.front(), 1);
    EXPECT_TRUE(result.log.contains(QRegularExpression(QStringLiteral(R"(\(sample 1\):.* cpu \d+ ms so far,)"))));
    // Stacks at samples 1, 2, 3 and 5 (and every fifth); the all-thread report once.
    EXPECT_EQ(result.log.count(QStringLiteral("  main thread stack:\r\n")),
              std::min<qsizetype>(samples.size(), 3) + samples.size() / 5)
        << result.log.toStdString();
    EXPECT_EQ(result.log.count(QStringLiteral("  report of every thread:\r\n")), 1) << result.log.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("    thread "))) << result.log.toStdString();

    static const QRegularExpression again(
        QStringLiteral(R"(main thread responding again after (\d+)[.,]\ds)"));
    const QRegularExpressionMatch answered = again.match(result.log);
    ASSERT_TRUE(answered.hasMatch()) << result.log.toStdString();
    EXPECT_LE(answered.captured(1).toInt(), HangSeconds + 3);
    if (HangTimesHeld)
        EXPECT_GE(answered.captured(1).toInt(), HangSeconds - 1);
}

// A main thread that waits in its event loop cannot hang: the sampler waits with it and
// pings only for the heartbeat, rather than four times a second.
TEST(HangSampler, AnIdleMainThreadIsPingedOnlyForTheHeartbeat)
{
#ifdef STELVANE_SANITIZED
    GTEST_SKIP() << "the hang sampler is off in sanitizer builds";
#endif
    const ProbeTest::ProbeResult result = ProbeTest::RunProbe({QStringLiteral("idle"), QStringLiteral("6000")});
    ASSERT_FALSE(result.crashed) << result.log.toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    static const QRegularExpression beat(QStringLiteral(R"(running: .*, slowest ping \d+ ms of (\d+))"));
    const QRegularExpressionMatch match = beat.match(result.log);
    ASSERT_TRUE(match.hasMatch()) << result.log.toStdString();
    EXPECT_LE(match.captured(1).toInt(), 2) << result.log.toStdString();
}

} // namespace
