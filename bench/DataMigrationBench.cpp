// The migration engines beside the sqlite3 shell doing the same work in the same run:
// - a 1,000,000-row table copied into a new database, beside
//   sqlite3 dst.db "attach 'src.db' as s; insert into t select * from s.t";
// - the script writer on that database, beside sqlite3 src.db .dump > x.sql;
// - a 200 MB dump imported (read in pieces), beside sqlite3 new.db < x.sql;
// - one INSERT of 12.5, 25 and 50 MB imported in pieces (time linear in the size),
//   beside the shell on the 50 MB one.
//
// Run pinned, five repetitions, and compare the medians:
//   taskset -c 2,3 build/bench/DataMigrationBench --benchmark_repetitions=5
// (the fixtures, about 600 MB, are made once in the temporary folder and kept).

#include "BenchSupport.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "DataMigration/SQLiteScriptToSQLite.h"
#include "DataMigration/SQLiteToSQLiteDb.h"
#include "DataMigration/SQLiteToSQLiteScript.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

using namespace Jorv::DataMigration;
using namespace Jorv::SQLite3;

namespace {

// Each benchmark asks for its fixture path before it opens a database or starts a shell, and those
// paths come through here, so this is where the application object and the field classes get set
// up. It runs many times per process, so both calls have to bear being repeated.
QString BenchFolder()
{
    BenchSupport::StartApplication("DataMigrationBench");
    Jorv::Data::RegisterDataSetFieldClasses();
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-migration-bench");
    QDir().mkpath(folder);
    return folder;
}

// The recursive query counts k from 1 to 1,000,000 and stores k * 2 as the key, so rowids are even
// with gaps between them: k = 3 gives i 6, r 0.75, s 'row 3' and a blob of 8 random bytes.
QString SourceFile()
{
    // The file is kept between runs, so a change to the SQL needs a new file name as well;
    // otherwise the rows made earlier go on being measured.
    return BenchSupport::MadeByShell(
        BenchFolder() + QStringLiteral("/rows-1m-v1.db"),
        QStringLiteral("create table t(i integer primary key, r real, s text, b blob);"
                       "with recursive c(k) as (select 1 union all select k + 1 from c where k < 1000000)"
                       " insert into t select k * 2, k * 0.25, 'row ' || k, randomblob(8) from c;"));
}

// A 200 MB dump of the shell, and the same without its BEGIN and COMMIT for the
// import, which runs it in a savepoint of its own.
QString DumpFile(bool ForShell)
{
    const QString folder = BenchFolder();
    // The dump's size follows from the padding: a row with a seven-digit key becomes an INSERT
    // line of about 114 bytes, 80 of them the zero-padded number, and 1,900,000 such lines come to
    // a little over 200 MB.
    const QString db = BenchSupport::MadeByShell(
        folder + QStringLiteral("/dump-200mb-v1.db"),
        QStringLiteral("create table d(i integer primary key, s text);"
                       "with recursive c(k) as (select 1 union all select k + 1 from c where k < 1900000)"
                       " insert into d select k, printf('%080d', k) from c;"));
    const QString shellDump = folder + QStringLiteral("/dump-200mb-v1.sql");
    const QString ourDump = folder + QStringLiteral("/dump-200mb-v1-plain.sql");
    // The plain copy stands for both files, since it is derived from the shell's dump: while it
    // exists neither is written again, and deleting it has both remade.
    if (!QFile::exists(ourDump)) {
        QProcess shell;
        // The redirection must be set before start(). It sends the output straight to the file, so
        // 200 MB do not gather in this process.
        shell.setStandardOutputFile(shellDump);
        shell.start(QStringLiteral("sqlite3"), {db, QStringLiteral(".dump")});
        // -1 lifts the default limit of 30 seconds, which a large dump could exceed.
        shell.waitForFinished(-1);
        QFile in(shellDump);
        QFile out(ourDump);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        while (!in.atEnd()) {
            const QByteArray line = in.readLine();
            // readLine keeps the line end, so the compared texts carry it too. Whole lines are
            // compared, so a row that merely contains one of these words is kept.
            if (line != "BEGIN TRANSACTION;\n" && line != "COMMIT;\n")
                out.write(line);
        }
    }
    return ForShell ? shellDump : ourDump;
}

// One INSERT of many rows, Megabytes long.
QString OneInsertFile(int Megabytes)
{
    const QString path = BenchFolder() + QStringLiteral("/one-insert-%1mb-v1.sql").arg(Megabytes);
    if (!QFile::exists(path)) {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("create table o(i, s);\ninsert into o values\n");
        // The cast comes first so that the product is computed in 64 bits; as an int it would
        // overflow from 2048 megabytes on. 50 gives 52,428,800 bytes.
        const qint64 size = qint64(Megabytes) * 1024 * 1024;
        // The size is tested before each row, so the file ends slightly above the wanted size. Row
        // 0 gets no separator and writes (0, '00...0'); each later row starts with a comma and a
        // line break, which keeps the list valid without a trailing comma.
        for (qint64 i = 0; out.size() < size; ++i)
            out.write(QStringLiteral("%1(%2, '%3')").arg(i ? QStringLiteral(",\n") : QString()).arg(i)
                          .arg(i, 60, 10, QLatin1Char('0')).toUtf8());
        out.write(";\n");
    }
    return path;
}

// Gives a path with no file behind it, so that an output or database of the previous iteration is
// not reused. A missing file is fine, as remove() then just returns false.
QString FreshFile(const QString &Name)
{
    const QString path = BenchFolder() + u'/' + Name;
    QFile::remove(path);
    return path;
}

// Input and Output stand in for the shell's < and > redirections; an empty name leaves that stream
// connected to this process.
void RunShell(benchmark::State &State, const QStringList &Arguments, const QString &Input = {},
              const QString &Output = {})
{
    QProcess shell;
    if (!Input.isEmpty())
        shell.setStandardInputFile(Input);
    if (!Output.isEmpty())
        shell.setStandardOutputFile(Output);
    shell.start(QStringLiteral("sqlite3"), Arguments);
    // waitForFinished is also false when the program could not be started, so a missing sqlite3 is
    // reported here as well as a failing statement.
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        State.SkipWithError("the sqlite3 shell failed");
}

// Opening the source, reading its metadata and creating the destination are paused; the timed part
// is the copy itself. The locals are destroyed while the clock runs, in reverse order, so the
// model goes before the database it points to.
void BM_CopyTable1M(benchmark::State &State)
{
    const QString source = SourceFile();
    for (auto _ : State) {
        State.PauseTiming();
        const QString dest = FreshFile(QStringLiteral("copy-ours.db"));
        TDLSQLiteDatabase from;
        from.SetSQLite3Driver(&BenchSupport::BundledDriver());
        from.SetFileName(source);
        from.Open();
        TDLSQLiteMetadata model;
        model.SetDatabase(&from);
        model.Refresh();
        TDLSQLiteDatabase to;
        to.SetSQLite3Driver(&BenchSupport::BundledDriver());
        to.SetFileName(dest);
        to.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), {});
        Jorv::DbCommon::TMetadataBaseItem *table = nullptr;
        // PasteObjects takes metadata items rather than names, so the model has to be refreshed
        // first for the table to be found in it.
        model.FindObject(QStringLiteral("t"), table);
        State.ResumeTiming();
        TSQLiteToSQLiteDb::PasteObjects(model, to, {table});
    }
}

// The empty table is made by a separate, untimed shell. Its columns must match the source's in
// number and order, because the insert uses select *.
void BM_ShellAttachInsert1M(benchmark::State &State)
{
    const QString source = SourceFile();
    for (auto _ : State) {
        State.PauseTiming();
        const QString dest = FreshFile(QStringLiteral("copy-shell.db"));
        RunShell(State, {dest, QStringLiteral("create table t(i integer primary key, r real, s text, b blob)")});
        State.ResumeTiming();
        RunShell(State, {dest, QStringLiteral("attach '%1' as s; insert into t select * from s.t").arg(source)});
    }
}

void BM_ScriptWriter1M(benchmark::State &State)
{
    const QString source = SourceFile();
    TDLSQLiteDatabase from;
    from.SetSQLite3Driver(&BenchSupport::BundledDriver());
    from.SetFileName(source);
    from.Open();
    TDLSQLiteMetadata model;
    model.SetDatabase(&from);
    model.Refresh();
    for (auto _ : State) {
        // Declared before the engine, so the engine is destroyed first and does not outlive the
        // stream it was given.
        QFile out(FreshFile(QStringLiteral("script-ours.sql")));
        out.open(QIODevice::WriteOnly);
        TSQLiteToSQLiteScript engine;
        engine.InitGlobalOptions();
        // Set after InitGlobalOptions, so that the defaults made there cannot replace it.
        engine.Options().SetEncoding(Jorv::System::TEncoding::UTF8());
        engine.SetSourceMetadata(&model);
        engine.SetDestStream(&out);
        engine.InitDetailOptions();
        engine.Execute();
    }
}

// The old output is removed inside the timed loop, as in BM_ScriptWriter1M, so both figures carry
// that cost.
void BM_ShellDump1M(benchmark::State &State)
{
    const QString source = SourceFile();
    for (auto _ : State)
        RunShell(State, {source, QStringLiteral(".dump")}, {}, FreshFile(QStringLiteral("script-shell.sql")));
}

// The script brings its own create table, so each iteration needs a new, empty database. Creating
// it and opening the script are untimed; setting up the engine is timed.
void ImportOurs(benchmark::State &State, const QString &Script)
{
    for (auto _ : State) {
        State.PauseTiming();
        TDLSQLiteDatabase to;
        to.SetSQLite3Driver(&BenchSupport::BundledDriver());
        to.SetFileName(FreshFile(QStringLiteral("import-ours.db")));
        to.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), {});
        QFile in(Script);
        in.open(QIODevice::ReadOnly);
        State.ResumeTiming();
        TSQLiteScriptToSQLite engine;
        engine.InitGlobalOptions();
        engine.Options().SetEncoding(Jorv::System::TEncoding::UTF8());
        engine.SetSourceStream(&in);
        engine.SetDestDatabase(&to);
        engine.Execute();
    }
    // Counted in units of 1,048,576 bytes, the same as OneInsertFile, so time per megabyte can be
    // compared across the sizes.
    State.counters["MB"] = double(QFileInfo(Script).size()) / (1024 * 1024);
}

// The shell creates the database file itself, so that work is within its time, whereas ImportOurs
// creates its database with the clock paused.
void ImportShell(benchmark::State &State, const QString &Script)
{
    for (auto _ : State) {
        State.PauseTiming();
        const QString dest = FreshFile(QStringLiteral("import-shell.db"));
        State.ResumeTiming();
        RunShell(State, {dest}, Script);
    }
}

// The script is an argument, so a missing fixture is made before the timed loop begins.
void BM_ScriptImport200MB(benchmark::State &State) { ImportOurs(State, DumpFile(false)); }
void BM_ShellImport200MB(benchmark::State &State) { ImportShell(State, DumpFile(true)); }
// range(0) is the number given to Arg() at registration, here the megabytes of the script.
void BM_ScriptImportOneInsert(benchmark::State &State) { ImportOurs(State, OneInsertFile(int(State.range(0)))); }
void BM_ShellImportOneInsert(benchmark::State &State) { ImportShell(State, OneInsertFile(int(State.range(0)))); }

} // namespace

// UseRealTime matters for the comparison: the shell works in a child process, whose CPU time would
// not show in this process's own. One iteration per repetition is enough for work this long.
BENCHMARK(BM_CopyTable1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellAttachInsert1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScriptWriter1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellDump1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScriptImport200MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellImport200MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// 12.5 MB is given as 12 (whole megabytes), the point being the doubling.
BENCHMARK(BM_ScriptImportOneInsert)->Arg(12)->Arg(25)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellImportOneInsert)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
