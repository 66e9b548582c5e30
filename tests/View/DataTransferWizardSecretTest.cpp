/*
 * Checks that a connection string typed into the transfer wizard never reaches the settings file
 * in plain text and comes back only if a Secret Service can keep it. The two scenario tests do the
 * work, but they skip themselves unless an environment variable names them. The two plain tests at
 * the end start this same program again through env, one inside a private bus session with a
 * keyring and one with a bus address that leads nowhere. Both judge the child by its exit code and
 * its output. The scenarios share a round trip: one wizard saves, the settings go to a file and
 * back, and a second wizard loads.
 */
#include "Common/Settings.h"
#include "Common/SettingsFile.h"
#include "ProgramRun.h"
#include "View/DataTransferWizard.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The remembered connection string against a real Secret Service. As with the
// remembered database keys, the scenarios run in a child run of this test program:
// inside a session bus of its own with an unlocked gnome-keyring, or with no session
// bus at all; the parent checks the child's exit code. No assertion prints the secret.

using namespace Stelvane;

namespace {

// The tests count the password's word in the settings file, so it must not turn up there for
// another reason, such as in the name of a setting.
const char transferSecretConnection[] = "DSN=shop;UID=clerk;PWD=secret";

// Everything lives in a temporary home that is removed on exit, so the user's own keyring and
// settings stay out of it. The keyring is unlocked with a password from standard input, so no
// prompt appears. The inner sh takes the word sh after its script as its own name, and "$@" is
// then the command to run; its exit code is passed on to the caller.
const char transferSecretSessionScript[] = R"(set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
dbus-run-session -- sh -c 'printf unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
)";

bool TransferSecretScenarioIs(const char *name)
{
    return qEnvironmentVariable("STELVANE_TRANSFER_SECRET_SCENARIO") == QLatin1String(name);
}

// The order of the arguments is fixed by env: the -u options first, then the assignments, then the
// command with its wrapper. The parent's sharding variables are removed because they could make
// the child leave out its one test, and its output setting because the child would write over the
// parent's report. The filter matches by prefix, so a scenario's test must begin with the
// scenario's name.
TProgramRun TransferSecretChildRun(
    const QString &scenario, const QStringList &unset, const QStringList &set, const QStringList &wrapper)
{
    QStringList arguments;
    for (const QString &name : QStringList{QStringLiteral("GTEST_SHARD_INDEX"), QStringLiteral("GTEST_TOTAL_SHARDS"),
                                   QStringLiteral("GTEST_SHARD_STATUS_FILE"), QStringLiteral("GTEST_OUTPUT")}
            + unset)
        arguments << QStringLiteral("-u") << name;
    arguments << set << QStringLiteral("STELVANE_TRANSFER_SECRET_SCENARIO=") + scenario << wrapper
              << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()
              << QStringLiteral("--gtest_filter=TransferSecretScenario.%1*").arg(scenario);
    return RunProgram(QStringLiteral("env"), arguments);
}

class TransferSecretScenario : public testing::Test
{
protected:
    QString FileName() const { return folder.filePath(QStringLiteral("Settings.json")); }
    QByteArray FileBytes() const
    {
        QFile file(FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A wizard that remembers the string, its state saved into the file, and the
    // connection edit of a wizard made from the file read back.
    QString RoundTrip()
    {
        StelvaneSettings().SetDataTransferWizardState({});
        {
            TDataTransferWizardForm form;
            form.findChild<QLineEdit *>(QStringLiteral("SourceADOConnectionEdit"))
                ->setText(QString::fromLatin1(transferSecretConnection));
        }
        WriteSettingsFile(StelvaneSettings(), FileName());
        // Empties the state in memory, so what the second wizard shows can only come from the file
        // and the keyring.
        StelvaneSettings().SetDataTransferWizardState({});
        EXPECT_TRUE(ReadSettingsFile(StelvaneSettings(), FileName()));
        EXPECT_TRUE(StelvaneSettings().DataTransferWizardState().contains(QStringLiteral("StateVersion=2")));
        TDataTransferWizardForm back;
        return back.findChild<QLineEdit *>(QStringLiteral("SourceADOConnectionEdit"))->text();
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(TransferSecretScenario, keyringKeepsTheConnectionStringOutOfTheFile)
{
    if (!TransferSecretScenarioIs("keyring"))
        GTEST_SKIP() << "runs inside its own Secret Service session only";
    const QString back = RoundTrip();
    EXPECT_EQ(FileBytes().count("secret"), 0);
    // A marker stands in the file in place of the value, and the second wizard fetches the real
    // string through it.
    EXPECT_TRUE(FileBytes().contains("SourceADOConnectionEdit={StelvaneKeyring}"));
    EXPECT_TRUE(back == QLatin1String(transferSecretConnection)) << "the string did not come back";
}

TEST_F(TransferSecretScenario, nobusAsksForTheConnectionStringAgain)
{
    if (!TransferSecretScenarioIs("nobus"))
        GTEST_SKIP() << "runs without a session bus only";
    const QString back = RoundTrip();
    EXPECT_EQ(FileBytes().count("secret"), 0);
    // Without a place to keep the string, the entry is left out altogether, with no marker either,
    // so the edit comes back empty.
    EXPECT_FALSE(FileBytes().contains("SourceADOConnectionEdit"));
    EXPECT_TRUE(back.isEmpty());
}

TEST(DataTransferWizardSecrets, LiveInARealSecretServiceSession)
{
    // Without these two programs the session cannot be set up, and the test is skipped and does
    // not fail.
    for (const char *tool : {"dbus-run-session", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("secret-session.sh"));
    {
        // The file must be closed before sh reads it, which the end of the block sees to.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(transferSecretSessionScript);
    }
    const TProgramRun run = TransferSecretChildRun(QStringLiteral("keyring"), {}, {}, {QStringLiteral("sh"), script});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString() << run.Errors.toStdString();
    // A skipped test also ends with exit code 0. The count of one passed test shows that the
    // scenario really ran.
    EXPECT_TRUE(run.Output.contains("[  PASSED  ] 1 test")) << run.Output.toStdString();
}

TEST(DataTransferWizardSecrets, WithoutASessionBusKeepNoConnectionString)
{
    // The address is set to a path that does not exist and not just removed, since a D-Bus client
    // without an address may look for a default bus. DISPLAY is removed because a bus can also be
    // found or started through it.
    const TProgramRun run = TransferSecretChildRun(QStringLiteral("nobus"), {QStringLiteral("DISPLAY")},
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/stelvane-no-bus")}, {});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString() << run.Errors.toStdString();
    EXPECT_TRUE(run.Output.contains("[  PASSED  ] 1 test")) << run.Output.toStdString();
}
