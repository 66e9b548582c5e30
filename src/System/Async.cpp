#include "System/Async.h"

#include "System/CrashGuard.h"
#include "System/Platform/Event.h"
#include "System/Platform/TickCount.h"
#include "System/PumpGuard.h"
#include "System/QueueGuard.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace Jorv::System {

// Callbacks on the main thread, later, for objects that must not block or re-enter
// what they are doing. The usual one folds a burst of change events into one refresh:
//
//     m_async = NewAsync();                                   // in the constructor
//     ...
//     m_async->DoAfter(TThreadMethod(this, &TView::Refresh), 100, toIfNotQueued, nullptr);
//
// and a poll runs until its function answers false:
//
//     m_async->DoEvery([this] { return CountNextTable(); }, 100, nullptr);
//
// One scheduler thread per process, made on first use, times every entry and queues each
// due callback to the main thread, which runs it; the scheduler itself runs no user
// code. It sleeps until the nearest due time (1 s at most) and wakes when an entry is
// added. Entries due in the same pass are queued in the order they were first
// scheduled. A repeating entry counts its next due time from the pass that delivered
// its tick, and has at most one tick waiting on the main thread: a tick that falls due
// while the last one has not run yet is dropped, not made up.
//
// Each owner's state is shared by its handle, its entries and its queued deliveries.
// Once the handle is released or stopped, the state reads inactive and nothing of that
// owner runs any more. Each deactivation also starts a new generation, and an entry
// only runs in the generation that scheduled it: making the owner active again does not
// bring back callbacks that the stop cancelled.
//
// While the main thread processes events under the pump guard (work on the main thread
// that keeps its window alive), a delivery that reaches it puts itself aside and is
// queued again once the guard goes, so no callback runs inside that work.
//
// Exceptions of callbacks are dropped without a report; a repeating callback that
// raises counts as having answered false.
//
// Locks: the unit lock guards the scheduler's creation and destruction and is held
// while an entry is added, so that no entry reaches a scheduler being freed. The
// scheduler's lock guards its entries and their due times; it is taken before an
// owner's monitor (retiring an entry), never after. Scheduling releases the owner's
// monitor before the entry is added; deliveries take only the monitor.

namespace {

constinit std::atomic<bool> g_shuttingDown{false};
constinit std::atomic<int> g_divisor{1};
constinit std::atomic<bool> g_held{false};

class TJorvRepeatScheduler;

struct TUnitState
{
    constexpr TUnitState() = default;
    ~TUnitState() { FinalizeAsync(); }

    std::mutex lock;
    TJorvRepeatScheduler *scheduler = nullptr; // Owned.
};

constinit TUnitState g_unit;

[[maybe_unused]] const bool g_divisorRead = [] {
    g_divisor = ParseAsyncDelayDivisor(qEnvironmentVariable("JORV_ASYNC_FAST"));
    return true;
}();

class TMonitorLock
{
public:
    explicit TMonitorLock(IAsyncState &state)
        : m_state(state)
    {
        m_state.Lock();
    }
    ~TMonitorLock() { m_state.Unlock(); }
    TMonitorLock(const TMonitorLock &) = delete;
    TMonitorLock &operator=(const TMonitorLock &) = delete;

private:
    IAsyncState &m_state;
};

class TAsyncState final : public IAsyncState
{
public:
    bool IsActive() const override { return m_active.load() && !g_shuttingDown.load(); }

    void SetActive(bool value) override
    {
        m_active = value;
        if (value)
            return;
        TMonitorLock guard(*this);
        ++m_generation;
        m_methods.clear();
        m_procs.clear();
        m_boolMethods.clear();
        m_boolFuncs.clear();
    }

    void Lock() override { m_monitor.lock(); }
    void Unlock() override { m_monitor.unlock(); }
    QList<TThreadProcedure> &Procs() override { return m_procs; }
    QList<TThreadMethod> &Methods() override { return m_methods; }
    QList<TThreadBoolMethod> &BoolMethods() override { return m_boolMethods; }
    QList<TThreadBoolFunction> &BoolFuncs() override { return m_boolFuncs; }
    quint64 Generation() const override { return m_generation.load(); }

private:
    std::atomic<bool> m_active{true};
    std::recursive_mutex m_monitor;
    std::atomic<quint64> m_generation{0};
    QList<TThreadMethod> m_methods;
    QList<TThreadProcedure> m_procs;
    QList<TThreadBoolMethod> m_boolMethods;
    QList<TThreadBoolFunction> m_boolFuncs;
};

struct TRepeatEntry
{
    std::shared_ptr<IAsyncState> State;
    TThreadBoolFunction BoolFunc;
    TThreadBoolMethod BoolMethod;
    TThreadProcedure Once;
    quint64 Seq = 0;
    TThread *Thread = nullptr; // Not owned: a tag for the queued calls.
    quint32 Delay = 0;
    quint64 NextDue = 0;
    std::atomic<int> Keep{0};
    std::atomic<int> InFlight{0};
    quint64 Generation = 0;

    bool IsOneShot() const { return bool(Once); }

    bool IsLive() const
    {
        return !g_shuttingDown && State && State->IsActive() && State->Generation() == Generation;
    }

    // On the main thread: one tick of a repeating entry.
    bool Fire()
    {
        bool result = false;
        if (State && State->IsActive() && State->Generation() == Generation) {
            try {
                if (BoolFunc)
                    result = BoolFunc();
                else if (BoolMethod.IsAssigned())
                    result = BoolMethod();
            } catch (...) {
                result = false;
            }
        }
        if (!result)
            Keep.exchange(0);
        InFlight.exchange(0);
        return result;
    }

    void Retire()
    {
        if (!State)
            return;
        {
            TMonitorLock guard(*State);
            if (BoolFunc)
                State->BoolFuncs().removeOne(BoolFunc);
            else if (BoolMethod.IsAssigned())
                State->BoolMethods().removeOne(BoolMethod);
        }
        BoolFunc = nullptr;
        BoolMethod = {};
        State.reset();
    }
};

using TEntryRef = std::shared_ptr<TRepeatEntry>;

// A delivery to the main thread that waits for the pump guard to go.
struct TPumpHeldDelivery
{
    TThreadProcedure Proc;
    TThread *Thread = nullptr; // Not owned: the tag it is queued with again.

    void operator()() const
    {
        if (!PumpGuardHeld()) {
            Proc();
            return;
        }
        const TPumpHeldDelivery again = *this;
        AfterPumpGuard([again] { TThread::Queue(again.Thread, GuardQueuedProc(TThreadProcedure(again))); });
    }
};

TThreadProcedure HeldWhilePumping(const TThreadProcedure &proc, TThread *thread)
{
    return TPumpHeldDelivery{proc, thread};
}

TThreadProcedure MakeTick(const TEntryRef &entry)
{
    return HeldWhilePumping([entry] { entry->Fire(); }, entry->Thread);
}

class TJorvRepeatScheduler final : public TThread
{
public:
    TJorvRepeatScheduler()
        : m_wake(false, false)
    {
        Start();
    }

    ~TJorvRepeatScheduler() override
    {
        Terminate();
        WaitFor();
    }

    void Add(const TEntryRef &entry)
    {
        {
            std::lock_guard guard(m_lock);
            entry->NextDue = GetTickCount64() + ScaleDelay(entry->Delay);
            entry->Seq = ++m_nextSeq;
            m_entries.push_back(entry);
        }
        m_wake.SetEvent();
    }

    void Wake() { m_wake.SetEvent(); }

protected:
    void TerminatedSet() override
    {
        TThread::TerminatedSet();
        m_wake.SetEvent();
    }

    void Execute() override;

private:
    quint32 CollectDue(std::vector<TEntryRef> &due);

    std::mutex m_lock;
    TEvent m_wake;
    std::vector<TEntryRef> m_entries;
    quint64 m_nextSeq = 0;
};

quint32 TJorvRepeatScheduler::CollectDue(std::vector<TEntryRef> &due)
{
    constexpr quint32 longestWait = 1000;
    std::lock_guard guard(m_lock);
    if (g_held)
        return longestWait;
    const quint64 now = GetTickCount64();
    quint64 nearest = 0;
    const auto consider = [&nearest](quint64 dueTime) {
        if (nearest == 0 || dueTime < nearest)
            nearest = dueTime;
    };
    for (auto i = qsizetype(m_entries.size()) - 1; i >= 0; --i) {
        TRepeatEntry &entry = *m_entries[i];
        const bool live = entry.IsLive();
        if (entry.IsOneShot()) {
            if (live && now < entry.NextDue) {
                consider(entry.NextDue);
                continue;
            }
            // Due, or cancelled: a cancelled one is never delivered.
            if (live)
                due.push_back(m_entries[i]);
        } else if (live && entry.Keep != 0) {
            if (now >= entry.NextDue) {
                int idle = 0;
                if (entry.InFlight.compare_exchange_strong(idle, 1))
                    due.push_back(m_entries[i]);
                entry.NextDue = now + ScaleDelay(entry.Delay);
            }
            consider(entry.NextDue);
            continue;
        } else if (!g_shuttingDown && entry.InFlight != 0) {
            continue; // its last tick has not run yet
        } else {
            entry.Retire();
        }
        m_entries.erase(m_entries.begin() + i);
    }
    if (nearest == 0)
        return longestWait;
    if (nearest <= now)
        return 0;
    return quint32(std::min<quint64>(nearest - now, longestWait));
}

void TJorvRepeatScheduler::Execute()
{
    ApplyThreadStackGuarantee();
    std::vector<TEntryRef> due;
    while (!Terminated()) {
        const quint32 wait = CollectDue(due);
        if (due.size() > 1) {
            std::sort(due.begin(), due.end(),
                      [](const TEntryRef &a, const TEntryRef &b) { return a->Seq < b->Seq; });
        }
        // No lock is held here: queuing may wait for the main thread's queue.
        for (const TEntryRef &entry : due) {
            if (entry->IsOneShot())
                TThread::Queue(entry->Thread, entry->Once);
            else
                TThread::Queue(entry->Thread, GuardQueuedProc(MakeTick(entry)));
        }
        due.clear();
        if (Terminated())
            break;
        m_wake.WaitFor(wait);
    }
}

// Hands the entry to the scheduler, made on first use; false once the unit is going.
bool AddEntry(const TEntryRef &entry)
{
    if (g_shuttingDown)
        return false;
    std::lock_guard guard(g_unit.lock);
    if (g_shuttingDown)
        return false;
    if (!g_unit.scheduler)
        g_unit.scheduler = new TJorvRepeatScheduler;
    g_unit.scheduler->Add(entry);
    return true;
}

bool ScheduleOnce(const std::shared_ptr<IAsyncState> &state, const TThreadProcedure &once,
                  quint32 delay, TThread *thread, quint64 generation)
{
    auto entry = std::make_shared<TRepeatEntry>();
    entry->State = state;
    entry->Once = once;
    entry->Thread = thread;
    entry->Delay = delay;
    entry->Generation = generation;
    return AddEntry(entry);
}

void ScheduleRepeat(const std::shared_ptr<IAsyncState> &state, const TThreadBoolFunction &boolFunc,
                    const TThreadBoolMethod &boolMethod, quint32 delay, TThread *thread,
                    quint64 generation)
{
    auto entry = std::make_shared<TRepeatEntry>();
    entry->State = state;
    entry->BoolFunc = boolFunc;
    entry->BoolMethod = boolMethod;
    entry->Thread = thread;
    entry->Delay = delay == 0 ? 1 : delay;
    entry->Keep = 1;
    entry->Generation = generation;
    AddEntry(entry);
}

template <class Callback>
using TPendingList = QList<Callback> &(IAsyncState::*)();

template <class Callback>
void DoOnce(const std::shared_ptr<IAsyncState> &state, const Callback &proc,
            TPendingList<Callback> pending, quint32 delay, TTaskOption taskOption,
            TThread *thread)
{
    if (!state)
        return;
    quint64 generation;
    {
        TMonitorLock guard(*state);
        if (!state->IsActive())
            return;
        QList<Callback> &list = (state.get()->*pending)();
        if (taskOption == toIfNotQueued && list.contains(proc))
            return;
        list.append(proc);
        generation = state->Generation();
    }
    // The callback leaves the pending list before it runs, so that it may schedule
    // itself again with toIfNotQueued.
    const TThreadProcedure delivery = [state, proc, pending, generation] {
        try {
            bool active;
            {
                TMonitorLock guard(*state);
                (state.get()->*pending)().removeOne(proc);
                active = state->IsActive() && state->Generation() == generation;
            }
            if (active)
                proc();
        } catch (...) {
        }
    };
    if (!ScheduleOnce(state, GuardQueuedProc(HeldWhilePumping(delivery, thread)), delay, thread,
                      generation)) {
        TMonitorLock guard(*state);
        (state.get()->*pending)().removeOne(proc);
    }
}

template <class Callback>
void DoRepeat(const std::shared_ptr<IAsyncState> &state, const Callback &proc,
              TPendingList<Callback> pending, const TThreadBoolFunction &boolFunc,
              const TThreadBoolMethod &boolMethod, quint32 delay, TThread *thread)
{
    if (!state)
        return;
    quint64 generation;
    {
        TMonitorLock guard(*state);
        if (!state->IsActive())
            return;
        (state.get()->*pending)().append(proc);
        generation = state->Generation();
    }
    ScheduleRepeat(state, boolFunc, boolMethod, delay, thread, generation);
}

class TAsync final : public IAsync
{
public:
    TAsync()
        : m_state(std::make_shared<TAsyncState>())
    {}

    ~TAsync() override
    {
        if (m_state)
            m_state->SetActive(false);
    }

    void DoLater(const TThreadProcedure &proc, TTaskOption taskOption, TThread *thread) override
    {
        DoAfter(proc, 0, taskOption, thread);
    }

    void DoLater(const TThreadMethod &proc, TTaskOption taskOption, TThread *thread) override
    {
        DoAfter(proc, 0, taskOption, thread);
    }

    void DoAfter(const TThreadProcedure &proc, quint32 delay, TTaskOption taskOption,
                 TThread *thread) override
    {
        if (proc)
            DoOnce(m_state, proc, &IAsyncState::Procs, delay, taskOption, thread);
    }

    void DoAfter(const TThreadMethod &proc, quint32 delay, TTaskOption taskOption,
                 TThread *thread) override
    {
        if (proc.IsAssigned())
            DoOnce(m_state, proc, &IAsyncState::Methods, delay, taskOption, thread);
    }

    void DoEvery(const TThreadBoolFunction &proc, quint32 delay, TThread *thread) override
    {
        if (proc)
            DoRepeat(m_state, proc, &IAsyncState::BoolFuncs, proc, {}, delay, thread);
    }

    void DoEvery(const TThreadBoolMethod &proc, quint32 delay, TThread *thread) override
    {
        if (proc.IsAssigned())
            DoRepeat(m_state, proc, &IAsyncState::BoolMethods, {}, proc, delay, thread);
    }

    void StopAllTasks() override
    {
        if (m_state)
            m_state->SetActive(false);
    }

    bool Active() const override { return m_state && m_state->IsActive(); }

    void SetActive(bool active) override
    {
        if (m_state)
            m_state->SetActive(active);
    }

private:
    std::shared_ptr<IAsyncState> m_state;
};

} // namespace

std::shared_ptr<IAsync> NewAsync()
{
    return std::make_shared<TAsync>();
}

int ParseAsyncDelayDivisor(const QString &value)
{
    bool ok = false;
    const int divisor = value.trimmed().toInt(&ok);
    return ok && divisor > 1 ? divisor : 1;
}

int AsyncDelayDivisor()
{
    return g_divisor;
}

void SetAsyncDelayDivisor(int divisor)
{
    g_divisor = divisor > 1 ? divisor : 1;
}

quint32 ScaleDelay(quint32 delay)
{
    const int divisor = g_divisor;
    if (divisor <= 1 || delay == 0)
        return delay;
    return std::max<quint32>(delay / quint32(divisor), 1);
}

void HoldAsyncScheduler(bool hold)
{
    g_held = hold;
    if (hold)
        return;
    std::lock_guard guard(g_unit.lock);
    if (g_unit.scheduler)
        g_unit.scheduler->Wake();
}

void FinalizeAsync()
{
    // From here on every state reads inactive.
    if (g_shuttingDown.exchange(true))
        return;
    std::lock_guard guard(g_unit.lock);
    delete std::exchange(g_unit.scheduler, nullptr);
}

} // namespace Jorv::System
