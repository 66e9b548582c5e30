#pragma once

#include "Binding/Base.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace Jorv::Binding {

// A binding record that copies something whenever its source changes.
class TBindInfo : public TSourceBindInfo
{
    Q_OBJECT

public:
    using TSourceBindInfo::TSourceBindInfo;

    virtual void UpdateTarget() = 0;
};

// Keeps a target's property equal to a source's property.
class TPropertyBindInfo : public TBindInfo
{
    Q_OBJECT

public:
    TPropertyBindInfo(QObject *source, const QString &sourcePropertyName, QObject *target,
                      const QString &targetPropertyName);

    QObject *Target() const { return FTarget; }
    const QString &TargetPropertyName() const { return FTargetPropertyName; }

    bool References(const QObject *obj) const override;
    // Empties the target property when it was given Obj, which is being destroyed.
    void ClearObjectReferences(const QObject *obj) override;
    void UpdateTarget() override;

private:
    QObject *FTarget; // Not owned.
    QString FTargetPropertyName;
    QObject *FLastValue = nullptr; // Not owned: what an object property held last.
    QString FOriginalTargetClassName;
};

// Name=Value lines; names compare without regard to case. Announces every change.
class TPersistedPropertyList
{
public:
    const QStringList &Lines() const { return m_lines; }
    void Assign(const QStringList &lines);

    bool HasValue(const QString &name) const { return indexOf(name) >= 0; }
    QString Value(const QString &name) const;
    // An empty value removes the name's line.
    void SetValue(const QString &name, const QString &value);

    std::function<void()> OnChange;

private:
    qsizetype indexOf(const QString &name) const;
    void changed();

    QStringList m_lines;
};

// Stores a source's property as text under a key whenever it changes.
class TPersistBindInfo : public TBindInfo
{
    Q_OBJECT

public:
    TPersistBindInfo(QObject *source, const QString &sourcePropertyName, const QString &key,
                     TPersistedPropertyList *persisted);

    const QString &Key() const { return FKey; }
    void UpdateTarget() override;

private:
    QString FKey;
    TPersistedPropertyList *FPersisted; // Not owned.
};

// Keeps named properties of targets equal to named properties of sources, and keeps
// single properties between runs in the settings' persisted-properties list.
class TPropertyBinding : public QObject
{
    Q_OBJECT

public:
    explicit TPropertyBinding(QObject *owner = nullptr);
    ~TPropertyBinding() override;

    // Binds and copies the value once. ChangeEvent, when given, names a TNotifyEvent of
    // the source that announces changes of any of its bound properties.
    void Add(QObject *source, const QString &sourcePropertyName, QObject *target,
             const QString &targetPropertyName, const QString &changeEvent = {});
    void Remove(QObject *source, const QString &sourcePropertyName, QObject *target,
                const QString &targetPropertyName, const QString &changeEvent = {});
    // Restores the property from the value stored under Key, then stores every change.
    void Persist(QObject *source, const QString &sourcePropertyName, const QString &key,
                 const QString &changeEvent = {});
    void RemoveBindingsForObject(QObject *obj);

    // What change events are pointed at: updates every binding of Sender.
    Q_INVOKABLE void ComponentChange(QObject *sender);

    const TBindInfoList &BindInfos() const { return FBindInfos; }
    const TPersistedPropertyList &PersistedProperties() const { return FPersistedProperties; }

private:
    void PropertyChanged(QObject *sender, const QString &propertyName);
    void ObjectFreed(QObject *obj);
    void UpdateBindings(QObject *source, const QString &propertyName);

    void ObserveSource(QObject *source);
    void UnobserveSource(QObject *source);
    void HookChangeEvent(QObject *obj, const QString &eventName);
    void UnhookChangeEvent(QObject *obj, const QString &eventName);
    void RemovePropertyBindInfos(QObject *source, const QString &sourcePropertyName,
                                 QObject *target, const QString &targetPropertyName);

    void LoadPersistedProperties();
    void PersistedPropertiesChanged();
    void ApplyPersistedValue(QObject *source, const QString &sourcePropertyName,
                             const QString &key);

    TBindInfoList FBindInfos;
    TPersistedPropertyList FPersistedProperties;
    bool FPersistedPropertiesLoaded = false;
};

// The one binding that every caller uses.
TPropertyBinding &PropertyBinding();

} // namespace Jorv::Binding
