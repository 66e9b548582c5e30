#pragma once

#include "System/CollectionsCommon.h"
#include "System/Platform/Method.h"

#include <QObject>

namespace Jorv::System {

class TDeque;

using TDequeNotifyEvent = TMethod<TDeque *, QObject *, TJorvCollectionNotification>;

// A double-ended queue of objects; it frees the objects it removes when it owns them.
class TDeque
{
public:
    explicit TDeque(bool ownsValues);
    virtual ~TDeque();
    TDeque(const TDeque &) = delete;
    TDeque &operator=(const TDeque &) = delete;

    void PushFront(QObject *item);
    void PushBack(QObject *item);
    // Unlink the end object and hand it over; null when empty.
    QObject *ExtractFront();
    QObject *ExtractBack();
    // Unlink the end object: freed and null when the deque owns it, else returned.
    QObject *RemoveFront();
    QObject *RemoveBack();
    void Clear();

    int Count() const { return m_count; }
    TDequeNotifyEvent OnValueNotify() const { return m_onValueNotify; }
    void SetOnValueNotify(const TDequeNotifyEvent &event) { m_onValueNotify = event; }

protected:
    virtual void Notify(QObject *item, TJorvCollectionNotification action);

private:
    struct TDequeItem
    {
        TDequeItem *Next;
        TDequeItem *Prev;
        QObject *Data;
    };

    QObject *unlinkFront();
    QObject *unlinkBack();
    QObject *removed(QObject *item);

    TDequeItem *m_front = nullptr; // Owned, as is every item after it.
    TDequeItem *m_back = nullptr;  // Not owned: the last item of the chain.
    int m_count = 0;
    TDequeNotifyEvent m_onValueNotify;
    bool m_ownsValues;
};

} // namespace Jorv::System
