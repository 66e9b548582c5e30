// The database page's long maintenance work on a file of 400,000 rows with two
// indexes (about 45 MB), each beside the sqlite3 shell doing the same work on the same
// file: the check's integrity step on its worker beside "sqlite3 db 'pragma
// integrity_check'", the task window's VACUUM beside "sqlite3 db vacuum", and the
// backup window's copy beside "sqlite3 db '.backup out.db'". Each runs once; the
// program's figures include its second connection's open, its worker's pauses and the
// windows' refreshes; the shell's include its start.
#include "BenchSupport.h"
#include "Common/DatabaseCheckRun.h"
#include "Controls/Button.h"
#include "Controls/Edit.h"
#include "Data/SQLite3/Database.h"
#include "View/Backup.h"
#include "View/DatabaseTask.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace Jorv;

namespace {

// The name is held in a static string because argv needs writable characters that stay valid as
// long as the QApplication, which keeps references to its arguments.
void StartWidgets()
{
    static std::string arg0 = "DatabaseMaintenanceBench";
    static int argc = 1;
    static char *argv[] = {arg0.data(), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

// Deleting each value divisible by 5 removes 80,000 of the 400,000 rows and leaves 320,000. The
// space they free in the table and both indexes gives VACUUM something to reclaim. The static
// keeps the path, so the fixture is asked for once per process.
const QString &FullFile()
{
    static const QString file = BenchSupport::MadeByShell(
        BenchSupport::ExecutableFolder() + QStringLiteral("/maintenance-400k-v1.db"),
        QStringLiteral("create table t(a, b); insert into t select value, randomblob(40) from generate_series(1, "
                       "400000); create index ta on t(a); create index tb on t(b); delete from t where a % 5 = 0;"));
    return file;
}

// VACUUM rewrites its file, so it gets a copy and the shared fixture stays as it was made. The old
// copy is removed first because QFile::copy does not overwrite an existing file.
QString FreshCopy(const char *Name)
{
    const QString path = BenchSupport::ExecutableFolder() + u'/' + QLatin1String(Name);
    QFile::remove(path);
    QFile::copy(FullFile(), path);
    return path;
}

// The output goes to the null device, so collecting it in this process adds nothing to the shell's
// time.
void RunShell(const QStringList &Arguments)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.start(QStringLiteral("sqlite3"), Arguments);
    shell.waitForFinished(-1);
}

// The caller owns the connection and hands out its raw pointer, so it must be declared before the
// run or window that uses it and is then destroyed after them.
std::unique_ptr<SQLite3::TDLSQLiteDatabase> Connect(const QString &File)
{
    auto db = std::make_unique<SQLite3::TDLSQLiteDatabase>();
    db->SetSQLite3Driver(&BenchSupport::BundledDriver());
    db->SetFileName(File);
    db->Open();
    return db;
}

void BM_CheckIntegrityStep(benchmark::State &State)
{
    StartWidgets();
    auto db = Connect(FullFile());
    Stelvane::TDatabaseCheckRun run(db.get());
    // -1 means that no result has arrived yet; OnFinished replaces it with the number of problems,
    // where 0 also ends the wait.
    int found = -1;
    run.OnFinished = [&](int n) { found = n; };
    for (auto _ : State) {
        run.Start({true, false, false, false});
        // Events have to be processed for the result to come in; WaitForMoreEvents sleeps between
        // them, so the wait does not take processor time from the worker.
        while (found < 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        run.WaitForWorker();
    }
    State.counters["problems"] = found;
}
// One iteration is part of the logic here: found is set to -1 once, before the loop, so a second
// round would not wait for its own result.
BENCHMARK(BM_CheckIntegrityStep)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellIntegrityCheck(benchmark::State &State)
{
    const QString file = FullFile();
    for (auto _ : State)
        RunShell({file, QStringLiteral("pragma integrity_check")});
}
BENCHMARK(BM_ShellIntegrityCheck)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window closes itself as soon as the statement has ended.
void CloseWhenDone(Stelvane::TfrmDatabaseTask &Form)
{
    // The window is the timer's parent, so the timer goes away with it. Polling each millisecond
    // adds little to a VACUUM of a file this size.
    auto *timer = new QTimer(&Form);
    QObject::connect(timer, &QTimer::timeout, &Form, [&Form] {
        // The visibility test keeps a later tick from clicking again once the window has closed.
        if (!Form.Running() && Form.isVisible())
            Form.StopButton()->click();
    });
    timer->start(1);
}

void BM_TaskWindowVacuum(benchmark::State &State)
{
    StartWidgets();
    auto db = Connect(FreshCopy("maintenance-vacuum.db"));
    // Set before Run, which gives its result after the window has closed; with nobody at the
    // screen, the hook has to press the button. It is cleared after the loop so that other task
    // windows are not closed the same way.
    Stelvane::TfrmDatabaseTask::ShownHook() = CloseWhenDone;
    Stelvane::TTaskResult result;
    for (auto _ : State)
        result = Stelvane::TfrmDatabaseTask::Run(
            {db.get(), QStringLiteral("Vacuum"), QStringLiteral("Rebuilding"), QStringLiteral("Done"),
             QStringLiteral("Vacuum"), QStringLiteral("VACUUM")});
    Stelvane::TfrmDatabaseTask::ShownHook() = nullptr;
    // A 0 here warns that the statement did not end normally and that the time is not that of a
    // whole VACUUM.
    State.counters["done"] = result.Outcome == Stelvane::toDone ? 1 : 0;
}
BENCHMARK(BM_TaskWindowVacuum)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Works on its own copy, so both VACUUMs start from the same content and the same free space.
void BM_ShellVacuum(benchmark::State &State)
{
    const QString file = FreshCopy("maintenance-shell-vacuum.db");
    for (auto _ : State)
        RunShell({file, QStringLiteral("vacuum")});
}
BENCHMARK(BM_ShellVacuum)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The start button's handler is called directly, so the window need not be shown. The earlier
// target is removed before the timing, as in BM_ShellBackup.
void BM_BackupWindow(benchmark::State &State)
{
    StartWidgets();
    auto db = Connect(FullFile());
    const QString target = BenchSupport::ExecutableFolder() + QStringLiteral("/maintenance-backup.db");
    QFile::remove(target);
    Stelvane::TfrmBackupDatabase form;
    form.SetDatabase(db.get());
    form.FileNameEdit()->setText(target);
    for (auto _ : State)
        form.btnStartClick(nullptr);
    State.counters["bytes"] = double(QFile(target).size());
}
BENCHMARK(BM_BackupWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellBackup(benchmark::State &State)
{
    const QString file = FullFile();
    const QString target = BenchSupport::ExecutableFolder() + QStringLiteral("/maintenance-shell-backup.db");
    QFile::remove(target);
    for (auto _ : State)
        RunShell({file, QStringLiteral(".backup '%1'").arg(target)});
    // Reported by both backup benchmarks, so their sizes can be compared to see that the same
    // amount was copied.
    State.counters["bytes"] = double(QFile(target).size());
}
BENCHMARK(BM_ShellBackup)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
