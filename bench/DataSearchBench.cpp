// The grid data search and the BEGIN test of script files, each beside a tool doing the
// same scan, in the same run:
//
//   find next over 1,000,000 rows whose only hit is near the end (row 999,990), from the
//     first record, through an SQL dataset of the bundled library, beside the sqlite3
//     shell running "select rowid from t where c like '%x%'" on the same file;
//   SQLFileContainsBegin on a dump of about 500 MB without a BEGIN (the whole file is
//     read), beside "grep -c '^BEGIN' file"; and the same chunked scan split only, with
//     the statements classified by the parser, and by their first keyword, which tells
//     what each part costs.
//
// Run with --benchmark_repetitions=5; the files are made once below the temporary folder.

#include "BenchSupport.h"
#include "Common/Tools.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "ObjectEditor/Controls/DataSearch.h"
#include "System/Platform/TextEncoding.h"
#include "System/TextBuffers.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>

namespace {

QString dataSearchBenchFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-datasearch-bench");
    QDir().mkpath(folder);
    return folder;
}

QString millionRows()
{
    return BenchSupport::MadeByShell(
        dataSearchBenchFolder() + QStringLiteral("/rows-1m-v1.db"),
        QStringLiteral("create table t(c text, d integer);"
                       "with recursive k(i) as (select 1 union all select i+1 from k where i<1000000) "
                       "insert into t select case when i=999990 then 'the x row' else 'row '||i end, i from k;"));
}

QString bigDump()
{
    const QString path = dataSearchBenchFolder() + QStringLiteral("/dump-500mb-v1.sql");
    if (QFileInfo::exists(path))
        return path;
    const QString db = BenchSupport::MadeByShell(
        dataSearchBenchFolder() + QStringLiteral("/dump-source-v1.db"),
        QStringLiteral("create table t(id integer primary key, c text, n real);"
                       "with recursive k(i) as (select 1 union all select i+1 from k where i<6500000) "
                       "insert into t select i, printf('row %08d with a little text', i), i*0.25 from k;"));
    std::fprintf(stderr, "dumping %s without its BEGIN...\n", qPrintable(db));
    const QString command = QStringLiteral("sqlite3 '%1' .dump | sed '/^BEGIN/d' > '%2.partial' && mv '%2.partial' '%2'")
                                .arg(db, path);
    if (std::system(command.toUtf8().constData()) != 0)
        std::exit(1);
    return path;
}

void runShell(benchmark::State &state, const QString &command)
{
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command + QStringLiteral(" > /dev/null")});
        shell.waitForFinished(-1);
        if (shell.exitCode() > 1)
            state.SkipWithError("the shell command failed");
    }
}

void BM_DataSearchFindNext(benchmark::State &state)
{
    BenchSupport::StartApplication("DataSearchBench");
    Jorv::Data::RegisterDataSetFieldClasses();
    Jorv::SQLite3::TDLSQLiteDatabase database;
    database.SetSQLite3Driver(&BenchSupport::BundledDriver());
    database.SetFileName(millionRows());
    database.Open();
    Jorv::SQLite3::TDLSQLDataSet dataSet;
    dataSet.SetDatabase(&database);
    dataSet.SetSQLStr(QStringLiteral("select rowid, c, d from t"));
    dataSet.Open();
    Jorv::Controls::TDataSearch search;
    search.SearchOptions.gsSearchText = QStringLiteral("x");
    search.SearchOptions.gsFieldsText = QStringLiteral("c");
    for (auto _ : state) {
        if (!search.FieldSearch(&dataSet, nullptr, nullptr, search.SearchOptions.gsFieldsText, false, false))
            state.SkipWithError("no hit");
    }
    state.counters["rowid"] = dataSet.Fields()[0]->AsString().toDouble();
    dataSet.Close();
}
BENCHMARK(BM_DataSearchFindNext)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellLikeScan(benchmark::State &state)
{
    runShell(state, QStringLiteral("sqlite3 '%1' \"select rowid from t where c like '%x%'\"").arg(millionRows()));
}
BENCHMARK(BM_ShellLikeScan)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SQLFileContainsBegin(benchmark::State &state)
{
    BenchSupport::StartApplication("DataSearchBench");
    const QString dump = bigDump();
    for (auto _ : state)
        if (Stelvane::SQLFileContainsBegin(dump, Jorv::System::TEncoding::UTF8()))
            state.SkipWithError("the dump has no BEGIN");
    state.counters["MB"] = double(QFileInfo(dump).size()) / 1e6;
}
BENCHMARK(BM_SQLFileContainsBegin)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same chunked scan as SQLFileContainsBegin, with Classify in place of its own test
// of each statement: null splits only. Tells what the classification costs.
bool scanDump(const QString &path, bool (*Classify)(const QString &))
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    Jorv::System::TStringBuffer reader(file, Jorv::System::TEncoding::UTF8());
    QString chunk(262144, QChar());
    QString pending;
    QStringList statements;
    for (int read; (read = reader.ReadBuffer(chunk)) > 0;) {
        pending += QStringView(chunk).left(read);
        Jorv::SQLite3::SplitSQLScript(pending, statements);
        for (qsizetype i = 0; i + 1 < statements.size(); ++i)
            if (Classify && Classify(statements.at(i)))
                return true;
        pending = statements.isEmpty() ? QString() : statements.constLast();
    }
    return Classify && !pending.isEmpty() && Classify(pending);
}

void BM_ScanSplitOnly(benchmark::State &state)
{
    const QString dump = bigDump();
    for (auto _ : state)
        benchmark::DoNotOptimize(scanDump(dump, nullptr));
}
BENCHMARK(BM_ScanSplitOnly)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanByFirstKeyword(benchmark::State &state)
{
    const QString dump = bigDump();
    for (auto _ : state)
        if (scanDump(dump, &Stelvane::IsBeginStatementByKeyword))
            state.SkipWithError("the dump has no BEGIN");
}
BENCHMARK(BM_ScanByFirstKeyword)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanByParser(benchmark::State &state)
{
    const QString dump = bigDump();
    for (auto _ : state)
        if (scanDump(dump, &Stelvane::IsBeginStatementParsed))
            state.SkipWithError("the dump has no BEGIN");
}
BENCHMARK(BM_ScanByParser)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepBegin(benchmark::State &state)
{
    runShell(state, QStringLiteral("grep -c '^BEGIN' '%1'").arg(bigDump()));
}
BENCHMARK(BM_GrepBegin)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
