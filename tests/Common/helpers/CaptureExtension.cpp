// An SQLite extension with a known set of registrations, for the tests that find out
// what an extension registers: a collation and a function under two argument counts,
// one of them deterministic, each through another routine, and a window function.

#include <sqlite3ext.h>
// Each test library keeps its own pointer to SQLite's routines: several of them are
// loaded into one process, where one exported global of that name would be shared.
static const sqlite3_api_routines *sqlite3_api = nullptr;

namespace {

void pairFunction(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, 2);
}

void windowStep(sqlite3_context *, int, sqlite3_value **) {}

void windowValue(sqlite3_context *context)
{
    sqlite3_result_int(context, 0);
}

int reverseCompare(void *, int leftLength, const void *left, int rightLength, const void *right)
{
    const int length = leftLength < rightLength ? leftLength : rightLength;
    for (int i = 0; i < length; ++i) {
        const auto a = static_cast<const unsigned char *>(left)[i];
        const auto b = static_cast<const unsigned char *>(right)[i];
        if (a != b)
            return a < b ? 1 : -1;
    }
    return rightLength - leftLength;
}

} // namespace

extern "C" int sqlite3_extension_init(sqlite3 *db, char **, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    sqlite3_create_collation(db, "stelvane_reverse", SQLITE_UTF8, nullptr, reverseCompare);
    sqlite3_create_function_v2(db, "stelvane_pair", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, pairFunction,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function(db, "stelvane_pair", 2, SQLITE_UTF8, nullptr, pairFunction, nullptr, nullptr);
    sqlite3_create_window_function(db, "stelvane_window", 1, SQLITE_UTF8, nullptr, windowStep, windowValue,
                                   windowValue, windowStep, nullptr);
    return SQLITE_OK;
}
