#pragma once

#include "System/Platform/Closure.h"

namespace Jorv::System {

// Held on the main thread while it processes its events from inside work that must
// not be entered again by the program's own timers and queued calls. Nests.
class TPumpGuard
{
public:
    TPumpGuard();
    ~TPumpGuard();
    TPumpGuard(const TPumpGuard &) = delete;
    TPumpGuard &operator=(const TPumpGuard &) = delete;
};

// True on the main thread while a TPumpGuard lives there; false on every other thread.
bool PumpGuardHeld();

// With the guard held: Proc runs when the outermost guard goes, in the order given.
// Without it: Proc runs now. Proc should only queue what was held back.
void AfterPumpGuard(const TThreadProcedure &proc);
// How many procedures wait for the guard to go.
int PumpGuardWaiting();

} // namespace Jorv::System
