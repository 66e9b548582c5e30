// Shows the data grid with its filter row, filter bar and header sorting over a query:
//
//   GridFilterWindow <file> <sql> [custom|builder|rules]
//
// The window's title is "Grid filter". A click on a header sorts (the sort goes to the
// dataset through ApplyGridSortOrder); the filter row filters. At start the program
// prints where the header of the first column and the filter editor of each column
// are on the screen ("header <field> <x> <y>", "filter <field> <x> <y>"), and whenever
// the rows change it prints them as the sqlite3 shell lists them, rows joined by ";"
// ("rows 1|a;2|b"). With a dialog's name that dialog opens once the window shows.

#include "BuildTree.h"
#include "Controls/DBGridDX.h"
#include "Controls/DBGridDXFilterDialogs.h"
#include "Controls/DBGridDXFilterRow.h"
#include "Controls/DBGridDXFormatRules.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/DataLink.h"
#include "View/ViewTools.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace Jorv;

namespace {

class TSortHandler : public QObject
{
public:
    explicit TSortHandler(Controls::TJorvDBGridDX &Grid) : FGrid(Grid) {}
    void SortingChanged(QObject *) { Stelvane::ApplyGridSortOrder(&FGrid); }

private:
    Controls::TJorvDBGridDX &FGrid;
};

QString RowsOf(System::TDataSet &DataSet)
{
    if (!DataSet.Active())
        return {};
    QStringList rows;
    DataSet.DisableControls();
    const System::TBookmark saved = DataSet.GetBookmark();
    DataSet.First();
    while (!DataSet.Eof()) {
        QStringList values;
        for (int i = 0; i < DataSet.FieldCount(); ++i)
            if (DataSet.Fields()[i]->Visible())
                values << DataSet.Fields()[i]->AsString();
        rows << values.join(u'|');
        DataSet.Next();
    }
    if (!saved.isEmpty() && DataSet.BookmarkValid(saved))
        DataSet.GotoBookmark(saved);
    DataSet.EnableControls();
    return rows.join(u';');
}

void PrintPlaces(Controls::TJorvDBGridDX &Grid)
{
    QHeaderView *header = Grid.View()->horizontalHeader();
    for (int i = 0; i < int(Grid.Columns().size()); ++i) {
        const QString name = Grid.Columns()[size_t(i)].Field->FieldName();
        const QPoint caption = header->viewport()->mapToGlobal(
            QPoint(header->sectionViewportPosition(i) + header->sectionSize(i) / 2, 6));
        std::printf("header %s %d %d\n", name.toUtf8().constData(), caption.x(), caption.y());
        if (QComboBox *editor = Grid.FilterRow()->Editor(i)) {
            const QPoint place = editor->mapToGlobal(QPoint(editor->width() / 3, editor->height() / 2));
            std::printf("filter %s %d %d\n", name.toUtf8().constData(), place.x(), place.y());
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: GridFilterWindow <file> <sql> [custom|builder|rules]\n");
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
    SQLite3::TDLSQLDataSet dataSet;
    dataSet.SetDatabase(&database);
    dataSet.SetSQLStr(QString::fromLocal8Bit(argv[2]));
    System::TDataSource source;
    source.SetDataSet(&dataSet);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Grid filter"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    Controls::TJorvDBGridDX grid(&window);
    layout->addWidget(&grid);
    grid.SetSorting(true);
    grid.SetShowFilter(true);
    TSortHandler sorting(grid);
    grid.SetOnSortingChanged(System::TNotifyEvent(&sorting, &TSortHandler::SortingChanged));
    grid.SetDataSource(&source);
    dataSet.Open();
    window.resize(900, 420);
    window.move(0, 0);
    window.show();

    QString printed;
    QTimer rows;
    QObject::connect(&rows, &QTimer::timeout, &window, [&] {
        const QString now = RowsOf(dataSet);
        if (now != printed) {
            printed = now;
            std::printf("rows %s\n", now.toUtf8().constData());
            std::fflush(stdout);
        }
    });
    rows.start(200);
    const QByteArray dialog = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    QTimer::singleShot(700, &window, [&] {
        grid.ProcessMessageLoop();
        PrintPlaces(grid);
        if (dialog == "custom") {
            Controls::TJorvFilterDialog custom(&grid, int(grid.Columns().size()) - 1);
            custom.exec();
        } else if (dialog == "builder") {
            const int last = int(grid.Columns().size()) - 1;
            grid.ApplyFilterRowText(last, QStringLiteral("O'Brien"), false);
            grid.ShowFilterBuilder();
        } else if (dialog == "rules") {
            Controls::TJorvFormatRule rule;
            rule.FieldName = grid.Columns().front().Field->FieldName();
            rule.Operator = Controls::foGreater;
            rule.Value = QStringLiteral("1");
            rule.Color = QColor(255, 220, 120);
            grid.FormatRules().Rules.push_back(rule);
            grid.ShowCustomFormatDialog();
        }
    });
    return app.exec();
}
