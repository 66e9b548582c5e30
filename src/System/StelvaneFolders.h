#pragma once

#include "System/AppFolders.h"

#include <QString>

namespace Jorv::System {

class TStelvaneAppFolders : public TAppFolders
{
public:
    // Follows the running process.
    explicit TStelvaneAppFolders(bool portable);
    TStelvaneAppFolders(bool portable, const TSpecialFolders &specialFolders);

    bool IsPortable() const override;
    QString GetAppDir() const override;

private:
    bool m_portable;
};

// Whether the INI file beside the executable switches portable mode on.
bool ReadPortableFlag(const TSpecialFolders &specialFolders);

// Settles portable mode once and installs TStelvaneAppFolders as AppFolders. Runs
// by itself on first use of anything below; the program calls it first thing.
void SetUpStelvaneFolders();
bool IsPortableMode();
QString GetUserDataFolder();
QString GetCommonDataFolder();

// The import of the previous major version's settings.
class TSettingsMigration
{
public:
    explicit TSettingsMigration(const TStelvaneAppFolders &folders);

    QString FindPreviousSettingsFolder() const;
    QString FindSettingsToMigrate() const;
    // Raises EInOutError on the first file that cannot be copied.
    void MigrateSettingsFolder(const QString &oldFolder) const;

private:
    const TStelvaneAppFolders &m_folders; // Not owned.
};

// The same, for the running program.
QString FindPreviousSettingsFolder();
QString FindSettingsToMigrate();
void MigrateSettingsFolder(const QString &oldFolder);

} // namespace Jorv::System
