#pragma once

// The backup window of the database page.

#include <QString>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

// Shows the window modally for the connection's main database, its file dialog
// starting in InitialDir; FileName is the file name box as the window closed.
void ShowBackupWindow(Jorv::SQLite3::TDLSQLiteDatabase *database, const QString &initialDir, QString &fileName);

} // namespace Stelvane
