// What registering rows with the BLOB cache costs: 100,000 rows of one 4 KiB BLOB each
// (400 MiB in all, so the cache trims once it holds 256 MiB), stepped out of SQLite and
// copied into records that register with the cache, side by side with stepping and
// copying the same BLOBs through the C API alone. The difference is the records and
// the cache.
//
// The table lives in an in-memory database made once per run.

#include "RecordStoreBenchSupport.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace RecordStoreBench;

constexpr int BlobBenchRows = 100000;

sqlite3 *BlobBenchDatabase()
{
    static sqlite3 *db = [] {
        sqlite3 *made = nullptr;
        sqlite3_open(":memory:", &made);
        char *error = nullptr;
        if (sqlite3_exec(made,
                         "create table t(b blob);"
                         "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)"
                         " insert into t select randomblob(4096) from n;",
                         nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", error);
            std::exit(1);
        }
        return made;
    }();
    return db;
}

void BM_RegisterBlobRecords(benchmark::State &state)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(BlobBenchDatabase(), "select b from t", -1, &stmt, nullptr);
    TBenchDataSet dataSet(QStringLiteral("b"), ftBlob, BlobBenchRows);
    TField *blob = dataSet.Fields()[0];
    for (auto _ : state) {
        TBenchListStore store(&dataSet);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            TDLRecData *record = store.CreateRecData(NewRecData<TDLRecData>);
            record->SetData(blob, sqlite3_column_blob(stmt, 0), sqlite3_column_bytes(stmt, 0));
            record->SetHasData(blob, true);
            store.Append(record);
        }
        sqlite3_reset(stmt);
        if (TBlobCache::ForThisThread()->TotalBytes() > TBlobCache::Limit)
            state.SkipWithError("the cache holds more than its limit");
        state.PauseTiming();
        store.Clear();
        state.ResumeTiming();
    }
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_RegisterBlobRecords)->Unit(benchmark::kMillisecond);

void BM_SQLiteStepAndCopyBlobs(benchmark::State &state)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(BlobBenchDatabase(), "select b from t", -1, &stmt, nullptr);
    for (auto _ : state) {
        std::vector<QByteArray> copies;
        copies.reserve(BlobBenchRows);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            copies.emplace_back(static_cast<const char *>(sqlite3_column_blob(stmt, 0)),
                                sqlite3_column_bytes(stmt, 0));
        sqlite3_reset(stmt);
        // Only the last 256 MiB stay, as in the cache.
        copies.erase(copies.begin(), copies.begin() + (BlobBenchRows - 65536));
        benchmark::DoNotOptimize(copies.data());
        state.PauseTiming();
        copies.clear();
        state.ResumeTiming();
    }
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_SQLiteStepAndCopyBlobs)->Unit(benchmark::kMillisecond);

} // namespace
