#include "View/WebWindowsVcl.h"

#include "Common/WebWindows.h"
#include "View/ExtensionCatalogView.h"

namespace Stelvane {

void RegisterWebWindows()
{
    TWebWindows &windows = WebWindows();
    windows.BrowseExtensions = [](const QString &RefreshURL, QString &FileName, QString &EntryPoint) {
        return TfrmExtensionCatalog::Browse(RefreshURL, FileName, EntryPoint);
    };
}

} // namespace Stelvane
