#include "System/DiagnosticsSetup.h"

#include "System/DebugSwitches.h"
#include "System/DiagnosticsWriter.h"
#include "System/LoggingLogFile.h"
#include "System/Profiler.h"
#include "System/StelvaneFolders.h"

#include <mutex>

namespace Jorv::System {

// The order in which the diagnostics come up, written out instead of left to the
// order of static initialisation:
//
//   1. the folder service settles portable mode and the data folders;
//   2. the level is fixed, the log named, the header written, the crash guard armed;
//   3. the heap probe and 4. the queue guard arm themselves from the environment
//      that step 2 filled in;
//   5. the file sink joins TLogging and logs "Program started";
//   6. the profiler, when switched on.
//
// So a log at level 1 begins with the header, the crash guard's line, the queue
// guard's line and "Program started"; at level 2 the heap probe's line comes before
// the queue guard's. The tear-down runs backwards: the profiler's report, "Program
// stopped", the probes, and last the writer, which then writes nothing more.
//
//     int main(int argc, char *argv[])
//     {
//         SetUpDiagnostics(hooks);
//         ...
//         TearDownDiagnostics();
//     }

namespace {

struct SetupState
{
    std::mutex lock;
    bool setUp = false;
    bool tornDown = false;
    TProbeHooks hooks;
};

SetupState &State()
{
    static SetupState state;
    return state;
}

void Call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

} // namespace

void SetUpDiagnostics(const TProbeHooks &hooks)
{
    SetupState &state = State();
    std::lock_guard guard(state.lock);
    if (state.setUp)
        return;
    state.setUp = true;
    state.hooks = hooks;

    SetUpStelvaneFolders();
    SetUpDebugSwitches(hooks.ArmCrashGuard);
    Call(hooks.ArmHeapProbe);
    Call(hooks.ArmQueueGuard);
    SetUpFileLogger();
    SetUpProfiler();
}

void TearDownDiagnostics()
{
    SetupState &state = State();
    std::lock_guard guard(state.lock);
    if (!state.setUp || state.tornDown)
        return;
    state.tornDown = true;

    TearDownProfiler();
    TearDownFileLogger();
    Call(state.hooks.DisarmQueueGuard);
    Call(state.hooks.DisarmHeapProbe);
    SetDiagnosticsFileName(QString());
}

} // namespace Jorv::System
