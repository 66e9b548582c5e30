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

} // namespace Jorv::System
