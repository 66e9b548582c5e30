#pragma once

// What the database page asks of the maintenance windows: the task window that runs one
// long statement with a Stop button, the check window, and the backup, repair and
// recover windows. The windows themselves are the view's (View/DbMaintenanceWindows.h).

#include "System/Platform/Method.h"

#include <QString>

#include <functional>
#include <memory>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

// How a task ended.
enum TDatabaseTaskOutcome { toDone, toStopped, toFailed };

// One run of the task window.
struct TDatabaseTaskRequest
{
    Jorv::SQLite3::TDLSQLiteDatabase *Database = nullptr;
    QString Caption;   // the window's title
    QString Status;    // shown while it runs
    QString Done;      // shown when it ended well; nothing when empty
    QString Operation; // the name the task is logged under
    QString SQL;
    // Run on the main thread once the statement ended well, before Done is shown; what
    // it raises ends the task as failed, with its message.
    std::function<void()> AfterRun;
};

// How a run of the task window ended; Elapsed is the run's time as the window showed it.
struct TTaskResult
{
    TDatabaseTaskOutcome Outcome = toDone;
    QString ErrorMessage; // the statement's (or AfterRun's) message when toFailed
    QString Elapsed;
};

class IDatabaseTaskWindow
{
public:
    virtual ~IDatabaseTaskWindow() = default;
    // Shows the window modally until the statement ended; reports the outcome itself.
    virtual TTaskResult Run(const TDatabaseTaskRequest &request) = 0;
};

class IDatabaseCheckWindow
{
public:
    virtual ~IDatabaseCheckWindow() = default;
    // Shows the check window on the connection until the user closes it.
    virtual void Show(Jorv::SQLite3::TDLSQLiteDatabase *database) = 0;
};

class IDatabaseRepairWindows
{
public:
    virtual ~IDatabaseRepairWindows() = default;
    virtual void Backup(Jorv::SQLite3::TDLSQLiteDatabase *database, const QString &initialDir,
                        QString &fileName) = 0;
    virtual void Repair(Jorv::SQLite3::TDLSQLiteDatabase *database, const Jorv::System::TNotifyEvent &before,
                        const Jorv::System::TNotifyEvent &after) = 0;
    virtual void Recover(Jorv::SQLite3::TDLSQLiteDatabase *database, const Jorv::System::TNotifyEvent &before,
                         const Jorv::System::TNotifyEvent &after) = 0;
};


} // namespace Stelvane
