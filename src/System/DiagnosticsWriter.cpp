#include "System/DiagnosticsWriter.h"

#include "System/Platform/PrivateFile.h"

#include <QDateTime>

#include <atomic>
#include <memory>

namespace Jorv::System {

// The one way into the run's diagnostics log, for the crash guard, the hang sampler,
// the probes and the file sink alike. Each call opens the file, appends its whole text
// in one write and closes it again, so that the log is complete up to the last call
// when the process dies, and the text of one call is never split by another writer,
// whichever thread or process it is.
//
// Nothing here raises or reports: a folder that cannot be written loses the text,
// because the callers are the very places (a fault, a hang) where nobody could act on
// an error.
//
// The file name is set during set-up, before other threads exist, but it is cleared
// at tear-down while a late writer may still run, so it is swapped as a whole.
//
//     WriteDiagnosticsLine(DiagnosticsTimestamp() + QStringLiteral("hang sampler armed"));

namespace {

constinit std::atomic<std::shared_ptr<const QString>> g_fileName;

} // namespace

void SetDiagnosticsFileName(const QString &fileName)
{
    g_fileName.store(fileName.isEmpty() ? nullptr
                                        : std::make_shared<const QString>(fileName));
}

QString DiagnosticsTimestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
           + QStringLiteral("  ");
}

void WriteDiagnostics(const QString &text)
{
    try {
        const std::shared_ptr<const QString> fileName = g_fileName.load();
        if (!fileName || text.isEmpty())
            return;
        AppendToPrivateFile(*fileName, text.toUtf8());
    } catch (...) {
    }
}

void WriteDiagnosticsLine(const QString &text)
{
    WriteDiagnostics(text + QStringLiteral("\r\n"));
}

} // namespace Jorv::System
