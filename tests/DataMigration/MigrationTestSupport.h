#pragma once

// What the engines' tests share: the program's bundled SQLite loaded once from a
// private copy, connections and schema models on files that Debian's sqlite3 shell
// made, and the shell as the judge of what a file holds.

#include "BuildTree.h"
#include "ProgramRun.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/MetadataModel.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace MigrationTestSupport {

inline Jorv::SQLite3::TSQLite3Driver &Driver()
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

// Debian's sqlite3 shell on a file, with Input on its standard input; its output,
// trimmed. A failing run fails the test unless Fails is set.
inline QString Cli(const QString &FileName, const QString &SQL, const QByteArray &Input = {},
                   bool Fails = false)
{
    QStringList arguments{FileName};
    if (!SQL.isEmpty())
        arguments << SQL;
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), arguments, Input);
    if (!Fails)
        EXPECT_EQ(run.ExitCode, 0) << SQL.left(200).toStdString() << ": " << run.Errors.toStdString();
    return QString::fromUtf8(Fails ? run.Errors : run.Output).trimmed();
}

// An open connection and its refreshed schema model.
struct TOpenDatabase
{
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> Db;
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteMetadata> Model;

    explicit TOpenDatabase(const QString &FileName)
        : Db(std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>()),
          Model(std::make_unique<Jorv::SQLite3::TDLSQLiteMetadata>())
    {
        Db->SetSQLite3Driver(&Driver());
        Db->SetFileName(FileName);
        Db->Open();
        // As the program opens a database.
        Db->Execute(QStringLiteral("pragma foreign_keys = ON"));
        Model->SetDatabase(Db.get());
        Model->Refresh();
    }
    ~TOpenDatabase()
    {
        Model.reset();
        Db->Close();
    }
};

// The shell's hash of each named table's rows with their row ids (in key order for a
// table without them), one "name=hash" line each.
inline QString TableHashes(const QString &FileName, const QStringList &Tables)
{
    QStringList lines;
    for (const QString &table : Tables) {
        const bool withoutRowID
            = Cli(FileName, QStringLiteral("select count(*) from pragma_table_list where name = '%1' and wr = 1")
                                .arg(table))
              == QStringLiteral("1");
        const QString query = withoutRowID ? QStringLiteral("select * from \"%1\" order by 1").arg(table)
                                           : QStringLiteral("select rowid, * from \"%1\" order by rowid").arg(table);
        lines << table + u'='
                     + Cli(FileName, QStringLiteral("select hex(sha3_query('%1'))").arg(QString(query).replace(u'\'', QStringLiteral("''"))));
    }
    return lines.join(u'\n');
}

} // namespace MigrationTestSupport
