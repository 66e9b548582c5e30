#pragma once

#include <QString>

#include <functional>

namespace Jorv::System {

// Watches the main thread from a thread of its own while diagnostics are on, and
// writes what the main thread is doing while it does not respond. Arm on the main
// thread just before its event loop runs; stop right after the loop ends (it does not
// wait for the sampler to end).
void ArmHangSampler();
void StopHangSampler();

// Filled by the probe symbols: a thread's stack as text, and a report of every thread.
using TThreadStackText = std::function<QString(qint64 threadId)>;
using TProcessReportText = std::function<QString()>;
void SetSamplerThreadStack(const TThreadStackText &callback);
void SetSamplerProcessReport(const TProcessReportText &callback);

// Four blanks before each line; of more than 85 lines, the first 60 and the last 25.
QString IndentStackText(const QString &text);

} // namespace Jorv::System
