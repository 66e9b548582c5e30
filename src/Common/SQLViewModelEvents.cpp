/*
 * Dispatches two events with more arguments than the sender to handlers the action binding knows
 * by name. OwnHandler wraps a dispatcher's own EventHandler as a typed method value; when that is
 * called, EventHandler puts the addresses of its arguments into an array and passes it to
 * Dispatch. EventType and the registration share one description per event, held in a
 * function-local static that is built on first use.
 */
#include "Common/SQLViewModelEvents.h"

namespace Stelvane {

namespace {

const Jorv::Binding::TEventTypeInfo &getSQLEventType()
{
    static const Jorv::Binding::TEventTypeInfo info =
        Jorv::Binding::DescribeEventType<TGetSQLEvent>(QStringLiteral("TGetSQLEvent"));
    return info;
}

const Jorv::Binding::TEventTypeInfo &sqlErrorPositionEventType()
{
    static const Jorv::Binding::TEventTypeInfo info =
        Jorv::Binding::DescribeEventType<TSQLErrorPositionEvent>(QStringLiteral("TSQLErrorPositionEvent"));
    return info;
}

} // namespace

TGetSQLEventSourceInfo::TGetSQLEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const Jorv::Binding::TEventTypeInfo &TGetSQLEventSourceInfo::EventType() const
{
    return getSQLEventType();
}

// The handlers write into the caller's string itself.
void TGetSQLEventSourceInfo::EventHandler(QObject *sender, QString &sql)
{
    // Slot 0 is the place of a return value in Qt's meta-call layout, null as the event returns
    // nothing. The arguments follow by address, in the order of the signature.
    void *arguments[] = {nullptr, &sender, &sql};
    Dispatch(arguments);
}

QVariant TGetSQLEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TGetSQLEvent(this, &TGetSQLEventSourceInfo::EventHandler));
}

TSQLErrorPositionEventSourceInfo::TSQLErrorPositionEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const Jorv::Binding::TEventTypeInfo &TSQLErrorPositionEventSourceInfo::EventType() const
{
    return sqlErrorPositionEventType();
}

void TSQLErrorPositionEventSourceInfo::EventHandler(QObject *sender, const QString &executedSQL, int position,
                                                    int length)
{
    // The array takes no pointers to const, so the handlers get the address of a copy, and one
    // that writes to its text leaves the caller's string as it was.
    QString text = executedSQL;
    void *arguments[] = {nullptr, &sender, &text, &position, &length};
    Dispatch(arguments);
}

QVariant TSQLErrorPositionEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(
        TSQLErrorPositionEvent(this, &TSQLErrorPositionEventSourceInfo::EventHandler));
}

void RegisterSQLViewModelEventBindings()
{
    // The initialiser of a local static runs once, even with several threads calling.
    static const bool registered = [] {
        Jorv::Binding::ActionBinding().RegisterEventHandler(getSQLEventType(),
                                                            &TGetSQLEventSourceInfo::staticMetaObject);
        Jorv::Binding::ActionBinding().RegisterEventHandler(sqlErrorPositionEventType(),
                                                            &TSQLErrorPositionEventSourceInfo::staticMetaObject);
        return true;
    }();
    (void)registered;
}

} // namespace Stelvane
