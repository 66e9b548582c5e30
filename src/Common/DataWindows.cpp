#include "Common/DataWindows.h"

#include "System/Platform/Exception.h"

#include <QString>

namespace Stelvane {

TDataWindows &DataWindows()
{
    static TDataWindows windows;
    return windows;
}

// The program fills every slot at start; an empty one is a programming error.
void DataWindowMissing(const char *Window)
{
    throw Jorv::System::EAssertionFailed(QStringLiteral("No %1 was registered at start").arg(QLatin1StringView(Window)));
}

} // namespace Stelvane
