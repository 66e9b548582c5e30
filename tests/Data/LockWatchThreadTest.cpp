// The record of background statements: tokens, release by token, copies that outlive
// a release, and the process-wide instance under threads that hold and release at once.

#include "Data/SQLite3/LockWatch.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

#include <thread>
#include <vector>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

// Reduces a snapshot to its tokens in the snapshot's own order, so comparing the lists checks the
// order of the holds as well as which ones are left.
QList<qint32> LockWatchTokens(const QList<TLockHold> &holds)
{
    QList<qint32> tokens;
    for (const TLockHold &hold : holds)
        tokens.append(hold.Token);
    return tokens;
}

TEST(LockWatch, TokensCountOnAfterReleaseAndUnknownTokensChangeNothing)
{
    TLockWatch watch;
    EXPECT_TRUE(watch.Snapshot().isEmpty());
    EXPECT_EQ(watch.Hold(u"a.db"_s, u"select 1"_s), 1);
    watch.Release(1);
    EXPECT_EQ(watch.Hold(u"a.db"_s, u"select 1"_s), 2);
    EXPECT_EQ(watch.Hold(u"a.db"_s, u"select 1"_s), 3);
    // 1 was given back already, and 0 and 99 were never handed out here, so the live holds 2 and 3
    // must both remain, oldest first.
    watch.Release(0);
    watch.Release(1);
    watch.Release(99);
    EXPECT_EQ(LockWatchTokens(watch.Snapshot()), QList<qint32>({2, 3}));

    // The same owner and text twice are two holds: releasing one leaves the other.
    watch.Release(2);
    // A second release of the same token must not fall through to token 3, though its owner and
    // text are the same.
    watch.Release(2);
    const QList<TLockHold> left = watch.Snapshot();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].Token, 3);
    EXPECT_EQ(left[0].Owner, u"a.db"_s);
    EXPECT_EQ(left[0].What, u"select 1"_s);
}

TEST(LockWatch, SnapshotIsACopyOldestFirstStampedWithLocalTime)
{
    TLockWatch watch;
    // A second of slack on either side keeps rounding in the stored time from breaking the bounds
    // checked below.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    watch.Hold(u"one.db"_s, u"counting rows"_s);
    watch.Hold(u"two.db"_s, u"select count(*) from t"_s);
    const QList<TLockHold> taken = watch.Snapshot();
    // A new watch counts from 1, so 1 and 2 are the two holds above. Releasing them after the
    // snapshot shows that the copy doesn't follow the watch.
    watch.Release(1);
    watch.Release(2);

    ASSERT_EQ(taken.size(), 2);
    EXPECT_EQ(taken[0].Owner, u"one.db"_s);
    EXPECT_EQ(taken[1].Owner, u"two.db"_s);
    EXPECT_TRUE(watch.Snapshot().isEmpty());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // Takes the local date and time apart and encodes them again, to get a value that can be
    // compared with Since.
    const auto asDateTime = [](const QDateTime &value) {
        const QDate d = value.date();
        const QTime t = value.time();
        return Jorv::System::EncodeDateTime(
            {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()});
    };
    EXPECT_GE(taken[0].Since, asDateTime(before));
    EXPECT_LE(taken[1].Since, asDateTime(after));
    EXPECT_LE(taken[0].Since, taken[1].Since);
}

TEST(LockWatchThread, HoldsFromManyThreadsGetDistinctTokensAndAllGoBack)
{
    constexpr int threads = 8;
    constexpr int rounds = 500;
    TLockWatch &watch = GetLockWatch();
    // The instance is shared by the whole process, so the end state is compared with this snapshot
    // and not with an empty list.
    const QList<TLockHold> before = watch.Snapshot();
    // Sized before any thread starts. Each worker then appends only to its own inner vector, so
    // the test needs no lock of its own.
    std::vector<std::vector<qint32>> tokens(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                const qint32 token = watch.Hold(QString::number(t), u"counting rows"_s);
                tokens[size_t(t)].push_back(token);
                (void)watch.Snapshot();
                if (i % 2 == 1)
                    watch.Release(token);
                else {
                    // On even rounds a second hold is open while the first is released, so holds
                    // don't end in the reverse order of their start. The nested one has to be gone
                    // after its scope, or the last check finds it.
                    TLockWatchHold nested(QString::number(t), u"select 1"_s);
                    watch.Release(token);
                }
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();

    QSet<qint32> distinct;
    for (const auto &perThread : tokens)
        for (qint32 token : perThread)
            distinct.insert(token);
    // 8 threads of 500 rounds give 4000 tokens; a token handed out twice would make the set
    // smaller. The tokens of nested holds aren't collected.
    EXPECT_EQ(distinct.size(), threads * rounds);
    EXPECT_EQ(LockWatchTokens(watch.Snapshot()), LockWatchTokens(before));
}

} // namespace
