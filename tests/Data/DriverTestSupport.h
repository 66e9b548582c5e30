#pragma once

// What the driver's tests share: private copies of SQLite libraries, so that no
// unload shuts down a copy anything else in the process uses, and runs of Debian's
// sqlite3 shell, whose answers the driver's are compared with.

#include "Data/SQLite3/Driver.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace DriverTestSupport {

// A temporary folder holding copies of library files under names of the test's choice.
class TLibraryFolder
{
public:
    // The copy's path; an empty path (and a test failure) when the copy failed.
    QString Add(const QString &source, const QString &name = {})
    {
        const QString target = m_dir.filePath(name.isEmpty() ? QFileInfo(source).fileName() : name);
        if (!QFile::copy(source, target)) {
            ADD_FAILURE() << "cannot copy " << source.toStdString() << " to " << target.toStdString();
            return {};
        }
        return target;
    }

    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

struct TShellRun
{
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

// Runs Debian's sqlite3 shell with the arguments given.
inline TShellRun RunShell(const QStringList &arguments)
{
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), arguments);
    return {run.ExitCode, QString::fromUtf8(run.Output), QString::fromUtf8(run.Errors)};
}

// What the shell reports of a statement that does not prepare: SQLite's message and
// the byte offset its caret line points at (the statement is echoed two blanks in,
// the caret one column per byte).
struct TShellPrepareError
{
    QString Message;
    int ByteOffset = -1;
};

inline TShellPrepareError ShellPrepareError(const QString &sql)
{
    const TShellRun run = RunShell({QStringLiteral(":memory:"), sql});
    TShellPrepareError error;
    const QStringList lines = run.Errors.split(u'\n');
    const QString prefix = QStringLiteral("Error: in prepare, ");
    if (!lines.isEmpty() && lines[0].startsWith(prefix))
        error.Message = lines[0].mid(prefix.size());
    for (const QString &line : lines) {
        if (line.contains(QStringLiteral("error here")))
            error.ByteOffset = int(line.indexOf(u'^')) - 2;
    }
    return error;
}

// A statement's failure as the shell reports it when stepping: message and code.
struct TShellStepError
{
    QString Message;
    int Code = -1;
};

inline TShellStepError ShellStepError(const QString &sql)
{
    const TShellRun run = RunShell({QStringLiteral(":memory:"), sql});
    static const QRegularExpression pattern(QStringLiteral("^Error: stepping, (.*) \\((\\d+)\\)$"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(run.Errors);
    TShellStepError error;
    if (match.hasMatch()) {
        error.Message = match.captured(1);
        error.Code = match.captured(2).toInt();
    }
    return error;
}

// The driver's exception for a call's result, or a test failure when none is raised.
template <typename Call>
Jorv::SQLite3::ESQLiteException RaisedBy(Call call)
{
    try {
        call();
    } catch (const Jorv::SQLite3::ESQLiteException &e) {
        return e;
    }
    ADD_FAILURE() << "no ESQLiteException was raised";
    return Jorv::SQLite3::ESQLiteException(QString());
}

} // namespace DriverTestSupport
