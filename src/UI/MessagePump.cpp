#include "UI/MessagePump.h"

#include "System/PumpGuard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>

namespace Jorv::UI {

// Work on the main thread that never returns to the event loop (a statement that
// SQLite steps, with its progress callback) keeps its window painted by processing the
// waiting events itself, now and then. Everything that could start other work in the
// middle is kept out: keyboard input, clicks anywhere but on the one control that may
// stop the work, close requests and context menus are dropped by an application-wide
// filter, and the program's own timers and queued calls wait for the pump guard to go.
// Painting, sizing and everything else passes.

namespace {

bool IsKeyboardInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

bool IsMouseInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

class TPumpInputFilter : public QObject
{
public:
    TPumpInputFilter(QWidget *allowed, TPumpInputTarget target)
        : m_allowed(allowed)
        , m_target(target)
    {}

    bool EscapeSeen() const { return m_escapeSeen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool keyboard = IsKeyboardInput(type);
        const bool mouse = IsMouseInput(type);
        const bool closeOrMenu = type == QEvent::Close || type == QEvent::ContextMenu;
        if (!keyboard && !mouse && !closeOrMenu)
            return false;
        // Input reaches a window first, which hands it to the widget it is for: judged
        // there. A window's close request goes no further.
        if (!watched->isWidgetType())
            return type == QEvent::Close && !isAllowedWindow(watched);
        auto *widget = static_cast<QWidget *>(watched);
        if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
            && QApplication::activeWindow())
            m_escapeSeen = true;
        return !isAllowed(widget, keyboard || closeOrMenu);
    }

private:
    bool isAllowed(QWidget *widget, bool notMouse) const
    {
        if (!m_allowed)
            return false;
        if (m_target == TPumpInputTarget::Control)
            return !notMouse && widget == m_allowed;
        return widget == m_allowed || m_allowed->isAncestorOf(widget);
    }

    bool isAllowedWindow(QObject *window) const
    {
        return m_target == TPumpInputTarget::WindowAndChildren && m_allowed
               && m_allowed->window()->windowHandle() == window;
    }

    QPointer<QWidget> m_allowed;
    const TPumpInputTarget m_target;
    bool m_escapeSeen = false;
};

} // namespace

bool PumpEventsFor(QWidget *allowed, TPumpInputTarget target)
{
    TPumpInputFilter filter(allowed, target);
    System::TPumpGuard guard;
    QCoreApplication::instance()->installEventFilter(&filter);
    const auto removeFilter = qScopeGuard([&filter] { QCoreApplication::instance()->removeEventFilter(&filter); });
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return filter.EscapeSeen();
}

} // namespace Jorv::UI
