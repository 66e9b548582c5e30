#include "System/Platform/Event.h"

#include "System/Platform/TickCount.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Jorv::System {

// Built on an eventfd: its counter is non-zero while the event is signalled. Waiting
// polls it; an auto-reset wait then reads it, and when another waiter read first the
// read finds nothing and the wait goes on, so only one waiter is released per signal.

TEvent::TEvent(bool manualReset, bool initialState)
    : m_fd(eventfd(initialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_manualReset(manualReset)
{}

TEvent::~TEvent()
{
    if (m_fd >= 0)
        close(m_fd);
}

void TEvent::SetEvent()
{
    const std::uint64_t one = 1;
    // A full counter (never in practice) means the event is signalled already.
    [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof one);
}

void TEvent::ResetEvent()
{
    std::uint64_t value;
    [[maybe_unused]] const ssize_t read = ::read(m_fd, &value, sizeof value);
}

TWaitResult TEvent::WaitFor(quint32 timeoutMs)
{
    if (m_fd < 0)
        return TWaitResult::wrError;
    const quint64 deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        int wait = -1;
        if (timeoutMs != INFINITE) {
            const quint64 now = GetTickCount64();
            wait = now >= deadline ? 0 : int(deadline - now);
        }
        pollfd entry{m_fd, POLLIN, 0};
        const int ready = poll(&entry, 1, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return TWaitResult::wrError;
        }
        if (ready == 0)
            return TWaitResult::wrTimeout;
        if (m_manualReset)
            return TWaitResult::wrSignaled;
        std::uint64_t value;
        if (::read(m_fd, &value, sizeof value) == sizeof value)
            return TWaitResult::wrSignaled;
        if (errno != EAGAIN && errno != EINTR)
            return TWaitResult::wrError;
    }
}

} // namespace Jorv::System
