#pragma once

namespace Stelvane {

// Puts the catalogue and update windows into WebWindows(); the program's start calls it.
void RegisterWebWindows();

} // namespace Stelvane
