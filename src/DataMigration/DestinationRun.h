#pragma once

// How both engines that write into an open SQLite database run their work there.

#include <functional>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Jorv::DataMigration {

// Runs Body on Db with its change notifications held back and its foreign keys off
// (a transaction already open while they are on refuses the run, since SQLite would
// not switch them off inside it), and, with UseTransaction, inside the savepoint
// "stelvane_data_transfer": released when Body ends, rolled back when it raises or
// Aborted answers true. Inside the user's transaction the rolled back savepoint is also
// released, so that the user's savepoint stack stays as it was. BeforeRollback runs
// first on every rollback.
void RunOnDestination(SQLite3::TDLSQLiteDatabase &Db, bool UseTransaction, const std::function<void()> &Body,
                      const std::function<bool()> &Aborted, const std::function<void()> &BeforeRollback = {});

} // namespace Jorv::DataMigration
