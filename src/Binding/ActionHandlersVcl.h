/*
 * Declares one record class per event signature, each filling in what TActionSourceInfo leaves
 * open: the type description, a handler of exactly that signature, and that handler wrapped in a
 * QVariant.
 */
#pragma once

#include "Binding/Action.h"

namespace Jorv::Binding {

// The dispatchers of the platform's own event types.

class TNotifyEventSourceInfo : public TActionSourceInfo
{
    Q_OBJECT

public:
    // Registration passes only a metaobject, and Qt can construct an object from one only through
    // an invokable constructor.
    Q_INVOKABLE TNotifyEventSourceInfo(QObject *source, const QString &sourceEventName);
    const TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender);

protected:
    QVariant OwnHandler() override;
};

class TCloseEventSourceInfo : public TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TCloseEventSourceInfo(QObject *source, const QString &sourceEventName);
    const TEventTypeInfo &EventType() const override;
    // The non-const reference is part of the signature: DescribeEventParameter marks just such
    // parameters as by-reference.
    Q_INVOKABLE void EventHandler(QObject *sender, Jorv::System::TCloseAction &action);

protected:
    QVariant OwnHandler() override;
};

class TCloseQueryEventSourceInfo : public TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TCloseQueryEventSourceInfo(QObject *source, const QString &sourceEventName);
    const TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, bool &canClose);

protected:
    QVariant OwnHandler() override;
};

// Registers the three dispatchers above; ActionBinding() does it as it is made.
void RegisterVclActionHandlers(TActionBinding &binding);

} // namespace Jorv::Binding
