#pragma once

#include <exception>
#include <functional>

namespace Jorv::System {

// Shows an exception to the user; the user interface installs one at start-up.
using TAppExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs the application-wide handler; an empty one removes it.
void SetAppExceptionHandler(TAppExceptionHandler handler);

// Reports the exception being handled instead of letting it propagate. Call it only
// inside a catch block.
void HandleAppException();

} // namespace Jorv::System
