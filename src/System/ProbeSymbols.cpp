#include "System/ProbeSymbols.h"

#include "System/HangSampler.h"
#include "System/Platform/ThreadSampler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cxxabi.h>
#include <dlfcn.h>
#include <memory>

#include <unistd.h>

namespace Jorv::System {

// Stack texts for the probes: a single address as module and routine, one thread's
// stack, and every thread of the process (the main thread first). Each catches
// everything and then gives an empty text, because their callers are reporting a
// fault already and must not fail themselves.

QString AddressText(std::uintptr_t address)
{
    try {
        Dl_info info{};
        if (address == 0 || dladdr(reinterpret_cast<void *>(address), &info) == 0)
            return {};
        QString text = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        text += QStringLiteral("+0x%1").arg(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase), 0, 16);
        if (info.dli_sname) {
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> plain(
                abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
            text += QStringLiteral(" ")
                    + QString::fromLocal8Bit(status == 0 && plain ? plain.get() : info.dli_sname);
        }
        return text.trimmed();
    } catch (...) {
        return {};
    }
}

QString ThreadStackText(qint64 threadId)
{
    try {
        TThreadSample sample;
        if (!SampleThread(pid_t(threadId), sample))
            return {};
        return FramesText(sample);
    } catch (...) {
        return {};
    }
}

QString ProcessReportText()
{
    try {
        const pid_t mainId = getpid(); // the main thread's id is the process's
        QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ids.removeAll(QString::number(mainId));
        ids.prepend(QString::number(mainId));
        const pid_t self = CurrentKernelThreadId();
        QString report;
        for (const QString &id : ids) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(id));
            QString name;
            if (comm.open(QIODevice::ReadOnly))
                name = QString::fromLocal8Bit(comm.readAll()).trimmed();
            report += QStringLiteral("thread %1 (%2):\r\n").arg(id, name);
            const QString stack = id.toInt() == self ? QStringLiteral("(the reporting thread)\r\n")
                                                     : ThreadStackText(id.toLongLong());
            report += stack.isEmpty() ? QStringLiteral("(the stack could not be walked)\r\n") : stack;
        }
        if (report.endsWith(QStringLiteral("\r\n")))
            report.chop(2);
        return report;
    } catch (...) {
        return {};
    }
}

void SetUpProbeSymbols()
{
    SetSamplerThreadStack(&ThreadStackText);
    SetSamplerProcessReport(&ProcessReportText);
}

} // namespace Jorv::System
