#include "System/Profiler.h"

#include "System/AppFolders.h"
#include "System/ContainersHash.h"
#include "System/Platform/IniFile.h"
#include "System/Platform/PerformanceCounter.h"
#include "System/Platform/PrivateFile.h"
#include "System/Platform/SpecialFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <functional>
#include <unistd.h>
#include <vector>

namespace Jorv::System {

// An opt-in profiler for the main thread, switched on by the INI file beside the
// executable:
//
//     [Profiler]
//     Enabled=1
//
// A routine asks for a call object at its start and drops it at its end:
//
//     const auto timing = profiler ? profiler->BeginProc(QStringLiteral("LoadSchema"), alias)
//                                  : nullptr;
//
// Each title ("LoadSchema main") gets one report line with its number of calls, its
// own time (its calls' spans less those of the timed calls made directly inside them)
// and its total time. The report goes to "<user data>/Profiling/<start time>.csv" when
// the profiler is destroyed, and reports older than 7 days are deleted at each
// profiled start.
//
// Calls nest: they must end innermost first, as scopes do. A call that ends out of
// turn is logged and dropped from the stack without being counted, so the stack
// never points at a call that is gone; nothing is raised, since a call ends in a
// destructor. For the same reason a total that would overflow is logged and the call
// left out, and a report that cannot be written is logged.
//
// Everything here is touched by the main thread alone: other threads get no call
// object. The microsecond columns are computed in floating point, so long runs cannot
// overflow them, and numbers always use a point, so that the report stays valid CSV
// whatever the locale.

namespace {

QString ReportHeader()
{
    return QStringLiteral("Procedure,Calls,Counter,Time(\u03bcs),Time/Call(\u03bcs),Percent,"
                          "TotalTime(\u03bcs),OwnPercent");
}

QString CsvQuoted(QString text)
{
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString Fixed(double value)
{
    return QString::number(value, 'f', 2);
}

bool IsMainThread()
{
    return ::gettid() == ::getpid();
}

constexpr qint64 ReportMaxAgeDays = 7;

constinit std::atomic<bool> g_profilerSetUp{false};

} // namespace

class TProfilerEntry : public TIndexableObject
{
public:
    explicit TProfilerEntry(const QString &title)
        : Title(title)
    {}

    const QString Title;
    qint32 Calls = 0;
    qint64 Time = 0;      // own ticks
    qint64 TotalTime = 0; // ticks including the timed calls inside

protected:
    QString GetKeyValue() const override { return Title; }
};

// One call in progress, from BeginProc until its last reference goes.
class TFunctionCall : public IInterface
{
public:
    using TLog = std::function<void(const TFunctionCall &)>;

    TFunctionCall(const QString &title, TLIFO<TFunctionCall> *stack, TLog log)
        : m_title(title)
        , m_stack(stack)
        , m_log(std::move(log))
    {
        m_stack->Push(this);
        m_start = QueryPerformanceCounter();
    }

    ~TFunctionCall() override
    {
        try {
            End();
        } catch (...) {
        }
    }

    const QString &Title() const { return m_title; }
    qint64 Elapsed() const { return m_stop - m_start; }
    qint64 Children() const { return m_children; }

private:
    void End()
    {
        TFunctionCall *top = m_stack->Peek();
        if (top != this) {
            TLogging::Log(QStringLiteral("Expected \"%1\", found \"%2\" on stack")
                              .arg(m_title, top ? top->Title() : QString()));
            RemoveFromStack();
            return;
        }
        m_stop = QueryPerformanceCounter();
        m_stack->Pop();
        if (TFunctionCall *caller = m_stack->Peek())
            caller->m_children += Elapsed();
        m_log(*this);
    }

    void RemoveFromStack()
    {
        std::vector<TFunctionCall *> above;
        while (TFunctionCall *call = m_stack->Pop()) {
            if (call == this)
                break;
            above.push_back(call);
        }
        for (auto it = above.rbegin(); it != above.rend(); ++it)
            m_stack->Push(*it);
    }

    QString m_title;
    qint64 m_start = 0;
    qint64 m_stop = 0;
    qint64 m_children = 0;
    TLIFO<TFunctionCall> *m_stack; // Not owned: the profiler's, kept alive by m_log.
    TLog m_log;
};

TProfiler::TProfiler()
    : m_logData(std::make_unique<THashContainer>(true))
{}

TProfiler::~TProfiler()
{
    try {
        WriteReport();
    } catch (...) {
    }
}

std::shared_ptr<IInterface> TProfiler::BeginProc(const QString &name, const QString &params)
{
    if (!IsMainThread())
        return nullptr;
    // The call holds the profiler, so that the stack and the totals outlive it.
    return std::make_shared<TFunctionCall>(
        name + u' ' + params, &m_stack,
        [self = shared_from_this(), name, params](const TFunctionCall &call) {
            self->Record(call, name, params);
        });
}

void TProfiler::Record(const TFunctionCall &call, const QString &name, const QString &params)
{
    auto *entry = static_cast<TProfilerEntry *>(m_logData->GetItem(call.Title()));
    if (!entry) {
        entry = new TProfilerEntry(call.Title());
        m_logData->Add(entry);
    }
    qint32 calls = 0;
    qint64 time = 0;
    qint64 totalTime = 0;
    if (__builtin_add_overflow(entry->Calls, 1, &calls)
        || __builtin_add_overflow(entry->Time, call.Elapsed() - call.Children(), &time)
        || __builtin_add_overflow(entry->TotalTime, call.Elapsed(), &totalTime)) {
        TLogging::Log(QStringLiteral("Profiler totals of \"%1\" are full; this call is not counted")
                          .arg(call.Title()));
    } else {
        entry->Calls = calls;
        entry->Time = time;
        entry->TotalTime = totalTime;
    }
    TLogging::Log(name + QStringLiteral(" exit"), params);
}

void TProfiler::WriteReport()
{
    if (m_logData->Count() == 0)
        return;

    std::vector<const TProfilerEntry *> entries;
    bool goOn = true;
    m_logData->ForEach(
        [](TIndexableObject *node, void *data, bool &) {
            static_cast<std::vector<const TProfilerEntry *> *>(data)->push_back(
                static_cast<const TProfilerEntry *>(node));
        },
        &entries, goOn);

    double total = 0;
    for (const TProfilerEntry *entry : entries)
        total += double(entry->Time);
    const double frequency = double(QueryPerformanceFrequency());

    QStringList report{ReportHeader()};
    for (const TProfilerEntry *entry : entries) {
        const double ownMicroseconds = double(entry->Time) * 1e6 / frequency;
        const double totalMicroseconds = double(entry->TotalTime) * 1e6 / frequency;
        const double percent = total == 0 ? 0 : double(entry->Time) * 100 / total;
        const double ownPercent = totalMicroseconds == 0 ? 0
                                                         : ownMicroseconds * 100 / totalMicroseconds;
        report.append(CsvQuoted(entry->Title) + u',' + QString::number(entry->Calls) + u','
                      + QString::number(entry->Time) + u',' + Fixed(ownMicroseconds) + u','
                      + Fixed(ownMicroseconds / entry->Calls) + u',' + Fixed(percent) + u','
                      + Fixed(totalMicroseconds) + u',' + Fixed(ownPercent));
    }

    const QString fileName = m_folder + m_fileName;
    QString reason;
    if (!WritePrivateFile(fileName, (report.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(),
                          &reason))
        TLogging::Log(QStringLiteral("Profiler report not written"), reason);
}

namespace {

bool ProfilingEnabled()
{
    const QString iniFile = TSpecialFolders::OfProcess().ExecutableIniFile();
    return !iniFile.isEmpty()
           && TIniFile(iniFile).ReadBool(QStringLiteral("Profiler"), QStringLiteral("Enabled"),
                                         false);
}

void DeleteOldReports(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-ReportMaxAgeDays);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (file.lastModified() < oldest)
            QFile::remove(file.filePath());
}

} // namespace

void SetUpProfiler()
{
    if (!ProfilingEnabled() || g_profilerSetUp.exchange(true))
        return;
    TLogging::SetActive(true);
    auto profiler = std::make_shared<TProfiler>();
    const QString folder = WithTrailingDelimiter(AppFolders()->GetUserDataPath())
                           + QStringLiteral("Profiling/");
    QDir().mkpath(folder);
    profiler->SetFolder(folder);
    profiler->SetFileName(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"))
        + QStringLiteral(".csv"));
    DeleteOldReports(folder);
    TLogging::SetProfiler(std::move(profiler));
}

void TearDownProfiler()
{
    if (g_profilerSetUp.exchange(false))
        TLogging::SetProfiler(nullptr);
}

} // namespace Jorv::System
