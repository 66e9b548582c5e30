#pragma once

#include <QtGlobal>

#include <chrono>

namespace Jorv::System {

// Milliseconds on a clock that never goes back, for due times and time-outs.
inline quint64 GetTickCount64()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The same clock in 32 bits, for short intervals: the difference of two readings as an
// unsigned 32-bit number is right across the counter's wrap.
inline quint32 GetTickCount()
{
    return static_cast<quint32>(GetTickCount64());
}

} // namespace Jorv::System
