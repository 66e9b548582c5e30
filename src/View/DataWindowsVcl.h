#pragma once

// Puts the value editors and the row windows of this library into the main view model's
// data windows, at the program's start.

namespace Stelvane {

void RegisterDataWindows();

} // namespace Stelvane
