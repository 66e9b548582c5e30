// Shows the connection editor over a connection string, with a private ODBC
// configuration (odbcinst.ini naming Debian's SQLite and PostgreSQL drivers, odbc.ini
// with one data source, one file data source in unixODBC's folder for them).
//
//   ConnectionEditorWindow <database file>
//
// The editor's title is "Connection string", the builder's "Build connection string".
// When the builder shows, the program prints "builder items: " and its driver and data
// source entries joined by "|"; when the editor closes it prints "result: " and the
// string, "changed: " and 1 or 0, and ends.

#include "Controls/ADO/ConnectionEditor.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Jorv;

namespace {

void WriteFile(const QString &Name, const QString &Text)
{
    QFile file(Name);
    if (file.open(QIODevice::WriteOnly))
        file.write(Text.toUtf8());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ConnectionEditorWindow <database file>\n");
        return 2;
    }
    QTemporaryDir config;
    const QString database = QString::fromLocal8Bit(argv[1]);
    WriteFile(config.filePath(QStringLiteral("odbcinst.ini")),
              QStringLiteral("[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n\n"
                             "[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"));
    WriteFile(config.filePath(QStringLiteral("odbc.ini")),
              QStringLiteral("[Sales]\nDriver=SQLite3\nDatabase=%1\n").arg(database));
    QDir(config.path()).mkdir(QStringLiteral("ODBCDataSources"));
    WriteFile(config.filePath(QStringLiteral("ODBCDataSources/sales.dsn")),
              QStringLiteral("[ODBC]\nDRIVER=SQLite3\nDatabase=%1\n").arg(database));
    qputenv("ODBCSYSINI", config.path().toUtf8());
    qputenv("ODBCINI", config.filePath(QStringLiteral("odbc.ini")).toUtf8());

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Stelvane"));
    QWidget main;
    main.setWindowTitle(QStringLiteral("Main"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    main.setFont(font);
    main.resize(200, 100);
    main.move(0, 0);
    main.show();
    UI::UxGuide()->SetMainForm(&main);
    UI::UxGuide()->CheckModified();

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&watch] {
        auto *builder = qobject_cast<ADO::TfrmConnBuild *>(QApplication::activeModalWidget());
        if (!builder || !builder->isVisible())
            return;
        watch.stop();
        QStringList items;
        for (int i = 0; i < builder->SourceComboBox->count(); ++i)
            items << builder->SourceComboBox->itemText(i);
        std::printf("builder items: %s\n", qPrintable(items.join(u'|')));
        std::fflush(stdout);
    });
    watch.start(50);

    QString text = QStringLiteral("DRIVER={SQLite3};Database=%1").arg(database);
    bool changed = false;
    QTimer::singleShot(0, [&] {
        changed = ADO::EditADOConnectionString(text);
        QApplication::quit();
    });
    app.exec();
    std::printf("result: %s\nchanged: %d\n", qPrintable(text), changed ? 1 : 0);
    return 0;
}
