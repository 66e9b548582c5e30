#include "System/LoggingLogFile.h"

#include "System/CrashGuard.h"
#include "System/DebugSwitches.h"
#include "System/DiagnosticsWriter.h"
#include "System/Platform/SpecialFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTime>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Jorv::System {

// TFileLogger is the sink through which TLogging's messages reach the diagnostics log,
// one line each:
//
//     2026-03-01 14:25:30.125  Connected /home/ann/shop.db
//
// the time stamp, two blanks, the message and, after one blank, its parameters, both
// made one line by FlattenLogText, with nothing trailing. The sink adds no thread mark:
// TLogging puts one in front of messages from other threads.
//
// In direct mode, which the program uses, each line goes straight to the file through
// the diagnostics writer, so a crash loses nothing already logged. Cached mode queues
// the lines and lets the writer thread append them every 50 ms in one write, for
// callers that log much more than the program does.
//
// One lock serialises building, writing and queueing, so the sink can be called from
// several threads at once. Failures are swallowed: logging must never break the
// caller.

namespace {

constexpr auto CachedWriteInterval = std::chrono::milliseconds(50);

QString LineEnd()
{
    return QStringLiteral("\r\n");
}

// Removes trailing blanks and control characters.
QString TrimmedRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] <= u' ')
        --end;
    return text.left(end);
}

struct SinkState
{
    std::mutex lock;
    std::shared_ptr<TFileLogger> logger;
};

SinkState &Sink()
{
    static SinkState state;
    return state;
}

} // namespace

// The sink's state and, in cached mode, the thread that writes its queue. Its lock is
// the sink's: the thread appends under it, so a line is either queued before a pass or
// written by the next one, and the last pass runs after the thread is told to stop.
class TLogThread
{
public:
    explicit TLogThread(bool cached)
        : m_cached(cached)
        , m_thread([this] { Execute(); })
    {}

    ~TLogThread()
    {
        {
            std::lock_guard guard(m_lock);
            m_terminated = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    std::mutex &Lock() { return m_lock; }
    std::atomic<bool> Enabled{true};
    // Guarded by Lock().
    QString FileName;
    QString Folder;
    QStringList Messages;

private:
    // A direct-mode sink never queues, so its thread only waits for the end.
    void Execute()
    {
        ApplyThreadStackGuarantee();
        std::unique_lock lock(m_lock);
        for (;;) {
            const auto stop = [this] { return m_terminated; };
            if (m_cached)
                m_wake.wait_for(lock, CachedWriteInterval, stop);
            else
                m_wake.wait(lock, stop);
            WriteQueued();
            if (m_terminated)
                return;
        }
    }

    void WriteQueued()
    {
        if (Messages.isEmpty())
            return;
        try {
            WriteDiagnostics(Messages.join(LineEnd()) + LineEnd());
        } catch (...) {
        }
        Messages.clear();
    }

    const bool m_cached;
    bool m_terminated = false; // Guarded by m_lock.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread; // Last: it starts at once and uses the members above.
};

QString FlattenLogText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool breakPending = false;
    for (const QChar c : text) {
        if (c == u'\t' || c == u' ') {
            if (!breakPending && !out.isEmpty())
                out += u' ';
        } else if (c == u'\r' || c == u'\n') {
            breakPending = true;
        } else {
            if (breakPending) {
                if (!out.isEmpty())
                    out += QStringLiteral(" | ");
                breakPending = false;
            }
            out += c;
        }
    }
    return out;
}

TFileLogger::TFileLogger(bool cached)
    : m_startTime(std::chrono::steady_clock::now())
    , m_cached(cached)
    , m_logThread(std::make_unique<TLogThread>(cached))
{}

TFileLogger::~TFileLogger() = default;

void TFileLogger::Log(const QString &msg, const QString &params)
{
    if (!Enabled())
        return;
    try {
        std::lock_guard guard(m_logThread->Lock());
        const QString line = TrimmedRight(
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
            + QStringLiteral("  ") + FlattenLogText(msg) + u' ' + FlattenLogText(params));
        if (m_cached) {
            m_logThread->Messages.append(line);
            return;
        }
        const QString &folder = m_logThread->Folder;
        if (!folder.isEmpty() && !QFileInfo::exists(folder))
            QDir().mkpath(folder);
        WriteDiagnostics(line + LineEnd());
    } catch (...) {
    }
}

void TFileLogger::CheckStartupTime(std::chrono::milliseconds maxTime)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_startTime);
    if (elapsed <= maxTime)
        return;
    const QString time = QTime::fromMSecsSinceStartOfDay(int(elapsed.count() % (24 * 3600 * 1000)))
                             .toString(QStringLiteral("HH:mm:ss.zzz"));
    Log(QStringLiteral("Slow startup detected: ") + time, QString());
}

bool TFileLogger::Enabled() const
{
    return m_logThread->Enabled.load(std::memory_order_relaxed);
}

void TFileLogger::SetEnabled(bool enabled)
{
    std::lock_guard guard(m_logThread->Lock());
    m_logThread->Enabled = enabled;
}

QString TFileLogger::FileName() const
{
    std::lock_guard guard(m_logThread->Lock());
    return m_logThread->FileName;
}

void TFileLogger::SetFileName(const QString &fileName)
{
    std::lock_guard guard(m_logThread->Lock());
    m_logThread->FileName = fileName;
}

QString TFileLogger::Folder() const
{
    std::lock_guard guard(m_logThread->Lock());
    return m_logThread->Folder;
}

void TFileLogger::SetFolder(const QString &folder)
{
    std::lock_guard guard(m_logThread->Lock());
    m_logThread->Folder = folder;
}

void SetUpFileLogger()
{
    if (!IsDiagnosticsOn())
        return;
    SinkState &sink = Sink();
    {
        std::lock_guard guard(sink.lock);
        if (sink.logger)
            return;
        TLogging::SetActive(true);
        TLogging::SetSinksActive(true);
        const QFileInfo log(GetDiagnosticsLogFileName());
        sink.logger = std::make_shared<TFileLogger>(false);
        sink.logger->SetFolder(WithTrailingDelimiter(log.absolutePath()));
        sink.logger->SetFileName(log.fileName());
        TLogging::RegisterLogger(sink.logger);
    }
    TLogging::Log(QStringLiteral("Program started"));
}

void TearDownFileLogger()
{
    SinkState &sink = Sink();
    std::shared_ptr<TFileLogger> logger;
    {
        std::lock_guard guard(sink.lock);
        logger = std::move(sink.logger);
    }
    if (!logger)
        return;
    TLogging::Log(QStringLiteral("Program stopped"));
    TLogging::UnregisterLogger(logger);
}

} // namespace Jorv::System
