#pragma once

#include <QString>

namespace Jorv::System {

// The file that the writer appends to; empty stops all writing.
void SetDiagnosticsFileName(const QString &fileName);

// Now as "yyyy-mm-dd hh:nn:ss.zzz" followed by two blanks: the start of a log line.
QString DiagnosticsTimestamp();

// Append to the run's diagnostics log from any thread; they never raise.
void WriteDiagnostics(const QString &text);
void WriteDiagnosticsLine(const QString &text);

} // namespace Jorv::System
