#pragma once

namespace Jorv::Data {

// Makes the program's field classes (strings, BLOBs and memos, floats and money, date
// and time) the defaults of every dataset of the process. Call it once at start-up,
// before any dataset opens: a registration done by a static initializer would be lost
// with an object file that the linker drops from the library.
void RegisterDataSetFieldClasses();

} // namespace Jorv::Data
