#include "System/ThreadTimer.h"

#include "System/AppException.h"
#include "System/Platform/Exception.h"
#include "System/ThreadAllocHWND.h"
#include <QCoreApplication>

namespace Jorv::System {

// QTimer would do on threads that Qt made, but a timer here belongs to a hidden window
// of its thread, so it ticks on whatever thread made it, behind the messages already
// posted to that thread. The file change notification relies on that order to fold a
// burst of change messages into one tick:
//
//     m_timer.SetInterval(1);
//     m_timer.SetOnTimer(TNotifyEvent(this, &TMyWatcher::Settled));
//     ...                            // for each message of the burst:
//     m_timer.SetEnabled(false);
//     m_timer.SetEnabled(true);
//
// An exception of OnTimer goes to the application's exception handler, and the timer
// keeps ticking.

namespace {

constexpr quintptr timerId = 1;

} // namespace

TThreadTimer::TThreadTimer()
    : m_windowHandle(ThreadAllocateHWnd(TWndMethod(this, &TThreadTimer::WndProc)))
{}

TThreadTimer::~TThreadTimer()
{
    m_enabled = false;
    UpdateTimer();
    ThreadDeallocateHWnd(m_windowHandle);
}

void TThreadTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    UpdateTimer();
}

void TThreadTimer::SetInterval(quint32 interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    UpdateTimer();
}

void TThreadTimer::SetOnTimer(const TNotifyEvent &event)
{
    m_onTimer = event;
    UpdateTimer();
}

void TThreadTimer::Timer()
{
    if (m_onTimer.IsAssigned())
        m_onTimer(this);
}

void TThreadTimer::UpdateTimer()
{
    KillTimer(m_windowHandle, timerId);
    if (m_interval != 0 && m_enabled && !SetTimer(m_windowHandle, timerId, m_interval))
        throw EOutOfResources(QCoreApplication::translate("Stelvane", "Not enough timers available"));
}

void TThreadTimer::WndProc(TMessage &message)
{
    if (message.Msg != WM_TIMER) {
        message.Result = DefWindowProc(m_windowHandle, message.Msg, message.WParam,
                                       message.LParam);
        return;
    }
    try {
        Timer();
    } catch (...) {
        HandleAppException();
    }
}

} // namespace Jorv::System
