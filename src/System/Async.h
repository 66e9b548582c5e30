#pragma once

#include "System/Platform/Closure.h"
#include "System/Platform/FuncMethod.h"
#include "System/Platform/Interface.h"
#include "System/Platform/Thread.h"

#include <QList>
#include <QString>

#include <memory>

namespace Jorv::System {

enum TTaskOption {
    toAlways,
    // A one-shot callback that is already pending for this owner is not added again.
    toIfNotQueued,
};

using TThreadBoolMethod = TFuncMethod<bool>;
using TThreadBoolFunction = TClosure<bool>;

// An owner's handle for callbacks on the main thread. Releasing it, or StopAllTasks,
// cancels everything it scheduled. Delays are in ms; Thread tags the queued calls
// (TThread::RemoveQueuedEvents) and may be null.
class IAsync : public virtual IInterface
{
public:
    virtual void DoLater(const TThreadProcedure &proc, TTaskOption taskOption, TThread *thread) = 0;
    virtual void DoLater(const TThreadMethod &proc, TTaskOption taskOption, TThread *thread) = 0;
    virtual void DoAfter(const TThreadProcedure &proc, quint32 delay, TTaskOption taskOption,
                         TThread *thread) = 0;
    virtual void DoAfter(const TThreadMethod &proc, quint32 delay, TTaskOption taskOption,
                         TThread *thread) = 0;
    // Calls Proc every Delay ms until it answers false or raises.
    virtual void DoEvery(const TThreadBoolFunction &proc, quint32 delay, TThread *thread) = 0;
    virtual void DoEvery(const TThreadBoolMethod &proc, quint32 delay, TThread *thread) = 0;
    virtual void StopAllTasks() = 0;
    virtual bool Active() const = 0;
    virtual void SetActive(bool active) = 0;
};

// The state that an owner's handle shares with everything it has scheduled.
class IAsyncState : public virtual IInterface
{
public:
    virtual bool IsActive() const = 0;
    virtual void SetActive(bool value) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The callbacks still pending, read and changed under Lock.
    virtual QList<TThreadProcedure> &Procs() = 0;
    virtual QList<TThreadMethod> &Methods() = 0;
    virtual QList<TThreadBoolMethod> &BoolMethods() = 0;
    virtual QList<TThreadBoolFunction> &BoolFuncs() = 0;
    // Counts the deactivations: what was scheduled before the last one stays cancelled
    // when the owner becomes active again.
    virtual quint64 Generation() const = 0;
};

std::shared_ptr<IAsync> NewAsync();

// JORV_ASYNC_FAST, read once at start, divides every delay and interval (to 1 ms at
// least; 0 stays 0) so that time-driven behaviour can be sped up.
int ParseAsyncDelayDivisor(const QString &value);
int AsyncDelayDivisor();
// Replaces the divisor read at start; 1 or less switches scaling off.
void SetAsyncDelayDivisor(int divisor);
quint32 ScaleDelay(quint32 delay);

// For tests: while held, the scheduler starts no pass, so that entries that fall due
// meanwhile are all handed on together when it is let go.
void HoldAsyncScheduler(bool hold);
// The tear-down that runs at exit, run now: from then on nothing is scheduled or
// called back.
void FinalizeAsync();

} // namespace Jorv::System
