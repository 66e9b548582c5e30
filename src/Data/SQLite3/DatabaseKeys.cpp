#include "Data/SQLite3/Database.h"

namespace Jorv::SQLite3 {

void TDLSQLiteDatabase::SetEncryptionKeys(const QString &DatabaseName, const QByteArray &Value)
{
    FEncryptionKeys[DatabaseName] = Value;
}

QByteArray TDLSQLiteDatabase::GetEncryptionKeys(const QString &DatabaseName) const
{
    return FEncryptionKeys.value(DatabaseName);
}

} // namespace Jorv::SQLite3
