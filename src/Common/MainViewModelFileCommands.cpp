// The database file commands and the remembered databases of the main view model, as
// far as start-up and shutdown reach them: the main window closes through Exit; the
// other commands come with the open-database list.

#include "Common/MainViewModel.h"

#include <QWidget>

namespace Stelvane {

void TStelvaneMainViewModel::OpenFromCommandLine() {}

void TStelvaneMainViewModel::OpenFromParameters(QObject *, const QStringList &) {}

void TStelvaneMainViewModel::RestoreOpenDatabases() {}

void TStelvaneMainViewModel::SaveOpenDatabases() {}

void TStelvaneMainViewModel::SaveAutoExtensions() {}

void TStelvaneMainViewModel::FileExitExecute(QObject *)
{
    if (auto *form = qobject_cast<QWidget *>(ViewContainer()))
        form->close();
}

} // namespace Stelvane
