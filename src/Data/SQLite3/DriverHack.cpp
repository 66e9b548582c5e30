#include "Data/SQLite3/DriverHack.h"

#include "System/Platform/Exception.h"

#include <atomic>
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
    return 0;
}

class TDriverLockGuard
{
public:
    TDriverLockGuard() { TSQLite3DriverHack::Lock(); }
    ~TDriverLockGuard() { TSQLite3DriverHack::Unlock(); }
    TDriverLockGuard(const TDriverLockGuard &) = delete;
    TDriverLockGuard &operator=(const TDriverLockGuard &) = delete;
};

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
    driverLock().lock();
}

void TSQLite3DriverHack::Unlock()
{
    driverLock().unlock();
}

void TSQLite3DriverHack::AfterLoadLibrary()
{
    TSQLite3Driver::AfterLoadLibrary();
    TDriverLockGuard guard;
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
    constexpr int ReadOnlyFullMutex = 0x10001;
    sqlite3_open_v2(":memory:", &db, ReadOnlyFullMutex, nullptr);
    sqlite3_api_routines = capturedRoutines.exchange(nullptr);
    if (db)
        sqlite3_close(db);
    if (!sqlite3_api_routines)
        throw System::EAssertionFailed(QStringLiteral(
            "Assertion failure: the SQLite library ran no automatic extension on a new "
            "connection, so its extension routine table could not be captured"));
}

} // namespace Jorv::SQLite3
