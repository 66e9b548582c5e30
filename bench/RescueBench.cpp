// The repair and recover engines on a 1,000,000-row database, beside the sqlite3
// shell doing the same work in the same run:
// - the repair into a new file, beside  sqlite3 src.db .dump | sqlite3 new.db;
// - the recovery into a new file, beside the 3.52 shell's
//   sqlite3-352 src.db .recover | sqlite3-352 new.db.
//
// One run each, pinned:
//   taskset -c 2,3 build/bench/RescueBench
// (the fixture, about 110 MB, is made once in the temporary folder and kept).

#include "BenchSupport.h"
#include "Data/SQLite3/Recover.h"
#include "Data/SQLite3/Repair.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

using namespace Jorv::SQLite3;

namespace {

QString BenchFolder()
{
    BenchSupport::StartApplication("RescueBench");
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-rescue-bench");
    QDir().mkpath(folder);
    return folder;
}

QString SourceFile()
{
    // 900,000 rows in t and 100,000 in u make the million. The keys of t are even, 2 to 1,800,000,
    // so they have gaps; u.a takes 977 values, each about 102 times, so its index is full of
    // duplicates. The file is kept between runs, so a changed script needs a new name.
    return BenchSupport::MadeByShell(
        BenchFolder() + QStringLiteral("/rows-1m-v1.db"),
        QStringLiteral("create table t(i integer primary key, r real, s text, b blob);"
                       "create table u(a, b); create index u_a on u(a);"
                       "with recursive c(k) as (select 1 union all select k + 1 from c where k < 900000)"
                       " insert into t select k * 2, k * 0.25, 'row ' || k, randomblob(8) from c;"
                       "with recursive c(k) as (select 1 union all select k + 1 from c where k < 100000)"
                       " insert into u select k % 977, printf('%020d', k) from c;"));
}

// The four benchmarks share this one name: each call deletes the previous result, so a run starts
// with no destination file.
QString NewFile()
{
    const QString name = BenchFolder() + QStringLiteral("/new.db");
    QFile::remove(name);
    return name;
}

void ShellPipe(const QString &Shell, const QString &Command, const QString &Source, const QString &Dest)
{
    QProcess pipe;
    // bash takes the arguments after the script as $0, $1 and $2, so the shell's path and both
    // file names may contain spaces. Only Command is pasted into the script: ".dump" gives "$0"
    // "$1" .dump | "$0" "$2", with the same shell at both ends.
    pipe.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" %1 | \"$0\" \"$2\"").arg(Command),
                                        Shell, Source, Dest});
    pipe.waitForFinished(-1);
}

QString Shell352()
{
    // The macro is joined to "/" by the preprocessor, so it must be a string literal, with a path
    // relative to the benchmark's folder.
    return QDir::cleanPath(BenchSupport::ExecutableFolder() + QStringLiteral("/" SQLITE_SHELL_352_PATH));
}

void BM_RepairToNewFile(benchmark::State &State)
{
    // Fetched before the loop, so making the fixture on a first run is not timed.
    const QString source = SourceFile();
    for (auto _ : State) {
        State.PauseTiming();
        const QString dest = NewFile();
        State.ResumeTiming();
        TSQLiteRepair engine;
        engine.SetOnTotal([](qint64) {});
        engine.SetPreserveRowID(true);
        engine.SQLiteRepair(&BenchSupport::BundledDriver(), source, dest, {}, false);
        // A run that drops rows or objects does less work, so it is reported as an error instead
        // of a time.
        if (engine.SkippedRecords() != 0 || engine.FailedObjects() != 0)
            State.SkipWithError("the repair lost something");
    }
}
BENCHMARK(BM_RepairToNewFile)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ShellDumpIntoNewFile(benchmark::State &State)
{
    const QString source = SourceFile();
    for (auto _ : State) {
        State.PauseTiming();
        const QString dest = NewFile();
        State.ResumeTiming();
        // The work is done in child processes, so compare wall time: the CPU column covers only
        // this process. Starting bash and both shells is included.
        ShellPipe(QStringLiteral("sqlite3"), QStringLiteral(".dump"), source, dest);
    }
}
BENCHMARK(BM_ShellDumpIntoNewFile)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecoverToNewFile(benchmark::State &State)
{
    const QString source = SourceFile();
    for (auto _ : State) {
        State.PauseTiming();
        const QString dest = NewFile();
        State.ResumeTiming();
        TSQLiteRecover engine;
        engine.SetOnTotal([](qint64) {});
        engine.SQLiteRecover(&BenchSupport::BundledDriver(), source, dest, {}, false);
        if (engine.Failed() != 0 || !engine.ErrorMessage().isEmpty())
            State.SkipWithError("the recovery failed");
    }
}
BENCHMARK(BM_RecoverToNewFile)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Shell352RecoverIntoNewFile(benchmark::State &State)
{
    const QString source = SourceFile();
    for (auto _ : State) {
        State.PauseTiming();
        const QString dest = NewFile();
        State.ResumeTiming();
        ShellPipe(Shell352(), QStringLiteral(".recover"), source, dest);
    }
}
BENCHMARK(BM_Shell352RecoverIntoNewFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
