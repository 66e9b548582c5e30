#pragma once

#include "System/Platform/Closure.h"

namespace Jorv::System {

// Every closure that the program's own code queues to the main thread passes through
// here first; what comes back is what gets queued.
TThreadProcedure GuardQueuedProc(const TThreadProcedure &closure);

// Arms the guard from JORV_QUEUE_GUARD (the ring size asked for); unset leaves it off.
void ArmQueueGuard();
void DisarmQueueGuard();

// The ring size for a request: 4096 for 1 or less, else the next power of two, at most
// 1048576.
int QueueGuardRingSize(long long requested);

} // namespace Jorv::System
