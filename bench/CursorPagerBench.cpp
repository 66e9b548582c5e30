// What a far jump of the pagers costs on tables of 10,000,000 rows, side by side with
// SQLite answering the same question itself through the C API of the same library on
// the same file:
//
//   RecNo 9,000,000 on dense keys (big: ids 1..10,000,000): the keyset pager after its
//     count, which must seek once; beside "select * from big where id >= ? order by id
//     limit 512".
//   RecNo 9,000,000 on gapped keys (gapped: ids 1..15,000,000 without the multiples of
//     3): the first jump scans the key column once for the ladder, later jumps seek;
//     beside "select id from big order by id" (the ladder scan's own cost) and the
//     seek above.
//   The stepping pager, the fallback: the window at 9,000,000, beside "select * from
//     big limit 512 offset 9000000"; its last window of "select * from big where
//     b > 0", beside "... where b>0 limit 512 offset 9999488".
//
// The file is made once by the sqlite3 shell into the benchmark's folder and reused by
// later runs; making it takes a minute.

#include "BenchSupport.h"
#include "Data/SQLite3/CursorPager.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/KeysetPager.h"

#include <benchmark/benchmark.h>

#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;

constexpr qint64 PagerBenchJump = 9000000;
constexpr int PagerBenchWindow = 512;

const QString &PagerBenchFile()
{
    static const QString file = BenchSupport::MadeByShell(
        BenchSupport::ExecutableFolder() + QStringLiteral("/pager-bench-10m-v1.db"),
        QStringLiteral("create table big(id integer primary key, a text, b real);"
                       "insert into big select value, 'row ' || value, value * 0.5"
                       " from generate_series(1, 10000000);"
                       "create table gapped(id integer primary key, a text, b real);"
                       "insert into gapped select value, 'row ' || value, value * 0.5"
                       " from generate_series(1, 15000000) where value % 3 <> 0;"));
    return file;
}

TDLSQLiteDatabase &PagerBenchConnection()
{
    static TDLSQLiteDatabase *db = [] {
        auto *opened = new TDLSQLiteDatabase();
        opened->SetSQLite3Driver(&BenchSupport::BundledDriver());
        opened->SetFileName(PagerBenchFile());
        opened->Open();
        return opened;
    }();
    return *db;
}

void PagerBenchReport(benchmark::State &State, const TCursorPager &Pager, int Rows)
{
    State.counters["rows"] = Rows;
    State.counters["KeysetSeeks"] = Pager.Stats().KeysetSeeks;
    State.counters["Rewinds"] = Pager.Stats().Rewinds;
    State.counters["RowsDiscarded"] = double(Pager.Stats().RowsDiscarded);
    State.SetLabel(Pager.RouteDescription().toStdString());
}

// The keyset pager's jump on one pager that has counted (outside the timing) and, for
// Later, made its first far jump: each round forgets the windows but keeps the facts.
void PagerBenchKeysetLaterJump(benchmark::State &State, const char *Table, bool FirstJumpBefore)
{
    TKeysetCursorPager pager(&PagerBenchConnection(),
                             QStringLiteral("select * from %1").arg(QLatin1String(Table)),
                             PagerBenchWindow);
    pager.Open();
    qint64 total = 0;
    if (!pager.PrepareRandomAccess(total)) {
        State.SkipWithError("no random access");
        return;
    }
    if (FirstJumpBefore)
        pager.LoadWindow(PagerBenchJump + 100000);
    for (auto _ : State) {
        pager.Invalidate(true);
        const int seeksBefore = pager.Stats().KeysetSeeks;
        const int rows = pager.LoadWindow(PagerBenchJump);
        State.PauseTiming();
        PagerBenchReport(State, pager, rows);
        State.counters["KeysetSeeks"] = pager.Stats().KeysetSeeks - seeksBefore;
        State.ResumeTiming();
    }
}

void BM_KeysetDenseRecNo9M(benchmark::State &State)
{
    PagerBenchKeysetLaterJump(State, "big", false);
}
BENCHMARK(BM_KeysetDenseRecNo9M)->Unit(benchmark::kMicrosecond);

// The first far jump on gapped keys scans the key column for the ladder; a fresh pager
// counts before each round, outside the timing.
void BM_KeysetGappedFirstJumpRecNo9M(benchmark::State &State)
{
    for (auto _ : State) {
        State.PauseTiming();
        TKeysetCursorPager pager(&PagerBenchConnection(), QStringLiteral("select * from gapped"),
                                 PagerBenchWindow);
        pager.Open();
        qint64 total = 0;
        pager.PrepareRandomAccess(total);
        State.ResumeTiming();
        const int rows = pager.LoadWindow(PagerBenchJump);
        State.PauseTiming();
        PagerBenchReport(State, pager, rows);
        State.counters["LadderRungs"] = double(pager.Ladder().size());
        State.ResumeTiming();
    }
}
BENCHMARK(BM_KeysetGappedFirstJumpRecNo9M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeysetGappedLaterJumpRecNo9M(benchmark::State &State)
{
    PagerBenchKeysetLaterJump(State, "gapped", true);
}
BENCHMARK(BM_KeysetGappedLaterJumpRecNo9M)->Unit(benchmark::kMicrosecond);

void BM_SteppingRecNo9M(benchmark::State &State)
{
    TDLSQLiteDatabase &db = PagerBenchConnection();
    for (auto _ : State) {
        TSteppingCursorPager pager(&db, QStringLiteral("select * from big"), PagerBenchWindow);
        const int rows = pager.LoadWindow(PagerBenchJump);
        PagerBenchReport(State, pager, rows);
    }
}
BENCHMARK(BM_SteppingRecNo9M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SteppingLastWindowWhereB(benchmark::State &State)
{
    TDLSQLiteDatabase &db = PagerBenchConnection();
    for (auto _ : State) {
        TSteppingCursorPager pager(&db, QStringLiteral("select * from big where b > 0"),
                                   PagerBenchWindow);
        const int rows = pager.LoadLastWindow();
        PagerBenchReport(State, pager, rows);
        State.counters["offset"] = double(pager.Rows().Offset());
    }
}
BENCHMARK(BM_SteppingLastWindowWhereB)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- SQLite itself ---------------------------------------------------------------------

// Prepares SQL, binds Key to its one parameter when given, and steps every row, reading
// each column as text as the pager without a row sink does.
int PagerBenchReference(const char *SQL, const qint64 *Key)
{
    TDLSQLiteDatabase &db = PagerBenchConnection();
    const TSQLite3Driver &driver = BenchSupport::BundledDriver();
    sqlite3_stmt *stmt = nullptr;
    driver.sqlite3_prepare_v2(db.Handle(), SQL, -1, &stmt, nullptr);
    if (Key)
        driver.sqlite3_bind_int64(stmt, 1, *Key);
    const int columns = driver.sqlite3_column_count(stmt);
    int rows = 0;
    while (driver.sqlite3_step(stmt) == SQLiteRow) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(driver.sqlite3_column_text16(stmt, i));
        ++rows;
    }
    driver.sqlite3_finalize(stmt);
    return rows;
}

void BM_SQLiteSeekById(benchmark::State &State)
{
    const qint64 key = PagerBenchJump + 1;
    for (auto _ : State)
        State.counters["rows"] =
            PagerBenchReference("select * from big where id >= ? order by id limit 512", &key);
}
BENCHMARK(BM_SQLiteSeekById)->Unit(benchmark::kMicrosecond);

void BM_SQLiteScanIds(benchmark::State &State)
{
    for (auto _ : State)
        State.counters["rows"] = PagerBenchReference("select id from big order by id", nullptr);
}
BENCHMARK(BM_SQLiteScanIds)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SQLiteLimitOffset9M(benchmark::State &State)
{
    for (auto _ : State)
        State.counters["rows"] =
            PagerBenchReference("select * from big limit 512 offset 9000000", nullptr);
}
BENCHMARK(BM_SQLiteLimitOffset9M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SQLiteLimitOffsetWhereB(benchmark::State &State)
{
    for (auto _ : State)
        State.counters["rows"] =
            PagerBenchReference("select * from big where b>0 limit 512 offset 9999488", nullptr);
}
BENCHMARK(BM_SQLiteLimitOffsetWhereB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
