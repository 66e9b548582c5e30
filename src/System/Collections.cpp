#include "System/Collections.h"

#include "System/NotifyProperty.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"

namespace Jorv::System {

// Remove and Extract announce the item while it is still in the list, so that observers
// may let go of it, and once more (vnListModified) after it has left, as Delete does, so
// that observers which recompute from the list see it without the item. An item that was
// not in the list is announced only the first time: nothing changed.
//
// Inside BeginUpdate/EndUpdate, additions and removals still reach the observers at
// once, because they must keep their own references straight; everything else is
// folded into one vnListModified at the end of the outermost update, sent only when
// anything at all happened during it, and followed by vnEndUpdate.
//
// List observers are expected to unsubscribe before they are destroyed. Each entry
// carries a liveness token all the same, so an observer that forgot is skipped rather
// than called through a dangling pointer.

TJorvObjectListBase::TJorvObjectListBase() = default;

TJorvObjectListBase::TJorvObjectListBase(bool ownsObjects)
    : m_ownsObjects(ownsObjects)
{}

TJorvObjectListBase::~TJorvObjectListBase()
{
    m_observers.clear();
    if (!m_ownsObjects)
        return;
    while (!m_items.isEmpty())
        delete m_items.takeLast();
}

QObject *TJorvObjectListBase::At(qsizetype index) const
{
    checkIndex(index, m_items.size());
    return m_items.at(index);
}

void TJorvObjectListBase::checkIndex(qsizetype index, qsizetype limit) const
{
    if (index < 0 || index >= limit)
        throw EListError::IndexOutOfBounds(index);
}

void TJorvObjectListBase::AddObserver(const TJorvCollectionNotifyEvent &event)
{
    for (qsizetype i = m_observers.size() - 1; i >= 0; --i) {
        if (m_observers.at(i) == event && m_observers.at(i).IsAlive())
            return;
    }
    m_observers.append(event);
}

void TJorvObjectListBase::RemoveObserver(const TJorvCollectionNotifyEvent &event)
{
    for (qsizetype i = m_observers.size() - 1; i >= 0; --i) {
        if (m_observers.at(i) == event)
            m_observers.removeAt(i);
    }
}

qsizetype TJorvObjectListBase::Add(QObject *item)
{
    m_items.append(item);
    const qsizetype index = m_items.size() - 1;
    Notify(item, vnAdded);
    return index;
}

void TJorvObjectListBase::Insert(qsizetype index, QObject *item)
{
    checkIndex(index, m_items.size() + 1);
    m_items.insert(index, item);
    Notify(item, vnAdded);
}

QObject *TJorvObjectListBase::Extract(QObject *item)
{
    Notify(item, vnExtracted);
    const qsizetype index = m_items.indexOf(item);
    if (index < 0)
        return nullptr;
    m_items.removeAt(index);
    Notify(nullptr, vnListModified);
    return item;
}

qsizetype TJorvObjectListBase::Remove(QObject *item)
{
    Notify(item, vnRemoved);
    const qsizetype index = m_items.indexOf(item);
    if (index < 0)
        return -1;
    m_items.removeAt(index);
    if (m_ownsObjects)
        delete item;
    Notify(nullptr, vnListModified);
    return index;
}

void TJorvObjectListBase::Delete(qsizetype index)
{
    QObject *item = At(index);
    Notify(item, vnRemoved);
    m_items.removeAt(index);
    if (m_ownsObjects)
        delete item;
    Notify(nullptr, vnListModified);
}

void TJorvObjectListBase::Clear()
{
    BeginUpdate();
    try {
        while (!m_items.isEmpty())
            Delete(m_items.size() - 1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TJorvObjectListBase::SetItem(qsizetype index, QObject *item)
{
    checkIndex(index, m_items.size());
    QObject *replaced = m_items.at(index);
    m_items[index] = item;
    if (m_ownsObjects && replaced != item)
        delete replaced;
}

void TJorvObjectListBase::ExchangeItems(qsizetype index1, qsizetype index2)
{
    checkIndex(index1, m_items.size());
    checkIndex(index2, m_items.size());
    m_items.swapItemsAt(index1, index2);
    Notify(nullptr, vnListModified);
}

void TJorvObjectListBase::BeginUpdate()
{
    if (m_updateLock == 0) {
        m_updateCount = 0;
        Notify(nullptr, vnBeginUpdate);
    }
    ++m_updateLock;
}

void TJorvObjectListBase::EndUpdate()
{
    if (m_updateLock < 1)
        return;
    --m_updateLock;
    if (m_updateLock > 0)
        return;
    if (m_updateCount > 0) {
        Notify(nullptr, vnListModified);
        m_updateCount = 0;
    }
    Notify(nullptr, vnEndUpdate);
}

void TJorvObjectListBase::Notify(QObject *item, TJorvCollectionNotification action)
{
    subscribe(item, action);
    if (m_updateLock == 0 || action == vnAdded || action == vnRemoved || action == vnExtracted)
        deliver(item, action);
    if (m_updateLock > 0)
        ++m_updateCount;
}

void TJorvObjectListBase::subscribe(QObject *item, TJorvCollectionNotification action)
{
    if (!m_ownsObjects)
        return;
    auto *observable = qobject_cast<TNotifyPropertyChanged *>(item);
    if (!observable)
        return;
    const TPropertyChangedEvent handler(this, &TJorvObjectListBase::ItemPropertyChanged);
    if (action == vnAdded)
        observable->AddObserver(handler);
    else if (action == vnRemoved || action == vnExtracted)
        observable->RemoveObserver(handler);
}

void TJorvObjectListBase::deliver(QObject *item, TJorvCollectionNotification action)
{
    const qsizetype count = m_observers.size();
    for (qsizetype i = 0; i < count && i < m_observers.size(); ++i) {
        const TJorvCollectionNotifyEvent observer = m_observers.at(i);
        observer(this, item, action);
    }
}

void TJorvObjectListBase::ItemPropertyChanged(QObject *sender, const QString &)
{
    Notify(sender, vnModified);
}

void TJorvObjectListBase::CopyFrom(const TJorvObjectListBase &source)
{
    // Copying a list onto itself would clear it first and lose every item.
    if (&source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        m_ownsObjects = source.OwnsObjects();
        for (QObject *item : source.m_items)
            Add(m_ownsObjects ? CloneObject(item) : item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TJorvObjectListBase::CopyProperties(const QObject *source)
{
    const auto *list = qobject_cast<const TJorvObjectListBase *>(source);
    if (!list)
        throw EInvalidCast();
    CopyFrom(*list);
}

} // namespace Jorv::System
