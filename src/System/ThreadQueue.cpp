#include "System/ThreadQueue.h"

#include "System/CrashGuard.h"
#include "System/ThreadAllocHWND.h"

namespace Jorv::System {

// Background work that must hand its result to the thread that asked for it, one task
// at a time per worker:
//
//     auto *count = new TCountTask(TNotifyEvent(this, &TCounter::Counted));
//     m_queue->AddTask(count, false);        // Execute runs on the worker,
//     ...                                    // Counted on this thread, then it is freed
//
// The worker posts a message to a hidden window of the creating thread for each task it
// finishes; each message completes every task finished so far, in the order they
// finished. Exceptions of Execute and of OnTerminate are dropped: a task that wants to
// report a failure keeps it in its own fields for its handler.
//
// The wake-up event is reset before the list is drained, so a task added during a
// drain is either taken by it or leaves the event set for the next wait.

namespace {

// WM_USER + 20: a worker has finished tasks.
constexpr quint32 tasksFinishedMessage = WM_USER + 20;

} // namespace

TThreadTask::TThreadTask(const TNotifyEvent &onTerminate)
    : m_onTerminate(onTerminate)
{}

void TThreadTask::Complete()
{
    if (!m_onTerminate.IsAssigned())
        return;
    try {
        m_onTerminate(this);
    } catch (...) {
    }
}

TTaskList::TTaskList()
    : m_list(false)
{}

void TTaskList::Add(TThreadTask *task, bool highPriority)
{
    std::lock_guard guard(m_criticalSection);
    if (highPriority)
        m_list.PushFront(task);
    else
        m_list.PushBack(task);
}

TThreadTask *TTaskList::Get()
{
    std::lock_guard guard(m_criticalSection);
    return static_cast<TThreadTask *>(m_list.ExtractFront());
}

int TTaskList::Count() const
{
    std::lock_guard guard(m_criticalSection);
    return m_list.Count();
}

TThreadQueue::TThreadQueue()
    : m_wakeUp(true, false)
    , m_notify(ThreadAllocateHWnd(TWndMethod(this, &TThreadQueue::WndProc)))
{}

TThreadQueue::~TThreadQueue()
{
    Terminate();
    WaitFor();
    ThreadDeallocateHWnd(m_notify);
    m_notify = 0;
    while (TThreadTask *task = m_newTasks.Get())
        delete task;
    while (TThreadTask *task = m_finishedTasks.Get())
        delete task;
}

void TThreadQueue::AddTask(TThreadTask *task, bool highPriority)
{
    task->m_queue = this;
    m_newTasks.Add(task, highPriority);
    m_wakeUp.SetEvent();
}

int TThreadQueue::ActiveTasks() const
{
    return m_newTasks.Count() + m_finishedTasks.Count();
}

void TThreadQueue::TerminatedSet()
{
    m_wakeUp.SetEvent();
}

void TThreadQueue::Execute()
{
    ApplyThreadStackGuarantee();
    ThreadStarted();
    while (!Terminated()) {
        if (m_wakeUp.WaitFor(INFINITE) != TWaitResult::wrSignaled)
            continue;
        m_wakeUp.ResetEvent();
        while (!Terminated()) {
            TThreadTask *task = m_newTasks.Get();
            if (!task)
                break;
            try {
                task->Execute();
            } catch (...) {
            }
            m_finishedTasks.Add(task, false);
            PostMessage(m_notify, tasksFinishedMessage, 0, 0);
        }
    }
    ThreadFinished();
}

void TThreadQueue::WndProc(TMessage &message)
{
    if (message.Msg != tasksFinishedMessage) {
        message.Result = DefWindowProc(m_notify, message.Msg, message.WParam, message.LParam);
        return;
    }
    while (TThreadTask *task = m_finishedTasks.Get()) {
        task->Complete();
        delete task;
    }
}

TThreadPool::TThreadPool() = default;

TThreadPool::~TThreadPool()
{
    for (const auto &queue : m_threads)
        queue->Terminate();
    for (auto &queue : m_threads)
        queue.reset();
}

void TThreadPool::AddQueue(std::unique_ptr<TThreadQueue> queue)
{
    m_threads.push_back(std::move(queue));
}

void TThreadPool::AddTask(TThreadTask *task, bool highPriority)
{
    if (m_threads.empty())
        return;
    m_threads[m_current]->AddTask(task, highPriority);
    m_current = (m_current + 1) % int(m_threads.size());
}

int TThreadPool::ActiveTasks() const
{
    int total = 0;
    for (const auto &queue : m_threads)
        total += queue->ActiveTasks();
    return total;
}

} // namespace Jorv::System
