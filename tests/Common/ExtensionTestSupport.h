#pragma once

// What the extension tests share: Debian's impexp extension and the test extensions
// built beside the test program, the capture driver of the process, and Debian's
// sqlite3 shell as the oracle of what an extension registers.

#include "OpenDatabasesTestSupport.h"

#include "Common/SQLite3/DriverHackExtensionDetail.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace ExtensionTestSupport {

inline QString ImpexpExtension()
{
    static const QString file =
        OpenDatabasesTestSupport::KeptMapped("/usr/lib/x86_64-linux-gnu/libsqlite3_mod_impexp.so");
    return file;
}
inline QString CaptureExtension()
{
    return BuildTreePath(CAPTURE_EXTENSION_PATH);
}
inline QString NamingExtension()
{
    return BuildTreePath(NAMING_EXTENSION_PATH);
}
inline QString VfsExtension()
{
    return BuildTreePath(VFS_EXTENSION_PATH);
}

inline Stelvane::TSQLite3DriverHackExtensionDetail &CaptureDriver()
{
    return dynamic_cast<Stelvane::TSQLite3DriverHackExtensionDetail &>(OpenDatabasesTestSupport::ProcessDriver());
}

// The rows of one query in Debian's shell on a fresh in-memory database, after loading
// Extension when one is given.
inline QStringList ShellRows(const QString &extension, const QString &sql)
{
    QStringList arguments{QStringLiteral(":memory:")};
    if (!extension.isEmpty())
        arguments << QStringLiteral(".load ") + extension;
    arguments << sql;
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).split(u'\n', Qt::SkipEmptyParts);
}

// What loading the extension adds to the shell's rows of the query, sorted: the
// oracle of what it registers.
inline QStringList ShellRegistrations(const QString &extension, const QString &sql)
{
    QStringList with = ShellRows(extension, sql);
    for (const QString &row : ShellRows(QString(), sql))
        with.removeOne(row);
    std::sort(with.begin(), with.end());
    return with;
}

} // namespace ExtensionTestSupport
