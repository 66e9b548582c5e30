/*
 * Checks how a requested ring size is rounded and bounded, and how the guard treats queued
 * closures: untouched while disarmed, wrapped but still runnable while armed.
 */
#include "QtPrinters.h"

#include "System/QueueGuard.h"

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

struct RingCase
{
    const char *name;
    long long requested;
    int ringSize;
};

class QueueGuardRing : public testing::TestWithParam<RingCase>
{};

TEST_P(QueueGuardRing, SizeIsAPowerOfTwoWithinBounds)
{
    EXPECT_EQ(QueueGuardRingSize(GetParam().requested), GetParam().ringSize);
}

// 5000 rounds up to 8192, and 8192 stays as it is. Zero and one are raised to the minimum of 4096;
// three million is cut to the maximum of 1048576.
INSTANTIATE_TEST_SUITE_P(Requests, QueueGuardRing,
                         testing::Values(RingCase{"One", 1, 4096}, RingCase{"Zero", 0, 4096},
                                         RingCase{"FiveThousand", 5000, 8192},
                                         RingCase{"ExactPower", 8192, 8192},
                                         RingCase{"ThreeMillion", 3000000, 1048576}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(QueueGuard, UnarmedGivesTheClosureItselfArmedWrapsAndStillRunsIt)
{
    int runs = 0;
    const TThreadProcedure closure([&runs] { ++runs; });
    EXPECT_TRUE(GuardQueuedProc(closure) == closure);

    // The variable is needed only while ArmQueueGuard runs; wrapping goes on after it is removed.
    qputenv("JORV_QUEUE_GUARD", "2");
    ArmQueueGuard();
    qunsetenv("JORV_QUEUE_GUARD");
    // More closures than the ring holds: the ring lets go of the oldest wrappers, but
    // whoever holds a wrapper can still run it.
    std::vector<TThreadProcedure> queued;
    for (int i = 0; i < 5000; ++i)
        queued.push_back(GuardQueuedProc(closure));
    EXPECT_FALSE(queued.front() == closure);
    for (const TThreadProcedure &proc : queued)
        proc();
    // Without this, later tests in the process would get wrapped closures.
    DisarmQueueGuard();
    EXPECT_EQ(runs, 5000);
    EXPECT_TRUE(GuardQueuedProc(closure) == closure);
}

} // namespace
