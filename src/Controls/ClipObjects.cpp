#include "Controls/ClipObjects.h"

#include "System/Platform/ClassRegistry.h"

namespace Jorv::Controls {

namespace {

// Pasting creates the object by the class name its text holds.
const bool ClipObjectsClassRegistered =
    (System::RegisterClass(&TClipObjects::staticMetaObject), true);

} // namespace

TClipObjects::TClipObjects(QObject *owner)
    : QObject(owner)
{
    (void)ClipObjectsClassRegistered;
}

} // namespace Jorv::Controls
