#include "System/DiagnosticsPurge.h"

#include "System/DebugSwitches.h"
#include "System/Platform/Exception.h"
#include "System/Platform/PrivateFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QCoreApplication>

namespace Jorv::System {

// Keeps the diagnostics folder small: every run adds a log, so at each start the
// oldest go, with their crash reports, until 10 remain, and any log but the current
// one that has grown past 1 MiB is cut down to its last 256 KiB, from the first whole
// line on, behind a line that says so:
//
//     === earlier entries removed on 2026-03-01 14:25:30: the log had reached 3000000 bytes ===
//
// Only names of the run-log pattern are touched; anything else a user put into the
// folder stays. The housekeeping gives up at the first error and leaves the rest as it
// is: it runs again at the next start.
//
// A log is cut by writing the kept part to "<log>.trim" and renaming that over the
// log, so at every moment one of the two is a complete file; a crash in between
// leaves the old log and a stray ".trim" file, never no log at all.

namespace {

constexpr int LogsToKeep = 10;
constexpr qint64 TrimThreshold = 1024 * 1024;
constexpr qint64 TrimKeep = 256 * 1024;
constexpr qsizetype MinimumRunLogName = 22;

// The same file however the folder was spelt ("//", "./", a relative JORV_DIAG_DIR).
bool SamePath(const QString &a, const QString &b)
{
    const auto normal = [](const QString &path) {
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    };
    return normal(a).compare(normal(b), Qt::CaseInsensitive) == 0;
}

QString Reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Oldest first: the names begin with their start time.
QStringList ListRunLogs(const QString &folder)
{
    QStringList logs;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.log")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files)
        if (IsRunLogName(file.fileName()))
            logs.append(file.filePath());
    std::sort(logs.begin(), logs.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive) < 0;
    });
    return logs;
}

void DeleteOldLogs(const QString &folder, int keep)
{
    const QStringList logs = ListRunLogs(folder);
    for (qsizetype i = 0; i < logs.size() - keep; ++i) {
        QFile::remove(logs[i]);
        QFile::remove(CrashReportFileName(logs[i]));
    }
}

QByteArray TrimMarker(qint64 size)
{
    return QStringLiteral("=== earlier entries removed on %1: the log had reached %2 bytes ===\r\n\r\n")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .arg(size)
        .toLatin1();
}

// Raises EInOutError when the log cannot be read or its cut copy cannot be written.
void TrimLog(const QString &fileName)
{
    const qint64 size = QFileInfo(fileName).size();
    if (size <= TrimThreshold)
        return;

    QFile log(fileName);
    if (!log.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("%1: %2").arg(fileName, log.errorString()));
    log.seek(std::max<qint64>(0, log.size() - TrimKeep));
    const QByteArray tail = log.read(TrimKeep);
    log.close();

    const qsizetype lineFeed = tail.indexOf('\n');
    const QByteArray kept = lineFeed >= 0 ? tail.mid(lineFeed + 1) : tail;

    const QString trimmed = fileName + QStringLiteral(".trim");
    QString reason;
    if (!WritePrivateFile(trimmed, TrimMarker(size) + kept, &reason)) {
        QFile::remove(trimmed);
        throw EInOutError(reason);
    }
    if (std::rename(QFile::encodeName(trimmed).constData(),
                    QFile::encodeName(fileName).constData())
        != 0) {
        const QString why = Reason();
        QFile::remove(trimmed);
        throw EInOutError(QStringLiteral("%1: %2").arg(fileName, why));
    }
}

QFileInfoList DiagnosticsFiles()
{
    return QDir(GetDiagnosticsFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
}

QString SizeText(qint64 bytes)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    if (bytes >= 1024 * 1024)
        return locale.toString(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" bytes");
    return locale.toString(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
}

} // namespace

bool IsRunLogName(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    return name.size() >= MinimumRunLogName && name.endsWith(u".log", Qt::CaseInsensitive)
           && name.contains(u"_p") && name[0] >= u'1' && name[0] <= u'9';
}

void PurgeDiagnosticsLogs()
{
    try {
        const QString folder = GetDiagnosticsFolder();
        DeleteOldLogs(folder, LogsToKeep);
        const QString current = GetDiagnosticsLogFileName();
        for (const QString &log : ListRunLogs(folder))
            if (!SamePath(log, current))
                TrimLog(log);
    } catch (...) {
    }
}

QStringList ListDiagnosticsFiles()
{
    QStringList files;
    for (const QFileInfo &file : DiagnosticsFiles())
        files.append(file.filePath());
    return files;
}

void DeleteDiagnosticsFiles()
{
    try {
        const QString current = GetDiagnosticsLogFileName();
        for (const QString &file : ListDiagnosticsFiles())
            if (!(IsDiagnosticsOn() && SamePath(file, current)))
                QFile::remove(file);
    } catch (...) {
    }
}

QString GetDiagnosticsSizeText()
{
    const QFileInfoList files = DiagnosticsFiles();
    if (files.isEmpty())
        return QCoreApplication::translate("Stelvane", "Nothing yet");
    qint64 bytes = 0;
    for (const QFileInfo &file : files)
        bytes += file.size();
    const QString count = files.size() == 1 ? QCoreApplication::translate("Stelvane", " in 1 file")
                                            : QCoreApplication::translate("Stelvane", " in %1 files").arg(files.size());
    return SizeText(bytes) + count;
}

} // namespace Jorv::System
