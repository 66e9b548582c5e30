// What the connection's table list of one schema costs on a file of 5,000 tables, 200
// of them FTS5 (each with its five shadow tables, so SQLite's schema table lists 6,000
// tables), side by side with SQLite itself reading the names: "select name from
// sqlite_master where type='table'" prepared and stepped through the C API of the same
// library on the same file.
//
// "Cold" lists on a connection opened just before (outside the timing), so the stored
// SQL of every table is read once more; "Cached" lists again on a connection that
// listed before, so the stored SQL comes from the connection's cache and SQLite is
// asked only for the names and for table_list. Both hide the shadow tables and mark
// the virtual ones, which parses the stored SQL of each of the 200 FTS5 tables.
//
// The file is made once per run with the bundled library, in a temporary folder.

#include "BenchSupport.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;

constexpr int SchemaBenchTables = 5000;
constexpr int SchemaBenchFtsTables = 200;

std::unique_ptr<TDLSQLiteDatabase> SchemaBenchConnection(const QString &File)
{
    auto db = std::make_unique<TDLSQLiteDatabase>();
    db->SetSQLite3Driver(&BenchSupport::BundledDriver());
    db->SetFileName(File);
    db->Open();
    return db;
}

const QString &SchemaBenchFile()
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("tables.db"));
        auto db = std::make_unique<TDLSQLiteDatabase>();
        db->SetSQLite3Driver(&BenchSupport::BundledDriver());
        db->SetFileName(path);
        db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
        db->Execute(QStringLiteral("begin"));
        for (int i = 0; i < SchemaBenchTables; ++i) {
            // Every 25th table is an FTS5 table.
            if (i % (SchemaBenchTables / SchemaBenchFtsTables) == 0)
                db->Execute(QStringLiteral("create virtual table docs_%1 using fts5(title, body)").arg(i));
            else
                db->Execute(QStringLiteral("create table table_%1(id integer primary key, name text, value)")
                                .arg(i));
        }
        db->Execute(QStringLiteral("commit"));
        return path;
    }();
    return file;
}

void ListTables(TDLSQLiteDatabase &Database, benchmark::State &State)
{
    TDLSQLiteDatabase::TMarkedNames names;
    Database.GetTableNames(QString(), names, false, false, false);
    if (names.size() != SchemaBenchTables)
        State.SkipWithError("the list does not hold every table");
    benchmark::DoNotOptimize(names);
}

void BM_GetTableNamesCold(benchmark::State &State)
{
    const QString &file = SchemaBenchFile();
    for (auto _ : State) {
        State.PauseTiming();
        auto db = SchemaBenchConnection(file);
        State.ResumeTiming();
        ListTables(*db, State);
        State.PauseTiming();
        db.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_GetTableNamesCold)->Unit(benchmark::kMillisecond);

void BM_GetTableNamesCached(benchmark::State &State)
{
    auto db = SchemaBenchConnection(SchemaBenchFile());
    ListTables(*db, State);
    for (auto _ : State)
        ListTables(*db, State);
}
BENCHMARK(BM_GetTableNamesCached)->Unit(benchmark::kMillisecond);

// SQLite alone: the names of every table, each read as UTF-16 as the connection reads
// its texts.
void BM_SelectNamesFromSchemaTable(benchmark::State &State)
{
    TSQLite3Driver &driver = BenchSupport::BundledDriver();
    sqlite3 *db = nullptr;
    if (driver.sqlite3_open_v2(SchemaBenchFile().toUtf8().constData(), &db, SQLiteOpenReadWrite,
                               nullptr)
        != SQLiteOk) {
        State.SkipWithError("cannot open the file");
        return;
    }
    const QString sql = QStringLiteral("select name from sqlite_master where type='table'");
    for (auto _ : State) {
        sqlite3_stmt *stmt = nullptr;
        driver.sqlite3_prepare16_v2(db, sql.utf16(), -1, &stmt, nullptr);
        int rows = 0;
        while (driver.sqlite3_step(stmt) == SQLiteRow) {
            const void *text = driver.sqlite3_column_text16(stmt, 0);
            benchmark::DoNotOptimize(QString::fromUtf16(static_cast<const char16_t *>(text),
                                                        driver.sqlite3_column_bytes16(stmt, 0) / 2));
            ++rows;
        }
        driver.sqlite3_finalize(stmt);
        if (rows != SchemaBenchTables + 5 * SchemaBenchFtsTables)
            State.SkipWithError("SQLite did not list every table");
    }
    driver.sqlite3_close(db);
}
BENCHMARK(BM_SelectNamesFromSchemaTable)->Unit(benchmark::kMillisecond);

} // namespace
