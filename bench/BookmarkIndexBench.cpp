// What finding a row by a stale editable bookmark costs on a result of 1,000,000 rows,
// side by side with SQLite finding that row by its key through the C API
// ("select k from t where rowid = ?", prepared once, bound and stepped per search).
//
// The bookmark was made before an update, so its row number is not trusted: the store
// searches by key. The row is the 500,001st, the window stands elsewhere and the last
// found position is not held, so the search walks the result from its start, loading
// a window of 512 rows at a time (the windows are made in memory, as a loader that had
// its rows at hand would make them). A bounded search is the owner's decision; this
// measures the walk as it stands.

#include "RecordStoreBenchSupport.h"

#include "System/DataConversion.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace RecordStoreBench;

constexpr int BookmarkBenchRows = 1000000;
constexpr int BookmarkBenchTarget = 500000;

class TBookmarkBenchLoader : public QObject
{
public:
    explicit TBookmarkBenchLoader(TBenchDataSet &dataSet) : m_dataSet(dataSet) {}
    void Load(TDLBufferedData *store, qint64 offset, qint64 limit)
    {
        store->Clear();
        const qint64 end = std::min<qint64>(offset + limit, m_dataSet.RowCount);
        TField *key = m_dataSet.Fields()[0];
        for (qint64 row = offset; row < end; ++row) {
            TDLRecData *record = store->CreateRecData(NewRecData<TDLRecData>);
            record->SetRawData(key, Int64ToBytes(row + 1));
            record->SetHasData(key, true);
            store->Append(record);
        }
    }

private:
    TBenchDataSet &m_dataSet;
};

void BM_StaleEditableBookmarkIndex(benchmark::State &state)
{
    TBenchDataSet dataSet(QStringLiteral("k"), ftLargeint, BookmarkBenchRows);
    TDLBufferedEditableData store(&dataSet);
    TBookmarkBenchLoader loader(dataSet);
    store.SetOnLoadRecords(TLoadRecordsEvent(&loader, &TBookmarkBenchLoader::Load));
    const QByteArray bookmark = store.GetItems(BookmarkBenchTarget)->BookmarkData()->GetBookmark();
    store.RecordUpdated();
    for (auto _ : state) {
        state.PauseTiming();
        store.SetOffset(900000);
        state.ResumeTiming();
        const int index = store.GetBookmarkIndex(bookmark);
        if (index != BookmarkBenchTarget)
            state.SkipWithError("the bookmark found another row");
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_StaleEditableBookmarkIndex)->Unit(benchmark::kMillisecond);

void BM_SQLiteRowByKey(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    char *error = nullptr;
    if (sqlite3_exec(db,
                     "create table t(k integer primary key);"
                     "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000)"
                     " insert into t select i from n;",
                     nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(1);
    }
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "select k from t where rowid = ?", -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, BookmarkBenchTarget + 1);
        if (sqlite3_step(stmt) != SQLITE_ROW)
            state.SkipWithError("no row");
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_SQLiteRowByKey);

} // namespace
