#include "System/StelvaneFolders.h"

#include "System/Platform/Exception.h"
#include "System/Platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace Jorv::System {

// The product's side of the folder service: its sub-folder below the special folders
// and its portable mode.
//
// Portable mode is switched on by the INI file beside the executable (its path with
// ".ini" appended), section "Settings", key "Portable", any integer but 0. The flag is
// read once, when the folders are set up, so an INI file changed while the program
// runs takes effect at the next start.
//
// The settings migration offers the settings folder of the previous major version
// when the current one has none yet, and copies its files over.

namespace {

// Functions rather than constants, so that they are safe to use during static set-up.
QString AppDir()
{
    return QStringLiteral("Stelvane/Orlith 6 - 64bit/");
}

// The 64-bit edition first: it is the one to offer when both left settings.
QStringList PreviousAppDirs()
{
    return {QStringLiteral("Stelvane/Orlith 5 - 64bit/"),
            QStringLiteral("Stelvane/Orlith 5 - 32bit/")};
}

QString StelvaneSettingsSubFolder()
{
    return QStringLiteral("Settings/");
}

QString SettingsFileName()
{
    return QStringLiteral("Settings.json");
}

std::filesystem::path FileSystemPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

struct ProcessState
{
    std::once_flag setUp;
    bool portable = false;
    std::shared_ptr<TStelvaneAppFolders> folders;
};

ProcessState &StelvaneProcess()
{
    static ProcessState state;
    return state;
}

const TStelvaneAppFolders &StelvaneProcessFolders()
{
    SetUpStelvaneFolders();
    return *StelvaneProcess().folders;
}

QString SettingsFolderOf(const TStelvaneAppFolders &folders)
{
    return WithTrailingDelimiter(folders.GetUserDataPath()) + StelvaneSettingsSubFolder();
}

} // namespace

TStelvaneAppFolders::TStelvaneAppFolders(bool portable)
    : m_portable(portable)
{}

TStelvaneAppFolders::TStelvaneAppFolders(bool portable, const TSpecialFolders &specialFolders)
    : TAppFolders(specialFolders)
    , m_portable(portable)
{}

bool TStelvaneAppFolders::IsPortable() const
{
    return m_portable;
}

QString TStelvaneAppFolders::GetAppDir() const
{
    return AppDir();
}

bool ReadPortableFlag(const TSpecialFolders &specialFolders)
{
    const QString iniFile = specialFolders.ExecutableIniFile();
    if (iniFile.isEmpty())
        return false;
    return TIniFile(iniFile).ReadInteger(QStringLiteral("Settings"),
                                         QStringLiteral("Portable"), 0)
           != 0;
}

void SetUpStelvaneFolders()
{
    ProcessState &state = StelvaneProcess();
    std::call_once(state.setUp, [&state] {
        state.portable = ReadPortableFlag(TSpecialFolders::OfProcess());
        state.folders = std::make_shared<TStelvaneAppFolders>(state.portable);
        SetAppFolders(state.folders);
    });
}

bool IsPortableMode()
{
    SetUpStelvaneFolders();
    return StelvaneProcess().portable;
}

QString GetUserDataFolder()
{
    return StelvaneProcessFolders().GetUserDataPath();
}

QString GetCommonDataFolder()
{
    return StelvaneProcessFolders().GetCommonDataPath();
}

TSettingsMigration::TSettingsMigration(const TStelvaneAppFolders &folders)
    : m_folders(folders)
{}

QString TSettingsMigration::FindPreviousSettingsFolder() const
{
    if (m_folders.IsPortable())
        return {};
    const QString userData = m_folders.SpecialFolders().UserData();
    if (userData.isEmpty())
        return {};
    for (const QString &previousAppDir : PreviousAppDirs()) {
        const QString folder = WithTrailingDelimiter(userData) + previousAppDir
                               + StelvaneSettingsSubFolder();
        if (QFileInfo(folder + SettingsFileName()).isFile())
            return folder;
    }
    return {};
}

QString TSettingsMigration::FindSettingsToMigrate() const
{
    if (m_folders.IsPortable())
        return {};
    if (QFileInfo(SettingsFolderOf(m_folders) + SettingsFileName()).isFile())
        return {};
    return FindPreviousSettingsFolder();
}

void TSettingsMigration::MigrateSettingsFolder(const QString &oldFolder) const
{
    const QString target = SettingsFolderOf(m_folders);
    QDir().mkpath(target);
    const QDir source(oldFolder);
    if (oldFolder.isEmpty() || !source.exists())
        return;

    // std::filesystem replaces an existing file in one step, as the platform's copy
    // does, and reports the system's reason when it cannot.
    const QStringList files = source.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : files) {
        std::error_code error;
        std::filesystem::copy_file(FileSystemPath(source.filePath(name)),
                                   FileSystemPath(target + name),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            throw EInOutError(QString::fromStdString(error.message()));
    }
}

QString FindPreviousSettingsFolder()
{
    return TSettingsMigration(StelvaneProcessFolders()).FindPreviousSettingsFolder();
}

QString FindSettingsToMigrate()
{
    return TSettingsMigration(StelvaneProcessFolders()).FindSettingsToMigrate();
}

void MigrateSettingsFolder(const QString &oldFolder)
{
    TSettingsMigration(StelvaneProcessFolders()).MigrateSettingsFolder(oldFolder);
}

} // namespace Jorv::System
