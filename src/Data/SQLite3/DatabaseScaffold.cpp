// Stand-ins so that the library links while the connection is being built; each one
// goes as its real form lands in the file the header names.
#include "Data/SQLite3/Database.h"

#include <QFileInfo>

namespace Jorv::SQLite3 {

// Keys (DatabaseKeys.cpp).
TKeyFormat TDLSQLiteDatabase::GetEncryptionKeyFormat(const QString &DatabaseName) const
{
    return FEncryptionKeyFormats.value(DatabaseName, TKeyFormat::Current);
}

void TDLSQLiteDatabase::SetEncryptionKeyFormat(const QString &DatabaseName, TKeyFormat Value)
{
    FEncryptionKeyFormats[DatabaseName] = Value;
}

void TDLSQLiteDatabase::TrackEncryptionKeys(const QString &) {}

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
