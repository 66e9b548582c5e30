#pragma once

// The savepoint a grid command writes its rows in, with its way back after a failure.

#include <QString>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Jorv::Controls {

// Opens "savepoint Name" on the connection (none without one). Undo after a failure:
// inside the user's transaction back to the savepoint, which is then released so that
// none is left behind; otherwise the transaction the savepoint began is rolled back.
class TGridSavepoint
{
public:
    TGridSavepoint(SQLite3::TDLSQLiteDatabase *Database, const QString &Name);
    TGridSavepoint(const TGridSavepoint &) = delete;
    TGridSavepoint &operator=(const TGridSavepoint &) = delete;

    void Release();
    // Never raises: it runs while another error is on its way.
    void Undo();
    // Release when the connection still holds the savepoint, else nothing.
    void ReleaseIfOpen();

private:
    SQLite3::TDLSQLiteDatabase *FDatabase; // Not owned.
    QString FName;
    bool FWasInTransaction = false;
    bool FDone = false;
};

} // namespace Jorv::Controls
