/*
 * Separates a keyed container's interface from its storage: GetItem and operator[] both end in the
 * virtual GetFirst, so an implementation supplies the storing, searching and walking.
 */
#pragma once

#include "System/Platform/Method.h"

#include <QString>

namespace Jorv::System {

class TIndexableObject
{
public:
    virtual ~TIndexableObject();

    // Must not change while the object is in a container.
    QString KeyValue() const { return GetKeyValue(); }

protected:
    // THashContainer asks for the key again on Remove and GetNext to find the object's slot; a
    // changed key could lead to another slot, where the object is not found.
    virtual QString GetKeyValue() const = 0;
};

// Visitors clear Continue to stop the walk.
using TObjectProc = void (*)(TIndexableObject *Node, void *Data, bool &Continue);
using TObjectMethod = TMethod<TIndexableObject *, void *, bool &>;

class TIndexedContainer
{
public:
    TIndexedContainer() = default;
    virtual ~TIndexedContainer();
    Q_DISABLE_COPY_MOVE(TIndexedContainer)

    virtual int Count() const = 0;
    virtual void Add(TIndexableObject *Item) = 0;
    virtual bool Remove(TIndexableObject *Item) = 0;
    virtual void Clear() = 0;
    virtual TIndexableObject *GetFirst(const QString &Key) const = 0;
    virtual TIndexableObject *GetNext(const TIndexableObject *Obj) const = 0;
    // Continue must be true on entry: THashContainer visits nothing otherwise.
    virtual void ForEach(TObjectProc Proc, void *Data, bool &Continue) const = 0;
    virtual void ForEach(const TObjectMethod &Method, void *Data, bool &Continue) const = 0;

    TIndexableObject *GetItem(const QString &Key) const;
    TIndexableObject *operator[](const QString &Key) const { return GetItem(Key); }
};

} // namespace Jorv::System
