/*
 * Connects an event property of one QObject to published methods of other objects, all found by
 * name at run time. TActionBinding::Add checks the signatures, finds or creates the dispatcher
 * record for that source and event, and lets it take over the property and append the target. When
 * the event is raised, Dispatch passes the raw argument array to each target through moc.
 * Unbinding, or the end of a watched object, drops the target records, and a dispatcher left
 * without targets is removed too. An event type has to be registered before it can be bound;
 * ActionBinding() does this for the platform's types. A separate nesting counter at the end drives
 * the busy cursor.
 */
#include "Binding/Action.h"

#include "Binding/ActionHandlersVcl.h"
#include "Binding/Exceptions.h"
#include "System/Platform/Exception.h"
#include "System/SmartReferences.h"

#include <QCursor>
#include <QGuiApplication>

#include <deque>
#include <QCoreApplication>

namespace Jorv::Binding {

// A source event is bound through one dispatcher record: the source's event property
// holds the record's EventHandler, which calls the targets in binding order.
//
// Targets run arbitrary code, and that code may unbind itself or others, or destroy
// the source or a target. A dispatch therefore walks a snapshot of pinned records
// (Base.cpp says how pins work): a removed target is retired, skipped and freed when
// the walk ends, and once the dispatcher itself is retired (its source is gone or its
// last target was removed) no further target is called.
//
// Published methods are called through moc's argument array: each argument is passed
// as the address of the raiser's variable, so a by-reference argument is one variable
// that every target reads and writes in turn.

namespace {

QString className(const QObject *object)
{
    return QString::fromLatin1(object->metaObject()->className());
}

// Reference parameters carry no meta-type in moc's tables, only the type's name as
// written in the declaration, which may leave out namespaces that the declaration's
// scope supplies.
bool sameParameterType(const QMetaMethod &method, int index, const TEventParameter &expected)
{
    const QMetaType actual = method.parameterMetaType(index);
    if (actual.isValid())
        return actual == expected.Type;
    // Compares by name: "Variant&" loses its ampersand and matches "Jorv::System::Variant" by its
    // ending. Including the "::" in that ending keeps "Variant" from matching a type called
    // "MyVariant".
    QByteArray written = method.parameterTypeName(index);
    if (written.endsWith('&'))
        written.chop(1);
    if (written.startsWith("const "))
        written.remove(0, 6);
    const QByteArray full = expected.Type.name();
    return full == written || full.endsWith("::" + written);
}

} // namespace

// Throws at the first difference and returns only when the method exists and its kind, result,
// parameter count and parameter types, position by position, all agree. It serves both a
// dispatcher's own EventHandler and the target methods. Later calls pass bare pointers without
// looking at types, so this check is what keeps a method from reading a variable as the wrong
// type.
void CheckMethodCompatibility(const TEventTypeInfo &eventType, const QMetaObject *cls,
                              const QString &methodName)
{
    const QMetaMethod method = FindPublishedMethod(cls, methodName);
    if (!method.isValid())
        throw EBindingException(QCoreApplication::translate("Stelvane", "Method %1 not found in %2")
                                    .arg(methodName, QString::fromLatin1(cls->className())));
    // A void method counts as a procedure. Kinds are compared first, so the result types matter
    // only when both sides return something.
    const bool isFunction = method.returnMetaType().id() != QMetaType::Void;
    if (isFunction != eventType.IsFunction)
        throw EBindingException(QCoreApplication::translate("Stelvane", "Method types do not match for %1 and %2")
                                    .arg(methodName, eventType.Name));
    if (isFunction && method.returnMetaType() != eventType.Result)
        throw EBindingException(QCoreApplication::translate("Stelvane", "Method return types do not match for %1 and %2")
                                    .arg(methodName, eventType.Name));
    if (method.parameterCount() != eventType.Parameters.size())
        throw EBindingException(QCoreApplication::translate("Stelvane", "Number of parameters do not match for %1 and %2")
                                    .arg(methodName, eventType.Name));
    for (int i = 0; i < method.parameterCount(); ++i) {
        if (!sameParameterType(method, i, eventType.Parameters.at(i)))
            throw EBindingException(QCoreApplication::translate("Stelvane", "Type of parameters do not match for %1 and %2")
                                        .arg(methodName, eventType.Name));
    }
}

// --- TActionTargetInfo -------------------------------------------------------

TActionTargetInfo::TActionTargetInfo(QObject *target, const QString &targetMethodName,
                                     const QMetaMethod &method)
    : TSourceBindInfo(target, targetMethodName)
    , FMethod(method)
{}

// Follows moc's calling convention: element 0 points to the place for the result and the
// parameters start at element 1. The call is direct, in the current thread, and checks no types;
// the method must have passed CheckMethodCompatibility.
void TActionTargetInfo::Invoke(void **arguments) const
{
    QMetaObject::metacall(Target(), QMetaObject::InvokeMetaMethod, FMethod.methodIndex(),
                          arguments);
}

// --- TActionSourceInfo -------------------------------------------------------

TActionSourceInfo::TActionSourceInfo(QObject *source, const QString &sourceEventName)
    : TSourceBindInfo(source, sourceEventName)
{}

// Each target leaves the list before it is disposed of, so the list never holds a retired record,
// even one that a running dispatch still pins.
TActionSourceInfo::~TActionSourceInfo()
{
    while (!FTargetInfos.IsEmpty()) {
        TActionTargetInfo *info = FTargetInfos.Items(FTargetInfos.Count() - 1);
        FTargetInfos.Extract(info);
        info->Dispose();
    }
}

QMetaProperty TActionSourceInfo::eventProperty() const
{
    return FindPublishedProperty(Source()->metaObject(), SourceEventName());
}

// Takes over the event property and appends the target. For a second target the property already
// holds this record's own handler, so writing it again changes nothing.
void TActionSourceInfo::AddHandler(QObject *target, const QString &targetMethodName)
{
    if (!FindPublishedMethod(metaObject(), QStringLiteral("EventHandler")).isValid())
        throw EBindingException(QCoreApplication::translate("Stelvane", "Event handler not found for ") + className(this));

    const QMetaProperty property = eventProperty();
    const QVariant own = OwnHandler();
    const QVariant current = property.read(Source());
    // A handler that somebody else assigned to the event is not overwritten; binding fails
    // instead.
    if (EventType().IsAssigned(current) && !EventType().SameCode(current, own))
        throw EBindingException(QCoreApplication::translate("Stelvane", "Source event handler already assigned"));
    property.write(Source(), own);

    // A binding is identified by the object and the method name together. The same method on
    // another object, or another method on the same object, is a separate binding.
    for (qsizetype i = FTargetInfos.Count() - 1; i >= 0; --i) {
        const TActionTargetInfo *info = FTargetInfos.Items(i);
        if (info->Target() == target && SameMemberName(info->TargetMethodName(), targetMethodName))
            throw System::Exception(QCoreApplication::translate("Stelvane", "Action binding already exists"));
    }

    const QMetaMethod method = FindPublishedMethod(target->metaObject(), targetMethodName);
    if (!method.isValid())
        throw EBindingException(QCoreApplication::translate("Stelvane", "Published method not found: %1.%2")
                                    .arg(className(target), targetMethodName));
    // Appending at the end is what gives the targets their calling order, since the snapshot in
    // Dispatch copies the list from front to back.
    FTargetInfos.Add(new TActionTargetInfo(target, targetMethodName, method));
}

// Leaves the event property alone even when the last target goes; the caller checks Empty() and
// clears it.
void TActionSourceInfo::RemoveHandler(const QObject *target, const QString &targetMethodName)
{
    // Going backwards keeps the indexes still to be visited valid when a record is taken out.
    for (qsizetype i = FTargetInfos.Count() - 1; i >= 0; --i) {
        TActionTargetInfo *info = FTargetInfos.Items(i);
        if (info->Target() == target && SameMemberName(info->TargetMethodName(), targetMethodName)) {
            FTargetInfos.Extract(info);
            info->Dispose();
        }
    }
}

bool TActionSourceInfo::Has(const QObject *target, const QString &targetMethodName) const
{
    for (qsizetype i = 0; i < FTargetInfos.Count(); ++i) {
        const TActionTargetInfo *info = FTargetInfos.Items(i);
        if (info->Target() == target && SameMemberName(info->TargetMethodName(), targetMethodName))
            return true;
    }
    return false;
}

// Drops all methods bound on this object. Only its address is compared, because the object may
// already be in its destructor.
void TActionSourceInfo::Remove(const QObject *obj)
{
    for (qsizetype i = FTargetInfos.Count() - 1; i >= 0; --i) {
        TActionTargetInfo *info = FTargetInfos.Items(i);
        if (info->Target() == obj) {
            FTargetInfos.Extract(info);
            info->Dispose();
        }
    }
}

// Returns a copy of the list, which stays the same while targets are added or removed. It does not
// keep the records alive; Dispatch pins them for that.
QList<TActionTargetInfo *> TActionSourceInfo::GetTargetInfos() const
{
    QList<TActionTargetInfo *> result;
    result.reserve(FTargetInfos.Count());
    for (qsizetype i = 0; i < FTargetInfos.Count(); ++i)
        result.append(FTargetInfos.Items(i));
    return result;
}

bool TActionSourceInfo::HasTargetInfo(const TActionTargetInfo *info) const
{
    return FTargetInfos.IndexOf(info) >= 0;
}

bool TActionSourceInfo::References(const QObject *obj) const
{
    if (TSourceBindInfo::References(obj))
        return true;
    for (qsizetype i = 0; i < FTargetInfos.Count(); ++i) {
        if (FTargetInfos.Items(i)->References(obj))
            return true;
    }
    return false;
}

// Writes a default-made value of the property's own type, which stands for no handler. The source
// must still be whole, since this calls its property setter.
void TActionSourceInfo::ClearEventProperty()
{
    const QMetaProperty property = eventProperty();
    if (property.isValid())
        property.write(Source(), QVariant(property.metaType()));
}

void TActionSourceInfo::Dispatch(void **arguments)
{
    // This pin is declared before those of the targets, so it is released last and the dispatcher
    // outlives the walk even if a target removes it.
    TBindInfoPin self(this);
    const QList<TActionTargetInfo *> snapshot = GetTargetInfos();
    // A deque builds each pin in place and does not move the earlier ones as it grows, as a vector
    // would.
    std::deque<TBindInfoPin> pins;
    for (TActionTargetInfo *info : snapshot)
        pins.emplace_back(info);
    for (TActionTargetInfo *info : snapshot) {
        // Checked before each call, because the previous target may have ended the whole binding.
        if (IsRetired())
            return;
        // If the first of three targets unbinds the second, the second is skipped and the third is
        // still called. A target bound during the walk is not in the snapshot and gets its first
        // call with the next event.
        if (!info->IsRetired() && HasTargetInfo(info))
            info->Invoke(arguments);
    }
}

// --- TActionSourceInfoList ---------------------------------------------------

void TActionSourceInfoList::RemoveReference(const QObject *obj)
{
    // The object may be a target of any source, so every bucket has to be searched.
    for (int b = 0; b < BucketCount; ++b) {
        TSourceBindInfoList &list = bucket(b);
        for (qsizetype i = list.Count() - 1; i >= 0; --i) {
            // Clearing an event property runs the source's setter, which may remove further
            // records. If the list shrinks to 2 entries while i is 3, the indexes 3 and 2 are
            // passed over and the walk goes on at 1.
            if (i >= list.Count())
                continue;
            auto *info = static_cast<TActionSourceInfo *>(list.Items(i));
            // Targets go first, so an object that is both source and target is handled in one
            // pass. A record whose source is gone is removed below even with targets left; its
            // destructor disposes of them.
            info->Remove(obj);
            const bool sourceGone = info->Source() == obj;
            if (!sourceGone && !info->Empty())
                continue;
            // A source that is being destroyed takes its event property with it; its
            // own part has already been destroyed, so it is not written.
            if (!sourceGone)
                info->ClearEventProperty();
            Remove(info);
        }
    }
}

// --- TActionBinding ----------------------------------------------------------

TActionBinding::TActionBinding(QObject *owner)
    : QObject(owner)
{
    System::AddFreeObserver(System::TNotifyEvent(this, &TActionBinding::ObjectFreed));
}

TActionBinding::~TActionBinding()
{
    // The observer points at this object, so it must not stay registered after it.
    System::RemoveFreeObserver(System::TNotifyEvent(this, &TActionBinding::ObjectFreed));
}

void TActionBinding::RegisterEventHandler(const TEventTypeInfo &typeInfo,
                                          TActionSourceInfoClass actionSourceInfoClass)
{
    // A dispatcher class with the wrong EventHandler signature fails here, at registration,
    // instead of when an event is first raised.
    CheckMethodCompatibility(typeInfo, actionSourceInfoClass, QStringLiteral("EventHandler"));
    FEventHandlers.push_back({typeInfo, actionSourceInfoClass});
}

// Searches in order of registration, so the first handler for a type wins and a later one for the
// same type is not reached. Returns null for an unregistered type.
const TEventHandler *TActionBinding::findEventHandler(QMetaType eventType) const
{
    for (const TEventHandler &handler : FEventHandlers) {
        if (handler.TypeInfo.Type == eventType)
            return &handler;
    }
    return nullptr;
}

void TActionBinding::Add(QObject *source, const QString &sourceEventName, QObject *target,
                         const QString &targetMethodName)
{
    if (SameMemberName(sourceEventName, QStringLiteral("OnDestroy")))
        throw System::Exception(QCoreApplication::translate("Stelvane", "OnDestroy cannot be bound"));

    // The cast relies on records entering this list only after the qobject_cast below has accepted
    // them.
    auto *info = static_cast<TActionSourceInfo *>(
        FActionSourceInfos.FindFirst(source, sourceEventName));
    if (info) {
        CheckMethodCompatibility(info->EventType(), target->metaObject(), targetMethodName);
    } else {
        const QMetaProperty property = FindPublishedProperty(source->metaObject(), sourceEventName);
        if (!property.isValid())
            throw EBindingException(QCoreApplication::translate("Stelvane", "Method not found %1.%2")
                                        .arg(className(source), sourceEventName));
        const TEventHandler *handler = findEventHandler(property.metaType());
        // Two cases are told apart: a property that is no event at all, and a real event whose
        // type has no registered dispatcher.
        if (!handler) {
            if (!System::IsMethodType(property.metaType()))
                throw EBindingException(QCoreApplication::translate("Stelvane", "Property %1.%2 is not an event")
                                            .arg(className(source), sourceEventName));
            throw EBindingException(QCoreApplication::translate("Stelvane", "Event handler not found for ")
                                    + QString::fromLatin1(property.metaType().name()));
        }
        // Comes before the record is made, so an unsuitable target leaves neither a record nor a
        // changed property behind.
        CheckMethodCompatibility(handler->TypeInfo, target->metaObject(), targetMethodName);
        // The class needs an invokable constructor with exactly these two arguments, otherwise
        // newInstance returns null and the test below throws. The record gets the name as the
        // class declares it, not as the caller wrote it.
        QObject *created = handler->ActionSourceInfoClass->newInstance(
            Q_ARG(QObject *, source), Q_ARG(QString, property.name()));
        info = qobject_cast<TActionSourceInfo *>(created);
        if (!info) {
            delete created;
            throw EBindingException(QCoreApplication::translate("Stelvane", "Event handler not found for ")
                                    + handler->TypeInfo.Name);
        }
        FActionSourceInfos.Add(info);
    }
    info->AddHandler(target, targetMethodName);
    // Both ends are watched, so the destruction of either one reaches ObjectFreed and takes its
    // bindings away.
    System::WatchObject(source);
    System::WatchObject(target);
}

void TActionBinding::Remove(QObject *source, const QString &sourceEventName,
                            const QObject *target, const QString &targetMethodName)
{
    auto *info = static_cast<TActionSourceInfo *>(
        FActionSourceInfos.FindFirst(source, sourceEventName));
    // Removing a binding that does not exist is no error.
    if (!info)
        return;
    info->RemoveHandler(target, targetMethodName);
    if (!info->Empty())
        return;
    // The property has to be cleared while the record still exists; otherwise the source would
    // keep a handler that leads to a removed dispatcher.
    info->ClearEventProperty();
    FActionSourceInfos.Remove(info);
}

bool TActionBinding::Has(const QObject *source, const QString &sourceEventName,
                         const QObject *target, const QString &targetMethodName) const
{
    const auto *info = static_cast<const TActionSourceInfo *>(
        FActionSourceInfos.FindFirst(source, sourceEventName));
    return info && info->Has(target, targetMethodName);
}

void TActionBinding::RemoveBindingsForObject(const QObject *obj)
{
    FActionSourceInfos.RemoveReference(obj);
}

// The sender may be partly destroyed by now, so it serves only as an address to compare with.
void TActionBinding::ObjectFreed(QObject *sender)
{
    RemoveBindingsForObject(sender);
}

TActionBinding &ActionBinding()
{
    // The platform's event types are registered as the instance is made, so they are
    // there before anybody binds, whatever order the program's units start in, and a
    // static link cannot leave their registration out.
    static TActionBinding &instance = []() -> TActionBinding & {
        // The binding is handed to the registration as an argument, because a call to
        // ActionBinding() from there would re-enter the initialisation of the outer static.
        static TActionBinding binding;
        RegisterVclActionHandlers(binding);
        return binding;
    }();
    return instance;
}

// --- Busy cursor -------------------------------------------------------------

namespace {

int busyCursorDepth = 0;
// Tells whether a cursor was really pushed, so that EndBusyCursor pops only its own and not one
// set elsewhere.
bool busyCursorShown = false;

// Without a GUI application (tests, tools) there is no cursor, only the depth.
bool hasCursor()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// The application's override cursors form a stack: pushing the hourglass remembers
// whatever was showing, and popping it brings that back.
void BeginBusyCursor()
{
    // Only the outermost call pushes a cursor. With two nested pairs the depth runs 1, 2, 1, 0:
    // the push comes at the first step and the pop at the last.
    if (busyCursorDepth == 0 && hasCursor()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        busyCursorShown = true;
    }
    ++busyCursorDepth;
}

void EndBusyCursor()
{
    // A surplus call is ignored. A negative depth would keep the next BeginBusyCursor from seeing
    // 0 and showing the cursor.
    if (busyCursorDepth < 1)
        return;
    if (--busyCursorDepth == 0 && busyCursorShown) {
        // The flag is reset even when the application is already gone, so a later pair starts
        // afresh.
        busyCursorShown = false;
        if (hasCursor())
            QGuiApplication::restoreOverrideCursor();
    }
}

int BusyCursorDepth()
{
    return busyCursorDepth;
}

} // namespace Jorv::Binding
