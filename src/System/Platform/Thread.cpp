#include "System/Platform/Thread.h"

#include "System/AppException.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <deque>
#include <mutex>

namespace Jorv::System {

// A descendant starts its thread when it is fully built (Start at the end of its own
// constructor, or by its creator), and stops it in its own destructor (Terminate, then
// WaitFor) when Execute or TerminatedSet use anything of the descendant: by the time
// this destructor runs, the descendant's part is gone. The wait here is the last resort
// for threads whose work needs nothing but the base.
//
// Calls queued to the main thread wait in a list of ours and are run by an object that
// lives on the main thread, one Qt event per call. The list keeps each call's tag, so
// RemoveQueuedEvents can drop calls that Qt's event queue could not tell apart, and its
// lock, held while the event is posted and taken again before it is read, orders what
// the queuing thread wrote before the call runs. The object exists
// from the construction of the application object to its destruction; calls queued
// outside that time are dropped, as no thread would ever run them.

namespace {

struct QueuedCall
{
    TThread *thread; // Not owned: a tag only.
    TThreadProcedure proc;
};

class TMainThreadCalls : public QObject
{
public:
    static QEvent::Type CallEvent()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    bool event(QEvent *event) override;
};

struct MainThreadQueue
{
    std::mutex lock;
    std::deque<QueuedCall> calls;
    TMainThreadCalls *receiver = nullptr; // Owned; null while no application object exists.
};

// Never destroyed: worker threads may still queue while the program's statics go.
MainThreadQueue &mainThreadQueue()
{
    static auto *queue = new MainThreadQueue;
    return *queue;
}

bool TMainThreadCalls::event(QEvent *event)
{
    bool isCall;
    TThreadProcedure proc;
    {
        // Taken before the event is read: the event is the queuing thread's too.
        MainThreadQueue &queue = mainThreadQueue();
        std::lock_guard guard(queue.lock);
        isCall = event->type() == CallEvent();
        // Empty when the call was removed by RemoveQueuedEvents.
        if (isCall && !queue.calls.empty()) {
            proc = std::move(queue.calls.front().proc);
            queue.calls.pop_front();
        }
    }
    if (!isCall)
        return QObject::event(event);
    try {
        if (proc)
            proc();
    } catch (...) {
        HandleAppException();
    }
    return true;
}

void releaseMainThreadCalls()
{
    std::deque<QueuedCall> dropped; // released outside the lock: closures may queue again
    MainThreadQueue &queue = mainThreadQueue();
    std::lock_guard guard(queue.lock);
    delete queue.receiver;
    queue.receiver = nullptr;
    dropped.swap(queue.calls);
}

void createMainThreadCalls()
{
    MainThreadQueue &queue = mainThreadQueue();
    {
        std::lock_guard guard(queue.lock);
        if (queue.receiver)
            return;
        queue.receiver = new TMainThreadCalls;
    }
    qAddPostRoutine(releaseMainThreadCalls);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(createMainThreadCalls)

TThread::TThread() = default;

TThread::~TThread()
{
    if (m_thread.joinable()) {
        Terminate();
        WaitFor();
    }
}

void TThread::Start()
{
    if (m_thread.joinable() || m_finished)
        return;
    m_thread = std::thread([this] { run(); });
}

void TThread::Terminate()
{
    m_terminated = true;
    TerminatedSet();
}

void TThread::WaitFor()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void TThread::run()
{
    try {
        Execute();
    } catch (...) {
        m_fatalException = std::current_exception();
    }
    m_finished = true;
}

void TThread::Queue(TThread *thread, const TThreadProcedure &proc)
{
    MainThreadQueue &queue = mainThreadQueue();
    std::lock_guard guard(queue.lock);
    if (!queue.receiver || !proc)
        return;
    queue.calls.push_back({thread, proc});
    QCoreApplication::postEvent(queue.receiver, new QEvent(TMainThreadCalls::CallEvent()));
}

void TThread::RemoveQueuedEvents(TThread *thread)
{
    std::deque<QueuedCall> removed; // released outside the lock
    MainThreadQueue &queue = mainThreadQueue();
    std::lock_guard guard(queue.lock);
    for (auto it = queue.calls.begin(); it != queue.calls.end();) {
        if (it->thread == thread) {
            removed.push_back(std::move(*it));
            it = queue.calls.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Jorv::System
