#pragma once

#include <QString>
#include <QStringList>

namespace Jorv::System {

// Whether a file name is one that SetUpDebugSwitches gives a run's log.
bool IsRunLogName(const QString &fileName);

// Keeps the newest 10 run logs with their crash reports and cuts the other big ones
// down to their end. Never raises.
void PurgeDiagnosticsLogs();

// Every file of the diagnostics folder, with its path.
QStringList ListDiagnosticsFiles();
// Deletes them all but the log this run writes. Never raises.
void DeleteDiagnosticsFiles();
// What the folder holds, as "1.5 KB in 3 files".
QString GetDiagnosticsSizeText();

} // namespace Jorv::System
