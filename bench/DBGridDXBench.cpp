// The data grid over a table of ten million rows read through keyset paging: the first
// window shown and Ctrl+End, beside the dataset's own open and the same rows stepped
// through SQLite's C API in this process ("select * from big limit 512", then with
// "offset 9999488"). The grid adds its view and its window of records to the
// dataset's reads; it must not add a count or a full read.
// And PgDn from the first to the last of 1000 wide rows (20 columns, among them a 1 MB
// text and a 100 KB PNG per row), beside a table view over a QStandardItemModel that
// holds the texts already cut to the grid's display length.
#include "BenchSupport.h"
#include "Controls/DBGridDX.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/Table.h"
#include "System/Platform/DataLink.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <functional>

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
    while (driver.sqlite3_step(stmt) == SQLite3::SQLiteRow) {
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
        State.counters["rows known"] = grid.DataController()->KnownRecords();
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

// ---- PgDn over wide rows

constexpr int WideRows = 1000;
constexpr int WideTextBytes = 1000000;
constexpr int CutTextLength = 1024; // the grid's display length

// A noise picture, so that PNG cannot shrink it: about 100 KB.
QByteArray WidePng()
{
    QImage image(184, 184, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() & 0xFFFFFF);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

const QString &WideFile()
{
    static const QString file = [] {
        StartWidgets();
        const QString path = BenchSupport::ExecutableFolder() + QStringLiteral("/grid-wide-v1.db");
        if (QFileInfo::exists(path))
            return path;
        QString columns = QStringLiteral("id integer primary key, body text, picture blob");
        QString values = QStringLiteral("value, printf('%.*c', %1, 'x'), x'%2'")
                             .arg(WideTextBytes)
                             .arg(QString::fromLatin1(WidePng().toHex()));
        for (int i = 1; i <= 17; ++i) {
            columns += QStringLiteral(", c%1 text").arg(i);
            values += QStringLiteral(", 'value ' || value || ' of column %1'").arg(i);
        }
        return BenchSupport::MadeByShell(path, QStringLiteral("create table wide(%1);"
                                                              "insert into wide select %2 from generate_series(1, %3);")
                                                   .arg(columns, values)
                                                   .arg(WideRows));
    }();
    return file;
}

void PressPageDownToEnd(QAbstractItemView *View, const std::function<bool()> &AtEnd)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    for (int presses = 0; !AtEnd() && presses < WideRows; ++presses) {
        QApplication::sendEvent(View, &key);
        QApplication::processEvents();
        View->viewport()->repaint();
    }
}

void BM_GridPageDownWideRows(benchmark::State &State)
{
    StartWidgets();
    SQLite3::TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&BenchSupport::BundledDriver());
    db.SetFileName(WideFile());
    db.Open();
    for (auto _ : State) {
        State.PauseTiming();
        SQLite3::TDLTable table;
        table.SetDatabase(&db);
        table.SetTableName(QStringLiteral("wide"));
        System::TDataSource source;
        source.SetDataSet(&table);
        Controls::TJorvDBGridDX grid;
        grid.resize(1200, 700);
        grid.SetDataSource(&source);
        table.Open();
        grid.show();
        QApplication::processEvents();
        State.ResumeTiming();
        PressPageDownToEnd(grid.View(), [&] { return table.Eof() || table.RecNo() == WideRows; });
        if (table.Fields()[0]->AsInteger() != WideRows)
            State.SkipWithError("PgDn did not reach the last row");
    }
}
BENCHMARK(BM_GridPageDownWideRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ItemModelPageDownCutTexts(benchmark::State &State)
{
    StartWidgets();
    // The model is filled outside the timing, as the grid's file is made outside it.
    SQLite3::TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&BenchSupport::BundledDriver());
    db.SetFileName(WideFile());
    db.Open();
    SQLite3::TSQLite3Driver &driver = *db.SQLite3Driver();
    sqlite3_stmt *stmt = nullptr;
    driver.sqlite3_prepare16_v2(db.Handle(), u"select * from wide", -1, &stmt, nullptr);
    QStandardItemModel model(0, 20);
    while (driver.sqlite3_step(stmt) == SQLite3::SQLiteRow) {
        QList<QStandardItem *> row;
        for (int i = 0; i < 20; ++i) {
            if (driver.sqlite3_column_type(stmt, i) == SQLite3::SQLiteBlob) { // a BLOB is no text to show
                row.append(new QStandardItem(QStringLiteral("(BLOB)")));
                continue;
            }
            const auto *text = static_cast<const char16_t *>(driver.sqlite3_column_text16(stmt, i));
            const int length = driver.sqlite3_column_bytes16(stmt, i) / 2;
            row.append(new QStandardItem(QString::fromUtf16(text, std::min(length, CutTextLength))));
        }
        model.appendRow(row);
    }
    driver.sqlite3_finalize(stmt);
    for (auto _ : State) {
        State.PauseTiming();
        QTableView view;
        view.resize(1200, 700);
        view.setModel(&model);
        view.setCurrentIndex(model.index(0, 0));
        view.show();
        QApplication::processEvents();
        State.ResumeTiming();
        PressPageDownToEnd(&view, [&] { return view.currentIndex().row() == WideRows - 1; });
        if (view.currentIndex().row() != WideRows - 1)
            State.SkipWithError("PgDn did not reach the last row");
    }
}
BENCHMARK(BM_ItemModelPageDownCutTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
