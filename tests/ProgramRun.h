#pragma once

// Runs a program to its end (a helper of the tests, or a tool such as the sqlite3
// shell that serves as an oracle) and keeps what it wrote.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct TProgramRun
{
    bool Crashed = false;
    int ExitCode = -1; // -1 when it did not start, did not finish or crashed
    QByteArray Output;
    QByteArray Errors;
};

inline TProgramRun RunProgram(const QString &Program, const QStringList &Arguments,
                              const QByteArray &Input = {})
{
    QProcess process;
    process.start(Program, Arguments);
    TProgramRun run;
    if (!process.waitForStarted(30000)) {
        run.Errors = "cannot start " + Program.toUtf8();
        return run;
    }
    process.write(Input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << Program.toStdString() << " did not finish";
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.Crashed = process.exitStatus() == QProcess::CrashExit;
    if (!run.Crashed)
        run.ExitCode = process.exitCode();
    run.Output = process.readAllStandardOutput();
    run.Errors = process.readAllStandardError();
    return run;
}
