// Copies every row of "select * from t" in a database to the clipboard, on the SQLite
// library given, and prints what the clipboard then holds, one "format<TAB>hex" a
// line ("text" for the plain text), then whether the hourglass and the controls are
// back to normal:
//
//   ClipboardCopyRun [--hold] LIBRARY DATABASE [FIELD...]
//   ClipboardCopyRun --paths
//
// Named fields are copied in place of every field; a name no field has makes the
// copy fail, which prints "failed=<message>" before the rest. With --hold the program
// then keeps the clipboard, as the program would, until another program takes it (or a
// minute passes), so that other programs can read it on a real X server. --paths prints
// the bundled library and the 3.52 shell the build made, one a line.

#include "Data/ExportClipboard.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/Query.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstdio>
#include <exception>

using namespace Jorv::SQLite3;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Jorv::Data::RegisterDataSetFieldClasses();
    if (argc == 2 && qstrcmp(argv[1], "--paths") == 0) {
        const QDir here(QCoreApplication::applicationDirPath());
        std::printf("%s\n%s\n", QDir::cleanPath(here.filePath(QStringLiteral(BUNDLED_SQLITE_FROM_HERE))).toLocal8Bit().constData(),
                    QDir::cleanPath(here.filePath(QStringLiteral(SQLITE_SHELL_352_FROM_HERE))).toLocal8Bit().constData());
        return 0;
    }
    const bool hold = argc > 1 && qstrcmp(argv[1], "--hold") == 0;
    if (hold) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: ClipboardCopyRun [--hold] LIBRARY DATABASE [FIELD...]\n");
        return 2;
    }
    TSQLite3Driver driver;
    if (!driver.sqlite3drv_load_library(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&driver);
    db.SetFileName(QString::fromLocal8Bit(argv[2]));
    db.Open();
    TDLQuery query;
    query.SetDatabase(&db);
    query.SetSQLText(QStringLiteral("select * from t"));
    query.Open();
    QStringList fields;
    for (int i = 3; i < argc; ++i)
        fields << QString::fromLocal8Bit(argv[i]);
    try {
        Jorv::Data::CopyRowsToClipboard(&query, {}, fields, QStringLiteral("application/x-stelvane-marker"));
    } catch (const std::exception &error) {
        std::printf("failed=%s\n", error.what());
    }
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (data) {
        for (const QString &format : data->formats()) {
            if (format == QLatin1String("text/plain"))
                continue;
            std::printf("%s\t%s\n", format.toUtf8().constData(), data->data(format).toHex().constData());
        }
        if (data->hasText())
            std::printf("text\t%s\n", data->text().toUtf8().toHex().constData());
    }
    std::printf("cursor=%s\n", QGuiApplication::overrideCursor() ? "override" : "default");
    std::printf("controls=%s\n", query.ControlsDisabled() ? "off" : "on");
    if (!hold)
        return 0;
    std::printf("holding\n");
    std::fflush(stdout);
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &app, &QCoreApplication::quit);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
