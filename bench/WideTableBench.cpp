// What opening a table of 1,999 columns costs, beside the sqlite3 shell showing the
// same window, in the same run: a fresh connection opens the file, the SQL dataset
// opens "select * from t" with its key analysis and loads the first 512-row window
// ("dataset_ms"), and the shell runs "select * from t limit 512" on the file, its
// output thrown away ("shell_ms"); "ratio" is dataset time / shell time, each the
// median of the runs of one iteration.
//
// The file is made once by the sqlite3 shell in a folder below the temporary folder.

#include "BenchSupport.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <vector>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

extern "C" char **environ;

namespace {

using namespace Jorv::SQLite3;
using WideClock = std::chrono::steady_clock;

constexpr int WideColumns = 1999;
constexpr int WideRows = 600;

TSQLite3Driver &WideBenchDriver()
{
    static TSQLite3Driver &driver = []() -> TSQLite3Driver & {
        BenchSupport::StartApplication("WideTableBench");
        Jorv::Data::RegisterDataSetFieldClasses();
        return BenchSupport::BundledDriver();
    }();
    return driver;
}

QString WideBenchFile()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-widetable-bench");
    QDir().mkpath(folder);
    QStringList columns;
    QStringList values;
    for (int i = 1; i <= WideColumns; ++i) {
        columns << QStringLiteral("c%1").arg(i);
        values << QStringLiteral("x + %1").arg(i);
    }
    return BenchSupport::MadeByShell(
        folder + QStringLiteral("/wide-1999-v1.db"),
        QStringLiteral("create table t(%1);"
                       "with recursive n(x) as (select 1 union all select x + 1 from n where x < %2)"
                       " insert into t select %3 from n;")
            .arg(columns.join(QStringLiteral(", ")))
            .arg(WideRows)
            .arg(values.join(QStringLiteral(", "))));
}

double WideBenchSeconds(WideClock::time_point Start)
{
    return std::chrono::duration<double>(WideClock::now() - Start).count();
}

double WideBenchDatasetSeconds(const QString &File)
{
    const auto start = WideClock::now();
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&WideBenchDriver());
    db.SetFileName(File);
    db.Open();
    {
        TDLSQLDataSet ds;
        ds.SetDatabase(&db);
        ds.SetSQLStr(QStringLiteral("select * from t"));
        ds.Open();
        benchmark::DoNotOptimize(ds.Fields()[WideColumns - 1]->AsString());
    }
    db.Close();
    return WideBenchSeconds(start);
}

double WideBenchShellSeconds(const QString &File)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray file = File.toLocal8Bit();
    char shell[] = "sqlite3";
    char query[] = "select * from t limit 512";
    char *argv[] = {shell, const_cast<char *>(file.constData()), query, nullptr};
    const auto start = WideClock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return 0;
    return WideBenchSeconds(start);
}

double WideBenchMedian(std::vector<double> Times)
{
    std::sort(Times.begin(), Times.end());
    return Times.empty() ? 0 : Times[Times.size() / 2];
}

void BM_WideTableFirstWindow(benchmark::State &State)
{
    const QString file = WideBenchFile();
    WideBenchDatasetSeconds(file); // the file in the page cache for both
    std::vector<double> dataset;
    std::vector<double> shell;
    for (auto _ : State) {
        dataset.push_back(WideBenchDatasetSeconds(file));
        shell.push_back(WideBenchShellSeconds(file));
    }
    const double datasetTime = WideBenchMedian(dataset);
    const double shellTime = WideBenchMedian(shell);
    State.counters["dataset_ms"] = datasetTime * 1000;
    State.counters["shell_ms"] = shellTime * 1000;
    State.counters["ratio"] = shellTime > 0 ? datasetTime / shellTime : 0;
}
BENCHMARK(BM_WideTableFirstWindow)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
