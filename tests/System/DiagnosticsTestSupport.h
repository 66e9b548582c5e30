#pragma once

// Shared by the diagnostics tests: a temporary installation of the DiagnosticsRun
// helper with its own home folder, and small file and process tools.

#include "BuildTree.h"
#include "QtPrinters.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace DiagnosticsTest {

inline QByteArray ReadBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    file.write(bytes);
}

// The log's lines without their CR LF ends.
inline QStringList LogLines(const QString &fileName)
{
    QString text = QString::fromUtf8(ReadBytes(fileName));
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

// A line without its time stamp, or nothing when it has none of the right form.
inline std::optional<QString> AfterTimestamp(const QString &line)
{
    static const QRegularExpression stamp(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  )"));
    const QRegularExpressionMatch match = stamp.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return line.mid(match.capturedLength());
}

struct ProcessResult
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

inline ProcessResult RunProcess(const QString &program, const QStringList &arguments,
                                const QProcessEnvironment &environment =
                                    QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

// What DiagnosticsRun printed: pid, level, log and folder.
using RunValues = QMap<QString, QString>;

// bin/DiagnosticsRun in a temporary folder, with a home and a data home of its own
// and none of the diagnostics switches of the environment the tests run in.
class Installation
{
public:
    Installation()
        : Root(m_dir.path() + u'/')
        , Bin(Root + QStringLiteral("bin/"))
        , Program(Bin + QStringLiteral("DiagnosticsRun"))
        , DataHome(Root + QStringLiteral("data"))
        , UserData(DataHome + QStringLiteral("/Stelvane/Orlith 6 - 64bit/"))
        , DefaultDiagnostics(UserData + QStringLiteral("Diagnostics/"))
    {
        QDir().mkpath(Bin);
        EXPECT_TRUE(QFile::copy(BuildTreePath(DIAGNOSTICS_RUN_PATH), Program));
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), Root + QStringLiteral("home"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), DataHome);
        for (const char *name : {"JORV_DIAG_DIR", "JORV_HEAP_PROBE", "JORV_QUEUE_GUARD",
                                 "JORV_HEAP_PROBE_SELFTEST"})
            m_environment.remove(QString::fromUtf8(name));
    }

    void SetEnvironment(const QString &name, const QString &value)
    {
        m_environment.insert(name, value);
    }

    void WriteDebugIni(const QByteArray &content)
    {
        WriteBytes(UserData + QStringLiteral("Settings/debug.ini"), content);
    }

    RunValues Run(const QStringList &actions = {}) const
    {
        const ProcessResult result = RunProcess(Program, actions, m_environment);
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        RunValues values;
        for (const QString &line : QString::fromUtf8(result.output).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype equals = line.indexOf(u'=');
            values.insert(line.left(equals), line.mid(equals + 1));
        }
        return values;
    }

private:
    QTemporaryDir m_dir; // First: the paths below are made from it.
    QProcessEnvironment m_environment;

public:
    const QString Root;
    const QString Bin;
    const QString Program;
    const QString DataHome;
    const QString UserData;
    const QString DefaultDiagnostics;
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace DiagnosticsTest
