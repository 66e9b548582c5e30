#pragma once

#include <QtGlobal>

namespace Jorv::System {

// A monotonic tick count for measuring spans within one run, and its ticks per second.
qint64 QueryPerformanceCounter();
qint64 QueryPerformanceFrequency();

} // namespace Jorv::System
