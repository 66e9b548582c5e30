// The text editor on a 50 MB TEXT cell: the window opened on the cell (full value read,
// text area filled, status bar counted) and closed, and one keystroke typed into it,
// beside the sqlite3 shell writing the same value to a file
// ("select writefile('out.txt', x) from t"), and the dataset's own read of the value
// as text. One run each: the point is that the editor stays within a small multiple
// of reading the value at all.
#include "BenchSupport.h"
#include "Controls/SynMemo.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "View/MemoView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>

#include <benchmark/benchmark.h>

using namespace Jorv;

namespace {

// About 50 million characters in lines of some hundred characters.
const QString &BigCellFile()
{
    static const QString file = BenchSupport::MadeByShell(
        BenchSupport::ExecutableFolder() + QStringLiteral("/memo-big-v1.db"),
        QStringLiteral("create table t(x text);"
                       "insert into t select replace(hex(randomblob(25000000)), 'A0', 'A' || char(10));"));
    return file;
}

void StartWidgets()
{
    static std::string arg0 = "MemoViewBench";
    static int argc = 1;
    static char *argv[] = {arg0.data(), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

struct TBigCell
{
    TBigCell()
    {
        Data::RegisterDataSetFieldClasses();
        Db.SetSQLite3Driver(&BenchSupport::BundledDriver());
        Db.SetFileName(BigCellFile());
        Db.Open();
        DataSet.SetDatabase(&Db);
        DataSet.SetSQLStr(QStringLiteral("select x from t"));
        DataSet.Open();
    }
    SQLite3::TDLSQLiteDatabase Db;
    SQLite3::TDLSQLDataSet DataSet;
};

void BM_OpenEditorOnCell(benchmark::State &state)
{
    StartWidgets();
    TBigCell cell;
    Stelvane::TfrmMemoView::SetModalRunner([](Stelvane::TfrmMemoView &Form) {
        Form.show();
        QApplication::processEvents();
        return int(UI::mrCancel);
    });
    for (auto _ : state)
        Stelvane::TfrmMemoView::EditText(cell.DataSet.FieldByName(QStringLiteral("x")));
    Stelvane::TfrmMemoView::SetModalRunner({});
}
BENCHMARK(BM_OpenEditorOnCell)->Iterations(1)->Unit(benchmark::kMillisecond);

// The part of opening that is the dataset's: the whole value read and given as text.
void BM_ReadCellText(benchmark::State &state)
{
    TBigCell cell;
    SQLite3::TDLSQLDataSet &dataSet = cell.DataSet;
    System::TField *field = dataSet.FieldByName(QStringLiteral("x"));
    for (auto _ : state) {
        dataSet.RequestFullData(field);
        QString text;
        dataSet.TryGetFieldAsStoredText(field, text);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_ReadCellText)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OneKeystroke(benchmark::State &state)
{
    StartWidgets();
    TBigCell cell;
    double seconds = 0;
    Stelvane::TfrmMemoView::SetModalRunner([&](Stelvane::TfrmMemoView &Form) {
        Form.show();
        QApplication::processEvents();
        Controls::TJorvSynMemo *memo = Form.DataMemo();
        memo->show();
        memo->SetCaretPosition(1000);
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QApplication::sendEvent(memo, &press);
        QApplication::processEvents();
        seconds = double(timer.nsecsElapsed()) / 1e9;
        return int(UI::mrCancel);
    });
    for (auto _ : state) {
        Stelvane::TfrmMemoView::EditText(cell.DataSet.FieldByName(QStringLiteral("x")));
        state.SetIterationTime(seconds);
    }
    Stelvane::TfrmMemoView::SetModalRunner({});
}
BENCHMARK(BM_OneKeystroke)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShellWritesTheValue(benchmark::State &state)
{
    const QString file = BigCellFile();
    const QString out = BenchSupport::ExecutableFolder() + QStringLiteral("/memo-big-out.txt");
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"),
                    {file, QStringLiteral("select writefile('%1', x) from t").arg(out)});
        shell.waitForFinished(-1);
    }
    QFile::remove(out);
}
BENCHMARK(BM_ShellWritesTheValue)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
