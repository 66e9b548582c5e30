/*
 * Checks where the program keeps its user and common data, and how settings of the previous
 * version are found and copied. Each test works in a temporary PortableInstallation. Most build
 * the folder objects directly from its paths: the portable flag decides the folders, and the
 * migration takes its target from them. The process tests instead run a helper program copied into
 * the installation and read the folders it prints.
 */
#include "BuildTree.h"
#include "System/Platform/Exception.h"
#include "System/StelvaneFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Jorv::System;

namespace {

// Relative and with a closing slash, so it can be appended to a data folder and compared with the
// paths returned, which end in a slash too.
const QString ProductFolder = QStringLiteral("Stelvane/Orlith 6 - 64bit/");

// Creates the missing parent folders first. A failed ASSERT leaves only this helper, and the
// calling test goes on. The content is on disk once the function returns, because the QFile closes
// itself.
void WriteFile(const QString &fileName, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
    file.write(content);
}

// A file that cannot be opened reads as empty, so a missing file still fails a comparison with
// non-empty content.
QByteArray ReadFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A temporary installation: bin/stelvane (not created unless a test copies one in),
// its INI file beside it, and a home folder.
class PortableInstallation
{
public:
    PortableInstallation()
        : Root(WithTrailingDelimiter(m_dir.path()))
        , Bin(Root + QStringLiteral("bin/"))
        , Executable(Bin + QStringLiteral("stelvane"))
        , Home(Root + QStringLiteral("home"))
    {
        // Only bin is created. The home and share folders stay absent, so a test can tell whether
        // asking for a path created them.
        QDir().mkpath(Bin);
    }

    TSpecialFolders Special() const { return TSpecialFolders(Executable, Home, QString()); }
    TStelvaneAppFolders Folders(bool portable) const
    {
        return TStelvaneAppFolders(portable, Special());
    }
    // With the root "/tmp/x/" the user folder lies under "/tmp/x/home/.local/share/" and the
    // common folder under "/tmp/x/share/", which is beside bin and not inside it.
    QString UserFolder() const { return Home + QStringLiteral("/.local/share/") + ProductFolder; }
    QString CommonFolder() const { return Root + QStringLiteral("share/") + ProductFolder; }
    // The edition is "64bit" or "32bit". Unlike UserFolder(), the result already includes the
    // "Settings/" level.
    QString PreviousSettings(const char *edition) const
    {
        return Home + QStringLiteral("/.local/share/Stelvane/Orlith 5 - %1/Settings/")
                          .arg(QString::fromUtf8(edition));
    }

private:
    QTemporaryDir m_dir; // First: the paths below are made from it.

public:
    const QString Root;
    const QString Bin;
    const QString Executable;
    const QString Home;
};

struct PortableCase
{
    const char *name;
    // Without a value no INI file is written at all, which is a different case from a file that
    // lacks the key.
    std::optional<QByteArray> ini;
    bool portable;
};

class PortableSwitchTest : public testing::TestWithParam<PortableCase>
{};

TEST_P(PortableSwitchTest, OnlyANonZeroIntegerMakesBothFoldersTheExecutablesFolder)
{
    const PortableCase &c = GetParam();
    PortableInstallation install;
    if (c.ini)
        WriteFile(install.Executable + QStringLiteral(".ini"), *c.ini);

    // The flag is read first and then handed to the folders, in two separate steps, so the test
    // can check the parsing apart from its effect on the paths.
    const bool portable = ReadPortableFlag(install.Special());
    EXPECT_EQ(portable, c.portable);
    const TStelvaneAppFolders folders = install.Folders(portable);
    if (c.portable) {
        EXPECT_EQ(folders.GetUserDataPath(), install.Bin);
        EXPECT_EQ(folders.GetCommonDataPath(), install.Bin);
    } else {
        EXPECT_EQ(folders.GetUserDataPath(), install.UserFolder());
        EXPECT_EQ(folders.GetCommonDataPath(), install.CommonFolder());
    }
    // Asking never creates a folder.
    EXPECT_FALSE(QFileInfo::exists(install.Home));
    EXPECT_FALSE(QFileInfo::exists(install.Root + QStringLiteral("share")));
}

// "yes" is no integer and counts as off, while "0x10" is read as hexadecimal 16 and counts as on.
// Section and key are matched without regard to case, but the key counts only in its own section.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortableSwitchTest,
    testing::Values(PortableCase{"One", "[Settings]\nPortable=1\n", true},
                    PortableCase{"Zero", "[Settings]\nPortable=0\n", false},
                    PortableCase{"Yes", "[Settings]\nPortable=yes\n", false},
                    PortableCase{"NoIniFile", std::nullopt, false},
                    PortableCase{"Hexadecimal", "[Settings]\nPortable=0x10\n", true},
                    PortableCase{"NamesInOtherCase", "[SETTINGS]\nportable=1\n", true},
                    PortableCase{"OtherSection", "[Debug]\nPortable=1\n", false},
                    PortableCase{"MissingKey", "[Settings]\nLevel=1\n", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The process-wide service, seen from a real program copied beside an INI file.
QMap<QString, QString> RunPrintAppFolders(const PortableInstallation &install)
{
    // QFile::copy refuses to overwrite an existing file, so an earlier copy has to go first.
    QFile::remove(install.Executable);
    EXPECT_TRUE(QFile::copy(BuildTreePath(PRINT_APP_FOLDERS_PATH), install.Executable));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), install.Home);
    // An inherited XDG_DATA_HOME would take precedence over the default below HOME, and the
    // program would then report a folder outside the temporary installation.
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    process.setProcessEnvironment(environment);
    process.start(install.Executable, {});
    // Waits up to one minute. The checks here do not stop the test, so a program that fails to
    // start shows up again as missing values in the map.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QMap<QString, QString> values;
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        // Splits at the first equals sign only, so a path may contain others: "user=/a=b" gives
        // the key "user" and the value "/a=b".
        const qsizetype equals = line.indexOf(u'=');
        values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

TEST(StelvaneFoldersProcessTest, PortableProgramKeepsItsDataBesideItself)
{
    PortableInstallation install;
    // The lines end with CR LF here, while the table above uses LF alone; the switch has to be
    // recognised with both.
    WriteFile(install.Executable + QStringLiteral(".ini"), "[Settings]\r\nPortable=1\r\n");
    const QMap<QString, QString> folders = RunPrintAppFolders(install);
    EXPECT_EQ(folders.value(QStringLiteral("portable")), QStringLiteral("1"));
    for (const char *name : {"user", "common", "userFolder", "commonFolder"})
        EXPECT_EQ(folders.value(QString::fromUtf8(name)), install.Bin) << name;
}

TEST(StelvaneFoldersProcessTest, InstalledProgramUsesTheDataHomeAndTheShareFolder)
{
    PortableInstallation install;
    // No INI file has been written, so the program has to fall back to its installed layout.
    const QMap<QString, QString> folders = RunPrintAppFolders(install);
    EXPECT_EQ(folders.value(QStringLiteral("portable")), QStringLiteral("0"));
    EXPECT_EQ(folders.value(QStringLiteral("user")), install.UserFolder());
    EXPECT_EQ(folders.value(QStringLiteral("userFolder")), install.UserFolder());
    EXPECT_EQ(folders.value(QStringLiteral("common")), install.CommonFolder());
    EXPECT_EQ(folders.value(QStringLiteral("commonFolder")), install.CommonFolder());
}

struct OfferCase
{
    const char *name;
    bool portable;
    // These two say which editions of the previous version left a settings file; both can be set,
    // to test which one is preferred.
    bool previous64;
    bool previous32;
    // Whether this version already has a settings file of its own, which rules out an offer.
    bool current;
    const char *offered; // the edition offered, or null
};

class SettingsOfferTest : public testing::TestWithParam<OfferCase>
{};

TEST_P(SettingsOfferTest, OffersThePreviousVersionOnlyWhenThereIsNothingNewer)
{
    const OfferCase &c = GetParam();
    PortableInstallation install;
    if (c.previous64)
        WriteFile(install.PreviousSettings("64bit") + QStringLiteral("Settings.json"), "{}");
    if (c.previous32)
        WriteFile(install.PreviousSettings("32bit") + QStringLiteral("Settings.json"), "{}");
    if (c.current)
        WriteFile(install.UserFolder() + QStringLiteral("Settings/Settings.json"), "{}");

    const TStelvaneAppFolders folders = install.Folders(c.portable);
    const TSettingsMigration migration(folders);
    // An offer is the full path of the old settings folder with its closing slash; no offer is an
    // empty string.
    EXPECT_EQ(migration.FindSettingsToMigrate(),
              c.offered ? install.PreviousSettings(c.offered) : QString());
}

// The 64-bit edition wins when both exist. "CurrentPresent" and "Portable" have both old editions
// in place as well, so the empty result there comes from the current settings or the portable mode
// and not from a lack of candidates.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsOfferTest,
    testing::Values(OfferCase{"Nothing", false, false, false, false, nullptr},
                    OfferCase{"Only64", false, true, false, false, "64bit"},
                    OfferCase{"Only32", false, false, true, false, "32bit"},
                    OfferCase{"Both64First", false, true, true, false, "64bit"},
                    OfferCase{"CurrentPresent", false, true, true, true, nullptr},
                    OfferCase{"Portable", true, true, true, false, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsMigrationTest, PreviousSettingsFolderNeedsASettingsFile)
{
    PortableInstallation install;
    // Creates a folder with the name of the settings file. A check for mere existence would accept
    // it, but a real file is required.
    QDir().mkpath(install.PreviousSettings("64bit") + QStringLiteral("Settings.json"));
    // Another file in the old folder is no substitute for Settings.json either.
    WriteFile(install.PreviousSettings("64bit") + QStringLiteral("Other.json"), "{}");
    const TStelvaneAppFolders folders = install.Folders(false);
    EXPECT_EQ(TSettingsMigration(folders).FindPreviousSettingsFolder(), QString());
}

TEST(SettingsMigrationTest, CopiesTheOldFilesOverTheCurrentOnesButNoSubFolders)
{
    PortableInstallation install;
    const QString old = install.PreviousSettings("64bit");
    WriteFile(old + QStringLiteral("Settings.json"), "old settings");
    WriteFile(old + QStringLiteral("Query_1.sql"), "select 1");
    // A file one level down, with the same name as one above it: it must neither be copied into a
    // Backup folder nor replace the "old settings" content.
    WriteFile(old + QStringLiteral("Backup/Settings.json"), "nested");
    const QString target = install.UserFolder() + QStringLiteral("Settings/");
    WriteFile(target + QStringLiteral("Settings.json"), "current settings");
    // Has no counterpart in the old folder, so its survival shows that the target is merged into
    // and not emptied first.
    WriteFile(target + QStringLiteral("Keep.txt"), "kept");

    const TStelvaneAppFolders folders = install.Folders(false);
    TSettingsMigration(folders).MigrateSettingsFolder(old);

    EXPECT_EQ(ReadFile(target + QStringLiteral("Settings.json")), "old settings");
    EXPECT_EQ(ReadFile(target + QStringLiteral("Query_1.sql")), "select 1");
    EXPECT_EQ(ReadFile(target + QStringLiteral("Keep.txt")), "kept");
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("Backup")));
}

TEST(SettingsMigrationTest, MissingOldFolderStillCreatesTheTarget)
{
    PortableInstallation install;
    const TStelvaneAppFolders folders = install.Folders(false);
    // The old folder was never created. That is not an error: the call returns normally and leaves
    // an empty settings folder.
    TSettingsMigration(folders).MigrateSettingsFolder(install.PreviousSettings("64bit"));
    const QDir target(install.UserFolder() + QStringLiteral("Settings"));
    EXPECT_TRUE(target.exists());
    EXPECT_TRUE(target.isEmpty());
}

// The files are taken in the order a, b, c, and the copy of b.json fails. The exception ends the
// run there: a.json, already copied, stays in the target without being rolled back, and c.json is
// never reached.
TEST(SettingsMigrationTest, FailedCopyRaisesAndStopsTheRest)
{
    PortableInstallation install;
    const QString old = install.PreviousSettings("64bit");
    WriteFile(old + QStringLiteral("a.json"), "a");
    WriteFile(old + QStringLiteral("b.json"), "b");
    WriteFile(old + QStringLiteral("c.json"), "c");
    // A folder in the way of b.json cannot be replaced by a file.
    const QString target = install.UserFolder() + QStringLiteral("Settings/");
    QDir().mkpath(target + QStringLiteral("b.json"));

    const TStelvaneAppFolders folders = install.Folders(false);
    try {
        TSettingsMigration(folders).MigrateSettingsFolder(old);
        FAIL() << "the copy over a folder should have failed";
    } catch (const EInOutError &error) {
        EXPECT_FALSE(error.Message().isEmpty());
    }
    EXPECT_EQ(ReadFile(target + QStringLiteral("a.json")), "a");
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("c.json")));
}

} // namespace
