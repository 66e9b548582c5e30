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

#include "BenchSupport.h"
#include "Data/SQLite3/DDLCache.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;
using DDLBenchClock = std::chrono::steady_clock;

const QString &DDLBenchFile(int Tables)
{
    static QTemporaryDir folder;
    static std::map<int, QString> files;
    QString &file = files[Tables];
    if (!file.isEmpty())
        return file;
    file = folder.filePath(QStringLiteral("schema-%1.db").arg(Tables));
    auto db = std::make_unique<TDLSQLiteDatabase>();
    db->SetSQLite3Driver(&BenchSupport::BundledDriver());
    db->SetFileName(file);
    db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    db->Execute(QStringLiteral("begin"));
    for (int i = 0; i < Tables; ++i) {
        db->Execute(QStringLiteral("create table table_%1(id integer primary key, name text, value)").arg(i));
        db->Execute(QStringLiteral("create index table_%1_name on table_%1(name)").arg(i));
        db->Execute(QStringLiteral("create trigger table_%1_ins after insert on table_%1 begin "
                                   "update table_%1 set value = 1 where id = new.id; end")
                        .arg(i));
    }
    db->Execute(QStringLiteral("commit"));
    return file;
}

std::unique_ptr<TDLSQLiteDatabase> DDLBenchConnection(int Tables)
{
    auto db = std::make_unique<TDLSQLiteDatabase>();
    db->SetSQLite3Driver(&BenchSupport::BundledDriver());
    db->SetFileName(DDLBenchFile(Tables));
    db->Open();
    return db;
}

// SQLite reading the schema table on a handle; the rows it read. The cache's
// benchmarks read on the connection's own handle, which knows the schema already: a
// handle of its own would parse the whole schema again after every change.
class DDLBenchReference
{
public:
    explicit DDLBenchReference(sqlite3 *Handle) : FDriver(BenchSupport::BundledDriver()), FDB(Handle) {}

    int Read()
    {
        const QString sql = QStringLiteral("select name, type, tbl_name, sql from main.sqlite_master");
        sqlite3_stmt *stmt = nullptr;
        FDriver.sqlite3_prepare16_v2(FDB, sql.utf16(), -1, &stmt, nullptr);
        int rows = 0;
        while (FDriver.sqlite3_step(stmt) == 100) {
            for (int column = 0; column < 4; ++column) {
                const void *text = FDriver.sqlite3_column_text16(stmt, column);
                benchmark::DoNotOptimize(
                    text ? QString::fromUtf16(static_cast<const char16_t *>(text),
                                              FDriver.sqlite3_column_bytes16(stmt, column) / 2)
                         : QString());
            }
            ++rows;
        }
        FDriver.sqlite3_finalize(stmt);
        return rows;
    }

    // Seconds of one read.
    double TimedRead()
    {
        const auto start = DDLBenchClock::now();
        benchmark::DoNotOptimize(Read());
        return std::chrono::duration<double>(DDLBenchClock::now() - start).count();
    }

private:
    TSQLite3Driver &FDriver;
    sqlite3 *FDB; // Not owned.
};

double DDLBenchSeconds(DDLBenchClock::time_point Start)
{
    return std::chrono::duration<double>(DDLBenchClock::now() - Start).count();
}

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
