// The schema, extensions and log pages and a result as text, each built by its view
// factory in a tab of one window, over one database file.
//
//   PageViewsWindow <file>
//
// Prints "tab <caption> at <x> <y>" (the middle of each tab, in device pixels of the
// screen) and then "ready". Ends when the window closes.

#include "Common/ExtensionsViewModel.h"
#include "Common/SQLite3/DriverHackExtensionDetail.h"
#include "Common/LogViewModel.h"
#include "Common/SchemaViewModel.h"
#include "Controls/PageControl.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "ObjectEditor/VclObjectEditor.h"
#include "UI/ViewFormVcl.h"
#include "View/DataView.h"
#include "View/ExtensionsViewFactory.h"
#include "View/LogViewFactory.h"
#include "View/SchemaViewFactory.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: PageViewsWindow <file>\n");
        return 2;
    }
    // Done once for the process, before the pages are built.
    Jorv::ObjectEditor::RegisterVclObjectEditor();
    // The program's own driver class: the extensions page studies what extensions register.
    Stelvane::TSQLite3DriverHackExtensionDetail driver;
    // The path is taken from the folder of the executable, so the window can be started from any
    // working directory. cleanPath folds any ".." steps in it.
    const QString library =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" BUNDLED_SQLITE_PATH));
    // The library has to be loaded before the database opens, since the database works through
    // this driver.
    if (!driver.sqlite3drv_load_library(library)) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(library));
        return 1;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    auto *db = new Jorv::SQLite3::TDLSQLiteDatabaseExt;
    db->SetSQLite3Driver(&driver);
    db->SetFileName(file);
    Jorv::SQLite3::TDLSQLiteMetadata metadata;
    // The metadata is tied to the database while that is still closed, so it is in place when Open
    // runs.
    metadata.SetDatabase(db);
    db->Open();

    Jorv::UI::TViewForm form;
    form.MakeMainWindow();
    form.setWindowTitle(QStringLiteral("Page views"));
    form.resize(1000, 640);
    auto *pages = new Jorv::Controls::TJorvPageControl(&form);
    // No layout manages the pages, so they are given the form's 1000 by 640 by hand.
    pages->resize(form.size());

    Stelvane::TStelvaneSchemaViewModel schema;
    Jorv::Controls::TJorvTabSheet *schemaTab = pages->AddTab(QString());
    // The three pages are set up in the same order: the model learns its container, the factory
    // builds the view in the tab, and the data comes last, when there is a view to show it.
    schema.SetViewContainer(schemaTab);
    Stelvane::TStelvaneSchemaViewFactory().BindViewModelToView(&schema, nullptr, schemaTab);
    schema.SetCurrentMetadata(&metadata);

    Stelvane::TStelvaneExtensionsViewModel extensions;
    Jorv::Controls::TJorvTabSheet *extensionsTab = pages->AddTab(QString());
    extensions.SetViewContainer(extensionsTab);
    Stelvane::TStelvaneExtensionsViewFactory().BindViewModelToView(&extensions, nullptr, extensionsTab);
    extensions.SetMetadata(&metadata);

    Stelvane::TStelvaneLogViewModel log;
    Jorv::Controls::TJorvTabSheet *logTab = pages->AddTab(QString());
    log.SetViewContainer(logTab);
    Stelvane::TStelvaneLogViewFactory().BindViewModelToView(&log, nullptr, logTab);
    // Two made-up entries, so the log page has rows without anyone running a query.
    log.Add(db, QStringLiteral("select * from customers"), QString(), 3, -1, 1);
    log.Add(db, QStringLiteral("pragma integrity_check"), QString(), 12, -1, 1);

    Jorv::SQLite3::TDLSQLDataSet rows;
    rows.SetDatabase(db);
    // The file given must have a table named customers, because both text tabs show its rows.
    rows.SetSQLStr(QStringLiteral("select * from customers"));
    rows.Open();
    // Builds a tab with a view over the shared dataset. The two calls differ only in caption and
    // layout, so the same rows can be compared in both forms.
    const auto textTab = [&](const QString &caption, Jorv::UI::SettingsEnums::TShowResults layout) {
        Jorv::Controls::TJorvTabSheet *tab = pages->AddTab(caption);
        auto *view = new Stelvane::TStelvaneDataView(tab);
        view->SetEditorFont(QFont(QStringLiteral("Monospace")));
        view->DataSource()->SetDataSet(&rows);
        view->SetShowResults(layout);
    };
    textTab(QStringLiteral("Text"), Jorv::UI::srText);
    textTab(QStringLiteral("Records"), Jorv::UI::srTextRecords);

    form.show();
    // The places are right only once the window is on the screen and laid out, so printing waits
    // 800 ms after show.
    QTimer::singleShot(800, [&] {
        const qreal ratio = form.devicePixelRatioF();
        for (int i = 0; i < pages->count(); ++i) {
            const QPoint at = pages->tabBar()->mapToGlobal(pages->tabBar()->tabRect(i).center());
            // Qt gives logical pixels; the ratio turns them into device pixels, so at a ratio of 2
            // a tab centred at 150 is printed as 300. Fractions are cut off.
            std::printf("tab %s at %d %d\n", qPrintable(pages->tabText(i)), int(at.x() * ratio), int(at.y() * ratio));
        }
        std::printf("ready\n");
        // Output to a pipe is held back in a buffer, so without this a program waiting for "ready"
        // would not see it while the window is open.
        std::fflush(stdout);
    });
    const int result = QApplication::exec();
    // The dataset is closed while the database and the driver it reads through are still there.
    rows.Close();
    return result;
}
