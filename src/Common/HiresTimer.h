#pragma once

// A stopwatch on the performance counter, in milliseconds, that can leave out the
// spans it was paused for (prompts and dialogs of a run).

#include <QString>
#include <QtGlobal>

namespace Stelvane {

struct THiresTimer
{
    qint64 FTotal = 0; // ms of the intervals before the current one
    qint64 FStart = 0; // counter value at the start of the current interval
    qint64 FStop = 0;  // counter value at the last reading

    void Start();
    // The current interval so far; 0 when the counter has no frequency.
    qint64 Elapsed();
    qint64 Total();
    // Ends the current interval, adding it to the total, and answers it.
    qint64 Pause();
    void Resume();
};

// "12 ms".
QString FormatElapsedMs(qint64 milliseconds);

} // namespace Stelvane
