// The data page's refresh pass after one outside update, with the current row near
// rowid 4500 of 100,000, beside the sqlite3 shell reading the first 5000 rows of the
// same file (the rows the pass may look through to find the row again).

#include "BenchSupport.h"

#include "Common/DataViewModel.h"
#include "Common/MetadataList.h"
#include "Common/Settings.h"
#include "Data/DbCommon/BaseMetadata.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverHack.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Fields.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// QApplication keeps references to argc and argv, so they are static and live as long as it does.
// The static pointer makes a second call harmless: the object is created once and left in place
// until the process ends.
void DataPageBenchStartApplication()
{
    static int argc = 1;
    static char name[] = "DataPageRefreshBench";
    static char *argv[] = {name, nullptr};
    // Must come before the QApplication is constructed, since that is when the platform plugin is
    // chosen; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

QString DataPageBenchFile()
{
    // Row i holds 'v' followed by i, and i * 2, so row 4500 starts out as 'v4500' and 9000.
    return BenchSupport::MadeByShell(
        BenchSupport::ExecutableFolder() + QStringLiteral("/datapage-refresh-v1.db"),
        QStringLiteral("create table t(id integer primary key, b text, c integer);"
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)"
                       " insert into t select i, 'v' || i, i * 2 from n;"));
}

// The driver class is registered before the driver is first asked for, and the library is loaded
// if that has not happened yet, so calling this again changes nothing.
void DataPageBenchLoadDriver()
{
    if (!Jorv::SQLite3::SQLite3DriverList().HasDriver())
        Jorv::SQLite3::SQLite3DriverList().SetDriverClass(&Jorv::SQLite3::TSQLite3DriverHackExtensions::Create);
    Jorv::SQLite3::TSQLite3Driver &driver = Jorv::SQLite3::SQLite3Driver();
    const QString library = QDir::cleanPath(BenchSupport::ExecutableFolder() + QStringLiteral("/" BUNDLED_SQLITE_PATH));
    if (!driver.DriverLoaded() && !driver.sqlite3drv_load_library(library)) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(library));
        std::exit(1);
    }
}

// The shell writes while the page keeps its window loop running, as the program does.
void DataPageBenchOutsideUpdate(const QString &file, int round)
{
    QProcess shell;
    // The .timeout command lets the shell wait up to 5 seconds for a lock instead of failing at
    // once with a busy error.
    shell.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), file,
                 QStringLiteral("update t set b='r%1' where rowid=4500").arg(round)});
    // Ten seconds is longer than the shell's own lock timeout, so a lasting lock comes back as the
    // shell's error message before this limit is reached.
    const QDeadlineTimer deadline(10000);
    while (shell.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        shell.waitForFinished(5);
    }
    if (shell.exitCode() != 0) {
        std::fprintf(stderr, "outside update failed: %s\n", shell.readAllStandardError().constData());
        std::exit(1);
    }
}

// Each round makes an outside change with the clock paused, times one Refresh, then checks with
// the clock paused that the page is still on row 4500 and shows the new text.
void BM_DataPageRefreshAfterOutsideUpdate(benchmark::State &State)
{
    DataPageBenchStartApplication();
    DataPageBenchLoadDriver();
    const QString file = DataPageBenchFile();
    Stelvane::TStelvaneDataViewModel::SetMainWindowActiveTest([] { return true; });
    Stelvane::StelvaneSettings().SetAutoRefreshData(false); // Only the measured pass reloads.
    Stelvane::TMetadataList list;
    QStringList failures;
    Jorv::SQLite3::TDLSQLiteMetadata *metadata =
        list.OpenDatabase(file, QStringLiteral("bench"), false, {}, failures);
    Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
    // The order of the test matters: FindObject is not reached when opening gave no metadata.
    if (!metadata || !metadata->FindObject(QStringLiteral("t"), item)) {
        State.SkipWithError("cannot open the table");
        return;
    }
    Stelvane::TStelvaneDataViewModel page;
    page.SetCurrentObject(item);
    page.Refresh(nullptr);
    page.LocateAfterLoad({QStringLiteral("id")}, {QStringLiteral("4500")});
    Jorv::SQLite3::TDLTable &rows = *page.DataSet();
    int round = 0;
    for (auto _ : State) {
        State.PauseTiming();
        // Comes before the shell writes: in SQLite an unfinished read holds a shared lock, which
        // in rollback-journal mode keeps another connection from committing.
        rows.ReleaseCursor();
        // A new number each round gives the row a text it did not have in the round before, so in
        // round 3 the check below passes with 'r3' and fails on a stale 'r2'.
        DataPageBenchOutsideUpdate(file, ++round);
        metadata->Database()->CheckForChanges();
        State.ResumeTiming();
        page.Refresh(nullptr);
        State.PauseTiming();
        if (rows.FieldByName(QStringLiteral("id"))->AsLargeInt() != 4500
            || rows.FieldByName(QStringLiteral("b"))->AsString() != QStringLiteral("r%1").arg(round)) {
            State.SkipWithError("the pass lost the row or its change");
            break;
        }
        // The clock has to be running again when the loop goes on, because the next round begins
        // by pausing it.
        State.ResumeTiming();
    }
    // An empty function takes the test answer away again, so it does not stay in force for
    // whatever runs next in the process.
    Stelvane::TStelvaneDataViewModel::SetMainWindowActiveTest({});
}
// The count is fixed because paused time is not measured: a count chosen from the short timed part
// alone could start a great many shells.
BENCHMARK(BM_DataPageRefreshAfterOutsideUpdate)->Unit(benchmark::kMillisecond)->Iterations(20);

// The reference: the shell prints the first 5000 rows to a pipe.
void BM_ShellSelectFirst5000(benchmark::State &State)
{
    DataPageBenchStartApplication();
    const QString file = DataPageBenchFile();
    for (auto _ : State) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {file, QStringLiteral("select * from t limit 5000")});
        // QProcess collects the piped output while it waits, so the shell does not stall on a full
        // pipe.
        shell.waitForFinished(-1);
        benchmark::DoNotOptimize(shell.readAllStandardOutput().size());
    }
}
BENCHMARK(BM_ShellSelectFirst5000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
