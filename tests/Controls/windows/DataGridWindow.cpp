// Shows the data grid in a window over a table of a database file:
//
//   DataGridWindow <file> <table> [keyset]
//
// The window's title is "Data grid". With "keyset" the table is read through keyset
// paging. Ctrl+C copies the selected rows to the clipboard and prints "copied". Whenever the grid's current record changes the program prints
// "current id <id>" (the first column's value) and "rows <n>" (the rows the grid
// knows), so that a script can follow what the grid shows.

#include "BuildTree.h"
#include "Controls/DBGrid.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/Table.h"
#include "System/Platform/DataLink.h"

#include <QApplication>
#include <QFileInfo>
#include <QShortcut>

#include <cstdio>

using namespace Jorv;

namespace {

// Prints the current record whenever it changes.
class TCurrentRecordProbe : public QObject
{
public:
    TCurrentRecordProbe(Controls::TJorvDBGridDX &Grid, System::TDataSet &DataSet)
        : FGrid(Grid), FDataSet(DataSet) {}

    void DataChanged(QObject *, System::TField *)
    {
        if (!FDataSet.Active() || FDataSet.IsEmpty() || FDataSet.FieldCount() == 0)
            return;
        const QString id = FDataSet.Fields()[0]->AsString();
        if (id == FLastId)
            return;
        FLastId = id;
        std::printf("current id %s\nrows %d\n", id.toUtf8().constData(),
                    FGrid.DataController()->KnownRecords());
        std::fflush(stdout);
    }

private:
    Controls::TJorvDBGridDX &FGrid;
    System::TDataSet &FDataSet;
    QString FLastId;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: DataGridWindow <file> <table> [keyset]\n");
        return 2;
    }
    const QString library = BuildTreePath(BUNDLED_SQLITE_PATH);
    SQLite3::TSQLite3Driver driver;
    if (!driver.sqlite3drv_load_library(QFileInfo(library).canonicalFilePath())) {
        std::fprintf(stderr, "cannot load %s\n", library.toUtf8().constData());
        return 1;
    }
    SQLite3::TDLSQLiteDatabase database;
    database.SetSQLite3Driver(&driver);
    database.SetFileName(QString::fromLocal8Bit(argv[1]));
    database.Open();
    SQLite3::TDLTable table;
    table.SetDatabase(&database);
    table.SetTableName(QString::fromLocal8Bit(argv[2]));
    table.SetKeysetPaging(argc > 3 && QByteArray(argv[3]) == "keyset");
    System::TDataSource source;
    source.SetDataSet(&table);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Data grid"));
    Controls::TJorvDBGrid grid(&window);
    grid.SetDataSource(&source);
    QShortcut copy(QKeySequence::Copy, &window);
    QObject::connect(&copy, &QShortcut::activated, &grid, [&grid] {
        grid.CopySelection();
        std::printf("copied\n");
        std::fflush(stdout);
    });
    TCurrentRecordProbe probe(grid, table);
    source.SetOnDataChange(System::TDataChangeEvent(&probe, &TCurrentRecordProbe::DataChanged));
    table.Open();
    grid.setGeometry(0, 0, 900, 560);
    window.resize(900, 560);
    window.move(0, 0);
    window.show();
    grid.setFocus();
    return app.exec();
}
