#pragma once

#include <QString>

namespace Jorv::System {

// The first call of every worker thread of the program's own code: it leaves room for
// the crash report of a stack overflow on the calling thread.
void ApplyThreadStackGuarantee();

// Records fatal faults (a stack overflow, an abort) in the run's diagnostics log the
// moment they happen, then lets them take their course. Installs once; later calls do
// nothing. The first form writes into this run's log.
void ArmCrashGuard();
void ArmCrashGuard(const QString &logFileName);
// Each fault's report also goes into this file (created on the first fault), beside
// the log; it holds no command line.
void ConfigureCrashReport(const QString &reportFileName);

} // namespace Jorv::System
