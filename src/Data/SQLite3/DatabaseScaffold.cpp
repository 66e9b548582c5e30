// Stand-ins so that the library links while the connection is being built; each one
// goes as its real form lands in the file the header names.
#include "Data/SQLite3/Database.h"

namespace Jorv::SQLite3 {

} // namespace Jorv::SQLite3
