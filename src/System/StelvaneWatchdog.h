#pragma once

namespace Jorv::System {

// Starts the watchdog program beside the executable at the deep diagnostics level,
// once per run. Never raises.
void StartWatchdog();

} // namespace Jorv::System
