// The hex editor on a 100 MB BLOB cell: the window opened on the cell (whole value read
// and handed to the editor, status bar and scroll bar set) and closed, and one byte
// typed into it, beside the sqlite3 shell writing the same value to a file
// ("select writefile('out.bin', b) from t"). One run each: the editor should stay within
// a small multiple of reading the value at all.
#include "BenchSupport.h"
#include "Controls/HexEditor.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "View/BlobView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>

#include <benchmark/benchmark.h>

using namespace Jorv;

namespace {

const QString &BlobCellFile()
{
    static const QString file =
        BenchSupport::MadeByShell(BenchSupport::ExecutableFolder() + QStringLiteral("/blob-big-v1.db"),
                                  QStringLiteral("create table t(b blob); insert into t values (randomblob(104857600));"));
    return file;
}

void BlobBenchStartWidgets()
{
    static std::string arg0 = "BlobViewBench";
    static int argc = 1;
    static char *argv[] = {arg0.data(), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

struct TBlobCell
{
    TBlobCell()
    {
        Data::RegisterDataSetFieldClasses();
        Db.SetSQLite3Driver(&BenchSupport::BundledDriver());
        Db.SetFileName(BlobCellFile());
        Db.Open();
        DataSet.SetDatabase(&Db);
        DataSet.SetSQLStr(QStringLiteral("select b from t"));
        DataSet.Open();
    }
    SQLite3::TDLSQLiteDatabase Db;
    SQLite3::TDLSQLDataSet DataSet;
};

void BM_OpenHexEditorOnCell(benchmark::State &state)
{
    BlobBenchStartWidgets();
    TBlobCell cell;
    Stelvane::TfrmBlobView::SetModalRunner([](Stelvane::TfrmBlobView &Form) {
        Form.show();
        QApplication::processEvents();
        return int(UI::mrCancel);
    });
    for (auto _ : state)
        Stelvane::TfrmBlobView::EditBlob(cell.DataSet.FieldByName(QStringLiteral("b")));
    Stelvane::TfrmBlobView::SetModalRunner({});
}
BENCHMARK(BM_OpenHexEditorOnCell)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OneByteTyped(benchmark::State &state)
{
    BlobBenchStartWidgets();
    TBlobCell cell;
    double seconds = 0;
    Stelvane::TfrmBlobView::SetModalRunner([&](Stelvane::TfrmBlobView &Form) {
        Form.show();
        QApplication::processEvents();
        Controls::TJorvHexEditor *editor = Form.HexEditor();
        editor->SetCaret(50 * 1024 * 1024);
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(editor, &press);
        QApplication::processEvents();
        seconds = double(timer.nsecsElapsed()) / 1e9;
        return int(UI::mrCancel);
    });
    for (auto _ : state) {
        Stelvane::TfrmBlobView::EditBlob(cell.DataSet.FieldByName(QStringLiteral("b")));
        state.SetIterationTime(seconds);
    }
    Stelvane::TfrmBlobView::SetModalRunner({});
}
BENCHMARK(BM_OneByteTyped)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShellWritesTheBlob(benchmark::State &state)
{
    const QString file = BlobCellFile();
    const QString out = BenchSupport::ExecutableFolder() + QStringLiteral("/blob-big-out.bin");
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {file, QStringLiteral("select writefile('%1', b) from t").arg(out)});
        shell.waitForFinished(-1);
    }
    QFile::remove(out);
}
BENCHMARK(BM_ShellWritesTheBlob)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
