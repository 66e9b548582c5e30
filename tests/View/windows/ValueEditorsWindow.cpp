// Shows the text editor or the JSON editor on a cell of a file, as the grid's edit
// button does, and posts what it wrote.
//
//   ValueEditorsWindow <file> text|json
//
// "text" edits column u of the first row of t, "json" column b, made JSONB first. Prints "shown <width>
// <height>" once the window is up, "ok at <x> <y>" (the middle of its OK button on the
// screen) and "status <panels>", then "posted" or "unchanged" when it closes.

#include "Controls/Button.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "View/JsonView.h"
#include "View/MemoView.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace {

// Reports the shown window once, then lets it run.
template <class TForm>
int ValueEditorsRun(TForm &Form, int Panels)
{
    QTimer report;
    report.setInterval(50);
    bool told = false;
    QObject::connect(&report, &QTimer::timeout, [&] {
        if (told || !Form.isVisible())
            return;
        told = true;
        const qreal ratio = Form.devicePixelRatioF();
        const QPoint ok = Form.OKButton()->mapToGlobal(Form.OKButton()->rect().center());
        QStringList status;
        for (int i = 0; i < Panels; ++i)
            status << Form.StatusText(i).trimmed();
        std::printf("shown %d %d\n", int(qRound(Form.width() * ratio)), int(qRound(Form.height() * ratio)));
        std::printf("ok at %d %d\n", int(qRound(ok.x() * ratio)), int(qRound(ok.y() * ratio)));
        std::printf("status %s\n", qPrintable(status.join(QStringLiteral(" | "))));
        std::fflush(stdout);
    });
    report.start();
    return Form.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: ValueEditorsWindow <file> text|json\n");
        return 2;
    }
    Jorv::Data::RegisterDataSetFieldClasses();
    Jorv::SQLite3::TSQLite3Driver driver;
    const QString library =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" BUNDLED_SQLITE_PATH));
    if (!driver.sqlite3drv_load_library(library)) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(library));
        return 1;
    }
    Jorv::SQLite3::TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&driver);
    db.SetFileName(QString::fromLocal8Bit(argv[1]));
    db.Open();
    const bool json = qstrcmp(argv[2], "json") == 0;
    // The shell that made the file may be older than JSONB.
    if (json)
        db.Execute(QStringLiteral("update t set b = jsonb(b) where typeof(b) = 'text'"));
    Jorv::SQLite3::TDLSQLDataSet dataSet;
    dataSet.SetDatabase(&db);
    dataSet.SetSQLStr(QStringLiteral("select * from t"));
    dataSet.Open();

    if (json) {
        Stelvane::TfrmJsonView::SetModalRunner([](Stelvane::TfrmJsonView &Form) { return ValueEditorsRun(Form, 5); });
        Jorv::System::TField *field = dataSet.FieldByName(QStringLiteral("b"));
        Stelvane::TJsonFieldStorage storage = Stelvane::jfText;
        if (!Stelvane::TfrmJsonView::DetectStorage(field, &db, storage)) {
            std::fprintf(stderr, "the cell holds no JSON\n");
            return 1;
        }
        Stelvane::TfrmJsonView::EditJson(field, &db, storage);
    } else {
        Stelvane::TfrmMemoView::SetModalRunner([](Stelvane::TfrmMemoView &Form) { return ValueEditorsRun(Form, 4); });
        Stelvane::TfrmMemoView::EditText(dataSet.FieldByName(QStringLiteral("u")));
    }
    if (dataSet.State() == Jorv::System::dsEdit) {
        dataSet.Post();
        std::printf("posted\n");
    } else {
        std::printf("unchanged\n");
    }
    std::fflush(stdout);
    return 0;
}
