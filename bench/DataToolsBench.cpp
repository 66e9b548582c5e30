// A result of 200,000 rows and 10 columns rendered as text with the pages' limit at
// MaxTextSize 100 (100 MB, so nothing is cut), in the table layout and in the record
// layout, beside the sqlite3 shell writing the same rows as columns
// ("sqlite3 -column t.db 'select * from t' > /dev/null").
//
// Run pinned, five repetitions, and compare the medians:
//   taskset -c 2,3 build/bench/DataToolsBench --benchmark_repetitions=5

#include "BenchSupport.h"
#include "Common/DataTools.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 PageLimit = qint64(100) * 1048576;

QString DataToolsBenchFile()
{
    BenchSupport::StartApplication("DataToolsBench");
    Jorv::Data::RegisterDataSetFieldClasses();
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-datatools-bench");
    QDir().mkpath(folder);
    return BenchSupport::MadeByShell(
        folder + QStringLiteral("/rows-200k-v1.db"),
        QStringLiteral("create table t(i integer, r real, s text, n integer, d text, c text, q real, w text,"
                       " k integer, z text);"
                       "with recursive c(x) as (select 1 union all select x + 1 from c where x < 200000)"
                       " insert into t select x, x * 0.25, 'row ' || x, case when x % 7 = 0 then null else x % 1000 end,"
                       " date('2024-01-01', '+' || (x % 365) || ' days'), 'code-' || (x % 97), x / 3.0,"
                       " 'some words of text ' || x, -x, printf('%08d', x) from c;"));
}

void DataToolsBenchOurs(benchmark::State &State, bool ByRecords)
{
    const QString file = DataToolsBenchFile();
    Jorv::SQLite3::TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&BenchSupport::BundledDriver());
    db.SetFileName(file);
    db.Open();
    qsizetype lines = 0;
    for (auto _ : State) {
        Jorv::SQLite3::TDLSQLDataSet rows;
        rows.SetDatabase(&db);
        rows.SetSQLStr(QStringLiteral("select * from t"));
        rows.Open();
        QStringList list;
        Stelvane::DataSetToStrings(&rows, list, PageLimit, {}, ByRecords);
        lines = list.size();
        benchmark::DoNotOptimize(lines);
    }
    State.counters["lines"] = double(lines);
}

void BM_DataSetAsTextTable200k(benchmark::State &State) { DataToolsBenchOurs(State, false); }
void BM_DataSetAsTextRecords200k(benchmark::State &State) { DataToolsBenchOurs(State, true); }

void BM_ShellColumn200k(benchmark::State &State)
{
    const QString file = DataToolsBenchFile();
    for (auto _ : State) {
        QProcess shell;
        shell.setStandardOutputFile(QStringLiteral("/dev/null"));
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-column"), file, QStringLiteral("select * from t")});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            State.SkipWithError("the sqlite3 shell failed");
    }
}

} // namespace

BENCHMARK(BM_DataSetAsTextTable200k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DataSetAsTextRecords200k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellColumn200k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
