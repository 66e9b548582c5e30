/*
 * Starts the helper as a child process whose home, configuration, data and diagnostics folders lie
 * in a temporary directory, then gathers its exit state, standard error and log. The child names
 * its log on the first line of its standard output. The directory goes when the call returns, so a
 * log inside it has to be read before then.
 */
#pragma once

// Runs the ProbeRun helper in a home of its own and gives back its log's text.

#include "BuildTree.h"
#include "QtPrinters.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace ProbeTest {

struct ProbeResult
{
    bool crashed = false;
    int exitCode = -1;
    QString log;
    QString errors; // what it wrote to its standard error: a sanitizer's report, say
};

inline ProbeResult RunProbe(const QStringList &arguments,
                            const QMap<QString, QString> &extraEnvironment = {})
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inherited JORV_ settings would otherwise steer the child; keys() returns a copy, so removing
    // during the loop is fine.
    for (const QString &name : environment.keys())
        if (name.startsWith(QStringLiteral("JORV_")))
            environment.remove(name);
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("JORV_DIAG_DIR"), home.path() + QStringLiteral("/diag"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Goes in last, so a caller's value wins over the defaults above.
    for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
        environment.insert(it.key(), it.value());

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(BuildTreePath(PROBE_RUN_PATH), arguments);
    ProbeResult result;
    // Also false when the child never started. The result then keeps its defaults: exit code -1,
    // not crashed, both texts empty.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    const QString logName = QString::fromLocal8Bit(process.readAllStandardOutput()).section(u'\n', 0, 0);
    QFile log(logName);
    if (log.open(QIODevice::ReadOnly))
        result.log = QString::fromUtf8(log.readAll());
    return result;
}

} // namespace ProbeTest
