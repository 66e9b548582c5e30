// A worker that ticks and begins steps while the main thread polls the estimate, as
// the check and task windows do; meant to run under ThreadSanitizer.

#include "Common/ProgressEstimate.h"

#include "Common/Settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Stelvane::TProgressEstimate;

TEST(ProgressEstimateThread, AWorkerTicksAndBeginsStepsWhileTheMainThreadPolls)
{
    // The estimator reads the program's key/value settings on this thread.
    Stelvane::StelvaneSettings();
    std::atomic<qint64> clock{0};
    TProgressEstimate e(1000, [&] { return clock.load(std::memory_order_relaxed); });
    // Operations outside the built-in table have no ratio: nothing is read from the
    // settings but their absence.
    for (int i = 0; i < 4; ++i)
        e.AddStep(QStringLiteral("Step"));
    std::atomic<bool> running{true};
    std::thread worker([&] {
        for (int step = 0; step < 4; ++step) {
            e.BeginStep(QStringLiteral("Step"));
            for (int i = 0; i < 20000; ++i) {
                e.Tick();
                clock.fetch_add(1, std::memory_order_relaxed);
            }
        }
        running = false;
    });
    double lastWork = 0;
    while (running) {
        const double work = e.WorkDone();
        EXPECT_GE(work, lastWork);
        lastWork = work;
        (void)e.Fraction();
        (void)e.ElapsedText();
        (void)e.RemainingText();
    }
    worker.join();
    EXPECT_DOUBLE_EQ(e.WorkDone(), 80000.0);
    EXPECT_EQ(e.Ticks(), 80000);
}
