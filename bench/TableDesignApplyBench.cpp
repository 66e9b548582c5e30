// What applying a table rebuild costs, beside the sqlite3 shell running the same script,
// in the same run: a 5,000,000-row table made by the shell is copied to a work file
// for each side; the table designer applies the planner's rebuild script (a column's
// type changed) on the program's connection ("apply_s"), and the shell runs
// ".read change.sql" of that same script on its own copy ("shell_s"); "ratio" is apply
// time / shell time, each the median of the runs.
//
// The fixture is made once by the sqlite3 shell in a folder below the temporary folder.

#include "BenchSupport.h"
#include "Common/TableDesignViewModel.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Rtti.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

extern "C" char **environ;

namespace {

using namespace Jorv::SQLite3;
using ApplyClock = std::chrono::steady_clock;

constexpr int ApplyRows = 5000000;

TSQLite3Driver &ApplyBenchDriver()
{
    static TSQLite3Driver &driver = []() -> TSQLite3Driver & {
        BenchSupport::StartApplication("TableDesignApplyBench");
        Jorv::Data::RegisterDataSetFieldClasses();
        return BenchSupport::BundledDriver();
    }();
    return driver;
}

QString ApplyBenchFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-designapply-bench");
    QDir().mkpath(folder);
    return folder;
}

QString ApplyBenchFixture()
{
    return BenchSupport::MadeByShell(
        ApplyBenchFolder() + QStringLiteral("/rebuild-5m-v1.db"),
        QStringLiteral("create table t(id integer primary key, v text, n integer);"
                       "with recursive r(x) as (select 1 union all select x + 1 from r where x < %1)"
                       " insert into t select x, 'row ' || x, x % 1000 from r;"
                       "create index t_n on t(n);")
            .arg(ApplyRows));
}

QString ApplyBenchCopy(const QString &Fixture, const char *Name)
{
    const QString copy = ApplyBenchFolder() + u'/' + QString::fromLatin1(Name);
    QFile::remove(copy);
    if (!QFile::copy(Fixture, copy)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(Fixture));
        std::exit(1);
    }
    return copy;
}

double ApplyBenchSeconds(ApplyClock::time_point Start)
{
    return std::chrono::duration<double>(ApplyClock::now() - Start).count();
}

// Applies the rebuild on a fresh copy; the script it ran goes to Script.
double ApplyBenchDesignerSeconds(const QString &File, QString &Script)
{
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&ApplyBenchDriver());
    db.SetFileName(File);
    db.SetAliasName(QStringLiteral("bench"));
    auto model = std::make_unique<TDLSQLiteMetadata>();
    model->SetDatabase(&db);
    db.Open();
    Jorv::DbCommon::TBaseTableInfo *found = nullptr;
    if (!model->FindTable(QStringLiteral("t"), found)) {
        std::fprintf(stderr, "no table t in %s\n", qPrintable(File));
        std::exit(1);
    }
    auto *source = static_cast<TSQLiteTableInfo *>(found);
    std::unique_ptr<TSQLiteTableInfo> target(Jorv::System::CloneObject(source));
    qobject_cast<TSQLiteFieldInfo *>(target->FieldByName(QStringLiteral("n")))->SetSQLType(QStringLiteral("TEXT"));
    Stelvane::TStelvaneTableDesignViewModel designer;
    designer.SetVisible(true);
    designer.SetCurrentObject(source);
    designer.SetTarget(target.get());
    designer.TableEditor().UpdateChangeScript();
    Script = target->ChangeScript();
    const auto start = ApplyClock::now();
    designer.EditorApply(nullptr, source, target.get());
    const double seconds = ApplyBenchSeconds(start);
    model.reset();
    db.Close();
    return seconds;
}

double ApplyBenchShellSeconds(const QString &File, const QString &Script)
{
    const QString scriptFile = ApplyBenchFolder() + QStringLiteral("/change.sql");
    QFile out(scriptFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(Script.toUtf8()) < 0)
        return 0;
    out.close();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray file = File.toLocal8Bit();
    const QByteArray read = (QStringLiteral(".read ") + scriptFile).toLocal8Bit();
    char shell[] = "sqlite3";
    char bail[] = "-bail";
    char *argv[] = {shell, bail, const_cast<char *>(file.constData()), const_cast<char *>(read.constData()), nullptr};
    const auto start = ApplyClock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the shell failed on %s\n", qPrintable(scriptFile));
        return 0;
    }
    return ApplyBenchSeconds(start);
}

double ApplyBenchMedian(std::vector<double> Times)
{
    std::sort(Times.begin(), Times.end());
    return Times.empty() ? 0 : Times[Times.size() / 2];
}

void BM_TableRebuildApply(benchmark::State &State)
{
    const QString fixture = ApplyBenchFixture();
    std::vector<double> designer;
    std::vector<double> shell;
    for (auto _ : State) {
        QString script;
        designer.push_back(ApplyBenchDesignerSeconds(ApplyBenchCopy(fixture, "designer.db"), script));
        shell.push_back(ApplyBenchShellSeconds(ApplyBenchCopy(fixture, "shell.db"), script));
    }
    const double designerTime = ApplyBenchMedian(designer);
    const double shellTime = ApplyBenchMedian(shell);
    State.counters["apply_s"] = designerTime;
    State.counters["shell_s"] = shellTime;
    State.counters["ratio"] = shellTime > 0 ? designerTime / shellTime : 0;
}
BENCHMARK(BM_TableRebuildApply)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
