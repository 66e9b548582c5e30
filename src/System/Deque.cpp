#include "System/Deque.h"

namespace Jorv::System {

// The thread queue keeps its waiting and finished tasks in deques: normal tasks join
// at the back, urgent ones at the front, and the worker always takes the front. Extract
// hands an object over; Remove disposes of it when the deque owns it.

TDeque::TDeque(bool ownsValues)
    : m_ownsValues(ownsValues)
{}

TDeque::~TDeque()
{
    Clear();
}

void TDeque::PushFront(QObject *item)
{
    auto *node = new TDequeItem{m_front, nullptr, item};
    if (m_front)
        m_front->Prev = node;
    else
        m_back = node;
    m_front = node;
    ++m_count;
    Notify(item, vnAdded);
}

void TDeque::PushBack(QObject *item)
{
    auto *node = new TDequeItem{nullptr, m_back, item};
    if (m_back)
        m_back->Next = node;
    else
        m_front = node;
    m_back = node;
    ++m_count;
    Notify(item, vnAdded);
}

QObject *TDeque::unlinkFront()
{
    TDequeItem *node = m_front;
    m_front = node->Next;
    if (m_front)
        m_front->Prev = nullptr;
    else
        m_back = nullptr;
    QObject *item = node->Data;
    delete node;
    --m_count;
    return item;
}

QObject *TDeque::unlinkBack()
{
    TDequeItem *node = m_back;
    m_back = node->Prev;
    if (m_back)
        m_back->Next = nullptr;
    else
        m_front = nullptr;
    QObject *item = node->Data;
    delete node;
    --m_count;
    return item;
}

QObject *TDeque::ExtractFront()
{
    if (m_count <= 0)
        return nullptr;
    QObject *item = unlinkFront();
    Notify(item, vnExtracted);
    return item;
}

QObject *TDeque::ExtractBack()
{
    if (m_count <= 0)
        return nullptr;
    QObject *item = unlinkBack();
    Notify(item, vnExtracted);
    return item;
}

QObject *TDeque::removed(QObject *item)
{
    Notify(item, vnRemoved);
    return m_ownsValues ? nullptr : item;
}

QObject *TDeque::RemoveFront()
{
    return m_count <= 0 ? nullptr : removed(unlinkFront());
}

QObject *TDeque::RemoveBack()
{
    return m_count <= 0 ? nullptr : removed(unlinkBack());
}

void TDeque::Clear()
{
    while (m_count > 0)
        RemoveFront();
}

void TDeque::Notify(QObject *item, TJorvCollectionNotification action)
{
    if (m_onValueNotify.IsAssigned())
        m_onValueNotify(this, item, action);
    if (action == vnRemoved && m_ownsValues)
        delete item;
}

} // namespace Jorv::System
