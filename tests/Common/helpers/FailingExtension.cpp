// An SQLite extension that refuses every connection it is run on, as an extension does
// whose initialisation fails: the auto-extension tests need one that keeps a database
// from opening.

extern "C" int sqlite3_extension_init(void *, char **errorMessage, const void *)
{
    // SQLite frees the message with its own allocator; without the routine table this
    // extension cannot allocate one, so it gives none.
    if (errorMessage)
        *errorMessage = nullptr;
    return 1; // SQLITE_ERROR
}
