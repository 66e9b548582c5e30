#pragma once

// The repair window of the database page.

#include "System/Platform/Method.h"

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

// Shows the window modally for the connection's database. Before runs ahead of an
// in-place swap of the file, After once it is done.
void ShowRepairWindow(Jorv::SQLite3::TDLSQLiteDatabase *database, const Jorv::System::TNotifyEvent &before,
                     const Jorv::System::TNotifyEvent &after);

} // namespace Stelvane
