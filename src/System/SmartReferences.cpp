#include "System/SmartReferences.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <map>
#include <mutex>
#include <utility>

namespace Jorv::System {

// Every object that observes an observable object is watched; when it is destroyed,
// each observable object drops the entries bound to it. The handlers run outside the
// lock, on the destroying thread, and each is checked again under the lock just before
// it runs, so a handler removed meanwhile (or whose owner has gone) is not called.
//
// A process holds one handler for each observable object, and a program with a large
// schema holds tens of thousands. An observable knows which objects it holds entries
// for, so it watches those objects for its own handler alone: a destruction is told to
// the handlers concerned with that object, and to the few that hear of every watched
// object, and costs no more when the process holds many handlers.
//
// A watched object announces its destruction through QObject::destroyed, which the
// QObject part emits while the object's memory is still there; the entries keyed by its
// address are gone before that address can be reused.

namespace {

using HandlerList = QList<TNotifyEvent>;

// A pair of object identities, in the order of the index that holds it.
using ObjectPair = std::pair<quintptr, quintptr>;
using ConcernIndex = std::multimap<ObjectPair, TNotifyEvent>;

ObjectPair objectPair(const QObject *first, const QObject *second)
{
    return {quintptr(first), quintptr(second)};
}

// The entries of the index whose first object is the given one.
std::pair<ConcernIndex::iterator, ConcernIndex::iterator> entriesOf(ConcernIndex &index,
                                                                    const QObject *first)
{
    return {index.lower_bound({quintptr(first), 0}),
            index.lower_bound({quintptr(first) + 1, 0})};
}

// Erases the one entry of the handler under the key; answers whether there was one.
bool eraseEntry(ConcernIndex &index, const ObjectPair &key, const TNotifyEvent &handler)
{
    auto [entry, end] = index.equal_range(key);
    for (; entry != end; ++entry) {
        if (entry->second == handler) {
            index.erase(entry);
            return true;
        }
    }
    return false;
}

class FreeNotificationRegistry
{
public:
    void watch(QObject *object)
    {
        std::lock_guard guard(m_lock);
        if (m_shuttingDown)
            return;
        watchLocked(object);
    }

    void add(const TNotifyEvent &handler)
    {
        std::lock_guard guard(m_lock);
        if (m_shuttingDown || !handler.IsAssigned())
            return;
        registerLocked(handler);
        if (!m_everyObject.contains(handler))
            m_everyObject.append(handler);
    }

    void watchFor(QObject *object, const TNotifyEvent &handler)
    {
        std::lock_guard guard(m_lock);
        if (m_shuttingDown || !object || !handler.IsAssigned())
            return;
        registerLocked(handler);
        const ObjectPair key = objectPair(object, handler.Object());
        auto [entry, end] = m_concernedBy.equal_range(key);
        while (entry != end && entry->second != handler)
            ++entry;
        if (entry == end) {
            m_concernedBy.emplace(key, handler);
            m_concernsOf.emplace(objectPair(handler.Object(), object), handler);
        }
        watchLocked(object);
    }

    void remove(const TNotifyEvent &handler)
    {
        std::lock_guard guard(m_lock);
        if (m_shuttingDown)
            return;
        auto owner = m_handlers.find(handler.Object());
        if (owner == m_handlers.end() || !owner->removeOne(handler))
            return;
        if (owner->isEmpty())
            m_handlers.erase(owner);
        forgetLocked(handler);
    }

    void shutdown()
    {
        std::lock_guard guard(m_lock);
        m_shuttingDown = true;
        m_watched.clear();
        m_handlers.clear();
        m_everyObject.clear();
        m_concernedBy.clear();
        m_concernsOf.clear();
    }

private:
    void watchLocked(QObject *object)
    {
        if (!object || m_watched.contains(object))
            return;
        m_watched.insert(object);
        QObject::connect(object, &QObject::destroyed, object,
                         [this](QObject *destroyed) { notify(destroyed); },
                         Qt::DirectConnection);
    }

    void registerLocked(const TNotifyEvent &handler)
    {
        HandlerList &list = m_handlers[handler.Object()];
        if (!list.contains(handler))
            list.append(handler);
    }

    // Takes an unregistered handler out of the lists that lead to it.
    void forgetLocked(const TNotifyEvent &handler)
    {
        m_everyObject.removeOne(handler);
        auto [entry, end] = entriesOf(m_concernsOf, handler.Object());
        while (entry != end) {
            if (entry->second == handler) {
                eraseEntry(m_concernedBy, {entry->first.second, entry->first.first}, handler);
                entry = m_concernsOf.erase(entry);
            } else {
                ++entry;
            }
        }
    }

    void notify(QObject *object)
    {
        HandlerList snapshot;
        {
            std::lock_guard guard(m_lock);
            if (m_shuttingDown || !m_watched.remove(object))
                return;
            snapshot = m_everyObject;
            auto [entry, end] = entriesOf(m_concernedBy, object);
            for (auto concern = entry; concern != end; ++concern) {
                const TNotifyEvent &handler = concern->second;
                eraseEntry(m_concernsOf, {concern->first.second, concern->first.first}, handler);
                if (!m_everyObject.contains(handler))
                    snapshot.append(handler);
            }
            m_concernedBy.erase(entry, end);
            // The object's own handlers go before anyone is told.
            const HandlerList own = m_handlers.take(object);
            for (const TNotifyEvent &handler : own)
                forgetLocked(handler);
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
        auto owner = m_handlers.constFind(handler.Object());
        return owner != m_handlers.cend() && owner->contains(handler);
    }

    std::mutex m_lock;
    bool m_shuttingDown = false;
    QSet<const QObject *> m_watched;
    QHash<const QObject *, HandlerList> m_handlers; // keyed by the handler's bound object
    HandlerList m_everyObject;                      // in registration order
    // The handlers watching an object for themselves alone, twice: by watched object and
    // bound object, so that a destruction finds its handlers, and by bound object and
    // watched object, so that a handler that goes finds its objects.
    ConcernIndex m_concernedBy;
    ConcernIndex m_concernsOf;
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

void WatchObjectFor(QObject *object, const TNotifyEvent &handler)
{
    freeNotificationRegistry().watchFor(object, handler);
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
