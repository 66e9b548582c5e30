// The keyset pager on real files made by the sqlite3 shell: a million ids with every
// third one deleted (keys with gaps), and a table of dense keys. The judge of every
// window is what the shell prints for the same rows.
#include "CursorPagerTestSupport.h"

#include "Data/SQLite3/KeysetPager.h"

#include <algorithm>
#include <random>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace CursorPagerTestSupport;
using namespace Qt::StringLiterals;

namespace {

class KeysetPagerMillion : public ::testing::Test
{
protected:
    KeysetPagerMillion()
    {
        db = NewConnection(MillionRowFile());
        db->Open();
    }

    // Fixed offsets, so a failure shows again on the next run.
    static std::vector<qint64> Offsets(int Count, qint64 Below)
    {
        std::mt19937_64 random(20240529);
        std::uniform_int_distribution<qint64> pick(0, Below - 1);
        std::vector<qint64> offsets(static_cast<size_t>(Count));
        for (qint64 &offset : offsets)
            offset = pick(random);
        return offsets;
    }

    std::unique_ptr<TDLSQLiteDatabase> db;
};

} // namespace

TEST_F(KeysetPagerMillion, WindowsAtRandomOffsetsEqualTheShellsRows)
{
    const QStringList &lines = MillionRowLines();
    ASSERT_EQ(lines.size(), 666667);

    // Walk limit 0: every window is reached by a jump on the key.
    TKeysetCursorPager jumping(db.get(), u"select * from t"_s, 512);
    jumping.SetMaxWalk(0);
    TKeysetCursorPager keyset(db.get(), u"select * from t"_s, 512);
    TSteppingCursorPager stepping(db.get(), u"select * from t"_s, 512);
    jumping.Open();
    keyset.Open();
    qint64 total = 0;
    ASSERT_TRUE(jumping.PrepareRandomAccess(total));
    EXPECT_EQ(total, lines.size());
    ASSERT_TRUE(keyset.PrepareRandomAccess(total));
    EXPECT_FALSE(keyset.KeyDense());

    for (const qint64 offset : Offsets(200, lines.size())) {
        SCOPED_TRACE(offset);
        const QStringList expected = LinesAt(lines, offset, 512);
        jumping.LoadWindow(offset);
        EXPECT_EQ(jumping.LastRoute(), prKeysetRowExact);
        EXPECT_EQ(WindowLines(jumping.Rows()), expected);
        keyset.LoadWindow(offset);
        EXPECT_EQ(WindowLines(keyset.Rows()), expected);
        stepping.LoadWindow(offset);
        EXPECT_EQ(WindowLines(stepping.Rows()), expected);
    }
    EXPECT_TRUE(jumping.LadderBuilt());
    EXPECT_EQ(jumping.Ladder().size(), (lines.size() + 4095) / 4096);
}

TEST_F(KeysetPagerMillion, DescendingKeyAgreesWithOrderByDesc)
{
    const QStringList lines = ShellRows(MillionRowFile(), u"select * from t order by id desc"_s);
    TKeysetCursorPager pager(db.get(), u"select * from t"_s, 512);
    pager.SetKeyColumn(u"id"_s, true);
    pager.Open();
    ASSERT_TRUE(pager.KeysetAvailable()) << pager.KeysetReason().toStdString();
    EXPECT_TRUE(pager.SeekSQL().contains(u"[id] <= ?"_s));

    // By key alone, before any count: the last window, and the one before it.
    EXPECT_EQ(pager.LoadLastWindow(), 512);
    EXPECT_EQ(pager.Rows().Offset(), -1);
    EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, lines.size() - 512, 512));
    EXPECT_EQ(pager.LoadPrevWindow(), 512);
    EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, lines.size() - 1024, 512));
    EXPECT_EQ(pager.LoadNextWindow(), 512);
    EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, lines.size() - 512, 512));
    EXPECT_EQ(pager.LastRoute(), prKeysetSeek);

    qint64 total = 0;
    ASSERT_TRUE(pager.PrepareRandomAccess(total));
    for (const qint64 offset : Offsets(50, lines.size())) {
        SCOPED_TRACE(offset);
        pager.LoadWindow(offset);
        EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, offset, 512));
    }
}

TEST_F(KeysetPagerMillion, OwnParameterKeepsItsIndexBesideThePagers)
{
    const QStringList lines = ShellRows(MillionRowFile(), u"select * from t where b > 100000"_s);
    Jorv::System::TParams params;
    params.AddParam()->SetValue(Jorv::System::Variant(qint64(100000)));
    TKeysetCursorPager pager(db.get(), u"select * from t where b > ?1"_s, 512);
    pager.SetParams(&params);
    pager.Open();
    qint64 total = 0;
    ASSERT_TRUE(pager.PrepareRandomAccess(total)) << pager.KeysetReason().toStdString();
    EXPECT_TRUE(pager.SelectsRows());
    EXPECT_EQ(total, lines.size());
    for (const qint64 offset : {qint64(0), qint64(70000), lines.size() - 100}) {
        SCOPED_TRACE(offset);
        pager.LoadWindow(offset);
        EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, offset, 512));
    }
}

TEST_F(KeysetPagerMillion, StopsLeaveNoHalfFacts)
{
    const QStringList &lines = MillionRowLines();
    TKeysetCursorPager pager(db.get(), u"select * from t"_s, 512);
    TPagerEvents events;
    bool stop = false;
    events.Progress = [&](qint64, bool &cancel) { cancel = stop; };
    events.WireProgress(pager);
    pager.Open();

    // A window cut short is neither the end of the result nor a window to serve again.
    stop = true;
    pager.LoadWindow(0);
    EXPECT_TRUE(pager.Cancelled());
    EXPECT_EQ(pager.EofRow(), -1);
    stop = false;
    EXPECT_EQ(pager.LoadWindow(0), 512);
    EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, 0, 512));

    qint64 total = 0;
    ASSERT_TRUE(pager.PrepareRandomAccess(total));
    stop = true;
    pager.LoadWindow(500000);
    EXPECT_TRUE(pager.Cancelled());
    EXPECT_FALSE(pager.LadderBuilt());
    EXPECT_TRUE(pager.Ladder().isEmpty());
    EXPECT_EQ(pager.LastRoute(), prKeysetRowNear);
    EXPECT_EQ(pager.Rows().Count(), 0);

    stop = false;
    EXPECT_EQ(pager.LoadWindow(500000), 512);
    EXPECT_TRUE(pager.LadderBuilt());
    EXPECT_EQ(pager.LastRoute(), prKeysetRowExact);
    EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, 500000, 512));
}

TEST(KeysetPagerDense, JumpsExactlyAndFollowsWrittenRows)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"dense.db"_s);
    ASSERT_EQ(Cli(file, u"create table t(id integer primary key, v);"
                         "insert into t select value, value * 2 from generate_series(1, 100000);"_s)
                  .ExitCode,
              0);
    auto db = NewConnection(file);
    db->Open();
    TKeysetCursorPager pager(db.get(), u"select id, v from t"_s, 512);
    pager.Open();
    qint64 total = 0;
    ASSERT_TRUE(pager.PrepareRandomAccess(total));
    EXPECT_EQ(total, 100000);
    EXPECT_TRUE(pager.KeyDense());
    EXPECT_TRUE(pager.RandomAccessReady());
    pager.LoadWindow(50000);
    EXPECT_EQ(pager.LastRoute(), prKeysetRowExact);
    EXPECT_EQ(pager.Rows().FirstKey(), 50001);
    EXPECT_FALSE(pager.LadderBuilt());
    EXPECT_EQ(WindowLines(pager.Rows()),
              ShellRows(file, u"select id, v from t limit 512 offset 50000"_s));

    qint64 row = -1;
    EXPECT_FALSE(pager.RowOfKey(0, row));
    EXPECT_TRUE(pager.RowOfKey(77, row));
    EXPECT_EQ(row, 76);

    // An insert at the end keeps the keys dense; the new row is where the shell sees it.
    db->Execute(u"insert into t values(100001, 0)"_s);
    pager.NoteRowWritten(100001, true, 1);
    EXPECT_EQ(pager.TotalRows(), 100001);
    EXPECT_TRUE(pager.KeyDense());
    EXPECT_EQ(pager.LoadWindow(100000), 1);
    EXPECT_EQ(WindowLines(pager.Rows()), QStringList{u"100001|0"_s});

    // Deleting the largest key leaves the range to be read again.
    db->Execute(u"delete from t where id = 100001"_s);
    pager.NoteRowWritten(100001, true, -1);
    EXPECT_FALSE(pager.KeyDense());
    EXPECT_TRUE(pager.RowOfKey(100000, row));
    EXPECT_EQ(row, 99999);
    // Without dense keys, a key past either end stands for the first or the last row.
    EXPECT_TRUE(pager.RowOfKey(-5, row));
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(pager.RowOfKey(200000, row));
    EXPECT_EQ(row, 99999);
    EXPECT_TRUE(pager.RowOfKey(500, row));
    EXPECT_EQ(row, 499);
}
