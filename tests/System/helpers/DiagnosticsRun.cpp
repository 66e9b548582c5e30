// Runs the diagnostics set-up as the program does, then the actions named on the
// command line, then the tear-down, and prints what a test needs to find the results:
//
//     DiagnosticsRun [fill-log] [purge] [watchdog] [delete-files] [profile] ...
//
// The probes are stood in for by hooks that write the lines the real probes write
// when they arm, so that a test can see in which order the set-up calls them.

#include "System/DebugSwitches.h"
#include "System/DiagnosticsPurge.h"
#include "System/DiagnosticsSetup.h"
#include "System/DiagnosticsWriter.h"
#include "System/Logging.h"
#include "System/StelvaneWatchdog.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

using namespace Jorv::System;

namespace {

void WriteProbeLine(const char *line)
{
    WriteDiagnosticsLine(DiagnosticsTimestamp() + QString::fromUtf8(line));
}

TProbeHooks StandInProbes()
{
    TProbeHooks hooks;
    hooks.ArmCrashGuard = [] { WriteProbeLine("crash guard armed: stack guarantee 65536 bytes"); };
    hooks.ArmHeapProbe = [] {
        if (!qEnvironmentVariableIsEmpty("JORV_HEAP_PROBE"))
            WriteProbeLine("heap probe armed: quarantine 16384 entries");
    };
    hooks.ArmQueueGuard = [] {
        if (!qEnvironmentVariableIsEmpty("JORV_QUEUE_GUARD"))
            WriteProbeLine("queue guard armed: ring 4096 entries");
    };
    return hooks;
}

void TimeSomeCalls()
{
    const std::shared_ptr<IProfiler> profiler = TLogging::Profiler();
    if (!profiler)
        return;
    const auto outer = profiler->BeginProc(QStringLiteral("Outer"), QStringLiteral("1"));
    const auto inner = profiler->BeginProc(QStringLiteral("Inner"), QStringLiteral("say \"hi\""));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SetUpDiagnostics(StandInProbes());

    QTextStream out(stdout);
    out << "pid=" << ::getpid() << '\n'
        << "level=" << GetDebugLevel() << '\n'
        << "log=" << GetDiagnosticsLogFileName() << '\n'
        << "folder=" << GetDiagnosticsFolder() << '\n';

    for (const QString &action : app.arguments().mid(1)) {
        if (action == u"fill-log")
            WriteDiagnosticsLine(QString(1100 * 1024, u'x'));
        else if (action == u"purge")
            PurgeDiagnosticsLogs();
        else if (action == u"watchdog")
            StartWatchdog();
        else if (action == u"delete-files")
            DeleteDiagnosticsFiles();
        else if (action == u"profile")
            TimeSomeCalls();
    }
    out.flush();

    TearDownDiagnostics();
    return 0;
}
