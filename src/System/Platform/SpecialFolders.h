#pragma once

#include <QString>

namespace Jorv::System {

// The path of the running executable, with links resolved.
QString RunningExecutablePath();

// The folder with one "/" at its end; an empty folder stays empty.
QString WithTrailingDelimiter(const QString &folder);

// Where the platform keeps per-user and shared application data, and where the
// executable lies, computed from the inputs given: the running process's, or chosen
// ones so that tests can point everything at a temporary folder.
class TSpecialFolders
{
public:
    TSpecialFolders(const QString &executablePath, const QString &homeFolder,
                    const QString &xdgDataHome);
    static TSpecialFolders OfProcess();

    const QString &ExecutablePath() const { return m_executablePath; }
    // With a trailing "/"; empty when the executable's path is unknown.
    QString ExecutableFolder() const;
    // The executable's path followed by ".ini"; empty when the path is unknown.
    QString ExecutableIniFile() const;

    // Without a trailing "/"; empty when it cannot be determined.
    QString UserData() const;
    QString CommonData() const;

private:
    QString m_executablePath;
    QString m_homeFolder;
    QString m_xdgDataHome;
};

} // namespace Jorv::System
