/*
 * Keeps target properties, or stored Name=Value lines, in step with source properties. Each
 * binding is a record in one table. A source reports a change through its observers or through a
 * hooked TNotifyEvent, and both paths filter the table by source and call UpdateTarget on the
 * records found. The records hold plain pointers, so both ends are watched for destruction, and
 * ObjectFreed clears what refers to the dying object. Changes to the persisted lines go to the
 * settings service through the list's OnChange.
 */
#include "Binding/Properties.h"

#include "Binding/Converters.h"
#include "Binding/Exceptions.h"
#include "Binding/PersistedPropertiesIntf.h"
#include "System/NotifyPropertyIntf.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Method.h"
#include "System/Rtti.h"
#include "System/SmartReferences.h"
#include "System/ValidObject.h"

#include <deque>
#include <QCoreApplication>

namespace Jorv::Binding {

// Updating a target runs the target's setter, which may remove bindings or destroy
// objects of the very records being walked. Walks pin their records (TBindInfoPin) and
// skip the ones removed meanwhile; a removed record is freed when its last pin goes.

namespace {

// A class that publishes a name again hides its ancestor's property of that name (a
// wrapper's writable "Height" over the toolkit's read-only "height"): the most derived
// one is the property.
QMetaProperty publishedProperty(const QObject *object, const QString &name)
{
    // The list is walked from its end, so when two names count as equal the one listed later wins.
    const QList<QMetaProperty> properties = System::PublishedProperties(object->metaObject());
    for (auto it = properties.crbegin(); it != properties.crend(); ++it) {
        if (SameMemberName(QString::fromLatin1(it->name()), name))
            return *it;
    }
    // A default QMetaProperty is invalid; callers tell a missing name by isValid.
    return {};
}

// Turns a missing property into an exception that names it and the class, so callers can use the
// result without testing it.
QMetaProperty existingProperty(const QObject *object, const QString &name)
{
    QMetaProperty property = publishedProperty(object, name);
    if (!property.isValid()) {
        throw EBindingException(QCoreApplication::translate("Stelvane", "Property %1 does not exist in class %2")
                                    .arg(name, System::ClassName(object)));
    }
    return property;
}

// The change event property, refused unless it is a published TNotifyEvent.
QMetaProperty changeEventProperty(const QObject *object, const QString &eventName)
{
    const QMetaProperty property = publishedProperty(object, eventName);
    const QString label = System::ClassName(object) + u'.' + eventName;
    if (!property.isValid())
        throw EBindingException(label + QCoreApplication::translate("Stelvane", " is not published"));
    // The type must be checked before the event is read: QVariant::value gives a
    // default-constructed event for a value it cannot convert, and the hooking code would take
    // that for an unassigned handler.
    if (property.metaType() != QMetaType::fromType<System::TNotifyEvent>())
        throw EBindingException(label + QCoreApplication::translate("Stelvane", " is not TNotifyEvent"));
    return property;
}

// Null when the object's class does not implement the interface; such a source can report changes
// only through a change event.
System::INotifyPropertyChanged *notifierOf(QObject *object)
{
    return dynamic_cast<System::INotifyPropertyChanged *>(object);
}

} // namespace

// --- TPropertyBindInfo

TPropertyBindInfo::TPropertyBindInfo(QObject *source, const QString &sourcePropertyName,
                                     QObject *target, const QString &targetPropertyName)
    : TBindInfo(source, sourcePropertyName)
    , FTarget(target)
    , FTargetPropertyName(targetPropertyName)
    , FOriginalTargetClassName(System::ClassName(target))
{}

// FLastValue is left out on purpose of this test: the end of an object that was merely copied
// empties the target in ClearObjectReferences, but is no reason to drop the binding.
bool TPropertyBindInfo::References(const QObject *obj) const
{
    return obj == FSource || obj == FTarget;
}

void TPropertyBindInfo::ClearObjectReferences(const QObject *obj)
{
    // FLastValue is null until an object has been copied, so without the first test a null obj
    // would count as a match.
    if (!obj || obj != FLastValue)
        return;
    // Cleared before the write, so that a nested call for the same object finds no match and
    // returns.
    FLastValue = nullptr;
    // An object property may hold the target itself; then the target is the one being destroyed
    // and must not be written to.
    if (obj == FTarget)
        return;
    // The target's setter may remove this very record.
    TBindInfoPin pin(this);
    // Uses the lookup that does not throw: while an object is being destroyed, a missing property
    // is passed over.
    const QMetaProperty property = publishedProperty(FTarget, FTargetPropertyName);
    if (property.isValid())
        WriteObject(FTarget, property, nullptr);
}

void TPropertyBindInfo::UpdateTarget()
{
    // Comes before the target's meta-object is used, and compares with the class name recorded
    // when the binding was made.
    System::AssertValidObject(FTarget, FOriginalTargetClassName);
    const QMetaProperty sourceProperty = existingProperty(FSource, FSourcePropertyName);
    const QMetaProperty targetProperty = existingProperty(FTarget, FTargetPropertyName);
    FindPropertyConverter(sourceProperty, targetProperty)
        .UpdateProperty(FSource, sourceProperty, FTarget, targetProperty);
    // The converter has run the target's setter, which may have retired this record; a retired one
    // must not take up a new object. Reading members here relies on the caller's pin. Values that
    // are not objects have no lifetime to follow and stop here too.
    if (IsRetired() || !IsObjectProperty(sourceProperty))
        return;
    // A null is stored as well, so the object held before no longer empties the target when it
    // goes.
    FLastValue = ReadObject(FSource, sourceProperty);
    // Its destruction empties the target through ClearObjectReferences.
    if (FLastValue)
        System::WatchObject(FLastValue);
}

// --- TPersistedPropertyList

void TPersistedPropertyList::Assign(const QStringList &lines)
{
    if (lines == m_lines)
        return;
    m_lines = lines;
    changed();
}

// Gives the first line whose text before the first equals sign matches the name, or -1. With the
// lines "Width=10" and "Height=5", "height" gives 1. A line without an equals sign counts as a
// name in full.
qsizetype TPersistedPropertyList::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        const qsizetype equals = line.indexOf(u'=');
        const QStringView lineName = equals < 0 ? QStringView(line) : QStringView(line).left(equals);
        if (lineName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TPersistedPropertyList::Value(const QString &name) const
{
    const qsizetype index = indexOf(name);
    if (index < 0)
        return {};
    const QString &line = m_lines.at(index);
    const qsizetype equals = line.indexOf(u'=');
    // Only the first equals sign separates, so "Filter=a=b" gives "a=b". A line without one gives
    // an empty result like a missing name does; HasValue tells the two apart.
    return equals < 0 ? QString() : line.mid(equals + 1);
}

void TPersistedPropertyList::SetValue(const QString &name, const QString &value)
{
    const qsizetype index = indexOf(name);
    if (value.isEmpty()) {
        // Removing a name that is not there changes nothing and is not announced.
        if (index < 0)
            return;
        m_lines.removeAt(index);
    } else {
        // The lookup ignores case but the comparison with the old line does not. Over "Width=10",
        // storing "10" under "Width" returns without an announcement, while storing it under
        // "width" rewrites the line in place.
        const QString line = name + u'=' + value;
        if (index < 0)
            m_lines.append(line);
        else if (m_lines.at(index) == line)
            return;
        else
            m_lines[index] = line;
    }
    changed();
}

void TPersistedPropertyList::changed()
{
    if (OnChange)
        OnChange();
}

// --- TPersistBindInfo

TPersistBindInfo::TPersistBindInfo(QObject *source, const QString &sourcePropertyName,
                                   const QString &key, TPersistedPropertyList *persisted)
    : TBindInfo(source, sourcePropertyName)
    , FKey(key)
    , FPersisted(persisted)
{}

// An empty text removes the key's line, so a later Persist with that key finds nothing to restore
// and leaves the property as it is.
void TPersistBindInfo::UpdateTarget()
{
    const QMetaProperty property = existingProperty(FSource, FSourcePropertyName);
    FPersisted->SetValue(FKey, GenericValueText(ReadGenericValue(FSource, property)));
}

// --- TPropertyBinding

TPropertyBinding::TPropertyBinding(QObject *owner)
    : QObject(owner)
{
    // The handler captures this object, so the destructor has to clear it.
    FPersistedProperties.OnChange = [this] { PersistedPropertiesChanged(); };
    System::AddFreeObserver(System::TNotifyEvent(this, &TPropertyBinding::ObjectFreed));
}

TPropertyBinding::~TPropertyBinding()
{
    System::RemoveFreeObserver(System::TNotifyEvent(this, &TPropertyBinding::ObjectFreed));
    FPersistedProperties.OnChange = nullptr;
}

void TPropertyBinding::Add(QObject *source, const QString &sourcePropertyName, QObject *target,
                           const QString &targetPropertyName, const QString &changeEvent)
{
    // Both names are resolved before anything is observed, hooked or stored, so a wrong name
    // throws without leaving a trace.
    existingProperty(source, sourcePropertyName);
    existingProperty(target, targetPropertyName);
    ObserveSource(source);
    HookChangeEvent(source, changeEvent);
    // Watched before the first copy: a copy that fails leaves the record in the table,
    // and it must still go when either object does.
    System::WatchObject(source);
    System::WatchObject(target);
    auto *info = new TPropertyBindInfo(source, sourcePropertyName, target, targetPropertyName);
    FBindInfos.Add(info);
    TBindInfoPin pin(info);
    info->UpdateTarget();
}

void TPropertyBinding::Remove(QObject *source, const QString &sourcePropertyName,
                              QObject *target, const QString &targetPropertyName,
                              const QString &changeEvent)
{
    RemovePropertyBindInfos(source, sourcePropertyName, target, targetPropertyName);
    // The observer and the change event serve all bindings of a source, so they go only with its
    // last record. The empty name selects records of every property, and those made by Persist
    // count too.
    if (FBindInfos.Filter(source, {})->IsEmpty()) {
        UnobserveSource(source);
        UnhookChangeEvent(source, changeEvent);
    }
}

void TPropertyBinding::RemovePropertyBindInfos(QObject *source,
                                               const QString &sourcePropertyName,
                                               QObject *target,
                                               const QString &targetPropertyName)
{
    const auto infos = FBindInfos.Filter(source, {});
    // Going from the end keeps the lower indexes valid while records drop out. There is no early
    // exit, so a binding added twice loses both records.
    for (qsizetype i = infos->Count() - 1; i >= 0; --i) {
        // The cast gives null for a record made by Persist, which is thereby passed over.
        auto *info = dynamic_cast<TPropertyBindInfo *>(infos->Items(i));
        if (info && info->Target() == target
            && SameMemberName(info->SourcePropertyName(), sourcePropertyName)
            && SameMemberName(info->TargetPropertyName(), targetPropertyName))
            FBindInfos.Remove(info);
    }
}

void TPropertyBinding::Persist(QObject *source, const QString &sourcePropertyName,
                               const QString &key, const QString &changeEvent)
{
    // The stored lines must be in before the record exists: every change it makes sends the whole
    // list to the service, and a list not yet loaded would replace what is stored there.
    LoadPersistedProperties();
    ObserveSource(source);
    HookChangeEvent(source, changeEvent);
    // Nothing else removes the record when the source goes.
    System::WatchObject(source);
    FBindInfos.Add(new TPersistBindInfo(source, sourcePropertyName, key, &FPersistedProperties));
    // The record is already in the table, so a source that announces this write has its text
    // stored again; SetValue returns early when the line is the same.
    ApplyPersistedValue(source, sourcePropertyName, key);
}

void TPropertyBinding::RemoveBindingsForObject(QObject *obj)
{
    FBindInfos.RemoveReference(obj);
}

// A plain notify event does not say which property changed, so the empty name stands for all of
// them.
void TPropertyBinding::ComponentChange(QObject *sender)
{
    UpdateBindings(sender, {});
}

void TPropertyBinding::PropertyChanged(QObject *sender, const QString &propertyName)
{
    UpdateBindings(sender, propertyName);
}

void TPropertyBinding::ObjectFreed(QObject *obj)
{
    // The order matters: targets that show the dying object as a value are emptied while their
    // records still exist, then the records bound to it are removed.
    FBindInfos.ClearObjectReferences(obj);
    RemoveBindingsForObject(obj);
}

void TPropertyBinding::UpdateBindings(QObject *source, const QString &propertyName)
{
    const auto infos = FBindInfos.Filter(source, propertyName);
    // Pinned up front: updating one record may remove any of the others.
    std::deque<TBindInfoPin> pins;
    // A deque builds each pin in place and does not relocate it as it grows.
    for (qsizetype i = 0; i < infos->Count(); ++i)
        pins.emplace_back(infos->Items(i));
    for (const TBindInfoPin &pin : pins) {
        // Tested right before use, since an earlier turn of this loop may have retired the record.
        // The static cast relies on Add and Persist, which fill this table, putting in nothing but
        // TBindInfo records.
        if (!pin.Info()->IsRetired())
            static_cast<TBindInfo *>(pin.Info())->UpdateTarget();
    }
}

void TPropertyBinding::ObserveSource(QObject *source)
{
    if (auto *notifier = notifierOf(source))
        notifier->AddObserver(System::TPropertyChangedEvent(this, &TPropertyBinding::PropertyChanged));
}

void TPropertyBinding::UnobserveSource(QObject *source)
{
    if (auto *notifier = notifierOf(source))
        notifier->RemoveObserver(
            System::TPropertyChangedEvent(this, &TPropertyBinding::PropertyChanged));
}

void TPropertyBinding::HookChangeEvent(QObject *obj, const QString &eventName)
{
    if (eventName.isEmpty())
        return;
    const QMetaProperty property = changeEventProperty(obj, eventName);
    const System::TNotifyEvent ours(this, &TPropertyBinding::ComponentChange);
    const auto current = property.read(obj).value<System::TNotifyEvent>();
    // Our own handler is accepted, so several bindings of one source can name the same event. Any
    // other handler is refused, not replaced, as its owner would stop hearing of changes.
    if (current.IsAssigned() && current != ours)
        throw EBindingException(QCoreApplication::translate("Stelvane", "Change event handler already assigned"));
    property.write(obj, QVariant::fromValue(ours));
}

// Stricter than HookChangeEvent: an event that is empty or points elsewhere raises an exception,
// so a handler that is not ours is never cleared.
void TPropertyBinding::UnhookChangeEvent(QObject *obj, const QString &eventName)
{
    if (!obj || eventName.isEmpty())
        return;
    const QMetaProperty property = changeEventProperty(obj, eventName);
    const auto current = property.read(obj).value<System::TNotifyEvent>();
    if (!current.IsAssigned())
        throw EBindingException(QCoreApplication::translate("Stelvane", "Change event handler unassigned"));
    if (current != System::TNotifyEvent(this, &TPropertyBinding::ComponentChange)) {
        throw EBindingException(
            QCoreApplication::translate("Stelvane", "Change event handler assigned to a different object"));
    }
    property.write(obj, QVariant::fromValue(System::TNotifyEvent()));
}

void TPropertyBinding::LoadPersistedProperties()
{
    if (FPersistedPropertiesLoaded)
        return;
    const auto service = GetPersistedProperties();
    // The flag stays false without a service, so the next Persist tries again.
    if (!service)
        return;
    // Lines that differ from the present ones raise OnChange, which hands the same lines back to
    // the service.
    FPersistedProperties.Assign(service->StoredProperties());
    FPersistedPropertiesLoaded = true;
}

void TPropertyBinding::PersistedPropertiesChanged()
{
    if (const auto service = GetPersistedProperties())
        service->SetStoredProperties(FPersistedProperties.Lines());
}

void TPropertyBinding::ApplyPersistedValue(QObject *source, const QString &sourcePropertyName,
                                           const QString &key)
{
    // Without a stored line the property keeps the value the program gave it.
    if (!FPersistedProperties.HasValue(key))
        return;
    const QMetaProperty property = existingProperty(source, sourcePropertyName);
    WriteGenericValue(source, property, FPersistedProperties.Value(key));
}

TPropertyBinding &PropertyBinding()
{
    // Built on the first call and given no owner, because a QObject parent would try to delete a
    // static object.
    static TPropertyBinding instance;
    return instance;
}

} // namespace Jorv::Binding
