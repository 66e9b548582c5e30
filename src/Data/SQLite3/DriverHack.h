#pragma once

#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/Extensions.h"

#include <vector>

namespace Jorv::SQLite3 {

// The driver that also holds the library's routine table for loadable extensions,
// which the extension tools need to call into an extension's own entry points.
class TSQLite3DriverHack : public TSQLite3Driver
{
public:
    TSQLite3DriverHack();
    ~TSQLite3DriverHack() override;

    static std::unique_ptr<TSQLite3Driver> Create();

    // The process-wide driver lock; a thread may take it again while it holds it.
    // Connections are opened under it too, so that none opens while the automatic
    // extensions are being changed.
    static void Lock();
    static void Unlock();
    // Threads waiting for the lock now.
    static int LockWaiters();

    // Null until a library is loaded, and again once it is unloaded. Not owned.
    const struct sqlite3_api_routines *sqlite3_api_routines = nullptr;

protected:
    void AfterLoadLibrary() override;
    void BeforeUnloadLibrary() override;
    virtual void CaptureApiRoutines();
};

// Holds the process-wide driver lock for its life.
class TDriverLock
{
public:
    TDriverLock() { TSQLite3DriverHack::Lock(); }
    ~TDriverLock() { TSQLite3DriverHack::Unlock(); }
    TDriverLock(const TDriverLock &) = delete;
    TDriverLock &operator=(const TDriverLock &) = delete;
};

// The driver that lists its automatic extensions, can take them away from the library
// for a while (suspensions nest) and keeps their libraries loaded until the SQLite
// library itself is unloaded, since SQLite may still call into them until then.
class TSQLite3DriverHackExtensions : public TSQLite3DriverHack
{
public:
    TSQLite3DriverHackExtensions();
    ~TSQLite3DriverHackExtensions() override;

    static std::unique_ptr<TSQLite3Driver> Create();

    // Registration order; each item carries its library handle and entry function.
    const TExtensionList &AutoExtensions() const { return FAutoExtensions; }
    bool Suspended() const { return FSuspended; }

    void sqlite3drv_unload_library() override;
    // A second registration of the same file and entry point (case included) does
    // nothing.
    void sqlite3drv_auto_load_extension(const QString &FileName, const QString &EntryPoint) override;
    void sqlite3drv_reset_auto_extension() override;
    void sqlite3drv_suspend_auto_extensions() override;
    void sqlite3drv_resume_auto_extensions() override;

protected:
    void BeforeUnloadLibrary() override;

private:
    void ClearAutoExtensions();
    void FreeRetiredLibraries();

    TExtensionList FAutoExtensions;
    bool FSuspended = false;
    qint32 FSuspendCount = 0;
    std::vector<void *> FRetiredHandles; // Owned: dlopen handles no longer registered.
};

} // namespace Jorv::SQLite3
