#include "UI/SessionEnd.h"

#include "TestEventLoop.h"

#include <QCoreApplication>

#include <csignal>

#include <gtest/gtest.h>

using namespace Jorv::UI;

namespace {

// SIGTERM and SIGHUP reach the handler through the event loop, once: the handler ends
// the process in the program, and a second request while it runs must not start it
// again. Without a notifier the signals do what they did before.
TEST(SessionEndTest, TheFirstSignalRunsTheHandlerOnTheEventLoopAndLaterOnesAreIgnored)
{
    struct sigaction before = {};
    ::sigaction(SIGTERM, nullptr, &before);
    int runs = 0;
    {
        TSessionEndNotifier notifier([&] { ++runs; });
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_EQ(runs, 0); // the signal handler itself runs nothing
        EXPECT_TRUE(Jorv::System::Tests::RunEventsUntil([&] { return runs > 0; }));
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(notifier.Handled());

        ASSERT_EQ(std::raise(SIGHUP), 0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        notifier.SessionEnding(); // the session manager's request
        EXPECT_EQ(runs, 1);
    }
    struct sigaction now = {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before.sa_handler);
}

} // namespace
