/*
 * Checks that message windows and timers made on a thread deliver through that thread's event loop
 * and on no other. Receivers note the current thread with each message or tick under a mutex and
 * can quit their loop after a set count, so a test need only wait for the thread to finish. A
 * window's handle reaches the test through a promise, which holds back posting until the window
 * exists. Exceptions from a tick go to the application's exception handler, which the fixture
 * resets after each test.
 */
#include "QtPrinters.h"

#include "TestEventLoop.h"

#include "System/AppException.h"
#include "System/Exceptions.h"
#include "System/ThreadAllocHWND.h"
#include "System/ThreadTimer.h"

#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <mutex>
#include <vector>

using namespace Jorv::System;
using namespace Jorv::System::Tests;

namespace {

// The messages a window received, and on which thread.
class TReceiver : public QObject
{
public:
    void WndProc(TMessage &message)
    {
        std::lock_guard guard(lock);
        messages.push_back(message);
        threads.push_back(QThread::currentThread());
        // Zero means never quit. The test is for equality, so quit is asked for once, at the
        // message that reaches the count.
        if (quitAfter > 0 && int(messages.size()) == quitAfter)
            QThread::currentThread()->quit();
    }

    std::mutex lock;
    std::vector<TMessage> messages;
    std::vector<QThread *> threads;
    int quitAfter = 0;
};

// A thread with an event loop that makes a window of its own and hands its handle out.
class TWindowThread : public QThread
{
public:
    void run() override
    {
        TReceiver &r = receiver;
        // Set before the window exists, so no message can be handled while the count is still
        // zero.
        r.quitAfter = 1;
        const HWND window = ThreadAllocateHWnd(TWndMethod(&r, &TReceiver::WndProc));
        // Given out before exec() starts: a message posted in between waits in the thread's queue
        // until the loop runs.
        handle.set_value(window);
        exec();
        // Done on the window's own thread before run() returns, so once wait() succeeds the handle
        // is dead. The last check of the first test relies on that.
        ThreadDeallocateHWnd(window);
    }

    // Belongs, as a QObject, to the thread that made the TWindowThread, not to the worker.
    // Messages arriving on the worker therefore show that the window decides the thread, not its
    // receiver.
    TReceiver receiver;
    std::promise<HWND> handle;
};

TEST(ThreadAllocateHWnd, WindowsOfTwoThreadsGetTheirOwnMessagesWithFullWidthParameters)
{
    TWindowThread first, second;
    first.start();
    second.start();
    const HWND firstWindow = first.handle.get_future().get();
    const HWND secondWindow = second.handle.get_future().get();
    ASSERT_NE(firstWindow, 0u);
    ASSERT_NE(secondWindow, 0u);
    ASSERT_NE(firstWindow, secondWindow);

    // Extremes that would not survive a cut to 32 bits: the lowest qintptr and 1 << 63 would both
    // become 0, and all bits set would shrink to 0xFFFFFFFF.
    constexpr quintptr allBits = std::numeric_limits<quintptr>::max();
    constexpr qintptr lowest = std::numeric_limits<qintptr>::min();
    EXPECT_TRUE(PostMessage(firstWindow, WM_USER + 1, allBits, lowest));
    EXPECT_TRUE(PostMessage(secondWindow, WM_USER + 2, quintptr(1) << 63, -1));
    // Returns because each receiver quits its loop at its first message. A message sent to the
    // wrong window would leave one loop running and fail here or at the count below.
    ASSERT_TRUE(first.wait(5000));
    ASSERT_TRUE(second.wait(5000));

    struct
    {
        TWindowThread &thread;
        quint32 msg;
        quintptr wParam;
        qintptr lParam;
    } const expected[] = {{first, WM_USER + 1, allBits, lowest},
                          {second, WM_USER + 2, quintptr(1) << 63, -1}};
    for (const auto &e : expected) {
        std::lock_guard guard(e.thread.receiver.lock);
        ASSERT_EQ(e.thread.receiver.messages.size(), 1u);
        const TMessage &m = e.thread.receiver.messages.front();
        EXPECT_EQ(m.Msg, e.msg);
        EXPECT_EQ(m.WParam, e.wParam);
        EXPECT_EQ(m.LParam, e.lParam);
        EXPECT_EQ(e.thread.receiver.threads.front(), &e.thread);
    }
    EXPECT_FALSE(PostMessage(firstWindow, WM_USER + 1, 0, 0)); // gone with its thread
}

TEST(ThreadAllocateHWnd, MessagesStillPendingWhenTheWindowGoesAreDropped)
{
    TReceiver receiver;
    const HWND window = ThreadAllocateHWnd(TWndMethod(&receiver, &TReceiver::WndProc));
    // No events are taken between these posts and the deallocation, so both messages are still
    // queued when the window goes.
    EXPECT_TRUE(PostMessage(window, WM_USER + 20, 0, 0));
    EXPECT_TRUE(PostMessage(window, WM_USER + 20, 0, 0));
    ThreadDeallocateHWnd(window);
    EXPECT_FALSE(PostMessage(window, WM_USER + 20, 0, 0));
    // Gives a message that outlived its window the chance to arrive before the list is checked.
    RunEventsFor(20);
    EXPECT_TRUE(receiver.messages.empty());
}

// Counts ticks and the thread they came on; the first tick raises.
class TTicks : public QObject
{
public:
    void Tick(QObject *)
    {
        std::lock_guard guard(lock);
        threads.push_back(QThread::currentThread());
        // The tick is already counted here, so a stopAfter of zero never matches. Counting first
        // also means that a tick which raises is recorded like the others.
        if (threads.size() == stopAfter)
            QThread::currentThread()->quit();
        if (threads.size() == 1 && raiseFirst)
            throw ECustomException(QStringLiteral("Tick failed"));
    }

    std::size_t Count()
    {
        std::lock_guard guard(lock);
        return threads.size();
    }

    std::mutex lock;
    std::vector<QThread *> threads;
    std::size_t stopAfter = 0;
    bool raiseFirst = false;
};

class TTimerThread : public QThread
{
public:
    void run() override
    {
        // A local of run(), so the timer is created, fired and destroyed on this thread, and is
        // gone before the thread finishes.
        TThreadTimer timer;
        timer.SetInterval(5);
        timer.SetOnTimer(TNotifyEvent(&ticks, &TTicks::Tick));
        timer.SetEnabled(true);
        exec();
    }

    TTicks ticks;
};

class ThreadTimerTest : public testing::Test
{
protected:
    // The handler set by a test holds references to that test's locals and must not stay installed
    // after them.
    void TearDown() override { SetAppExceptionHandler({}); }
};

TEST_F(ThreadTimerTest, TicksOnItsWorkerThreadAndGoesOnAfterOnTimerRaised)
{
    std::mutex lock;
    QStringList reported;
    SetAppExceptionHandler([&](std::exception_ptr error) {
        // The handler may be called on the worker while the list belongs to the test's thread,
        // hence its own lock.
        std::lock_guard guard(lock);
        reported.append(ExceptionMessage(error));
    });
    TTimerThread worker;
    // Tick 1 raises, ticks 2 and 3 must still come, and the third quits the loop. Had the
    // exception stopped the timer, the wait below would time out.
    worker.ticks.stopAfter = 3;
    worker.ticks.raiseFirst = true;
    worker.start();
    ASSERT_TRUE(worker.wait(10000));

    std::lock_guard guard(worker.ticks.lock);
    ASSERT_GE(worker.ticks.threads.size(), 3u);
    for (QThread *thread : worker.ticks.threads)
        EXPECT_EQ(thread, &worker);
    std::lock_guard reportGuard(lock);
    // Exactly one entry: the exception was reported once and the later ticks raised nothing.
    EXPECT_EQ(reported, QStringList{QStringLiteral("Tick failed")});
}

TEST_F(ThreadTimerTest, IntervalZeroStopsItAndANewIntervalStartsItAgain)
{
    TTicks ticks;
    TThreadTimer timer;
    timer.SetInterval(5);
    timer.SetOnTimer(TNotifyEvent(&ticks, &TTicks::Tick));
    timer.SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return ticks.Count() >= 1; }, 5000));

    timer.SetInterval(0);
    const std::size_t stoppedAt = ticks.Count();
    // Twelve times the earlier interval, enough for a timer that was still running to show itself.
    RunEventsFor(60);
    EXPECT_EQ(ticks.Count(), stoppedAt);
    // Interval zero pauses the timer without disabling it, which is why the new interval alone
    // starts it again, with no second SetEnabled.
    EXPECT_TRUE(timer.Enabled());

    timer.SetInterval(5);
    EXPECT_TRUE(RunEventsUntil([&] { return ticks.Count() > stoppedAt; }, 5000));
}

TEST_F(ThreadTimerTest, DisabledOrWithoutHandlerItCallsNothing)
{
    TTicks ticks;
    {
        TThreadTimer timer; // enabled but without OnTimer: ticks that do nothing
        timer.SetInterval(1);
        timer.SetEnabled(true);
        RunEventsFor(20);
    }
    TThreadTimer timer;
    timer.SetInterval(1);
    timer.SetOnTimer(TNotifyEvent(&ticks, &TTicks::Tick));
    // This one has a handler and an interval but was never enabled: a timer starts disabled, and
    // setting the other two does not change that.
    EXPECT_FALSE(timer.Enabled());
    RunEventsFor(30);
    EXPECT_EQ(ticks.Count(), 0u);
}

} // namespace
