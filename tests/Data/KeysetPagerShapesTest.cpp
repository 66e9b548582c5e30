// Both pagers over tables and views of many shapes, judged by the rows the sqlite3
// shell prints. The keyset pager promises key order for a text without an order of its
// own and the text's own order otherwise; where it cannot keep that promise it must
// page by stepping, which gives the rows in the text's own order. Every shape is read
// at fixed random row numbers, from its end, and walked forward and backward across
// window boundaries, with row numbers known and by keys alone.
#include "CursorPagerTestSupport.h"

#include "Data/SQLite3/KeysetPager.h"

#include <random>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace CursorPagerTestSupport;
using namespace Qt::StringLiterals;

namespace {

constexpr int ShapeWindow = 64;

enum class TShapeRoute {
    Keyset,  // the keyset pager seeks
    Stepped, // it must refuse, and step
    Either,  // the planner decides; the rows must be right either way
};

struct TShapeCase
{
    const char *Name;
    QString SQL;
    TShapeRoute Route;
    QString KeyOrderSQL; // the rows in key order, for a keyset route; empty: SQL's own
};

// t: 3,003 rows at scattered ids (negative ones, gaps, both ends of the 64-bit range),
// indexed on name and b so that SQLite can answer from an index in another order.
QString ShapesFile(const QString &Folder)
{
    const QString file = Folder + u"/shapes.db"_s;
    const QString aux = Folder + u"/aux.db"_s;
    const auto run = Cli(
        file,
        u"create table t(id integer primary key, name text not null, b int);"
        "insert into t select (value * 7919) % 100003 - 50000,"
        " printf('n%05d', (value * 389) % 3001), (value * 13) % 97"
        " from generate_series(1, 3000);"
        "insert into t values (-9223372036854775808, 'lowest', 5),"
        " (9223372036854775806, 'next to highest', 6), (9223372036854775807, 'highest', 7);"
        "create index t_name on t(name);"
        "create index t_b on t(b);"
        "create view v_plain as select id, name, b from t;"
        "create view v_by_name as select id, name from t order by name;"
        "create view v_over_by_name as select * from v_by_name;"
        "create table tdesc(id integer primary key desc, v int);"
        "insert into tdesc select case when value % 50 = 0 then null else 5000 - value end, value"
        " from generate_series(1, 700);"
        "create table wr(k integer primary key, v int) without rowid;"
        "insert into wr select 1000 - value, value from generate_series(1, 300);"
        "create table u1(rowid text, v int);"
        "insert into u1 select 'r' || ((value * 31) % 400), value from generate_series(1, 400);"
        "create table u2(_rowid_ int, v int);"
        "insert into u2 select case when value % 9 = 0 then null else (value * 17) % 50 end, value"
        " from generate_series(1, 400);"
        "create table u3(oid integer, v int);"
        "insert into u3 select 400 - value, value from generate_series(1, 400);"
        "delete from u3 where v % 5 = 0;"_s);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const auto other = Cli(aux, u"create table t2(id integer primary key, x text);"
                                "insert into t2 select value * 3, 'x' || value"
                                " from generate_series(1, 500);"_s);
    EXPECT_EQ(other.ExitCode, 0) << other.Errors.toStdString();
    return file;
}

std::vector<qint64> ShapeOffsets(qint64 Below)
{
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<qint64> pick(0, std::max<qint64>(0, Below - 1));
    std::vector<qint64> offsets(40);
    for (qint64 &offset : offsets)
        offset = pick(random);
    offsets.push_back(0);
    offsets.push_back(std::max<qint64>(0, Below - 1));
    return offsets;
}

class KeysetPagerShapes : public ::testing::TestWithParam<TLibrary>
{
protected:
    KeysetPagerShapes()
    {
        file = ShapesFile(folder.path());
        db = NewConnection(file, GetParam());
        db->Open();
        db->Attach(folder.filePath(u"aux.db"_s), u"aux"_s, {});
    }

    // The shell reads the attached file too.
    QStringList Oracle(const QString &SQL)
    {
        return ShellRows(file, u"attach '%1' as aux; %2;"_s.arg(folder.filePath(u"aux.db"_s), SQL));
    }

    static void ExpectWindowsAt(TCursorPager &Pager, const QStringList &Lines)
    {
        for (const qint64 offset : ShapeOffsets(Lines.size())) {
            SCOPED_TRACE(offset);
            Pager.LoadWindow(offset);
            EXPECT_EQ(WindowLines(Pager.Rows()), LinesAt(Lines, offset, ShapeWindow));
        }
    }

    // Forward from the first window: every row once, in order.
    static void ExpectForwardWalk(TCursorPager &Pager, const QStringList &Lines)
    {
        QStringList walked;
        int read = Pager.LoadWindow(0);
        for (int guard = 0; read > 0 && guard < 1000; ++guard) {
            walked += WindowLines(Pager.Rows());
            read = Pager.LoadNextWindow();
        }
        EXPECT_EQ(walked, Lines);
    }

    // Back from the last window: each window the one before, the first one at row 0.
    static void ExpectBackwardWalk(TCursorPager &Pager, const QStringList &Lines)
    {
        qint64 start = std::max<qint64>(0, Lines.size() - ShapeWindow);
        Pager.LoadLastWindow();
        EXPECT_EQ(WindowLines(Pager.Rows()), LinesAt(Lines, start, ShapeWindow));
        while (start > 0) {
            start = std::max<qint64>(0, start - ShapeWindow);
            SCOPED_TRACE(start);
            Pager.LoadPrevWindow();
            ASSERT_EQ(WindowLines(Pager.Rows()), LinesAt(Lines, start, ShapeWindow));
        }
    }

    QTemporaryDir folder;
    QString file;
    std::unique_ptr<TDLSQLiteDatabase> db;
};

} // namespace

TEST_P(KeysetPagerShapes, EveryWindowHoldsTheRowsTheShellGivesInThePromisedOrder)
{
    const TShapeCase cases[] = {
        {"plain table", u"select * from t"_s, TShapeRoute::Keyset, u"select * from t order by id"_s},
        {"covering index", u"select id, name from t"_s, TShapeRoute::Keyset,
         u"select id, name from t order by id"_s},
        {"where answered from an index", u"select id, name, b from t where b between 10 and 30"_s,
         TShapeRoute::Either, u"select id, name, b from t where b between 10 and 30 order by id"_s},
        {"where on the covering index", u"select id, name from t where name > 'n01000'"_s,
         TShapeRoute::Either, u"select id, name from t where name > 'n01000' order by id"_s},
        {"own order by the key", u"select * from t order by id"_s, TShapeRoute::Keyset, {}},
        {"own order by the key, descending", u"select id, name from t order by [id] desc"_s,
         TShapeRoute::Keyset, {}},
        {"own order by another column", u"select * from t order by name"_s, TShapeRoute::Stepped, {}},
        {"view without order", u"select * from v_plain"_s, TShapeRoute::Keyset,
         u"select * from v_plain order by id"_s},
        {"view with its own order", u"select * from v_by_name"_s, TShapeRoute::Stepped, {}},
        {"view over a view with an order", u"select * from v_over_by_name"_s, TShapeRoute::Stepped, {}},
        {"integer primary key desc is no rowid alias", u"select * from tdesc"_s,
         TShapeRoute::Stepped, {}},
        {"rowid beside a descending key", u"select rowid, * from tdesc"_s, TShapeRoute::Keyset,
         u"select rowid, * from tdesc order by rowid"_s},
        {"without rowid", u"select * from wr"_s, TShapeRoute::Stepped, {}},
        {"a column named rowid", u"select * from u1"_s, TShapeRoute::Stepped, {}},
        {"rowid that is a column", u"select rowid, v from u1"_s, TShapeRoute::Stepped, {}},
        {"a column named _rowid_ with NULLs", u"select * from u2"_s, TShapeRoute::Stepped, {}},
        {"a column named oid", u"select * from u3"_s, TShapeRoute::Stepped, {}},
        {"rowid beside a column named oid", u"select rowid, * from u3"_s, TShapeRoute::Keyset,
         u"select rowid, * from u3 order by rowid"_s},
        {"attached schema", u"select * from aux.t2"_s, TShapeRoute::Keyset,
         u"select * from aux.t2 order by id"_s},
    };
    for (const TShapeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TKeysetCursorPager keyset(db.get(), c.SQL, ShapeWindow);
        keyset.Open();
        const bool seeks = keyset.KeysetAvailable();
        if (c.Route == TShapeRoute::Keyset) {
            EXPECT_TRUE(seeks) << keyset.KeysetReason().toStdString();
        } else if (c.Route == TShapeRoute::Stepped) {
            EXPECT_FALSE(seeks) << keyset.KeysetReason().toStdString();
        }
        const QStringList own = Oracle(c.SQL);
        const QStringList promised = seeks && !c.KeyOrderSQL.isEmpty() ? Oracle(c.KeyOrderSQL) : own;
        ASSERT_FALSE(promised.isEmpty());

        {
            SCOPED_TRACE("stepping pager");
            TSteppingCursorPager stepping(db.get(), c.SQL, ShapeWindow);
            ExpectWindowsAt(stepping, own);
            ExpectForwardWalk(stepping, own);
            ExpectBackwardWalk(stepping, own);
        }
        {
            SCOPED_TRACE("keyset pager, by keys before any count");
            // The last window and the ones before it are found by key alone.
            ExpectBackwardWalk(keyset, promised);
            // From the first window on, by keys: every row once.
            QStringList walked = WindowLines(keyset.Rows());
            for (int guard = 0; guard < 1000 && keyset.LoadNextWindow() > 0; ++guard)
                walked += WindowLines(keyset.Rows());
            EXPECT_EQ(walked, promised);
        }
        {
            SCOPED_TRACE("keyset pager, counted");
            TKeysetCursorPager counted(db.get(), c.SQL, ShapeWindow);
            counted.Open();
            qint64 total = -1;
            EXPECT_EQ(counted.PrepareRandomAccess(total), seeks);
            if (seeks) {
                EXPECT_EQ(total, promised.size());
            }
            ExpectWindowsAt(counted, promised);
            ExpectForwardWalk(counted, promised);
            ExpectBackwardWalk(counted, promised);
        }
        {
            SCOPED_TRACE("keyset pager that never walks");
            TKeysetCursorPager jumping(db.get(), c.SQL, ShapeWindow);
            jumping.SetMaxWalk(0);
            jumping.SetLadderSpacing(100);
            jumping.Open();
            qint64 total = -1;
            jumping.PrepareRandomAccess(total);
            ExpectWindowsAt(jumping, promised);
            if (seeks) {
                EXPECT_GT(jumping.Stats().KeysetSeeks, 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, KeysetPagerShapes,
                         ::testing::Values(TLibrary::Bundled, TLibrary::Old),
                         [](const auto &info) {
                             return info.param == TLibrary::Bundled ? "Bundled" : "Old";
                         });
