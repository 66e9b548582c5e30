// Loading a large query history beside jq reading the same file: both parse every
// line of 100,000 lines of about 1 KB; the ratio is the store's time over jq's.

#include "BenchSupport.h"

#include "Common/QueryHistory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// Built on the first call and kept in a static. A non-empty file from an earlier run is taken as
// it is, so a change to the entries below shows only once the old file is deleted.
QString QueryHistoryBenchFile()
{
    static const QString file = [] {
        const QString name = QDir(BenchSupport::ExecutableFolder())
                                 .filePath(QStringLiteral("QueryHistoryBench.jsonl"));
        if (QFileInfo(name).size() > 0)
            return name;
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        Stelvane::TQueryHistoryEntry entry;
        entry.Database = QStringLiteral("shop");
        entry.FileName = QStringLiteral("/home/user/data/shop.db");
        entry.DurationMs = 17;
        for (int i = 0; i < 100000; ++i) {
            // Each entry lies 1/86400 after the one before, so times rise strictly, from 46000 to
            // about 46001.16.
            entry.Time = 46000 + i / 86400.0;
            // The number makes each text different; the 900 filler characters bring a line to
            // about 1 KB.
            entry.SQL = QStringLiteral("select %1, ").arg(i)
                        + QString(900, u'x') + QStringLiteral(" from \"orders\" where id = ?");
            out.write(entry.ToJSON().toLatin1() + '\n');
        }
        return name;
    }();
    return file;
}

double QueryHistoryJqMs()
{
    QElapsedTimer clock;
    clock.start();
    QProcess jq;
    // Output goes to the null device, so the figure holds jq's start-up, parsing and formatting,
    // but no reading of its output here.
    jq.setStandardOutputFile(QProcess::nullDevice());
    jq.start(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("."), QueryHistoryBenchFile()});
    jq.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e6;
}

void BM_LoadHistoryBesideJq(benchmark::State &state)
{
    const QString file = QueryHistoryBenchFile();
    double storeMs = 0;
    double jqMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Stelvane::TQueryHistory history(file, 100000);
        history.Load();
        benchmark::DoNotOptimize(history.Count());
        storeMs += clock.nsecsElapsed() / 1e6;
        // Keeps jq's run out of the benchmark's own time; the history is destroyed after timing
        // resumes, so its destructor counts there but not in storeMs.
        state.PauseTiming();
        jqMs += QueryHistoryJqMs();
        state.ResumeTiming();
    }
    state.counters["store_ms"] = storeMs / double(state.iterations());
    state.counters["jq_ms"] = jqMs / double(state.iterations());
    state.counters["ratio"] = storeMs / jqMs;
}
BENCHMARK(BM_LoadHistoryBesideJq)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
