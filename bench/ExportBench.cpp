// CSV export of a million rows from a query into a file, beside the sqlite3 shell
// writing the same rows as CSV ("sqlite3 -csv t.db 'select * from t' > out.csv"); and
// again with a 16-byte BLOB column and BLOB contents left out, which asks SQLite
// whether each BLOB is JSONB, beside the shell selecting hex(b).
//
// Run pinned, five repetitions, and compare the medians:
//   taskset -c 2,3 build/bench/ExportBench --benchmark_repetitions=5

#include "BenchSupport.h"
#include "Data/Export.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Query.h"

#include <QDir>
#include <QProcess>

#include <benchmark/benchmark.h>

using namespace Jorv::Data;
using namespace Jorv::SQLite3;

namespace {

QString ExportBenchFile(bool Blobs)
{
    BenchSupport::StartApplication("ExportBench");
    RegisterDataSetFieldClasses();
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-export-bench");
    QDir().mkpath(folder);
    const QString blobColumn = Blobs ? QStringLiteral(", b blob") : QString();
    const QString blobValue = Blobs ? QStringLiteral(", randomblob(16)") : QString();
    return BenchSupport::MadeByShell(
        folder + (Blobs ? QStringLiteral("/rows-1m-blob-v1.db") : QStringLiteral("/rows-1m-v1.db")),
        QStringLiteral("create table t(i integer, r real, s text, q text, n text%1);"
                       "with recursive c(k) as (select 1 union all select k + 1 from c where k < 1000000)"
                       " insert into t select k, k * 0.25, 'row ' || k, 'a, \"quoted\" ' || k,"
                       " case when k % 3 = 0 then null else 'n' || k end%2 from c;")
            .arg(blobColumn, blobValue));
}

void ExportBenchOurs(benchmark::State &State, bool Blobs)
{
    const QString file = ExportBenchFile(Blobs);
    const QString out = QDir::tempPath() + QStringLiteral("/stelvane-export-bench/ours.csv");
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&BenchSupport::BundledDriver());
    db.SetFileName(file);
    db.Open();
    for (auto _ : State) {
        TDLQuery query;
        query.SetDatabase(&db);
        query.SetSQLText(QStringLiteral("select * from t"));
        query.Open();
        TCSVExporter csv;
        csv.SetDataSet(&query);
        csv.SetEncoding(&Jorv::System::TEncoding::UTF8());
        csv.SetIncludeBlobs(false);
        csv.Export(out);
    }
}

void ExportBenchShell(benchmark::State &State, bool Blobs)
{
    const QString file = ExportBenchFile(Blobs);
    const QString out = QDir::tempPath() + QStringLiteral("/stelvane-export-bench/shell.csv");
    const QString sql = Blobs ? QStringLiteral("select i, r, s, q, n, hex(b) from t")
                              : QStringLiteral("select * from t");
    for (auto _ : State) {
        QProcess shell;
        shell.setStandardOutputFile(out);
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), file, sql});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            State.SkipWithError("the sqlite3 shell failed");
    }
}

void BM_CsvExport1M(benchmark::State &State) { ExportBenchOurs(State, false); }
void BM_ShellCsv1M(benchmark::State &State) { ExportBenchShell(State, false); }
void BM_CsvExportBlobs1M(benchmark::State &State) { ExportBenchOurs(State, true); }
void BM_ShellCsvHex1M(benchmark::State &State) { ExportBenchShell(State, true); }

} // namespace

BENCHMARK(BM_CsvExport1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellCsv1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvExportBlobs1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellCsvHex1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
