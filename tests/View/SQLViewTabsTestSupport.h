#pragma once

// What the tests of the SQL page's Plan and Indexes tabs share: a file made by
// Debian's sqlite3 shell, a connection on it through the bundled library (or another
// one), and a host that plays the SQL view: the statement it hands over, the new SQL
// tabs asked for, the tab shown.

#include "BuildTree.h"
#include "ProgramRun.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "UI/OperationProgress.h"
#include "View/SQLViewTabHost.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace SQLViewTabsTestSupport {

// A driver per library file, loaded once for the whole program.
inline Jorv::SQLite3::TSQLite3Driver &LibraryDriver(const QString &Library)
{
    static std::map<QString, std::unique_ptr<Jorv::SQLite3::TSQLite3Driver>> drivers;
    auto &driver = drivers[Library];
    if (!driver) {
        driver = std::make_unique<Jorv::SQLite3::TSQLite3Driver>();
        if (!driver->sqlite3drv_load_library(Library))
            ADD_FAILURE() << "cannot load " << Library.toStdString();
    }
    return *driver;
}

inline QString BundledLibrary()
{
    static QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("libsqlite3mc.so"));
    if (!QFile::exists(copy))
        QFile::copy(BuildTreePath(BUNDLED_SQLITE_PATH), copy);
    return copy;
}

inline QString DebianLibrary()
{
    return QStringLiteral("libsqlite3.so.0");
}

inline void Shell(const QString &File, const QString &SQL)
{
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), {File, SQL});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
}

class TSQLViewTabsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        FFile = FFolder.filePath(QStringLiteral("qp.db"));
        Shell(FFile, QStringLiteral(
                         "create table t1(a, b); create table t2(a, b, c); create table t3(a); create table t4(a);"
                         "create table t5(a);"
                         "with recursive n(x) as (select 1 union all select x + 1 from n where x < 1000)"
                         " insert into t1 select x, x % 10 from n;"
                         "insert into t2 select a, b, a * 2 from t1; analyze;"));
    }

    void Open(const QString &Library)
    {
        FDb = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>();
        FDb->SetSQLite3Driver(&LibraryDriver(Library));
        FDb->SetFileName(FFile);
        FDb->Open();
    }

    Stelvane::TSQLViewTabHost Host()
    {
        Stelvane::TSQLViewTabHost host;
        host.Connection = [this] { return FDb.get(); };
        host.StatementAtCaret = [this](QString &SQL, int &Line, bool &IsSelection) {
            ++FStatementRequests;
            SQL = FStatement;
            Line = FLine;
            IsSelection = FSelection;
        };
        host.NewSQLTab = [this](const QString &SQL) { FNewTabs.append(SQL); };
        host.RevealTab = [this](QWidget *Tab) { FRevealed = Tab; };
        host.Progress = [this] { return &FProgress; };
        return host;
    }

    QTemporaryDir FFolder;
    QString FFile;
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> FDb;
    QString FStatement;
    int FLine = 1;
    bool FSelection = false;
    int FStatementRequests = 0;
    QStringList FNewTabs;
    QWidget *FRevealed = nullptr;
    Jorv::UI::TJorvOperationProgress FProgress;
};

} // namespace SQLViewTabsTestSupport
