/*
 * Fills two function slots of the shared WebWindows() object, so that callers can open the
 * extension catalogue and the update window through Common/WebWindows.h, without including the
 * view classes.
 */
#include "View/WebWindowsVcl.h"

#include "Common/WebWindows.h"
#include "View/ExtensionCatalogView.h"
#include "View/WebUpdate.h"

namespace Stelvane {

void RegisterWebWindows()
{
    TWebWindows &windows = WebWindows();
    windows.BrowseExtensions = [](const QString &RefreshURL, QString &FileName, QString &EntryPoint) {
        return TfrmExtensionCatalog::Browse(RefreshURL, FileName, EntryPoint);
    };
    windows.ShowUpdateWindow = [](const TUpdateInfo &Info, const QString &OldVersion, const QString &NewVersion) {
        TfrmWebUpdate::ShowUpdate(Info, OldVersion, NewVersion);
    };
}

} // namespace Stelvane
