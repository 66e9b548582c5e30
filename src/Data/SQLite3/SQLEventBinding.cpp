/*
 * Carries a connection's SQL events to the action binding: the dispatcher's handler gathers sender
 * and text into an argument array for Dispatch, and registration ties the event type to the
 * dispatcher's meta-object.
 */
#include "Data/SQLite3/SQLEventBinding.h"

namespace Jorv::SQLite3 {

namespace {
const Binding::TEventTypeInfo &SQLEventType()
{
    static const Binding::TEventTypeInfo info =
        Binding::DescribeEventType<TSQLEvent>(QStringLiteral("TSQLEvent"));
    return info;
}
} // namespace

TSQLEventSourceInfo::TSQLEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const Binding::TEventTypeInfo &TSQLEventSourceInfo::EventType() const
{
    return SQLEventType();
}

void TSQLEventSourceInfo::EventHandler(QObject *sender, const QString &SQL)
{
    // The argument array holds non-const pointers, so a const string cannot go in directly; the
    // local copy lends its address for the call.
    QString text = SQL;
    void *arguments[] = {nullptr, &sender, &text};
    Dispatch(arguments);
}

QVariant TSQLEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TSQLEvent(this, &TSQLEventSourceInfo::EventHandler));
}

void RegisterSQLEventBinding()
{
    static const bool registered = [] {
        Binding::ActionBinding().RegisterEventHandler(SQLEventType(),
                                                      &TSQLEventSourceInfo::staticMetaObject);
        return true;
    }();
    (void)registered;
}

} // namespace Jorv::SQLite3
