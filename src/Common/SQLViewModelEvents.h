#pragma once

// The two events of the SQL page model that carry more than the sender: the question
// for the statement around the caret, and the place of an SQL error in the text that
// ran. With them, the dispatchers that let the action binding bind either to methods
// of the page's view by name.

#include "Binding/Action.h"
#include "System/Platform/Method.h"

#include <QString>

namespace Stelvane {

// (Sender, var SQL): the handler sets SQL to the statement around the caret.
using TGetSQLEvent = Jorv::System::TMethod<QObject *, QString &>;
// (Sender, ExecutedSQL, APosition, ALength): APosition is 1-based in ExecutedSQL, in
// UTF-16 characters.
using TSQLErrorPositionEvent = Jorv::System::TMethod<QObject *, const QString &, int, int>;

class TGetSQLEventSourceInfo : public Jorv::Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TGetSQLEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Jorv::Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, QString &sql);

protected:
    QVariant OwnHandler() override;
};

class TSQLErrorPositionEventSourceInfo : public Jorv::Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLErrorPositionEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Jorv::Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, const QString &executedSQL, int position, int length);

protected:
    QVariant OwnHandler() override;
};

// Registers both dispatchers with the process-wide binding; later calls do nothing.
void RegisterSQLViewModelEventBindings();

} // namespace Stelvane
