#include "System/PumpGuard.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>
#include <vector>

namespace Jorv::System {

// Work on the main thread that keeps the window alive by processing events itself (the
// operation progress panel, DrainMessageQueue) gives Qt the chance to run every timer
// and every queued call of the program in the middle of that work: a refresh timer
// would read a dataset whose statement is still stepping. The scheduler's hold does
// not help, as deliveries already queued still run. So while the guard is held the
// async deliveries and the hidden windows' timer ticks that reach the main thread put
// themselves aside here, and are queued again once the guard goes:
//
//     {
//         TPumpGuard guard;
//         QCoreApplication::processEvents();
//     }
//
// Only the main thread holds it; every other thread reads it as free, as its own
// events are not processed by the main thread's pump.

namespace {

struct TPumpGuardState
{
    int depth = 0;
    std::vector<TThreadProcedure> afterRelease;
};

// Main thread only.
TPumpGuardState &pumpGuardState()
{
    static TPumpGuardState state;
    return state;
}

bool pumpGuardOnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

} // namespace

TPumpGuard::TPumpGuard()
{
    if (pumpGuardOnMainThread())
        ++pumpGuardState().depth;
}

TPumpGuard::~TPumpGuard()
{
    if (!pumpGuardOnMainThread())
        return;
    TPumpGuardState &state = pumpGuardState();
    if (state.depth == 0 || --state.depth > 0)
        return;
    // A procedure may hold the guard again and put itself aside once more.
    const std::vector<TThreadProcedure> released = std::exchange(state.afterRelease, {});
    for (const TThreadProcedure &proc : released) {
        try {
            proc();
        } catch (...) {
        }
    }
}

bool PumpGuardHeld()
{
    return pumpGuardOnMainThread() && pumpGuardState().depth > 0;
}

void AfterPumpGuard(const TThreadProcedure &proc)
{
    if (!proc)
        return;
    if (PumpGuardHeld())
        pumpGuardState().afterRelease.push_back(proc);
    else
        proc();
}

int PumpGuardWaiting()
{
    return pumpGuardOnMainThread() ? int(pumpGuardState().afterRelease.size()) : 0;
}

} // namespace Jorv::System
