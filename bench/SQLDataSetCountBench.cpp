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

#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;

constexpr int CountBenchRows = 10000000;
constexpr int CountBenchTimerMs = 10;
constexpr double CountBenchStallMs = 50;

QString CountBenchFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

// The queued deliveries and the timer need an application object.
void CountBenchApplication()
{
    static int argc = 1;
    static char arg0[] = "SQLDataSetCountBench";
    static char *argv[] = {arg0, nullptr};
    static auto *app = [] {
        auto *made = new QCoreApplication(argc, argv);
        Jorv::Data::RegisterDataSetFieldClasses();
        return made;
    }();
    (void)app;
}

TSQLite3Driver &CountBenchDriver()
{
    static TSQLite3Driver *driver = [] {
        const QString library =
            QDir::cleanPath(CountBenchFolder() + QStringLiteral("/" BUNDLED_SQLITE_PATH));
        auto *loaded = new TSQLite3Driver();
        if (!loaded->sqlite3drv_load_library(library)) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(library));
            std::exit(1);
        }
        return loaded;
    }();
    return *driver;
}

const QString &CountBenchFile()
{
    static const QString file = [] {
        const QString path = CountBenchFolder() + QStringLiteral("/count-bench-10m-v1.db");
        if (QFileInfo::exists(path))
            return path;
        const QString partial = path + QStringLiteral(".partial");
        QFile::remove(partial);
        std::fprintf(stderr, "making %s with the sqlite3 shell...\n", qPrintable(path));
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"),
                    {partial, QStringLiteral("create table big(id integer primary key, a text, b real);"
                                             "insert into big select value, 'row ' || value,"
                                             " value * 0.5 from generate_series(1, %1);")
                                  .arg(CountBenchRows)});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0 || !QFile::rename(partial, path)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
            std::exit(1);
        }
        return path;
    }();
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
    db.SetSQLite3Driver(&CountBenchDriver());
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
