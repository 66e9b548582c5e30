// Shows one of the search dialogs over the control it searches, at a main font of 13
// pixels:
//
//   SearchDialogsWindow search|replace|confirm <script file>
//   SearchDialogsWindow datasearch <database file> <table>
//
// The editor window is titled "SQL editor", the grid's "Data grid". search and replace
// open with a search text and options ticked; confirm asks about the first match of
// "Foo_3" in the script; datasearch offers the table's columns. When the dialog closes
// the program prints "closed <mode>" and ends.

#include "BuildTree.h"
#include "Controls/DBGrid.h"
#include "Controls/SynMemo.h"
#include "Controls/SynSearch.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/Table.h"
#include "ObjectEditor/Controls/DataSearch.h"
#include "System/Platform/DataLink.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

using namespace Jorv;

namespace {

// A pixel size, unlike a point size, does not depend on the screen's resolution, so the layout
// stays comparable.
QFont mainFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

// Returns 1 when the script cannot be read, before any window is shown, and 0 once the dialog has
// closed.
int runEditor(const QString &mode, const QString &scriptFile)
{
    QFile file(scriptFile);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    Controls::TJorvSynMemo editor;
    editor.setWindowTitle(QStringLiteral("SQL editor"));
    editor.setFont(mainFont());
    editor.SetText(QString::fromUtf8(file.readAll()));
    editor.setGeometry(0, 0, 900, 600);
    editor.show();
    UI::UxGuide()->SetMainForm(&editor);
    UI::UxGuide()->CheckModified();

    Controls::TSynSearch search;
    // A reference, so the settings below land in search itself.
    Controls::TSynSearchOptions &o = search.SearchOptions;
    o.gsSearchText = QStringLiteral("Foo_3");
    // Histories hold one entry per line, separated by CR LF: here Foo_3, abc\d+ and bar, with the
    // current search text first.
    o.gsSearchTextHistory = QStringLiteral("Foo_3\r\nabc\\d+\r\nbar");
    o.gsReplaceText = QStringLiteral("Qux");
    o.gsReplaceTextHistory = QStringLiteral("Qux\r\nQuux");
    o.gbSearchCaseSensitive = true;
    o.gbSearchFromCaret = true;
    // The timer starts counting now but fires inside exec() below, when the editor window can
    // already be painted. Capturing by reference is sound because exec() returns only after the
    // quit() in this lambda, while the locals still exist.
    QTimer::singleShot(200, [&] {
        if (mode == QLatin1String("confirm")) {
            search.RouteReplaceText(&editor);
            // The search starts from the caret, so this position decides which Foo_3 is the first
            // match. The script must contain this text: indexOf gives -1 otherwise.
            editor.SetCaretPosition(editor.text().indexOf(QStringLiteral("INSERT INTO t VALUES(40")));
            search.DoSearchReplaceText(&editor, true, false);
        } else {
            search.ShowSearchReplaceDialog(&editor, mode == QLatin1String("replace"));
        }
        QApplication::quit();
    });
    QApplication::exec();
    return 0;
}

int runDataSearch(const QString &databaseFile, const QString &tableName)
{
    const QString library = BuildTreePath(BUNDLED_SQLITE_PATH);
    SQLite3::TSQLite3Driver driver;
    // canonicalFilePath() resolves symbolic links and is empty for a file that does not exist.
    if (!driver.sqlite3drv_load_library(QFileInfo(library).canonicalFilePath()))
        return 1;
    // The order of declarations matters, as locals are destroyed in reverse: the grid goes before
    // its window, source and table, the table before the database, the database before the driver.
    // The grid is also a child of the window, and by going first it leaves the window's list of
    // children, so it is not deleted twice.
    SQLite3::TDLSQLiteDatabase database;
    database.SetSQLite3Driver(&driver);
    database.SetFileName(databaseFile);
    database.Open();
    SQLite3::TDLTable table;
    table.SetDatabase(&database);
    table.SetTableName(tableName);
    System::TDataSource source;
    source.SetDataSet(&table);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Data grid"));
    window.setFont(mainFont());
    Controls::TJorvDBGrid grid(&window);
    grid.SetDataSource(&source);
    table.Open();
    grid.setGeometry(0, 0, 900, 600);
    window.setGeometry(0, 0, 900, 600);
    window.show();
    UI::UxGuide()->SetMainForm(&window);
    UI::UxGuide()->CheckModified();

    Controls::TDataSearch search;
    search.SearchOptions.gsSearchText = QStringLiteral("abc");
    search.SearchOptions.gsFieldsText = QStringLiteral("\"c\"");
    // Two entries: the first names column c, the second c and d, each name in quotes.
    search.SearchOptions.gsFieldsTextHistory = QStringLiteral("\"c\"\r\n\"c\", \"d\"");
    search.SearchOptions.gbSearchWholeWords = true;
    QTimer::singleShot(200, [&] {
        // The selected field is read when the timer fires, with the table open and the grid shown.
        search.ShowSearchDialog(&table, &grid, grid.SelectedField());
        QApplication::quit();
    });
    QApplication::exec();
    table.Close();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setFont(mainFont());
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // 2 stands for wrong arguments; the run functions replace it with 1 for a file or library that
    // cannot be opened, or 0. argc counts the program name, so a script mode needs 3 and
    // datasearch 4.
    int result = 2;
    if (argc == 3 && (mode == QLatin1String("search") || mode == QLatin1String("replace")
                      || mode == QLatin1String("confirm")))
        result = runEditor(mode, QString::fromLocal8Bit(argv[2]));
    else if (argc == 4 && mode == QLatin1String("datasearch"))
        result = runDataSearch(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    else
        std::fprintf(stderr, "usage: SearchDialogsWindow search|replace|confirm <script> | datasearch <db> <table>\n");
    if (result == 0)
        std::printf("closed %s\n", mode.toUtf8().constData());
    return result;
}
