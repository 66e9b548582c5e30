#include "System/Platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Jorv::System {

// The Linux stand-ins for the Windows special folders:
// - per-user application data is the XDG data home: $XDG_DATA_HOME, or
//   $HOME/.local/share when that is unset, empty or relative (the XDG rules ignore
//   relative paths); a relative or missing HOME leaves it undetermined rather than
//   letting the data folder depend on the current directory;
// - shared application data is the installation's read-only share folder, found
//   beside the executable's bin folder: <exe dir>/../share.

QString RunningExecutablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString WithTrailingDelimiter(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

TSpecialFolders::TSpecialFolders(const QString &executablePath, const QString &homeFolder,
                                 const QString &xdgDataHome)
    : m_executablePath(executablePath)
    , m_homeFolder(homeFolder)
    , m_xdgDataHome(xdgDataHome)
{}

TSpecialFolders TSpecialFolders::OfProcess()
{
    return TSpecialFolders(RunningExecutablePath(), qEnvironmentVariable("HOME"),
                           qEnvironmentVariable("XDG_DATA_HOME"));
}

QString TSpecialFolders::ExecutableFolder() const
{
    if (m_executablePath.isEmpty())
        return {};
    return WithTrailingDelimiter(QFileInfo(m_executablePath).absolutePath());
}

QString TSpecialFolders::ExecutableIniFile() const
{
    if (m_executablePath.isEmpty())
        return {};
    return m_executablePath + QStringLiteral(".ini");
}

QString TSpecialFolders::UserData() const
{
    if (QDir::isAbsolutePath(m_xdgDataHome))
        return QDir::cleanPath(m_xdgDataHome);
    if (QDir::isAbsolutePath(m_homeFolder))
        return QDir::cleanPath(m_homeFolder + QStringLiteral("/.local/share"));
    return {};
}

QString TSpecialFolders::CommonData() const
{
    const QString folder = ExecutableFolder();
    if (folder.isEmpty())
        return {};
    return QDir::cleanPath(folder + QStringLiteral("../share"));
}

} // namespace Jorv::System
