// Stand-ins so that the library links while the connection is being built; each one
// goes as its real form lands in the file the header names.
#include "Data/SQLite3/Database.h"

#include <QFileInfo>

namespace Jorv::SQLite3 {

// Change state (DatabaseClassification.cpp).
qint64 TDLSQLiteDatabase::GetTotalChanges() const
{
    TSQLiteDB db = FDB.load();
    return db ? FSQLite3Driver->sqlite3drv_total_changes(db) : 0;
}

// Questions (DatabaseQuestions.cpp).
TDatabaseStatus TDLSQLiteDatabase::GetStatus() const
{
    if (GetConnected())
        return dsConnected;
    if (!QFileInfo::exists(FFileName))
        return dsUnavailable;
    return FCorruptedFile ? dsAccessError : dsDisconnected;
}

} // namespace Jorv::SQLite3
