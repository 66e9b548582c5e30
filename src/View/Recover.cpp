#include "View/Recover.h"

#include "Controls/MessageDlg.h"

#include <QCoreApplication>

namespace Stelvane {

void ShowRecoverWindow(Jorv::SQLite3::TDLSQLiteDatabase *, const Jorv::System::TNotifyEvent &,
                     const Jorv::System::TNotifyEvent &)
{
    Jorv::Controls::JorvMessageDlg(
        QCoreApplication::translate("Stelvane", "This window is not available in this version of the program."),
        Jorv::Controls::mtInformation, {Jorv::Controls::mbOK}, 0);
}

} // namespace Stelvane
