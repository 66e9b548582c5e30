#pragma once

#include "System/Platform/Method.h"

namespace Jorv::System {

class TJorvObjectListBase;

enum TJorvCollectionNotification {
    vnAdded,
    vnRemoved,
    vnExtracted,
    vnModified,
    vnListModified,
    vnBeginUpdate,
    vnEndUpdate,
};

// Sender is the list; Item is null for notifications about the whole list.
using TJorvCollectionNotifyEvent =
    TMethod<TJorvObjectListBase *, QObject *, TJorvCollectionNotification>;

} // namespace Jorv::System
