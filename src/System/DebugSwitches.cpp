#include "System/DebugSwitches.h"

#include "System/AppFolders.h"
#include "System/DiagnosticsWriter.h"
#include "System/Platform/IniFile.h"
#include "System/Platform/SpecialFolders.h"
#include "System/Version.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <sys/utsname.h>
#include <unistd.h>

namespace Jorv::System {

// How much this run records, decided once at start from the user's "debug.ini" and
// the environment, and the name of the run's log.
//
// The level is fixed before any other thread starts and never changes afterwards, so
// readers need no lock; a setting changed while the program runs applies at the next
// start. The environment switches exist for support: JORV_HEAP_PROBE forces the deep
// level and JORV_QUEUE_GUARD lifts "off" to logging, without touching the user's file.
// The set-up also writes them when unset, because the probes, set up later, arm
// themselves from the environment, and child processes should see the same.
//
// The log is named by the start time and the process id, so that two runs never share
// a file and the names sort oldest first:
//
//     <diagnostics folder>/2026-03-01_142530_p4812.log
//     <diagnostics folder>/2026-03-01_142530_p4812.bugreport.txt   (crash reporter)

namespace {

constinit std::atomic<int> g_level{dlOff};
constinit std::atomic<bool> g_switchesSetUp{false};

QString &LogFileName()
{
    static QString name;
    return name;
}

QString DebugSettingsSubFolder()
{
    return QStringLiteral("Settings/");
}

QString DiagnosticsSubFolder()
{
    return QStringLiteral("Diagnostics/");
}

bool IsEnvironmentSet(const char *name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

TDiagnosticLevel LevelFromSetting(int value)
{
    if (value < dlOff || value > dlDeep)
        return dlLogging;
    return TDiagnosticLevel(value);
}

TDiagnosticLevel EffectiveLevel(TDiagnosticLevel stored)
{
    if (IsEnvironmentSet("JORV_HEAP_PROBE"))
        return dlDeep;
    if (IsEnvironmentSet("JORV_QUEUE_GUARD") && stored == dlOff)
        return dlLogging;
    return stored;
}

QString NewLogFileName()
{
    return GetDiagnosticsFolder()
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"))
           + QStringLiteral("_p") + QString::number(::getpid()) + QStringLiteral(".log");
}

} // namespace

TDiagnosticLevel GetDebugLevel()
{
    return TDiagnosticLevel(g_level.load(std::memory_order_relaxed));
}

bool IsDiagnosticsOn()
{
    return GetDebugLevel() != dlOff;
}

bool IsDeepDiagnostics()
{
    return GetDebugLevel() == dlDeep;
}

QString GetSettingsFolder()
{
    return WithTrailingDelimiter(AppFolders()->GetUserDataPath()) + DebugSettingsSubFolder();
}

QString GetDebugIniFileName()
{
    return GetSettingsFolder() + QStringLiteral("debug.ini");
}

TDiagnosticLevel ReadDebugLevelSetting()
{
    try {
        return LevelFromSetting(TIniFile(GetDebugIniFileName())
                                    .ReadInteger(QStringLiteral("Debug"), QStringLiteral("Level"),
                                                 dlLogging));
    } catch (...) {
        return dlLogging;
    }
}

bool WriteDebugLevelSetting(TDiagnosticLevel level)
{
    try {
        if (!QDir().mkpath(GetSettingsFolder()))
            return false;
        return TIniFile(GetDebugIniFileName())
            .WriteInteger(QStringLiteral("Debug"), QStringLiteral("Level"), level);
    } catch (...) {
        return false;
    }
}

QString GetDiagnosticsFolder()
{
    const QString overridden = qEnvironmentVariable("JORV_DIAG_DIR");
    const QString folder = WithTrailingDelimiter(
        !overridden.isEmpty()
            ? overridden
            : WithTrailingDelimiter(AppFolders()->GetUserDataPath()) + DiagnosticsSubFolder());
    QDir().mkpath(folder);
    return folder;
}

QString GetDiagnosticsLogFileName()
{
    return LogFileName();
}

QString CrashReportFileName(const QString &logFileName)
{
    // The extension is what follows the last dot of the name, not of the folder.
    const qsizetype nameStart = logFileName.lastIndexOf(u'/') + 1;
    const qsizetype dot = logFileName.lastIndexOf(u'.');
    const QString stem = dot >= nameStart ? logFileName.left(dot) : logFileName;
    return stem + QStringLiteral(".bugreport.txt");
}

QString DescribeMachine()
{
    utsname system {};
    if (::uname(&system) != 0)
        return {};
    const QString machine = QString::fromLatin1(system.machine);
    if (machine == u"x86_64")
        return QStringLiteral("x64");
    if (machine == u"aarch64" || machine == u"arm64")
        return QStringLiteral("ARM64");
    if (machine.size() == 4 && machine.startsWith(u'i') && machine.endsWith(u"86"))
        return QStringLiteral("x86");
    return machine;
}

QString DiagnosticsHeader()
{
    const QString program = RunningExecutablePath();
    QString header = QFileInfo(program).fileName() + u' ' + FileVersionInfo(program).FileVersion()
                     + QStringLiteral(", 64-bit");
    utsname system {};
    if (::uname(&system) == 0)
        header += QStringLiteral(", Linux ") + QString::fromLatin1(system.release);
    const QString machine = DescribeMachine();
    if (!machine.isEmpty())
        header += QStringLiteral(" on ") + machine;
    return header;
}

void SetEnvironmentIfUnset(const char *name, const QByteArray &value)
{
    if (!IsEnvironmentSet(name))
        qputenv(name, value);
}

void SetUpDebugSwitches(const std::function<void()> &armCrashGuard)
{
    if (g_switchesSetUp.exchange(true))
        return;
    const TDiagnosticLevel level = EffectiveLevel(ReadDebugLevelSetting());
    g_level = level;

    // Named at every level, so that the folder exists for the housekeeping.
    LogFileName() = NewLogFileName();
    SetDiagnosticsFileName(LogFileName());

    if (level != dlOff) {
        WriteDiagnosticsLine(DiagnosticsTimestamp() + DiagnosticsHeader());
        SetEnvironmentIfUnset("JORV_QUEUE_GUARD", "1");
        if (armCrashGuard)
            armCrashGuard();
    }
    if (level == dlDeep)
        SetEnvironmentIfUnset("JORV_HEAP_PROBE", "1");
}

} // namespace Jorv::System
