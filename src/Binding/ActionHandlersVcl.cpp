/*
 * Adapts three event signatures to the single argument-array form that Dispatch takes. The
 * source's event property holds the value built by OwnHandler, so raising the event enters
 * EventHandler, which packs the addresses of its parameters and hands them on to the bound
 * targets. RegisterVclActionHandlers pairs each type description with the metaobject of its
 * dispatcher, and EventType returns that same description, so the two agree.
 */
#include "Binding/ActionHandlersVcl.h"

namespace Jorv::Binding {

using System::TCloseAction;
using System::TCloseEvent;
using System::TCloseQueryEvent;
using System::TNotifyEvent;

namespace {

const TEventTypeInfo &notifyEventType()
{
    // Built on the first call and kept until the process ends, so the reference given out stays
    // valid.
    static const TEventTypeInfo info = DescribeEventType<TNotifyEvent>(QStringLiteral("TNotifyEvent"));
    return info;
}

const TEventTypeInfo &closeEventType()
{
    static const TEventTypeInfo info = DescribeEventType<TCloseEvent>(QStringLiteral("TCloseEvent"));
    return info;
}

const TEventTypeInfo &closeQueryEventType()
{
    static const TEventTypeInfo info =
        DescribeEventType<TCloseQueryEvent>(QStringLiteral("TCloseQueryEvent"));
    return info;
}

} // namespace

TNotifyEventSourceInfo::TNotifyEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const TEventTypeInfo &TNotifyEventSourceInfo::EventType() const
{
    return notifyEventType();
}

void TNotifyEventSourceInfo::EventHandler(QObject *sender)
{
    // Slot 0 is for a result and stays null for a procedure. The other slots hold addresses of
    // arguments, hence the address of the pointer and not the pointer itself.
    void *arguments[] = {nullptr, &sender};
    Dispatch(arguments);
}

QVariant TNotifyEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TNotifyEvent(this, &TNotifyEventSourceInfo::EventHandler));
}

TCloseEventSourceInfo::TCloseEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const TEventTypeInfo &TCloseEventSourceInfo::EventType() const
{
    return closeEventType();
}

void TCloseEventSourceInfo::EventHandler(QObject *sender, TCloseAction &action)
{
    // The address of a reference is that of the raiser's variable, so a target's change reaches
    // both the later targets and the raiser.
    void *arguments[] = {nullptr, &sender, &action};
    Dispatch(arguments);
}

QVariant TCloseEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TCloseEvent(this, &TCloseEventSourceInfo::EventHandler));
}

TCloseQueryEventSourceInfo::TCloseQueryEventSourceInfo(QObject *source,
                                                       const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const TEventTypeInfo &TCloseQueryEventSourceInfo::EventType() const
{
    return closeQueryEventType();
}

void TCloseQueryEventSourceInfo::EventHandler(QObject *sender, bool &canClose)
{
    // Nothing here combines answers: a false written by one target is lost if a later one writes
    // true.
    void *arguments[] = {nullptr, &sender, &canClose};
    Dispatch(arguments);
}

QVariant TCloseQueryEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TCloseQueryEvent(this, &TCloseQueryEventSourceInfo::EventHandler));
}

void RegisterVclActionHandlers(TActionBinding &binding)
{
    binding.RegisterEventHandler(notifyEventType(), &TNotifyEventSourceInfo::staticMetaObject);
    binding.RegisterEventHandler(closeEventType(), &TCloseEventSourceInfo::staticMetaObject);
    binding.RegisterEventHandler(closeQueryEventType(),
                                 &TCloseQueryEventSourceInfo::staticMetaObject);
}

} // namespace Jorv::Binding
