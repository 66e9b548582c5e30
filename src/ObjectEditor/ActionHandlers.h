#pragma once

#include "Binding/Action.h"
#include "ObjectEditor/Base.h"

namespace Jorv::ObjectEditor {

// The dispatcher that lets the action binding bind an edit form's apply events
// (BeforeApplyChanges, OnApplyChanges, AfterApplyChanges: sender, source and buffer) to
// several targets by name.
class TApplyChangesEventSourceInfo : public Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TApplyChangesEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Binding::TEventTypeInfo &EventType() const override;
    // Calls every bound target in the order of the bindings, with the same arguments.
    Q_INVOKABLE void EventHandler(QObject *sender, QObject *source, QObject *target);

protected:
    QVariant OwnHandler() override;
};

// Registers the dispatcher with the process-wide binding; later calls do nothing.
void RegisterApplyChangesEventBinding();

} // namespace Jorv::ObjectEditor
