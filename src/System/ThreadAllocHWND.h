#pragma once

#include "System/Platform/MessageWindow.h"

namespace Jorv::System {

// A hidden window of the calling thread whose messages go to Method; 0 on failure.
// Any thread may call it; the window, its messages and the calls of Method belong to
// that thread, which must process events for them to arrive.
HWND ThreadAllocateHWnd(const TWndMethod &method);
void ThreadDeallocateHWnd(HWND window);

} // namespace Jorv::System
