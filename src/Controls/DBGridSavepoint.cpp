#include "Controls/DBGridSavepoint.h"

#include "Data/SQLite3/Database.h"

namespace Jorv::Controls {

TGridSavepoint::TGridSavepoint(SQLite3::TDLSQLiteDatabase *Database, const QString &Name)
    : FDatabase(Database)
    , FName(Name)
{
    if (!FDatabase) {
        FDone = true;
        return;
    }
    FWasInTransaction = FDatabase->GetInTransaction();
    FDatabase->Execute(QStringLiteral("savepoint ") + FName);
}

void TGridSavepoint::Release()
{
    if (FDone)
        return;
    FDone = true;
    FDatabase->Execute(QStringLiteral("release savepoint ") + FName);
}

void TGridSavepoint::ReleaseIfOpen()
{
    // A trigger's RAISE(ROLLBACK) ends the whole transaction, savepoint included.
    if (!FDone && !FDatabase->GetInTransaction())
        FDone = true;
    Release();
}

void TGridSavepoint::Undo()
{
    if (FDone)
        return;
    FDone = true;
    try {
        if (!FDatabase->GetInTransaction())
            return;
        if (FWasInTransaction) {
            // "rollback to" keeps the savepoint open; each failure would leave one more
            // inside the user's transaction.
            FDatabase->Execute(QStringLiteral("rollback to savepoint ") + FName);
            FDatabase->Execute(QStringLiteral("release savepoint ") + FName);
        } else {
            FDatabase->Rollback();
        }
    } catch (const std::exception &) {
        // The failure that ended the command is the one the user sees.
    }
}

} // namespace Jorv::Controls
