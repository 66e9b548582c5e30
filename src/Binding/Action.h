#pragma once

#include "Binding/Base.h"
#include "System/Platform/FuncMethod.h"
#include "System/Platform/Method.h"

#include <QList>
#include <QMetaMethod>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <type_traits>
#include <vector>

namespace Jorv::Binding {

// --- Event types -------------------------------------------------------------

// One parameter of an event type: its type without reference or const, and whether
// handlers receive the raiser's own variable.
struct TEventParameter
{
    QMetaType Type;
    bool ByReference = false;
};

// What bindings know of one event type: its signature, for the check of the methods
// bound to it, and how to look at a value of it held in a QVariant.
struct TEventTypeInfo
{
    QString Name;          // as messages name it: "TNotifyEvent"
    QMetaType Type;        // of the event properties
    bool IsFunction = false;
    QMetaType Result;      // void for a procedure
    QList<TEventParameter> Parameters;
    bool (*IsAssigned)(const QVariant &handler) = nullptr;
    bool (*SameCode)(const QVariant &a, const QVariant &b) = nullptr;
};

namespace Detail {

template <class Arg>
TEventParameter DescribeEventParameter()
{
    using Bare = std::remove_cvref_t<Arg>;
    constexpr bool byReference =
        std::is_lvalue_reference_v<Arg> && !std::is_const_v<std::remove_reference_t<Arg>>;
    return {QMetaType::fromType<Bare>(), byReference};
}

template <class Event>
struct TEventTraits;

template <typename... Args>
struct TEventTraits<System::TMethod<Args...>>
{
    using Result = void;
    static QList<TEventParameter> Parameters() { return {DescribeEventParameter<Args>()...}; }
};

template <class R, typename... Args>
struct TEventTraits<System::TFuncMethod<R, Args...>>
{
    using Result = R;
    static QList<TEventParameter> Parameters() { return {DescribeEventParameter<Args>()...}; }
};

} // namespace Detail

// The description of an event type (a TMethod or TFuncMethod) under its name.
template <class Event>
TEventTypeInfo DescribeEventType(const QString &name)
{
    using Traits = Detail::TEventTraits<Event>;
    TEventTypeInfo info;
    info.Name = name;
    info.Type = QMetaType::fromType<Event>();
    info.IsFunction = !std::is_void_v<typename Traits::Result>;
    info.Result = QMetaType::fromType<typename Traits::Result>();
    info.Parameters = Traits::Parameters();
    info.IsAssigned = [](const QVariant &handler) {
        return handler.metaType() == QMetaType::fromType<Event>()
               && handler.value<Event>().IsAssigned();
    };
    info.SameCode = [](const QVariant &a, const QVariant &b) {
        return a.metaType() == b.metaType() && a.value<Event>().SameCode(b.value<Event>());
    };
    return info;
}

// Checks that the class's published method of that name can handle the event type;
// raises EBindingException saying what does not fit.
void CheckMethodCompatibility(const TEventTypeInfo &eventType, const QMetaObject *cls,
                              const QString &methodName);

// --- Records -----------------------------------------------------------------

// One target of a bound event: the target object and its published method.
class TActionTargetInfo : public TSourceBindInfo
{
    Q_OBJECT

public:
    TActionTargetInfo(QObject *target, const QString &targetMethodName, const QMetaMethod &method);

    QObject *Target() const { return Source(); }
    const QString &TargetMethodName() const { return SourcePropertyName(); }
    const QMetaMethod &Method() const { return FMethod; }

    // Calls the method with a moc argument array: the result's address (or null), then
    // one address per argument.
    void Invoke(void **arguments) const;

private:
    QMetaMethod FMethod;
};

using TActionTargetInfoList = System::TJorvObjectList<TActionTargetInfo>;

// One bound source event and its targets, in binding order. The source's event
// property points at the record's published "EventHandler"; each event type has a
// descendant whose EventHandler has the event's signature and calls Dispatch.
class TActionSourceInfo : public TSourceBindInfo
{
    Q_OBJECT

public:
    TActionSourceInfo(QObject *source, const QString &sourceEventName);
    ~TActionSourceInfo() override;

    const QString &SourceEventName() const { return SourcePropertyName(); }
    virtual const TEventTypeInfo &EventType() const = 0;

    bool Empty() const { return FTargetInfos.IsEmpty(); }
    void AddHandler(QObject *target, const QString &targetMethodName);
    void RemoveHandler(const QObject *target, const QString &targetMethodName);
    bool Has(const QObject *target, const QString &targetMethodName) const;
    // Drops every target whose object is Obj.
    void Remove(const QObject *obj);
    QList<TActionTargetInfo *> GetTargetInfos() const;
    bool HasTargetInfo(const TActionTargetInfo *info) const;

    // The source, or any target.
    bool References(const QObject *obj) const override;

    // Writes an empty handler into the source's event property.
    void ClearEventProperty();

protected:
    // This record's EventHandler as a value of the event type.
    virtual QVariant OwnHandler() = 0;

    // Calls every target still bound, in order, with a moc argument array (see
    // TActionTargetInfo::Invoke); by-reference arguments are the raiser's variables.
    void Dispatch(void **arguments);

private:
    QMetaProperty eventProperty() const;

    TActionTargetInfoList FTargetInfos{false}; // Owned: freed through Dispose.
};

// Makes the registered dispatcher of an event type for one source event.
using TActionSourceInfoClass = const QMetaObject *;

// The table of bound source events.
class TActionSourceInfoList : public TBindInfoList
{
public:
    using TBindInfoList::TBindInfoList;

    // Drops the targets that are Obj, then every record whose source is Obj or that has
    // no target left, emptying its event property.
    void RemoveReference(const QObject *obj) override;
};

// One registered dispatcher class.
struct TEventHandler
{
    TEventTypeInfo TypeInfo;
    TActionSourceInfoClass ActionSourceInfoClass = nullptr;
};

// --- The binding -------------------------------------------------------------

// Binds named events of source objects to named published methods of targets.
class TActionBinding : public QObject
{
    Q_OBJECT

public:
    explicit TActionBinding(QObject *owner = nullptr);
    ~TActionBinding() override;

    // The class must publish an "EventHandler" of the event's signature and an
    // invokable constructor (QObject *source, const QString &sourceEventName). The first
    // class registered for a type is the one used.
    void RegisterEventHandler(const TEventTypeInfo &typeInfo,
                              TActionSourceInfoClass actionSourceInfoClass);

    void Add(QObject *source, const QString &sourceEventName, QObject *target,
             const QString &targetMethodName);
    // A combination that was never bound is ignored.
    void Remove(QObject *source, const QString &sourceEventName, const QObject *target,
                const QString &targetMethodName);
    bool Has(const QObject *source, const QString &sourceEventName, const QObject *target,
             const QString &targetMethodName) const;
    void RemoveBindingsForObject(const QObject *obj);

    const TActionSourceInfoList &ActionSourceInfos() const { return FActionSourceInfos; }

private:
    void ObjectFreed(QObject *sender);
    const TEventHandler *findEventHandler(QMetaType eventType) const;

    TActionSourceInfoList FActionSourceInfos;
    std::vector<TEventHandler> FEventHandlers;
};

// The process-wide binding; every caller binds through it.
TActionBinding &ActionBinding();

// The nested hourglass around long main-thread work: the first Begin shows it, the
// matching End brings back the cursor shown before; an End too many does nothing.
void BeginBusyCursor();
void EndBusyCursor();
// How deep the busy-cursor brackets are nested.
int BusyCursorDepth();

} // namespace Jorv::Binding
