#include "Data/SQLite3/DriverHack.h"

#include "Data/SQLite3/DriverCodes.h"
#include "System/Logging.h"
#include "System/Platform/Exception.h"

#include <QFileInfo>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

// SQLite hands its routine table only to extensions, as the third argument of their
// entry point. To get hold of it without loading an extension, the driver registers
// an automatic extension of its own, opens one throw-away connection (which runs the
// automatic extensions) and keeps the table the callback was given:
//
//     auto driver = TSQLite3DriverHack::Create();
//     driver->sqlite3drv_load_library(path);
//     static_cast<TSQLite3DriverHack &>(*driver).sqlite3_api_routines;  // set now
//
// The capture clears the library's whole automatic-extension list afterwards; it
// runs right after the load, before anything else can have registered one. The
// driver lock keeps it apart from the extension tools, which read the table while
// they watch what an extension registers.

namespace Jorv::SQLite3 {

namespace {

std::recursive_mutex &driverLock()
{
    // Never destroyed: a driver may still unload while the program's statics go.
    static auto *lock = new std::recursive_mutex;
    return *lock;
}

// Written by the callback while the capture holds the driver lock.
std::atomic<const struct sqlite3_api_routines *> capturedRoutines{nullptr};

int captureRoutineTable(sqlite3 *, char **, const struct sqlite3_api_routines *routines)
{
    capturedRoutines.store(routines);
    return SQLiteOk;
}

std::atomic<int> lockWaiters{0};

} // namespace

TSQLite3DriverHack::TSQLite3DriverHack() = default;

TSQLite3DriverHack::~TSQLite3DriverHack()
{
    // Here, and not only in the base, so that this class's unload hook still runs; not
    // under a thread still inside the library, as in the base.
    if (LiveUsers() == 0)
        sqlite3drv_unload_library();
}

std::unique_ptr<TSQLite3Driver> TSQLite3DriverHack::Create()
{
    return std::make_unique<TSQLite3DriverHack>();
}

void TSQLite3DriverHack::Lock()
{
    ++lockWaiters;
    driverLock().lock();
    --lockWaiters;
}

int TSQLite3DriverHack::LockWaiters()
{
    return lockWaiters.load();
}

void TSQLite3DriverHack::Unlock()
{
    driverLock().unlock();
}

void TSQLite3DriverHack::AfterLoadLibrary()
{
    TSQLite3Driver::AfterLoadLibrary();
    TDriverLock guard;
    CaptureApiRoutines();
}

void TSQLite3DriverHack::BeforeUnloadLibrary()
{
    sqlite3_api_routines = nullptr;
    TSQLite3Driver::BeforeUnloadLibrary();
}

void TSQLite3DriverHack::CaptureApiRoutines()
{
    struct TResetAutoExtensions
    {
        TSQLite3DriverHack &driver;
        ~TResetAutoExtensions() { driver.sqlite3_reset_auto_extension(); }
    } reset{*this};

    sqlite3_api_routines = nullptr;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&captureRoutineTable));
    capturedRoutines.store(nullptr);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLiteOpenReadOnly | SQLiteOpenFullMutex, nullptr);
    sqlite3_api_routines = capturedRoutines.exchange(nullptr);
    if (db)
        sqlite3_close(db);
    if (!sqlite3_api_routines)
        throw System::EAssertionFailed(QStringLiteral(
            "Assertion failure: the SQLite library ran no automatic extension on a new "
            "connection, so its extension routine table could not be captured"));
}

// --- Automatic extensions ---------------------------------------------------------------
//
// SQLite keeps only the entry functions of its automatic extensions; the driver keeps
// what they came from, so that it can take them from the library and give them back:
//
//     auto &driver = static_cast<TSQLite3DriverHackExtensions &>(SQLite3Driver());
//     driver.sqlite3drv_auto_load_extension(u"/usr/lib/x86_64-linux-gnu/libsqlite3_mod_csvtable.so"_s,
//                                           u"sqlite3_extension_init"_s);
//     driver.sqlite3drv_suspend_auto_extensions();  // new connections get none
//     ...                                           // e.g. list the built-in routines
//     driver.sqlite3drv_resume_auto_extensions();   // they get them again
//
// An extension library is never freed while this SQLite library is loaded: a
// connection opened before a reset may still run its functions.

namespace {

using TAutoExtensionEntry = void (*)();

TAutoExtensionEntry AutoExtensionEntry(void *Address)
{
    return reinterpret_cast<TAutoExtensionEntry>(Address);
}

} // namespace

TSQLite3DriverHackExtensions::TSQLite3DriverHackExtensions() = default;

TSQLite3DriverHackExtensions::~TSQLite3DriverHackExtensions()
{
    // Nobody hears of the list emptying while the driver goes.
    SetOnAutoExtensionsChanged({});
    // A thread still inside SQLite keeps it, and the extensions it may call, loaded.
    if (LiveUsers() > 0)
        return;
    sqlite3drv_unload_library();
    FAutoExtensions.Clear();
    FreeRetiredLibraries();
}

std::unique_ptr<TSQLite3Driver> TSQLite3DriverHackExtensions::Create()
{
    return std::make_unique<TSQLite3DriverHackExtensions>();
}

void TSQLite3DriverHackExtensions::sqlite3drv_unload_library()
{
    TSQLite3DriverHack::sqlite3drv_unload_library();
    // SQLite is shut down and gone now, so nothing can call into these any more.
    FreeRetiredLibraries();
}

void TSQLite3DriverHackExtensions::BeforeUnloadLibrary()
{
    ClearAutoExtensions();
    TSQLite3DriverHack::BeforeUnloadLibrary();
}

void TSQLite3DriverHackExtensions::sqlite3drv_auto_load_extension(const QString &FileName,
                                                                  const QString &EntryPoint)
{
    for (qsizetype i = 0; i < FAutoExtensions.Count(); ++i) {
        const TSQLiteExtension *listed = FAutoExtensions.Items(i);
        if (listed->FileName() == FileName && listed->EntryPoint() == EntryPoint)
            return;
    }
    requireLoadedLibrary();
    void *entryPoint = nullptr;
    void *handle = LoadExtensionLibrary(FileName, EntryPoint, entryPoint);
    auto item = std::make_unique<TSQLiteExtension>();
    item->ExtensionHandle = handle;
    item->SetFileName(FileName);
    item->SetEntryPoint(EntryPoint);
    item->EntryPointAddr = entryPoint;
    item->SetAuto(true);
    if (FAutoExtensions.Add(item) < 0) {
        // Listed already, under another letter case of the entry point: this handle
        // is one more reference to a library that stays loaded anyway.
        dlclose(handle);
        return;
    }
    if (!FSuspended)
        sqlite3_auto_extension(AutoExtensionEntry(entryPoint));
    System::TLogging::Log(QStringLiteral("auto extension registered: ")
                          + QFileInfo(FileName).fileName() + QStringLiteral(" (") + EntryPoint
                          + u')');
    DoAutoExtensionsChanged();
}

void TSQLite3DriverHackExtensions::sqlite3drv_reset_auto_extension()
{
    if (sqlite3_reset_auto_extension)
        sqlite3_reset_auto_extension();
    DoAutoExtensionsChanged();
    ClearAutoExtensions();
}

void TSQLite3DriverHackExtensions::ClearAutoExtensions()
{
    if (FAutoExtensions.Count() > 0)
        System::TLogging::Log(QStringLiteral("auto extensions cleared: ")
                              + QString::number(FAutoExtensions.Count()));
    // Every item opened the library itself, so each holds a reference of its own, also
    // when two names (a link and its target) led to the same library: each goes.
    for (qsizetype i = 0; i < FAutoExtensions.Count(); ++i) {
        if (void *handle = FAutoExtensions.Items(i)->ExtensionHandle)
            FRetiredHandles.push_back(handle);
    }
    FAutoExtensions.Clear();
    FSuspended = false;
    DoAutoExtensionsChanged();
}

void TSQLite3DriverHackExtensions::FreeRetiredLibraries()
{
    for (void *handle : FRetiredHandles)
        dlclose(handle);
    FRetiredHandles.clear();
}

void TSQLite3DriverHackExtensions::sqlite3drv_suspend_auto_extensions()
{
    ++FSuspendCount;
    if (FSuspendCount != 1 || !sqlite3_reset_auto_extension)
        return;
    // The library forgets them; the list keeps them for the resume.
    sqlite3_reset_auto_extension();
    FSuspended = true;
    if (FAutoExtensions.Count() > 0)
        System::TLogging::Log(QStringLiteral("auto extensions suspended: ")
                              + QString::number(FAutoExtensions.Count()));
}

void TSQLite3DriverHackExtensions::sqlite3drv_resume_auto_extensions()
{
    if (FSuspendCount > 0)
        --FSuspendCount;
    if (FSuspendCount > 0 || !FSuspended)
        return;
    FSuspended = false;
    if (sqlite3_auto_extension) {
        for (qsizetype i = 0; i < FAutoExtensions.Count(); ++i) {
            if (void *entryPoint = FAutoExtensions.Items(i)->EntryPointAddr)
                sqlite3_auto_extension(AutoExtensionEntry(entryPoint));
        }
    }
    if (FAutoExtensions.Count() > 0)
        System::TLogging::Log(QStringLiteral("auto extensions resumed: ")
                              + QString::number(FAutoExtensions.Count()));
}

} // namespace Jorv::SQLite3
