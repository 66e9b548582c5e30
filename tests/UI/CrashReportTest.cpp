/*
 * Hands exceptions to the process-wide crash reporter and checks both the report it returns and
 * the file it writes or leaves out. Each test first sets a file name in its own temporary folder
 * and a handler, which may edit the report and decides through its bool argument whether the file
 * is written.
 */
#include "UI/CrashReport.h"

#include "System/Platform/Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

using namespace Jorv::UI;

namespace {

// A report names the exception by the program's class name and its message, and goes
// to the report file only when the handler lets it.
class CrashReportTest : public testing::Test
{
protected:
    // The reporter is one shared instance, so without this reset the next user would inherit the
    // test's handler and a file path inside a folder that is deleted with the fixture.
    void TearDown() override
    {
        TCrashReporter::Instance().SetHandler({});
        TCrashReporter::Instance().SetReportFileName(QString());
    }
    QTemporaryDir folder;
};

TEST_F(CrashReportTest, NamesTheExceptionAndTheUserAndWritesWhatTheHandlerLeaves)
{
    TCrashReporter &reporter = TCrashReporter::Instance();
    const QString file = folder.filePath(QStringLiteral("run.bugreport.txt"));
    reporter.SetReportFileName(file);
    reporter.SetHandler([](TCrashReport &report, bool &write) {
        // The handler runs before the file is written, so a field removed here is missing from the
        // returned report and from the text on disk.
        report.RemoveField(QStringLiteral("computer name"));
        write = true;
    });

    const TCrashReport report = reporter.HandleException(
        std::make_exception_ptr(Jorv::System::EConvertError(QStringLiteral("bad state"))));

    EXPECT_EQ(report.ExceptionClass, QStringLiteral("EConvertError"));
    EXPECT_EQ(report.ExceptionMessage, QStringLiteral("bad state"));
    EXPECT_TRUE(report.HasField(QStringLiteral("user name")));
    EXPECT_FALSE(report.HasField(QStringLiteral("Computer Name")));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("exception message: bad state")));
    EXPECT_FALSE(text.contains(QStringLiteral("computer name")));
}

TEST_F(CrashReportTest, AHandlerThatSaysNoKeepsTheFileAway)
{
    TCrashReporter &reporter = TCrashReporter::Instance();
    const QString file = folder.filePath(QStringLiteral("run.bugreport.txt"));
    reporter.SetReportFileName(file);
    reporter.SetHandler([](TCrashReport &, bool &write) { write = false; });

    reporter.HandleException(std::make_exception_ptr(std::runtime_error("disk full")));

    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
