/*
 * Wraps an engine's work on the destination in layers that are undone in reverse order:
 * notifications outermost, then foreign keys, then the optional savepoint around the body. The
 * order matters because SQLite ignores a foreign key switch inside a transaction, so the switch
 * has to come before the savepoint opens and the restore after it has ended. The object savepoints
 * nest inside this and undo one object without losing the others.
 */
#include "DataMigration/DestinationRun.h"

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/SQLGen.h"
#include "DataMigration/DataMigration.h"
#include "System/Platform/Exception.h"

namespace Jorv::DataMigration {

namespace {

const QString TransferSavepoint = QStringLiteral("stelvane_data_transfer");
const QString ObjectSavepointName = QStringLiteral("stelvane_object");

// As the destination's pragma catalogue reads them.
bool ForeignKeysOn(SQLite3::TDLSQLiteDatabase &Db)
{
    SQLite3::TSQLitePragmaOption *pragma = Db.PragmaByName(QStringLiteral("foreign_keys"));
    return pragma && pragma->GetValue({}).compare(QStringLiteral("on"), Qt::CaseInsensitive) == 0;
}

void SetForeignKeys(SQLite3::TDLSQLiteDatabase &Db, bool On)
{
    Db.Execute(SQLite3::GetPragmaSQL({}, QStringLiteral("foreign_keys"), On ? QStringLiteral("on") : QStringLiteral("off")));
}

void RunInSavepoint(SQLite3::TDLSQLiteDatabase &Db, const std::function<void()> &Body,
                    const std::function<bool()> &Aborted, const std::function<void()> &BeforeRollback)
{
    // Read before the savepoint opens, since a savepoint outside a transaction starts one itself.
    const bool wasInTransaction = Db.InTransaction();
    const auto rollback = [&] {
        if (BeforeRollback)
            BeforeRollback();
        if (wasInTransaction) {
            Db.Execute(SQLite3::GetRollbackToSQL(TransferSavepoint));
            // Rolling back to a savepoint leaves it on the stack, so it still has to be released.
            Db.Execute(SQLite3::GetReleaseSQL(TransferSavepoint));
        } else {
            // The savepoint began this transaction, so a full rollback ends both.
            Db.Execute(QStringLiteral("rollback"));
        }
    };
    Db.Execute(SQLite3::GetSavepointSQL(TransferSavepoint));
    try {
        Body();
    } catch (...) {
        rollback();
        throw;
    }
    if (Aborted())
        rollback();
    else
        Db.Execute(SQLite3::GetReleaseSQL(TransferSavepoint));
}

} // namespace

void RunOnDestination(SQLite3::TDLSQLiteDatabase &Db, bool UseTransaction, const std::function<void()> &Body,
                      const std::function<bool()> &Aborted, const std::function<void()> &BeforeRollback)
{
    Db.DisableChangeNotifications();
    struct TNotificationsBack
    {
        SQLite3::TDLSQLiteDatabase &Db;
        // Runs on every way out, including the refusal below, and after the foreign keys are back
        // on.
        ~TNotificationsBack() { Db.EnableChangeNotifications(); }
    } notificationsBack{Db};
    const bool foreignKeys = ForeignKeysOn(Db);
    if (foreignKeys) {
        if (Db.InTransaction())
            throw System::Exception(ActiveTransactionMessage());
        SetForeignKeys(Db, false);
    }
    try {
        if (UseTransaction)
            RunInSavepoint(Db, Body, Aborted, BeforeRollback);
        else
            Body();
    } catch (...) {
        // By now the savepoint has been rolled back, so no transaction of this run blocks the
        // switch.
        if (foreignKeys)
            SetForeignKeys(Db, true);
        throw;
    }
    if (foreignKeys)
        SetForeignKeys(Db, true);
}

void BeginObjectSavepoint(SQLite3::TDLSQLiteDatabase &Db)
{
    Db.Execute(SQLite3::GetSavepointSQL(ObjectSavepointName));
}

void EndObjectSavepoint(SQLite3::TDLSQLiteDatabase &Db, bool Failed)
{
    try {
        if (Failed)
            Db.Execute(SQLite3::GetRollbackToSQL(ObjectSavepointName));
        Db.Execute(SQLite3::GetReleaseSQL(ObjectSavepointName));
    } catch (...) {
        // Some SQLite errors roll back the whole transaction by themselves, so a failed object's
        // savepoint may already be gone.
        if (!Failed)
            throw;
    }
}

QString ObjectErrorLine(const std::exception_ptr &Error)
{
    QString message;
    try {
        std::rethrow_exception(Error);
    } catch (const System::Exception &E) {
        message = E.Message();
    } catch (const std::exception &E) {
        message = QString::fromUtf8(E.what());
    } catch (...) {
        message = MigrationText("Unknown error");
    }
    // "no such table: a" followed by a line with the statement gives just "no such table: a".
    return message.section(u'\n', 0, 0).trimmed();
}

} // namespace Jorv::DataMigration
