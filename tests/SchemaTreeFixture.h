#pragma once

// What the schema tree's tests share: the bundled library loaded once, and open
// databases made by the sqlite3 shell, each held as the open-database list holds it.

#include "BuildTree.h"
#include "Common/MetadataList.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/MetadataModel.h"
#include "ProgramRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace SchemaTreeFixture {

inline Jorv::SQLite3::TSQLite3Driver &BundledDriver()
{
    static QTemporaryDir folder;
    static Jorv::SQLite3::TSQLite3Driver *driver = nullptr;
    if (!driver) {
        const QString copy = folder.filePath(QStringLiteral("libsqlite3mc.so"));
        QFile::copy(BuildTreePath(BUNDLED_SQLITE_PATH), copy);
        driver = new Jorv::SQLite3::TSQLite3Driver;
        if (!driver->sqlite3drv_load_library(copy))
            ADD_FAILURE() << "cannot load " << copy.toStdString();
    }
    return *driver;
}

// Runs the shell on a file; answers its output, trimmed.
inline QString Shell(const QString &FileName, const QString &SQL)
{
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), {FileName, SQL});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// Opens FileName under Alias into the list, as opening a database does: connection,
// schema model, list. Answers the model.
inline Jorv::SQLite3::TDLSQLiteMetadata *OpenInto(Stelvane::TMetadataList &List,
                                                   const QString &FileName, const QString &Alias)
{
    auto *db = new Jorv::SQLite3::TDLSQLiteDatabaseExt;
    db->SetSQLite3Driver(&BundledDriver());
    db->SetFileName(FileName);
    db->SetAliasName(Alias);
    auto *metadata = new Jorv::SQLite3::TDLSQLiteMetadata;
    metadata->SetDatabase(db);
    List.AddDatabase(metadata);
    db->Open();
    return metadata;
}

} // namespace SchemaTreeFixture
