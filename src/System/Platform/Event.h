#pragma once

#include <QtGlobal>

namespace Jorv::System {

// Wait without a time-out.
inline constexpr quint32 INFINITE = 0xFFFFFFFF;

enum class TWaitResult { wrSignaled, wrTimeout, wrError };

// An event object that threads wait on. A manual-reset event stays signalled until it
// is reset; an auto-reset one releases a single waiter and is reset by that release.
class TEvent
{
public:
    TEvent(bool manualReset, bool initialState);
    ~TEvent();
    TEvent(const TEvent &) = delete;
    TEvent &operator=(const TEvent &) = delete;

    void SetEvent();
    void ResetEvent();
    TWaitResult WaitFor(quint32 timeoutMs);

    // A descriptor that polls readable while the event is signalled, so that a thread
    // can wait on the event together with other descriptors. Reading it is for
    // ResetEvent and WaitFor only.
    int Handle() const { return m_fd; }

private:
    int m_fd;
    bool m_manualReset;
};

} // namespace Jorv::System
