#pragma once

#include "System/Platform/Method.h"

#include <QObject>

namespace Jorv::System {

// Announces the destruction of watched objects to registered handlers, without any
// help from the watched objects themselves.

// Puts the object into the watch set: its destruction will be announced to every
// handler added with AddFreeObserver (Sender is the object being destroyed).
void WatchObject(QObject *object);

// Registers a handler under the object it is bound to; a handler that is registered
// already is not added again. It is told of the destruction of every watched object.
void AddFreeObserver(const TNotifyEvent &handler);
// Watches the object on behalf of one handler, which is told of this object's
// destruction, and of no other unless it was added with AddFreeObserver too. The
// handler is registered under its bound object as above, if it is not yet. A
// destruction costs what the handlers it concerns cost, however many the process holds.
void WatchObjectFor(QObject *object, const TNotifyEvent &handler);
// Unregisters the handler, for every object it was concerned with too.
void RemoveFreeObserver(const TNotifyEvent &handler);

// Ends the announcements: from then on the calls above return at once and destroying
// objects calls no handler. Part of the program's tear-down.
void ShutdownFreeNotification();

} // namespace Jorv::System
