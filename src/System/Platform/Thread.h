#pragma once

#include "System/Platform/Closure.h"
#include "System/Platform/Method.h"

#include <atomic>
#include <exception>
#include <thread>

namespace Jorv::System {

using TThreadMethod = TMethod<>;

// A thread of the program's own code, without an event loop: a descendant puts its
// work in Execute and reads Terminated to know when to stop.
class TThread
{
public:
    TThread();
    virtual ~TThread();
    TThread(const TThread &) = delete;
    TThread &operator=(const TThread &) = delete;

    // Runs Execute on a new thread; a second call does nothing.
    void Start();
    // Asks the thread to stop: sets Terminated, then calls TerminatedSet.
    void Terminate();
    bool Terminated() const { return m_terminated.load(); }
    // Blocks until Execute has returned; at once when the thread never started.
    void WaitFor();
    bool Finished() const { return m_finished.load(); }
    // The exception that ended Execute, if one did. Read it after WaitFor.
    std::exception_ptr FatalException() const { return m_fatalException; }

    // Hands Proc to the main thread, which runs it when it processes its queued calls,
    // in the order queued. Thread tags the call for RemoveQueuedEvents; it may be null.
    static void Queue(TThread *thread, const TThreadProcedure &proc);
    // Drops the calls tagged with Thread that the main thread has not run yet.
    static void RemoveQueuedEvents(TThread *thread);

protected:
    virtual void Execute() = 0;
    // Wakes whatever Execute waits on; called by Terminate on the calling thread.
    virtual void TerminatedSet() {}

private:
    void run();

    std::thread m_thread;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::exception_ptr m_fatalException;
};

} // namespace Jorv::System
