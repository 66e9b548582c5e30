#include "System/ThreadAllocHWND.h"

namespace Jorv::System {

// Worker threads talk to the thread that owns an object by posting to its window:
//
//     m_notify = ThreadAllocateHWnd(TWndMethod(this, &TMyQueue::WndProc));
//     ...                                        // on the worker:
//     PostMessage(m_notify, WM_USER + 20, 0, 0);
//
// A message whose method's object is gone, or that the method leaves alone, gets the
// default answer 0.

HWND ThreadAllocateHWnd(const TWndMethod &method)
{
    return CreateMessageWindow(method);
}

void ThreadDeallocateHWnd(HWND window)
{
    DestroyWindow(window);
}

} // namespace Jorv::System
