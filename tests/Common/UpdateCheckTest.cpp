// The version check: the comparison of version texts, the outcome for manual and silent
// checks, whole checks on their worker thread against a real HTTPS server, and a silent
// check under strace -f, whose log and the server's say that it asked nothing.

#include "Common/MainViewModel.h"
#include "Common/UpdateCheck.h"
#include "Common/WebWindows.h"
#include "Controls/MessageDlg.h"
#include "System/WebUpdateTools.h"

#include "HttpsTestServer.h"
#include "MessageAnswers.h"
#include "TestEventLoop.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Stelvane;
using namespace Qt::StringLiterals;

namespace {

// Records the update windows offered instead of showing them.
class TOfferedWindows
{
public:
    // Swaps the function that opens the update window for one that only takes notes. The slot is
    // shared by the process and the new function keeps this pointer, so the object must outlive
    // each check that may offer a window.
    TOfferedWindows()
    {
        FSaved = WebWindows().ShowUpdateWindow;
        WebWindows().ShowUpdateWindow = [this](const TUpdateInfo &, const QString &OldVersion, const QString &NewVersion) {
            Offered << OldVersion + u" -> "_s + NewVersion;
            OnMainThread = QThread::currentThread() == qApp->thread();
            if (WhileOpen)
                WhileOpen();
        };
    }
    ~TOfferedWindows() { WebWindows().ShowUpdateWindow = FSaved; }
    QStringList Offered;
    bool OnMainThread = false;
    std::function<void()> WhileOpen;

private:
    std::function<void(const TUpdateInfo &, const QString &, const QString &)> FSaved;
};

// Only the download addresses depend on site. The home page is fixed, because the message for an
// unreachable server names it, and the expected text then stays the same whatever port the server
// gets.
TUpdateInfo Info(const QString &site)
{
    TUpdateInfo info;
    info.CompanyName = u"Stelvane"_s;
    info.ProductName = u"Stelvane Orlith (x64)"_s;
    info.UrlHomePage = u"https://home.example"_s;
    info.UrlVersion = site + u"/v6/version.txt"_s;
    info.UrlInstaller = site + u"/v6/StelvaneOrlSetup64.AppImage"_s;
    info.UrlMD5 = info.UrlInstaller + u".md5"_s;
    return info;
}

// Sign is the expected sign of installed against server: -1 means that the server has the newer
// version. Name becomes part of the test's name and so must be unique.
struct TCompareCase
{
    const char *Name;
    const char *Installed;
    const char *Server;
    int Sign;
};

class VersionCompare : public testing::TestWithParam<TCompareCase>
{};

TEST_P(VersionCompare, ComparesNumbersNotTexts)
{
    const int result = CompareVersions(QString::fromLatin1(GetParam().Installed), QString::fromLatin1(GetParam().Server));
    // Only the sign counts, not the size: a result of 5 becomes 1 - 0 = 1 and one of -3 becomes 0
    // - 1 = -1.
    EXPECT_EQ((result > 0) - (result < 0), GetParam().Sign);
}

// As text 6.9 would come after 6.10, but 9 is less than 10 as a number. Missing parts count as
// zero, so 7 is read as 7.0.0.0. An unreadable answer becomes version zero and does not look newer
// than the installed one. With the huge parts a plain subtraction would give 4294967295, which
// does not fit in a 32-bit int and could turn the sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionCompare,
    testing::Values(TCompareCase {"NextReleaseWithLineEnd", "6.2.17.751", "6.2.18.0\r\n", -1},
                    TCompareCase {"TwoDigitMinor", "6.9.99.999", "6.10", -1},
                    TCompareCase {"NextMajor", "6.99.99.99", "7", -1},
                    TCompareCase {"Equal", "6.2.17.751", " 6.2.17.751 ", 0},
                    TCompareCase {"FifthPartIgnored", "6.2.17.751", "6.2.17.751.9", 0},
                    TCompareCase {"UnreadableIsZero", "6.2.17.751", "<html>", 1},
                    TCompareCase {"HugePartsDoNotOverflow", "2147483647", "-2147483648", 1},
                    TCompareCase {"Older", "6.2.18.0", "6.2.17.751", 1}),
    [](const testing::TestParamInfo<TCompareCase> &info) { return std::string(info.param.Name); });

TEST(VersionText, TakesNumbersUpToTheDots)
{
    QString text = u"6.x.17"_s;
    // Each call takes the first part and its dot off the text. From 6.x.17 it returns 6 and leaves
    // x.17; the x then counts as 0 but is still removed, so the next call reaches 17 and leaves
    // nothing.
    EXPECT_EQ(TakeVersionNumber(text), 6);
    EXPECT_EQ(text, u"x.17"_s);
    EXPECT_EQ(TakeVersionNumber(text), 0);
    EXPECT_EQ(TakeVersionNumber(text), 17);
    EXPECT_EQ(text, QString());
    const TVersion version = ParseVersionText(u"\t6.2\r\n"_s);
    EXPECT_EQ(version.FValue, u"6.2"_s);
    EXPECT_EQ(version.FMajor, 6);
    EXPECT_EQ(version.FMinor, 2);
    EXPECT_EQ(version.FRelease, 0);
    EXPECT_EQ(version.FBuild, 0);
}

struct TOutcomeCase
{
    const char *Name;
    const char *Server; // empty: not reachable
    bool Silent;
    const char *Message; // empty: none
    bool Offered;
};

class VersionOutcome : public testing::TestWithParam<TOutcomeCase>
{};

TEST_P(VersionOutcome, SilentChecksSpeakOnlyOfANewerVersion)
{
    const TOutcomeCase &c = GetParam();
    TOfferedWindows windows;
    TMessageAnswers answers;
    // The outcome is shown directly, without a thread or a download. Both recorders must exist
    // before the call, since they take the place of windows that would wait for a user.
    ShowVersionCheckResult(u"6.2.17.751"_s, QString::fromLatin1(c.Server), c.Silent, Info(u"https://x"_s));
    EXPECT_EQ(answers.Shown, *c.Message ? QStringList {QString::fromLatin1(c.Message)} : QStringList());
    EXPECT_EQ(windows.Offered.size(), c.Offered ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionOutcome,
    testing::Values(
        TOutcomeCase {"NewerManual", "6.2.18.0", false, "", true},
        TOutcomeCase {"NewerSilent", "6.2.18.0", true, "", true},
        TOutcomeCase {"EqualManual", "6.2.17.751", false,
                      "You are running the most recent version of Stelvane Orlith (x64): 6.2.17.751.", false},
        TOutcomeCase {"EqualSilent", "6.2.17.751", true, "", false},
        TOutcomeCase {"UnreachableManual", "", false,
                      "Could not connect to https://home.example. Please check your Internet connection.", false},
        TOutcomeCase {"UnreachableSilent", "", true, "", false}),
    [](const testing::TestParamInfo<TOutcomeCase> &info) { return std::string(info.param.Name); });

// ---- whole checks

class VersionCheckRun : public testing::Test
{
protected:
    // One server serves the whole suite; the derived traced suite inherits this function and so
    // gets a server of its own. The certificate file has to be set before a check starts, so that
    // the download can verify this server.
    static void SetUpTestSuite()
    {
        Server = new THttpsTestServer;
        ASSERT_TRUE(Server->Running());
        Server->Put(u"v6/version.txt"_s, "6.2.18.0\n");
        Jorv::System::SetDownloadCAFile(Server->CertFile());
    }
    static void TearDownTestSuite()
    {
        Jorv::System::SetDownloadCAFile({});
        delete Server;
        Server = nullptr;
    }
    // A check still running would also make the next StartVersionCheck return false.
    void TearDown() override
    {
        // No check may outlive its test.
        EXPECT_TRUE(Jorv::System::Tests::RunEventsUntil([] { return !VersionCheckRunning(); }));
    }
    static THttpsTestServer *Server;
};

THttpsTestServer *VersionCheckRun::Server = nullptr;

TEST_F(VersionCheckRun, ANewerVersionIsOfferedOnTheMainThreadAndASecondCheckWaits)
{
    TOfferedWindows windows;
    // Starts as true, so the expectation below also proves that WhileOpen ran and was refused.
    bool secondStarted = true;
    windows.WhileOpen = [&] { secondStarted = StartVersionCheck(u"6.2.17.751"_s, Info(Server->Url({})), false); };
    SetLastUpdateCheck(QDateTime::fromSecsSinceEpoch(0));
    // One second of slack allows for a stored time cut to whole seconds: 10:00:05.7 kept as
    // 10:00:05 is still later than 10:00:04.7.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    ASSERT_TRUE(StartVersionCheck(u"6.2.17.751"_s, Info(Server->Url({})), false));
    EXPECT_TRUE(VersionCheckRunning());
    // The event loop has not turned since the first check was started, so that one is still under
    // way and a second is refused.
    EXPECT_FALSE(StartVersionCheck(u"6.2.17.751"_s, Info(Server->Url({})), true));
    ASSERT_TRUE(Jorv::System::Tests::RunEventsUntil([] { return !VersionCheckRunning(); }));

    EXPECT_EQ(windows.Offered, QStringList {u"6.2.17.751 -> 6.2.18.0"_s});
    EXPECT_TRUE(windows.OnMainThread);
    EXPECT_FALSE(secondStarted);
    EXPECT_GE(LastUpdateCheck(), before);
}

TEST_F(VersionCheckRun, AServerWithoutTheFileIsUnreachableToAManualCheck)
{
    TMessageAnswers answers;
    SetLastUpdateCheck(QDateTime::fromSecsSinceEpoch(0));
    ASSERT_TRUE(StartVersionCheck(u"6.2.17.751"_s, Info(Server->Url(u"/nothing"_s)), false));
    ASSERT_TRUE(Jorv::System::Tests::RunEventsUntil([] { return !VersionCheckRunning(); }));
    EXPECT_EQ(answers.Shown, QStringList {u"Could not connect to https://home.example. Please check your Internet connection."_s});
    // An unreachable server still counts as a check that ran.
    EXPECT_GT(LastUpdateCheck(), QDateTime::fromSecsSinceEpoch(0));
}

// ---- under a tracer

// Runs in the child that the test below starts under strace; skipped otherwise.
TEST(UpdateCheckUnderTracer, Child)
{
    const QString site = qEnvironmentVariable("STELVANE_UPDATE_CHECK_CHILD_SITE");
    if (site.isEmpty())
        GTEST_SKIP() << "runs only under the tracer test";
    // The child is a process of its own, so the parent's certificate setting does not reach it and
    // comes through the environment.
    Jorv::System::SetDownloadCAFile(qEnvironmentVariable("STELVANE_UPDATE_CHECK_CHILD_CA"));
    const bool silent = qEnvironmentVariable("STELVANE_UPDATE_CHECK_CHILD_MODE") == u"silent"_s;
    ASSERT_TRUE(DebuggerAttached());
    TMessageAnswers answers;
    // The installed version equals the one on the server, so a manual check ends in a single
    // message and no update window. A silent one is refused at the start because of the tracer.
    const bool started = StartVersionCheck(u"6.2.18.0"_s, Info(site), silent);
    EXPECT_EQ(started, !silent);
    EXPECT_TRUE(Jorv::System::Tests::RunEventsUntil([] { return !VersionCheckRunning(); }));
    EXPECT_EQ(answers.Shown.size(), silent ? 0 : 1);
}

class UpdateCheckTraced : public VersionCheckRun, public testing::WithParamInterface<const char *>
{};

TEST_P(UpdateCheckTraced, ASilentCheckAsksNothing)
{
    const bool silent = QString::fromLatin1(GetParam()) == u"silent"_s;
    {
        // A machine whose kernel forbids tracing cannot run this test at all.
        QProcess probe;
        probe.start(u"strace"_s, {u"-f"_s, u"-o"_s, u"/dev/null"_s, u"true"_s});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "strace cannot trace here (scripts/install-deps.sh installs it): "
                         << probe.readAllStandardError().toStdString();
    }
    QTemporaryDir folder;
    const QString trace = folder.filePath(u"trace.log"_s);
    // The suite's server also counts the requests of the other mode, so only the difference from
    // this number is compared at the end.
    const qsizetype asked = Server->Requests().count(u"/v6/version.txt"_s);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"STELVANE_UPDATE_CHECK_CHILD_SITE"_s, Server->Url({}));
    environment.insert(u"STELVANE_UPDATE_CHECK_CHILD_CA"_s, Server->CertFile());
    environment.insert(u"STELVANE_UPDATE_CHECK_CHILD_MODE"_s, QString::fromLatin1(GetParam()));
    // The child runs its one test whichever shard of the suite the parent is.
    for (const QString &name : {u"GTEST_SHARD_INDEX"_s, u"GTEST_TOTAL_SHARDS"_s, u"GTEST_SHARD_STATUS_FILE"_s,
                                u"GTEST_OUTPUT"_s})
        environment.remove(name);
    // The leak check of a sanitizer build stops the world through ptrace, which a traced
    // process cannot; the child's leaks are the parent's to find anyway.
    const QString sanitizer = environment.value(u"ASAN_OPTIONS"_s);
    // Options already set are kept in front: a=1 becomes a=1:detect_leaks=0, and the later entry
    // wins.
    environment.insert(u"ASAN_OPTIONS"_s, (sanitizer.isEmpty() ? QString() : sanitizer + u':') + u"detect_leaks=0"_s);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The option -f is needed because the download runs on a worker thread, whose calls strace
    // would otherwise miss. The path of the program is resolved here, since /proc/self/exe looked
    // up by strace would mean strace itself.
    child.start(u"strace"_s, {u"-f"_s, u"-qq"_s, u"-e"_s, u"trace=connect"_s, u"-o"_s, trace,
                              QFileInfo(u"/proc/self/exe"_s).canonicalFilePath(),
                              u"--gtest_filter=UpdateCheckUnderTracer.Child"_s});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    // A skipped or filtered-out child also exits with 0, so the exit code alone does not show that
    // the test ran.
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

    QFile log(trace);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray calls = log.readAll();
    const QByteArray port = "sin_port=htons(" + QByteArray::number(Server->Port()) + ")";
    // The manual run is the control: the same search must find the connect there, which shows that
    // its absence in the silent run means something.
    EXPECT_EQ(calls.contains(port), !silent) << calls.toStdString();
    EXPECT_EQ(Server->Requests().count(u"/v6/version.txt"_s) - asked, silent ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, UpdateCheckTraced, testing::Values("silent", "manual"));

} // namespace
