#pragma once

#include "Common/Extensions.h"

namespace Jorv::SQLite3 {
class TDLSQLiteDatabaseExt;
}

namespace Stelvane {

// The extensions in use, for display: the driver's automatic extensions, then those
// recorded in one connection, each with what it registers. Entries that stay keep
// what was captured for them; only new ones are captured. Not the driver's list of
// the same name. Main thread only.
class TExtensionList : public Jorv::System::TJorvObjectList<TSQLiteExtensionInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TExtensionList() = default;

    // The first entry of that file (the exact path) and entry point (ASCII letter case
    // aside), or null.
    TSQLiteExtensionInfo *FindExtension(const QString &fileName, const QString &entryPoint) const;
    // True when an entry was removed, added or changed. Database may be null. The
    // driver must be the capture driver (EInvalidCast otherwise).
    bool Update(Jorv::SQLite3::TDLSQLiteDatabaseExt *database);
};

} // namespace Stelvane
