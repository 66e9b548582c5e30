// What editing costs in the SQL dataset on a table of 1,000,000 rows: 1,000 posts of
// one changed column through "select * from t" (the hidden rowid key, the UPDATE by it
// and, with RefreshAfterPost, the re-read of the row), each followed by Next, in one
// transaction; beside the sqlite3 shell running the same 1,000 UPDATEs by rowid in one
// transaction as a child of this run. The dataset's run carries its time over the
// shell's as the counter "vs_cli".
//
// The file is made once by the sqlite3 shell into the benchmark's folder and reused.

#include "BenchSupport.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <benchmark/benchmark.h>

#include <QProcess>

#include <chrono>
#include <cstdio>
#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv;
using namespace Jorv::SQLite3;

constexpr int PostBenchPosts = 1000;

TSQLite3Driver &PostBenchDriver()
{
    static TSQLite3Driver &driver = [] () -> TSQLite3Driver & {
        TSQLite3Driver &loaded = BenchSupport::BundledDriver();
        Data::RegisterDataSetFieldClasses();
        return loaded;
    }();
    return driver;
}

bool PostBenchShell(const QString &File, const QString &Script)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {File});
    if (!shell.waitForStarted())
        return false;
    shell.write(Script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    if (shell.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", shell.readAllStandardError().constData());
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

const QString &PostBenchFile()
{
    static const QString file = BenchSupport::MadeByShell(
        BenchSupport::ExecutableFolder() + QStringLiteral("/post-bench-1m-v1.db"),
        QStringLiteral("create table t(id integer primary key, a text, b integer);"
                       "insert into t select value, 'row ' || value, value"
                       " from generate_series(1, 1000000);"));
    return file;
}

// The shell's time for the same work, for the dataset's ratio; 0 until it ran.
double PostBenchShellSeconds = 0;

void BM_CliUpdatesByRowid(benchmark::State &State)
{
    const QString file = PostBenchFile();
    int round = 0;
    for (auto _ : State) {
        State.PauseTiming();
        QString script = QStringLiteral("begin;\n");
        ++round;
        for (int row = 1; row <= PostBenchPosts; ++row)
            script += QStringLiteral("update t set b = %1 where rowid = %2;\n").arg(row * 7 + round).arg(row);
        script += QStringLiteral("commit;\n");
        State.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!PostBenchShell(file, script)) {
            State.SkipWithError("the sqlite3 shell failed");
            return;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        PostBenchShellSeconds = took.count();
    }
    State.counters["updates"] = PostBenchPosts;
}
BENCHMARK(BM_CliUpdatesByRowid)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DataSetPostsWithRefresh(benchmark::State &State)
{
    const QString file = PostBenchFile();
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&PostBenchDriver());
    db.SetFileName(file);
    db.Open();
    int round = 0;
    double seconds = 0;
    int runs = 0;
    for (auto _ : State) {
        State.PauseTiming();
        TDLSQLDataSet dataSet;
        dataSet.SetDatabase(&db);
        dataSet.SetRefreshAfterPost(true);
        dataSet.SetSQLStr(QStringLiteral("select * from t"));
        dataSet.Open();
        if (!dataSet.CannotModifyReason().isEmpty()) {
            State.SkipWithError(qPrintable(dataSet.CannotModifyReason()));
            return;
        }
        System::TField *b = dataSet.FieldByName(QStringLiteral("b"));
        ++round;
        State.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        db.BeginTransaction();
        for (int row = 1; row <= PostBenchPosts; ++row) {
            dataSet.Edit();
            b->SetAsLargeInt(row * 11 + round);
            dataSet.Post();
            dataSet.Next();
        }
        db.Commit();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        seconds += took.count();
        ++runs;
        State.PauseTiming();
        dataSet.Close();
        State.ResumeTiming();
    }
    State.counters["posts"] = PostBenchPosts;
    if (PostBenchShellSeconds > 0 && runs > 0)
        State.counters["vs_cli"] = seconds / runs / PostBenchShellSeconds;
    db.Close();
}
BENCHMARK(BM_DataSetPostsWithRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
