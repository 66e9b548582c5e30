/*
 * Connects the maintenance dialogs' three interfaces to the concrete windows, each adapter only
 * passing its arguments on, so that code holding the interfaces needs no window class.
 */
#include "View/DbMaintenanceWindows.h"

#include "View/Backup.h"
#include "View/DatabaseCheck.h"
#include "View/DatabaseTask.h"
#include "View/Recover.h"
#include "View/Repair.h"

namespace Stelvane {

namespace {

// Blocks until the task window has closed, as TfrmDatabaseTask::Run does.
class TTaskWindow : public IDatabaseTaskWindow
{
public:
    TTaskResult Run(const TDatabaseTaskRequest &request) override { return TfrmDatabaseTask::Run(request); }
};

class TCheckWindow : public IDatabaseCheckWindow
{
public:
    void Show(Jorv::SQLite3::TDLSQLiteDatabase *database) override
    {
        // Without a database the request is ignored and no window opens.
        if (database)
            TfrmDatabaseCheck::ShowFor(database);
    }
};

// Holds no state; fileName travels by reference, so the backup window can hand a name back to the
// caller.
class TRepairWindows : public IDatabaseRepairWindows
{
public:
    void Backup(Jorv::SQLite3::TDLSQLiteDatabase *database, const QString &initialDir, QString &fileName) override
    {
        ShowBackupWindow(database, initialDir, fileName);
    }
    void Repair(Jorv::SQLite3::TDLSQLiteDatabase *database, const Jorv::System::TNotifyEvent &before,
                const Jorv::System::TNotifyEvent &after) override
    {
        ShowRepairWindow(database, before, after);
    }
    void Recover(Jorv::SQLite3::TDLSQLiteDatabase *database, const Jorv::System::TNotifyEvent &before,
                 const Jorv::System::TNotifyEvent &after) override
    {
        ShowRecoverWindow(database, before, after);
    }
};

} // namespace

// The base receives the adapters as unique pointers and so takes over their ownership.
TDbMaintenanceWindows::TDbMaintenanceWindows()
    : TDbMaintenanceDialogs(std::make_unique<TTaskWindow>(), std::make_unique<TCheckWindow>(),
                            std::make_unique<TRepairWindows>())
{
}

} // namespace Stelvane
