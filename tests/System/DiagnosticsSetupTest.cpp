/*
 * Runs the DiagnosticsRun helper as a separate process and checks the log it leaves behind. Each
 * test sets up its own Installation, adds a debug.ini, environment variables or old files, and
 * calls Run, which returns once the process has ended. The helper's output names its level,
 * folder, log and process id, and the tests use these to find the log and compare its lines. The
 * level table covers how the stored setting and the two guard variables combine.
 */
#include "QtPrinters.h"

#include "DiagnosticsTestSupport.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

using namespace DiagnosticsTest;

namespace {

const QString CrashGuardLine = QStringLiteral("crash guard armed: stack guarantee 65536 bytes");
const QString HeapProbeLine = QStringLiteral("heap probe armed: quarantine 16384 entries");
const QString QueueGuardLine = QStringLiteral("queue guard armed: ring 4096 entries");
const QString Started = QStringLiteral("Program started");
const QString Stopped = QStringLiteral("Program stopped");

QString ExpectedHeader()
{
    const QString machine = QString::fromUtf8(RunProcess(QStringLiteral("uname"), {QStringLiteral("-m")}).output).trimmed();
    // Only these two machine names are translated; any other is expected in the header just as
    // uname prints it.
    const QMap<QString, QString> names{{QStringLiteral("x86_64"), QStringLiteral("x64")},
                                       {QStringLiteral("aarch64"), QStringLiteral("ARM64")}};
    return QStringLiteral("DiagnosticsRun 6.0.0.0, 64-bit, Linux ") + QSysInfo::kernelVersion()
           + QStringLiteral(" on ") + names.value(machine, machine);
}

// The lines after their time stamps; a line without one fails the test.
QStringList Messages(const QString &logFile)
{
    QStringList messages;
    for (const QString &line : LogLines(logFile)) {
        const std::optional<QString> message = AfterTimestamp(line);
        EXPECT_TRUE(message) << "no time stamp: " << line.toStdString();
        // A line without a stamp is kept whole, so the lines after it hold their positions and the
        // comparison shows the text at fault.
        messages.append(message.value_or(line));
    }
    return messages;
}

struct LevelCase
{
    const char *name;
    // No value means that no debug.ini is written at all, which is a different case from a file
    // with an unusable level.
    std::optional<QByteArray> debugIni;
    const char *queueGuard; // JORV_QUEUE_GUARD, or null for unset
    const char *heapProbe;  // JORV_HEAP_PROBE, or null for unset
    int level;
};

class DiagnosticsLevelTest : public testing::TestWithParam<LevelCase>
{};

TEST_P(DiagnosticsLevelTest, LevelDecidesWhatTheRunsLogHolds)
{
    const LevelCase &c = GetParam();
    Installation install;
    if (c.debugIni)
        install.WriteDebugIni(*c.debugIni);
    if (c.queueGuard)
        install.SetEnvironment(QStringLiteral("JORV_QUEUE_GUARD"), QString::fromUtf8(c.queueGuard));
    if (c.heapProbe)
        install.SetEnvironment(QStringLiteral("JORV_HEAP_PROBE"), QString::fromUtf8(c.heapProbe));

    const RunValues run = install.Run();
    EXPECT_EQ(run.value(QStringLiteral("level")), QString::number(c.level));
    EXPECT_EQ(run.value(QStringLiteral("folder")), install.DefaultDiagnostics);
    EXPECT_TRUE(QFileInfo(install.DefaultDiagnostics).isDir());

    // Named at every level, by the start time and the process id.
    const QString log = run.value(QStringLiteral("log"));
    // absolutePath gives no closing slash while DefaultDiagnostics ends in one, so it is added
    // before comparing.
    EXPECT_EQ(QFileInfo(log).absolutePath() + u'/', install.DefaultDiagnostics);
    const QRegularExpression name(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d{6}_p%1\.log$)")
                                      .arg(run.value(QStringLiteral("pid"))));
    EXPECT_TRUE(name.match(QFileInfo(log).fileName()).hasMatch()) << log.toStdString();

    // With logging off the helper still reports the name and the folder exists, but the log itself
    // must not be created.
    if (c.level == 0) {
        EXPECT_FALSE(QFileInfo::exists(log));
        return;
    }
    // The whole list is compared, so order counts: the heap probe line belongs between the two
    // guards and appears at level 2 only.
    QStringList expected{ExpectedHeader(), CrashGuardLine};
    if (c.level == 2)
        expected.append(HeapProbeLine);
    expected << QueueGuardLine << Started << Stopped;
    EXPECT_EQ(Messages(log), expected);

    struct stat status {};
    // Stops the test on failure, since status would then hold no real mode to check.
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &status), 0);
    // The mask strips the file type bits; 0600 lets the owner read and write and gives group and
    // others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Stored values outside 0 to 2, and text that is no number, read as 1. A set queue guard raises
// level 0 to 1 and a set heap probe raises it to 2, but an empty queue guard changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosticsLevelTest,
    testing::Values(LevelCase{"NoSetting", std::nullopt, nullptr, nullptr, 1},
                    LevelCase{"StoredDeep", "[Debug]\r\nLevel=2\r\n", nullptr, nullptr, 2},
                    LevelCase{"StoredOff", "[Debug]\r\nLevel=0\r\n", nullptr, nullptr, 0},
                    LevelCase{"StoredFiveReadsAsOne", "[Debug]\nLevel=5\n", nullptr, nullptr, 1},
                    LevelCase{"StoredMinusOneReadsAsOne", "[Debug]\nLevel=-1\n", nullptr, nullptr, 1},
                    LevelCase{"NotANumberReadsAsOne", "[Debug]\nLevel=deep\n", nullptr, nullptr, 1},
                    LevelCase{"QueueGuardLiftsOff", "[Debug]\nLevel=0\n", "1", nullptr, 1},
                    LevelCase{"EmptyQueueGuardCountsAsUnset", "[Debug]\nLevel=0\n", "", nullptr, 0},
                    LevelCase{"HeapProbeForcesDeep", "[Debug]\nLevel=0\n", nullptr, "1", 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DiagnosticsSetupProcessTest, DiagnosticsFolderComesFromTheEnvironmentWhenSet)
{
    Installation install;
    const QString folder = install.Root + QStringLiteral("elsewhere/diagnostics");
    install.SetEnvironment(QStringLiteral("JORV_DIAG_DIR"), folder);
    const RunValues run = install.Run();
    // The variable was set without a closing slash, and the helper reports the folder with one.
    EXPECT_EQ(run.value(QStringLiteral("folder")), folder + u'/');
    // value(0) gives an empty string when the log has no lines, so a missing log fails the
    // comparison instead of an index check.
    EXPECT_EQ(Messages(run.value(QStringLiteral("log"))).value(0), ExpectedHeader());
    EXPECT_FALSE(QFileInfo::exists(install.DefaultDiagnostics));
}

TEST(DiagnosticsSetupProcessTest, HousekeepingNeverCutsTheCurrentLog)
{
    Installation install;
    // The log is filled past 1 MiB before the purge is requested, so its size alone would make it
    // a candidate for cutting.
    const RunValues run = install.Run({QStringLiteral("fill-log"), QStringLiteral("purge")});
    const QString log = run.value(QStringLiteral("log"));
    EXPECT_GT(QFileInfo(log).size(), 1024 * 1024);
    const QStringList lines = LogLines(log);
    // Guards the access to lines[3]. Without a debug.ini the level is 1, so the first four lines
    // are the header, the crash guard, the queue guard and the start message; a log cut to its end
    // would have lost them.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(AfterTimestamp(lines[0]), ExpectedHeader());
    EXPECT_EQ(AfterTimestamp(lines[3]), Started);
}

TEST(DiagnosticsSetupProcessTest, DeletingTheFilesKeepsTheLogBeingWritten)
{
    Installation install;
    // An old run log, a file that is no log and a file in a subfolder: the first two must go, the
    // third must stay.
    WriteBytes(install.DefaultDiagnostics + QStringLiteral("2025-01-01_000000_p1.log"), "old\r\n");
    WriteBytes(install.DefaultDiagnostics + QStringLiteral("notes.txt"), "mine");
    WriteBytes(install.DefaultDiagnostics + QStringLiteral("sub/kept.txt"), "in a folder");

    const RunValues run = install.Run({QStringLiteral("delete-files")});
    const QString log = run.value(QStringLiteral("log"));
    // Lists only files directly in the folder, so the current log must be the single entry and the
    // subfolder does not show.
    EXPECT_EQ(QDir(install.DefaultDiagnostics).entryList(QDir::Files),
              QStringList{QFileInfo(log).fileName()});
    EXPECT_TRUE(QFileInfo::exists(install.DefaultDiagnostics + QStringLiteral("sub/kept.txt")));
    EXPECT_EQ(Messages(log).value(0), ExpectedHeader());
    // The stop message comes after the deletion, so finding it last shows that the process went on
    // writing to the same file.
    EXPECT_EQ(Messages(log).last(), Stopped);
}

} // namespace
