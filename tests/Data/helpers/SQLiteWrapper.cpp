// A shared library that links SQLite without being it, like a database plugin: the
// SQLite functions reachable through it are its dependency's, not its own.
#include <sqlite3.h>

extern "C" const char *sqlite_wrapper_version()
{
    return sqlite3_libversion();
}
