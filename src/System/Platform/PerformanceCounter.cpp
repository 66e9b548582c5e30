#include "System/Platform/PerformanceCounter.h"

#include <chrono>

namespace Jorv::System {

// The stand-in for the Windows performance counter: the steady clock in nanoseconds.
// It never goes back when the wall clock is set, so a span is never negative.

qint64 QueryPerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 QueryPerformanceFrequency()
{
    return 1'000'000'000;
}

} // namespace Jorv::System
