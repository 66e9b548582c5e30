// Runs the diagnostics set-up with the real probes, then one action that a probe has
// to see, and prints the log's name first so that a test can read it even after the
// process died:
//
//     ProbeRun overflow        one thread overflows its stack; the process dies
//     ProbeRun overflows N     N threads overflow one after another, each recovered
//     ProbeRun abort           the process aborts
//     ProbeRun hang MS         the main thread sleeps MS ms inside its event loop
//     ProbeRun heap-selftest   the heap probe's self-test
//     ProbeRun heap-odd-words  blocks whose first word points nowhere are released
//     ProbeRun sent-segv       the process sends itself one SIGSEGV with kill

#include "System/CrashGuard.h"
#include "System/DebugSwitches.h"
#include "System/DiagnosticsSetup.h"
#include "System/HangSampler.h"
#include "System/HeapProbe.h"
#include "System/ProbeSymbols.h"
#include "System/QueueGuard.h"

#include <QCoreApplication>
#include <QTimer>

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

using namespace Jorv::System;

namespace {

thread_local sigjmp_buf *t_recovery = nullptr;

// Stands for a handler that was there before the crash guard: it gets the thread out of
// its overflow so that the next one can follow.
void RecoverThread(int)
{
    if (t_recovery)
        siglongjmp(*t_recovery, 1);
    std::signal(SIGSEGV, SIG_DFL);
}

int Recurse(int depth)
{
    volatile char padding[256];
    padding[0] = char(depth);
    return Recurse(depth + 1) + padding[0];
}

// Released blocks of every watched size whose first word is no pointer at all: the probe
// looks for a class name behind that word as it quarantines them.
void ReleaseBlocksWithOddFirstWords()
{
    const std::uintptr_t words[] = {0, 8, 16, ~std::uintptr_t(0), ~std::uintptr_t(7),
                                    std::uintptr_t(1) << 63};
    for (std::size_t size = 8; size <= 1024; size *= 2) {
        for (const std::uintptr_t word : words) {
            auto *block = static_cast<std::uintptr_t *>(::operator new(size));
            *block = word;
            ::operator delete(block);
        }
    }
}

void OverflowOneThread(bool recover)
{
    std::thread worker([recover] {
        ApplyThreadStackGuarantee();
        sigjmp_buf recovery;
        if (recover) {
            t_recovery = &recovery;
            if (sigsetjmp(recovery, 1) != 0)
                return;
        }
        std::printf("%d\n", Recurse(0));
    });
    worker.join();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString action = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int count = argc > 2 ? std::atoi(argv[2]) : 0;

    if (action == QStringLiteral("overflows")) {
        struct sigaction recover {};
        recover.sa_handler = &RecoverThread;
        recover.sa_flags = SA_ONSTACK | SA_NODEFER;
        sigemptyset(&recover.sa_mask);
        sigaction(SIGSEGV, &recover, nullptr);
    }

    TProbeHooks hooks;
    hooks.ArmCrashGuard = [] { ArmCrashGuard(); };
    hooks.ArmHeapProbe = [] {
        SetUpHeapProbe();
        SetUpProbeSymbols();
    };
    hooks.ArmQueueGuard = &ArmQueueGuard;
    hooks.DisarmQueueGuard = &DisarmQueueGuard;
    hooks.DisarmHeapProbe = &DisarmHeapProbe;
    SetUpDiagnostics(hooks);
    ConfigureCrashReport(CrashReportFileName(GetDiagnosticsLogFileName()));
    std::printf("%s\n", qPrintable(GetDiagnosticsLogFileName()));
    std::fflush(stdout);

    if (action == QStringLiteral("overflow")) {
        OverflowOneThread(false);
    } else if (action == QStringLiteral("overflows")) {
        for (int i = 0; i < count; ++i)
            OverflowOneThread(true);
    } else if (action == QStringLiteral("abort")) {
        std::abort();
    } else if (action == QStringLiteral("hang")) {
        QTimer::singleShot(500, [count] { std::this_thread::sleep_for(std::chrono::milliseconds(count)); });
        QTimer::singleShot(500 + count + 1500, &app, &QCoreApplication::quit);
        ArmHangSampler();
        app.exec();
        StopHangSampler();
    } else if (action == QStringLiteral("idle")) {
        QTimer::singleShot(count, &app, &QCoreApplication::quit);
        ArmHangSampler();
        app.exec();
        StopHangSampler();
    } else if (action == QStringLiteral("heap-odd-words")) {
        ReleaseBlocksWithOddFirstWords();
    } else if (action == QStringLiteral("sent-segv")) {
        kill(getpid(), SIGSEGV);
        // Only a second signal would end a process whose handler lets the first pass.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::printf("still running after one SIGSEGV\n");
    } else if (action == QStringLiteral("heap-selftest")) {
        if (!qEnvironmentVariableIsEmpty("JORV_HEAP_PROBE_SELFTEST"))
            RunHeapProbeSelfTest();
    }
    TearDownDiagnostics();
    return 0;
}
