#pragma once

#include "System/ContainersLIFO.h"
#include "System/Logging.h"

#include <QString>

#include <memory>

namespace Jorv::System {

class TFunctionCall;
class TIndexedContainer;
class TProfilerEntry;

// Times named routines of the main thread and writes their totals as a CSV report
// when it is destroyed.
class TProfiler : public IProfiler, public std::enable_shared_from_this<TProfiler>
{
public:
    // Make it with std::make_shared: every call in progress keeps it alive.
    TProfiler();
    ~TProfiler() override;
    TProfiler(const TProfiler &) = delete;
    TProfiler &operator=(const TProfiler &) = delete;

    // Null on threads other than the main thread.
    std::shared_ptr<IInterface> BeginProc(const QString &name, const QString &params) override;

    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    // Ends with "/".
    const QString &Folder() const { return m_folder; }
    void SetFolder(const QString &folder) { m_folder = folder; }

private:
    void Record(const TFunctionCall &call, const QString &name, const QString &params);
    void WriteReport();

    std::unique_ptr<TIndexedContainer> m_logData; // Owned, with its TProfilerEntry items.
    TLIFO<TFunctionCall> m_stack{false};          // The calls in progress, innermost on top.
    QString m_fileName;
    QString m_folder;
};

// When the INI file beside the executable switches profiling on, creates the profiler,
// clears out old reports and hands it to TLogging; the tear-down releases it there,
// which writes the report once the last call in progress has ended.
void SetUpProfiler();
void TearDownProfiler();

} // namespace Jorv::System
