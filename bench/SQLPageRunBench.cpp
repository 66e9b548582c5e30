// What the SQL page's run costs beside the sqlite3 shell running the same text:
//   - a WITH RECURSIVE sum of 50,000,000 steps, the page's one result statement
//     (opened in its dataset, as the grid would show it), beside one shell run, start-up
//     included;
//   - a script of 100,000 INSERTs in one transaction, beside "sqlite3 db < script.sql",
//     each run on a fresh copy of the same empty table.
// The page runs on the bundled library, the reference is Debian's shell; the ratios
// (page / shell) come from the medians of the repetitions.

#include "BenchSupport.h"
#include "Common/MetadataList.h"
#include "Common/QueryHistory.h"
#include "Common/SQLViewModel.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverHack.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

// Times the same SQL text through a page object and through a spawned sqlite3 process, reading the
// clock just before and after the run and handing the difference to the benchmark library. Both
// page benchmarks call SQLPageBenchStart first, which creates the application and loads the
// library once, and only then build a page over a new file. After the clock stops the run is
// checked by its result, its status text or its exit code, so one that did no work shows as an
// error and not as a fast time.
const QString SQLPageBenchSum = QStringLiteral(
    "with recursive c(x) as (select 1 union all select x + 1 from c limit 50000000) select sum(x) from c;");

QString SQLPageBenchFolder()
{
    const QString folder = BenchSupport::ExecutableFolder() + QStringLiteral("/sql-page-run");
    QDir().mkpath(folder);
    return folder;
}

QString SQLPageBenchInserts()
{
    // Built on the first call and kept, so both insert benchmarks send the same text; they fetch
    // it before their loops, which keeps the building out of the timing.
    static const QString script = [] {
        QString text = QStringLiteral("begin;\n");
        for (int i = 1; i <= 100000; ++i)
            text += QStringLiteral("insert into t values(%1, 'row %1');\n").arg(i);
        text += QStringLiteral("commit;\n");
        return text;
    }();
    return script;
}

void SQLPageBenchStart()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static and not locals of one call.
    static int argc = 1;
    static char arg0[] = "SQLPageRunBench";
    static char *argv[] = {arg0, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
    static const bool loaded = [] {
        Jorv::SQLite3::SQLite3DriverList().SetDriverClass(&Jorv::SQLite3::TSQLite3DriverHackExtensions::Create);
        // The macro is a string literal joined to the slash at compile time. cleanPath then folds
        // the dots: "/a/bench" with "../lib/x" becomes "/a/lib/x".
        const QString library = QDir::cleanPath(BenchSupport::ExecutableFolder() + QStringLiteral("/" BUNDLED_SQLITE_PATH));
        return Jorv::SQLite3::SQLite3Driver().sqlite3drv_load_library(library);
    }();
    if (!loaded) {
        std::fprintf(stderr, "cannot load the bundled library\n");
        std::exit(1);
    }
    // The history file is no part of what is measured.
    Stelvane::SetQueryHistoryEnabled(false);
    Stelvane::SQLPageInteraction().MainWindowActive = [] { return false; };
}

// A fresh file with the empty table.
QString SQLPageBenchEmptyFile(const char *name)
{
    const QString file = SQLPageBenchFolder() + QLatin1Char('/') + QLatin1String(name);
    // Without the removal a file left by an earlier run would make "create table t" fail and keep
    // its old rows.
    QFile::remove(file);
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {file, QStringLiteral("create table t(id integer, name text);")});
    // -1 waits without a limit, where the default would give up after 30 seconds.
    shell.waitForFinished(-1);
    return file;
}

// One shell run with the text on its input; false when it failed.
bool SQLPageBenchShell(const QString &file, const QString &text, QByteArray *output = nullptr)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {file});
    shell.write(text.toUtf8());
    // The shell reads its input to the end before it exits; with the channel left open the wait
    // below would never return.
    shell.closeWriteChannel();
    // The wait is false when the shell could not be started, the exit status rules out a crash,
    // and the exit code rules out an error the shell reported.
    const bool ok = shell.waitForFinished(-1) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    // Trimmed of the newline the shell prints after a row, so a caller can compare with the bare
    // number.
    if (output)
        *output = shell.readAllStandardOutput().trimmed();
    return ok;
}

double g_pageSumSeconds = 0;
double g_shellSumSeconds = 0;
double g_pageInsertSeconds = 0;
double g_shellInsertSeconds = 0;

// An open database with a page on it. The list is declared before the page, so it is constructed
// first and destroyed last: the page is gone before the list that supplied its metadata.
struct TSQLPageBenchPage
{
    explicit TSQLPageBenchPage(const QString &file)
    {
        QStringList failures;
        list.OpenDatabase(file, QStringLiteral("bench"), false, {}, failures);
        page.SetMetadata(list.CurrentMetadata());
    }
    Stelvane::TMetadataList list;
    Stelvane::TStelvaneSQLViewModel page;
};

void BM_PageRecursiveSum(benchmark::State &State)
{
    SQLPageBenchStart();
    TSQLPageBenchPage bench(SQLPageBenchEmptyFile("sum.db"));
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        bench.page.RunScript(SQLPageBenchSum);
        const auto stop = std::chrono::steady_clock::now();
        // Read after the clock has stopped, so fetching the value as text is not part of the
        // measured run.
        const QString sum = bench.page.DataSet()->Fields()[0]->AsString();
        // The sum of 1 to n is n(n + 1) / 2: 50,000,000 * 50,000,001 / 2 = 1,250,000,025,000,000.
        if (sum != QLatin1String("1250000025000000"))
            State.SkipWithError("wrong sum");
        g_pageSumSeconds = std::chrono::duration<double>(stop - start).count();
        State.SetIterationTime(g_pageSumSeconds);
    }
}

void BM_ShellRecursiveSum(benchmark::State &State)
{
    const QString file = SQLPageBenchEmptyFile("sum-shell.db");
    for (auto _ : State) {
        QByteArray output;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = SQLPageBenchShell(file, SQLPageBenchSum, &output);
        const auto stop = std::chrono::steady_clock::now();
        if (!ok || output != "1250000025000000")
            State.SkipWithError("the sqlite3 shell failed");
        g_shellSumSeconds = std::chrono::duration<double>(stop - start).count();
        State.SetIterationTime(g_shellSumSeconds);
    }
}

void BM_PageInsertScript(benchmark::State &State)
{
    SQLPageBenchStart();
    const QString script = SQLPageBenchInserts();
    for (auto _ : State) {
        // The reported time is the one given to SetIterationTime; the pauses keep making the file
        // and the page out of the CPU time shown beside it.
        State.PauseTiming();
        auto bench = std::make_unique<TSQLPageBenchPage>(SQLPageBenchEmptyFile("inserts.db"));
        State.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        bench->page.RunScript(script);
        const auto stop = std::chrono::steady_clock::now();
        // Compared as a whole text, so a change to the wording of the status fails this benchmark
        // just as a missing row does.
        if (bench->page.RowsAffectedStatus() != QLatin1String("100000 rows affected, 100000 total"))
            State.SkipWithError(qPrintable(bench->page.RowsAffectedStatus()));
        g_pageInsertSeconds = std::chrono::duration<double>(stop - start).count();
        State.SetIterationTime(g_pageInsertSeconds);
        State.PauseTiming();
        // Freed here while the timing is paused; left to the end of the loop body, the page would
        // be torn down after ResumeTiming.
        bench.reset();
        State.ResumeTiming();
    }
}

void BM_ShellInsertScript(benchmark::State &State)
{
    const QString script = SQLPageBenchInserts();
    for (auto _ : State) {
        State.PauseTiming();
        // A new file for each iteration, or the rows of the earlier ones would stay in the table
        // and the runs would not start alike.
        const QString file = SQLPageBenchEmptyFile("inserts-shell.db");
        State.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // No output is asked for, since the inserts return no rows; the exit of the shell alone
        // decides.
        const bool ok = SQLPageBenchShell(file, script);
        const auto stop = std::chrono::steady_clock::now();
        if (!ok)
            State.SkipWithError("the sqlite3 shell failed");
        g_shellInsertSeconds = std::chrono::duration<double>(stop - start).count();
        State.SetIterationTime(g_shellInsertSeconds);
    }
}

} // namespace

// UseManualTime reports what SetIterationTime was given, and Iterations(1) stops the library from
// choosing a count of its own. Each repetition calls the function again and so starts from a new
// file.
BENCHMARK(BM_PageRecursiveSum)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellRecursiveSum)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageInsertScript)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellInsertScript)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
