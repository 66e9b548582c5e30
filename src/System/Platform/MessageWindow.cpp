#include "System/Platform/MessageWindow.h"

#include "System/AppException.h"
#include "System/PumpGuard.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace Jorv::System {

// A window is a QObject of the thread that made it. A posted message waits in the
// window's own list, and a Qt event of the type QEvent::User + message number tells the
// window's thread to take the oldest one. The window's lock is held while the event is
// posted and taken before the event is read, so what a worker wrote before posting is
// seen by the window's thread whatever Qt's queue does inside. No post can reach a
// window being destroyed: the registry drops it first, under the lock that posting holds.
//
// Timers are Qt timers of the window object. Qt hands a thread its posted events before
// its timers, which gives the rule that a timer tick waits for the messages before it.
// A tick that comes while the main thread pumps under the pump guard is held, one per
// timer as a waiting WM_TIMER would be, and delivered once the guard goes.

namespace {

class TMessageWindow : public QObject
{
public:
    TMessageWindow(HWND handle, const TWndMethod &method)
        : m_handle(handle)
        , m_method(method)
    {}

    // Any thread.
    void Post(const TMessage &message)
    {
        std::lock_guard guard(m_lock);
        m_posted.push_back(message);
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + int(message.Msg))));
    }

    bool SetTimer(quintptr timerId, quint32 elapseMs);
    bool KillTimer(quintptr timerId);

protected:
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void dispatch(TMessage &message);
    void tick(quintptr timerId);
    void deliverHeldTicks();

    const HWND m_handle;
    const TWndMethod m_method;
    std::mutex m_lock;
    std::deque<TMessage> m_posted;
    QHash<quintptr, int> m_timers; // window timer id -> Qt timer id
    QList<quintptr> m_heldTicks;   // timers that ticked under the pump guard, in order
    bool m_heldTicksAsked = false; // the guard's release will queue their delivery
};

struct WindowRegistry
{
    std::mutex lock;
    QHash<HWND, TMessageWindow *> windows; // Not owned: each belongs to its thread.
    HWND lastHandle = 0;
};

// Never destroyed: windows may still be posted to while the program's statics go.
WindowRegistry &windowRegistry()
{
    static auto *instance = new WindowRegistry;
    return *instance;
}

constexpr quint32 lastMessage = QEvent::MaxUser - QEvent::User;

TMessageWindow *findWindow(WindowRegistry &windows, HWND window)
{
    return windows.windows.value(window, nullptr);
}

bool TMessageWindow::event(QEvent *event)
{
    bool isMessage;
    std::optional<TMessage> message;
    {
        // Taken before the event is read: the event is the posting thread's too.
        std::lock_guard guard(m_lock);
        const int type = event->type();
        isMessage = type >= QEvent::User && type <= QEvent::MaxUser;
        if (isMessage && !m_posted.empty()) {
            message = m_posted.front();
            m_posted.pop_front();
        }
    }
    if (!isMessage)
        return QObject::event(event);
    if (message)
        dispatch(*message);
    return true;
}

void TMessageWindow::timerEvent(QTimerEvent *event)
{
    tick(m_timers.key(event->timerId(), 0));
}

void TMessageWindow::tick(quintptr timerId)
{
    if (PumpGuardHeld()) {
        if (!m_heldTicks.contains(timerId))
            m_heldTicks.append(timerId);
        if (!std::exchange(m_heldTicksAsked, true)) {
            AfterPumpGuard([window = QPointer<TMessageWindow>(this)] {
                // Dropped with the window when it goes first.
                if (window)
                    QMetaObject::invokeMethod(window, [w = window.data()] { w->deliverHeldTicks(); },
                                              Qt::QueuedConnection);
            });
        }
        return;
    }
    TMessage message{WM_TIMER, timerId, 0, 0};
    dispatch(message);
}

void TMessageWindow::deliverHeldTicks()
{
    m_heldTicksAsked = false;
    const QList<quintptr> held = std::exchange(m_heldTicks, {});
    for (const quintptr timerId : held) {
        // A timer killed meanwhile has no tick left.
        if (m_timers.contains(timerId))
            tick(timerId);
    }
}

void TMessageWindow::dispatch(TMessage &message)
{
    try {
        if (!m_method(message))
            message.Result = DefWindowProc(m_handle, message.Msg, message.WParam, message.LParam);
    } catch (...) {
        // Nothing may leave a Qt event handler; the user learns of it as of any other.
        HandleAppException();
    }
}

bool TMessageWindow::SetTimer(quintptr timerId, quint32 elapseMs)
{
    // A thread that never ran an event loop has no dispatcher yet; making a loop gives
    // it one, so that the timer runs once the thread processes events.
    if (!QAbstractEventDispatcher::instance(thread())) {
        QEventLoop makesDispatcher;
    }
    KillTimer(timerId);
    const int id = startTimer(int(qMin<quint32>(elapseMs, INT_MAX)), Qt::PreciseTimer);
    if (id == 0)
        return false;
    m_timers.insert(timerId, id);
    return true;
}

bool TMessageWindow::KillTimer(quintptr timerId)
{
    const auto it = m_timers.constFind(timerId);
    if (it == m_timers.constEnd())
        return false;
    killTimer(it.value());
    m_timers.erase(it);
    m_heldTicks.removeOne(timerId);
    return true;
}

// The window when it exists and belongs to the calling thread.
TMessageWindow *ownWindow(HWND window)
{
    WindowRegistry &windows = windowRegistry();
    std::lock_guard guard(windows.lock);
    TMessageWindow *found = findWindow(windows, window);
    return found && found->thread() == QThread::currentThread() ? found : nullptr;
}

} // namespace

HWND CreateMessageWindow(const TWndMethod &method)
{
    WindowRegistry &windows = windowRegistry();
    std::lock_guard guard(windows.lock);
    const HWND handle = ++windows.lastHandle;
    windows.windows.insert(handle, new TMessageWindow(handle, method));
    return handle;
}

bool DestroyWindow(HWND window)
{
    TMessageWindow *found;
    {
        WindowRegistry &windows = windowRegistry();
        std::lock_guard guard(windows.lock);
        found = windows.windows.take(window);
    }
    if (!found)
        return false;
    if (found->thread() == QThread::currentThread())
        delete found;
    else
        found->deleteLater();
    return true;
}

bool PostMessage(HWND window, quint32 msg, quintptr wParam, qintptr lParam)
{
    if (msg > lastMessage)
        return false;
    WindowRegistry &windows = windowRegistry();
    std::lock_guard guard(windows.lock);
    TMessageWindow *found = findWindow(windows, window);
    if (!found)
        return false;
    found->Post({msg, wParam, lParam, 0});
    return true;
}

qintptr DefWindowProc(HWND, quint32, quintptr, qintptr)
{
    return 0;
}

bool SetTimer(HWND window, quintptr timerId, quint32 elapseMs)
{
    TMessageWindow *found = ownWindow(window);
    return found && found->SetTimer(timerId, elapseMs);
}

bool KillTimer(HWND window, quintptr timerId)
{
    TMessageWindow *found = ownWindow(window);
    return found && found->KillTimer(timerId);
}

} // namespace Jorv::System
