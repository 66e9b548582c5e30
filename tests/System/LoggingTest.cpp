/*
 * Tests the process-wide logging hub, which passes messages and startup checks to registered sinks
 * while two separate switches are on. The recording sink keeps what it receives so that the tests
 * can compare it. The other two sinks misbehave on purpose, one by throwing and one by calling the
 * hub from inside its own Log. Because the hub outlives each test, the fixture switches it on,
 * remembers its registrations and undoes both at the end. Trace items are tested for nesting and
 * numbering, the very first numbers in a separate process.
 */
#include "System/Logging.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace Jorv::System;

namespace {

// The lock is needed because messages may come from worker threads while a test thread reads the
// lines.
class TRecordingLogger : public ILogger
{
public:
    void Log(const QString &msg, const QString &params) override
    {
        std::lock_guard guard(m_lock);
        // Adds the separator only when there are parameters, so the expected lines show whether
        // any were passed.
        m_lines.append(params.isEmpty() ? msg : msg + QStringLiteral(" | ") + params);
    }

    void CheckStartupTime(std::chrono::milliseconds maxTime) override
    {
        std::lock_guard guard(m_lock);
        m_startupChecks.append(maxTime);
    }

    // Returns a copy made under the lock, so the caller can compare it without holding anything.
    QStringList Lines() const
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }

    QList<std::chrono::milliseconds> StartupChecks() const
    {
        std::lock_guard guard(m_lock);
        return m_startupChecks;
    }

private:
    // Mutable so that the const getters can lock it too.
    mutable std::mutex m_lock;
    QStringList m_lines;
    QList<std::chrono::milliseconds> m_startupChecks;
};

// Stands for a sink that cannot write: each message ends in an exception, which the hub has to
// absorb.
class TFailingLogger : public ILogger
{
public:
    void Log(const QString &, const QString &) override { throw std::runtime_error("disk full"); }
    void CheckStartupTime(std::chrono::milliseconds) override {}
};

// Unregisters another sink while a message is being handed out.
class TUnregisteringLogger : public TRecordingLogger
{
public:
    explicit TUnregisteringLogger(std::shared_ptr<ILogger> other)
        : m_other(std::move(other))
    {}

    // Records the message, then unregisters the other sink and logs again. The hub hands "nested"
    // back to this same method, where m_nested ends the recursion after one level.
    void Log(const QString &msg, const QString &params) override
    {
        // The base method releases its lock on return. Holding it across the nested call would
        // make the thread wait for itself.
        TRecordingLogger::Log(msg, params);
        if (m_nested)
            return;
        m_nested = true;
        TLogging::UnregisterLogger(m_other);
        TLogging::Log(QStringLiteral("nested"));
        m_nested = false;
    }

private:
    std::shared_ptr<ILogger> m_other;
    // Not covered by the lock, so this sink is only for tests that log from one thread.
    bool m_nested = false;
};

// The hub is process-wide: every test switches it on and leaves it off and empty.
class TLoggingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TLogging::SetActive(true);
        TLogging::SetSinksActive(true);
    }

    void TearDown() override
    {
        // Goes by registrations, not by sinks: one that was registered twice is unregistered
        // twice. A sink that a test already removed is ignored by the hub.
        for (const auto &sink : m_registered)
            TLogging::UnregisterLogger(sink);
        TLogging::SetActive(false);
        TLogging::SetSinksActive(false);
    }

    template <class Sink, class... Args>
    std::shared_ptr<Sink> registerSink(Args &&...args)
    {
        auto sink = std::make_shared<Sink>(std::forward<Args>(args)...);
        registerAgain(sink);
        return sink;
    }

    // Adds one more registration, even for a sink that has one, and notes it for TearDown.
    void registerAgain(const std::shared_ptr<ILogger> &sink)
    {
        TLogging::RegisterLogger(sink);
        m_registered.push_back(sink);
    }

private:
    std::vector<std::shared_ptr<ILogger>> m_registered;
};

// Returns the four lines of two nested trace items, collected by a sink of its own so that it also
// works without the fixture.
QStringList nestedTraceOfAandB()
{
    QStringList lines;
    auto sink = std::make_shared<TRecordingLogger>();
    TLogging::RegisterLogger(sink);
    {
        // The item writes its enter line now and its exit line when it is destroyed, so it must be
        // held in a variable. At the end of the block b goes before a.
        const auto a = TLogging::BeginProc(QStringLiteral("A"), QStringLiteral("pa"));
        const auto b = TLogging::BeginProc(QStringLiteral("B"));
    }
    // Comes after the block, since the exit lines would otherwise miss the sink.
    TLogging::UnregisterLogger(sink);
    return sink->Lines();
}

} // namespace

TEST_F(TLoggingTest, NothingIsHandledUnlessBothSwitchesAreOn)
{
    const auto sink = registerSink<TRecordingLogger>();
    const struct
    {
        const char *name;
        bool active;
        bool sinksActive;
    } cases[] = {{"both off", false, false}, {"only active", true, false}, {"only sinks", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TLogging::SetActive(c.active);
        TLogging::SetSinksActive(c.sinksActive);
        TLogging::Log(QStringLiteral("dropped"));
        TLogging::CheckStartupTime(std::chrono::seconds(14));
        // No trace item is created while logging is off, so callers must accept null.
        EXPECT_EQ(TLogging::BeginProc(QStringLiteral("A")), nullptr);
    }
    EXPECT_TRUE(sink->Lines().isEmpty());
    EXPECT_TRUE(sink->StartupChecks().isEmpty());

    // The same sink now receives the same kinds of calls, which shows that the switches and not
    // the sink kept the lists empty.
    TLogging::SetActive(true);
    TLogging::SetSinksActive(true);
    TLogging::Log(QStringLiteral("kept"), QStringLiteral("p"));
    TLogging::CheckStartupTime(std::chrono::seconds(14));
    EXPECT_EQ(sink->Lines(), QStringList{QStringLiteral("kept | p")});
    EXPECT_EQ(sink->StartupChecks(), QList<std::chrono::milliseconds>{std::chrono::seconds(14)});
}

TEST_F(TLoggingTest, WorkerThreadLinesCarryTheThreadId)
{
    const auto sink = registerSink<TRecordingLogger>();
    pid_t workerId = 0;
    std::thread worker([&workerId] {
        // The kernel's thread id, which is what the prefix contains.
        workerId = gettid();
        TLogging::Log(QStringLiteral("from %1 worker"), QStringLiteral("p"));
    });
    // Makes workerId readable here and puts the worker's line before the one from the main thread.
    worker.join();
    TLogging::Log(QStringLiteral("from main"));

    // On Linux the main thread's id equals the process id, so this confirms that the worker has a
    // different one.
    ASSERT_NE(workerId, getpid());
    const QString prefix = QStringLiteral("[thread ") + QString::number(workerId) + QStringLiteral("] ");
    // The %1 in the message must come through untouched, so the prefix may not be filled into it
    // as a placeholder. The main thread's line has no prefix.
    EXPECT_EQ(sink->Lines(), QStringList({prefix + QStringLiteral("from %1 worker | p"),
                                          QStringLiteral("from main")}));
}

TEST_F(TLoggingTest, SinkRegisteredTwiceReceivesTwoCopiesUntilUnregisteredOnce)
{
    const auto sink = registerSink<TRecordingLogger>();
    registerAgain(sink);
    TLogging::Log(QStringLiteral("one"));
    // Removes one of the two registrations: "one" arrived twice, "two" and "three" arrive once.
    TLogging::UnregisterLogger(sink);
    TLogging::Log(QStringLiteral("two"));
    TLogging::UnregisterLogger(std::make_shared<TRecordingLogger>()); // not registered: ignored
    TLogging::Log(QStringLiteral("three"));

    EXPECT_EQ(sink->Lines(), QStringList({QStringLiteral("one"), QStringLiteral("one"),
                                          QStringLiteral("two"), QStringLiteral("three")}));
}

TEST_F(TLoggingTest, FailingSinkDoesNotStopTheSinksAfterIt)
{
    // Registered first, so that its exception comes before the recording sink has had its turn.
    registerSink<TFailingLogger>();
    const auto sink = registerSink<TRecordingLogger>();
    EXPECT_NO_THROW(TLogging::Log(QStringLiteral("still here")));
    EXPECT_EQ(sink->Lines(), QStringList{QStringLiteral("still here")});
}

TEST_F(TLoggingTest, SinkMayUnregisterAndLogFromInsideLog)
{
    auto later = std::make_shared<TRecordingLogger>();
    const auto first = registerSink<TUnregisteringLogger>(later);
    // Registered after the first sink, so that it is still waiting for "one" when that sink
    // removes it.
    registerAgain(later);

    TLogging::Log(QStringLiteral("one"));
    TLogging::Log(QStringLiteral("two"));

    // The message on its way when "later" was unregistered still reached it.
    EXPECT_EQ(later->Lines(), QStringList({QStringLiteral("one")}));
    // For "two" the other sink is already gone and removing it again does nothing; the nested
    // message is still logged.
    EXPECT_EQ(first->Lines(), QStringList({QStringLiteral("one"), QStringLiteral("nested"),
                                           QStringLiteral("two"), QStringLiteral("nested")}));
}

// The address is expected as a decimal number, followed by the class name from the object's
// meta-object.
TEST_F(TLoggingTest, ObjectMessageNamesAddressAndClass)
{
    const auto sink = registerSink<TRecordingLogger>();
    const QObject object;
    TLogging::Log(&object, QStringLiteral("destroyed"), QStringLiteral("p"));
    EXPECT_EQ(sink->Lines(),
              QStringList{QStringLiteral("%1 QObject destroyed | p")
                              .arg(QString::number(reinterpret_cast<quintptr>(&object)))});
}

TEST_F(TLoggingTest, NestedTraceItemsNumberUpwardsAndExitInReverse)
{
    const auto sink = registerSink<TRecordingLogger>();
    const QStringList lines = nestedTraceOfAandB();
    ASSERT_EQ(lines.size(), 4);
    // The numbers go on through the process, so the start depends on earlier tests. Split at
    // blanks, "A enter 0000000005" has the number in field 2, and the other numbers are expected
    // relative to it.
    const qint64 first = lines[0].section(u' ', 2, 2).toLongLong();
    const auto id = [](qint64 n) { return QString::number(n).rightJustified(10, u'0'); };
    // Two blanks follow "exit" so that its numbers line up with those after "enter".
    EXPECT_EQ(lines, QStringList({QStringLiteral("A enter ") + id(first) + QStringLiteral(" | pa"),
                                  QStringLiteral("B enter ") + id(first + 1),
                                  QStringLiteral("B exit  ") + id(first + 1),
                                  QStringLiteral("A exit  ") + id(first) + QStringLiteral(" | pa")}));
}

// Run in a child process of its own, so that these are the first trace items of its run.
[[noreturn]] void exitWithFirstTraceOfTheRun()
{
    // There is no fixture in the child process, so both switches are set here.
    TLogging::SetActive(true);
    TLogging::SetSinksActive(true);
    const QStringList lines = nestedTraceOfAandB();
    const QStringList expected{QStringLiteral("A enter 0000000000 | pa"),
                               QStringLiteral("B enter 0000000001"),
                               QStringLiteral("B exit  0000000001"),
                               QStringLiteral("A exit  0000000000 | pa")};
    std::cerr << lines.join(u'/').toStdString();
    // Reports the result through the exit code and ends at once, without running static
    // destructors. The lines printed before it appear in the message of a failed test.
    std::_Exit(lines == expected ? 0 : 1);
}

TEST(TLoggingDeathTest, FirstTraceItemsOfTheRunStartAtZero)
{
    // This style starts the test program anew for the child. A mere fork would inherit the
    // counter, which is above zero if another test has already traced.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithFirstTraceOfTheRun(), testing::ExitedWithCode(0), "");
}
