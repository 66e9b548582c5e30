#pragma once

#include "System/Platform/Closure.h"

namespace Jorv::System {

// Every closure that the program's own code queues to the main thread passes through
// here first; what comes back is what gets queued.
TThreadProcedure GuardQueuedProc(const TThreadProcedure &closure);

} // namespace Jorv::System
