// Shows the table value selector over the parent of an attached file's child table,
// as the foreign-key button of a grid cell does.
//
//   TableValueSelectorWindow <main file> <aux file> <current value>
//
// Prints "shown <width> <height>" once the window is up, "ok at <x> <y>" (the middle
// of its OK button on the screen), then "picked <value>" or "unchanged" when it closes.

#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Controls/Button.h"
#include "View/TableValueSelector.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: TableValueSelectorWindow <main file> <aux file> <value>\n");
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
    db.Execute(QStringLiteral("attach '%1' as aux").arg(QString::fromLocal8Bit(argv[2]).replace(u'\'', QStringLiteral("''"))));

    Stelvane::TfrmTableValueSelector::SetModalRunner([](Stelvane::TfrmTableValueSelector &form) {
        QTimer report;
        report.setInterval(50);
        bool told = false;
        QObject::connect(&report, &QTimer::timeout, [&] {
            if (told || !form.isVisible())
                return;
            told = true;
            const qreal ratio = form.devicePixelRatioF();
            const QPoint ok = form.OKButton()->mapToGlobal(form.OKButton()->rect().center());
            std::printf("shown %d %d\n", int(qRound(form.width() * ratio)), int(qRound(form.height() * ratio)));
            std::printf("ok at %d %d\n", int(qRound(ok.x() * ratio)), int(qRound(ok.y() * ratio)));
            std::fflush(stdout);
        });
        report.start();
        return form.exec();
    });
    Jorv::System::Variant value(qint64(QString::fromLocal8Bit(argv[3]).toLongLong()));
    const bool picked = Stelvane::TfrmTableValueSelector::SelectTableValue(
        &db, QStringLiteral("\"aux\".\"parent\""), QStringLiteral("id"), value);
    if (picked)
        std::printf("picked %s\n", qPrintable(value.AsString()));
    else
        std::printf("unchanged\n");
    std::fflush(stdout);
    return 0;
}
