#pragma once

#include "System/Deque.h"
#include "System/Platform/Event.h"
#include "System/Platform/MessageWindow.h"
#include "System/Platform/Method.h"
#include "System/Platform/Thread.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

namespace Jorv::System {

class TThreadQueue;

// A piece of work for a thread queue: Execute runs on the worker, OnTerminate on the
// thread that made the queue, after which the queue frees the task.
class TThreadTask : public QObject
{
    Q_OBJECT

public:
    explicit TThreadTask(const TNotifyEvent &onTerminate = {});

    TNotifyEvent OnTerminate() const { return m_onTerminate; }
    void SetOnTerminate(const TNotifyEvent &event) { m_onTerminate = event; }

    virtual void Execute() {}

protected:
    // The queue that runs the task; null until it is added to one.
    TThreadQueue *Queue() const { return m_queue; }

private:
    friend class TThreadQueue;
    void Complete();

    TNotifyEvent m_onTerminate;
    TThreadQueue *m_queue = nullptr; // Not owned.
};

// A list of tasks that threads share; every operation takes the list's own lock.
class TTaskList
{
public:
    TTaskList();

    // Takes ownership of the task until Get hands it back.
    void Add(TThreadTask *task, bool highPriority);
    TThreadTask *Get();
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }

private:
    TDeque m_list;
    mutable std::mutex m_criticalSection;
};

// One worker thread that runs its tasks one after another. Create it, Start it, then add
// tasks; the thread that created it must process events, for that is where finished
// tasks complete.
class TThreadQueue : public QObject, public TThread
{
    Q_OBJECT

public:
    TThreadQueue();
    // Stops the worker after the task it is running; waiting and finished tasks are
    // freed without completing. Descendants that override ThreadStarted or
    // ThreadFinished call Terminate and WaitFor in their own destructor first.
    ~TThreadQueue() override;

    // Any thread. The queue owns the task from now on; a high-priority task runs next.
    virtual void AddTask(TThreadTask *task, bool highPriority);
    // Tasks waiting to run or to complete; the one running is in neither.
    int ActiveTasks() const;

protected:
    void Execute() override;
    void TerminatedSet() override;
    // On the worker, before the first task and after the last.
    virtual void ThreadStarted() {}
    virtual void ThreadFinished() {}

private:
    void WndProc(TMessage &message);

    TTaskList m_newTasks;
    TTaskList m_finishedTasks;
    TEvent m_wakeUp;
    HWND m_notify = 0;
};

// Several queues that take tasks in turn. Used from one thread.
class TThreadPool
{
public:
    TThreadPool();
    // Stops every worker at once, then frees the queues one by one.
    ~TThreadPool();
    TThreadPool(const TThreadPool &) = delete;
    TThreadPool &operator=(const TThreadPool &) = delete;

    void AddQueue(std::unique_ptr<TThreadQueue> queue);
    // Without queues the task stays with the caller.
    void AddTask(TThreadTask *task, bool highPriority);

    int ThreadCount() const { return int(m_threads.size()); }
    int ActiveTasks() const;

private:
    std::vector<std::unique_ptr<TThreadQueue>> m_threads;
    int m_current = 0;
};

} // namespace Jorv::System
