// XLSX and ODS export of a million rows (id integer primary key, a text, b real, c blob;
// BLOBs written as hex) from a query into a file, beside the sqlite3 shell writing the
// same rows as CSV ("sqlite3 -csv t.db 'select * from t' > out.csv"). Each run reports
// the process's peak resident size before and after the export (VmHWM, MB).
//
// Run pinned, three repetitions, and compare the medians:
//   taskset -c 2,3 build/bench/SpreadsheetExportBench --benchmark_repetitions=3

#include "BenchSupport.h"
#include "Data/ExportODS.h"
#include "Data/ExportXLSX.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Query.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Jorv::Data;
using namespace Jorv::SQLite3;

namespace {

QString SpreadsheetBenchFile()
{
    BenchSupport::StartApplication("SpreadsheetExportBench");
    RegisterDataSetFieldClasses();
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-export-bench");
    QDir().mkpath(folder);
    return BenchSupport::MadeByShell(
        folder + QStringLiteral("/spreadsheet-1m-v1.db"),
        QStringLiteral("create table t(id integer primary key, a text, b real, c blob);"
                       "with recursive k(n) as (select 1 union all select n + 1 from k where n < 1000000)"
                       " insert into t select n, 'row ' || n, n * 0.25, randomblob(8) from k;"));
}

// The process's peak resident size so far, in MB.
double PeakResidentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

void SpreadsheetBenchOurs(benchmark::State &State, const std::function<std::unique_ptr<TDataSetExporter>()> &Make,
                          const char *Name)
{
    const QString file = SpreadsheetBenchFile();
    const QString out = QDir::tempPath() + QStringLiteral("/stelvane-export-bench/") + QString::fromLatin1(Name);
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&BenchSupport::BundledDriver());
    db.SetFileName(file);
    db.Open();
    for (auto _ : State) {
        TDLQuery query;
        query.SetDatabase(&db);
        query.SetSQLText(QStringLiteral("select * from t"));
        query.Open();
        State.counters["peak_before_MB"] = PeakResidentMB();
        std::unique_ptr<TDataSetExporter> exporter = Make();
        exporter->SetDataSet(&query);
        exporter->SetIncludeBlobs(true);
        exporter->Export(out);
        State.counters["peak_after_MB"] = PeakResidentMB();
    }
}

void BM_XlsxExport1M(benchmark::State &State)
{
    SpreadsheetBenchOurs(State, [] { return std::make_unique<TXLSXExporter>(); }, "ours.xlsx");
}

void BM_OdsExport1M(benchmark::State &State)
{
    SpreadsheetBenchOurs(State, [] { return std::make_unique<TODSExporter>(); }, "ours.ods");
}

void BM_ShellCsv1M(benchmark::State &State)
{
    const QString file = SpreadsheetBenchFile();
    const QString out = QDir::tempPath() + QStringLiteral("/stelvane-export-bench/shell-spreadsheet.csv");
    for (auto _ : State) {
        QProcess shell;
        shell.setStandardOutputFile(out);
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), file, QStringLiteral("select * from t")});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            State.SkipWithError("the sqlite3 shell failed");
    }
}

} // namespace

BENCHMARK(BM_ShellCsv1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XlsxExport1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OdsExport1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
