/*
 * Declares a container that finds objects by string key through a tree of nodes, with KeySlot
 * choosing the child to follow at each level.
 */
#pragma once

#include "System/ContainersBase.h"

#include <memory>

namespace Jorv::System {

// Incomplete here, so the destructor must be defined where the full type is known: unique_ptr
// deletes FHashList there.
class THashNode;

class THashContainer : public TIndexedContainer
{
public:
    explicit THashContainer(bool OwnsObjects);
    ~THashContainer() override;

    int Count() const override { return FCount; }
    void Add(TIndexableObject *Item) override;
    bool Remove(TIndexableObject *Item) override;
    void Clear() override;
    TIndexableObject *GetFirst(const QString &Key) const override;
    TIndexableObject *GetNext(const TIndexableObject *Obj) const override;
    void ForEach(TObjectProc Proc, void *Data, bool &Continue) const override;
    void ForEach(const TObjectMethod &Method, void *Data, bool &Continue) const override;

    // The child (0 to 255) under which a node of Level (0 to 3) files Key.
    static int KeySlot(const QString &Key, int Level);

private:
    std::unique_ptr<THashNode> FHashList;
    int FCount = 0;
};

} // namespace Jorv::System
