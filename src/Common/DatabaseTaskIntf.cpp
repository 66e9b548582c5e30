/*
 * Implements the maintenance windows with plain message boxes, handed out by three factory
 * functions that each make a new object. Work is done at once on the calling thread, with the busy
 * cursor on for its duration. A task turns an error into a toFailed result, while the integrity
 * check passes its error on to the caller.
 */
#include "Common/DatabaseTaskIntf.h"

#include "Binding/Action.h"
#include "Controls/MessageDlg.h"
#include "Data/SQLite3/Database.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

namespace Stelvane {

namespace {

QString databaseTaskText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

void databaseTaskMessage(const QString &message, Jorv::Controls::TMsgDlgType type)
{
    Jorv::Controls::JorvMessageDlg(message, type, {Jorv::Controls::mbOK}, 0);
}

// Runs the statement on the user's connection under the hourglass; there is no Stop
// until the task window with its worker replaces it.
class TDatabaseTaskStandIn : public IDatabaseTaskWindow
{
public:
    TTaskResult Run(const TDatabaseTaskRequest &request) override
    {
        TTaskResult result;
        // Without a connection the result is toFailed with no message, and no box is shown.
        if (!request.Database) {
            result.Outcome = toFailed;
            return result;
        }
        Jorv::Binding::BeginBusyCursor();
        try {
            request.Database->Execute(request.SQL);
            // Runs inside the try block: if it raises, the result is toFailed although the
            // statement has already run.
            if (request.AfterRun)
                request.AfterRun();
        } catch (...) {
            // The busy cursor ends on each path before a box opens, since the box waits for the
            // user and would otherwise hold it on.
            Jorv::Binding::EndBusyCursor();
            result.Outcome = toFailed;
            result.ErrorMessage = Jorv::System::ExceptionMessage(std::current_exception());
            databaseTaskMessage(request.Caption + QStringLiteral(":\r\n") + result.ErrorMessage,
                                Jorv::Controls::mtError);
            return result;
        }
        Jorv::Binding::EndBusyCursor();
        if (!request.Done.isEmpty())
            databaseTaskMessage(request.Done, Jorv::Controls::mtInformation);
        return result;
    }
};

// SQLite's own report of the file, until the check window with its several checks.
class TDatabaseCheckStandIn : public IDatabaseCheckWindow
{
public:
    void Show(Jorv::SQLite3::TDLSQLiteDatabase *database) override
    {
        if (!database)
            return;
        Jorv::Binding::BeginBusyCursor();
        QString report;
        try {
            report = database->IntegrityCheck();
        } catch (...) {
            Jorv::Binding::EndBusyCursor();
            // Only the cursor is put right here; the caller gets the error and no report is shown.
            throw;
        }
        Jorv::Binding::EndBusyCursor();
        databaseTaskMessage(databaseTaskText("Integrity Check") + QStringLiteral(":\r\n\r\n") + report.trimmed(),
                            Jorv::Controls::mtInformation);
    }
};

// No control reaches these yet; each says so when called.
class TDatabaseRepairStandIn : public IDatabaseRepairWindows
{
public:
    // The file name argument is left as the caller set it.
    void Backup(Jorv::SQLite3::TDLSQLiteDatabase *, const QString &, QString &) override { NotYet(); }
    // Neither notification is called, so a caller's before and after steps do not run.
    void Repair(Jorv::SQLite3::TDLSQLiteDatabase *, const Jorv::System::TNotifyEvent &,
                const Jorv::System::TNotifyEvent &) override
    {
        NotYet();
    }
    void Recover(Jorv::SQLite3::TDLSQLiteDatabase *, const Jorv::System::TNotifyEvent &,
                 const Jorv::System::TNotifyEvent &) override
    {
        NotYet();
    }

private:
    static void NotYet()
    {
        databaseTaskMessage(databaseTaskText("This window is not available in this version of the program."),
                            Jorv::Controls::mtInformation);
    }
};

} // namespace

std::unique_ptr<IDatabaseTaskWindow> NewDatabaseTaskWindow()
{
    return std::make_unique<TDatabaseTaskStandIn>();
}

std::unique_ptr<IDatabaseCheckWindow> NewDatabaseCheckWindow()
{
    return std::make_unique<TDatabaseCheckStandIn>();
}

std::unique_ptr<IDatabaseRepairWindows> NewDatabaseRepairWindows()
{
    return std::make_unique<TDatabaseRepairStandIn>();
}

} // namespace Stelvane
