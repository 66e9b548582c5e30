// What a refresh of the schema model costs on generated schemas of 1,000 and 5,000
// tables, each with an index and a trigger (three schema-table rows a table), side by
// side with SQLite reading the same schema table itself: "select name, type, tbl_name,
// sql from main.sqlite_master" prepared and stepped through the C API of the same
// library on the connection's handle, every column read as UTF-16.
//
//   First: a new model's first refresh, which reads the schema into its DDL cache and
//     loads every table, index and trigger from its text.
//   AfterCreateIndex: the refresh after one CREATE INDEX (or the DROP INDEX that undoes
//     it, in turn), which must reload that one table. The statement runs while the
//     model holds its updates, outside the timing; the timed release refreshes.
//
// Each benchmark also times the reference read in every iteration, outside its own
// timing, and reports the ratio of the two means as "x_sqlite_read". The refresh after
// one statement should cost about one read plus one table.
//
// The first refresh's benchmark also times the model's destruction, outside its own
// timing, and reports it beside the same read as "teardown_x_sqlite_read" (and its
// mean as "teardown_ms"): closing a database frees its model.

#include "SchemaBenchSupport.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/MetadataModel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;
using SchemaModelBenchClock = SchemaBench::Clock;

using SchemaModelBenchReference = SchemaBench::SchemaTableReader;
constexpr auto SchemaModelBenchConnection = &SchemaBench::OpenGeneratedSchema;
constexpr auto SchemaModelBenchSeconds = &SchemaBench::SecondsSince;

void BM_SchemaModelFirstRefresh(benchmark::State &State)
{
    const int tables = int(State.range(0));
    auto db = SchemaModelBenchConnection(tables);
    SchemaModelBenchReference reference(db->Handle());
    double modelSeconds = 0;
    double referenceSeconds = 0;
    double teardownSeconds = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto model = std::make_unique<TDLSQLiteMetadata>();
        model->SetDatabase(db.get());
        State.ResumeTiming();
        const auto start = SchemaModelBenchClock::now();
        model->Refresh();
        modelSeconds += SchemaModelBenchSeconds(start);
        State.PauseTiming();
        // Every table and the schema table; the index a run of the benchmark below
        // may leave changes no count.
        if (model->Tables()->Count() != tables + 1 || model->IndexCount() < tables
            || model->TriggerCount() != tables)
            State.SkipWithError("the first refresh did not load every table");
        referenceSeconds += reference.TimedRead();
        const auto teardownStart = SchemaModelBenchClock::now();
        model.reset();
        teardownSeconds += SchemaModelBenchSeconds(teardownStart);
        State.ResumeTiming();
    }
    State.counters["x_sqlite_read"] = modelSeconds / referenceSeconds;
    State.counters["teardown_x_sqlite_read"] = teardownSeconds / referenceSeconds;
    State.counters["teardown_ms"] = 1000 * teardownSeconds / double(State.iterations());
}
BENCHMARK(BM_SchemaModelFirstRefresh)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SchemaModelRefreshAfterCreateIndex(benchmark::State &State)
{
    const int tables = int(State.range(0));
    auto db = SchemaModelBenchConnection(tables);
    SchemaModelBenchReference reference(db->Handle());
    // An earlier run of this benchmark may have left the index behind.
    db->Execute(QStringLiteral("drop index if exists table_7_value"));
    TDLSQLiteMetadata model;
    model.SetDatabase(db.get());
    model.Refresh();
    bool created = false;
    double modelSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : State) {
        State.PauseTiming();
        model.BeginUpdate();
        db->Execute(created ? QStringLiteral("drop index table_7_value")
                            : QStringLiteral("create index table_7_value on table_7(value)"));
        created = !created;
        State.ResumeTiming();
        const auto start = SchemaModelBenchClock::now();
        model.EndUpdate();
        modelSeconds += SchemaModelBenchSeconds(start);
        State.PauseTiming();
        const TDDLCache &cache = model.DDLCache();
        if (cache.Modified().Count() != 1 || !cache.Added().IsEmpty() || !cache.Deleted().IsEmpty())
            State.SkipWithError("the refresh did not find the one table modified");
        referenceSeconds += reference.TimedRead();
        State.ResumeTiming();
    }
    State.counters["x_sqlite_read"] = modelSeconds / referenceSeconds;
}
BENCHMARK(BM_SchemaModelRefreshAfterCreateIndex)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SQLiteReadSchemaTableForTheModel(benchmark::State &State)
{
    const int tables = int(State.range(0));
    auto db = SchemaModelBenchConnection(tables);
    SchemaModelBenchReference reference(db->Handle());
    for (auto _ : State) {
        if (reference.Read() < 3 * tables)
            State.SkipWithError("SQLite did not read every row");
    }
}
BENCHMARK(BM_SQLiteReadSchemaTableForTheModel)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
