// What the SQL dataset costs to show and walk a result, side by side with SQLite
// doing the same reading itself, in the same run:
//
//   the first 512-row window of "select * from big" on 10,000,000 and on 100,000 rows,
//     beside "select * from big limit 512" stepped through the C API of the same
//     library in this process: the open that shows it ("dataset_us", "ratio": dataset
//     time / C API time) and the same window loaded again on a fresh pager after the
//     open ("load_us", "load_ratio"); the close is reported apart ("close_us");
//   a 1,000,000-row walk with Next, beside "select * from big limit 1000000" stepped
//     (counters "rows_per_s", "ratio_rate": dataset rate / C API rate, and the resident
//     memory before and after the walk);
//   2,000 rows of 1 MiB BLOBs browsed end to end, with the peak resident memory beside
//     that of the sqlite3 shell reading the same BLOBs ("select c from t") as a child;
//     and one BLOB loaded whole by LoadField beside "select length(c) from t where
//     rowid = ?".
//
// The files are made once by the sqlite3 shell in a folder below the temporary folder
// and reused by later runs; the 10M-row file takes about a minute.

#include "BenchSupport.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;
using Clock = std::chrono::steady_clock;

TSQLite3Driver &DataSetBenchDriver()
{
    static TSQLite3Driver &driver = [] () -> TSQLite3Driver & {
        // Datasets live in the program, which always has its application object.
        BenchSupport::StartApplication("SQLDataSetBench");
        Jorv::Data::RegisterDataSetFieldClasses();
        return BenchSupport::BundledDriver();
    }();
    return driver;
}

// A file made once by the shell from SQL, in a folder of its own below the temporary
// folder.
QString DataSetBenchFixture(const char *Name, const QString &SQL)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-sqldataset-bench");
    QDir().mkpath(folder);
    return BenchSupport::MadeByShell(folder + u'/' + QLatin1String(Name), SQL);
}

QString DataSetBenchBigFile(int Rows)
{
    return DataSetBenchFixture(
        Rows == 10000000 ? "big-10m-v1.db" : "big-100k-v1.db",
        QStringLiteral("create table big(id integer primary key, a text, b real);"
                       "with recursive c(i) as (select 1 union all select i + 1 from c where i < %1)"
                       " insert into big select i, 'row ' || i, i * 0.5 from c;")
            .arg(Rows));
}

QString DataSetBenchBlobFile()
{
    return DataSetBenchFixture(
        "blobs-2000x1m-v1.db",
        QStringLiteral("create table t(id integer primary key, c blob);"
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)"
                       " insert into t select i, randomblob(1048576) from n;"));
}

TDLSQLiteDatabase &DataSetBenchConnection(const QString &File)
{
    static std::map<QString, TDLSQLiteDatabase *> connections;
    TDLSQLiteDatabase *&db = connections[File];
    if (!db) {
        db = new TDLSQLiteDatabase();
        db->SetSQLite3Driver(&DataSetBenchDriver());
        db->SetFileName(File);
        db->Open();
    }
    return *db;
}

// Steps SQL to its end through the C API, reading every column as a grid would.
qint64 DataSetBenchStepCApi(TDLSQLiteDatabase &Db, const QString &SQL)
{
    TSQLite3Driver &driver = *Db.SQLite3Driver();
    sqlite3_stmt *stmt = nullptr;
    driver.sqlite3_prepare16_v2(Db.Handle(), SQL.utf16(), -1, &stmt, nullptr);
    qint64 rows = 0;
    while (driver.sqlite3_step(stmt) == SQLiteRow) {
        const int columns = driver.sqlite3_column_count(stmt);
        for (int i = 0; i < columns; ++i) {
            switch (driver.sqlite3_column_type(stmt, i)) {
            case 1: benchmark::DoNotOptimize(driver.sqlite3_column_int64(stmt, i)); break;
            case 2: benchmark::DoNotOptimize(driver.sqlite3_column_double(stmt, i)); break;
            case 3:
                benchmark::DoNotOptimize(driver.sqlite3_column_text16(stmt, i));
                benchmark::DoNotOptimize(driver.sqlite3_column_bytes16(stmt, i));
                break;
            case 4:
                benchmark::DoNotOptimize(driver.sqlite3_column_blob(stmt, i));
                benchmark::DoNotOptimize(driver.sqlite3_column_bytes(stmt, i));
                break;
            default: break;
            }
        }
        ++rows;
    }
    driver.sqlite3_finalize(stmt);
    return rows;
}

template <class Call>
double DataSetBenchMedianSeconds(int Runs, Call &&call)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        const auto start = Clock::now();
        call();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Starts VmHWM (the peak resident set) over from the resident set now.
void DataSetBenchResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void DataSetBenchOpen(TDLSQLDataSet &DataSet, TDLSQLiteDatabase &Db, const QString &SQL)
{
    DataSet.SetDatabase(&Db);
    DataSet.SetSQLStr(SQL);
    DataSet.Open();
}

// --- The first window ---------------------------------------------------------------------

void BM_FirstWindow(benchmark::State &State)
{
    TDLSQLiteDatabase &db = DataSetBenchConnection(DataSetBenchBigFile(int(State.range(0))));
    const QString sql = QStringLiteral("select * from big");
    double opening = 0;
    double loading = 0;
    double closing = 0;
    qint64 runs = 0;
    int rows = 0;
    for (auto _ : State) {
        // Open shows the first window; the close is timed on its own, as it waits for
        // the background count to give up.
        TDLSQLDataSet ds;
        const auto start = Clock::now();
        DataSetBenchOpen(ds, db, sql);
        const auto opened = Clock::now();
        rows = ds.RecordCount() > 0 ? ds.LastRecNo() : 0;
        // The same window again on a fresh pager: what a window load costs without the
        // open's analysis of the select and its fields.
        ds.SetKeysetPaging(true);
        ds.SetKeysetPaging(false);
        const auto reload = Clock::now();
        ds.LoadRecords(0, 512);
        const auto reloaded = Clock::now();
        ds.Close();
        const auto closed = Clock::now();
        opening += std::chrono::duration<double>(opened - start).count();
        loading += std::chrono::duration<double>(reloaded - reload).count();
        closing += std::chrono::duration<double>(closed - reloaded).count();
        ++runs;
    }
    const double reference = DataSetBenchMedianSeconds(
        50, [&] { DataSetBenchStepCApi(db, QStringLiteral("select * from big limit 512")); });
    const double open = opening / double(runs);
    const double load = loading / double(runs);
    State.counters["rows_known"] = rows;
    State.counters["capi_us"] = reference * 1e6;
    State.counters["dataset_us"] = open * 1e6;
    State.counters["ratio"] = open / reference;
    State.counters["load_us"] = load * 1e6;
    State.counters["load_ratio"] = load / reference;
    State.counters["close_us"] = closing / double(runs) * 1e6;
}
BENCHMARK(BM_FirstWindow)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// --- A long walk --------------------------------------------------------------------------

void BM_NextWalk1M(benchmark::State &State)
{
    constexpr qint64 Rows = 1000000;
    TDLSQLiteDatabase &db = DataSetBenchConnection(DataSetBenchBigFile(10000000));
    double before = 0;
    double after = 0;
    double total = 0;
    qint64 runs = 0;
    for (auto _ : State) {
        before = BenchSupport::StatusMiB("VmRSS");
        const auto start = Clock::now();
        TDLSQLDataSet ds;
        DataSetBenchOpen(ds, db, QStringLiteral("select * from big"));
        Jorv::System::TField *id = ds.Fields()[0];
        qint64 sum = 0;
        for (qint64 i = 0; i < Rows && !ds.Eof(); ++i) {
            sum += id->AsLargeInt();
            ds.Next();
        }
        benchmark::DoNotOptimize(sum);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        after = BenchSupport::StatusMiB("VmRSS");
        ds.Close();
        ++runs;
    }
    const double reference = DataSetBenchMedianSeconds(
        3, [&] { DataSetBenchStepCApi(db, QStringLiteral("select * from big limit 1000000")); });
    const double seconds = total / double(runs);
    State.counters["rows_per_s"] = double(Rows) / seconds;
    State.counters["capi_rows_per_s"] = double(Rows) / reference;
    State.counters["ratio_rate"] = reference / seconds;
    State.counters["rss_before_MiB"] = before;
    State.counters["rss_after_MiB"] = after;
}
BENCHMARK(BM_NextWalk1M)->Iterations(3)->Unit(benchmark::kMillisecond);

// --- Large BLOBs --------------------------------------------------------------------------

extern "C" char **environ;

// The peak resident memory of the shell reading every BLOB, as the shell's own process
// reports it once the rows are read: the resource use a parent collects would count
// the memory of the parent's copy the child was spawned from, not the shell's.
double DataSetBenchShellPeakMiB(const QString &File)
{
    QTemporaryFile report;
    if (!report.open())
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray file = File.toLocal8Bit();
    char shell[] = "sqlite3";
    char query[] = "select c from t";
    QByteArray peak = "/proc/$PPID/status > " + report.fileName().toLocal8Bit();
    peak.prepend(".system grep VmHWM ");
    char *argv[] = {shell, const_cast<char *>(file.constData()), query, peak.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return 0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return 0;
    // "VmHWM:\t  123456 kB"
    const QList<QByteArray> words = report.readAll().simplified().split(' ');
    return words.size() >= 2 ? words[1].toDouble() / 1024.0 : 0;
}

void BM_BlobBrowse(benchmark::State &State)
{
    const QString file = DataSetBenchBlobFile();
    TDLSQLiteDatabase &db = DataSetBenchConnection(file);
    double peak = 0;
    qint64 rows = 0;
    qint64 bytesHeld = 0;
    for (auto _ : State) {
        DataSetBenchResetPeak();
        TDLSQLDataSet ds;
        DataSetBenchOpen(ds, db, QStringLiteral("select * from t"));
        Jorv::System::TField *blob = ds.FieldByName(QStringLiteral("c"));
        rows = 0;
        bytesHeld = 0;
        while (!ds.Eof()) {
            // What a grid cell shows: whether there is a value, and what is held of it.
            benchmark::DoNotOptimize(blob->IsNull());
            QByteArray held;
            ds.GetRawFieldData(blob, held);
            bytesHeld += held.size();
            ++rows;
            ds.Next();
        }
        peak = BenchSupport::StatusMiB("VmHWM");
        ds.Close();
    }
    State.counters["rows"] = double(rows);
    State.counters["bytes_held"] = double(bytesHeld);
    State.counters["peak_rss_MiB"] = peak;
    State.counters["shell_peak_rss_MiB"] = DataSetBenchShellPeakMiB(file);
}
BENCHMARK(BM_BlobBrowse)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BlobLoadField(benchmark::State &State)
{
    TDLSQLiteDatabase &db = DataSetBenchConnection(DataSetBenchBlobFile());
    TDLSQLDataSet ds;
    DataSetBenchOpen(ds, db, QStringLiteral("select * from t"));
    ds.MoveBy(999);
    Jorv::System::TField *blob = ds.FieldByName(QStringLiteral("c"));
    const qint64 rowid = ds.Fields()[0]->AsLargeInt();
    qint64 bytes = 0;
    double total = 0;
    qint64 runs = 0;
    for (auto _ : State) {
        ds.DiscardData(blob);
        const auto start = Clock::now();
        ds.RequestFullData(blob);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        ++runs;
        QByteArray held;
        ds.GetRawFieldData(blob, held);
        bytes = held.size();
    }
    TSQLite3Driver &driver = *db.SQLite3Driver();
    const double reference = DataSetBenchMedianSeconds(200, [&] {
        sqlite3_stmt *stmt = nullptr;
        const QString sql = QStringLiteral("select length(c) from t where rowid = ?");
        driver.sqlite3_prepare16_v2(db.Handle(), sql.utf16(), -1, &stmt, nullptr);
        driver.sqlite3_bind_int64(stmt, 1, rowid);
        driver.sqlite3_step(stmt);
        benchmark::DoNotOptimize(driver.sqlite3_column_int64(stmt, 0));
        driver.sqlite3_finalize(stmt);
    });
    // length(c) is answered from the record header; reading the value itself is the
    // work the full-data request does.
    const double readReference = DataSetBenchMedianSeconds(20, [&] {
        sqlite3_stmt *stmt = nullptr;
        const QString sql = QStringLiteral("select c from t where rowid = ?");
        driver.sqlite3_prepare16_v2(db.Handle(), sql.utf16(), -1, &stmt, nullptr);
        driver.sqlite3_bind_int64(stmt, 1, rowid);
        driver.sqlite3_step(stmt);
        benchmark::DoNotOptimize(driver.sqlite3_column_blob(stmt, 0));
        benchmark::DoNotOptimize(driver.sqlite3_column_bytes(stmt, 0));
        driver.sqlite3_finalize(stmt);
    });
    State.counters["bytes"] = double(bytes);
    State.counters["loadfield_us"] = total / double(runs) * 1e6;
    State.counters["length_query_us"] = reference * 1e6;
    State.counters["read_query_us"] = readReference * 1e6;
    State.counters["ratio"] = total / double(runs) / reference;
    State.counters["read_ratio"] = total / double(runs) / readReference;
    ds.Close();
}
BENCHMARK(BM_BlobLoadField)->Unit(benchmark::kMicrosecond);

} // namespace
