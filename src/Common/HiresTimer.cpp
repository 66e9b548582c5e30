/*
 * Measures elapsed milliseconds in intervals: Start opens the first, Pause banks it and Resume
 * opens the next.
 */
#include "Common/HiresTimer.h"

#include "System/Platform/PerformanceCounter.h"

namespace Stelvane {

namespace {

// Read once: the counter's rate does not change while the process runs.
const qint64 HiresTimerFrequency = Jorv::System::QueryPerformanceFrequency();

} // namespace

void THiresTimer::Start()
{
    FTotal = 0;
    FStart = Jorv::System::QueryPerformanceCounter();
}

qint64 THiresTimer::Elapsed()
{
    FStop = Jorv::System::QueryPerformanceCounter();
    if (HiresTimerFrequency <= 0)
        return 0;
    // Multiplying first keeps the fraction until the division: 25,000 ticks at 10,000,000 a second
    // give 2 ms.
    return (FStop - FStart) * 1000 / HiresTimerFrequency;
}

qint64 THiresTimer::Total()
{
    return FTotal + Elapsed();
}

qint64 THiresTimer::Pause()
{
    // FStart stays put, so call Resume before reading Total again, or this interval counts twice.
    const qint64 interval = Elapsed();
    FTotal += interval;
    return interval;
}

void THiresTimer::Resume()
{
    FStart = Jorv::System::QueryPerformanceCounter();
}

QString FormatElapsedMs(qint64 milliseconds)
{
    return QStringLiteral("%1 ms").arg(milliseconds);
}

} // namespace Stelvane
