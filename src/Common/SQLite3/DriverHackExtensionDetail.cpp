/*
 * Lists what an extension registers by letting SQLite run it on a throwaway in-memory connection.
 * CaptureRegistrations takes the driver lock, empties SQLite's automatic extension list, copies
 * the original routine pointers into the one shared TCaptureState, puts the hooks in their slots
 * and opens the connection, which makes SQLite call the entry point. The extension's registrations
 * land in the hooks, which forward to the saved pointers and add items to the caller's lists. The
 * pointers must be saved before the first slot is patched and put back before the state is
 * cleared, because hooks and restore both read them there.
 */
#include "Common/SQLite3/DriverHackExtensionDetail.h"

#include "Common/Extensions.h"
#include "Data/SQLite3/DriverCodes.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdio>
#include <dlfcn.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace Stelvane {

using Jorv::SQLite3::TDriverLock;

namespace {

using TSQLiteFunc = void (*)(sqlite3_context *, int, sqlite3_value **);
using TSQLiteFinal = void (*)(sqlite3_context *);
using TSQLiteDestroy = void (*)(void *);
using TSQLiteCompare = int (*)(void *, int, const void *, int, const void *);

using TCreateCollation = int (*)(sqlite3 *, const char *, int, void *, TSQLiteCompare);
using TCreateCollationV2 = int (*)(sqlite3 *, const char *, int, void *, TSQLiteCompare, TSQLiteDestroy);
using TCreateCollation16 = int (*)(sqlite3 *, const void *, int, void *, TSQLiteCompare);
using TCreateFunction = int (*)(sqlite3 *, const char *, int, int, void *, TSQLiteFunc, TSQLiteFunc, TSQLiteFinal);
using TCreateFunction16 = int (*)(sqlite3 *, const void *, int, int, void *, TSQLiteFunc, TSQLiteFunc,
                                  TSQLiteFinal);
using TCreateFunctionV2 = int (*)(sqlite3 *, const char *, int, int, void *, TSQLiteFunc, TSQLiteFunc,
                                  TSQLiteFinal, TSQLiteDestroy);
using TCreateWindowFunction = int (*)(sqlite3 *, const char *, int, int, void *, TSQLiteFunc, TSQLiteFinal,
                                      TSQLiteFinal, TSQLiteFunc, TSQLiteDestroy);

// The hooked members of sqlite3_api_routines, by their position in that structure.
enum THookedSlot { hsCollation, hsCollationV2, hsCollation16, hsFunction, hsFunction16, hsFunctionV2,
                   hsWindowFunction, hsCount };
// In the order of THookedSlot, counted from zero in pointer-sized members: hsFunctionV2 is
// enumerator 5, so its hook goes to member 162. Saved and hookAddresses() use the same order, so a
// new hook needs its entry at the same place in each.
constexpr std::array<int, hsCount> slotIndex = {43, 126, 44, 45, 46, 162, 239};

// Valid only while a capture holds the driver lock.
struct TCaptureState
{
    // SQLite's own pointers, indexed by THookedSlot. The hooks forward through them and TRestore
    // writes them back.
    std::array<void *, hsCount> Saved{};
    // The caller's lists, not owned here; null outside a capture, which makes the record functions
    // do nothing.
    TSQLiteFunctionList *Functions = nullptr;
    TSQLiteCollationList *Collations = nullptr;
    // The default id equals that of no running thread, so recording() is false once the state has
    // been reset.
    std::thread::id Thread;
};

// The hooks are plain C function pointers with no parameter of ours to carry a context, so they
// reach the capture through this single static object.
TCaptureState &captureState()
{
    static TCaptureState state;
    return state;
}

// Routine must be the pointer type that belongs to the slot; the cast cannot check it.
template <typename Routine>
Routine saved(THookedSlot slot)
{
    return reinterpret_cast<Routine>(captureState().Saved[slot]);
}

// Another thread's extension that registers while a capture runs is not the one
// under study.
bool recording()
{
    return captureState().Thread == std::this_thread::get_id();
}

QString utf8Name(const char *name)
{
    return name ? QString::fromUtf8(name) : QString();
}

// SQLite's 16-bit routines take a name in native byte order, ended by a 16-bit zero, which is how
// fromUtf16 reads it when no length is given.
QString utf16Name(const void *name)
{
    return name ? QString::fromUtf16(static_cast<const char16_t *>(name)) : QString();
}

// Adds one item per call without merging: a name registered for two argument counts is listed
// twice. The item's constructor takes textRep before args, the reverse of this function, and as
// both are int the compiler would not notice a swap.
void recordFunction(const QString &name, const char *routine, int args, int textRep)
{
    if (recording() && captureState().Functions)
        captureState().Functions->Add(new TSQLiteFunction(name, QString::fromLatin1(routine), textRep, args));
}

void recordCollation(const QString &name, const char *routine, int textRep)
{
    if (recording() && captureState().Collations)
        captureState().Collations->Add(new TSQLiteCollation(name, QString::fromLatin1(routine), textRep));
}

// Each hook passes the registration on first, so that one SQLite refuses is listed
// too, with SQLite's answer unchanged.
int hookCollation(sqlite3 *db, const char *name, int textRep, void *arg, TSQLiteCompare compare)
{
    const int code = saved<TCreateCollation>(hsCollation)(db, name, textRep, arg, compare);
    recordCollation(utf8Name(name), "sqlite3_create_collation", textRep);
    return code;
}

int hookCollationV2(sqlite3 *db, const char *name, int textRep, void *arg, TSQLiteCompare compare,
                    TSQLiteDestroy destroy)
{
    const int code = saved<TCreateCollationV2>(hsCollationV2)(db, name, textRep, arg, compare, destroy);
    recordCollation(utf8Name(name), "sqlite3_create_collation_v2", textRep);
    return code;
}

int hookCollation16(sqlite3 *db, const void *name, int textRep, void *arg, TSQLiteCompare compare)
{
    const int code = saved<TCreateCollation16>(hsCollation16)(db, name, textRep, arg, compare);
    recordCollation(utf16Name(name), "sqlite3_create_collation16", textRep);
    return code;
}

int hookFunction(sqlite3 *db, const char *name, int args, int textRep, void *arg, TSQLiteFunc func,
                 TSQLiteFunc step, TSQLiteFinal final)
{
    const int code = saved<TCreateFunction>(hsFunction)(db, name, args, textRep, arg, func, step, final);
    recordFunction(utf8Name(name), "sqlite3_create_function", args, textRep);
    return code;
}

int hookFunction16(sqlite3 *db, const void *name, int args, int textRep, void *arg, TSQLiteFunc func,
                   TSQLiteFunc step, TSQLiteFinal final)
{
    const int code = saved<TCreateFunction16>(hsFunction16)(db, name, args, textRep, arg, func, step, final);
    recordFunction(utf16Name(name), "sqlite3_create_function16", args, textRep);
    return code;
}

int hookFunctionV2(sqlite3 *db, const char *name, int args, int textRep, void *arg, TSQLiteFunc func,
                   TSQLiteFunc step, TSQLiteFinal final, TSQLiteDestroy destroy)
{
    const int code =
        saved<TCreateFunctionV2>(hsFunctionV2)(db, name, args, textRep, arg, func, step, final, destroy);
    recordFunction(utf8Name(name), "sqlite3_create_function_v2", args, textRep);
    return code;
}

// The callbacks here are step, final, value, inverse, unlike the func, step, final of the other
// function routines; they are forwarded by position.
int hookWindowFunction(sqlite3 *db, const char *name, int args, int textRep, void *arg, TSQLiteFunc step,
                       TSQLiteFinal final, TSQLiteFinal value, TSQLiteFunc inverse, TSQLiteDestroy destroy)
{
    const int code = saved<TCreateWindowFunction>(hsWindowFunction)(db, name, args, textRep, arg, step, final,
                                                                     value, inverse, destroy);
    recordFunction(utf8Name(name), "sqlite3_create_window_function", args, textRep);
    return code;
}

// Entry n replaces the table member slotIndex[n], so this order is tied to THookedSlot.
const std::array<void *, hsCount> &hookAddresses()
{
    static const std::array<void *, hsCount> hooks = {
        reinterpret_cast<void *>(&hookCollation),  reinterpret_cast<void *>(&hookCollationV2),
        reinterpret_cast<void *>(&hookCollation16), reinterpret_cast<void *>(&hookFunction),
        reinterpret_cast<void *>(&hookFunction16),  reinterpret_cast<void *>(&hookFunctionV2),
        reinterpret_cast<void *>(&hookWindowFunction)};
    return hooks;
}

// The protection of the mapping that holds Address, from the process's own map;
// -1 when it is not found.
int pageProtection(const void *address)
{
    // Read with stdio: the kernel's file has no size that Qt could read up to.
    FILE *maps = std::fopen("/proc/self/maps", "re");
    // Without the map the result is -1, on which patchRoutineSlot leaves the slot alone.
    if (!maps)
        return -1;
    const auto at = reinterpret_cast<quintptr>(address);
    int protection = -1;
    char line[512];
    while (protection < 0 && std::fgets(line, sizeof line, maps)) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        // Room for the four permission characters, such as "r--p", and the terminator.
        char perms[5] = {};
        // The end of a range is exclusive. For the line "7f10a000-7f10c000 r--p", address
        // 0x7f10b158 matches and the result is PROT_READ; 0x7f10c000 belongs to a later line.
        if (std::sscanf(line, "%llx-%llx %4s", &start, &end, perms) != 3 || at < start || at >= end)
            continue;
        // PROT_NONE is 0, so a mapping without any rights still ends the loop and stays distinct
        // from the -1 of "not found".
        protection = PROT_NONE;
        if (perms[0] == 'r')
            protection |= PROT_READ;
        if (perms[1] == 'w')
            protection |= PROT_WRITE;
        if (perms[2] == 'x')
            protection |= PROT_EXEC;
    }
    std::fclose(maps);
    return protection;
}

// The table is read-only data after relocation: its page is made writable for the
// store and given its protection back. When that cannot be done the slot stays.
void patchRoutineSlot(const struct sqlite3_api_routines *routines, int index, void *value)
{
    // The table is treated as an array of pointers: with 8-byte pointers, index 162 lies 1296
    // bytes into it.
    auto **slot = reinterpret_cast<void **>(const_cast<struct sqlite3_api_routines *>(routines)) + index;
    const long pageSize = sysconf(_SC_PAGESIZE);
    // mprotect wants an address on a page boundary. With 4096-byte pages, slot 0x7f10b158 gives
    // page 0x7f10b000. An aligned pointer does not straddle two pages, so one page is enough.
    void *page = reinterpret_cast<void *>(reinterpret_cast<quintptr>(slot) & ~quintptr(pageSize - 1));
    const int previous = pageProtection(slot);
    if (previous < 0)
        return;
    // A page that is writable already is left as it is; otherwise the new rights are added to the
    // old ones, so that an executable mapping stays executable.
    if ((previous & PROT_WRITE) == 0 && mprotect(page, size_t(pageSize), previous | PROT_READ | PROT_WRITE) != 0)
        return;
    *slot = value;
    if ((previous & PROT_WRITE) == 0)
        mprotect(page, size_t(pageSize), previous);
}

void *routineSlot(const struct sqlite3_api_routines *routines, int index)
{
    return reinterpret_cast<void *const *>(routines)[index];
}

} // namespace

TSQLite3DriverHackExtensionDetail::TSQLite3DriverHackExtensionDetail() = default;

TSQLite3DriverHackExtensionDetail::~TSQLite3DriverHackExtensionDetail() = default;

std::unique_ptr<Jorv::SQLite3::TSQLite3Driver> TSQLite3DriverHackExtensionDetail::Create()
{
    return std::make_unique<TSQLite3DriverHackExtensionDetail>();
}

std::function<void()> &TSQLite3DriverHackExtensionDetail::CaptureTestHook()
{
    // Empty unless a test assigns to it through the returned reference, and an empty function
    // tests as false in CaptureRegistrations.
    static std::function<void()> hook;
    return hook;
}

void TSQLite3DriverHackExtensionDetail::UpdateExtensionInfo(TSQLiteExtensionInfo &info)
{
    // The info's own lists are passed, so the capture fills them in place.
    CaptureRegistrations(info.FileName(), info.EntryPoint(), info.Functions(), info.Collations());
}

// For "/opt/libSpell_Fix1.2.so" the directory and "lib" go, the loop stops at the first ".", and
// "_" and "1" are skipped as not being letters, which gives "sqlite3_spellfix_init". A name
// without letters, such as "lib42.so", gives "sqlite3__init".
QString TSQLite3DriverHackExtensionDetail::DefaultEntryPointName(const QString &fileName)
{
    QString rest = QFileInfo(fileName).fileName();
    if (rest.left(3).compare(QLatin1String("lib"), Qt::CaseInsensitive) == 0)
        rest = rest.mid(3);
    QString letters;
    for (const QChar c : rest) {
        if (c == u'.')
            break;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            letters.append(c.toLower());
    }
    return QStringLiteral("sqlite3_") + letters + QStringLiteral("_init");
}

void *TSQLite3DriverHackExtensionDetail::FindExtensionEntryPoint(void *module, const QString &fileName,
                                                                const QString &entryPoint)
{
    if (!module)
        return nullptr;
    // A named entry point is the only one tried: when it is missing the result is null, with no
    // fallback to the default names.
    if (!entryPoint.isEmpty())
        return dlsym(module, entryPoint.toUtf8().constData());
    if (void *address = dlsym(module, "sqlite3_extension_init"))
        return address;
    return dlsym(module, DefaultEntryPointName(fileName).toUtf8().constData());
}

void TSQLite3DriverHackExtensionDetail::CaptureRegistrations(const QString &fileName, const QString &entryPoint,
                                                             TSQLiteFunctionList &functions,
                                                             TSQLiteCollationList &collations)
{
    // Cleared ahead of every early return, so that a failed capture cannot leave the results of an
    // earlier one.
    functions.Clear();
    collations.Clear();
    // Declared before the restore object and so destroyed after it: SQLite's routines and the
    // automatic extensions are back before another thread can take the lock.
    const TDriverLock lock;
    const struct sqlite3_api_routines *routines = sqlite3_api_routines;
    // Nothing has been changed yet, so this return needs no restore.
    if (!routines || !sqlite3_reset_auto_extension || !sqlite3_auto_extension)
        return;
    TCaptureState &state = captureState();

    // Whatever the extension does: SQLite's routines back, the driver's automatic
    // extensions registered again in their order, and no target lists left behind.
    struct TRestore
    {
        TSQLite3DriverHackExtensionDetail &Driver;
        const struct sqlite3_api_routines *Routines;
        // Stays false until Saved is filled; otherwise the destructor would write null pointers
        // into SQLite's table.
        bool Hooked = false;
        ~TRestore()
        {
            TCaptureState &state = captureState();
            // The slots come first, because resetting the state below wipes the saved pointers
            // they are restored from.
            if (Hooked) {
                for (int slot = 0; slot < hsCount; ++slot)
                    patchRoutineSlot(Routines, slotIndex[slot], state.Saved[slot]);
            }
            state = TCaptureState();
            // Drops the entry point registered for the capture, which SQLite would otherwise call
            // on every connection opened later.
            Driver.sqlite3_reset_auto_extension();
            // While the driver is suspended, SQLite's list is left empty.
            if (!Driver.Suspended()) {
                for (qsizetype i = 0; i < Driver.AutoExtensions().Count(); ++i) {
                    if (void *entry = Driver.AutoExtensions().Items(i)->EntryPointAddr)
                        Driver.sqlite3_auto_extension(reinterpret_cast<void (*)()>(entry));
                }
            }
        }
    } restore{*this, routines};

    // With the driver's automatic extensions still in the list, the private connection would run
    // them too, and their registrations would be recorded as this extension's.
    sqlite3_reset_auto_extension();
    state.Functions = &functions;
    state.Collations = &collations;
    state.Thread = std::this_thread::get_id();
    // Lists, thread and pointers are complete before the first hook goes in, as a hook can be
    // called as soon as it is in the table.
    for (int slot = 0; slot < hsCount; ++slot)
        state.Saved[slot] = routineSlot(routines, slotIndex[slot]);
    restore.Hooked = true;
    for (int slot = 0; slot < hsCount; ++slot)
        patchRoutineSlot(routines, slotIndex[slot], hookAddresses()[slot]);

    // RTLD_NOW makes an unresolved symbol fail here, as a null module, rather than while the
    // extension runs. RTLD_LOCAL keeps its symbols from satisfying those of libraries loaded
    // later.
    void *module = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return;
    // dlopen counts its users, so this gives back just the reference taken above. Being declared
    // after the restore object, it runs first, still under the lock.
    struct TModuleCloser
    {
        void *Module;
        ~TModuleCloser() { dlclose(Module); }
    } closer{module};
    void *entry = FindExtensionEntryPoint(module, fileName, entryPoint);
    if (!entry)
        return;
    // What the extension registered process-wide (a VFS, say) may still point into it:
    // it stays mapped until SQLite itself is unloaded.
    KeepExtensionLibrary(fileName);
    // The entry point is not called directly: SQLite calls automatic extensions while it opens a
    // connection and hands them the routine table that now holds the hooks.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(entry));
    sqlite3 *db = nullptr;
    // The result is not needed: when the entry point reports an error, what it registered before
    // that is already in the lists. SQLite usually returns a handle even when the open fails, so
    // it is the handle that decides about closing.
    sqlite3_open_v2(":memory:", &db, Jorv::SQLite3::SQLiteOpenReadWrite | Jorv::SQLite3::SQLiteOpenCreate, nullptr);
    if (db)
        sqlite3_close(db);
    if (CaptureTestHook())
        CaptureTestHook()();
}

} // namespace Stelvane
