#include "System/Platform/VersionResource.h"

#include "System/Platform/SpecialFolders.h"

#include <QFileInfo>

namespace Jorv::System {

// Linux executables carry no version resource. The stand-in gives the program's own
// executable the resource it would carry on Windows, from the version that the build
// stamps in, and every other file none. Four fields, as a Windows file version has.

#ifndef STELVANE_FILE_VERSION
#error "STELVANE_FILE_VERSION must be defined by the build"
#endif
#ifndef STELVANE_PRODUCT_NAME
#error "STELVANE_PRODUCT_NAME must be defined by the build"
#endif

namespace {

bool IsRunningExecutable(const QString &fileName)
{
    const QString file = QFileInfo(fileName).canonicalFilePath();
    return !file.isEmpty() && file == QFileInfo(RunningExecutablePath()).canonicalFilePath();
}

TVersionResource ProgramResource()
{
    TVersionResource resource;
    // The resource's translation is US English, Unicode (040904B0).
    resource.Language = QStringLiteral("English (United States)");
    resource.Strings.insert(QStringLiteral("FileVersion"), QStringLiteral(STELVANE_FILE_VERSION));
    resource.Strings.insert(QStringLiteral("ProductVersion"),
                            QStringLiteral(STELVANE_FILE_VERSION));
    resource.Strings.insert(QStringLiteral("ProductName"), QStringLiteral(STELVANE_PRODUCT_NAME));
    return resource;
}

} // namespace

std::optional<TVersionResource> ReadVersionResource(const QString &fileName)
{
    if (!IsRunningExecutable(fileName))
        return std::nullopt;
    return ProgramResource();
}

} // namespace Jorv::System
