// The ODBC transfer beside the sqlite3 shell doing the same work in the same run: a
// 1,000,000-row table read through Debian's SQLite ODBC driver into a new database,
// beside sqlite3 src.db .dump | sqlite3 dst.db.
//
// Run pinned, five repetitions, and compare the medians:
//   taskset -c 2,3 build/bench/ADOToSQLiteBench --benchmark_repetitions=5
// (the 1,000,000-row fixture is made once in the temporary folder and kept; the ODBC
// configuration is private to the run).

#include "BenchSupport.h"
#include "Data/ADO/Database.h"
#include "Data/ADO/Metadata.h"
#include "Data/DbCommon/TypeMapping.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "DataMigration/ADOToSQLiteDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Jorv;

namespace {

// Both benchmarks reach this first through SourceFile, so the application object, the field
// classes and the ODBC environment are in place before a connection is opened. The static flag
// limits that setup to the first call; later calls only make sure the folder exists and return it.
QString BenchFolder()
{
    static bool started = false;
    if (!started) {
        started = true;
        BenchSupport::StartApplication("ADOToSQLiteBench");
        Data::RegisterDataSetFieldClasses();
        // Static, because the environment variables set below go on naming this folder after the
        // call returns; a local one would delete the driver list before ODBC reads it.
        static QTemporaryDir config;
        QFile drivers(config.filePath(QStringLiteral("odbcinst.ini")));
        drivers.open(QIODevice::WriteOnly);
        // The section name is what DRIVER={SQLite3} in the connection string looks up, so the two
        // must change together.
        drivers.write("[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
        drivers.close();
        qputenv("ODBCSYSINI", config.path().toUtf8());
        qputenv("ODBCINI", config.filePath(QStringLiteral("odbc.ini")).toUtf8());
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-odbc-bench");
    QDir().mkpath(folder);
    return folder;
}

QString SourceFile()
{
    // Each k from 1 to 1,000,000 gives one row: k = 3 becomes i = 6, r = 0.75, s = 'row 3' and 8
    // random bytes. The keys are therefore even numbers up to 2,000,000.
    return BenchSupport::MadeByShell(
        BenchFolder() + QStringLiteral("/rows-1m-v1.db"),
        QStringLiteral("create table t(i integer primary key, r real, s text, b blob);"
                       "with recursive c(k) as (select 1 union all select k + 1 from c where k < 1000000)"
                       " insert into t select k * 2, k * 0.25, 'row ' || k, randomblob(8) from c;"));
}

QString FreshFile(const QString &Name)
{
    const QString path = BenchFolder() + u'/' + Name;
    // A database left by an earlier round would already hold table t, and the dump's CREATE TABLE
    // would fail on it. Nothing to remove is no error.
    QFile::remove(path);
    return path;
}

void BM_ODBCTransfer1M(benchmark::State &State)
{
    const QString source = SourceFile();
    for (auto _ : State) {
        State.PauseTiming();
        // Declared before the source, the model and the engine, so it is destroyed after them;
        // those destructors run with the clock going.
        SQLite3::TDLSQLiteDatabase to;
        to.SetSQLite3Driver(&BenchSupport::BundledDriver());
        to.SetFileName(FreshFile(QStringLiteral("odbc-ours.db")));
        to.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), {});
        State.ResumeTiming();
        ADO::TADODatabase from;
        // Connecting and reading the source's metadata count as part of the transfer; only making
        // the empty destination is left out.
        from.Connection()->SetConnectionString(QStringLiteral("DRIVER={SQLite3};Database=%1").arg(source));
        from.SetConnected(true);
        DbCommon::TDLTypeMappings mappings;
        DbCommon::AddSQLiteTypeMappings(mappings);
        ADO::TADOMetadata model;
        model.SetTypeMappings(&mappings);
        model.SetDatabase(&from);
        model.Refresh();
        DataMigration::TADOToSQLiteDb engine;
        engine.InitGlobalOptions();
        engine.Options().SetIncludeConstraints(true);
        engine.SetSourceMetadata(&model);
        engine.SetDestDatabase(&to);
        engine.InitDetailOptions();
        engine.Execute();
    }
}

void BM_ShellDumpPipe1M(benchmark::State &State)
{
    const QString source = SourceFile();
    for (auto _ : State) {
        State.PauseTiming();
        const QString dest = FreshFile(QStringLiteral("odbc-shell.db"));
        State.ResumeTiming();
        QProcess dump;
        QProcess load;
        // Has to be set before either process starts. The dump then flows from one shell to the
        // other without passing through this process.
        dump.setStandardOutputProcess(&load);
        load.start(QStringLiteral("sqlite3"), {dest});
        dump.start(QStringLiteral("sqlite3"), {source, QStringLiteral(".dump")});
        // The end of the dump closes the pipe, which is how the loading shell learns that its
        // input is over; hence this order of waiting, without a time limit.
        dump.waitForFinished(-1);
        load.waitForFinished(-1);
        if (dump.exitCode() != 0 || load.exitCode() != 0)
            State.SkipWithError("the sqlite3 shell failed");
    }
}

} // namespace

// One iteration is one whole transfer, so the number of samples behind a median comes from the
// repetitions flag alone.
BENCHMARK(BM_ODBCTransfer1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShellDumpPipe1M)->Unit(benchmark::kMillisecond)->Iterations(1);
