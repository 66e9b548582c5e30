#include "System/QueueGuard.h"

#include "System/DiagnosticsWriter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <execinfo.h>

namespace Jorv::System {

// The one place where closures bound for the main thread can be watched. While the
// guard is armed each closure is wrapped, the wrapper notes where it was queued, and a
// ring keeps the last wrappers alive for a while after they ran, so that a closure that
// is still referenced after its run stays valid memory.
//
// A closure here is a shared C++ value: the queue holds its own copy, so one cannot lose
// a reference the way a hand-counted closure can, and the wrapper has nothing to
// report. What stays is the wrapper, the ring and the line that says the guard is on.

namespace {

constexpr int defaultRingSize = 4096;
constexpr int largestRingSize = 1048576;
constexpr int framesKept = 8;

struct TGuardedProc
{
    TThreadProcedure FInner;
    void *FQueued[framesKept] = {};
    bool FRan = false;
};

struct TQueueGuardState
{
    std::mutex lock; // guards the ring's life, not the slots
    std::atomic<bool> armed{false};
    std::vector<TThreadProcedure> ring;
    unsigned mask = 0;
    std::atomic<unsigned> counter{~0u};
    std::mutex slotLock;
};

TQueueGuardState &GuardState()
{
    static TQueueGuardState state;
    return state;
}

} // namespace

int QueueGuardRingSize(long long requested)
{
    if (requested <= 1)
        return defaultRingSize;
    long long size = 1;
    while (size < requested && size < largestRingSize)
        size *= 2;
    return int(size);
}

void ArmQueueGuard()
{
    const QString value = qEnvironmentVariable("JORV_QUEUE_GUARD").trimmed();
    if (value.isEmpty())
        return;
    TQueueGuardState &state = GuardState();
    std::lock_guard guard(state.lock);
    if (state.armed)
        return;
    bool isNumber = false;
    long long requested = value.toLongLong(&isNumber);
    if (!isNumber)
        requested = 1;
    const int size = QueueGuardRingSize(requested);
    state.ring.assign(std::size_t(size), TThreadProcedure());
    state.mask = unsigned(size - 1);
    state.counter = ~0u;
    state.armed = true;
    WriteDiagnostics(DiagnosticsTimestamp() + QStringLiteral("queue guard armed: ring %1 entries\r\n").arg(size));
}

void DisarmQueueGuard()
{
    TQueueGuardState &state = GuardState();
    std::lock_guard guard(state.lock);
    state.armed = false;
    std::vector<TThreadProcedure> released;
    {
        std::lock_guard slots(state.slotLock);
        released.swap(state.ring);
    }
}

TThreadProcedure GuardQueuedProc(const TThreadProcedure &closure)
{
    TQueueGuardState &state = GuardState();
    if (!state.armed || !closure)
        return closure;
    auto wrapper = std::make_shared<TGuardedProc>();
    wrapper->FInner = closure;
    backtrace(wrapper->FQueued, framesKept);
    TThreadProcedure guarded([wrapper] {
        wrapper->FRan = true;
        if (wrapper->FInner)
            wrapper->FInner();
    });
    const unsigned slot = (state.counter.fetch_add(1) + 1) & state.mask;
    TThreadProcedure previous;
    {
        std::lock_guard slots(state.slotLock);
        if (slot < state.ring.size()) {
            previous = std::move(state.ring[slot]);
            state.ring[slot] = guarded;
        }
    }
    return guarded;
}

} // namespace Jorv::System
