/*
 * Runs the maintenance commands of the database properties page on its connection and reports how
 * they ended. Short commands pass their SQL as a lambda to RunOneStatementCommand, which holds the
 * busy cursor and refreshes the metadata; Vacuum and Reindex go through RunTask to a task window,
 * and checking, backup, repair and recovery have windows of their own. CloseBeforeSwap stores in
 * FSwapped what is needed to open the database again, and ReopenAfterSwap uses that record up, so
 * the two work only in this order.
 */
#include "Common/DbPropertiesViewModel.h"

#include "Binding/Action.h"
#include "Common/DatabaseCommands.h"
#include "Common/DatabaseFileCommands.h"
#include "Common/MetadataList.h"
#include "Common/Tools.h"
#include "Controls/MessageDlg.h"
#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Extensions.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Services.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/OpenDialogIntf.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;

namespace {

// The free-list count as SQLite gives it; 0 when that is no number.
qint64 dbMaintenanceFreePages(TDLSQLiteDatabase &connection, const QString &sql)
{
    bool ok = false;
    const qint64 count = connection.GetStringValue(sql).toLongLong(&ok);
    return ok ? count : 0;
}

} // namespace

// --- The program's dialogs -------------------------------------------------------------

namespace DbPropertiesPage {

// Leaves the three window pointers null. The file dialog and the message boxes work without them,
// while TaskWindow, CheckWindow and RepairWindows throw until the other constructor is used.
TDbMaintenanceDialogs::TDbMaintenanceDialogs() = default;

TDbMaintenanceDialogs::TDbMaintenanceDialogs(std::unique_ptr<IDatabaseTaskWindow> taskWindow,
                                             std::unique_ptr<IDatabaseCheckWindow> checkWindow,
                                             std::unique_ptr<IDatabaseRepairWindows> repairWindows)
    : FTaskWindow(std::move(taskWindow))
    , FCheckWindow(std::move(checkWindow))
    , FRepairWindows(std::move(repairWindows))
{
}

TDbMaintenanceDialogs::~TDbMaintenanceDialogs() = default;

namespace {

// Makes a window that was not given an exception at the point of use instead of a null
// dereference. The unique_ptr keeps ownership, so the reference is good only as long as the
// dialogs object lives.
template <class TWindow>
TWindow &maintenanceWindow(const std::unique_ptr<TWindow> &window)
{
    if (!window)
        throw Jorv::System::EAssertionFailed(QStringLiteral("The page's maintenance windows were not given"));
    return *window;
}

} // namespace

IDatabaseTaskWindow &TDbMaintenanceDialogs::TaskWindow()
{
    return maintenanceWindow(FTaskWindow);
}

IDatabaseCheckWindow &TDbMaintenanceDialogs::CheckWindow()
{
    return maintenanceWindow(FCheckWindow);
}

IDatabaseRepairWindows &TDbMaintenanceDialogs::RepairWindows()
{
    return maintenanceWindow(FRepairWindows);
}

// Writes fileName only when the user confirms; on cancel it returns false and the caller's value
// is untouched.
bool TDbMaintenanceDialogs::ChooseVacuumTarget(const QString &initialDir, QString &fileName)
{
    auto dialog = Jorv::System::GetService<Jorv::UI::IOpenDialog>();
    dialog->SetIsSaveDialog(true);
    dialog->SetDefaultExt(DefaultDatabaseExt());
    dialog->SetFilter(DatabaseFileFilter());
    dialog->SetInitialDir(initialDir);
    dialog->SetTitle(QCoreApplication::translate("Stelvane", "Enter the file name for the compacted database"));
    // The flags are added to the options the dialog already has, so its defaults stay in force.
    dialog->SetOptions(dialog->GetOptions() | Jorv::UI::ofOverwritePrompt | Jorv::UI::ofPathMustExist);
    if (!dialog->Execute())
        return false;
    fileName = dialog->GetFileName();
    return true;
}

void TDbMaintenanceDialogs::ShowInformation(const QString &message)
{
    Jorv::Controls::JorvMessageDlg(message, Jorv::Controls::mtInformation, {Jorv::Controls::mbOK}, 0);
}

void TDbMaintenanceDialogs::ShowWarning(const QString &message)
{
    Jorv::Controls::JorvMessageDlg(message, Jorv::Controls::mtWarning, {Jorv::Controls::mbOK}, 0);
}

void TDbMaintenanceDialogs::ShowError(const QString &message)
{
    Jorv::Controls::JorvMessageDlg(message, Jorv::Controls::mtError, {Jorv::Controls::mbOK}, 0);
}

} // namespace DbPropertiesPage

// Takes ownership of the dialogs. A null pointer is ignored and the previous object kept, because
// the commands below use FMaintenanceDialogs without testing it.
void TStelvaneDbPropertiesViewModel::SetMaintenanceDialogs(std::unique_ptr<DbPropertiesPage::IDbMaintenanceDialogs> dialogs)
{
    if (dialogs)
        FMaintenanceDialogs = std::move(dialogs);
}

// --- The current schema ----------------------------------------------------------------

QString TStelvaneDbPropertiesViewModel::CurrentDatabaseName()
{
    // The record number is checked against 1 to RecordCount before the field is read. With three
    // rows, a record number of 0 or 4 gives main, as do a closed dataset and an empty name; main
    // is what SQLite calls the file the connection was opened on.
    QString name;
    if (FDbDataSet->Active() && FDbDataSet->RecNo() >= 1 && FDbDataSet->RecNo() <= FDbDataSet->RecordCount())
        name = FDbDataSet->FieldByName(QStringLiteral("Database"))->AsString();
    return name.isEmpty() ? QStringLiteral("main") : name;
}

// The name comes from pragma database_list as the schema is called, so it is quoted
// whatever it looks like: a schema called [x] is not x.
QString TStelvaneDbPropertiesViewModel::PragmaSQL(const QString &pragma)
{
    return QStringLiteral("pragma ") + Jorv::Data::QuoteIdentifierAlways(CurrentDatabaseName()) + u'.' + pragma;
}

// --- Commands of one statement ---------------------------------------------------------

void TStelvaneDbPropertiesViewModel::RunOneStatementCommand(const std::function<void(TDLSQLiteDatabase &)> &steps)
{
    // Without metadata or a connection this returns before calling steps and without an error.
    // Callers notice it by their result variable still having its initial value, and then show
    // nothing.
    TDLSQLiteDatabase *connection = Connection();
    if (!FMetadata || !connection)
        return;
    Jorv::Binding::BeginBusyCursor();
    try {
        // A command may have changed the database before it failed, so the metadata is refreshed
        // on this path too. An error from that refresh is dropped, so that the caller gets the one
        // that came first.
        steps(*connection);
    } catch (...) {
        try {
            FMetadata->Refresh();
        } catch (...) {
        }
        Jorv::Binding::EndBusyCursor();
        throw;
    }
    // Here the command itself has succeeded, so a failing refresh is the error to pass on. The
    // busy cursor is ended before the exception leaves, as on the other paths.
    try {
        FMetadata->Refresh();
    } catch (...) {
        Jorv::Binding::EndBusyCursor();
        throw;
    }
    Jorv::Binding::EndBusyCursor();
}

void TStelvaneDbPropertiesViewModel::Analyze(QObject *)
{
    QString message;
    RunOneStatementCommand([&](TDLSQLiteDatabase &connection) {
        const QString schema = CurrentDatabaseName();
        connection.Execute(QStringLiteral("ANALYZE ") + Jorv::Data::QuoteIdentifierAlways(schema));
        message = tr("Analyze completed OK.\r\n\r\nQuery plans for %1 now use the statistics in sqlite_stat1.")
                      .arg(schema);
    });
    // The text is set only after the statement has gone through, so an empty one means the command
    // did not run. Showing it out here, after RunOneStatementCommand has returned, keeps the
    // dialog from opening under the busy cursor.
    if (!message.isEmpty())
        FMaintenanceDialogs->ShowInformation(message);
}

void TStelvaneDbPropertiesViewModel::Optimize(QObject *)
{
    QString message;
    RunOneStatementCommand([&](TDLSQLiteDatabase &connection) {
        // Mask 3 lists what a full run would analyze, without running it.
        QString analyzed;
        // This has to be asked before the real run, which brings the statistics up to date and so
        // leaves little or nothing to list afterwards. A null record set counts as an empty list.
        const auto planned = connection.GetRecordSet(PragmaSQL(QStringLiteral("optimize(3)")));
        for (int row = 0; planned && row < planned->RecordCount(); ++row)
            analyzed += QStringLiteral("  ") + planned->GetValue(row, 0) + QStringLiteral("\r\n");
        connection.GetRecordSet(PragmaSQL(QStringLiteral("optimize")));
        message = analyzed.isEmpty() ? tr("Optimize completed OK.\r\n\r\nNothing needed analyzing.")
                                     : tr("Optimize completed OK.\r\n\r\nIt analyzed:\r\n%1").arg(analyzed);
    });
    if (!message.isEmpty())
        FMaintenanceDialogs->ShowInformation(message);
}

void TStelvaneDbPropertiesViewModel::IncrementalVacuum(QObject *)
{
    QString message;
    RunOneStatementCommand([&](TDLSQLiteDatabase &connection) {
        // The same count is read before and after the vacuum, and the difference is what was
        // freed: 120 pages before and 0 after reports 120. A difference of zero or less gives the
        // other message.
        const QString count = PragmaSQL(QStringLiteral("freelist_count"));
        const qint64 before = dbMaintenanceFreePages(connection, count);
        connection.GetRecordSet(PragmaSQL(QStringLiteral("incremental_vacuum")));
        const qint64 freed = before - dbMaintenanceFreePages(connection, count);
        message = freed > 0 ? tr("%1 free pages were returned to the file system.").arg(freed)
                            : tr("There were no free pages to reclaim.");
    });
    if (!message.isEmpty())
        FMaintenanceDialogs->ShowInformation(message);
}

void TStelvaneDbPropertiesViewModel::CheckpointPassive(QObject *)
{
    Checkpoint(QStringLiteral("PASSIVE"));
}

void TStelvaneDbPropertiesViewModel::CheckpointFull(QObject *)
{
    Checkpoint(QStringLiteral("FULL"));
}

void TStelvaneDbPropertiesViewModel::CheckpointRestart(QObject *)
{
    Checkpoint(QStringLiteral("RESTART"));
}

void TStelvaneDbPropertiesViewModel::CheckpointTruncate(QObject *)
{
    Checkpoint(QStringLiteral("TRUNCATE"));
}

void TStelvaneDbPropertiesViewModel::Checkpoint(const QString &mode)
{
    // The lambda only sorts the answer into one of these cases, and the switch shows the dialog
    // after the busy cursor has ended. The value stays ckNone when the steps were not run, and
    // then nothing is shown.
    enum { ckNone, ckBusy, ckNotWal, ckWritten, ckEmpty } result = ckNone;
    QString log;
    QString done;
    RunOneStatementCommand([&](TDLSQLiteDatabase &connection) {
        // A dataset standing in the middle of its rows keeps a statement open, and every
        // checkpoint of the connection then fails as locked.
        connection.ReleaseCursors();
        const auto rows = connection.GetRecordSet(PragmaSQL(QStringLiteral("wal_checkpoint(%1)").arg(mode)));
        const bool any = rows && rows->RecordCount() > 0;
        const bool busy = any && rows->GetValue(0, 0) != QStringLiteral("0");
        log = any ? rows->GetValue(0, 1) : QString();
        done = any ? rows->GetValue(0, 2) : QString();
        // SQLite answers -1 pages when the file is not in WAL mode (any more).
        if (log == QStringLiteral("-1"))
            result = ckNotWal;
        else if (busy)
            result = ckBusy;
        else if (!log.isEmpty() && log != QStringLiteral("0"))
            result = ckWritten;
        else
            result = ckEmpty;
    });
    switch (result) {
    case ckNone:
        break;
    case ckNotWal:
        // The page's state is corrected before the warning opens, so it does not depend on when
        // the user closes the message.
        SetCanCheckpoint(false);
        RefreshPropertiesLater();
        FMaintenanceDialogs->ShowWarning(tr("The database is not in WAL mode."));
        break;
    case ckBusy:
        // The arguments stand in the opposite order to the ckWritten message: %1 is the pages
        // written back and %2 the size of the log, so a row of 1, 12, 5 reads as 5 of the log's 12
        // pages.
        FMaintenanceDialogs->ShowWarning(
            tr("The checkpoint could not finish -- another connection is reading the database.\r\n\r\n%1 of the "
               "log's %2 pages were written back. Try again when the database is idle.")
                .arg(done, log));
        break;
    case ckWritten:
        FMaintenanceDialogs->ShowInformation(
            tr("Checkpoint completed OK.\r\n\r\nThe write-ahead log held %1 pages and %2 of them were written back.")
                .arg(log, done));
        break;
    case ckEmpty:
        FMaintenanceDialogs->ShowInformation(tr("Checkpoint completed OK.\r\n\r\nThe write-ahead log is empty."));
        break;
    }
}

// --- Commands of the maintenance windows -----------------------------------------------

void TStelvaneDbPropertiesViewModel::RunTask(const TDatabaseTaskRequest &request)
{
    // Callers must have checked the connection and FMetadata, as neither is tested here. The
    // cursors are released first because SQLite refuses VACUUM while another statement of the same
    // connection is still running.
    request.Database->ReleaseCursors();
    try {
        FMaintenanceDialogs->TaskWindow().Run(request);
    } catch (...) {
        // A task that stopped with an error may still have changed the file, so the metadata is
        // read again before the exception goes on.
        FMetadata->Refresh();
        throw;
    }
    FMetadata->Refresh();
}

void TStelvaneDbPropertiesViewModel::Vacuum(QObject *)
{
    TDLSQLiteDatabase *connection = Connection();
    if (!FMetadata || !connection)
        return;
    // VACUUM without a schema name rebuilds the main database, whichever row of the page is
    // current.
    RunTask({connection, tr("Vacuum"), tr("Rebuilding the database file..."), tr("Vacuum completed OK"),
             QStringLiteral("Vacuum"), QStringLiteral("VACUUM")});
}

void TStelvaneDbPropertiesViewModel::Reindex(QObject *)
{
    TDLSQLiteDatabase *connection = Connection();
    if (!FMetadata || !connection)
        return;
    // REINDEX without a name covers the indexes of all attached databases, not just those of the
    // current row.
    RunTask({connection, tr("Reindex All Tables"), tr("Rebuilding every index..."), tr("Reindex completed OK"),
             QStringLiteral("Reindex"), QStringLiteral("REINDEX")});
}

void TStelvaneDbPropertiesViewModel::IntegrityCheck(QObject *)
{
    TDLSQLiteDatabase *connection = Connection();
    if (!FMetadata || !connection)
        return;
    // Statements left open by datasets are let go before the check window gets the connection, as
    // RunTask does for its window.
    connection->ReleaseCursors();
    FMaintenanceDialogs->CheckWindow().Show(connection);
    FMetadata->Refresh();
}

void TStelvaneDbPropertiesViewModel::Backup(QObject *)
{
    TDLSQLiteDatabase *connection = Connection();
    if (!FMetadata || !connection)
        return;
    auto folders = Jorv::UI::KeyValueSettings();
    QString fileName;
    FMaintenanceDialogs->RepairWindows().Backup(connection, folders->GetValues(QStringLiteral("LastDatabaseFolder")),
                                                fileName);
    // The folder is remembered only when a name came back and that file exists, so a backup that
    // produced no file leaves the old folder in place. A backup to /data/copy.db stores /data/,
    // with the slash at the end.
    const QFileInfo file(fileName);
    if (!fileName.isEmpty() && file.exists())
        folders->SetValues(QStringLiteral("LastDatabaseFolder"), file.absolutePath() + u'/');
}

void TStelvaneDbPropertiesViewModel::Repair(QObject *)
{
    TDLSQLiteDatabase *connection = Connection();
    if (!FMetadata || !connection)
        return;
    // The connection and FMetadata are not used again once the window returns. Keep it so, because
    // closing the database, as CloseBeforeSwap does, would leave the local pointer dangling.
    FMaintenanceDialogs->RepairWindows().Repair(connection, FBeforeRepair, FAfterRepair);
}

void TStelvaneDbPropertiesViewModel::Recover(QObject *)
{
    TDLSQLiteDatabase *connection = Connection();
    if (!FMetadata || !connection)
        return;
    FMaintenanceDialogs->RepairWindows().Recover(connection, FBeforeRepair, FAfterRepair);
}

// A file still open when it is renamed keeps its connection on the old inode: what the
// user wrote afterwards would go to the deleted original. So the program lets go of the
// database first, asking about pending edits and transactions as Close does.
void TStelvaneDbPropertiesViewModel::CloseBeforeSwap(QObject *)
{
    // Cleared before anything can return or throw, so that a close that does not happen leaves no
    // record of an earlier swap for ReopenAfterSwap to act on.
    FSwapped = {};
    TDLSQLiteDatabase *connection = Connection();
    if (!FMetadata || !connection)
        return;
    const QString alias = FMetadata->AliasName();
    if (!FDatabaseCommands)
        throw Jorv::System::Exception(tr("The database %1 is open in the program and cannot be closed from here, "
                                         "so the new file was not put in its place.")
                                          .arg(alias));
    // All of this must be read before CloseDatabase, since the connection cannot be asked
    // afterwards. The two empty lists at the end are filled below.
    TSwappedDatabase swapped{true, connection->FileName(), alias, connection->OpenReadOnly(),
                             connection->GetEncryptionKeys(QStringLiteral("main")), {}, {}};
    // What the user added to the connection goes back onto the new one.
    for (const auto &[schema, file] : connection->GetSchemaFiles()) {
        // Opening the file again brings back main, and SQLite gives each connection its own temp,
        // so only the attached schemas are recorded. With main, temp and sales the list gets one
        // entry, sales, together with its own keys. Case is ignored because SQLite ignores it in
        // schema names.
        if (schema.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0
            && schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) != 0)
            swapped.Attached.append({schema, file, connection->GetEncryptionKeys(schema)});
    }
    if (const Jorv::SQLite3::TDLSQLiteDatabaseExt *ext = TMetadataList::ConnectionOf(FMetadata)) {
        for (qsizetype i = 0; i < ext->Extensions().Count(); ++i) {
            const Jorv::SQLite3::TSQLiteExtension *extension = ext->Extensions().Items(i);
            // Extensions marked as automatic are not recorded, so ReopenAfterSwap loads by hand
            // only the others.
            if (!extension->Auto())
                swapped.Extensions.append({extension->FileName(), extension->EntryPoint()});
        }
    }
    // A QPointer turns null when its object is destroyed, so if it is still set after
    // CloseDatabase, the database was not closed, for instance because the user declined. This
    // relies on the metadata being destroyed before CloseDatabase returns; a deferred deletion
    // would look like a refusal. Testing FMetadata would not do, as the page may already follow
    // another database.
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> metadata = FMetadata.data();
    FDatabaseCommands->Files().CloseDatabase();
    if (metadata)
        throw Jorv::System::Exception(
            tr("The database %1 stays open, so the new file was not put in its place.").arg(alias));
    // Stored only now that the close is certain; the exceptions above leave the cleared record in
    // place.
    FSwapped = swapped;
}

void TStelvaneDbPropertiesViewModel::ReopenAfterSwap(QObject *)
{
    if (!FSwapped.Closed || !FDatabaseCommands)
        return;
    // The record is copied and the member cleared before the file is opened, so a second call does
    // nothing, even when opening throws.
    const TSwappedDatabase swapped = FSwapped;
    FSwapped = {};
    FDatabaseCommands->Files().OpenDatabaseCore(swapped.FileName, swapped.Alias, swapped.ReadOnly, swapped.Key);
    // The file opened again is the list's current database, which the page follows.
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(FMetadata);
    // If the page has no connection now or follows a database with another alias, the extensions
    // and schemas would go to the wrong connection, so they are not added.
    if (!connection || FMetadata->AliasName() != swapped.Alias)
        return;
    // An exception here ends the method, so the remaining extensions and all the attached schemas
    // are then left out, while the main file stays open.
    for (const auto &[file, entryPoint] : swapped.Extensions)
        connection->LoadExtension(file, entryPoint);
    // The alias is the schema's raw name; Attach takes it as SQL.
    for (const TSwappedDatabase::TAttached &attached : swapped.Attached)
        connection->Attach(attached.FileName, Jorv::Data::QuoteIdentifierAlways(attached.Schema), attached.Key);
}

} // namespace Stelvane
