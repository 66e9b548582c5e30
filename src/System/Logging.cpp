#include "System/Logging.h"

#include "System/Platform/ClassRegistry.h"

#include <atomic>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace Jorv::System {

// The process-wide logging hub. It writes nothing itself: it hands every message to the
// registered sinks (in this program the diagnostics file), and does nothing at all until
// a sink's set-up switches it on, so that logging calls cost one test when diagnostics
// are off.
//
//     TLogging::Log(QStringLiteral("Connected"), fileName);
//
//     {
//         const auto trace = TLogging::BeginProc(QStringLiteral("Refresh"), aliasName);
//         ...                       // "Refresh enter 0000000007" now,
//     }                             // "Refresh exit  0000000007" here
//
// Messages from threads other than the main thread carry "[thread <id>] " in front.
// The lock guards the sink list only; sinks are called on a copy of it, outside the
// lock, so a sink may log or (un)register from inside Log, and a sink unregistered
// while a message is on its way still receives it.
//
// The switches and the item counter are constant-initialised, so they exist before any
// static object can log. The sink list is made on first use; once it has been torn
// down at exit, logging does nothing instead of touching it.

namespace {

constinit std::atomic<bool> g_active{false};
constinit std::atomic<bool> g_sinksActive{false};
constinit std::atomic<qint64> g_itemCounter{0};
constinit std::atomic<bool> g_sinkListTornDown{false};

struct SinkList
{
    std::mutex lock;
    std::vector<std::shared_ptr<ILogger>> loggers;
    std::atomic<std::shared_ptr<IProfiler>> profiler;

    ~SinkList()
    {
        // The profiler goes first, while its report may still reach the sinks.
        profiler.store(nullptr);
        g_sinkListTornDown = true;
    }
};

SinkList &sinkList()
{
    static SinkList instance;
    return instance;
}

bool isOn()
{
    return g_active.load(std::memory_order_relaxed)
           && g_sinksActive.load(std::memory_order_relaxed) && !g_sinkListTornDown.load();
}

std::vector<std::shared_ptr<ILogger>> currentSinks()
{
    SinkList &list = sinkList();
    std::lock_guard guard(list.lock);
    return list.loggers;
}

bool isMainThread()
{
    return gettid() == getpid();
}

// One traced call, from BeginProc until its last reference is released.
class TLogItem : public ILogItem
{
public:
    TLogItem(const QString &name, const QString &params);
    ~TLogItem() override;

private:
    QString m_name;
    QString m_params;
    QString m_id; // ten digits at least, so that the numbers line up in the log
};

TLogItem::TLogItem(const QString &name, const QString &params)
    : m_name(name)
    , m_params(params)
    , m_id(QString::number(g_itemCounter.fetch_add(1)).rightJustified(10, u'0'))
{
    TLogging::Log(m_name + QStringLiteral(" enter ") + m_id, m_params);
}

TLogItem::~TLogItem()
{
    try {
        // Two blanks, so that the number stands under the one of the enter line.
        TLogging::Log(m_name + QStringLiteral(" exit  ") + m_id, m_params);
    } catch (...) {
    }
}

} // namespace

void TLogging::RegisterLogger(std::shared_ptr<ILogger> logger)
{
    if (!logger)
        return;
    SinkList &list = sinkList();
    std::lock_guard guard(list.lock);
    list.loggers.push_back(std::move(logger));
}

void TLogging::UnregisterLogger(const std::shared_ptr<ILogger> &logger)
{
    std::shared_ptr<ILogger> removed; // released after the lock: the sink may log as it goes
    SinkList &list = sinkList();
    std::lock_guard guard(list.lock);
    for (auto it = list.loggers.begin(); it != list.loggers.end(); ++it) {
        if (it->get() == logger.get()) {
            removed = std::move(*it);
            list.loggers.erase(it);
            break;
        }
    }
}

void TLogging::Log(const QString &msg, const QString &params)
{
    if (!isOn())
        return;
    const QString text = isMainThread()
                             ? msg
                             : QStringLiteral("[thread %1] %2").arg(QString::number(gettid()), msg);
    for (const std::shared_ptr<ILogger> &logger : currentSinks()) {
        try {
            logger->Log(text, params);
        } catch (...) {
            // A failing sink loses this message; the others and the caller do not.
        }
    }
}

void TLogging::Log(const QObject *obj, const QString &msg, const QString &params)
{
    Log(QString::number(reinterpret_cast<quintptr>(obj)) + u' ' + ClassName(obj) + u' ' + msg,
        params);
}

std::shared_ptr<IInterface> TLogging::BeginProc(const QString &name, const QString &params)
{
    if (!isOn())
        return nullptr;
    return std::make_shared<TLogItem>(name, params);
}

void TLogging::CheckStartupTime(std::chrono::milliseconds maxTime)
{
    if (!isOn())
        return;
    for (const std::shared_ptr<ILogger> &logger : currentSinks())
        logger->CheckStartupTime(maxTime);
}

bool TLogging::Active()
{
    return g_active;
}

void TLogging::SetActive(bool active)
{
    g_active = active;
}

bool TLogging::SinksActive()
{
    return g_sinksActive;
}

void TLogging::SetSinksActive(bool active)
{
    g_sinksActive = active;
}

std::shared_ptr<IProfiler> TLogging::Profiler()
{
    return g_sinkListTornDown ? nullptr : sinkList().profiler.load();
}

void TLogging::SetProfiler(std::shared_ptr<IProfiler> profiler)
{
    if (!g_sinkListTornDown)
        sinkList().profiler.store(std::move(profiler));
}

} // namespace Jorv::System
