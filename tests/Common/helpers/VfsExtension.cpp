// An SQLite extension that registers a VFS, process-wide: "stelvane_test_vfs", which
// passes every call on to the default VFS. SQLite keeps pointing into this library
// for as long as it runs, whatever connection loaded it.

#include <sqlite3ext.h>
// Each test library keeps its own pointer to SQLite's routines: several of them are
// loaded into one process, where one exported global of that name would be shared.
static const sqlite3_api_routines *sqlite3_api = nullptr;

namespace {

sqlite3_vfs testVfs;
sqlite3_vfs *baseVfs = nullptr;

int vfsOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    return baseVfs->xOpen(baseVfs, name, file, flags, outFlags);
}
int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return baseVfs->xDelete(baseVfs, name, syncDir);
}
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *result)
{
    return baseVfs->xAccess(baseVfs, name, flags, result);
}
int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return baseVfs->xFullPathname(baseVfs, name, size, out);
}
void *vfsDlOpen(sqlite3_vfs *, const char *name)
{
    return baseVfs->xDlOpen(baseVfs, name);
}
void vfsDlError(sqlite3_vfs *, int size, char *message)
{
    baseVfs->xDlError(baseVfs, size, message);
}
void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return baseVfs->xDlSym(baseVfs, handle, symbol);
}
void vfsDlClose(sqlite3_vfs *, void *handle)
{
    baseVfs->xDlClose(baseVfs, handle);
}
int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return baseVfs->xRandomness(baseVfs, size, out);
}
int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return baseVfs->xSleep(baseVfs, microseconds);
}
int vfsCurrentTime(sqlite3_vfs *, double *now)
{
    return baseVfs->xCurrentTime(baseVfs, now);
}
int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    return baseVfs->xGetLastError ? baseVfs->xGetLastError(baseVfs, size, out) : 0;
}

} // namespace

extern "C" int sqlite3_extension_init(sqlite3 *, char **, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    if (!baseVfs) {
        baseVfs = sqlite3_vfs_find(nullptr);
        if (!baseVfs)
            return SQLITE_ERROR;
        testVfs.iVersion = 1;
        testVfs.szOsFile = baseVfs->szOsFile;
        testVfs.mxPathname = baseVfs->mxPathname;
        testVfs.zName = "stelvane_test_vfs";
        testVfs.xOpen = vfsOpen;
        testVfs.xDelete = vfsDelete;
        testVfs.xAccess = vfsAccess;
        testVfs.xFullPathname = vfsFullPathname;
        testVfs.xDlOpen = vfsDlOpen;
        testVfs.xDlError = vfsDlError;
        testVfs.xDlSym = vfsDlSym;
        testVfs.xDlClose = vfsDlClose;
        testVfs.xRandomness = vfsRandomness;
        testVfs.xSleep = vfsSleep;
        testVfs.xCurrentTime = vfsCurrentTime;
        testVfs.xGetLastError = vfsGetLastError;
    }
    return sqlite3_vfs_register(&testVfs, 0);
}
