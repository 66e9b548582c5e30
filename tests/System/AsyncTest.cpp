/*
 * Checks the scheduler behind IAsync. Owners made by NewAsync schedule callbacks; a scheduler
 * working beside the main thread queues them there when they fall due, and they run once the main
 * thread processes events. A test therefore schedules, runs events for a while and compares what
 * was called; where it sleeps instead, entries fall due and are queued but cannot run yet. The
 * delay divisor is process-wide, so it is put back after use, and what can only happen once in a
 * process is tested in a child process.
 */
#include "QtPrinters.h"

#include "TestEventLoop.h"

#include "System/Async.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace Jorv::System;
using namespace Jorv::System::Tests;
using namespace std::chrono_literals;

namespace {

// Delays below are written as the program would write them; the tests run them ten
// times faster.
class AsyncFixture
{
public:
    // Keeps the divisor found rather than assuming 1, since the environment may have set another
    // at program start.
    AsyncFixture()
        : m_divisor(AsyncDelayDivisor())
    {
        // A delay written as 300 now takes 30 ms, and one of 50 takes 5 ms. Sleeps and event waits
        // in the tests are not divided.
        SetAsyncDelayDivisor(10);
    }
    ~AsyncFixture() { SetAsyncDelayDivisor(m_divisor); }

private:
    int m_divisor;
};

// Records, on the main thread, the callbacks that ran.
class TAsyncRecorder : public QObject
{
public:
    void M() { seen.append(QStringLiteral("M")); }

    // Schedules itself again once while it runs.
    void Again()
    {
        // Noted before the size is checked: the first run leaves one entry and schedules again,
        // the second leaves two and stops. The entry now running must no longer count as queued,
        // or toIfNotQueued would refuse the second run.
        seen.append(QStringLiteral("again"));
        if (seen.size() < 2)
            async->DoLater(TThreadMethod(this, &TAsyncRecorder::Again), toIfNotQueued, nullptr);
    }

    bool PollTwice()
    {
        // The first call leaves one entry and answers true, asking for another; the second leaves
        // two and answers false, which ends the repetition.
        seen.append(QStringLiteral("poll"));
        return seen.size() < 2;
    }

    // Each call makes a separate procedure, even for the same name, so toIfNotQueued does not
    // treat two of them as one. A test of that rule has to pass one stored procedure repeatedly.
    // The recorder is captured as a plain pointer and must outlive the callback.
    TThreadProcedure Note(const QString &name)
    {
        return [this, name] { seen.append(name); };
    }

    // Must be set before Again runs, which schedules through it.
    std::shared_ptr<IAsync> async;
    // Needs no lock, because the callbacks that append and the test that reads are both on the
    // main thread.
    QStringList seen;
};

// Lets the scheduler run and the main thread take what it queued, then a little more,
// so that a callback that should not come has had its chance.
void Settle(const TAsyncRecorder &recorder, qsizetype expected)
{
    // With nothing expected this condition holds from the start, so the further 60 ms are what
    // gives an unwanted callback its chance. They also exceed the longest delay in the cases, 400
    // scaled to 40 ms.
    RunEventsUntil([&] { return recorder.seen.size() >= expected; }, 2000);
    RunEventsFor(60);
}

struct SchedulingCase
{
    const char *name;
    std::function<void(IAsync &, TAsyncRecorder &)> schedule;
    QStringList expected;
};

// GoogleTest finds this overload through the argument's type; without it, a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const SchedulingCase &c, std::ostream *os)
{
    *os << c.name;
}

class AsyncSchedulingTest : public testing::TestWithParam<SchedulingCase>
{
protected:
    AsyncFixture fast;
};

TEST_P(AsyncSchedulingTest, RunsOnTheMainThreadExactly)
{
    const SchedulingCase &c = GetParam();
    TAsyncRecorder recorder;
    recorder.async = NewAsync();
    c.schedule(*recorder.async, recorder);
    Settle(recorder, c.expected.size());
    // Compares the whole list, so a missing, surplus or misplaced callback fails alike.
    EXPECT_EQ(recorder.seen, c.expected);
}

const SchedulingCase schedulingCases[] = {
    {"MethodIfNotQueuedThreeTimesRunsOnce",
     [](IAsync &a, TAsyncRecorder &r) {
         // Each pass builds a new TThreadMethod, but the same object and method make it the same
         // callback. The main thread takes no events in between, so the first is still pending and
         // the other two are dropped.
         for (int i = 0; i < 3; ++i)
             a.DoLater(TThreadMethod(&r, &TAsyncRecorder::M), toIfNotQueued, nullptr);
     },
     {"M"}},
    {"MethodAlwaysThreeTimesRunsThrice",
     [](IAsync &a, TAsyncRecorder &r) {
         for (int i = 0; i < 3; ++i)
             a.DoLater(TThreadMethod(&r, &TAsyncRecorder::M), toAlways, nullptr);
     },
     {"M", "M", "M"}},
    {"ProceduresAlwaysRunInTheOrderOfTheCalls",
     [](IAsync &a, TAsyncRecorder &r) {
         for (const char *name : {"1", "2", "3", "4", "5"})
             a.DoLater(r.Note(QString::fromLatin1(name)), toAlways, nullptr);
     },
     {"1", "2", "3", "4", "5"}},
    {"SameProcedureIfNotQueuedRunsOnce",
     [](IAsync &a, TAsyncRecorder &r) {
         // Stored once and passed three times, which is what makes the three calls equal; calling
         // Note in the loop would give three runs.
         const TThreadProcedure p = r.Note(QStringLiteral("p"));
         for (int i = 0; i < 3; ++i)
             a.DoAfter(p, 50, toIfNotQueued, nullptr);
     },
     {"p"}},
    {"EqualButSeparateProceduresIfNotQueuedEachRun",
     [](IAsync &a, TAsyncRecorder &r) {
         a.DoLater(r.Note(QStringLiteral("p")), toIfNotQueued, nullptr);
         a.DoLater(r.Note(QStringLiteral("p")), toIfNotQueued, nullptr);
     },
     {"p", "p"}},
    {"CallbackReschedulingItselfIfNotQueuedRunsAgain",
     [](IAsync &a, TAsyncRecorder &r) { a.DoLater(TThreadMethod(&r, &TAsyncRecorder::Again), toIfNotQueued, nullptr); },
     {"again", "again"}},
    {"ShorterDelayArrivesFirst",
     [](IAsync &a, TAsyncRecorder &r) {
         // Due after 30 ms against at once, so the entry scheduled second arrives first.
         a.DoAfter(r.Note(QStringLiteral("late")), 300, toAlways, nullptr);
         a.DoAfter(r.Note(QStringLiteral("soon")), 0, toAlways, nullptr);
     },
     {"soon", "late"}},
    {"RaisingCallbackIsDroppedAndOthersRun",
     [](IAsync &a, TAsyncRecorder &r) {
         // The exception must stop at this callback; if it ended the handling of the queue,
         // "after" would never be noted.
         a.DoLater([] { throw std::runtime_error("refresh failed"); }, toAlways, nullptr);
         a.DoLater(r.Note(QStringLiteral("after")), toAlways, nullptr);
     },
     {"after"}},
    {"StoppedOwnerSchedulesNothing",
     [](IAsync &a, TAsyncRecorder &r) {
         a.StopAllTasks();
         a.DoAfter(r.Note(QStringLiteral("p")), 0, toAlways, nullptr);
         a.DoEvery([&r] { r.M(); return true; }, 10, nullptr);
     },
     {}},
    {"ReactivatedOwnerSchedulesAgain",
     [](IAsync &a, TAsyncRecorder &r) {
         // Stopping also leaves the owner inactive. What is scheduled before SetActive(true) is
         // dropped, not kept for later.
         a.StopAllTasks();
         a.DoAfter(r.Note(QStringLiteral("stopped")), 0, toAlways, nullptr);
         a.SetActive(true);
         a.DoAfter(r.Note(QStringLiteral("active")), 0, toAlways, nullptr);
     },
     {"active"}},
    {"ReactivationDoesNotBringBackWhatTheStopCancelled",
     [](IAsync &a, TAsyncRecorder &r) {
         // Scaled, these two would fall due at 20 ms and "new" at 40 ms. Had the reactivation
         // revived them, their notes would stand in the list ahead of "new".
         a.DoAfter(r.Note(QStringLiteral("cancelled")), 200, toAlways, nullptr);
         a.DoEvery([&r] { r.M(); return true; }, 200, nullptr);
         a.StopAllTasks();
         a.SetActive(true);
         a.DoAfter(r.Note(QStringLiteral("new")), 400, toAlways, nullptr);
     },
     {"new"}},
};

INSTANTIATE_TEST_SUITE_P(Async, AsyncSchedulingTest, testing::ValuesIn(schedulingCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct RepeatCase
{
    const char *name;
    std::function<void(IAsync &, TAsyncRecorder &)> schedule;
    qsizetype expectedCalls;
};

void PrintTo(const RepeatCase &c, std::ostream *os)
{
    *os << c.name;
}

class AsyncRepeatTest : public testing::TestWithParam<RepeatCase>
{
protected:
    AsyncFixture fast;
};

TEST_P(AsyncRepeatTest, StopsCallingOnceTheCallbackAnswersFalseOrRaises)
{
    const RepeatCase &c = GetParam();
    TAsyncRecorder recorder;
    recorder.async = NewAsync();
    c.schedule(*recorder.async, recorder);
    RunEventsUntil([&] { return recorder.seen.size() >= c.expectedCalls; }, 2000);
    RunEventsFor(100); // at 1 ms a wrongly kept entry would be called many times
    EXPECT_EQ(recorder.seen.size(), c.expectedCalls);
}

const RepeatCase repeatCases[] = {
    {"FunctionAtZeroIntervalUntilFalse",
     [](IAsync &a, TAsyncRecorder &r) {
         // The size is read after M has appended: 1 and 2 answer true, 3 answers false, so the
         // third call is the last.
         a.DoEvery([&r] { r.M(); return r.seen.size() < 3; }, 0, nullptr);
     },
     3},
    {"FunctionThatRaises",
     [](IAsync &a, TAsyncRecorder &r) {
         // The return type has to be spelled out, as a body that only throws would be deduced to
         // return void. M notes the call before the exception, so the one call still counts.
         a.DoEvery([&r]() -> bool { r.M(); throw std::runtime_error("poll failed"); }, 10, nullptr);
     },
     1},
    {"MethodUntilFalse",
     [](IAsync &a, TAsyncRecorder &r) { a.DoEvery(TThreadBoolMethod(&r, &TAsyncRecorder::PollTwice), 10, nullptr); },
     2},
};

INSTANTIATE_TEST_SUITE_P(Async, AsyncRepeatTest, testing::ValuesIn(repeatCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AsyncOrder, EntriesDueInOnePassAreQueuedInTheOrderScheduled)
{
    AsyncFixture fast;
    TAsyncRecorder recorder;
    auto async = NewAsync();
    // Without the hold, the scheduler would queue the second entry at once, long before the first
    // is due. Held for 50 ms, it finds both due on release, the first since 10 ms after its
    // scheduling, and must then go by the order of the calls, not by the due times.
    HoldAsyncScheduler(true);
    async->DoAfter(recorder.Note(QStringLiteral("first scheduled, due later")), 100, toAlways, nullptr);
    async->DoAfter(recorder.Note(QStringLiteral("second scheduled, due at once")), 0, toAlways, nullptr);
    std::this_thread::sleep_for(50ms); // both are due now
    HoldAsyncScheduler(false);
    Settle(recorder, 2);
    EXPECT_EQ(recorder.seen, (QStringList{QStringLiteral("first scheduled, due later"),
                                          QStringLiteral("second scheduled, due at once")}));
}

TEST(AsyncRepeat, ATickStillWaitingOnTheMainThreadIsDroppedNotMadeUp)
{
    AsyncFixture fast;
    int calls = 0;
    auto async = NewAsync();
    async->DoEvery([&calls] { ++calls; return true; }, 10, nullptr);
    // The main thread takes nothing for a while: the entry falls due about 200 times.
    std::this_thread::sleep_for(200ms);
    // Runs only what was queued before this call.
    QCoreApplication::sendPostedEvents();
    // One tick waits in the main thread's queue, and those falling due meanwhile are dropped, so
    // the many due times add up to a single call.
    EXPECT_EQ(calls, 1);
    async->StopAllTasks();
}

struct CancelCase
{
    const char *name;
    // Takes the test's pointer by reference, so that a case can release the owner as well as call
    // it.
    std::function<void(std::shared_ptr<IAsync> &)> cancel;
};

void PrintTo(const CancelCase &c, std::ostream *os)
{
    *os << c.name;
}

class AsyncCancelTest : public testing::TestWithParam<CancelCase>
{};

TEST_P(AsyncCancelTest, CallbacksAlreadyQueuedToTheMainThreadDoNotRun)
{
    AsyncFixture fast;
    int calls = 0;
    auto async = NewAsync();
    async->DoLater([&calls] { ++calls; }, toAlways, nullptr);
    async->DoEvery([&calls] { ++calls; return true; }, 0, nullptr);
    std::this_thread::sleep_for(100ms); // the scheduler has queued both by now
    // Both callbacks have left the scheduler by now, but the main thread has only slept and run
    // neither. Cancelling must therefore reach what is already queued there, not just the
    // scheduler's own entries.
    GetParam().cancel(async);
    RunEventsFor(100);
    EXPECT_EQ(calls, 0);
}

const CancelCase cancelCases[] = {
    {"StopAllTasks", [](std::shared_ptr<IAsync> &a) { a->StopAllTasks(); }},
    {"ActiveSetToFalse", [](std::shared_ptr<IAsync> &a) { a->SetActive(false); }},
    {"LastReferenceReleased", [](std::shared_ptr<IAsync> &a) { a.reset(); }},
};

INSTANTIATE_TEST_SUITE_P(Async, AsyncCancelTest, testing::ValuesIn(cancelCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct DivisorCase
{
    const char *name;
    const char *environment;
    int divisor;
};

void PrintTo(const DivisorCase &c, std::ostream *os)
{
    *os << c.name;
}

class AsyncDivisorTest : public testing::TestWithParam<DivisorCase>
{};

TEST_P(AsyncDivisorTest, OnlyAWholeNumberAboveOneDividesTheDelays)
{
    EXPECT_EQ(ParseAsyncDelayDivisor(QString::fromLatin1(GetParam().environment)),
              GetParam().divisor);
}

// Blanks around the number are accepted. Whatever is unusable gives 1, which leaves delays as
// written; a 0 could not serve as a divisor.
const DivisorCase divisorCases[] = {
    {"Ten", "10", 10},         {"TenWithBlanks", " 10 ", 10}, {"One", "1", 1},
    {"Zero", "0", 1},          {"Negative", "-3", 1},         {"NotANumber", "fast", 1},
    {"Empty", "", 1},
};

INSTANTIATE_TEST_SUITE_P(Async, AsyncDivisorTest, testing::ValuesIn(divisorCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AsyncDivisor, ScalesDelaysToOneMillisecondAtLeastAndKeepsZero)
{
    // Division rounds down, so 1001 by 10 gives 100. A delay of 5 by 10 would come to 0, which
    // means at once, and is raised to 1; only a delay written as 0 stays 0.
    struct
    {
        int divisor;
        quint32 delay;
        quint32 scaled;
    } const cases[] = {
        {10, 100, 10}, {10, 5, 1}, {10, 0, 0}, {10, 1001, 100}, {1, 100, 100}, {1, 5, 5},
    };
    const int saved = AsyncDelayDivisor();
    for (const auto &c : cases) {
        SetAsyncDelayDivisor(c.divisor);
        EXPECT_EQ(ScaleDelay(c.delay), c.scaled) << c.divisor << " " << c.delay;
    }
    // A mismatch in EXPECT_EQ does not leave the test, so this is reached and later tests find the
    // divisor unchanged.
    SetAsyncDelayDivisor(saved);
}

// Runs one test of this program again in a child process with the variables given
// added to its environment; answers its exit code. The child sees STELVANE_ASYNC_CHILD.
int RunInChild(const char *testName, const QList<std::pair<QString, QString>> &variables = {})
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STELVANE_ASYNC_CHILD"), QStringLiteral("1"));
    // Inserted last, so a variable given by the caller replaces an inherited one.
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    child.setProcessEnvironment(environment);
    // Lets the child's own failure messages appear in this program's output; the exit code alone
    // would not say what failed.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The filter is plain text, so renaming a test means changing the name at its call too. A
    // filter that matches nothing runs no test, which GoogleTest by default reports as success.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(testName)});
    // A child that hangs or does not start gives -1, as does a crash below, so a caller expecting
    // 0 fails. A child still running is killed when the QProcess is destroyed.
    if (!child.waitForFinished(60000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

// Tells the two roles of such a test apart: the parent starts the child and checks its exit code,
// the child makes the actual checks. Without this branch each child would start another.
bool IsChild()
{
    return qEnvironmentVariableIsSet("STELVANE_ASYNC_CHILD");
}

TEST(AsyncDivisor, IsReadFromTheEnvironmentAtStart)
{
    if (IsChild()) {
        EXPECT_EQ(AsyncDelayDivisor(), 10);
        return;
    }
    // Setting the variable in this process would come too late, as it is read at start. A failed
    // check in the child makes its exit code nonzero, which is how the result gets back here.
    EXPECT_EQ(RunInChild("AsyncDivisor.IsReadFromTheEnvironmentAtStart",
                         {{QStringLiteral("JORV_ASYNC_FAST"), QStringLiteral(" 10 ")}}),
              0);
}

// The tear-down cannot be undone, so it runs in a child process.
TEST(AsyncTearDown, NoCallbackRunsAndNothingIsScheduledOnceItBegan)
{
    if (!IsChild()) {
        EXPECT_EQ(RunInChild("AsyncTearDown.NoCallbackRunsAndNothingIsScheduledOnceItBegan"), 0);
        return;
    }
    // Not restored afterwards, since the child process ends with this test.
    SetAsyncDelayDivisor(10);
    int calls = 0;
    auto async = NewAsync();
    async->DoLater([&calls] { ++calls; }, toAlways, nullptr);
    std::this_thread::sleep_for(100ms); // queued to the main thread by now
    FinalizeAsync();
    // The tear-down deactivates an owner that was never stopped itself. Scheduling through it
    // afterwards is allowed and does nothing, and the callback queued before must not run when
    // events are processed below.
    EXPECT_FALSE(async->Active());
    async->DoLater([&calls] { ++calls; }, toAlways, nullptr);
    async->DoEvery([&calls] { ++calls; return true; }, 0, nullptr);
    RunEventsFor(100);
    EXPECT_EQ(calls, 0);
}

// Owners on several threads schedule, stop and go while the main thread runs the
// callbacks. Run it many times under ThreadSanitizer.
TEST(AsyncStress, OwnersOnManyThreadsScheduleStopAndGoWhileTheMainThreadRuns)
{
    AsyncFixture fast;
    constexpr int threadCount = 4;
    constexpr int rounds = 40;
    // The total depends on timing and is not checked; the test is about every owner finishing
    // without a crash, hang or data race.
    std::atomic<int> calls{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> owners;
    for (int t = 0; t < threadCount; ++t) {
        owners.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                // Lives for one round only, so it is often released while its entries are still
                // waiting in the scheduler or on the main thread.
                auto async = NewAsync();
                const TThreadProcedure once = [&calls] { ++calls; };
                async->DoLater(once, toIfNotQueued, nullptr);
                async->DoLater(once, toIfNotQueued, nullptr);
                async->DoAfter([&calls] { ++calls; }, quint32(round % 3) * 10, toAlways, nullptr);
                async->DoEvery([&calls, n = 0]() mutable { ++calls; return ++n < 3; }, 0, nullptr);
                // Adding the thread number makes neighbours differ: in round 0, threads 0 and 2
                // stop their owners while 1 and 3 leave theirs running.
                if ((round + t) % 2 == 0)
                    async->StopAllTasks();
                // Reaches stopped and running owners alike: in round 0 thread 0 reactivates a
                // stopped one, thread 1 sets an active one active again.
                if (round % 5 == 0)
                    async->SetActive(true);
                if (round % 7 == 0)
                    std::this_thread::sleep_for(1ms);
            }
            ++finished;
        });
    }
    // Events have to run while the owners work, so this comes before the joins. The result is kept
    // and checked at the end, because leaving with a thread not joined would terminate the
    // program.
    const bool allDone = RunEventsUntil([&] { return finished == threadCount; }, 20000);
    for (std::thread &owner : owners)
        owner.join();
    // Lets callbacks still queued run while the counter they refer to exists.
    RunEventsFor(10);
    EXPECT_TRUE(allDone);
}

} // namespace
