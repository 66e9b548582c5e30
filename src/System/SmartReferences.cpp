#include "System/SmartReferences.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <mutex>

namespace Jorv::System {

// Every object that observes an observable object is watched; when it is destroyed,
// each observable object drops the entries bound to it. The handlers run outside the
// lock, on the destroying thread, and each is checked again under the lock just before
// it runs, so a handler removed meanwhile (or whose owner has gone) is not called.
//
// A watched object announces its destruction through QObject::destroyed, which the
// QObject part emits while the object's memory is still there; the entries keyed by its
// address are gone before that address can be reused.

namespace {

using HandlerList = QList<TNotifyEvent>;

class FreeNotificationRegistry
{
public:
    void watch(QObject *object)
    {
        std::lock_guard guard(m_lock);
        if (m_shuttingDown || !object || m_watched.contains(object))
            return;
        m_watched.insert(object);
        QObject::connect(object, &QObject::destroyed, object,
                         [this](QObject *destroyed) { notify(destroyed); },
                         Qt::DirectConnection);
    }

    void add(const TNotifyEvent &handler)
    {
        std::lock_guard guard(m_lock);
        if (m_shuttingDown || !handler.IsAssigned())
            return;
        HandlerList &list = m_observers[handler.Object()];
        if (!list.contains(handler))
            list.append(handler);
    }

    void remove(const TNotifyEvent &handler)
    {
        std::lock_guard guard(m_lock);
        if (m_shuttingDown)
            return;
        auto owner = m_observers.find(handler.Object());
        if (owner == m_observers.end())
            return;
        owner->removeAll(handler);
        if (owner->isEmpty())
            m_observers.erase(owner);
    }

    void shutdown()
    {
        std::lock_guard guard(m_lock);
        m_shuttingDown = true;
        m_watched.clear();
        m_observers.clear();
    }

private:
    void notify(QObject *object)
    {
        HandlerList snapshot;
        {
            std::lock_guard guard(m_lock);
            if (m_shuttingDown || !m_watched.remove(object))
                return;
            for (const HandlerList &list : std::as_const(m_observers))
                snapshot += list;
            m_observers.remove(object);
        }
        for (const TNotifyEvent &handler : std::as_const(snapshot)) {
            if (!stillRegistered(handler))
                continue;
            handler(object);
        }
    }

    bool stillRegistered(const TNotifyEvent &handler)
    {
        std::lock_guard guard(m_lock);
        if (m_shuttingDown)
            return false;
        auto owner = m_observers.constFind(handler.Object());
        return owner != m_observers.cend() && owner->contains(handler);
    }

    std::mutex m_lock;
    bool m_shuttingDown = false;
    QSet<const QObject *> m_watched;
    QHash<const QObject *, HandlerList> m_observers; // keyed by the handler's bound object
};

FreeNotificationRegistry &freeNotificationRegistry()
{
    // Never destroyed: objects are still released while static destructors run.
    static auto *instance = new FreeNotificationRegistry;
    return *instance;
}

} // namespace

void WatchObject(QObject *object)
{
    freeNotificationRegistry().watch(object);
}

void AddFreeObserver(const TNotifyEvent &handler)
{
    freeNotificationRegistry().add(handler);
}

void RemoveFreeObserver(const TNotifyEvent &handler)
{
    freeNotificationRegistry().remove(handler);
}

void ShutdownFreeNotification()
{
    freeNotificationRegistry().shutdown();
}

} // namespace Jorv::System
