#pragma once

// The words an error met in a damaged file adds to SQLite's own: the connection's
// errors and the pagers' step failures say the same (defined in DatabaseErrors.cpp).

#include <QString>

namespace Jorv::SQLite3 {

// Whether a result code (primary or extended) says that the file is damaged.
bool IsDamagedDatabaseCode(int Code);
// That the database is damaged where Statement read it (no statement when empty), and
// what the user can do about it.
QString DamagedDatabaseText(const QString &Statement);

} // namespace Jorv::SQLite3
