#pragma once

#include "Binding/Action.h"
#include "Data/SQLite3/Database.h"

namespace Jorv::SQLite3 {

// The dispatcher that lets the action binding bind a connection's SQL events
// (BeforeExecute, AfterExecute, ...: sender and SQL text) to several targets by name.
class TSQLEventSourceInfo : public Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, const QString &SQL);

protected:
    QVariant OwnHandler() override;
};

// Registers the dispatcher with the process-wide binding; later calls do nothing.
void RegisterSQLEventBinding();

} // namespace Jorv::SQLite3
