#pragma once

#include "System/Logging.h"

#include <QString>

#include <chrono>
#include <memory>

namespace Jorv::System {

class TLogThread;

// Any text as one line: line breaks become " | ", blanks at the start of a line go.
QString FlattenLogText(const QString &text);

// The sink that writes TLogging's messages into the run's diagnostics log.
class TFileLogger : public ILogger
{
public:
    // Cached queues the lines for a writer thread; otherwise each is written at once.
    explicit TFileLogger(bool cached = false);
    ~TFileLogger() override;
    TFileLogger(const TFileLogger &) = delete;
    TFileLogger &operator=(const TFileLogger &) = delete;

    void Log(const QString &msg, const QString &params) override;
    void CheckStartupTime(std::chrono::milliseconds maxTime) override;

    bool Enabled() const;
    void SetEnabled(bool enabled);
    QString FileName() const;
    void SetFileName(const QString &fileName);
    QString Folder() const;
    void SetFolder(const QString &folder);

private:
    std::chrono::steady_clock::time_point m_startTime;
    bool m_cached;
    std::unique_ptr<TLogThread> m_logThread; // Owned.
};

// Registers the sink with TLogging when diagnostics are on, and logs the start;
// the tear-down logs the stop and removes it again.
void SetUpFileLogger();
void TearDownFileLogger();

} // namespace Jorv::System
