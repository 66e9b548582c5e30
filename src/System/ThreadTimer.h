#pragma once

#include "System/Platform/MessageWindow.h"
#include "System/Platform/Method.h"

#include <QObject>

namespace Jorv::System {

// A timer for any thread that processes events; it ticks on the thread that made it.
class TThreadTimer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(uint Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnTimer READ OnTimer WRITE SetOnTimer)

public:
    Q_INVOKABLE TThreadTimer();
    ~TThreadTimer() override;

    bool Enabled() const { return m_enabled; }
    // Raises EOutOfResources when the timer cannot be started.
    void SetEnabled(bool enabled);
    // In ms; 0 stops the timer.
    quint32 Interval() const { return m_interval; }
    void SetInterval(quint32 interval);
    TNotifyEvent OnTimer() const { return m_onTimer; }
    // Restarts the interval.
    void SetOnTimer(const TNotifyEvent &event);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(TMessage &message);

    quint32 m_interval = 1000;
    HWND m_windowHandle = 0;
    TNotifyEvent m_onTimer;
    bool m_enabled = false;
};

} // namespace Jorv::System
