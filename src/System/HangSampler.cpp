#include "System/HangSampler.h"

#include "System/CrashGuard.h"
#include "System/DebugSwitches.h"
#include "System/DiagnosticsWriter.h"
#include "System/Platform/ThreadSampler.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace Jorv::System {

// The sampler pings the main thread with an empty call queued to an object that lives
// there, and waits for it a limited time: 2 s while all is well, 1 s once the main
// thread is stuck, so that a hang gets about one sample a second. Samples read the
// main thread's stack through a sampling signal (its stack pointer gives the stack in
// use), its processor time through its CPU clock, and the process's memory, open
// descriptors and threads from /proc.
//
// A main thread blocked in its event loop, waiting for work, cannot hang: the sampler
// then waits too, until the loop delivers its next event (or the next heartbeat of the
// first minute is due), so that an idle program is not woken four times a second. The
// loop says when it is about to block; every piece of work it then does comes in as an
// event, which an application-wide event filter sees.
//
// The sampler's state lives on the heap and is never freed: StopHangSampler does not
// wait, and the thread may still finish its pass while the process exits.

namespace {

using TClock = std::chrono::steady_clock;

constexpr qint64 stuckAfterMs = 2000;
constexpr qint64 sampleEveryMs = 1000;
constexpr qint64 beatEveryMs = 5000;
constexpr qint64 beatsForMs = 60000;
constexpr int maxHangs = 5;
constexpr int maxSamples = 90;

struct TPingState
{
    std::mutex lock;
    std::condition_variable answered;
    quint64 sent = 0;
    quint64 received = 0;
};

struct TSamplerUnit
{
    std::mutex lock;
    bool armed = false;
    std::atomic<bool> stopping{false};
    TThreadStackText threadStack;
    TProcessReportText processReport;

    // Whether the main thread's event loop is running work rather than waiting for it.
    std::atomic<bool> mainAwake{true};
    std::atomic<bool> samplerWaiting{false};
    std::mutex waitLock;
    std::condition_variable mainWoke;
};

TSamplerUnit &Unit()
{
    static TSamplerUnit *unit = new TSamplerUnit;
    return *unit;
}

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch())
        .count();
}

bool WriteSamplerLine(const QString &text)
{
    if (Unit().stopping)
        return false;
    WriteDiagnostics(DiagnosticsTimestamp() + text + QStringLiteral("\r\n"));
    return true;
}

// On the main thread, for every event it delivers: cheap unless the sampler waits.
void MainLoopAwake()
{
    TSamplerUnit &unit = Unit();
    if (unit.mainAwake.load())
        return;
    unit.mainAwake.store(true);
    if (unit.samplerWaiting.load()) {
        std::lock_guard guard(unit.waitLock);
        unit.mainWoke.notify_all();
    }
}

// Also the ping's target.
class TMainLoopWatch : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *) override
    {
        MainLoopAwake();
        return false;
    }
};

void WakeWaitingSampler()
{
    TSamplerUnit &unit = Unit();
    std::lock_guard guard(unit.waitLock);
    unit.mainWoke.notify_all();
}

// Waits while the main thread's loop waits for work, at most until untilMs (0: no
// limit).
void WaitWhileMainLoopWaits(qint64 untilMs)
{
    TSamplerUnit &unit = Unit();
    std::unique_lock guard(unit.waitLock);
    unit.samplerWaiting.store(true);
    const auto ready = [&unit] { return unit.mainAwake.load() || unit.stopping.load(); };
    if (untilMs == 0)
        unit.mainWoke.wait(guard, ready);
    else
        unit.mainWoke.wait_until(guard, TClock::time_point(std::chrono::milliseconds(untilMs)), ready);
    unit.samplerWaiting.store(false);
}

QString Seconds(qint64 ms)
{
    return QLocale().toString(double(ms) / 1000.0, 'f', 1);
}

class THangSamplerThread
{
public:
    THangSamplerThread(QObject *pingTarget, pthread_t mainThread, pid_t mainThreadId,
                       std::uintptr_t mainStackTop, qint64 mainStackBytes)
        : FWnd(pingTarget)
        , FMainThread(mainThread)
        , FMainThreadId(mainThreadId)
        , FStackTop(mainStackTop)
        , FStackBytes(mainStackBytes)
    {}

    [[maybe_unused]] void Run();

private:
    enum class TPing { Answered, TimedOut, Gone };

    TPing Ping(qint64 timeoutMs);
    qint64 MainThreadCpu() const;
    QString SampleStats(qint64 &tickField, qint64 &cpuField);
    void WriteHeartbeat();
    void TakeSample(qint64 now);

    QPointer<QObject> FWnd; // Not owned; lives on the main thread.
    pthread_t FMainThread;
    pid_t FMainThreadId;
    std::uintptr_t FStackTop;
    qint64 FStackBytes;
    std::shared_ptr<TPingState> FPing = std::make_shared<TPingState>();
    TThreadSample FSample;
    bool FHaveSample = false;

    int FHangs = 0;
    bool FReportWritten = false;
    qint64 FHungSince = 0;
    int FSamples = 0;
    qint64 FLastCpu = 0, FLastSampleAt = 0;
    qint64 FStartedAt = 0;
    qint64 FBeatAt = 0, FBeatCpu = 0;
    qint64 FNextBeat = 0;
    qint64 FSlowestPingMs = 0;
    int FPings = 0;
};

THangSamplerThread::TPing THangSamplerThread::Ping(qint64 timeoutMs)
{
    quint64 number = 0;
    {
        std::lock_guard guard(FPing->lock);
        number = ++FPing->sent;
    }
    std::shared_ptr<TPingState> ping = FPing;
    QObject *target = FWnd.data();
    if (!target)
        return TPing::Gone;
    const bool queued = QMetaObject::invokeMethod(
        target,
        [ping, number] {
            std::lock_guard guard(ping->lock);
            if (number > ping->received)
                ping->received = number;
            ping->answered.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued)
        return TPing::Gone;
    std::unique_lock guard(FPing->lock);
    const bool answered = FPing->answered.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                                   [&] { return FPing->received >= number; });
    return answered ? TPing::Answered : TPing::TimedOut;
}

// In milliseconds; 0 when the clock cannot be read.
qint64 THangSamplerThread::MainThreadCpu() const
{
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(FMainThread, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return 0;
    return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

qint64 ProcStatusKb(const QByteArray &status, const char *key)
{
    const qsizetype at = status.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype end = status.indexOf('\n', at);
    const QByteArray value = status.mid(at + qstrlen(key), end - at - qstrlen(key))
                                 .trimmed()
                                 .split(' ')
                                 .value(0);
    bool ok = false;
    const qint64 kb = value.toLongLong(&ok);
    return ok ? kb : -1;
}

QString THangSamplerThread::SampleStats(qint64 &tickField, qint64 &cpuField)
{
    const qint64 now = NowMs();
    const qint64 cpu = MainThreadCpu();
    int percent = -1;
    if (tickField != 0 && tickField < now)
        percent = int(qRound64(double(cpu - cpuField) * 100.0 / double(now - tickField)));
    cpuField = cpu;
    tickField = now;

    QString text;
    FHaveSample = SampleThread(FMainThreadId, FSample);
    if (FHaveSample && FStackTop > FSample.StackPointer && FStackBytes > 0)
        text += QStringLiteral(" stack %1 KB of %2 KB,")
                    .arg((FStackTop - FSample.StackPointer + 1023) / 1024)
                    .arg(FStackBytes / 1024);
    else
        text += QStringLiteral(" stack unreadable,");
    text += percent == -1 ? QStringLiteral(" cpu %1 ms so far,").arg(cpu)
                          : QStringLiteral(" cpu %1%,").arg(percent);
    QFile status(QStringLiteral("/proc/self/status"));
    QByteArray statusText;
    if (status.open(QIODevice::ReadOnly))
        statusText = status.readAll();
    const qint64 privateKb = ProcStatusKb(statusText, "RssAnon:");
    if (privateKb >= 0)
        text += QStringLiteral(" private %1 MB,").arg(privateKb >> 10);
    const qint64 threads = ProcStatusKb(statusText, "Threads:");
    const qsizetype descriptors
        = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
    text += QStringLiteral(" fds %1, threads %2").arg(descriptors).arg(threads);
    return text;
}

void THangSamplerThread::WriteHeartbeat()
{
    WriteSamplerLine(QStringLiteral("running:") + SampleStats(FBeatAt, FBeatCpu)
                     + QStringLiteral(", slowest ping %1 ms of %2").arg(FSlowestPingMs).arg(FPings));
    FSlowestPingMs = 0;
    FPings = 0;
}

void THangSamplerThread::TakeSample(qint64 now)
{
    TSamplerUnit &unit = Unit();
    ++FSamples;
    if (!WriteSamplerLine(QStringLiteral("main thread not responding for %1s (sample %2):")
                              .arg(Seconds(now - FHungSince))
                              .arg(FSamples)
                          + SampleStats(FLastSampleAt, FLastCpu)))
        return;
    TThreadStackText threadStack;
    TProcessReportText processReport;
    {
        std::lock_guard guard(unit.lock);
        threadStack = unit.threadStack;
        processReport = unit.processReport;
    }
    if (threadStack && (FSamples <= 3 || FSamples % 5 == 0)) {
        QString text;
        try {
            text = threadStack(FMainThreadId);
        } catch (...) {
            text.clear();
        }
        if (text.isEmpty())
            text = QStringLiteral("(the stack could not be walked this time)");
        if (!unit.stopping)
            WriteDiagnostics(QStringLiteral("  main thread stack:\r\n") + IndentStackText(text));
    }
    if (processReport && FSamples == 3 && !FReportWritten) {
        FReportWritten = true;
        QString text;
        try {
            text = processReport();
        } catch (...) {
            text.clear();
        }
        if (!text.isEmpty() && !unit.stopping)
            WriteDiagnostics(QStringLiteral("  report of every thread:\r\n")
                             + text.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n    "))
                             + QStringLiteral("\r\n"));
    }
}

void THangSamplerThread::Run()
{
    pthread_setname_np(pthread_self(), "Jorv hang sampl"); // the kernel keeps 15 characters
    ApplyThreadStackGuarantee();
    TSamplerUnit &unit = Unit();
    try {
        bool hung = false;
        FStartedAt = NowMs();
        FNextBeat = FStartedAt + beatEveryMs;
        while (!unit.stopping) {
            const qint64 pingStarted = NowMs();
            const TPing ping = Ping(hung ? sampleEveryMs : stuckAfterMs);
            const qint64 now = NowMs();
            if (ping == TPing::Answered) {
                ++FPings;
                FSlowestPingMs = std::max(FSlowestPingMs, now - pingStarted);
                if (hung)
                    WriteSamplerLine(QStringLiteral("main thread responding again after %1s")
                                         .arg(Seconds(now - FHungSince)));
                hung = false;
                if (now - FStartedAt < beatsForMs && now >= FNextBeat) {
                    WriteHeartbeat();
                    FNextBeat = now + beatEveryMs;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                WaitWhileMainLoopWaits(now - FStartedAt < beatsForMs ? FNextBeat : 0);
                continue;
            }
            if (ping == TPing::Gone)
                break;
            if (!hung) {
                hung = true;
                ++FHangs;
                FHungSince = now - stuckAfterMs;
                FSamples = 0;
                FLastSampleAt = 0;
                if (FHangs > maxHangs) {
                    WriteSamplerLine(QStringLiteral("main thread not responding again; that is 5 "
                                                    "times, and the rest of this run is not being "
                                                    "sampled"));
                    break;
                }
            }
            if (FSamples < maxSamples)
                TakeSample(now);
        }
    } catch (...) {
    }
}

} // namespace

QString IndentStackText(const QString &text)
{
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")),
                                         Qt::SkipEmptyParts);
    QString result;
    const auto add = [&result](const QString &line) { result += QStringLiteral("    ") + line + QStringLiteral("\r\n"); };
    if (lines.size() <= 85) {
        for (const QString &line : lines)
            add(line);
        return result;
    }
    for (qsizetype i = 0; i < 60; ++i)
        add(lines[i]);
    result += QStringLiteral("    ... %1 lines left out ...\r\n").arg(lines.size() - 85);
    for (qsizetype i = lines.size() - 25; i < lines.size(); ++i)
        add(lines[i]);
    return result;
}

void SetSamplerThreadStack(const TThreadStackText &callback)
{
    std::lock_guard guard(Unit().lock);
    Unit().threadStack = callback;
}

void SetSamplerProcessReport(const TProcessReportText &callback)
{
    std::lock_guard guard(Unit().lock);
    Unit().processReport = callback;
}

void ArmHangSampler()
{
#ifndef STELVANE_SANITIZED // its sampling signal would fight the sanitizers' own
    try {
        TSamplerUnit &unit = Unit();
        {
            std::lock_guard guard(unit.lock);
            if (unit.armed || !IsDiagnosticsOn())
                return;
            unit.armed = true;
        }
        // The ping target: a plain object of the main thread, never freed, since the
        // sampler may still reach for it while the process ends.
        auto *pingTarget = new TMainLoopWatch;
        pingTarget->setObjectName(QStringLiteral("JorvHangSamplerPing"));
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        if (dispatcher && QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(pingTarget);
            QObject::connect(
                dispatcher, &QAbstractEventDispatcher::aboutToBlock, pingTarget,
                [] { Unit().mainAwake.store(false); }, Qt::DirectConnection);
        }

        std::uintptr_t stackTop = 0;
        qint64 stackBytes = 0;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void *low = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
                stackTop = reinterpret_cast<std::uintptr_t>(low) + size;
                stackBytes = qint64(size);
            }
            pthread_attr_destroy(&attributes);
        }
        auto *sampler = new THangSamplerThread(pingTarget, pthread_self(), CurrentKernelThreadId(),
                                               stackTop, stackBytes);
        std::thread([sampler] { sampler->Run(); }).detach();
        WriteSamplerLine(QStringLiteral("hang sampler armed: stuck after 2000 ms, a sample every 1000 ms"));
    } catch (...) {
    }
#endif
}

void StopHangSampler()
{
    Unit().stopping = true;
    WakeWaitingSampler();
}

} // namespace Jorv::System
