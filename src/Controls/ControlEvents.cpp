/*
 * Connects four typed control events to the action binding and translates Qt mouse state into the
 * handlers' enumerations. Each dispatcher offers its EventHandler, through OwnHandler, as a method
 * of the event's own type. When the event fires, EventHandler packs the addresses of its arguments
 * into an array and passes it to the base class's Dispatch. RegisterControlEventHandlers pairs
 * each event type description with its dispatcher's meta-object.
 */
#include "Controls/ControlEvents.h"

namespace Jorv::Controls {

using Binding::DescribeEventType;
using Binding::TEventTypeInfo;

namespace {

// Described once, on first use, and then shared: registration and the dispatcher's EventType
// return the same object. The three functions below work alike.
const TEventTypeInfo &mouseEventType()
{
    static const TEventTypeInfo info = DescribeEventType<TMouseEvent>(QStringLiteral("TMouseEvent"));
    return info;
}

const TEventTypeInfo &pageChangingEventType()
{
    static const TEventTypeInfo info =
        DescribeEventType<TPageChangingEvent>(QStringLiteral("TPageChangingEvent"));
    return info;
}

const TEventTypeInfo &focusedNodeChangedEventType()
{
    static const TEventTypeInfo info =
        DescribeEventType<TFocusedNodeChangedEvent>(QStringLiteral("TFocusedNodeChangedEvent"));
    return info;
}

const TEventTypeInfo &dragDropEventType()
{
    static const TEventTypeInfo info = DescribeEventType<TDragDropEvent>(QStringLiteral("TDragDropEvent"));
    return info;
}

} // namespace

TMouseEventSourceInfo::TMouseEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const TEventTypeInfo &TMouseEventSourceInfo::EventType() const
{
    return mouseEventType();
}

void TMouseEventSourceInfo::EventHandler(QObject *sender, TMouseButton button, TShiftState shift,
                                         int x, int y)
{
    // The array follows Qt's meta-call layout: slot 0 is for the return value, null as the
    // handlers return nothing, and the arguments follow by address in signature order. The
    // addresses are of this call's parameters, so they are good only until it returns.
    void *arguments[] = {nullptr, &sender, &button, &shift, &x, &y};
    Dispatch(arguments);
}

QVariant TMouseEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TMouseEvent(this, &TMouseEventSourceInfo::EventHandler));
}

TPageChangingEventSourceInfo::TPageChangingEventSourceInfo(QObject *source,
                                                           const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const TEventTypeInfo &TPageChangingEventSourceInfo::EventType() const
{
    return pageChangingEventType();
}

void TPageChangingEventSourceInfo::EventHandler(QObject *sender, QObject *newPage, bool &allowChange)
{
    // allowChange is a reference, so its address is that of the caller's own bool. A handler that
    // clears it through the array thereby answers the control that raised the event; a local copy
    // here would lose that answer.
    void *arguments[] = {nullptr, &sender, &newPage, &allowChange};
    Dispatch(arguments);
}

QVariant TPageChangingEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TPageChangingEvent(this, &TPageChangingEventSourceInfo::EventHandler));
}

TFocusedNodeChangedEventSourceInfo::TFocusedNodeChangedEventSourceInfo(QObject *source,
                                                                       const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const TEventTypeInfo &TFocusedNodeChangedEventSourceInfo::EventType() const
{
    return focusedNodeChangedEventType();
}

void TFocusedNodeChangedEventSourceInfo::EventHandler(QObject *sender, QTreeWidgetItem *previous,
                                                      QTreeWidgetItem *focused)
{
    // Either node may be null, but the slots hold the addresses of the pointers, so no argument
    // slot is null.
    void *arguments[] = {nullptr, &sender, &previous, &focused};
    Dispatch(arguments);
}

QVariant TFocusedNodeChangedEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(
        TFocusedNodeChangedEvent(this, &TFocusedNodeChangedEventSourceInfo::EventHandler));
}

TDragDropEventSourceInfo::TDragDropEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const TEventTypeInfo &TDragDropEventSourceInfo::EventType() const
{
    return dragDropEventType();
}

void TDragDropEventSourceInfo::EventHandler(QObject *sender, QObject *source, int x, int y)
{
    // Here sender is the control dropped on and source the one dragged from; both have the same
    // type, so swapping them would still compile.
    void *arguments[] = {nullptr, &sender, &source, &x, &y};
    Dispatch(arguments);
}

QVariant TDragDropEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TDragDropEvent(this, &TDragDropEventSourceInfo::EventHandler));
}

void RegisterControlEventHandlers()
{
    // A function-local static runs the registration on the first call only, so every control can
    // call this as it is made. A new event type needs its line in here.
    static const bool registered = [] {
        Binding::TActionBinding &binding = Binding::ActionBinding();
        binding.RegisterEventHandler(mouseEventType(), &TMouseEventSourceInfo::staticMetaObject);
        binding.RegisterEventHandler(pageChangingEventType(),
                                     &TPageChangingEventSourceInfo::staticMetaObject);
        binding.RegisterEventHandler(focusedNodeChangedEventType(),
                                     &TFocusedNodeChangedEventSourceInfo::staticMetaObject);
        binding.RegisterEventHandler(dragDropEventType(), &TDragDropEventSourceInfo::staticMetaObject);
        return true;
    }();
    (void)registered;
}

TMouseButton MouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Any other button, such as back or forward, counts as the left one.
    default: return mbLeft;
    }
}

// Keys and buttons are combined as separate bits: Ctrl with the left button held gives 0x4 | 0x8 =
// 0xC. ssDouble is not set here, as neither argument tells of a double click.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

} // namespace Jorv::Controls
