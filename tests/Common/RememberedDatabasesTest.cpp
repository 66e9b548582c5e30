/*
 * Checks what survives the end and the next start of the program: open databases are saved to the
 * settings, the objects that held them are destroyed, and new ones reopen everything from what was
 * saved. The settings are shared by the whole process and outlive the rig, which makes them the
 * only link between the two halves of a test. Saving therefore has to come before the rig or its
 * databases go, and restoring after that. Results are judged by queries on the restored
 * connections, by the cached entries and by the log of prompts, where an empty log means that the
 * user was not bothered.
 */
#include "Common/RememberedDatabases.h"

#include "OpenDatabasesTestSupport.h"

#include "Data/SQLite3/DatabaseExt.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace OpenDatabasesTestSupport;
using Stelvane::StelvaneSettings;

namespace {

class RememberedDatabases : public testing::Test
{
protected:
    void SetUp() override
    {
        ProcessDriver();
        // Settings left by another test would otherwise be restored here as if they were this
        // test's databases.
        ResetCommandSettings();
        ASSERT_TRUE(folder.isValid());
        rig = std::make_unique<TCommandsRig>();
    }
    void TearDown() override
    {
        // The rig goes first, so its databases are released before the settings are cleared and
        // before the temporary folder is removed with the fixture.
        rig.reset();
        ResetCommandSettings();
    }

    QString File(const QString &name, const QString &sql = u"create table t(x); insert into t values(1);"_s)
    {
        const QString path = folder.filePath(name);
        SqliteShell(path, sql);
        return path;
    }
    // The reference belongs to the current rig and must not be kept across Restart, which replaces
    // it.
    Stelvane::TMetadataList &List() { return *rig->List; }
    // The program ends and starts again: the databases are remembered, the list goes,
    // a new one restores them.
    void Restart()
    {
        // Saving reads the open list, so it must come before the reset. Answers queued in the old
        // rig's prompts are lost with it.
        rig->Remembered.SaveOpenDatabases();
        rig.reset();
        rig = std::make_unique<TCommandsRig>();
        rig->Remembered.RestoreOpenDatabases();
    }

    QTemporaryDir folder;
    std::unique_ptr<TCommandsRig> rig;
};

TEST_F(RememberedDatabases, ARestartBringsBackAliasesAttachmentsAndLayouts)
{
    rig->Files.OpenDatabase(File(u"one.db"_s), u"first"_s, false);
    // The attachment goes to the current database, which is "first" because "second" is not open
    // yet. Its schema name comes from the file name, third.
    rig->Files.AttachDatabase(File(u"third.db"_s, u"create table t3(y); insert into t3 values(3);"_s));
    rig->Files.OpenDatabase(File(u"two.db"_s), u"second"_s, false);
    List().SetLayout(u"first"_s, u"builder of first"_s);
    // The diagram has a key of its own derived from the alias, which keeps it apart from the
    // builder layout stored under the plain alias.
    List().SetLayout(Stelvane::DiagramLayoutKey(u"second"_s), u"diagram of second"_s);

    Restart();

    EXPECT_EQ(List().Aliases(), (QStringList{u"first"_s, u"second"_s}));
    EXPECT_EQ(List().CurrentMetadata()->AliasName(), u"second"_s);
    // The query can only work if third.db is attached again to the connection of "first"; an entry
    // in the list would not be enough.
    EXPECT_EQ(ConnectionAnswer(List(), u"first"_s, u"select y from third.t3"_s), u"3"_s);
    EXPECT_EQ(List().GetLayout(u"first"_s), u"builder of first"_s);
    EXPECT_EQ(List().GetLayout(Stelvane::DiagramLayoutKey(u"second"_s)), u"diagram of second"_s);
    EXPECT_TRUE(rig->Prompts.Log.isEmpty()) << rig->Prompts.Log.join(u'|').toStdString();
}

TEST_F(RememberedDatabases, AMissingFileIsSkippedSilently)
{
    const QString gone = File(u"gone.db"_s);
    // With an empty alias the database is named after its file, so kept.db is expected below as
    // "kept".
    rig->Files.OpenDatabase(gone, QString(), false);
    rig->Files.OpenDatabase(File(u"kept.db"_s), QString(), false);
    rig->Files.NewMemoryDatabase();
    rig->Remembered.SaveOpenDatabases();
    rig->Files.CloseAllDatabases();
    // The file goes only after saving, so the cache still names it and the restore really meets a
    // missing file.
    ASSERT_TRUE(QFile::remove(gone));
    rig->Remembered.RestoreOpenDatabases();
    EXPECT_EQ(List().Aliases(), (QStringList{u"kept"_s, u"memory"_s}));
    EXPECT_TRUE(rig->Prompts.Log.isEmpty()) << rig->Prompts.Log.join(u'|').toStdString();
}

// Keys are kept only when the user allows it; without, the encrypted file comes back
// through the question.
TEST_F(RememberedDatabases, KeysAreRememberedOnlyWhenAllowed)
{
    const QString file = folder.filePath(u"enc.db"_s);
    SQLCipherFile(file, u"s3cret"_s, u"create table t(x); insert into t values(42);"_s);
    rig->Prompts.Keys.enqueue(u"'s3cret'"_s);
    rig->Files.OpenDatabase(file, QString(), false);
    ASSERT_EQ(List().Count(), 1);

    rig->Remembered.SaveOpenDatabases();
    // After the reset in SetUp, remembering keys is off, so the entry is stored without its key.
    EXPECT_TRUE(StelvaneSettings().DbCache().Items(0)->EncryptionKey().isEmpty());

    rig.reset();
    rig = std::make_unique<TCommandsRig>();
    // Restart is not used here because the new rig starts with no answers; the key must be queued
    // between building it and restoring.
    rig->Prompts.Keys.enqueue(u"'s3cret'"_s);
    rig->Remembered.RestoreOpenDatabases();
    EXPECT_EQ(rig->Prompts.Lines(u"key:"_s).size(), 1);
    EXPECT_EQ(ConnectionAnswer(List(), u"enc"_s, u"select x from t"_s), u"42"_s);

    // No key is queued for this restart, so the database can only open with the stored one.
    StelvaneSettings().SetRememberEncryptionKeys(true);
    Restart();
    // The key is kept as a blob literal of its bytes in hex, two digits for each character: the
    // leading s becomes 73. It is not stored in the quoted form that was typed.
    EXPECT_EQ(StelvaneSettings().DbCache().Items(0)->EncryptionKey(),
              u"x'"_s + QString::fromLatin1(QByteArray("s3cret").toHex().toUpper()) + u"'"_s);
    EXPECT_TRUE(rig->Prompts.Lines(u"key:"_s).isEmpty());
    EXPECT_EQ(ConnectionAnswer(List(), u"enc"_s, u"select x from t"_s), u"42"_s);
}

// A database opened read-only comes back writable; the flag set by hand is honoured.
TEST_F(RememberedDatabases, TheReadOnlyFlagIsNotRemembered)
{
    const QString file = File(u"ro.db"_s);
    rig->Files.OpenDatabaseCore(file, u"ro"_s, true, {});
    rig->Remembered.SaveOpenDatabases();
    EXPECT_FALSE(StelvaneSettings().DbCache().Items(0)->OpenReadOnly());
    rig->Files.CloseAllDatabases();
    rig->Remembered.RestoreOpenDatabases();
    EXPECT_FALSE(Stelvane::TMetadataList::ConnectionOf(List().CurrentMetadata())->OpenReadOnly());

    rig->Files.CloseAllDatabases();
    // Nothing is saved between this change and the restore, since saving would write the entry
    // again.
    StelvaneSettings().DbCache().Items(0)->SetOpenReadOnly(true);
    rig->Remembered.RestoreOpenDatabases();
    EXPECT_TRUE(Stelvane::TMetadataList::ConnectionOf(List().CurrentMetadata())->OpenReadOnly());
}

TEST_F(RememberedDatabases, SavingForgetsColumnsOfDroppedTablesAndClosedDatabases)
{
    rig->Files.OpenDatabase(File(u"c.db"_s, u"create table t(x); create table u(y);"_s), QString(), false);
    Stelvane::TColumnsCache &columns = StelvaneSettings().ColumnsCache();
    const QStringList list{u"x"_s};
    // Three entries, one for each case: t still exists, u is about to be dropped, and "closed" is
    // not an open alias. Only the first may remain after saving.
    columns.SetColumns(u"c"_s, u"t"_s, &list);
    columns.SetColumns(u"c"_s, u"u"_s, &list);
    columns.SetColumns(u"closed"_s, u"t"_s, &list);
    Stelvane::TMetadataList::ConnectionOf(List().FindAlias(u"c"_s))->Execute(u"drop table u"_s);
    rig->Remembered.SaveOpenDatabases();
    ASSERT_EQ(columns.Count(), 1);
    EXPECT_EQ(columns.Items(0)->TableName(), u"t"_s);
}

} // namespace

namespace {

// The program's own order: its end stores the automatic extensions and the databases;
// its next start registers the one and reopens the others before the command line's
// file, which becomes current; the reopened database runs the automatic extension.
TEST_F(RememberedDatabases, TheProgramEndsAndStartsInItsOwnOrder)
{
    rig->Files.OpenDatabase(File(u"kept.db"_s), QString(), false);
    Stelvane::TExtensionCommands::Driver()->sqlite3drv_auto_load_extension(PcreExtension(),
                                                                           u"sqlite3_extension_init"_s);
    rig->Extensions.SaveAutoExtensions();
    rig->Remembered.SaveOpenDatabases();
    rig.reset();
    // The driver outlives the rig and would keep the registration. Clearing it makes sure that the
    // extension found later comes from the saved settings.
    Stelvane::TExtensionCommands::Driver()->sqlite3drv_reset_auto_extension();

    rig = std::make_unique<TCommandsRig>();
    const QString argument = File(u"argument.db"_s);
    const Stelvane::TExtensionListExt &saved = StelvaneSettings().AutoExtensions();
    ASSERT_EQ(saved.Count(), 1);
    // SQLite runs automatic extensions when a connection is opened, so this has to happen before
    // the databases are restored.
    Stelvane::TExtensionCommands::Driver()->sqlite3drv_auto_load_extension(saved.Items(0)->FileName(),
                                                                           saved.Items(0)->EntryPoint());
    rig->Remembered.RestoreOpenDatabases();
    // Opened after the restore, so the file from the command line ends up last in the list and
    // current.
    rig->Files.OpenFromParameters({argument});
    EXPECT_EQ(List().Aliases(), (QStringList{u"kept"_s, u"argument"_s}));
    EXPECT_EQ(List().CurrentMetadata()->AliasName(), u"argument"_s);
    EXPECT_EQ(Stelvane::TExtensionCommands::Driver()->AutoExtensions().Count(), 1);
    try {
        // SQLite has the regexp operator but no function behind it. Without the extension the
        // error would be about a missing function; the complaint about the unclosed bracket proves
        // that the extension's own code ran.
        ConnectionAnswer(List(), u"kept"_s, u"select 'a' regexp '('"_s);
        ADD_FAILURE() << "no error";
    } catch (const Jorv::System::Exception &error) {
        EXPECT_TRUE(error.Message().contains(u"missing )"_s)) << error.Message().toStdString();
    }
}

} // namespace
