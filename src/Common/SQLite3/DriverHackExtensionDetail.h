#pragma once

#include "Common/SQLite3/ExtensionItems.h"
#include "Data/SQLite3/DriverHack.h"

#include <functional>
#include <memory>

namespace Stelvane {

class TSQLiteExtensionInfo;

// The program's driver: it also finds out which functions and collations an
// extension registers. SQLite cannot tell, so the extension is run once more on a
// private in-memory database while seven registration routines of SQLite's routine
// table for extensions are replaced by hooks that record each registration and pass
// it on. For the time of a capture the library's automatic extensions are those of
// the capture alone, under the driver lock, which connections also take to open.
//
//     auto &driver = static_cast<TSQLite3DriverHackExtensionDetail &>(SQLite3Driver());
//     TSQLiteExtensionInfo info(u"/usr/lib/x86_64-linux-gnu/libsqlite3_mod_impexp.so"_s, {}, false, true);
//     driver.UpdateExtensionInfo(info);  // info.Functions() holds quote_sql, ...
//
// Main thread only.
class TSQLite3DriverHackExtensionDetail : public Jorv::SQLite3::TSQLite3DriverHackExtensions
{
public:
    TSQLite3DriverHackExtensionDetail();
    ~TSQLite3DriverHackExtensionDetail() override;

    static std::unique_ptr<Jorv::SQLite3::TSQLite3Driver> Create();

    // Fills the info's Functions and Collations from its file and entry point.
    void UpdateExtensionInfo(TSQLiteExtensionInfo &info);
    // Both lists are cleared first; a library that does not load or has no entry point
    // leaves them empty. An error of the extension's own code propagates once SQLite's
    // routines and the automatic extensions are back and the lock is free.
    void CaptureRegistrations(const QString &fileName, const QString &entryPoint, TSQLiteFunctionList &functions,
                              TSQLiteCollationList &collations);

    // SQLite's rule for a library loaded without a named entry point: the named one;
    // else "sqlite3_extension_init"; else "sqlite3_" with the ASCII letters of the file
    // name up to its first ".", "lib" dropped in any letter case, in lower case, and
    // "_init". Null when the library has none of them.
    static void *FindExtensionEntryPoint(void *module, const QString &fileName, const QString &entryPoint);
    static QString DefaultEntryPointName(const QString &fileName);

    // For tests: runs while a capture holds the driver lock with its hooks in place,
    // after the extension has run.
    static std::function<void()> &CaptureTestHook();
};

} // namespace Stelvane
