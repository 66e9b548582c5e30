#pragma once

#include <functional>

namespace Jorv::System {

// The probes that the set-up arms and the tear-down disarms. Each arms itself only
// when its level or environment switch asks for it; an empty hook does nothing.
struct TProbeHooks
{
    std::function<void()> ArmCrashGuard;    // called at levels 1 and 2 only
    std::function<void()> ArmHeapProbe;     // arms when JORV_HEAP_PROBE is set
    std::function<void()> ArmQueueGuard;    // arms when JORV_QUEUE_GUARD is set
    std::function<void()> DisarmQueueGuard;
    std::function<void()> DisarmHeapProbe;
};

// The run's diagnostics, from the data folders to the file sink and the profiler.
// Call SetUpDiagnostics first thing, before the settings are loaded, and
// TearDownDiagnostics last; each runs once.
void SetUpDiagnostics(const TProbeHooks &hooks = {});
void TearDownDiagnostics();

} // namespace Jorv::System
