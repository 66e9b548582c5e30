// The grid's row commands on 100,000 rows, each beside the sqlite3 shell doing the same
// work on the same file: pasting a CSV beside ".import --csv", copying every row beside
// "sqlite3 -csv db 'select ...' > /dev/null", and deleting every selected row beside
// "delete from t where rowid in (...)". Each runs once: the work changes the file. The
// grid's figures include its dataset's reads and one savepoint (one commit) per
// command; the shell's include its start.
#include "BenchSupport.h"
#include "Controls/DBGrid.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Clipboard.h"
#include "System/Platform/DataLink.h"

#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>

#include <benchmark/benchmark.h>

using namespace Jorv;

namespace {

// The row count goes into the SQL that makes the full file and into the id list of the shell's
// delete, so the two stay in step.
constexpr int Rows = 100000;

// Safe to call at the start of each grid benchmark: the statics build the one application on the
// first call, while the field classes are registered on every call.
void StartWidgets()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so all three are
    // static rather than locals.
    static std::string arg0 = "DBGridRowsBench";
    static int argc = 1;
    static char *argv[] = {arg0.data(), nullptr};
    // Qt reads the platform name while the application is constructed, so this must come before
    // the next statement. The offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
    Data::RegisterDataSetFieldClasses();
}

const QString &FullFile()
{
    static const QString file = BenchSupport::MadeByShell(
        BenchSupport::ExecutableFolder() + QStringLiteral("/grid-rows-v1.db"),
        QStringLiteral("create table t(id integer primary key, name text, qty integer, price real);"
                       "insert into t select value, 'name ' || value, value % 1000, value / 7.0"
                       " from generate_series(1, %1);")
            .arg(Rows));
    return file;
}

// The text starts with a header row. The grid is given it as it is; the shell's import leaves it
// out with "--skip 1". Both benchmarks first call this before their loops, so making it is not
// timed.
const QByteArray &Csv()
{
    static const QByteArray csv = [] {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-header"), QStringLiteral("-csv"), FullFile(),
                                                QStringLiteral("select * from t")});
        shell.waitForFinished(-1);
        return shell.readAllStandardOutput();
    }();
    return csv;
}

// A fresh copy of the full file, or of an empty table, for one run.
QString FreshFile(const char *Name, bool Empty)
{
    const QString path = BenchSupport::ExecutableFolder() + u'/' + QLatin1String(Name);
    // QFile::copy refuses to overwrite a file, and "create table" fails where the table exists, so
    // what an earlier run left must go first.
    QFile::remove(path);
    if (Empty) {
        QProcess::execute(QStringLiteral("sqlite3"),
                          {path, QStringLiteral("create table t(id integer primary key, name text, qty integer, price real);")});
    } else {
        QFile::copy(FullFile(), path);
    }
    return path;
}

// Runs the shell to its end and returns its exit code. Its output goes to the null device, so no
// time is spent piping rows back into this process.
int RunShell(const QStringList &Arguments, const QByteArray &Input = {})
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.start(QStringLiteral("sqlite3"), Arguments);
    shell.write(Input);
    // A shell started without a command reads SQL until its input ends. Without this end of input
    // the endless wait below would not return.
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    return shell.exitCode();
}

// The count comes from another process, which sees committed rows only, so it also shows that the
// grid's command reached the file.
QString Count(const QString &File)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {File, QStringLiteral("select count(*) from t")});
    shell.waitForFinished(-1);
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

// Members are destroyed in reverse order: the grid first, then the source, the dataset and the
// database, so nothing outlives what it was connected to.
struct TGridOnFile
{
    explicit TGridOnFile(const QString &File)
    {
        Database.SetSQLite3Driver(&BenchSupport::BundledDriver());
        Database.SetFileName(File);
        Database.Open();
        DataSet.SetDatabase(&Database);
        DataSet.SetSQLStr(QStringLiteral("select * from t"));
        Source.SetDataSet(&DataSet);
        Grid.resize(800, 600);
        Grid.SetDataSource(&Source);
        Controls::CreateDataSetFields(&DataSet, nullptr, {}, false);
        Grid.show();
        // Showing a widget posts events, and handling these can post more. A few rounds here keep
        // that work out of the timed loop.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Grid.ProcessMessageLoop();
    }
    ~TGridOnFile()
    {
        // The grid lets go of the source first, so it does not follow the dataset through its
        // closing.
        Grid.SetDataSource(nullptr);
        DataSet.Close();
    }
    SQLite3::TDLSQLiteDatabase Database;
    SQLite3::TDLSQLDataSet DataSet;
    System::TDataSource Source;
    Controls::TJorvDBGrid Grid;
};

void BM_GridPasteCsv(benchmark::State &State)
{
    StartWidgets();
    const QString file = FreshFile("grid-rows-paste.db", true);
    TGridOnFile grid(file);
    System::SetClipboardBytes(System::CF_CSV, Csv());
    for (auto _ : State)
        grid.Grid.PasteData({}, false);
    State.counters["rows"] = Count(file).toDouble();
}
// One iteration, because a second paste would bring the same primary keys, 1 to 100000, into a
// table that already holds them.
BENCHMARK(BM_GridPasteCsv)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellImportCsv(benchmark::State &State)
{
    const QString file = FreshFile("grid-rows-import.db", true);
    const QString csvPath = BenchSupport::ExecutableFolder() + QStringLiteral("/grid-rows.csv");
    QFile out(csvPath);
    out.open(QIODevice::WriteOnly);
    out.write(Csv());
    out.close();
    // The table exists already, so the import would take the header line for data; "--skip 1"
    // drops it.
    for (auto _ : State)
        RunShell({file, QStringLiteral(".import --csv --skip 1 %1 t").arg(csvPath)});
    State.counters["rows"] = Count(file).toDouble();
}
// The shell works in its own process, whose CPU time is not counted here, so wall time is used.
// The grid's benchmarks use it too, to be comparable.
BENCHMARK(BM_ShellImportCsv)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridCopyRows(benchmark::State &State)
{
    StartWidgets();
    TGridOnFile grid(FullFile());
    grid.Grid.ClearSelection();
    for (auto _ : State)
        grid.Grid.CopySelection();
    QByteArray csv;
    // Read back after the timing; the size shows how much CSV the copy put on the clipboard.
    System::GetClipboardBytes(System::CF_CSV, csv);
    State.counters["csv_bytes"] = double(csv.size());
}
BENCHMARK(BM_GridCopyRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellCsvSelect(benchmark::State &State)
{
    for (auto _ : State)
        RunShell({QStringLiteral("-csv"), FullFile(), QStringLiteral("select * from t")});
}
BENCHMARK(BM_ShellCsvSelect)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridDeleteSelected(benchmark::State &State)
{
    StartWidgets();
    const QString file = FreshFile("grid-rows-delete.db", false);
    TGridOnFile grid(file);
    // Every row known and selected, as Ctrl+End and Ctrl+A leave them.
    grid.DataSet.Last();
    grid.DataSet.First();
    QApplication::processEvents();
    grid.Grid.View()->selectAll();
    // Taken before the delete, to be read beside "left": with all 100000 rows selected, a full
    // delete leaves 0.
    State.counters["selected"] = double(Controls::GetSelectedBookmarks(&grid.Grid).size());
    for (auto _ : State)
        grid.Grid.DeleteSelectedRows();
    State.counters["left"] = Count(file).toDouble();
}
BENCHMARK(BM_GridDeleteSelected)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellDeleteRowids(benchmark::State &State)
{
    const QString file = FreshFile("grid-rows-shell-delete.db", false);
    // The list runs "1,2,3" up to 100000. These are the rowids, since an "integer primary key"
    // column is the rowid itself.
    QByteArray sql = "delete from t where rowid in (";
    for (int i = 1; i <= Rows; ++i) {
        if (i > 1)
            sql += ',';
        sql += QByteArray::number(i);
    }
    sql += ");\n";
    // The statement is about 589 KB long, more than Linux accepts as a single argument, so it goes
    // in through standard input.
    for (auto _ : State)
        RunShell({file}, sql);
    State.counters["left"] = Count(file).toDouble();
}
BENCHMARK(BM_ShellDeleteRowids)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
