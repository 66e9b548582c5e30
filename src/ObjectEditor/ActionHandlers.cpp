/*
 * Adapts the apply-changes event to the action binding: the event type is described once, and a
 * handler packs its arguments and passes them to the inherited Dispatch.
 */
#include "ObjectEditor/ActionHandlers.h"

namespace Jorv::ObjectEditor {

namespace {
const Binding::TEventTypeInfo &ApplyChangesEventType()
{
    static const Binding::TEventTypeInfo info =
        Binding::DescribeEventType<TApplyChangesEvent>(QStringLiteral("TApplyChangesEvent"));
    return info;
}
} // namespace

TApplyChangesEventSourceInfo::TApplyChangesEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const Binding::TEventTypeInfo &TApplyChangesEventSourceInfo::EventType() const
{
    return ApplyChangesEventType();
}

void TApplyChangesEventSourceInfo::EventHandler(QObject *sender, QObject *source, QObject *target)
{
    // Qt's meta-call layout: slot 0 is for a return value, null here, and the others hold the
    // addresses of the parameters, valid until EventHandler returns.
    void *arguments[] = {nullptr, &sender, &source, &target};
    Dispatch(arguments);
}

QVariant TApplyChangesEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TApplyChangesEvent(this, &TApplyChangesEventSourceInfo::EventHandler));
}

void RegisterApplyChangesEventBinding()
{
    // The static initializer runs once, even when first calls come from several threads.
    static const bool registered = [] {
        Binding::ActionBinding().RegisterEventHandler(ApplyChangesEventType(),
                                                      &TApplyChangesEventSourceInfo::staticMetaObject);
        return true;
    }();
    (void)registered;
}

} // namespace Jorv::ObjectEditor
