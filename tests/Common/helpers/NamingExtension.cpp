// An SQLite extension without the default entry point: it has two named after the
// files it is copied to, each registering one probe function, so that a test sees
// which one ran. Its constructor writes the file that STELVANE_EXTENSION_MARKER names,
// so that a test sees whether its code ran at all.

#include <sqlite3ext.h>
// Each test library keeps its own pointer to SQLite's routines: several of them are
// loaded into one process, where one exported global of that name would be shared.
static const sqlite3_api_routines *sqlite3_api = nullptr;

#include <cstdio>
#include <cstdlib>

namespace {

void probe(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, 1);
}

__attribute__((constructor)) void writeMarker()
{
    if (const char *marker = std::getenv("STELVANE_EXTENSION_MARKER")) {
        if (FILE *file = std::fopen(marker, "w"))
            std::fclose(file);
    }
}

} // namespace

extern "C" int sqlite3_foo_init(sqlite3 *db, char **, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_function(db, "foo_probe", 0, SQLITE_UTF8, nullptr, probe, nullptr, nullptr);
}

extern "C" int sqlite3_myext_init(sqlite3 *db, char **, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_function(db, "myext_probe", 0, SQLITE_UTF8, nullptr, probe, nullptr, nullptr);
}
