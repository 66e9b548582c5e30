#include "QtPrinters.h"

#include "DiagnosticsTestSupport.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <unistd.h>

using namespace DiagnosticsTest;

namespace {

// Records how it was started beside itself, then waits to be released, so that the
// test can count the live copies after the program that started them has ended.
// Its folder comes from the shell itself: a dirname process would carry the file's path
// on its command line and pass for a copy.
const QByteArray StandInWatchdog = R"sh(#!/bin/sh
dir=${0%/*}
out=$(readlink /proc/$$/fd/1)
{
  echo "argc=$#"
  for a in "$@"; do echo "arg=$a"; done
  echo "pid=$$"
  echo "sid=$(cut -d' ' -f6 /proc/$$/stat)"
  echo "stdout=$out"
} > "$dir/watchdog-$$.tmp"
mv "$dir/watchdog-$$.tmp" "$dir/watchdog-$$.txt"
i=0
while [ ! -e "$dir/release" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done
)sh";

struct ProcessEntry
{
    qint64 pid = 0;
    qint64 parent = 0;
};

// The parent of a process, or nothing once it has gone. "pid (comm) state ppid ...":
// the command name may hold blanks, so read past its ')'.
std::optional<qint64> ParentOf(qint64 pid)
{
    const QByteArray stat = ReadBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    return fields.at(1).toLongLong();
}

// The processes whose command line names the file: a script runs as "sh <file> ...".
// The script's own subshells carry the same command line while they run; they are
// children of a copy and are not copies themselves. The parent is read before the
// command line: a subshell that ends between the two reads then still names its
// parent, where read the other way round it would have none and count as a copy.
QList<qint64> ProcessesRunning(const QString &file)
{
    QList<ProcessEntry> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const std::optional<qint64> parent = ParentOf(pid);
        if (!parent)
            continue;
        const QList<QByteArray> arguments =
            ReadBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
        if (arguments.contains(QFile::encodeName(file)))
            found.append({pid, *parent});
    }
    QList<qint64> copies;
    for (const ProcessEntry &process : found) {
        const bool childOfACopy = std::any_of(found.cbegin(), found.cend(), [&](const ProcessEntry &other) {
            return other.pid == process.parent;
        });
        if (!childOfACopy)
            copies.append(process.pid);
    }
    return copies;
}

std::optional<QStringList> WaitForRecord(const QString &fileName)
{
    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(fileName)) {
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(20);
    }
    return QString::fromUtf8(ReadBytes(fileName)).split(u'\n', Qt::SkipEmptyParts);
}

void Release(const QString &folder, const QList<qint64> &watchdogs)
{
    WriteBytes(folder + QStringLiteral("release"), "");
    for (const qint64 pid : watchdogs) {
        QDeadlineTimer deadline(30000);
        while (QFileInfo::exists(QStringLiteral("/proc/%1/cmdline").arg(pid)) && !deadline.hasExpired())
            QThread::msleep(20);
        if (!deadline.hasExpired())
            continue;
        ::kill(pid_t(pid), SIGKILL); // one this test started, by its id
    }
}

struct WatchdogCase
{
    const char *name;
    const char *debugIni;
    int started;
};

class WatchdogLaunchTest : public testing::TestWithParam<WatchdogCase>
{};

TEST_P(WatchdogLaunchTest, StartsOnceInItsOwnSessionAtTheDeepLevelOnly)
{
    const WatchdogCase &c = GetParam();
    Installation install;
    install.WriteDebugIni(c.debugIni);
    const QString watchdog = install.Bin + QStringLiteral("StelvaneWatchdog");
    WriteBytes(watchdog, StandInWatchdog);
    QFile::setPermissions(watchdog, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const RunValues run = install.Run({QStringLiteral("watchdog"), QStringLiteral("watchdog")});

    // The spawn has executed the watchdog before it returns, so every copy started is
    // running once the program has ended.
    const QList<qint64> watchdogs = ProcessesRunning(watchdog);
    EXPECT_EQ(watchdogs.size(), c.started);
    for (const qint64 pid : watchdogs) {
        const std::optional<QStringList> record =
            WaitForRecord(install.Bin + QStringLiteral("watchdog-%1.txt").arg(pid));
        ASSERT_TRUE(record) << "the watchdog wrote no record";
        EXPECT_EQ(*record, (QStringList{QStringLiteral("argc=2"),
                                        QStringLiteral("arg=") + run.value(QStringLiteral("pid")),
                                        QStringLiteral("arg=") + run.value(QStringLiteral("log")),
                                        QStringLiteral("pid=%1").arg(pid),
                                        QStringLiteral("sid=%1").arg(pid),
                                        QStringLiteral("stdout=/dev/null")}));
        EXPECT_NE(qint64(::getsid(0)), pid);
    }
    Release(install.Bin, watchdogs);
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchdogLaunchTest,
                         testing::Values(WatchdogCase{"Deep", "[Debug]\nLevel=2\n", 1},
                                         WatchdogCase{"Logging", "[Debug]\nLevel=1\n", 0},
                                         WatchdogCase{"Off", "[Debug]\nLevel=0\n", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
