#pragma once

#include "Data/SQLite3/Driver.h"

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
    static void Lock();
    static void Unlock();

    // Null until a library is loaded, and again once it is unloaded. Not owned.
    const struct sqlite3_api_routines *sqlite3_api_routines = nullptr;

protected:
    void AfterLoadLibrary() override;
    void BeforeUnloadLibrary() override;
    virtual void CaptureApiRoutines();
};

} // namespace Jorv::SQLite3
