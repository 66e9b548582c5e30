// What the schema tree's row counts cost through the application connection's four
// query queues: "select count(*) from tN" for 500 tables of 10,000 rows each, handed
// to the pool at once and timed until the last completion has come back to the main
// thread; beside one run of the sqlite3 shell over the same 500 counts of the same
// file, start-up included. The ratio (pool / shell) is printed at the end.
//
// The file is made once by the sqlite3 shell into the benchmark's folder and reused by
// later runs.

#include "BenchSupport.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/QueryQueue.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QProcess>

#include <chrono>
#include <cstdio>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;

constexpr int QueueBenchTables = 500;
constexpr int QueueBenchRows = 10000;

QString QueueBenchCounts()
{
    QString sql;
    for (int i = 1; i <= QueueBenchTables; ++i)
        sql += QStringLiteral("select count(*) from t%1;\n").arg(i);
    return sql;
}

const QString &QueueBenchFile()
{
    static const QString file = [] {
        QString sql = QStringLiteral("begin;\n");
        for (int i = 1; i <= QueueBenchTables; ++i)
            sql += QStringLiteral("create table t%1(id integer primary key, a text);\n"
                                  "insert into t%1 select value, 'row ' || value from generate_series(1, %2);\n")
                       .arg(i)
                       .arg(QueueBenchRows);
        sql += QStringLiteral("commit;\n");
        return BenchSupport::MadeByShell(
            BenchSupport::ExecutableFolder() + QStringLiteral("/queue-bench-500x10k-v1.db"), sql);
    }();
    return file;
}

TDLSQLiteDatabaseExt &QueueBenchConnection()
{
    static TDLSQLiteDatabaseExt *db = [] {
        BenchSupport::StartApplication("QueryQueueBench");
        auto *opened = new TDLSQLiteDatabaseExt();
        opened->SetSQLite3Driver(&BenchSupport::BundledDriver());
        opened->SetFileName(QueueBenchFile());
        opened->Open();
        return opened;
    }();
    return *db;
}

// Sums the counts as they come back and ends the wait with the last.
class TQueueBenchTally : public QObject
{
public:
    void Counted(QObject *Sender)
    {
        const auto *task = static_cast<TQueryTask *>(Sender);
        if (!task->Result().IsNull())
            Rows += task->Result().ToQVariant().toLongLong();
        if (++Completed == QueueBenchTables)
            Loop.quit();
    }

    QEventLoop Loop;
    int Completed = 0;
    qint64 Rows = 0;
};

double g_poolSeconds = 0;
double g_shellSeconds = 0;

void BM_PoolCounts500Tables(benchmark::State &State)
{
    TDLSQLiteDatabaseExt &db = QueueBenchConnection();
    double seconds = 0;
    for (auto _ : State) {
        TQueueBenchTally tally;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= QueueBenchTables; ++i)
            db.RunAsyncTask(new TQueryTask(QStringLiteral("select count(*) from t%1").arg(i),
                                           Jorv::System::TNotifyEvent(&tally, &TQueueBenchTally::Counted)),
                            false);
        tally.Loop.exec();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (tally.Rows != qint64(QueueBenchTables) * QueueBenchRows)
            State.SkipWithError("wrong total");
        State.counters["rows"] = double(tally.Rows);
    }
    State.counters["queues"] = db.QueryQueueThreads();
    g_poolSeconds = seconds / double(State.iterations());
}
BENCHMARK(BM_PoolCounts500Tables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ShellCounts500Tables(benchmark::State &State)
{
    const QString &file = QueueBenchFile();
    const QByteArray counts = QueueBenchCounts().toUtf8();
    double seconds = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {file});
        shell.write(counts);
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        qint64 rows = 0;
        for (const QByteArray &line : shell.readAllStandardOutput().split('\n'))
            rows += line.toLongLong();
        if (rows != qint64(QueueBenchTables) * QueueBenchRows)
            State.SkipWithError("wrong total");
        State.counters["rows"] = double(rows);
    }
    g_shellSeconds = seconds / double(State.iterations());
}
BENCHMARK(BM_ShellCounts500Tables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

struct TQueueBenchRatio
{
    ~TQueueBenchRatio()
    {
        if (g_poolSeconds > 0 && g_shellSeconds > 0)
            std::fprintf(stderr, "pool / shell: %.2f (pool %.1f ms, shell %.1f ms per 500 counts)\n",
                         g_poolSeconds / g_shellSeconds, g_poolSeconds * 1000, g_shellSeconds * 1000);
    }
} g_queueBenchRatio;

} // namespace
