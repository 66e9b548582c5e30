/*
 * Checks how the crash guard prepares a thread and what it records when a process fails. The first
 * test installs the alternate signal stack on a worker thread and reads it back. The others have
 * RunProbe run a separate program that overflows its stack, receives a signal or aborts, because
 * such a failure would take the test program down with it; they then examine the exit state and
 * the log.
 */
#include "QtPrinters.h"

#include "System/CrashGuard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace Jorv::System;

namespace {

TEST(ApplyThreadStackGuarantee, LeavesTheThreadOneAlternateSignalStackOfAtLeast64KiB)
{
    stack_t first{};
    stack_t second{};
    // An alternate signal stack belongs to one thread, so a fresh thread shows what the call
    // itself sets up and leaves the test's own thread unchanged.
    std::thread worker([&] {
        ApplyThreadStackGuarantee();
        // With a null first argument sigaltstack changes nothing and only reports the current
        // stack.
        sigaltstack(nullptr, &first);
        ApplyThreadStackGuarantee(); // a second call changes nothing
        sigaltstack(nullptr, &second);
    });
    worker.join();
    EXPECT_FALSE(first.ss_flags & SS_DISABLE);
    EXPECT_EQ(second.ss_sp, first.ss_sp);
#ifndef STELVANE_SANITIZED // the sanitizer gives every thread a stack of its own size
    EXPECT_GE(first.ss_size, 64u * 1024);
#endif
}

} // namespace

#include "ProbeRunSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using ProbeTest::RunProbe;

constexpr const char *closingLine
    = "=== that is 10 faults; the rest of this run is not being written down ===";

TEST(CrashGuard, StackOverflowIsReportedWithThreadAndFramesBeforeTheProcessDies)
{
#ifdef STELVANE_SANITIZED
    GTEST_SKIP() << "the crash guard is off in sanitizer builds";
#endif
    const ProbeTest::ProbeResult result = RunProbe({QStringLiteral("overflow")});
    EXPECT_TRUE(result.crashed);
    // 65536 bytes are the 64 KiB that the first test requires as a minimum.
    EXPECT_TRUE(result.log.contains(QStringLiteral("crash guard armed: stack guarantee 65536 bytes")))
        << result.log.toStdString();
    // The pattern fixes the layout, including the CR LF line ends, and asks for 4 to 48 frames.
    // 0000000B is 11 in hexadecimal, the number of SIGSEGV on Linux.
    static const QRegularExpression report(QStringLiteral(
        R"(\d\d:\d\d:\d\d\.\d{3}  STACK OVERFLOW \(0000000B\) at [0-9A-F]{16} on thread \d+, )"
        R"(image base [0-9A-F]{16}\r\n  frames:( [0-9A-F]{16}){4,48}\r\n)"
        R"(  \(the addresses above are return addresses inside the program\)\r\n)"));
    EXPECT_TRUE(report.match(result.log).hasMatch()) << result.log.toStdString();
}

TEST(CrashGuard, TenFaultsAreReportedThenOneClosingLineThenNothing)
{
#ifdef STELVANE_SANITIZED
    GTEST_SKIP() << "the crash guard is off in sanitizer builds";
#endif
    // Twelve overflows go two past the limit of ten. The process must survive them all, write the
    // closing line once rather than for each extra fault, and still log its normal end.
    const ProbeTest::ProbeResult result = RunProbe({QStringLiteral("overflows"), QStringLiteral("12")});
    EXPECT_FALSE(result.crashed) << result.log.toStdString();
    EXPECT_EQ(result.log.count(QStringLiteral("STACK OVERFLOW")), 10) << result.log.toStdString();
    EXPECT_EQ(result.log.count(QString::fromLatin1(closingLine)), 1) << result.log.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("Program stopped"))) << result.log.toStdString();
}

// kill -SEGV raises no fault that comes back: the guard has to end the process itself,
// at the first signal, after writing its report into the log and the crash report.
TEST(CrashGuard, OneSentSegmentationFaultSignalIsReportedAndEndsTheProcess)
{
#ifdef STELVANE_SANITIZED
    GTEST_SKIP() << "the crash guard is off in sanitizer builds";
#endif
    // A fresh directory for each run makes the count of exactly one report meaningful; it is
    // deleted when the test ends.
    QTemporaryDir diagnostics;
    const ProbeTest::ProbeResult result = RunProbe({QStringLiteral("sent-segv")},
                                                   {{QStringLiteral("JORV_DIAG_DIR"), diagnostics.path()}});
    EXPECT_TRUE(result.crashed) << result.log.toStdString();
    // A sent signal has no faulting address, so the line shows sixteen zeros there.
    static const QRegularExpression line(QStringLiteral(
        R"(\d\d:\d\d:\d\d\.\d{3}  SEGMENTATION FAULT SIGNAL \(sent, no fault\) \(0000000B\) at 0{16} )"));
    EXPECT_EQ(result.log.count(line), 1) << result.log.toStdString();
    const QStringList reports = QDir(diagnostics.path()).entryList({QStringLiteral("*.bugreport.txt")});
    // ASSERT stops the test here, because front() below needs a non-empty list.
    ASSERT_EQ(reports.size(), 1) << QDir(diagnostics.path()).entryList().join(u' ').toStdString();
    QFile report(QDir(diagnostics.path()).filePath(reports.front()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(report.readAll()).contains(line));
}

TEST(CrashGuard, AbortIsReportedUnderOneNameAndStillEndsTheProcess)
{
#ifdef STELVANE_SANITIZED
    GTEST_SKIP() << "the crash guard is off in sanitizer builds";
#endif
    const ProbeTest::ProbeResult result = RunProbe({QStringLiteral("abort")});
    EXPECT_TRUE(result.crashed);
    // The count of 1 also rules out a second report while the process is ending.
    EXPECT_EQ(result.log.count(QStringLiteral("ABORT (fail-fast or heap corruption) (00000006)")), 1)
        << result.log.toStdString();
}

} // namespace
