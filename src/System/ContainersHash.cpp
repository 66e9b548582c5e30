#include "System/ContainersHash.h"

#include <QList>

#include <algorithm>
#include <array>
#include <functional>

// THashContainer files objects in a fixed four-level tree of 256-way hash nodes whose
// leaves are lists. Each level hashes the key with its own rotation, so keys that share
// a slot at one level usually part at the next, and a lookup touches at most four
// nodes and one short list. Nodes are created only on the path of a key that is added
// and stay in place when they empty, until Clear.
//
// The walk order follows the tree: by the key's slot at level 0, then at level 1, and
// so on; within a leaf, by insertion. It is not alphabetical.
//
// The same object may be filed more than once. An owning container therefore frees an
// object only when its last occurrence goes, and frees it once on Clear; otherwise it
// would free an object that it still holds, or free it twice. All occurrences of one
// object share its key and so its leaf, which keeps that check local to one list.

namespace Jorv::System {

namespace {

constexpr int LeafLevel = 3;
constexpr int SlotCount = 256;

} // namespace

class TBaseNode
{
public:
    // Both kinds of visitor of the container reach the nodes as one callable.
    using TVisit = std::function<void(TIndexableObject *, bool &)>;

    virtual ~TBaseNode() = default;

    virtual TIndexableObject *GetFirst(const QString &Key) const = 0;
    virtual TIndexableObject *GetNext(const QString &Key, const TIndexableObject *Obj) const = 0;
    virtual void Add(TIndexableObject *Item, const QString &Key) = 0;
    virtual bool Remove(TIndexableObject *Item, const QString &Key) = 0;
    virtual void Clear() = 0;
    virtual void ForEach(const TVisit &Visit, bool &Continue) const = 0;
};

class TListNode : public TBaseNode
{
public:
    explicit TListNode(bool OwnsObjects)
        : FOwnsObjects(OwnsObjects)
    {}
    ~TListNode() override { Clear(); }

    TIndexableObject *GetFirst(const QString &Key) const override
    {
        return FindFrom(0, Key);
    }

    // An object that is not in the list finds the first one with its key.
    TIndexableObject *GetNext(const QString &Key, const TIndexableObject *Obj) const override
    {
        return FindFrom(FList.indexOf(Obj) + 1, Key);
    }

    void Add(TIndexableObject *Item, const QString &) override { FList.append(Item); }

    bool Remove(TIndexableObject *Item, const QString &) override
    {
        const qsizetype at = FList.indexOf(Item);
        if (at < 0)
            return false;
        FList.removeAt(at);
        if (FOwnsObjects && !FList.contains(Item))
            delete Item;
        return true;
    }

    void Clear() override
    {
        if (FOwnsObjects) {
            QList<TIndexableObject *> distinct = FList;
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            qDeleteAll(distinct);
        }
        FList.clear();
    }

    void ForEach(const TVisit &Visit, bool &Continue) const override
    {
        for (qsizetype i = 0; i < FList.size(); ++i) {
            Visit(FList[i], Continue);
            if (!Continue)
                return;
        }
    }

private:
    TIndexableObject *FindFrom(qsizetype from, const QString &Key) const
    {
        for (qsizetype i = from; i < FList.size(); ++i)
            if (FList[i]->KeyValue() == Key)
                return FList[i];
        return nullptr;
    }

    QList<TIndexableObject *> FList; // Owned when FOwnsObjects.
    bool FOwnsObjects;
};

class THashNode : public TBaseNode
{
public:
    THashNode(int Level, bool OwnsObjects)
        : FLevel(Level)
        , FOwnsObjects(OwnsObjects)
    {}

    TIndexableObject *GetFirst(const QString &Key) const override
    {
        const TBaseNode *child = ChildFor(Key);
        return child ? child->GetFirst(Key) : nullptr;
    }

    TIndexableObject *GetNext(const QString &Key, const TIndexableObject *Obj) const override
    {
        const TBaseNode *child = ChildFor(Key);
        return child ? child->GetNext(Key, Obj) : nullptr;
    }

    void Add(TIndexableObject *Item, const QString &Key) override
    {
        auto &child = FItemLists[THashContainer::KeySlot(Key, FLevel)];
        if (!child) {
            if (FLevel < LeafLevel)
                child = std::make_unique<THashNode>(FLevel + 1, FOwnsObjects);
            else
                child = std::make_unique<TListNode>(FOwnsObjects);
        }
        child->Add(Item, Key);
    }

    bool Remove(TIndexableObject *Item, const QString &Key) override
    {
        TBaseNode *child = ChildFor(Key);
        return child && child->Remove(Item, Key);
    }

    void Clear() override
    {
        for (auto &child : FItemLists)
            child.reset();
    }

    void ForEach(const TVisit &Visit, bool &Continue) const override
    {
        for (const auto &child : FItemLists) {
            if (!child)
                continue;
            if (!Continue)
                return;
            child->ForEach(Visit, Continue);
        }
    }

private:
    TBaseNode *ChildFor(const QString &Key) const
    {
        return FItemLists[THashContainer::KeySlot(Key, FLevel)].get();
    }

    std::array<std::unique_ptr<TBaseNode>, SlotCount> FItemLists;
    int FLevel;
    bool FOwnsObjects;
};

THashContainer::THashContainer(bool OwnsObjects)
    : FHashList(std::make_unique<THashNode>(0, OwnsObjects))
{}

THashContainer::~THashContainer() = default;

// Each level rotates by its own number of bits (2, 4, 6, 8) before taking in the next
// code unit, so the four levels spread the same key differently.
int THashContainer::KeySlot(const QString &Key, int Level)
{
    Q_ASSERT(Level >= 0 && Level <= LeafLevel);
    const int shift = 2 * (Level + 1);
    quint16 hash = 0;
    for (const QChar c : Key)
        hash = quint16((hash << shift) | (hash >> (16 - shift))) ^ c.unicode();
    return hash & 0xFF;
}

void THashContainer::Add(TIndexableObject *Item)
{
    Q_ASSERT(Item);
    FHashList->Add(Item, Item->KeyValue());
    ++FCount;
}

bool THashContainer::Remove(TIndexableObject *Item)
{
    if (!Item || !FHashList->Remove(Item, Item->KeyValue()))
        return false;
    --FCount;
    return true;
}

void THashContainer::Clear()
{
    FHashList->Clear();
    FCount = 0;
}

TIndexableObject *THashContainer::GetFirst(const QString &Key) const
{
    return FHashList->GetFirst(Key);
}

TIndexableObject *THashContainer::GetNext(const TIndexableObject *Obj) const
{
    return Obj ? FHashList->GetNext(Obj->KeyValue(), Obj) : nullptr;
}

void THashContainer::ForEach(TObjectProc Proc, void *Data, bool &Continue) const
{
    FHashList->ForEach([&](TIndexableObject *node, bool &cont) { Proc(node, Data, cont); },
                       Continue);
}

void THashContainer::ForEach(const TObjectMethod &Method, void *Data, bool &Continue) const
{
    FHashList->ForEach([&](TIndexableObject *node, bool &cont) { Method(node, Data, cont); },
                       Continue);
}

} // namespace Jorv::System
