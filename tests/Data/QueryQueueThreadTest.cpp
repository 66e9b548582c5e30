// Query tasks on a worker's own read-only connection: what a single-value query gives,
// keys applied in the format the file was made with, a file that another process keeps
// locked, and a queue stopped while its task waits. Debian's sqlite3 and sqlcipher
// shells make the files and hold the locks.

#include "QueryQueueTestSupport.h"

#include "Data/SQLite3/LockWatch.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace DatabaseTestSupport;
using namespace QueryQueueTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Each test makes its file in a folder of its own and keeps its queue as a local, so the queue is
// gone before the folder and the outcomes are.
class QueryQueueThread : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApplicationObject(); }

    // A failed shell is recorded with EXPECT because gtest's ASSERT can't be used in a function
    // that returns a value; the test then goes on with whatever file there is.
    QString MadeByShell(const QString &name, const QString &sql)
    {
        const QString file = folder.filePath(name);
        const auto run = ForkedCli(file, sql);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return file;
    }

    // The key and format are handed over at construction, so a test that varies them needs a new
    // queue for each pair.
    std::unique_ptr<TQueryQueue> StartedQueue(const QString &file, const QByteArray &key = {},
                                              TKeyFormat format = TKeyFormat::Current)
    {
        auto queue = std::make_unique<TQueryQueue>(Driver(TLibrary::Bundled), file, key, format);
        queue->Start();
        return queue;
    }

    // Runs each statement as a task of one queue; the results in order.
    QList<Variant> Results(TQueryQueue &queue, const QStringList &statements)
    {
        for (const QString &sql : statements)
            queue.AddTask(new TNotedQueryTask(sql, outcomes), false);
        // Completions are appended while the event loop runs here. The condition asks for an exact
        // count, so outcomes.Results must be empty on entry: left-over results would end the wait
        // early or overshoot it for good.
        EXPECT_TRUE(RunEventsUntil([&] { return outcomes.Results.size() == statements.size(); }));
        return outcomes.Results;
    }

    // A shell that holds an exclusive lock on the file for Seconds; back once a probe
    // read of another shell answers busy. The holder waits out the probe's own reads.
    void HoldExclusiveLock(TForkedProcess &shell, const QString &file, int seconds)
    {
        // The subshell pipes its lines into sqlite3, and the sleep keeps the transaction open
        // between begin and commit. bash takes the argument after the script as $0, which passes
        // the file name without quoting it into the script. A failing ASSERT leaves just this
        // helper, not the calling test.
        ASSERT_TRUE(shell.Start({u"bash"_s, u"-c"_s, u"(echo \".timeout 5000\"; echo \"begin exclusive;\"; sleep %1; echo \"commit;\") | sqlite3 \"$0\""_s.arg(seconds), file}));
        bool busy = false;
        // The probe reads table t, so the file must already have it; otherwise the error would be
        // about a missing table and never mention a lock.
        for (int i = 0; i < 200 && !busy; ++i)
            busy = ForkedCli(file, u"select count(*) from t"_s).Errors.contains(u"locked"_s);
        ASSERT_TRUE(busy) << "the shell never locked the file";
    }

    // The owner is compared with the bare file name, such as t.db, not its full path, and the
    // statement must match exactly.
    bool HeldFor(const QString &owner, const QString &sql) const
    {
        for (const TLockHold &hold : GetLockWatch().Snapshot())
            if (hold.Owner == owner && hold.What == sql)
                return true;
        return false;
    }

    QTemporaryDir folder;
    // Tasks keep a reference to this and write to it when they are freed, so it must outlive every
    // queue that was given one.
    TTaskOutcomes outcomes;
};

// The table holds 1 to 10, so the count and the maximum are both 10 and a > 10 finds no row. A
// blob, an empty result, a syntax error, a missing table and an empty statement must each still
// complete, with Null, or the wait for all results would fail.
TEST_F(QueryQueueThread, GivesTheFirstValueWhenItIsANumberOrTextAndNullForAnythingElse)
{
    const QString file = MadeByShell(u"values.db"_s,
                                     u"create table t(a); "
                                     "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10) "
                                     "insert into t select i from n;"_s);
    const struct
    {
        const char *sql;
        Variant expected;
    } cases[] = {
        {"select count(*) from t", qint64(10)},
        {"select 2.5", 2.5},
        {"select 'Zürich ✓'", u"Zürich ✓"_s},
        {"select max(a), 'second column' from t", qint64(10)},
        {"select null", Variant::Null()},
        {"select x'00ff'", Variant::Null()},
        {"select a from t where a > 10", Variant::Null()},
        {"selct count(*) from t", Variant::Null()},
        {"select count(*) from missing", Variant::Null()},
        {"", Variant::Null()},
    };
    QStringList statements;
    for (const auto &row : cases)
        statements.append(QString::fromUtf8(row.sql));
    auto queue = StartedQueue(file);
    const QList<Variant> results = Results(*queue, statements);
    ASSERT_EQ(results.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Types are compared first because QVariant treats numbers of different types as equal
        // when their values are, so 10 and 10.0 would pass. For Null the type says it all.
        EXPECT_EQ(results[qsizetype(i)].Type(), cases[i].expected.Type()) << cases[i].sql;
        if (!cases[i].expected.IsNull()) {
            EXPECT_EQ(results[qsizetype(i)].ToQVariant(), cases[i].expected.ToQVariant()) << cases[i].sql;
        }
    }
    EXPECT_EQ(ForkedCli(file, u"select count(*) from t"_s).Output.trimmed(), u"10"_s);
    // The queue is still alive here, so tasks are freed once done and not just when their queue
    // goes.
    EXPECT_EQ(outcomes.Freed, int(std::size(cases)));
}

// The worker must name an older format before the key, as the user's connection did.
TEST_F(QueryQueueThread, KeyedFileCountsOnlyWithItsKeyInItsFormat)
{
    const QString file = folder.filePath(u"sqlcipher3.db"_s);
    const auto made = ForkedShell(u"sqlcipher"_s, file, u"PRAGMA key='secret'; create table t(a); insert into t values(7), (8);"_s);
    ASSERT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
    // The file holds two rows, so 2 proves it was decrypted. The other cases change the key, the
    // format or both, and each must end in Null rather than hang.
    const struct
    {
        const char *name;
        QByteArray key;
        TKeyFormat format;
        Variant expected;
    } cases[] = {
        {"key in its format", "secret", TKeyFormat::SQLCipher3, qint64(2)},
        {"key in the current format", "secret", TKeyFormat::Current, Variant::Null()},
        {"wrong key", "wrong", TKeyFormat::SQLCipher3, Variant::Null()},
        {"no key", {}, TKeyFormat::Current, Variant::Null()},
    };
    for (const auto &row : cases) {
        // The outcomes are shared by all cases, and Results waits for an exact count of one.
        outcomes.Results.clear();
        auto queue = StartedQueue(file, row.key, row.format);
        const QList<Variant> results = Results(*queue, {u"select count(*) from t"_s});
        ASSERT_EQ(results.size(), 1) << row.name;
        EXPECT_EQ(results[0].ToQVariant(), row.expected.ToQVariant()) << row.name;
    }
}

// The lock is confirmed before the task is added, so the count can't slip in ahead of it. The
// result of 3 then shows that the task waited and did not give up with Null.
TEST_F(QueryQueueThread, CountWaitsOutAnotherProcesssExclusiveLockAndHoldsTheLockWatchMeanwhile)
{
    const QString file = MadeByShell(u"t.db"_s, u"create table t(a); insert into t values(1), (2), (3);"_s);
    const QString sql = u"select count(*) from t"_s;
    auto queue = StartedQueue(file);
    TForkedProcess shell;
    HoldExclusiveLock(shell, file, 2);

    queue->AddTask(new TNotedQueryTask(sql, outcomes), false);
    bool heldWhileWaiting = false;
    EXPECT_TRUE(RunEventsUntil([&] {
        // The hold is gone again once the result arrives, so it has to be noted while the loop is
        // still polling.
        heldWhileWaiting = heldWhileWaiting || HeldFor(u"t.db"_s, sql);
        return !outcomes.Results.isEmpty();
    }));
    ASSERT_EQ(outcomes.Results.size(), 1);
    EXPECT_EQ(outcomes.Results[0].ToQVariant(), QVariant(qint64(3)));
    EXPECT_TRUE(heldWhileWaiting);
    EXPECT_FALSE(HeldFor(u"t.db"_s, sql));
    // A pipeline returns the status of its last command, so this is the exit code of the sqlite3
    // that held the lock.
    EXPECT_EQ(shell.Wait(), 0) << shell.Errors.toStdString();
}

TEST_F(QueryQueueThread, StoppingTheQueueEndsATaskWaitingOnABusyFileAndFreesItUncompleted)
{
    const QString file = MadeByShell(u"held.db"_s, u"create table t(a);"_s);
    const QString sql = u"select count(*) from t"_s;
    auto queue = StartedQueue(file);
    TForkedProcess shell;
    // The hold is far longer than the test needs, so the task can't finish because the lock went
    // away; the stop has to end it.
    HoldExclusiveLock(shell, file, 60);
    queue->AddTask(new TNotedQueryTask(sql, outcomes), false);
    // Seeing the hold proves the task has begun its wait; stopping earlier might just drop a task
    // that never ran.
    ASSERT_TRUE(RunEventsUntil([&] { return HeldFor(u"held.db"_s, sql); }));

    // No events are run after this, so destroying the queue must itself end the wait, free the
    // task and release the hold before it returns.
    queue.reset();
    EXPECT_EQ(outcomes.Freed, 1);
    EXPECT_TRUE(outcomes.Results.isEmpty());
    EXPECT_FALSE(HeldFor(u"held.db"_s, sql));
}

// A task on a plain thread queue finds no connection and leaves its result Null.
TEST_F(QueryQueueThread, TaskOnAQueueWithoutConnectionCompletesWithNull)
{
    TThreadQueue plain;
    plain.Start();
    // On a queue with a connection this statement would give 1, so Null shows that it was not run.
    plain.AddTask(new TNotedQueryTask(u"select 1"_s, outcomes), false);
    ASSERT_TRUE(RunEventsUntil([&] { return !outcomes.Results.isEmpty(); }));
    EXPECT_TRUE(outcomes.Results[0].IsNull());
    EXPECT_EQ(outcomes.Freed, 1);
}

} // namespace
