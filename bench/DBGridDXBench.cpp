// The data grid over a table of ten million rows read through keyset paging: the first
// window shown and Ctrl+End, beside the dataset's own open and the same rows stepped
// through SQLite's C API in this process ("select * from big limit 512", then with
// "offset 9999488"). The grid adds its view and its window of records to the
// dataset's reads; it must not add a count or a full read.
#include "BenchSupport.h"
#include "Controls/DBGridDX.h"
#include "Data/SQLite3/Table.h"
#include "System/Platform/DataLink.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

using namespace Jorv;

namespace {

const QString &BigFile()
{
    static const QString file = BenchSupport::MadeByShell(
        BenchSupport::ExecutableFolder() + QStringLiteral("/grid-big-v1.db"),
        QStringLiteral("create table big(id integer primary key, name text, qty integer);"
                       "insert into big select value, 'row ' || value, value % 1000"
                       " from generate_series(1, 10000000);"));
    return file;
}

void StartWidgets()
{
    static std::string arg0 = "DBGridDXBench";
    static int argc = 1;
    static char *argv[] = {arg0.data(), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

SQLite3::TDLSQLiteDatabase &Connection()
{
    static SQLite3::TDLSQLiteDatabase *db = [] {
        auto *made = new SQLite3::TDLSQLiteDatabase();
        made->SetSQLite3Driver(&BenchSupport::BundledDriver());
        made->SetFileName(BigFile());
        made->Open();
        return made;
    }();
    return *db;
}

struct TBigTable
{
    TBigTable()
    {
        Table.SetDatabase(&Connection());
        Table.SetTableName(QStringLiteral("big"));
        Table.SetKeysetPaging(true);
        Source.SetDataSet(&Table);
    }
    SQLite3::TDLTable Table;
    System::TDataSource Source;
};

qint64 StepCApi(const QString &SQL)
{
    SQLite3::TSQLite3Driver &driver = *Connection().SQLite3Driver();
    sqlite3_stmt *stmt = nullptr;
    driver.sqlite3_prepare16_v2(Connection().Handle(), SQL.utf16(), -1, &stmt, nullptr);
    qint64 rows = 0;
    while (driver.sqlite3_step(stmt) == 100) {
        for (int i = 0; i < 3; ++i)
            benchmark::DoNotOptimize(driver.sqlite3_column_text16(stmt, i));
        ++rows;
    }
    driver.sqlite3_finalize(stmt);
    return rows;
}

void BM_CApiFirstWindow(benchmark::State &State)
{
    StartWidgets();
    for (auto _ : State)
        benchmark::DoNotOptimize(StepCApi(QStringLiteral("select * from big limit 512")));
}
BENCHMARK(BM_CApiFirstWindow)->Unit(benchmark::kMillisecond);

void BM_CApiLastWindow(benchmark::State &State)
{
    StartWidgets();
    for (auto _ : State)
        benchmark::DoNotOptimize(StepCApi(QStringLiteral("select * from big limit 512 offset 9999488")));
}
BENCHMARK(BM_CApiLastWindow)->Unit(benchmark::kMillisecond);

void BM_DataSetOpen(benchmark::State &State)
{
    StartWidgets();
    for (auto _ : State) {
        TBigTable big;
        big.Table.Open();
        benchmark::DoNotOptimize(big.Table.Fields()[0]->AsInteger());
    }
}
BENCHMARK(BM_DataSetOpen)->Unit(benchmark::kMillisecond);

void BM_DataSetLast(benchmark::State &State)
{
    StartWidgets();
    for (auto _ : State) {
        TBigTable big;
        big.Table.Open();
        big.Table.Last();
        benchmark::DoNotOptimize(big.Table.Fields()[0]->AsInteger());
    }
}
BENCHMARK(BM_DataSetLast)->Unit(benchmark::kMillisecond);

// The grid made, opened over the table and its first window painted.
void BM_GridFirstWindow(benchmark::State &State)
{
    StartWidgets();
    for (auto _ : State) {
        TBigTable big;
        Controls::TJorvDBGridDX grid;
        grid.resize(900, 560);
        grid.SetDataSource(&big.Source);
        big.Table.Open();
        grid.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(grid.grab());
        State.counters["rows known"] = grid.DataController()->rowCount();
    }
}
BENCHMARK(BM_GridFirstWindow)->Unit(benchmark::kMillisecond);

// The same, then Ctrl+End and the last window painted.
void BM_GridCtrlEnd(benchmark::State &State)
{
    StartWidgets();
    for (auto _ : State) {
        TBigTable big;
        Controls::TJorvDBGridDX grid;
        grid.resize(900, 560);
        grid.SetDataSource(&big.Source);
        big.Table.Open();
        grid.show();
        QApplication::processEvents();
        // What Ctrl+End adds to the memory of the first window: the grid must keep a
        // window of rows, not every row it passed.
        const double before = BenchSupport::StatusMiB("VmRSS");
        QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(grid.View(), &key);
        QApplication::processEvents();
        benchmark::DoNotOptimize(grid.grab());
        State.counters["rss_growth_MiB"] = BenchSupport::StatusMiB("VmRSS") - before;
        if (big.Table.Fields()[0]->AsInteger() != 10000000)
            State.SkipWithError("Ctrl+End did not reach the last row");
    }
}
BENCHMARK(BM_GridCtrlEnd)->Unit(benchmark::kMillisecond);

} // namespace
