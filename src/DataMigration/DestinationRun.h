#pragma once

// How both engines that write into an open SQLite database run their work there.

#include <QString>

#include <exception>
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

// The savepoint "stelvane_object" around one object of a run that goes on after an
// object's error: opened before the object, and after it released, after a failure
// rolled back to first. An error in ending a failed object's savepoint is not raised:
// the object's own error is the one that counts.
void BeginObjectSavepoint(SQLite3::TDLSQLiteDatabase &Db);
void EndObjectSavepoint(SQLite3::TDLSQLiteDatabase &Db, bool Failed);

// An object's error as a log line: the first line of its message, without the
// statement that the message quotes.
QString ObjectErrorLine(const std::exception_ptr &Error);

} // namespace Jorv::DataMigration
