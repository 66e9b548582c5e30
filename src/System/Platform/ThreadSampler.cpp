#include "System/Platform/ThreadSampler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cxxabi.h>
#include <memory>
#include <mutex>

#include <execinfo.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Jorv::System {

// Linux gives no way to read another thread's registers from inside the process, so the
// thread is sent SIGURG (ignored by default, so a stray one is harmless) and walks its
// own stack in the handler, into a buffer made before the signal is sent. The handler
// only calls backtrace() (warmed up beforehand, so it does not load anything) and
// sem_post, both safe there. One sample is taken at a time; a handler that answers
// after the wait gave up finds its sequence number stale and writes nothing.

namespace {

constexpr int sampleSignal = SIGURG;

struct TSamplerState
{
    std::mutex lock;
    bool installed = false;
    sem_t done;
    std::atomic<unsigned> wanted{0};
    TThreadSample buffer; // written by the handler, so never on a stack that may be gone
};

TSamplerState &SamplerState()
{
    static TSamplerState *state = new TSamplerState; // outlives late samples at exit
    return *state;
}

void SampleHandler(int, siginfo_t *, void *)
{
    const int savedErrno = errno;
    TSamplerState &state = SamplerState();
    const unsigned sequence = state.wanted.load();
    if (sequence & 1u) {
        int marker = 0;
        state.buffer.StackPointer = reinterpret_cast<std::uintptr_t>(&marker);
        state.buffer.FrameCount = backtrace(state.buffer.Frames, TThreadSample::maxFrames);
        unsigned expected = sequence;
        if (state.wanted.compare_exchange_strong(expected, sequence + 1))
            sem_post(&state.done);
    }
    errno = savedErrno;
}

[[maybe_unused]] bool Install(TSamplerState &state)
{
    if (state.installed)
        return true;
    void *warmUp[4];
    backtrace(warmUp, 4);
    if (sem_init(&state.done, 0, 0) != 0)
        return false;
    struct sigaction action {};
    action.sa_sigaction = &SampleHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(sampleSignal, &action, nullptr) != 0)
        return false;
    state.installed = true;
    return true;
}

} // namespace

pid_t CurrentKernelThreadId()
{
    return pid_t(syscall(SYS_gettid));
}

bool SampleThread(pid_t threadId, TThreadSample &sample)
{
#ifdef STELVANE_SANITIZED // the sanitizers take over signal delivery and stack walks
    Q_UNUSED(threadId);
    Q_UNUSED(sample);
    return false;
#else
    TSamplerState &state = SamplerState();
    std::lock_guard guard(state.lock);
    if (!Install(state))
        return false;
    while (sem_trywait(&state.done) == 0) {
    }
    const unsigned sequence = state.wanted.fetch_add(1) + 1; // odd: a sample is wanted
    if (syscall(SYS_tgkill, getpid(), threadId, sampleSignal) != 0) {
        state.wanted.fetch_add(1);
        return false;
    }
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += 500 * 1000 * 1000;
    if (until.tv_nsec >= 1000 * 1000 * 1000) {
        until.tv_nsec -= 1000 * 1000 * 1000;
        until.tv_sec += 1;
    }
    while (sem_timedwait(&state.done, &until) != 0) {
        if (errno == EINTR)
            continue;
        // Gave up: make the handler's sequence stale before the buffer goes away.
        unsigned expected = sequence;
        if (state.wanted.compare_exchange_strong(expected, sequence + 1))
            return false;
        break; // it answered just now
    }
    sample = state.buffer;
    return true;
#endif
}

QString FramesText(const TThreadSample &sample)
{
    QString text;
    std::unique_ptr<char *, decltype(&std::free)> symbols(
        backtrace_symbols(sample.Frames, sample.FrameCount), &std::free);
    // The first two frames are the sampling handler and the kernel's signal return.
    for (int i = sample.FrameCount > 2 ? 2 : 0; i < sample.FrameCount; ++i) {
        QString line = symbols ? QString::fromLocal8Bit(symbols.get()[i])
                               : QStringLiteral("0x%1").arg(quintptr(sample.Frames[i]), 16, 16, QLatin1Char('0'));
        // "module(mangled+0x12) [0x...]": show the routine readably.
        const qsizetype open = line.indexOf(u'(');
        const qsizetype plus = line.indexOf(u'+', open);
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> plain(
                abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
            if (status == 0 && plain)
                line = line.left(open + 1) + QString::fromLocal8Bit(plain.get()) + line.mid(plus);
        }
        text += line + QStringLiteral("\r\n");
    }
    return text;
}

} // namespace Jorv::System
