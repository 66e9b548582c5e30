#include "Common/UpdateCheck.h"

#include "System/Logging.h"

namespace Stelvane {

QString StelvaneCompanyName()
{
    return QStringLiteral("Stelvane");
}

QString StelvaneHomePage()
{
    return QStringLiteral("https://stelvane.org");
}

QString StelvaneDownloadSite()
{
    return QStringLiteral("https://download.stelvane.org");
}

void CheckForUpdates(bool silent, const TUpdateInfo &info)
{
    Jorv::System::TLogging::Log(QStringLiteral("Update check requested (%1): %2")
                                    .arg(silent ? QStringLiteral("silent") : QStringLiteral("asked"),
                                         info.UrlVersion));
}

} // namespace Stelvane
