// What a refresh of the DDL cache costs on generated schemas of 1,000 and 5,000 tables,
// each table with an index and a trigger (so the schema table holds three rows a
// table), side by side with SQLite reading the same schema table itself: "select name,
// type, tbl_name, sql from main.sqlite_master" prepared and stepped through the C API
// of the same library on the same file, every column read as UTF-16.
//
//   First: a new cache's first refresh, which reads, classifies and lists everything
//     as added.
//   AfterCreateIndex: the refresh after one CREATE INDEX (or the DROP INDEX that undoes
//     it, in turn), which must find one table modified. The statement runs outside the
//     timing.
//
// Each cache benchmark also times the reference read in every iteration, on the
// connection's handle and outside its own timing, and reports the ratio of the two
// means as "x_sqlite_read".
//
// The files are made once per run with the bundled library, in a temporary folder.

#include "SchemaBenchSupport.h"
#include "Data/SQLite3/DDLCache.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;
using DDLBenchClock = SchemaBench::Clock;

using DDLBenchReference = SchemaBench::SchemaTableReader;
constexpr auto DDLBenchConnection = &SchemaBench::OpenGeneratedSchema;
constexpr auto DDLBenchSeconds = &SchemaBench::SecondsSince;

void BM_DDLCacheFirstRefresh(benchmark::State &State)
{
    const int tables = int(State.range(0));
    auto db = DDLBenchConnection(tables);
    DDLBenchReference reference(db->Handle());
    double cacheSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : State) {
        const auto start = DDLBenchClock::now();
        TDDLCache cache;
        cache.Refresh(db.get());
        cacheSeconds += DDLBenchSeconds(start);
        State.PauseTiming();
        // Every table, and the schema table's own item.
        if (cache.Added().Count() != tables + 1)
            State.SkipWithError("the first refresh did not add every table");
        referenceSeconds += reference.TimedRead();
        State.ResumeTiming();
    }
    State.counters["x_sqlite_read"] = cacheSeconds / referenceSeconds;
}
BENCHMARK(BM_DDLCacheFirstRefresh)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_DDLCacheRefreshAfterCreateIndex(benchmark::State &State)
{
    const int tables = int(State.range(0));
    auto db = DDLBenchConnection(tables);
    DDLBenchReference reference(db->Handle());
    // An earlier run of this benchmark may have left the index behind.
    db->Execute(QStringLiteral("drop index if exists table_7_value"));
    TDDLCache cache;
    cache.Refresh(db.get());
    bool created = false;
    double cacheSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : State) {
        State.PauseTiming();
        db->Execute(created ? QStringLiteral("drop index table_7_value")
                            : QStringLiteral("create index table_7_value on table_7(value)"));
        created = !created;
        State.ResumeTiming();
        const auto start = DDLBenchClock::now();
        cache.Refresh(db.get());
        cacheSeconds += DDLBenchSeconds(start);
        State.PauseTiming();
        if (cache.Modified().Count() != 1 || !cache.Added().IsEmpty() || !cache.Deleted().IsEmpty())
            State.SkipWithError("the refresh did not find the one table modified");
        referenceSeconds += reference.TimedRead();
        State.ResumeTiming();
    }
    State.counters["x_sqlite_read"] = cacheSeconds / referenceSeconds;
}
BENCHMARK(BM_DDLCacheRefreshAfterCreateIndex)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SQLiteReadSchemaTable(benchmark::State &State)
{
    const int tables = int(State.range(0));
    auto db = DDLBenchConnection(tables);
    DDLBenchReference reference(db->Handle());
    for (auto _ : State) {
        // Three rows a table, and the index a run of the benchmark above may leave.
        if (reference.Read() < 3 * tables)
            State.SkipWithError("SQLite did not read every row");
    }
}
BENCHMARK(BM_SQLiteReadSchemaTable)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
