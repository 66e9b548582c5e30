#pragma once

// The update check: whether the vendor offers a newer version than the running one.
// This first form only notes the request in the log; fetching, comparing and the
// download come with the update check itself.

#include <QString>

namespace Stelvane {

struct TUpdateInfo
{
    QString CompanyName;
    QString ProductName;
    QString UrlHomePage;
    QString UrlVersion;
    QString UrlInstaller;
    QString UrlMD5;
};

// The vendor's name, home page and download site, fixed at build time.
QString StelvaneCompanyName();
QString StelvaneHomePage();
QString StelvaneDownloadSite();

// Starts the check against the running executable's file version. Silent shows
// nothing unless a newer version is found.
void CheckForUpdates(bool silent, const TUpdateInfo &info);

} // namespace Stelvane
