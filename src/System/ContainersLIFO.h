/*
 * A stack kept as a singly linked list: Push and Pop work at FLast alone, and Clear, which the
 * destructor also calls, empties it through Pop.
 */
#pragma once

#include <QtGlobal>

namespace Jorv::System {

template <typename T>
class TLIFO
{
public:
    explicit TLIFO(bool OwnsObjects)
        : FOwnsObjects(OwnsObjects)
    {}
    ~TLIFO() { Clear(); }
    Q_DISABLE_COPY_MOVE(TLIFO)

    void Push(T *Obj)
    {
        FLast = new TLIFOItem{Obj, FLast};
        ++FCount;
    }

    // nullptr when the stack is empty.
    T *Pop()
    {
        if (!FLast)
            return nullptr;
        TLIFOItem *top = FLast;
        FLast = top->FNext;
        --FCount;
        T *obj = top->FObj;
        delete top;
        return obj;
    }

    T *Peek() const { return FLast ? FLast->FObj : nullptr; }
    bool Empty() const { return FCount == 0; }
    int Count() const { return FCount; }

    void Clear()
    {
        // Tests FLast rather than the result of Pop, since a pushed nullptr would otherwise end
        // the loop early. Pop unlinks the item first, so the object is off the stack when its
        // destructor runs.
        while (FLast) {
            T *obj = Pop();
            if (FOwnsObjects)
                delete obj;
        }
    }

private:
    struct TLIFOItem
    {
        T *FObj;          // Owned when FOwnsObjects.
        TLIFOItem *FNext; // Owned.
    };

    TLIFOItem *FLast = nullptr; // Owned, with the chain below it.
    int FCount = 0;
    bool FOwnsObjects;
};

} // namespace Jorv::System
