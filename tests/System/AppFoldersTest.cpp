/*
 * Checks how folder paths follow from three given strings: the executable's path, the home folder
 * and the XDG data folder. TSpecialFolders turns them into single folders, empty when
 * undetermined; TAppFolders builds on it the paths that end in a slash and replaces an unknown
 * user folder. Passing the strings in keeps these cases independent of the machine, while the last
 * test asks the process-wide service.
 */
#include "System/AppFolders.h"

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

const QString Executable = QStringLiteral("/opt/stelvane/bin/stelvane");

struct UserDataCase
{
    const char *name;
    const char *home;
    const char *xdgDataHome;
    const char *expected;
};

class SpecialFoldersUserDataTest : public testing::TestWithParam<UserDataCase>
{};

TEST_P(SpecialFoldersUserDataTest, FollowsTheXdgRules)
{
    const UserDataCase &c = GetParam();
    const TSpecialFolders folders(Executable, QString::fromUtf8(c.home),
                                  QString::fromUtf8(c.xdgDataHome));
    EXPECT_EQ(folders.UserData(), QString::fromUtf8(c.expected));
}

// A closing slash is dropped from either variable, and a relative path counts as not set: "data"
// falls back to the home folder, while a home of "ann" leaves nothing to fall back to, so the
// answer is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialFoldersUserDataTest,
    testing::Values(
        UserDataCase{"HomeOnly", "/home/ann", "", "/home/ann/.local/share"},
        UserDataCase{"HomeWithSlash", "/home/ann/", "", "/home/ann/.local/share"},
        UserDataCase{"XdgDataHomeWins", "/home/ann", "/data/ann/", "/data/ann"},
        UserDataCase{"RelativeXdgDataHomeIgnored", "/home/ann", "data", "/home/ann/.local/share"},
        UserDataCase{"RelativeHomeUnknown", "ann", "", ""},
        UserDataCase{"NoHomeUnknown", "", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SpecialFoldersTest, ExecutableFoldersAndTheInstalledShareFolder)
{
    const TSpecialFolders folders(Executable, QStringLiteral("/home/ann"), QString());
    EXPECT_EQ(folders.ExecutableFolder(), QStringLiteral("/opt/stelvane/bin/"));
    EXPECT_EQ(folders.ExecutableIniFile(), QStringLiteral("/opt/stelvane/bin/stelvane.ini"));
    // The share folder lies beside the executable's folder, not in it, and comes without a closing
    // slash.
    EXPECT_EQ(folders.CommonData(), QStringLiteral("/opt/stelvane/share"));

    // The braces matter: with parentheses this line would declare a function.
    const TSpecialFolders unknown{QString(), QString(), QString()};
    EXPECT_EQ(unknown.ExecutableFolder(), QString());
    EXPECT_EQ(unknown.ExecutableIniFile(), QString());
    EXPECT_EQ(unknown.CommonData(), QString());
}

TEST(AppFoldersTest, GeneralClassHasNoSubFolderAndIsNeverPortable)
{
    const TAppFolders folders(TSpecialFolders(Executable, QStringLiteral("/home/ann"), QString()));
    EXPECT_FALSE(folders.IsPortable());
    EXPECT_EQ(folders.GetAppDir(), QString());
    EXPECT_EQ(folders.GetUserDataPath(), QStringLiteral("/home/ann/.local/share/"));
    EXPECT_EQ(folders.GetCommonDataPath(), QStringLiteral("/opt/stelvane/share/"));
}

TEST(AppFoldersTest, UndeterminedUserFolderFallsBackToTheExecutablesFolder)
{
    const TAppFolders folders(TSpecialFolders(Executable, QString(), QString()));
    EXPECT_EQ(folders.GetUserDataPath(), QStringLiteral("/opt/stelvane/bin/"));
    EXPECT_EQ(folders.GetCommonDataPath(), QStringLiteral("/opt/stelvane/share/"));
}

TEST(AppFoldersTest, ProcessWideServiceFollowsTheRunningExecutable)
{
    const std::shared_ptr<IAppFolders> folders = AppFolders();
    ASSERT_NE(folders, nullptr);
    // The real environment decides these paths, so only their closing slash can be checked.
    EXPECT_TRUE(folders->GetCommonDataPath().endsWith(u'/'));
    EXPECT_TRUE(folders->GetUserDataPath().endsWith(u'/'));
    // Compares the pointers: both calls must answer the same object.
    EXPECT_EQ(AppFolders(), folders);
}

} // namespace
