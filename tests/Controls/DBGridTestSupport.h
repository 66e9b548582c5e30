#pragma once

// What the data grid's tests share: the program's SQLite library loaded once, connections
// on files the sqlite3 shell made, and a grid shown offscreen over an SQL dataset.

#include "BuildTree.h"
#include "Controls/DBGridDX.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "ProgramRun.h"
#include "System/Platform/DataLink.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace DBGridTestSupport {

inline Jorv::SQLite3::TSQLite3Driver &GridDriver()
{
    static QTemporaryDir folder;
    static std::unique_ptr<Jorv::SQLite3::TSQLite3Driver> driver;
    if (!driver) {
        const QString copy = folder.filePath(QStringLiteral("libsqlite3mc.so"));
        QFile::copy(BuildTreePath(BUNDLED_SQLITE_PATH), copy);
        driver = std::make_unique<Jorv::SQLite3::TSQLite3Driver>();
        if (!driver->sqlite3drv_load_library(copy))
            ADD_FAILURE() << "cannot load " << copy.toStdString();
    }
    return *driver;
}

// Runs Debian's sqlite3 shell on a file; the test fails when the shell does.
inline QString Shell(const QString &FileName, const QString &SQL)
{
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), {FileName, SQL});
    EXPECT_EQ(run.ExitCode, 0) << SQL.left(200).toStdString() << ": " << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// A grid shown offscreen over "SQL" on a connection of its own.
class TGridOverSQL
{
public:
    TGridOverSQL(const QString &FileName, const QString &SQL, int Width = 600, int Height = 300)
    {
        Database.SetSQLite3Driver(&GridDriver());
        Database.SetFileName(FileName);
        Database.Open();
        DataSet.SetDatabase(&Database);
        DataSet.SetSQLStr(SQL);
        Source.SetDataSet(&DataSet);
        Grid.resize(Width, Height);
        Grid.SetDataSource(&Source);
        DataSet.Open();
        Grid.show();
        Settle();
    }
    ~TGridOverSQL()
    {
        Grid.SetDataSource(nullptr);
        DataSet.Close();
    }

    // Lets queued column builds and the first layout run.
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Grid.ProcessMessageLoop();
    }
    int Column(const char *FieldName) const
    {
        const auto &columns = Grid.Columns();
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].Field && columns[i].Field->FieldName() == QLatin1String(FieldName))
                return int(i);
        ADD_FAILURE() << "no column " << FieldName;
        return 0;
    }
    // The cell of the record (from 0), through the view's span of rows.
    QModelIndex Cell(int Record, const char *FieldName) const
    {
        return Grid.View()->IndexOfRecord(Record, Column(FieldName));
    }
    // The view shows the record as its top row (the window then holds it).
    void ShowRow(int Record)
    {
        // A record beyond those read so far is reached by moving the dataset to it.
        if (Record >= Grid.DataController()->KnownRecords()) {
            DataSet.MoveBy(Record + 1 - DataSet.RecNo());
            QApplication::processEvents();
        }
        Grid.View()->ScrollToRecord(Record);
        Grid.View()->SyncWithDataSet();
    }

    Jorv::SQLite3::TDLSQLiteDatabase Database;
    Jorv::SQLite3::TDLSQLDataSet DataSet;
    Jorv::System::TDataSource Source;
    Jorv::Controls::TJorvDBGridDX Grid;
};

} // namespace DBGridTestSupport
