#include "System/AppException.h"

#include "System/Platform/Exception.h"

#include <QByteArray>

#include <cstdio>
#include <mutex>

namespace Jorv::System {

// Code that must not let an exception escape (destructors, refresh paths of models the
// user is looking at) still has to tell the user that something failed:
//
//     try {
//         RefreshSchema();
//     } catch (...) {
//         HandleAppException();
//     }
//
// The user interface installs the handler that shows the error and passes it to the
// crash reporter. Until it does (start-up, tests, tools without a window) the message
// goes to standard error, so that no failure is swallowed silently.

namespace {

struct HandlerSlot
{
    std::mutex lock;
    TAppExceptionHandler handler;
};

HandlerSlot &handlerSlot()
{
    static HandlerSlot slot;
    return slot;
}

TAppExceptionHandler installedHandler()
{
    HandlerSlot &slot = handlerSlot();
    std::lock_guard guard(slot.lock);
    return slot.handler;
}

void showException(std::exception_ptr error)
{
    const QByteArray text = ExceptionMessage(error).toLocal8Bit() + '\n';
    std::fputs(text.constData(), stderr);
    std::fflush(stderr);
}

} // namespace

void SetAppExceptionHandler(TAppExceptionHandler handler)
{
    HandlerSlot &slot = handlerSlot();
    std::lock_guard guard(slot.lock);
    slot.handler = std::move(handler);
}

void HandleAppException()
{
    std::exception_ptr error = std::current_exception();
    // Outside a catch block there is nothing to report.
    if (!error)
        return;
    // Called outside the lock: the handler may show a dialog, or replace itself.
    if (const TAppExceptionHandler handler = installedHandler())
        handler(error);
    else
        showException(error);
}

} // namespace Jorv::System
