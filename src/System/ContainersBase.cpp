#include "System/ContainersBase.h"

// A TIndexedContainer finds objects by a string key that each object answers itself.
// Several objects may share a key: GetFirst answers the first of them and GetNext walks
// on to the others. Whether the container frees its objects is the implementation's
// choice, made when it is created.

namespace Jorv::System {

TIndexableObject::~TIndexableObject() = default;

TIndexedContainer::~TIndexedContainer() = default;

TIndexableObject *TIndexedContainer::GetItem(const QString &Key) const
{
    return GetFirst(Key);
}

} // namespace Jorv::System
