#include "Common/DataWindows.h"

#include "System/Platform/Exception.h"

#include <QCoreApplication>

namespace Stelvane {

TDataWindows &DataWindows()
{
    static TDataWindows windows;
    return windows;
}

void DataWindowMissing(const char *Window)
{
    throw Jorv::System::Exception(QCoreApplication::translate("Stelvane", "The %1 is not available in this build yet.")
                                      .arg(QCoreApplication::translate("Stelvane", Window)));
}

} // namespace Stelvane
