#include "System/CrashGuard.h"

#include "System/DebugSwitches.h"
#include "System/DiagnosticsWriter.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Jorv::System {

// A signal raised by a stack overflow can only be handled on a stack of its own, so each
// worker thread gets a 64 KiB alternate signal stack that belongs to it and is released
// when the thread ends. A thread that has one already (a sanitizer's, or one set by
// earlier code) keeps it: whoever installed it also releases it, and replacing it would
// have them release ours.
//
// The crash guard runs inside a signal handler, where nothing may allocate or take a
// lock: the log is opened for appending when the guard is armed and written with
// write(2), the text is put together in a fixed buffer, and the time stamp is worked
// out by hand from the clock and the local time offset taken at arming. The stack of
// the faulting thread goes into a fixed array; backtrace() is called once at arming so
// that its first use (which loads libgcc) does not happen inside the handler. The
// addresses are written raw, with the program's load address in the first line, since
// turning them into names is not safe there.
//
// A segmentation fault is only reported when it hit the guard region below the
// thread's stack (a stack overflow); other access violations are left to the ordinary
// handling. Fail-fast exits and heap corruption both reach a Linux process as SIGABRT,
// so they share one name. A SIGSEGV or SIGBUS that no fault raised (sent with kill, or
// raised by the process itself) is reported too: it asks the process to end as a crash,
// and no instruction runs again to bring it back, so the handler raises it once more
// under the default action. After the report the previous handler runs, or the default
// action when there was none, so the fault still ends the process at the first signal.

namespace {

constexpr std::size_t guaranteeBytes = 64 * 1024;
constexpr int maxFaultReports = 10;
constexpr int maxFrames = 48;

// The bounds of the calling thread's stack, read when it takes the guarantee, because
// pthread_getattr_np may allocate and so cannot be asked inside the handler.
struct TStackBounds
{
    std::uintptr_t low = 0;  // lowest usable address
    std::uintptr_t guard = 0; // size of the guard region below it
};

thread_local TStackBounds t_stackBounds;

void ReadStackBounds()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return;
    void *address = nullptr;
    std::size_t size = 0;
    std::size_t guard = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0) {
        pthread_attr_getguardsize(&attributes, &guard);
        t_stackBounds.low = reinterpret_cast<std::uintptr_t>(address);
        // The main thread's guard is the gap the kernel keeps below a growing stack;
        // a fault a little below the lowest address counts as an overflow either way.
        t_stackBounds.guard = guard > guaranteeBytes ? guard : guaranteeBytes;
    }
    pthread_attr_destroy(&attributes);
}

class TThreadSignalStack
{
public:
    void Install()
    {
        if (m_memory)
            return;
        ReadStackBounds();
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
            return;
        void *memory = std::malloc(guaranteeBytes);
        if (!memory)
            return;
        stack_t ours{};
        ours.ss_sp = memory;
        ours.ss_size = guaranteeBytes;
        if (sigaltstack(&ours, nullptr) != 0) {
            std::free(memory);
            return;
        }
        m_memory = memory;
    }

    ~TThreadSignalStack()
    {
        if (!m_memory)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_memory
            && !(current.ss_flags & SS_ONSTACK)) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        std::free(m_memory);
    }

private:
    void *m_memory = nullptr; // Owned.
};

thread_local TThreadSignalStack t_signalStack;

// A fixed buffer that a signal handler can format into.
class TSignalSafeText
{
public:
    void Add(const char *text)
    {
        while (*text && m_length < sizeof(m_buffer))
            m_buffer[m_length++] = *text++;
    }

    void AddDecimal(std::uint64_t value, int minDigits = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 || count < minDigits);
        while (count > 0 && m_length < sizeof(m_buffer))
            m_buffer[m_length++] = digits[--count];
    }

    void AddHex(std::uint64_t value, int digits)
    {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            if (m_length < sizeof(m_buffer))
                m_buffer[m_length++] = "0123456789ABCDEF"[(value >> shift) & 0xF];
    }

    // Writes the text and empties it, unless it is to be written again elsewhere.
    void WriteTo(int fd, bool keep = false)
    {
        std::size_t done = 0;
        while (done < m_length) {
            const ssize_t written = ::write(fd, m_buffer + done, m_length - done);
            if (written <= 0)
                break;
            done += std::size_t(written);
        }
        if (!keep)
            m_length = 0;
    }

private:
    char m_buffer[2048];
    std::size_t m_length = 0;
};

struct TCrashGuardState
{
    std::atomic<bool> armed{false};
    std::atomic<int> busy{0};
    int faults = 0; // changed only while busy is held
    int logFd = -1;
    std::uintptr_t imageBase = 0;
    long utcOffsetSeconds = 0;
    struct sigaction previous[3];
    void *frames[maxFrames];
    TSignalSafeText text;
    // The crash report file, as the handler opens it: open(2) is safe in a handler.
    char reportPath[4096] = {};
};

TCrashGuardState g_guard;

constexpr int guardedSignals[3] = {SIGSEGV, SIGBUS, SIGABRT};

int SignalIndex(int signal)
{
    for (int i = 0; i < 3; ++i)
        if (guardedSignals[i] == signal)
            return i;
    return -1;
}

// "yyyy-mm-dd hh:nn:ss.zzz  " in local time, like DiagnosticsTimestamp.
void AddTimestamp(TSignalSafeText &text)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t local = std::int64_t(now.tv_sec) + g_guard.utcOffsetSeconds;
    std::int64_t days = local / 86400;
    std::int64_t seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Days since 1970-01-01 to a civil date.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    text.AddDecimal(std::uint64_t(year), 4);
    text.Add("-");
    text.AddDecimal(std::uint64_t(month), 2);
    text.Add("-");
    text.AddDecimal(std::uint64_t(day), 2);
    text.Add(" ");
    text.AddDecimal(std::uint64_t(seconds / 3600), 2);
    text.Add(":");
    text.AddDecimal(std::uint64_t(seconds / 60 % 60), 2);
    text.Add(":");
    text.AddDecimal(std::uint64_t(seconds % 60), 2);
    text.Add(".");
    text.AddDecimal(std::uint64_t(now.tv_nsec / 1000000), 3);
    text.Add("  ");
}

bool IsStackOverflow(const siginfo_t *info)
{
    const TStackBounds bounds = t_stackBounds;
    if (bounds.low == 0 || !info)
        return false;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    return address < bounds.low + 4096 && address + bounds.guard >= bounds.low;
}

// A signal that kill(2), sigqueue(3) or raise(3) sent: no faulting instruction is behind
// it, and si_addr holds no address.
bool WasSent(const siginfo_t *info)
{
    return info && info->si_code <= 0;
}

const char *FaultName(int signal, const siginfo_t *info)
{
    if (signal == SIGABRT)
        return "ABORT (fail-fast or heap corruption)";
    if (WasSent(info))
        return signal == SIGSEGV ? "SEGMENTATION FAULT SIGNAL (sent, no fault)"
                                 : "BUS ERROR SIGNAL (sent, no fault)";
    if (IsStackOverflow(info))
        return "STACK OVERFLOW";
    return nullptr;
}

void WriteFaultReport(const char *name, int signal, const siginfo_t *info)
{
    TSignalSafeText &text = g_guard.text;
    AddTimestamp(text);
    text.Add(name);
    text.Add(" (");
    text.AddHex(std::uint64_t(signal), 8);
    text.Add(") at ");
    text.AddHex(reinterpret_cast<std::uintptr_t>(info && !WasSent(info) ? info->si_addr : nullptr), 16);
    text.Add(" on thread ");
    text.AddDecimal(std::uint64_t(syscall(SYS_gettid)));
    text.Add(", image base ");
    text.AddHex(g_guard.imageBase, 16);
    text.Add("\r\n  frames:");
    const int count = backtrace(g_guard.frames, maxFrames);
    for (int i = 0; i < count; ++i) {
        text.Add(" ");
        text.AddHex(reinterpret_cast<std::uintptr_t>(g_guard.frames[i]), 16);
    }
    text.Add("\r\n  (the addresses above are return addresses inside the program)\r\n");
    if (g_guard.reportPath[0] != 0) {
        const int reportFd = ::open(g_guard.reportPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (reportFd >= 0) {
            text.WriteTo(reportFd, true);
            ::close(reportFd);
        }
    }
    text.WriteTo(g_guard.logFd);
}

void Record(int signal, const siginfo_t *info)
{
    const char *name = FaultName(signal, info);
    if (!name || g_guard.busy.exchange(1) == 1)
        return;
    ++g_guard.faults;
    if (g_guard.faults <= maxFaultReports) {
        WriteFaultReport(name, signal, info);
        // After an abort or a sent signal the process is going down; nothing more of it
        // is written.
        if (signal != SIGABRT && !WasSent(info))
            g_guard.busy.store(0);
    } else if (g_guard.faults == maxFaultReports + 1) {
        g_guard.text.Add("=== that is 10 faults; the rest of this run is not being written down ===\r\n");
        g_guard.text.WriteTo(g_guard.logFd);
    }
}

void PassFaultOn(int signal, siginfo_t *info, void *context)
{
    const struct sigaction &previous = g_guard.previous[SignalIndex(signal)];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler == SIG_IGN) {
        return;
    } else if (previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: a fault comes back when the instruction runs again; an abort
    // or a sent signal is raised again, stays pending (blocked while this handler runs)
    // and arrives on return.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    if (signal == SIGABRT || WasSent(info))
        raise(signal);
}

[[maybe_unused]] void CrashGuardHandler(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    Record(signal, info);
    errno = savedErrno;
    PassFaultOn(signal, info, context);
}

} // namespace

void ApplyThreadStackGuarantee()
{
    t_signalStack.Install();
}

void ConfigureCrashReport(const QString &reportFileName)
{
    const QByteArray path = reportFileName.toLocal8Bit();
    const std::size_t length = std::min<std::size_t>(std::size_t(path.size()), sizeof(g_guard.reportPath) - 1);
    std::memcpy(g_guard.reportPath, path.constData(), length);
    g_guard.reportPath[length] = 0;
}

void ArmCrashGuard()
{
    ArmCrashGuard(GetDiagnosticsLogFileName());
}

void ArmCrashGuard(const QString &logFileName)
{
#ifndef STELVANE_SANITIZED // the sanitizers' own fault handlers need these signals
    if (g_guard.armed.exchange(true))
        return;
    Dl_info image{};
    if (dladdr(reinterpret_cast<void *>(&CrashGuardHandler), &image) != 0)
        g_guard.imageBase = reinterpret_cast<std::uintptr_t>(image.dli_fbase);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        g_guard.utcOffsetSeconds = local.tm_gmtoff;
    backtrace(g_guard.frames, maxFrames);
    ApplyThreadStackGuarantee();
    if (!logFileName.isEmpty())
        g_guard.logFd = ::open(logFileName.toLocal8Bit().constData(),
                               O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);

    for (int i = 0; i < 3; ++i) {
        struct sigaction ours {};
        ours.sa_sigaction = &CrashGuardHandler;
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ours.sa_mask);
        sigaction(guardedSignals[i], &ours, &g_guard.previous[i]);
    }
    WriteDiagnosticsLine(DiagnosticsTimestamp()
                         + QStringLiteral("crash guard armed: stack guarantee 65536 bytes"));
#else
    Q_UNUSED(logFileName);
#endif
}

} // namespace Jorv::System
