#pragma once

// What the tests of the ODBC access share: a private odbcinst.ini and odbc.ini in a
// folder of the test program (unixODBC reads ODBCSYSINI and ODBCINI once, so they are
// set before the first connection and stay), connection strings for Debian's SQLite
// and PostgreSQL drivers, the sqlite3 shell as the judge of a file, and a private
// PostgreSQL cluster on a socket of its own.

#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace ODBCTestSupport {

inline const QString SQLiteDriverFile = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
inline const QString PostgresDriverFile = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so");

// The folder of the private configuration, made on first use; it also holds the file
// data sources ("ODBCDataSources").
inline QString ConfigFolder()
{
    static QTemporaryDir folder;
    static bool written = false;
    if (!written) {
        written = true;
        QFile drivers(folder.filePath(QStringLiteral("odbcinst.ini")));
        if (drivers.open(QIODevice::WriteOnly)) {
            drivers.write(QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1\n\n"
                                         "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver\nDriver=%2\n")
                              .arg(SQLiteDriverFile, PostgresDriverFile)
                              .toUtf8());
            drivers.close();
        }
        QFile sources(folder.filePath(QStringLiteral("odbc.ini")));
        if (sources.open(QIODevice::WriteOnly))
            sources.close();
        QDir(folder.path()).mkdir(QStringLiteral("ODBCDataSources"));
        qputenv("ODBCSYSINI", folder.path().toUtf8());
        qputenv("ODBCINI", folder.filePath(QStringLiteral("odbc.ini")).toUtf8());
    }
    return folder.path();
}

inline bool SQLiteDriverInstalled()
{
    return QFileInfo::exists(SQLiteDriverFile);
}

inline QString SQLiteConnectionString(const QString &FileName)
{
    ConfigFolder();
    return QStringLiteral("DRIVER={SQLite3};Database=%1").arg(FileName);
}

// A data source of the private odbc.ini that names the database file.
inline void AddSQLiteDataSource(const QString &Name, const QString &FileName)
{
    QFile sources(ConfigFolder() + QStringLiteral("/odbc.ini"));
    if (sources.open(QIODevice::Append))
        sources.write(QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\n\n").arg(Name, FileName).toUtf8());
}

// Debian's sqlite3 shell on a file; its output, trimmed.
inline QString Cli(const QString &FileName, const QString &SQL)
{
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), QStringList{FileName, SQL});
    EXPECT_EQ(run.ExitCode, 0) << SQL.left(200).toStdString() << ": " << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// A PostgreSQL cluster of its own in a temporary folder, reached only through a
// socket in that folder; run as the postgres user when the test runs as root, since
// the server refuses root. Stopped and removed with the object.
class TPostgresCluster
{
public:
    TPostgresCluster()
    {
        const QString bin = BinFolder();
        if (bin.isEmpty()) {
            FSkipReason = "the PostgreSQL server programs (Debian's postgresql) are not installed";
            return;
        }
        if (!QFileInfo::exists(PostgresDriverFile)) {
            FSkipReason = "the PostgreSQL ODBC driver (Debian's odbc-postgresql) is not installed";
            return;
        }
        FFolder = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/stelvane-pg-XXXXXX"));
        FData = FFolder->filePath(QStringLiteral("data"));
        if (geteuid() == 0) {
            Run({QStringLiteral("chown"), QStringLiteral("postgres"), FFolder->path()}, false);
            Run({QStringLiteral("chmod"), QStringLiteral("700"), FFolder->path()}, false);
        }
        if (!Run({bin + QStringLiteral("/initdb"), QStringLiteral("-D"), FData, QStringLiteral("-U"),
                  QStringLiteral("postgres"), QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--no-sync")})) {
            FSkipReason = "initdb failed: " + FLastErrors.toStdString();
            return;
        }
        const QString options = QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off").arg(FFolder->path());
        if (!Run({bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), FData, QStringLiteral("-o"), options,
                  QStringLiteral("-l"), FFolder->filePath(QStringLiteral("log")), QStringLiteral("-w"),
                  QStringLiteral("start")})) {
            FSkipReason = "pg_ctl start failed: " + FLastErrors.toStdString();
            return;
        }
        FStarted = true;
    }
    ~TPostgresCluster()
    {
        if (FStarted)
            Run({BinFolder() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), FData, QStringLiteral("-m"),
                 QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    }

    bool Started() const { return FStarted; }
    const std::string &SkipReason() const { return FSkipReason; }
    QString SocketFolder() const { return FFolder->path(); }

    // psql as the postgres user on the cluster's database "postgres".
    QString Psql(const QString &SQL)
    {
        Run({BinFolder() + QStringLiteral("/psql"), QStringLiteral("-h"), SocketFolder(), QStringLiteral("-U"),
             QStringLiteral("postgres"), QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-v"),
             QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-At"), QStringLiteral("-c"), SQL});
        EXPECT_TRUE(FLastErrors.isEmpty() || !FLastErrors.contains("ERROR")) << FLastErrors.toStdString();
        return FLastOutput.trimmed();
    }

    QString ConnectionString() const
    {
        ConfigFolder();
        return QStringLiteral("DRIVER={PostgreSQL Unicode};Servername=%1;Database=postgres;Username=postgres")
            .arg(SocketFolder());
    }

private:
    static QString BinFolder()
    {
        const QDir root(QStringLiteral("/usr/lib/postgresql"));
        const QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        for (const QString &version : versions)
            if (QFileInfo::exists(root.filePath(version + QStringLiteral("/bin/pg_ctl"))))
                return root.filePath(version + QStringLiteral("/bin"));
        return {};
    }

    bool Run(QStringList Command, bool AsPostgres = true)
    {
        if (AsPostgres && geteuid() == 0)
            Command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--")}
                      + Command;
        const QString program = Command.takeFirst();
        const TProgramRun run = RunProgram(program, Command);
        FLastOutput = QString::fromUtf8(run.Output);
        FLastErrors = run.Errors;
        return run.ExitCode == 0;
    }

    std::unique_ptr<QTemporaryDir> FFolder;
    QString FData;
    bool FStarted = false;
    std::string FSkipReason;
    QString FLastOutput;
    QByteArray FLastErrors;
};

} // namespace ODBCTestSupport
