// The SQL dataset's background count of a 10,000,000-row table, side by side with the
// sqlite3 shell counting the same statement on the same file in the same run:
//
//   the dataset opens "select * from big" (its first window), and its count thread
//   counts "select count(*) from (select * from big)" and delivers to the main thread;
//   beside `sqlite3 big.db "select count(*) from (select * from big)"` as a child.
//
// While the count runs the main thread runs its event loop with a 10 ms timer; the
// worst lateness of that timer is the WorstTimerLatenessMs counter, and Stalled is 1
// when it went over 50 ms. DataSetMs, CliMs and the ratio DataSetPerCli are averages
// over the iterations. The file is made once by the sqlite3 shell into the benchmark's
// folder and reused by later runs.

#include "BenchSupport.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;

constexpr int CountBenchRows = 10000000;
constexpr int CountBenchTimerMs = 10;
constexpr double CountBenchStallMs = 50;

// The queued deliveries and the timer need an application object.
void CountBenchApplication()
{
    static const bool started = [] {
        BenchSupport::StartApplication("SQLDataSetCountBench");
        Jorv::Data::RegisterDataSetFieldClasses();
        return true;
    }();
    (void)started;
}

const QString &CountBenchFile()
{
    static const QString file = BenchSupport::MadeByShell(
        BenchSupport::ExecutableFolder() + QStringLiteral("/count-bench-10m-v1.db"),
        QStringLiteral("create table big(id integer primary key, a text, b real);"
                       "insert into big select value, 'row ' || value,"
                       " value * 0.5 from generate_series(1, %1);")
            .arg(CountBenchRows));
    return file;
}

// Ends the event loop when the count arrives.
class TCountBenchListener : public QObject
{
public:
    explicit TCountBenchListener(QEventLoop &Loop) : FLoop(Loop) {}
    void Changed(Jorv::System::TDataSet *) { FLoop.quit(); }

private:
    QEventLoop &FLoop;
};

double CountBenchCliMs(int &Count)
{
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"),
                {CountBenchFile(), QStringLiteral("select count(*) from (select * from big)")});
    shell.waitForFinished(-1);
    const double ms = clock.nsecsElapsed() / 1e6;
    Count = QString::fromUtf8(shell.readAllStandardOutput()).trimmed().toInt();
    return ms;
}

void BM_BackgroundCountBesideCli(benchmark::State &state)
{
    CountBenchApplication();
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&BenchSupport::BundledDriver());
    db.SetFileName(CountBenchFile());
    db.Open();

    double dataSetMs = 0;
    double cliMs = 0;
    double worstLatenessMs = 0;
    int iterations = 0;
    for (auto _ : state) {
        QEventLoop loop;
        TCountBenchListener listener(loop);
        TDLSQLDataSet ds;
        ds.SetDatabase(&db);
        ds.SetSQLStr(QStringLiteral("select * from big"));
        ds.SetOnRecordCountChanged(
            Jorv::System::TDataSetNotifyEvent(&listener, &TCountBenchListener::Changed));

        QElapsedTimer clock;
        clock.start();
        ds.Open();
        QElapsedTimer sinceTick;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            worstLatenessMs = std::max(worstLatenessMs, sinceTick.nsecsElapsed() / 1e6 - CountBenchTimerMs);
            sinceTick.restart();
        });
        timer.start(CountBenchTimerMs);
        sinceTick.start();
        if (!ds.ValidRecordCount())
            loop.exec();
        timer.stop();
        const double ms = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        if (ds.LastRecNo() != CountBenchRows) {
            state.SkipWithError("the dataset counted another number of rows");
            break;
        }

        int cliCount = 0;
        cliMs += CountBenchCliMs(cliCount);
        if (cliCount != CountBenchRows) {
            state.SkipWithError("the sqlite3 shell counted another number of rows");
            break;
        }
        dataSetMs += ms;
        ++iterations;
    }
    if (iterations == 0)
        return;
    state.counters["DataSetMs"] = dataSetMs / iterations;
    state.counters["CliMs"] = cliMs / iterations;
    state.counters["DataSetPerCli"] = dataSetMs / cliMs;
    state.counters["WorstTimerLatenessMs"] = worstLatenessMs;
    state.counters["Stalled"] = worstLatenessMs > CountBenchStallMs ? 1 : 0;
}
BENCHMARK(BM_BackgroundCountBesideCli)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
