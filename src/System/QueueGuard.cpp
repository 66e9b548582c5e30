#include "System/QueueGuard.h"

namespace Jorv::System {

// The one place where closures bound for the main thread can be watched. Nothing
// watches them yet, so each one is queued as it is.
TThreadProcedure GuardQueuedProc(const TThreadProcedure &closure)
{
    return closure;
}

} // namespace Jorv::System
