#pragma once

#include "Binding/Action.h"
#include "System/Platform/Method.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QTreeWidgetItem>

namespace Jorv::Controls {

// The mouse button of a press, and the keys and buttons held with it, by the values
// handlers have always compared them with.
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag {
    ssShift = 0x1,
    ssAlt = 0x2,
    ssCtrl = 0x4,
    ssLeft = 0x8,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)

// A press on a control: button, shift state and the point in the control's coordinates.
using TMouseEvent = System::TMethod<QObject *, TMouseButton, TShiftState, int, int>;
// A page control is about to show NewPage: a handler that clears AllowChange keeps the
// page that is shown.
using TPageChangingEvent = System::TMethod<QObject *, QObject *, bool &>;
// A tree's focus moved from one node to another (either may be null).
using TFocusedNodeChangedEvent = System::TMethod<QObject *, QTreeWidgetItem *, QTreeWidgetItem *>;
// Something dragged from Source was dropped on the sender at (X, Y).
using TDragDropEvent = System::TMethod<QObject *, QObject *, int, int>;

// The dispatchers that let the action bindings bind the events above.

class TMouseEventSourceInfo : public Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TMouseEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, Jorv::Controls::TMouseButton button,
                                  Jorv::Controls::TShiftState shift, int x, int y);

protected:
    QVariant OwnHandler() override;
};

class TPageChangingEventSourceInfo : public Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TPageChangingEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, QObject *newPage, bool &allowChange);

protected:
    QVariant OwnHandler() override;
};

class TFocusedNodeChangedEventSourceInfo : public Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TFocusedNodeChangedEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, QTreeWidgetItem *previous, QTreeWidgetItem *focused);

protected:
    QVariant OwnHandler() override;
};

class TDragDropEventSourceInfo : public Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TDragDropEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, QObject *source, int x, int y);

protected:
    QVariant OwnHandler() override;
};

// Registers the dispatchers above with the process-wide action binding, once. The
// controls that publish these events call it as they are made, so the dispatchers are
// there before any of their events can be bound, whatever a static link leaves out.
void RegisterControlEventHandlers();

// The button and shift state of a Qt mouse event.
TMouseButton MouseButtonOf(Qt::MouseButton button);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

} // namespace Jorv::Controls

Q_DECLARE_OPERATORS_FOR_FLAGS(Jorv::Controls::TShiftState)
