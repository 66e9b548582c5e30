// What reaching a far row by its key costs the datasets, side by side with SQLite doing
// the same seek itself through the C API of the same library, in the same run:
//
//   a stale editable bookmark of row 500,001 of a 1,000,000-row result found again
//     (the store's update count moved on, so the row is found by its key), beside
//     "select * from t where rowid = ?" prepared once, bound and stepped per search;
//   the table dataset ordered by its INTEGER PRIMARY KEY jumping to row 9,000,000 of
//     10,000,000, beside the C API's keyset seek of that window
//     ("select * from big where id >= ? order by id limit 512", every column read).
//
// The dataset side loads the 512-row window that holds the row, as the grid would show
// it; the ratio in the closing note is dataset time / C API time. The files are made
// once by the sqlite3 shell below the temporary folder (the 10M-row file is the one the
// SQL dataset's benchmark makes).

#include "BenchSupport.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/CursorPager.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "Data/SQLite3/Table.h"
#include "System/Platform/Fields.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <map>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;

constexpr int SeekBenchBookmarkRow = 500001; // 1-based record number
constexpr int SeekBenchJumpRow = 9000001;

TSQLite3Driver &SeekBenchDriver()
{
    static TSQLite3Driver &driver = []() -> TSQLite3Driver & {
        BenchSupport::StartApplication("KeysetSeekBench");
        Jorv::Data::RegisterDataSetFieldClasses();
        return BenchSupport::BundledDriver();
    }();
    return driver;
}

QString SeekBenchFixture(const char *Folder, const char *Name, const QString &SQL)
{
    const QString folder = QDir::tempPath() + u'/' + QLatin1String(Folder);
    QDir().mkpath(folder);
    return BenchSupport::MadeByShell(folder + u'/' + QLatin1String(Name), SQL);
}

QString SeekBenchMillionFile()
{
    return SeekBenchFixture("stelvane-keyset-bench", "million-v1.db",
                            QStringLiteral("create table t(id integer primary key, a text);"
                                           "with recursive c(i) as (select 1 union all select i + 1"
                                           " from c where i < 1000000)"
                                           " insert into t select i, 'row ' || i from c;"));
}

// The same file SQLDataSetBench makes and reads.
QString SeekBenchTenMillionFile()
{
    return SeekBenchFixture(
        "stelvane-sqldataset-bench", "big-10m-v1.db",
        QStringLiteral("create table big(id integer primary key, a text, b real);"
                       "with recursive c(i) as (select 1 union all select i + 1 from c where i < 10000000)"
                       " insert into big select i, 'row ' || i, i * 0.5 from c;"));
}

TDLSQLiteDatabase &SeekBenchConnection(const QString &File)
{
    static std::map<QString, TDLSQLiteDatabase *> connections;
    TDLSQLiteDatabase *&db = connections[File];
    if (!db) {
        db = new TDLSQLiteDatabase();
        db->SetSQLite3Driver(&SeekBenchDriver());
        db->SetFileName(File);
        db->Open();
    }
    return *db;
}

void BM_StaleBookmarkFoundByKey(benchmark::State &state)
{
    TDLSQLiteDatabase &db = SeekBenchConnection(SeekBenchMillionFile());
    TDLSQLDataSet dataSet;
    dataSet.SetDatabase(&db);
    dataSet.SetKeysetPaging(true);
    dataSet.SetSQLStr(QStringLiteral("select * from t"));
    dataSet.Open();
    dataSet.SetRecNo(SeekBenchBookmarkRow);
    const Jorv::System::TBookmark bookmark = dataSet.GetBookmark();
    // A post elsewhere moves the store's update count on: the bookmark's row number is
    // no longer trusted, and the row is found by its key.
    dataSet.SetRecNo(10);
    dataSet.Edit();
    dataSet.FieldByName(QStringLiteral("a"))->SetAsString(dataSet.FieldByName(QStringLiteral("a"))->AsString());
    dataSet.Post();
    const int windowsBefore = dataSet.Pager()->Stats().Windows;
    for (auto _ : state) {
        state.PauseTiming();
        dataSet.SetRecNo(900000);
        state.ResumeTiming();
        dataSet.GotoBookmark(bookmark);
        if (dataSet.FieldByName(QStringLiteral("id"))->AsLargeInt() != SeekBenchBookmarkRow)
            state.SkipWithError("the bookmark found another row");
    }
    state.counters["windows_per_search"] = benchmark::Counter(
        double(dataSet.Pager()->Stats().Windows - windowsBefore) / double(2 * state.iterations()));
}
BENCHMARK(BM_StaleBookmarkFoundByKey)->Unit(benchmark::kMicrosecond);

void BM_CApiRowByRowid(benchmark::State &state)
{
    TDLSQLiteDatabase &db = SeekBenchConnection(SeekBenchMillionFile());
    TSQLite3Driver &driver = *db.SQLite3Driver();
    sqlite3_stmt *stmt = nullptr;
    driver.sqlite3_prepare_v2(db.Handle(), "select * from t where rowid = ?", -1, &stmt, nullptr);
    for (auto _ : state) {
        driver.sqlite3_bind_int64(stmt, 1, SeekBenchBookmarkRow);
        if (driver.sqlite3_step(stmt) != SQLiteRow)
            state.SkipWithError("no row");
        benchmark::DoNotOptimize(driver.sqlite3_column_int64(stmt, 0));
        benchmark::DoNotOptimize(driver.sqlite3_column_text16(stmt, 1));
        driver.sqlite3_reset(stmt);
    }
    driver.sqlite3_finalize(stmt);
}
BENCHMARK(BM_CApiRowByRowid)->Unit(benchmark::kMicrosecond);

void BM_TableJumpToRow9M(benchmark::State &state)
{
    TDLSQLiteDatabase &db = SeekBenchConnection(SeekBenchTenMillionFile());
    TDLTable table;
    table.SetDatabase(&db);
    table.SetKeysetPaging(true);
    table.SetTableName(QStringLiteral("big"));
    table.Open();
    table.SetRecNo(SeekBenchJumpRow); // the count, once
    const int seeksBefore = table.Pager()->Stats().KeysetSeeks;
    for (auto _ : state) {
        state.PauseTiming();
        table.SetRecNo(1);
        state.ResumeTiming();
        table.SetRecNo(SeekBenchJumpRow);
        if (table.FieldByName(QStringLiteral("id"))->AsLargeInt() != SeekBenchJumpRow)
            state.SkipWithError("the jump found another row");
    }
    state.counters["keyset_seeks_per_jump"] = benchmark::Counter(
        double(table.Pager()->Stats().KeysetSeeks - seeksBefore) / double(2 * state.iterations()));
    if (table.Pager()->LastRoute() != prKeysetRowExact && table.Pager()->LastRoute() != prKeysetSeek)
        state.SkipWithError("the jump took no keyset seek");
}
BENCHMARK(BM_TableJumpToRow9M)->Unit(benchmark::kMicrosecond);

void BM_CApiKeysetSeekWindow(benchmark::State &state)
{
    TDLSQLiteDatabase &db = SeekBenchConnection(SeekBenchTenMillionFile());
    TSQLite3Driver &driver = *db.SQLite3Driver();
    sqlite3_stmt *stmt = nullptr;
    driver.sqlite3_prepare_v2(db.Handle(), "select * from big where id >= ? order by id limit 512",
                              -1, &stmt, nullptr);
    for (auto _ : state) {
        driver.sqlite3_bind_int64(stmt, 1, SeekBenchJumpRow);
        int rows = 0;
        while (driver.sqlite3_step(stmt) == SQLiteRow) {
            benchmark::DoNotOptimize(driver.sqlite3_column_int64(stmt, 0));
            benchmark::DoNotOptimize(driver.sqlite3_column_text16(stmt, 1));
            benchmark::DoNotOptimize(driver.sqlite3_column_double(stmt, 2));
            ++rows;
        }
        if (rows != 512)
            state.SkipWithError("the seek found another window");
        driver.sqlite3_reset(stmt);
    }
    driver.sqlite3_finalize(stmt);
}
BENCHMARK(BM_CApiKeysetSeekWindow)->Unit(benchmark::kMicrosecond);

} // namespace
