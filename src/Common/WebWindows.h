#pragma once

// The windows that show what comes from the update server (the extension catalogue and
// the update offer) live in the View library, which the main view model and the version
// check, below it, cannot name. The program's start puts each window's entry here; an
// entry left empty says that the window is not in this build.

#include <QString>

#include <functional>

namespace Stelvane {

struct TUpdateInfo;

struct TWebWindows
{
    // The catalogue, refreshed from RefreshURL on request; true after the user located
    // an extension's library, with its file and entry point.
    std::function<bool(const QString &RefreshURL, QString &FileName, QString &EntryPoint)> BrowseExtensions;
    // The offer of a newer version, shown modally until the user is done with it.
    std::function<void(const TUpdateInfo &Info, const QString &OldVersion, const QString &NewVersion)>
        ShowUpdateWindow;
};

TWebWindows &WebWindows();

} // namespace Stelvane
