/*
 * Checks that encryption keys are kept in the keyring while the settings file holds handles to
 * them, and that without a keyring the keys are dropped and the rest is still saved. The scenario
 * tests skip themselves in a normal run. The two tests at the end start this program again through
 * SettingsSecretChildRun, with the environment each scenario needs, and judge it by its exit code
 * and its count of passed tests.
 */
#include "Common/SecretStore.h"
#include "Common/Settings.h"
#include "Common/SettingsFile.h"

#include "System/JSONSerialization.h"
#include "System/Platform/JSON.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Remembered keys against a real Secret Service. The scenarios run in a child run of
// this test program: inside a session bus of its own with an unlocked gnome-keyring
// (the script below), or with no session bus at all. The child runs only the suite
// that the variable STELVANE_SECRET_SCENARIO names; the parent checks its exit code.
// No assertion prints a key.

using namespace Stelvane;

namespace {

const char settingsSecretKey[] = "s3cret";

// Starts the command in a private session bus with an unlocked keyring kept in a
// fresh home folder, and removes that folder afterwards.
const char settingsSecretSessionScript[] = R"(set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
dbus-run-session -- sh -c 'printf unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
)";

// An unset variable reads as an empty string and matches no scenario, so the scenario tests skip
// when the program is run directly.
bool SettingsSecretScenarioIs(const char *name)
{
    return qEnvironmentVariable("STELVANE_SECRET_SCENARIO") == QLatin1String(name);
}

// A file that cannot be opened gives empty bytes, in which no key is found either. A test that
// looks for an absent key therefore also has to show that the file was written.
QByteArray SettingsSecretFileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a member of the root's content as the file holds it.
QString SettingsSecretStoredMember(const QString &fileName, const QString &member)
{
    const auto json = Jorv::System::TJSONValue::Parse(QByteArrayView(SettingsSecretFileBytes(fileName)));
    // An object is stored as a "Type" and a "Value", and the members are inside "Value". The
    // pointers come from json, which stays in scope until the text is taken.
    const Jorv::System::TJSONValue *content = json ? json->Find(QStringLiteral("Value")) : nullptr;
    const Jorv::System::TJSONValue *value = content ? content->Find(member) : nullptr;
    // The marker keeps an absent member apart from one stored as an empty string, which the
    // scenario without a bus relies on.
    return value ? value->Text() : QStringLiteral("<missing>");
}

// Asks the Secret Service through a separate program, so the answer does not depend on the code
// under test.
TProgramRun SettingsSecretTool(const QStringList &arguments)
{
    return RunProgram(QStringLiteral("secret-tool"), arguments);
}

// The child run of this program for one scenario: without the variables named, with
// those given as NAME=value, inside the wrapper command when there is one.
TProgramRun SettingsSecretChildRun(const QString &scenario, const QStringList &unset,
                                   const QStringList &set, const QStringList &wrapper)
{
    QStringList arguments;
    // The shard variables would make the child run only a share of its tests, and GTEST_OUTPUT
    // could make it write over the parent's report.
    for (const QString &name : QStringList{QStringLiteral("GTEST_SHARD_INDEX"), QStringLiteral("GTEST_TOTAL_SHARDS"),
                                           QStringLiteral("GTEST_SHARD_STATUS_FILE"), QStringLiteral("GTEST_OUTPUT")}
                                   + unset)
        arguments << QStringLiteral("-u") << name;
    // The order is that of env: options, assignments, then the command. The link /proc/self/exe is
    // resolved here, because in the child it would name another program. The scenario "keyring"
    // becomes the filter SettingsSecretScenario.keyring*, so a test belongs to a scenario by the
    // start of its name.
    arguments << set << QStringLiteral("STELVANE_SECRET_SCENARIO=") + scenario << wrapper
              << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()
              << QStringLiteral("--gtest_filter=SettingsSecretScenario.%1*").arg(scenario);
    return RunProgram(QStringLiteral("env"), arguments);
}

class SettingsSecretScenario : public testing::Test
{
protected:
    // The Settings folder does not exist at first. WriteSettingsFile creates it, but a test that
    // writes the file by itself has to make it.
    QString fileName() const { return m_folder.filePath(QStringLiteral("Settings/Settings.json")); }

    // A database remembered with a key, which has one attached with another.
    static void rememberDatabase(TStelvaneSettings &settings)
    {
        // Both objects are handed to the lists they are added to, and nothing is kept here. The
        // two keys differ in form, a hex literal and a quoted text, and sit at different depths of
        // the settings.
        auto *item = new TDbCacheItem;
        item->SetFileName(QStringLiteral("/data/keyed.db"));
        item->SetEncryptionKey(QStringLiteral("x'0a0b0c'"));
        auto *attached = new TDbItem;
        attached->SetAliasName(QStringLiteral("other"));
        attached->SetEncryptionKey(QStringLiteral("'attached key'"));
        item->DbItems()->Add(attached);
        settings.DbCache().Add(item);
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(SettingsSecretScenario, keyringKeepsTheKeysOutOfTheFile)
{
    if (!SettingsSecretScenarioIs("keyring"))
        GTEST_SKIP() << "runs inside its own Secret Service session only";
    TStelvaneSettings settings;
    settings.SetDefaultEncryptionKey(QString::fromLatin1(settingsSecretKey));
    rememberDatabase(settings);
    WriteSettingsFile(settings, fileName());

    // The search leaves out the quotes and the x prefix, so a copy of a key that was quoted or
    // escaped in another way would still be found.
    const QByteArray bytes = SettingsSecretFileBytes(fileName());
    EXPECT_FALSE(bytes.contains(settingsSecretKey));
    EXPECT_FALSE(bytes.contains("0a0b0c"));
    EXPECT_FALSE(bytes.contains("attached key"));
    const QString stored = SettingsSecretStoredMember(fileName(), QStringLiteral("DefaultEncryptionKey"));
    ASSERT_TRUE(stored.startsWith(QLatin1String("{StelvaneKeyring}"))) << stored.toStdString();
    // What follows the marker is the handle, under which the entry is filed as "user" with the
    // server "Stelvane".
    const QString handle = stored.mid(int(qstrlen("{StelvaneKeyring}")));
    const TProgramRun lookup = SettingsSecretTool(
        {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Stelvane"), QStringLiteral("user"), handle});
    // Put as one condition, because EXPECT_EQ would print the tool's output, which is the key.
    EXPECT_TRUE(lookup.ExitCode == 0 && lookup.Output == settingsSecretKey) << "secret-tool finds no such key";

    // A fresh object, so the keys can come only from the file and the keyring.
    TStelvaneSettings back;
    ASSERT_TRUE(ReadSettingsFile(back, fileName()));
    EXPECT_TRUE(back.DefaultEncryptionKey() == QLatin1String(settingsSecretKey));
    ASSERT_EQ(back.DbCache().Count(), 1);
    EXPECT_EQ(back.DbCache().Items(0)->EncryptionKey(), QStringLiteral("x'0a0b0c'"));
    ASSERT_EQ(back.DbCache().Items(0)->DbItems()->Count(), 1);
    EXPECT_EQ(back.DbCache().Items(0)->DbItems()->Items(0)->EncryptionKey(), QStringLiteral("'attached key'"));

    // An entry removed behind the program's back reads as no key.
    ASSERT_EQ(SettingsSecretTool({QStringLiteral("clear"), QStringLiteral("server"), QStringLiteral("Stelvane"),
                                  QStringLiteral("user"), handle})
                  .ExitCode,
              0);
    // The file still holds the handle of the removed entry. Reading succeeds all the same, and the
    // key of the remembered database, which has an entry of its own, is unaffected.
    TStelvaneSettings cleared;
    ASSERT_TRUE(ReadSettingsFile(cleared, fileName()));
    EXPECT_TRUE(cleared.DefaultEncryptionKey().isEmpty());
    EXPECT_EQ(cleared.DbCache().Items(0)->EncryptionKey(), QStringLiteral("x'0a0b0c'"));
}

TEST_F(SettingsSecretScenario, keyringProtectsALegacyPlainKeyAndForgetsDroppedOnes)
{
    if (!SettingsSecretScenarioIs("keyring"))
        GTEST_SKIP() << "runs inside its own Secret Service session only";
    // An earlier version wrote the key as it is.
    TStelvaneSettings legacy;
    legacy.SetDefaultEncryptionKey(QString::fromLatin1(settingsSecretKey));
    // The file is written here without WriteSettingsFile, so its folder has to be made first.
    QDir().mkpath(QFileInfo(fileName()).path());
    {
        // The block ends the file object, which flushes and closes it before the settings are
        // read.
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Serializing the object directly bypasses the keyring, so the key stands in the file as
        // plain text.
        file.write(Jorv::System::ObjectToJSON(&legacy).toLatin1() + "\r\n");
    }

    TStelvaneSettings settings;
    ASSERT_TRUE(ReadSettingsFile(settings, fileName()));
    EXPECT_TRUE(settings.DefaultEncryptionKey() == QLatin1String(settingsSecretKey));
    // A value without the marker was taken as the key itself. Saving the same settings again moves
    // it into the keyring.
    WriteSettingsFile(settings, fileName());
    EXPECT_FALSE(SettingsSecretFileBytes(fileName()).contains(settingsSecretKey));
    TStelvaneSettings back;
    ASSERT_TRUE(ReadSettingsFile(back, fileName()));
    EXPECT_TRUE(back.DefaultEncryptionKey() == QLatin1String(settingsSecretKey));

    // A key no longer remembered leaves the keyring with the next save.
    const QString handle =
        SettingsSecretStoredMember(fileName(), QStringLiteral("DefaultEncryptionKey")).mid(int(qstrlen("{StelvaneKeyring}")));
    // The handle had to be read before this point, since the save rewrites the member it comes
    // from.
    back.SetDefaultEncryptionKey(QString());
    WriteSettingsFile(back, fileName());
    const TProgramRun lookup = SettingsSecretTool(
        {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Stelvane"), QStringLiteral("user"), handle});
    // secret-tool ends with a nonzero code when nothing matches.
    EXPECT_NE(lookup.ExitCode, 0) << "the dropped key is still in the keyring";
}

TEST_F(SettingsSecretScenario, nobusWritesNoKeyAndReadsNone)
{
    if (!SettingsSecretScenarioIs("nobus"))
        GTEST_SKIP() << "runs without a session bus only";
    TStelvaneSettings settings;
    settings.SetDefaultEncryptionKey(QString::fromLatin1(settingsSecretKey));
    rememberDatabase(settings);
    // A value other than the default, to show that the save went through although the keys could
    // not be stored.
    settings.SetLanguage(QStringLiteral("Deutsch"));
    WriteSettingsFile(settings, fileName());

    const QByteArray bytes = SettingsSecretFileBytes(fileName());
    EXPECT_FALSE(bytes.contains(settingsSecretKey));
    EXPECT_FALSE(bytes.contains("0a0b0c"));
    EXPECT_FALSE(bytes.contains("attached key"));
    // The member is present but empty; a missing one would read as "<missing>".
    EXPECT_TRUE(SettingsSecretStoredMember(fileName(), QStringLiteral("DefaultEncryptionKey")).isEmpty());

    TStelvaneSettings back;
    ASSERT_TRUE(ReadSettingsFile(back, fileName()));
    EXPECT_TRUE(back.DefaultEncryptionKey().isEmpty());
    EXPECT_EQ(back.Language(), QStringLiteral("Deutsch")) << "everything else is saved";
    ASSERT_EQ(back.DbCache().Count(), 1);
    // The remembered database itself survives, only without its key.
    EXPECT_TRUE(back.DbCache().Items(0)->EncryptionKey().isEmpty());
}

TEST(SettingsFileSecrets, LiveInARealSecretServiceSession)
{
    // The scenario needs all three programs, so a machine lacking one of them skips the test
    // instead of failing it.
    for (const char *tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("secret-session.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settingsSecretSessionScript);
    }
    // The script receives the test program and its filter as arguments and runs them inside the
    // private session.
    const TProgramRun run = SettingsSecretChildRun(QStringLiteral("keyring"), {}, {}, {QStringLiteral("sh"), script});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString() << run.Errors.toStdString();
    // The exit code is also 0 when tests are skipped or the filter matches none, so the count is
    // checked too. It has to grow with any new test whose name starts with "keyring".
    EXPECT_TRUE(run.Output.contains("[  PASSED  ] 2 tests")) << run.Output.toStdString();
}

TEST(SettingsFileSecrets, WithoutASessionBusKeepNoKey)
{
    // The address names a socket that does not exist. DISPLAY is removed as well, because D-Bus
    // can also find or start a session bus through X11.
    const TProgramRun run = SettingsSecretChildRun(
        QStringLiteral("nobus"), {QStringLiteral("DISPLAY")},
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/stelvane-no-bus")}, {});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString() << run.Errors.toStdString();
    EXPECT_TRUE(run.Output.contains("[  PASSED  ] 1 test")) << run.Output.toStdString();
}
