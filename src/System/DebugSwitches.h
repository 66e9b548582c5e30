#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace Jorv::System {

// A namespace of its own, so that the settings file can store the level by its name.
namespace DiagnosticLevels {
Q_NAMESPACE
enum TDiagnosticLevel {
    dlOff,     // nothing is written
    dlLogging, // the log with its header, the crash guard and the queue guard
    dlDeep,    // besides, the heap probe and the watchdog
};
Q_ENUM_NS(TDiagnosticLevel)
} // namespace DiagnosticLevels
using DiagnosticLevels::TDiagnosticLevel;
using enum DiagnosticLevels::TDiagnosticLevel;

// The level of this run, fixed at set-up; dlOff before it.
TDiagnosticLevel GetDebugLevel();
bool IsDiagnosticsOn();
bool IsDeepDiagnostics();

// The user's settings folder, ending with "/", and the level's file in it.
QString GetSettingsFolder();
QString GetDebugIniFileName();

// The stored level, read now; takes effect at the next start.
TDiagnosticLevel ReadDebugLevelSetting();
bool WriteDebugLevelSetting(TDiagnosticLevel level);

// Ends with "/"; created when missing.
QString GetDiagnosticsFolder();
// This run's log; empty before set-up.
QString GetDiagnosticsLogFileName();
// The crash reporter's file that belongs to a log.
QString CrashReportFileName(const QString &logFileName);

// The log's first line after its time stamp: program, version, system and machine.
QString DiagnosticsHeader();
// The machine as "x64", "ARM64" and the like; empty when unknown.
QString DescribeMachine();

void SetEnvironmentIfUnset(const char *name, const QByteArray &value);

// Fixes the level and the log name, writes the header and arms the crash guard
// (through the hook given) when diagnostics are on. Runs once; later calls do nothing.
void SetUpDebugSwitches(const std::function<void()> &armCrashGuard);

} // namespace Jorv::System
