/*
 * Tests how the debug level is stored in debug.ini and how a crash report's file name is derived
 * from the log's. The fixture swaps the global folder service for one on a temporary folder and
 * puts the old one back afterwards, so the tests touch no real settings.
 */
#include "QtPrinters.h"

#include "DiagnosticsTestSupport.h"

#include "System/AppFolders.h"
#include "System/DebugSwitches.h"

#include <gtest/gtest.h>

using namespace Jorv::System;
using namespace DiagnosticsTest;

namespace {

// The folder service pointed at a temporary data home for the test's duration.
class DebugLevelSettingTest : public testing::Test
{
protected:
    DebugLevelSettingTest()
    {
        SetAppFolders(std::make_shared<TAppFolders>(
            TSpecialFolders(m_dir.filePath(QStringLiteral("bin/stelvane")), QString(), m_dir.path())));
    }
    ~DebugLevelSettingTest() override { SetAppFolders(m_previous); }

    QString IniFile() const { return m_dir.path() + QStringLiteral("/Settings/debug.ini"); }

    QTemporaryDir m_dir;
    // Initialised before the constructor's body runs, so it holds the service that was in place
    // before the swap.
    std::shared_ptr<IAppFolders> m_previous = AppFolders();
};

TEST_F(DebugLevelSettingTest, StoredLevelIsReadBackAndTheRestOfTheFileKept)
{
    EXPECT_EQ(GetDebugIniFileName(), IniFile());
    EXPECT_EQ(ReadDebugLevelSetting(), dlLogging);

    ASSERT_TRUE(WriteDebugLevelSetting(dlOff));
    EXPECT_EQ(ReadDebugLevelSetting(), dlOff);

    // Section and key are found without regard to case. Only the line "level = 1" is rewritten, as
    // "Level=2"; the Level under [Other] and the comment stay.
    WriteBytes(IniFile(), "; kept\r\n[Other]\r\nLevel=7\r\n\r\n[debug]\r\nlevel = 1\r\nName=x\r\n");
    ASSERT_TRUE(WriteDebugLevelSetting(dlDeep));
    EXPECT_EQ(ReadDebugLevelSetting(), dlDeep);
    EXPECT_EQ(ReadBytes(IniFile()),
              QByteArray("; kept\r\n[Other]\r\nLevel=7\r\n\r\n[debug]\r\nLevel=2\r\nName=x\r\n"));
}

TEST_F(DebugLevelSettingTest, UnwritableSettingsFolderAnswersFalse)
{
    // A plain file named Settings keeps the folder from being created, so writing fails and
    // reading falls back to dlLogging.
    WriteBytes(m_dir.filePath(QStringLiteral("Settings")), "a file where the folder belongs");
    EXPECT_FALSE(WriteDebugLevelSetting(dlDeep));
    EXPECT_EQ(ReadDebugLevelSetting(), dlLogging);
}

TEST(CrashReportFileNameTest, ReplacesTheLogsExtension)
{
    // In "/d.x/run" the dot belongs to the folder, so nothing is cut off.
    const std::pair<const char *, const char *> cases[] = {
        {"/d/2026-03-01_142530_p4812.log", "/d/2026-03-01_142530_p4812.bugreport.txt"},
        {"/d.x/run", "/d.x/run.bugreport.txt"},
        {"/d/run.LOG", "/d/run.bugreport.txt"},
    };
    for (const auto &[log, report] : cases)
        EXPECT_EQ(CrashReportFileName(QString::fromUtf8(log)), QString::fromUtf8(report)) << log;
}

} // namespace
