/*
 * Runs task queues, a pool and a deque with tasks that write down where they ran, when they
 * completed and when they were freed. Execute runs on a queue's worker, while the completion
 * handler runs on the thread that made the queue, and only when that thread takes events; the
 * tests therefore pump events before they look at completions. The log is shared by both threads
 * and is read and written under its mutex. A gate fixes the interleaving: wait for started,
 * arrange the queue while the worker is held, then set release.
 */
#include "QtPrinters.h"

#include "TestEventLoop.h"

#include "System/Deque.h"
#include "System/ThreadQueue.h"

#include <QPointer>
#include <QThread>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace Jorv::System;
using namespace Jorv::System::Tests;

namespace {

// What the tasks did, from whichever thread they did it.
struct TTaskLog
{
    // The list must be a member of this same log, because the lock guards only these. The
    // reference is bound before the lock is taken, but the list itself is touched only under it.
    void Add(QStringList &list, const QString &name)
    {
        std::lock_guard guard(lock);
        list.append(name);
    }
    // Returns a copy made while the lock is held, so callers can compare it at leisure while a
    // worker goes on adding.
    QStringList Read(const QStringList &list)
    {
        std::lock_guard guard(lock);
        return list;
    }

    std::mutex lock;
    QStringList executed;
    QStringList executedOn; // "worker" or "main"
    QStringList completed;
    // Written by the task's destructor, the last thing a task does. Waiting for this list to reach
    // a size therefore means the other entries of those tasks are already in.
    QStringList freed;
};

class TLoggedTask : public TThreadTask
{
public:
    TLoggedTask(const QString &name, TTaskLog &log, const TNotifyEvent &onTerminate,
                std::function<void()> work = {})
        : TThreadTask(onTerminate)
        , m_log(log)
        , m_work(std::move(work))
    {
        setObjectName(name);
        // "main" in the log means the thread that constructed the task, so tasks must be made on
        // the test's own thread.
        m_creator = std::this_thread::get_id();
    }
    // The name is still readable here, since the QObject base is destroyed after this body. The
    // log must outlive the task.
    ~TLoggedTask() override { m_log.Add(m_log.freed, objectName()); }

    void Execute() override
    {
        m_log.Add(m_log.executedOn, std::this_thread::get_id() == m_creator ? QStringLiteral("main")
                                                                           : QStringLiteral("worker"));
        if (m_work)
            m_work();
        // Reached only if the work returned. A task whose work throws shows up in executedOn but
        // not here.
        m_log.Add(m_log.executed, objectName());
    }

    TThreadQueue *RunningQueue() const { return Queue(); }

private:
    TTaskLog &m_log;
    std::function<void()> m_work;
    std::thread::id m_creator;
};

// Completion handlers run on the thread that made the queue.
class TCompletions : public QObject
{
public:
    explicit TCompletions(TTaskLog &log)
        : m_log(log)
    {}

    // Reads the sender's name, so the queue has to keep the task alive until its handler has
    // returned.
    void Done(QObject *sender)
    {
        m_log.Add(m_log.completed, sender->objectName());
        // Can only fall from true to false: one call on a wrong thread is remembered whatever the
        // later ones do.
        onMainThread = onMainThread && thread() == QThread::currentThread();
    }

    // Logs before it throws, so the task counts as completed although its handler failed.
    void Raise(QObject *sender)
    {
        Done(sender);
        throw std::runtime_error("handler failed");
    }

    TNotifyEvent DoneEvent() { return TNotifyEvent(this, &TCompletions::Done); }

    bool onMainThread = true;

private:
    TTaskLog &m_log;
};

// Holds a task on the worker until the test lets it go. Declare it before the queue,
// so that it outlives the worker.
struct TGate
{
    // One gate serves one task: a promise can be set only once, so a second run of this work would
    // throw at started.
    std::function<void()> Work()
    {
        return [this, released = released] {
            started.set_value();
            released.wait();
        };
    }

    std::promise<void> started;
    std::promise<void> release;
    // Must stay below release, because members are initialised in the order of their declaration
    // and this one takes its future from it.
    std::shared_future<void> released = release.get_future().share();
};

TEST(ThreadQueue, HighPriorityTasksJumpTheQueueAndAllCompleteOnTheCreatingThread)
{
    TTaskLog log;
    TCompletions completions(log);
    TGate gate;
    TThreadQueue queue;
    queue.Start();
    queue.AddTask(new TLoggedTask(QStringLiteral("A"), log, completions.DoneEvent(), gate.Work()), false);
    // Without this wait A could still be in the list when H1 and H2 arrive, and they would
    // overtake it.
    gate.started.get_future().wait();
    EXPECT_EQ(queue.ActiveTasks(), 0); // the one running is in neither list
    for (const char *name : {"B", "C"})
        queue.AddTask(new TLoggedTask(QString::fromLatin1(name), log, completions.DoneEvent()), false);
    for (const char *name : {"H1", "H2"})
        queue.AddTask(new TLoggedTask(QString::fromLatin1(name), log, completions.DoneEvent()), true);
    gate.release.set_value();

    ASSERT_TRUE(RunEventsUntil([&] { return log.Read(log.freed).size() == 5; }, 5000));
    // B and C go to the back, H1 in front of B, then H2 in front of H1. Two urgent tasks thus run
    // in reverse order of arrival, after the A already running.
    const QStringList order{"A", "H2", "H1", "B", "C"};
    EXPECT_EQ(log.Read(log.executed), order);
    EXPECT_EQ(log.Read(log.completed), order);
    EXPECT_EQ(log.Read(log.freed), order);
    EXPECT_EQ(log.Read(log.executedOn), QStringList(5, QStringLiteral("worker")));
    EXPECT_TRUE(completions.onMainThread);
    EXPECT_EQ(queue.ActiveTasks(), 0);
}

TEST(ThreadQueue, FailuresOfTaskOrHandlerStillCompleteAndFreeEveryTask)
{
    TTaskLog log;
    TCompletions completions(log);
    TThreadQueue queue;
    queue.Start();
    queue.AddTask(new TLoggedTask(QStringLiteral("raises"), log, completions.DoneEvent(),
                                  [] { throw std::runtime_error("query failed"); }),
                  false);
    queue.AddTask(new TLoggedTask(QStringLiteral("handler raises"), log,
                                  TNotifyEvent(&completions, &TCompletions::Raise)),
                  false);
    queue.AddTask(new TLoggedTask(QStringLiteral("fine"), log, completions.DoneEvent()), false);

    ASSERT_TRUE(RunEventsUntil([&] { return log.Read(log.freed).size() == 3; }, 5000));
    // "raises" never reaches the executed list but still completes, and the throwing handler keeps
    // neither its own task from being freed nor "fine" from running.
    EXPECT_EQ(log.Read(log.completed), (QStringList{"raises", "handler raises", "fine"}));
}

TEST(ThreadQueue, DestroyedWithWaitingAndFinishedTasksFreesThemAllWithoutCompleting)
{
    TTaskLog log;
    TCompletions completions(log);
    TGate gate;
    auto *queue = new TThreadQueue;
    queue->Start();
    queue->AddTask(new TLoggedTask(QStringLiteral("finished"), log, completions.DoneEvent(), gate.Work()), false);
    gate.started.get_future().wait();
    for (const char *name : {"waiting 1", "waiting 2", "waiting 3"})
        queue->AddTask(new TLoggedTask(QString::fromLatin1(name), log, completions.DoneEvent()), false);
    // Has to precede the release; otherwise the worker could finish its task and take "waiting 1"
    // before it is told to stop.
    queue->Terminate();
    gate.release.set_value(); // the running task finishes; the worker takes no other
    delete queue;

    // Read straight after the delete with no wait, so the destructor must not return before the
    // running task has ended.
    EXPECT_EQ(log.Read(log.executed), QStringList{"finished"});
    EXPECT_EQ(log.Read(log.freed).size(), 4);
    RunEventsFor(50); // its completion message, had it survived, would arrive now
    EXPECT_TRUE(log.Read(log.completed).isEmpty());
}

TEST(ThreadPool, HandsTasksToItsQueuesInTurn)
{
    TTaskLog log;
    TGate gate; // keeps T1 on the first worker, so every task is still there to ask
    TThreadPool pool;
    QList<TThreadQueue *> queues;
    for (int i = 0; i < 4; ++i) {
        auto queue = std::make_unique<TThreadQueue>();
        queue->Start();
        // The raw pointer is taken before the move empties the unique_ptr; it stays good while the
        // pool keeps the queue.
        queues.append(queue.get());
        pool.AddQueue(std::move(queue));
    }
    QList<QPointer<TLoggedTask>> tasks;
    for (int i = 1; i <= 6; ++i) {
        auto *task = new TLoggedTask(QStringLiteral("T%1").arg(i), log, {},
                                     i == 1 ? gate.Work() : std::function<void()>());
        // The QPointer turns null when the task is freed, so the loop below can check before it
        // asks.
        tasks.append(task);
        pool.AddTask(task, false);
    }
    gate.started.get_future().wait();
    // Task i goes to queue i mod 4: T1 to T4 fill queues 0 to 3, then T5 and T6 start over at 0
    // and 1.
    const int expectedQueue[] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        ASSERT_FALSE(tasks[i].isNull()); // none completes: this thread takes no events
        EXPECT_EQ(tasks[i]->RunningQueue(), queues[expectedQueue[i]]) << "T" << i + 1;
    }
    EXPECT_EQ(pool.ThreadCount(), 4);
    // The pool is destroyed before the gate, and until this is set its first worker stays blocked
    // inside T1.
    gate.release.set_value();
}

// The task lives on the stack, so a pool that took it over and freed it would corrupt the test.
// Its null queue shows that nobody did.
TEST(ThreadPool, WithoutQueuesLeavesTheTaskWithTheCaller)
{
    TTaskLog log;
    TThreadPool pool;
    TLoggedTask task(QStringLiteral("kept"), log, {});
    pool.AddTask(&task, false);
    EXPECT_EQ(task.RunningQueue(), nullptr);
    EXPECT_EQ(pool.ActiveTasks(), 0);
    EXPECT_EQ(pool.ThreadCount(), 0);
}

TEST(Deque, EndsWorkAsAQueueAndAStackAndOwnershipDecidesWhoFrees)
{
    auto *a = new QObject;
    auto *b = new QObject;
    auto *c = new QObject;
    // These turn null on deletion, which tells an object that was freed from one that was merely
    // taken out.
    QPointer<QObject> pa(a), pb(b), pc(c);
    TDeque owning(true);
    owning.PushBack(b);
    owning.PushFront(a);
    owning.PushBack(c);
    EXPECT_EQ(owning.Count(), 3);

    EXPECT_EQ(owning.ExtractFront(), a); // handed over, not freed
    EXPECT_FALSE(pa.isNull());
    EXPECT_EQ(owning.RemoveBack(), nullptr); // freed by the deque
    EXPECT_TRUE(pc.isNull());
    // The deque now holds b and a, so Clear has two objects to free.
    owning.PushBack(a);
    owning.Clear();
    EXPECT_TRUE(pa.isNull());
    EXPECT_TRUE(pb.isNull());
    EXPECT_EQ(owning.Count(), 0);
    EXPECT_EQ(owning.RemoveFront(), nullptr);
    EXPECT_EQ(owning.ExtractBack(), nullptr);

    QObject kept;
    TDeque borrowing(false);
    borrowing.PushBack(&kept);
    // With nothing to free, the removed pointer can be returned; the owning deque above returned
    // null for the object it had deleted.
    EXPECT_EQ(borrowing.RemoveFront(), &kept);
}

} // namespace
