#pragma once

#include "System/Cloneable.h"
#include "System/CollectionsCommon.h"
#include "System/ObjectList.h"

#include <QList>
#include <QObject>

namespace Jorv::System {

// The observable list of model objects; it owns its items unless told otherwise.
class TJorvObjectListBase : public QObject, public IObjectList, public ICopyProperties
{
    Q_OBJECT

public:
    Q_INVOKABLE TJorvObjectListBase();
    Q_INVOKABLE explicit TJorvObjectListBase(bool ownsObjects);
    ~TJorvObjectListBase() override;

    bool OwnsObjects() const { return m_ownsObjects; }
    void SetOwnsObjects(bool owns) { m_ownsObjects = owns; }

    // The class of the items that editors and readers create for this list.
    const QMetaObject *ItemClass() const { return GetItemClass(); }
    virtual const QMetaObject *GetItemClass() const { return m_itemClass; }
    virtual void SetItemClass(const QMetaObject *itemClass) { m_itemClass = itemClass; }

    void AddObserver(const TJorvCollectionNotifyEvent &event);
    void RemoveObserver(const TJorvCollectionNotifyEvent &event);

    qsizetype Count() const { return m_items.size(); }
    QObject *At(qsizetype index) const;
    qsizetype IndexOf(const QObject *item) const { return m_items.indexOf(item); }
    bool IsEmpty() const { return m_items.isEmpty(); }

    qsizetype Add(QObject *item) override;
    void Insert(qsizetype index, QObject *item);
    QObject *Extract(QObject *item);
    qsizetype Remove(QObject *item);
    void Delete(qsizetype index) override;
    void Clear() override;
    // Swaps two items; announced as vnListModified.
    void Exchange(qsizetype index1, qsizetype index2) { ExchangeItems(index1, index2); }

    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return m_updateLock > 0; }

    // Makes this list a copy of Source: clones of its items when the copy owns them,
    // the same objects otherwise.
    void CopyFrom(const TJorvObjectListBase &source);
    void CopyProperties(const QObject *source) override;

    virtual void ItemPropertyChanged(QObject *sender, const QString &propertyName);

    // Replaces an item without notifying or subscribing; an owning list frees the
    // replaced one.
    void SetItem(qsizetype index, QObject *item) override;
    QObject *GetItem(qsizetype index) const override { return At(index); }
    qsizetype GetCount() const override { return Count(); }

protected:
    virtual void Notify(QObject *item, TJorvCollectionNotification action);
    void ExchangeItems(qsizetype index1, qsizetype index2);

private:
    void checkIndex(qsizetype index, qsizetype limit) const;
    void subscribe(QObject *item, TJorvCollectionNotification action);
    void deliver(QObject *item, TJorvCollectionNotification action);

    QList<QObject *> m_items; // Owned when m_ownsObjects is set.
    bool m_ownsObjects = true;
    const QMetaObject *m_itemClass = &QObject::staticMetaObject;
    QList<TJorvCollectionNotifyEvent> m_observers;
    int m_updateLock = 0;
    int m_updateCount = 0;
};

// The typed list. T must be a QObject class with Q_OBJECT.
template <class T>
class TJorvObjectList : public TJorvObjectListBase
{
public:
    TJorvObjectList() { TJorvObjectListBase::SetItemClass(&T::staticMetaObject); }
    explicit TJorvObjectList(bool ownsObjects)
        : TJorvObjectListBase(ownsObjects)
    {
        TJorvObjectListBase::SetItemClass(&T::staticMetaObject);
    }

    // Only T and its descendants; any other class is ignored.
    void SetItemClass(const QMetaObject *itemClass) override
    {
        if (itemClass && itemClass->inherits(&T::staticMetaObject))
            TJorvObjectListBase::SetItemClass(itemClass);
    }

    T *Items(qsizetype index) const { return static_cast<T *>(At(index)); }
    T *operator[](qsizetype index) const { return Items(index); }
    void SetItems(qsizetype index, T *item) { SetItem(index, item); }

    qsizetype Add(T *item) { return TJorvObjectListBase::Add(item); }
    void Insert(qsizetype index, T *item) { TJorvObjectListBase::Insert(index, item); }
    T *Extract(T *item) { return static_cast<T *>(TJorvObjectListBase::Extract(item)); }
    qsizetype Remove(T *item) { return TJorvObjectListBase::Remove(item); }
};

} // namespace Jorv::System
