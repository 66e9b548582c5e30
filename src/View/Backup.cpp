#include "View/Backup.h"

#include "Controls/MessageDlg.h"

#include <QCoreApplication>

namespace Stelvane {

void ShowBackupWindow(Jorv::SQLite3::TDLSQLiteDatabase *, const QString &, QString &)
{
    Jorv::Controls::JorvMessageDlg(
        QCoreApplication::translate("Stelvane", "This window is not available in this version of the program."),
        Jorv::Controls::mtInformation, {Jorv::Controls::mbOK}, 0);
}

} // namespace Stelvane
