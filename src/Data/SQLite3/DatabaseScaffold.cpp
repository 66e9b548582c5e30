// Stand-ins so that the library links while the connection is being built; each one
// goes as its real form lands in the file the header names.
#include "Data/SQLite3/Database.h"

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

} // namespace Jorv::SQLite3
