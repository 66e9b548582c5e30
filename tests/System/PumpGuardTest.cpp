#include "QtPrinters.h"

#include "TestEventLoop.h"

#include "System/Async.h"
#include "System/Platform/MessageWindow.h"
#include "System/PumpGuard.h"
#include "System/ThreadTimer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>

using namespace Jorv::System;
using namespace Jorv::System::Tests;

namespace {

// The timer ticks a hidden window received, and whether the guard was held then.
class TPumpGuardTickLog : public QObject
{
public:
    void WndProc(TMessage &message)
    {
        if (message.Msg == WM_TIMER)
            ticks.append({message.WParam, PumpGuardHeld()});
    }

    struct TTick
    {
        quintptr timerId;
        bool guardHeld;
    };
    QList<TTick> ticks;
};

} // namespace

// Deliveries of the scheduler that reach the main thread while it pumps under the
// guard wait, in order, for the outermost guard to go; other threads never see it held.
TEST(PumpGuard, AsyncDeliveriesWaitForTheOutermostGuardAndKeepTheirOrder)
{
    const std::shared_ptr<IAsync> async = NewAsync();
    QStringList ran;
    std::optional<TPumpGuard> outer(std::in_place);
    {
        TPumpGuard inner;
        async->DoLater([&] { ran.append(QStringLiteral("later")); }, toAlways, nullptr);
        async->DoAfter([&] { ran.append(QStringLiteral("after")); }, 1, toAlways, nullptr);
        ASSERT_TRUE(RunEventsUntil([] { return PumpGuardWaiting() == 2; }))
            << "the deliveries never reached the main thread";
        EXPECT_TRUE(ran.isEmpty());
        EXPECT_FALSE(std::async(std::launch::async, [] { return PumpGuardHeld(); }).get());
    }
    EXPECT_TRUE(PumpGuardHeld());
    EXPECT_EQ(PumpGuardWaiting(), 2) << "an inner guard let them go";
    outer.reset();
    EXPECT_EQ(PumpGuardWaiting(), 0);
    ASSERT_TRUE(RunEventsUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, QStringList({QStringLiteral("later"), QStringLiteral("after")}));
}

// A window's timer ticks while the guard is held are folded into one tick per timer,
// delivered once the guard goes; a timer killed meanwhile has lost its tick.
TEST(PumpGuard, WindowTimerTicksAreHeldUntilReleaseAndAKilledTimerLosesItsTick)
{
    TPumpGuardTickLog log;
    const HWND window = CreateMessageWindow(TWndMethod(&log, &TPumpGuardTickLog::WndProc));
    ASSERT_TRUE(SetTimer(window, 1, 1));
    ASSERT_TRUE(SetTimer(window, 2, 1));
    {
        TPumpGuard guard;
        ASSERT_TRUE(RunEventsUntil([] { return PumpGuardWaiting() == 1; }));
        RunEventsFor(20); // more ticks of both, still held
        EXPECT_TRUE(log.ticks.isEmpty());
        KillTimer(window, 2);
    }
    ASSERT_TRUE(RunEventsUntil([&] { return !log.ticks.isEmpty(); }));
    KillTimer(window, 1);
    EXPECT_EQ(log.ticks.first().timerId, 1u);
    for (const auto &tick : std::as_const(log.ticks)) {
        EXPECT_FALSE(tick.guardHeld);
        EXPECT_NE(tick.timerId, 2u) << "the killed timer's held tick came";
    }
    DestroyWindow(window);
}

// The thread timer ticks on a hidden window, so it waits too.
TEST(PumpGuard, ThreadTimerFiresOnlyAfterTheGuard)
{
    TThreadTimer timer;
    int fired = 0;
    bool firedUnderGuard = false;
    struct TReceiver : QObject
    {
        std::function<void()> onTimer;
        void Tick(QObject *) { onTimer(); }
    } receiver;
    receiver.onTimer = [&] {
        ++fired;
        firedUnderGuard = firedUnderGuard || PumpGuardHeld();
        timer.SetEnabled(false);
    };
    timer.SetInterval(1);
    timer.SetOnTimer(TNotifyEvent(&receiver, &TReceiver::Tick));
    {
        TPumpGuard guard;
        timer.SetEnabled(true);
        ASSERT_TRUE(RunEventsUntil([] { return PumpGuardWaiting() == 1; }));
        EXPECT_EQ(fired, 0);
    }
    ASSERT_TRUE(RunEventsUntil([&] { return fired == 1; }));
    EXPECT_FALSE(firedUnderGuard);
}
