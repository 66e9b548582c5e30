// The index advisor with a 100 % sample on a file of about 1 GB, side by side with the
// sqlite3 shell's `.expert --sample 100` on the same query and the same file, one run
// each:
//
//   TSQLiteIndexAdvisor::Analyze("select * from big where b = ? and c > ?") through
//   the bundled library, beside `sqlite3 big.db` reading ".expert --sample 100" and the
//   query as a child.
//
// AdvisorMs, CliMs and the ratio AdvisorPerCli are the counters; SameIndex is 1 when
// both suggested one index on the same columns. The file is made once by the sqlite3
// shell into the benchmark's folder and reused by later runs.

#include "BenchSupport.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/IndexAdvisor.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;

// About 1 GB: rows of three numbers and a 90-character text.
constexpr int AdvisorBenchRows = 9000000;
constexpr auto AdvisorBenchQuery = "select * from big where b = 17 and c > 500";

const QString &AdvisorBenchFile()
{
    static const QString file = BenchSupport::MadeByShell(
        BenchSupport::ExecutableFolder() + QStringLiteral("/advisor-bench-1g-v1.db"),
        QStringLiteral("create table big(id integer primary key, b int, c int, d text);"
                       "insert into big select value, value % 1000, value % 7919,"
                       " printf('%.90c', 'x') from generate_series(1, %1);")
            .arg(AdvisorBenchRows));
    return file;
}

// The column list of the one CREATE INDEX line in Text, or empty.
QString AdvisorBenchColumns(const QString &Text)
{
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("CREATE INDEX [^\\n]* ON big\\(([^)]*)\\)")).match(Text);
    return match.hasMatch() ? match.captured(1) : QString();
}

void BM_AnalyzeFullSampleBesideCli(benchmark::State &state)
{
    BenchSupport::StartApplication("IndexAdvisorBench");
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&BenchSupport::BundledDriver());
    db.SetFileName(AdvisorBenchFile());
    db.Open();

    double advisorMs = 0;
    double cliMs = 0;
    bool sameIndex = false;
    for (auto _ : state) {
        TSQLiteIndexAdvisor advisor(db);
        advisor.SetSamplePercent(100);
        QElapsedTimer clock;
        clock.start();
        advisor.Analyze(QString::fromLatin1(AdvisorBenchQuery));
        advisorMs = clock.nsecsElapsed() / 1e6;
        QStringList indexes;
        advisor.GetAllIndexes(indexes);

        state.PauseTiming();
        QProcess shell;
        clock.restart();
        shell.start(QStringLiteral("sqlite3"), {AdvisorBenchFile()});
        shell.write(QByteArray(".expert --sample 100\n") + AdvisorBenchQuery + ";\n");
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        cliMs = clock.nsecsElapsed() / 1e6;
        const QString shellColumns = AdvisorBenchColumns(QString::fromUtf8(shell.readAllStandardOutput()));
        sameIndex = indexes.size() == 1 && !shellColumns.isEmpty()
                    && AdvisorBenchColumns(indexes.first()) == shellColumns;
        state.ResumeTiming();
    }
    state.counters["AdvisorMs"] = advisorMs;
    state.counters["CliMs"] = cliMs;
    state.counters["AdvisorPerCli"] = cliMs > 0 ? advisorMs / cliMs : 0;
    state.counters["SameIndex"] = sameIndex ? 1 : 0;
}

BENCHMARK(BM_AnalyzeFullSampleBesideCli)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
