#pragma once

#include "System/Platform/Method.h"

#include <QtGlobal>

namespace Jorv::System {

// A hidden window that receives messages: other threads post to it, and its own
// thread handles them when it processes its events. 0 is no window.
using HWND = quintptr;

inline constexpr quint32 WM_TIMER = 0x0113;
inline constexpr quint32 WM_USER = 0x0400;

struct TMessage
{
    quint32 Msg;
    quintptr WParam;
    qintptr LParam;
    qintptr Result;
};

// The method that handles a window's messages.
using TWndMethod = TMethod<TMessage &>;

// A window of the calling thread whose messages go to Method. Messages above 64535
// cannot be posted.
HWND CreateMessageWindow(const TWndMethod &method);
// Pending messages and timers of the window are dropped with it. Called on another
// thread than the window's, the window stops taking messages at once and goes when its
// thread next processes events.
bool DestroyWindow(HWND window);

// Any thread. False when the window does not exist (any more).
bool PostMessage(HWND window, quint32 msg, quintptr wParam, qintptr lParam);

// What a window does with a message that its method leaves alone.
qintptr DefWindowProc(HWND window, quint32 msg, quintptr wParam, qintptr lParam);

// Sends WM_TIMER with WParam TimerId every Elapse ms while the window's thread
// processes events, and only when no other message waits for it. Setting a timer
// identifier again restarts it. Only on the window's own thread; false on failure.
bool SetTimer(HWND window, quintptr timerId, quint32 elapseMs);
bool KillTimer(HWND window, quintptr timerId);

} // namespace Jorv::System
