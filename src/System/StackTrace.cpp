#include "System/StackTrace.h"

#include <QStringList>

#include <elfutils/libdwfl.h>

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <link.h>
#include <mutex>
#include <unistd.h>

namespace Jorv::System {

// Stack capture for diagnostics, for instance the SQL log's record of where each
// statement came from:
//
//     const QString stack = SkipStackTraceHeader(GetCurrentStackTrace()); // the caller's frames
//     const QString summary = CompactStackTrace(stack);                    // one short line
//
// A captured text reads
//
//     Stack trace of thread 4242
//     Captured by:
//     #0 0x000055d0c1a2b3c4 Jorv::System::(anonymous namespace)::captureStackText() StackTrace.cpp:201
//     #1 0x000055d0c1a2b5e0 Jorv::System::TStackException::TStackException() StackTrace.cpp:212
//     #2 0x000055d0c1a2b6f1 Jorv::System::GetCurrentStackTrace() StackTrace.cpp:220
//     Called from:
//     #3 0x000055d0c1a30012 Jorv::SqlLog::Record(...) SqlLog.cpp:57
//
// so its first six lines are always the capture's own: the title, the three frames of
// the capture (the capturing routine, the exception's constructor and the code that
// raised the exception) and two labels. Those three routines are kept out of line so
// that the compiler can neither fold them into their callers nor add frames of its own;
// otherwise the count would drift and callers would lose or keep a frame. Frames that
// backtrace() reports of itself are left out.
//
// Routine names and source lines come from the debug information through libdw; when
// libdw cannot name a frame the line is what backtrace_symbols() gives for it. Frame
// lines end with the source line or the module, so the compact form of a frame is its
// routine's last word and where it is.

namespace {

constexpr int HeaderLineCount = 6;
constexpr int OwnFrameCount = 3;
constexpr int MaxFrameCount = 128;

// Where an address lies in the process's modules, from their debug information. One
// session of libdw serves every capture; it is rebuilt when a library has been loaded
// or unloaded since, because libdw would otherwise misname frames of that library.
// libdw sessions are not safe for concurrent use, hence the lock.
class TFrameSymbolizer
{
public:
    // One description per frame, empty for a frame that cannot be named.
    QStringList DescribeFrames(void *const *frames, int count);

private:
    bool ensureSession();
    QString describe(void *returnAddress);

    std::mutex m_lock;
    Dwfl *m_session = nullptr; // Owned.
    unsigned long long m_moduleGeneration = 0;
};

// Grows whenever a module is loaded or unloaded.
unsigned long long loadedModulesGeneration()
{
    unsigned long long generation = 0;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t size, void *data) -> int {
            if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs))
                *static_cast<unsigned long long *>(data) = info->dlpi_adds + info->dlpi_subs;
            return 1;
        },
        &generation);
    return generation;
}

QString demangled(const char *symbol)
{
    int status = 0;
    char *name = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    if (status != 0 || !name)
        return QString::fromUtf8(symbol);
    const QString result = QString::fromUtf8(name);
    std::free(name);
    return result;
}

QString fileNameOf(const char *path)
{
    const QString text = QString::fromUtf8(path);
    return text.mid(text.lastIndexOf(u'/') + 1);
}

QStringList TFrameSymbolizer::DescribeFrames(void *const *frames, int count)
{
    std::lock_guard guard(m_lock);
    QStringList descriptions;
    const bool ready = ensureSession();
    for (int i = 0; i < count; ++i)
        descriptions.append(ready ? describe(frames[i]) : QString());
    return descriptions;
}

bool TFrameSymbolizer::ensureSession()
{
    const unsigned long long generation = loadedModulesGeneration();
    if (m_session && generation == m_moduleGeneration)
        return true;
    if (m_session)
        dwfl_end(m_session);
    static const Dwfl_Callbacks callbacks = {
        .find_elf = dwfl_linux_proc_find_elf,
        .find_debuginfo = dwfl_standard_find_debuginfo,
        .section_address = nullptr,
        .debuginfo_path = nullptr,
    };
    m_session = dwfl_begin(&callbacks);
    if (!m_session)
        return false;
    if (dwfl_linux_proc_report(m_session, getpid()) != 0
        || dwfl_report_end(m_session, nullptr, nullptr) != 0) {
        dwfl_end(m_session);
        m_session = nullptr;
        return false;
    }
    m_moduleGeneration = generation;
    return true;
}

QString TFrameSymbolizer::describe(void *returnAddress)
{
    // A return address points behind the call, which may already be the next line or,
    // after a call that does not return, the next routine.
    const Dwarf_Addr address = reinterpret_cast<Dwarf_Addr>(returnAddress) - 1;
    Dwfl_Module *module = dwfl_addrmodule(m_session, address);
    if (!module)
        return {};
    const char *symbol = dwfl_module_addrname(module, address);
    if (!symbol)
        return {};
    QString text = demangled(symbol) + u' ';
    int line = 0;
    const char *source = nullptr;
    if (Dwfl_Line *lineInfo = dwfl_module_getsrc(module, address))
        source = dwfl_lineinfo(lineInfo, nullptr, &line, nullptr, nullptr, nullptr);
    if (source && line > 0) {
        text += fileNameOf(source) + u':' + QString::number(line);
    } else {
        const char *moduleName = dwfl_module_info(module, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr);
        text += moduleName ? fileNameOf(moduleName) : QStringLiteral("?");
    }
    return text;
}

TFrameSymbolizer &frameSymbolizer()
{
    // Never destroyed: captures may still run while static objects are torn down.
    static TFrameSymbolizer *instance = new TFrameSymbolizer;
    return *instance;
}

QString frameLine(int index, void *address, const QString &description)
{
    return QStringLiteral("#%1 0x%2 %3")
        .arg(index)
        .arg(reinterpret_cast<quintptr>(address), 16, 16, QChar(u'0'))
        .arg(description);
}

QString stackText(void *const *frames, int count)
{
    if (count <= 0)
        return {};
    QStringList descriptions = frameSymbolizer().DescribeFrames(frames, count);
    char **fallback = nullptr; // Owned: one block from backtrace_symbols().
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        if (descriptions[i].isEmpty()) {
            if (!fallback)
                fallback = backtrace_symbols(frames, count);
            if (fallback)
                descriptions[i] = QString::fromLocal8Bit(fallback[i]);
        }
        lines.append(frameLine(i, frames[i], descriptions[i]));
    }
    std::free(fallback);

    QStringList text;
    text.append(QStringLiteral("Stack trace of thread %1").arg(gettid()));
    text.append(QStringLiteral("Captured by:"));
    text.append(lines.mid(0, OwnFrameCount));
    while (text.size() < HeaderLineCount - 1)
        text.append(QString()); // a stack too short to hold the capture's frames
    text.append(QStringLiteral("Called from:"));
    text.append(lines.mid(OwnFrameCount));
    return text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// backtrace() may report frames of its own first (a sanitizer's wrapper, for one);
// the frame that returns to the constructor tells where the capture's frames begin.
[[gnu::noinline, gnu::noclone]] QString captureStackText()
{
    void *const intoConstructor = __builtin_return_address(0);
    void *frames[MaxFrameCount];
    const int count = backtrace(frames, MaxFrameCount);
    int first = 0;
    for (int i = 1; i < count; ++i) {
        if (frames[i] == intoConstructor) {
            first = i - 1;
            break;
        }
    }
    return stackText(frames + first, count - first);
}

// Lines as the platform's string lists read a text: CR LF, LF or CR end a line, and a
// break at the very end does not start another line.
QStringList splitTraceLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.append(text.mid(start, i - start));
        i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// Trimming as the platform does it: every character up to the blank counts as space.
QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString lastWord(const QString &text)
{
    return text.mid(text.lastIndexOf(u' ') + 1);
}

QString compactLine(const QString &line)
{
    QString rest = trimmed(line);
    const QString last = lastWord(rest);
    rest = trimmed(rest.left(rest.size() - last.size()));
    return lastWord(rest) + u' ' + last;
}

} // namespace

[[gnu::noinline, gnu::noclone]] TStackException::TStackException()
    : Exception(QStringLiteral("Stack Trace Exception"))
{
    SetStackTrace(captureStackText());
}

// Raising and catching is what fills the trace; the constructor and this routine are
// kept out of line like the capture, as both are frames of the header.
[[gnu::noinline, gnu::noclone]] QString GetCurrentStackTrace()
{
    try {
        throw TStackException();
    } catch (const TStackException &e) {
        return e.StackTrace();
    }
}

QString SkipStackTraceHeader(const QString &text)
{
    const QStringList lines = splitTraceLines(text);
    QString result;
    for (qsizetype i = HeaderLineCount; i < lines.size(); ++i)
        result += lines[i] + QStringLiteral("\r\n");
    return result;
}

QString CompactStackTrace(const QString &text)
{
    constexpr qsizetype MaxCompactLines = 11;
    const QStringList lines = splitTraceLines(text);
    QString result;
    for (qsizetype i = 0; i < qMin(lines.size(), MaxCompactLines); ++i) {
        if (!result.isEmpty())
            result += u'|';
        result += compactLine(lines[i]);
    }
    return result;
}

} // namespace Jorv::System
