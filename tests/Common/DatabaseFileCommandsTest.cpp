/*
 * Runs the database file commands on files made by the SQLite and SQLCipher shells, with the
 * dialogs answered from queues. A test fills the queues in rig->Prompts, calls a command on
 * rig->Files, then compares the logged questions, the list of open databases and the stored
 * settings with what it expects. An empty queue stands for a cancelled dialog, so a missing answer
 * is itself a test input. Settings outlive a single rig, which is why they are reset before and
 * after each test. Where the contents of a file matter, a query through the open connection or a
 * separate shell run reads them back.
 */
#include "Common/DatabaseFileCommands.h"

#include "OpenDatabasesTestSupport.h"

#include "Common/DatabaseCommandPrompts.h"
#include "Controls/UI/OpenDialogVcl.h"
#include "Data/SQLite3/DatabaseExt.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace OpenDatabasesTestSupport;
using Stelvane::StelvaneSettings;
using Stelvane::TDatabaseFileCommands;

namespace {

// The folder is declared before the rig, so even without TearDown the rig and its open databases
// would go before the directory that holds their files.
class FileCommands : public testing::Test
{
protected:
    // The driver and clean settings come before the rig, so the commands never start with a key,
    // alias rule or recent list left by an earlier test.
    void SetUp() override
    {
        ProcessDriver();
        ResetCommandSettings();
        // A fatal failure here leaves the rig null. GoogleTest then skips the test body but still
        // calls TearDown, where resetting a null pointer does nothing.
        ASSERT_TRUE(folder.isValid());
        rig = std::make_unique<TCommandsRig>();
    }
    void TearDown() override
    {
        // The rig goes before the settings are reset, so whatever the commands stored while it
        // lived is cleared for the next test.
        rig.reset();
        ResetCommandSettings();
    }

    // The name may contain a subfolder, as in one/data.db3, because the parent path is created
    // first. Use this once per name: a second call would run "create table t" on the same file
    // again, so tests refer to an existing file with folder.filePath.
    QString File(const QString &name, const QString &sql = u"create table t(x); insert into t values(1);"_s)
    {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        SqliteShell(path, sql);
        return path;
    }
    // Debian's sqlcipher writes it: SQLCipher 3's format, key s3cret, one row of 42.
    QString EncryptedFile()
    {
        const QString path = folder.filePath(u"enc.db"_s);
        SQLCipherFile(path, u"s3cret"_s, u"create table t(x); insert into t values(42);"_s);
        return path;
    }
    // The list belongs to the rig, so the reference is good until TearDown.
    Stelvane::TMetadataList &List() { return *rig->List; }

    QTemporaryDir folder;
    std::unique_ptr<TCommandsRig> rig;
};

// --- Keys -------------------------------------------------------------------------------

TEST_F(FileCommands, TheDefaultKeyOpensAnEncryptedFileWithoutAQuestion)
{
    // The remaining steps need a driver with encryption, so the test ends here without one.
    ASSERT_TRUE(rig->Files.SupportsEncryption());
    const QString file = EncryptedFile();
    // The key is stored as a quoted SQL text. The quotes are not part of it: the file was written
    // with the bare characters s3cret.
    StelvaneSettings().SetDefaultEncryptionKey(u"'s3cret'"_s);
    rig->Files.OpenDatabase(file, QString(), false);
    EXPECT_TRUE(rig->Prompts.Lines(u"key:"_s).isEmpty());
    EXPECT_EQ(ConnectionAnswer(List(), u"enc"_s, u"select x from t"_s), u"42"_s);
}

// A wrong default key brings the question, once the splash has gone; a key typed as a
// blob literal is used as its bytes.
TEST_F(FileCommands, AWrongDefaultKeyAsksAfterTheSplashHasClosed)
{
    const QString file = EncryptedFile();
    StelvaneSettings().SetDefaultEncryptionKey(u"wrong"_s);
    // The hex digits of s3cret are 733363726574, so the queued answer reads x'733363726574'. It
    // has to open the same file as the quoted text does.
    rig->Prompts.Keys.enqueue(u"x'"_s + QByteArray("s3cret").toHex() + u"'"_s);
    rig->Files.OpenDatabase(file, QString(), false);
    const QStringList expected{u"close splash"_s,
                               u"key: File is encrypted or not a database: enc.db / Enter Encryption Key"_s};
    // The whole log is compared, which checks the order of the two entries and also that nothing
    // else was asked.
    EXPECT_EQ(rig->Prompts.Log, expected);
    EXPECT_EQ(ConnectionAnswer(List(), u"enc"_s, u"select x from t"_s), u"42"_s);
    // The file is listed as recent by its plain path once it has opened.
    EXPECT_EQ(StelvaneSettings().RecentDatabases(), QStringList{file});
}

TEST_F(FileCommands, ACancelledKeyQuestionChangesNeitherList)
{
    const QString file = EncryptedFile();
    rig->Prompts.Keys.enqueue(u"'not it'"_s); // a wrong key asks again; then cancel
    rig->Files.OpenDatabase(file, QString(), false);
    // One question took the wrong key, the next found the queue empty and counted as cancelled,
    // which makes 2.
    EXPECT_EQ(rig->Prompts.Lines(u"key:"_s).size(), 2);
    EXPECT_EQ(List().Count(), 0);
    EXPECT_TRUE(StelvaneSettings().RecentDatabases().isEmpty());
}

// Here the path comes from the file dialog instead of the caller, so a file answer must be queued
// as well as a key.
TEST_F(FileCommands, TheOpenCommandAsksForAKeyToo)
{
    const QString file = EncryptedFile();
    rig->Prompts.Files.enqueue(file);
    rig->Prompts.Keys.enqueue(u"'s3cret'"_s);
    rig->Files.OpenDatabaseCommand();
    EXPECT_EQ(ConnectionAnswer(List(), u"enc"_s, u"select x from t"_s), u"42"_s);
    // The folder is remembered with its trailing slash, so a comparison with the bare folder path
    // would fail.
    EXPECT_EQ(StelvaneSettings().GetValues(u"LastDatabaseFolder"_s), folder.path() + u'/');
}

TEST_F(FileCommands, AttachingFollowsTheSameKeyRule)
{
    ASSERT_TRUE(rig->Files.SupportsEncryptionV2());
    // The main database has no key, so the key typed below can only serve the attached file.
    rig->Files.OpenDatabase(File(u"plain.db"_s), QString(), false);
    const QString file = EncryptedFile();
    rig->Prompts.Keys.enqueue(u"'s3cret'"_s);
    rig->Files.AttachDatabase(file);
    EXPECT_EQ(ConnectionAnswer(List(), u"plain"_s, u"select x from enc.t"_s), u"42"_s);

    // Cancelled, nothing is attached.
    rig->Files.AttachDatabase(file); // alias enc(1)
    // The pattern enc% covers both enc and enc(1). A count of 1 means the first attachment is
    // still there and the cancelled one added no schema.
    EXPECT_EQ(ConnectionAnswer(List(), u"plain"_s, u"select count(*) from pragma_database_list where name like 'enc%'"_s),
              u"1"_s);
}

// A typed key that does not open the file is said to be wrong before the prompt comes
// again, on every road to a key: reopening, the Open command and attaching.
struct TWrongKeyCase
{
    // Serves as the test's name suffix and also steers the test body: "Attach" makes it open
    // plain.db first.
    const char *Name;
    // Starts one of the roads. The path is passed to each, but the Open command ignores it and
    // takes its file from the dialog queue.
    std::function<void(TDatabaseFileCommands &, const QString &)> Open;
    const char *Check; // alias and statement that read the row
};

// Combines the rig of FileCommands with a parameter, so each road gets a fresh folder, list and
// settings.
class WrongKey : public FileCommands, public testing::WithParamInterface<TWrongKeyCase>
{};

TEST_P(WrongKey, IsSaidBeforeThePromptComesAgain)
{
    const QString file = EncryptedFile();
    // Attaching needs a database that is already open; the other roads start from an empty list.
    if (QString::fromLatin1(GetParam().Name) == u"Attach"_s)
        rig->Files.OpenDatabase(File(u"plain.db"_s), QString(), false);
    // Needed by the Open command, whose call passes no path.
    rig->Prompts.Files.enqueue(file);
    rig->Prompts.Keys.enqueue(u"'not it'"_s);
    rig->Prompts.Keys.enqueue(u"'s3cret'"_s);
    GetParam().Open(rig->Files, file);
    const QString prompt = u"key: File is encrypted or not a database: enc.db / Enter Encryption Key"_s;
    // The log can also hold lines such as "close splash", so just the questions and warnings are
    // kept, in their original order.
    QStringList asked;
    for (const QString &line : rig->Prompts.Log)
        if (line.startsWith(u"key:"_s) || line.startsWith(u"warning:"_s))
            asked.append(line);
    const QStringList expected{prompt, u"warning: The key did not open enc.db: it is not the key of this file. "
                                       "Enter the key again."_s,
                               prompt};
    EXPECT_EQ(asked, expected);
    // For example, "plain|select x from enc.t" gives the alias plain and the statement after the
    // bar. The statements themselves must therefore contain no bar.
    const QStringList check = QString::fromLatin1(GetParam().Check).split(u'|');
    EXPECT_EQ(ConnectionAnswer(List(), check.at(0), check.at(1)), u"42"_s);
}

// The last argument turns Name into the test's suffix, so names must be unique and limited to
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Roads, WrongKey,
    testing::Values(
        TWrongKeyCase{"Reopen", [](TDatabaseFileCommands &files, const QString &file) { files.OpenDatabase(file, QString(), false); },
                      "enc|select x from t"},
        TWrongKeyCase{"OpenCommand", [](TDatabaseFileCommands &files, const QString &) { files.OpenDatabaseCommand(); },
                      "enc|select x from t"},
        TWrongKeyCase{"Attach", [](TDatabaseFileCommands &files, const QString &file) { files.AttachDatabase(file); },
                      "plain|select x from enc.t"}),
    [](const testing::TestParamInfo<TWrongKeyCase> &info) { return std::string(info.param.Name); });

// --- Aliases and identity -------------------------------------------------------------

struct TAliasCase
{
    const char *Name;
    const char *FileName;
    // Aliases already taken. They may differ in case from the new one or carry SQL quoting.
    QStringList InUse;
    const char *Expected;
};

class DefaultAlias : public testing::TestWithParam<TAliasCase>
{};

TEST_P(DefaultAlias, IsTheBaseNameMadeUnique)
{
    EXPECT_EQ(TDatabaseFileCommands::MakeDefaultAlias(QString::fromUtf8(GetParam().FileName), GetParam().InUse),
              QString::fromUtf8(GetParam().Expected));
}

// Taken aliases are compared without regard to case or quoting: DATA and [data] both push data to
// data(1). The number rises until one is free, so data and data(1) lead to data(2). Just the last
// extension is removed, and :MEMORY: becomes memory in lower case before the same numbering
// applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultAlias,
    testing::Values(TAliasCase{"free", "/d/data.db3", {u"other"_s}, "data"},
                    TAliasCase{"taken", "/d/data.db3", {u"DATA"_s}, "data(1)"},
                    TAliasCase{"takenTwice", "/d/data.db3", {u"data"_s, u"data(1)"_s}, "data(2)"},
                    TAliasCase{"quotedInUse", "/d/data.db3", {u"[data]"_s}, "data(1)"},
                    TAliasCase{"lastExtensionOnly", "/d/a.b.sqlite", {}, "a.b"},
                    TAliasCase{"noExtension", "/d/plain", {}, "plain"},
                    TAliasCase{"memory", ":MEMORY:", {u"memory"_s}, "memory(1)"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(FileCommands, AliasesAndIdentityOfOpenedFiles)
{
    rig->Files.OpenDatabase(File(u"one/data.db3"_s), QString(), false);
    rig->Files.OpenDatabase(File(u"two/data.db3"_s), QString(), false);
    rig->Files.NewMemoryDatabase();
    rig->Files.NewMemoryDatabase();
    // DB.db and db.db are two files where the file system tells case apart. Their aliases still
    // clash because aliases ignore case, so the second becomes db(1).
    rig->Files.OpenDatabase(File(u"DB.db"_s), QString(), false);
    rig->Files.OpenDatabase(File(u"db.db"_s), QString(), false);
    EXPECT_EQ(List().Aliases(),
              (QStringList{u"data"_s, u"data(1)"_s, u"memory"_s, u"memory(1)"_s, u"DB"_s, u"db(1)"_s}));

    // Opening an open file selects it and moves it to the top of the recent list.
    rig->Files.OpenDatabase(folder.filePath(u"one/data.db3"_s), QString(), false);
    EXPECT_EQ(List().CurrentMetadata()->AliasName(), u"data"_s);
    // Still the six from above: the repeated path was recognised and added no entry.
    EXPECT_EQ(List().Count(), 6);
    EXPECT_EQ(StelvaneSettings().RecentDatabases().first(), folder.filePath(u"one/data.db3"_s));
}

TEST_F(FileCommands, ACancelledAliasDialogOpensNothing)
{
    // With default aliases switched off, the name goes through the alias dialog, which is offered
    // the base name "a". No answer is queued, so the first attempt is cancelled.
    StelvaneSettings().SetUseDefaultAlias(false);
    rig->Files.OpenDatabase(File(u"a.db"_s), QString(), false);
    EXPECT_EQ(rig->Prompts.Log, QStringList{u"alias dialog: a"_s});
    EXPECT_EQ(List().Count(), 0);
    EXPECT_TRUE(StelvaneSettings().RecentDatabases().isEmpty());

    rig->Prompts.Aliases.enqueue(u"chosen"_s);
    // The path is built without File because a.db already exists from the first attempt.
    rig->Files.OpenDatabase(folder.filePath(u"a.db"_s), QString(), false);
    EXPECT_EQ(List().Aliases(), QStringList{u"chosen"_s});
}

// --- Command line, drops, recent, new -------------------------------------------------

TEST_F(FileCommands, OnlyASingleExistingFileArgumentOpens)
{
    const QString a = File(u"a.db"_s);
    // Two arguments open nothing, even though the second one is an existing file.
    rig->Files.OpenFromParameters({u"-ns"_s, a});
    // A missing file on the command line is passed over without a warning, unlike a missing entry
    // of the recent list.
    rig->Files.OpenFromParameters({folder.filePath(u"missing.db"_s)});
    EXPECT_EQ(List().Count(), 0);
    EXPECT_TRUE(rig->Prompts.Log.isEmpty());
    rig->Files.OpenFromParameters({a});
    // The in-memory database becomes the current one, so the next call can show that a.db is
    // selected again. The count of 2 is a.db plus this one.
    rig->Files.NewMemoryDatabase();
    rig->Files.OpenFromParameters({a});
    EXPECT_EQ(List().Count(), 2);
    EXPECT_EQ(List().CurrentMetadata()->AliasName(), u"a"_s);
}

TEST_F(FileCommands, DropsOpenScriptsAndDatabases)
{
    QStringList scripts;
    rig->Files.OpenSQLScriptFile = [&scripts](const QString &file) { scripts.append(file); };
    // The upper-case extension still marks a script, and the path is handed over unchanged.
    rig->Files.DropFile(u"/x/Query.SQL"_s);
    EXPECT_EQ(scripts, QStringList{u"/x/Query.SQL"_s});

    // Shift without a database opens instead of attaching.
    rig->Prompts.Shift = true;
    rig->Files.DropFile(File(u"first.db3"_s));
    EXPECT_EQ(List().Aliases(), QStringList{u"first"_s});
    // A database file by its header, whatever its name, attached with Shift.
    rig->Files.DropFile(File(u"second.bin"_s));
    // An attached file becomes a schema of the current database, not a list entry, so the count
    // stays at 1. Its schema name is the base name, second.
    EXPECT_EQ(List().Count(), 1);
    EXPECT_EQ(ConnectionAnswer(List(), u"first"_s, u"select count(*) from second.t"_s), u"1"_s);
    // Anything else is ignored.
    QFile text(folder.filePath(u"notes.txt"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    // Closing writes the text out before the command looks at the file.
    text.close();
    rig->Files.DropFile(text.fileName());
    EXPECT_EQ(List().Count(), 1);
}

TEST_F(FileCommands, AMissingRecentFileWarnsAndStaysListed)
{
    const QString missing = folder.filePath(u"gone.db"_s);
    // The list is filled directly, since a file that does not exist could not get there by being
    // opened.
    StelvaneSettings().SetRecentDatabases({missing});
    rig->Files.OpenRecentDatabase(missing);
    EXPECT_EQ(rig->Prompts.Log, QStringList{u"warning: File not found:\n\n"_s + missing});
    EXPECT_EQ(StelvaneSettings().RecentDatabases(), QStringList{missing});
}

TEST_F(FileCommands, NewRefusesAnExistingFile)
{
    const QString existing = File(u"there.db"_s);
    rig->Prompts.Files.enqueue(existing);
    // The message is part of what is checked, so the exception is caught by hand; FAIL ends the
    // test if nothing was thrown.
    try {
        rig->Files.NewDatabase();
        FAIL() << "no error";
    } catch (const Jorv::System::Exception &error) {
        EXPECT_EQ(error.Message(), u"File already exists: "_s + existing);
    }
    // The new file is named in a save dialog, which lets any name through; opening
    // asks for a file that exists.
    ASSERT_EQ(rig->Prompts.FileRequests.size(), 1);
    EXPECT_TRUE(rig->Prompts.FileRequests.last().IsSaveDialog);
    EXPECT_FALSE(rig->Prompts.FileRequests.last().Options.testFlag(Jorv::UI::ofFileMustExist));
    // No file is queued, so the command is cancelled at the dialog; the recorded request is what
    // matters.
    rig->Files.OpenDatabaseCommand();
    ASSERT_EQ(rig->Prompts.FileRequests.size(), 2);
    EXPECT_FALSE(rig->Prompts.FileRequests.last().IsSaveDialog);
    EXPECT_TRUE(rig->Prompts.FileRequests.last().Options.testFlag(Jorv::UI::ofFileMustExist));
    rig->Prompts.Files.enqueue(folder.filePath(u"fresh.db3"_s));
    rig->Files.NewDatabase();
    // The table is created through the program's connection and then looked up by the shell, which
    // shows that the new database really lives in fresh.db3.
    Stelvane::TMetadataList::ConnectionOf(List().FindAlias(u"fresh"_s))->Execute(u"create table n(x)"_s);
    EXPECT_EQ(SqliteShell(folder.filePath(u"fresh.db3"_s), u"select name from sqlite_schema"_s), u"n"_s);
}

// The program's own dialog: a new database is named in a save dialog (title and button
// say so, and a name that does not exist yet is taken), an existing one in an open
// dialog that takes only existing files.
TEST_F(FileCommands, TheProgramsDialogSavesANewFileAndOpensAnExistingOne)
{
    const QString fresh = folder.filePath(u"fresh.db3"_s);
    // Starts as the opposite of what the save request should set, so the check passes only if the
    // runner was called.
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode files = QFileDialog::AnyFile;
    // The runner replaces the dialog for the whole process and captures local variables by
    // reference. It must be put back before this function returns, or a later dialog would write
    // to variables that are gone.
    const Jorv::UI::TFileDialogRunner previous = Jorv::UI::SetFileDialogRunner([&](QFileDialog &dialog) {
        mode = dialog.acceptMode();
        files = dialog.fileMode();
        dialog.selectFile(fresh);
        return true;
    });
    Stelvane::TDatabaseCommandPrompts prompts;
    Stelvane::TDatabaseFileDialogRequest request;
    request.IsSaveDialog = true;
    QString chosen;
    EXPECT_TRUE(prompts.ChooseDatabaseFile(request, chosen));
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(files, QFileDialog::AnyFile);
    EXPECT_EQ(chosen, fresh);
    request.IsSaveDialog = false;
    request.Options = Jorv::UI::ofFileMustExist;
    // The file was never created, so this call is judged by the dialog's modes and not by its
    // answer.
    prompts.ChooseDatabaseFile(request, chosen);
    EXPECT_EQ(mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(files, QFileDialog::ExistingFile);
    Jorv::UI::SetFileDialogRunner(previous);
}

// --- Detach, close, rename --------------------------------------------------------------

TEST_F(FileCommands, DetachOffersOnlyAttachedSchemas)
{
    rig->Files.OpenDatabase(File(u"main.db"_s), QString(), false);
    rig->Files.DetachDatabaseCommand();
    // With nothing attached there is no choice to offer, so the prompt receives no names.
    EXPECT_TRUE(rig->Prompts.OfferedAttached.isEmpty());
    rig->Files.AttachDatabase(File(u"aux.db"_s));
    rig->Prompts.AttachedChoices.enqueue(u"aux"_s);
    rig->Files.DetachDatabaseCommand();
    // The list holds aux alone: the main schema is not offered.
    EXPECT_EQ(rig->Prompts.OfferedAttached, QStringList{u"aux"_s});
    EXPECT_EQ(ConnectionAnswer(List(), u"main"_s, u"select count(*) from pragma_database_list where name = 'aux'"_s),
              u"0"_s);
}

// Closing with a transaction open asks first: Rollback leaves the file as it was,
// Cancel keeps the database open.
TEST_F(FileCommands, CloseAsksAboutAnOpenTransaction)
{
    const QString file = File(u"tx.db"_s);
    rig->Files.OpenDatabase(file, QString(), false);
    // The pointer is borrowed from the list and is not to be used once the database has been
    // closed.
    auto *connection = Stelvane::TMetadataList::ConnectionOf(List().CurrentMetadata());
    // The second row stays uncommitted. After a rollback the file holds 1 row; a commit would
    // leave 2.
    connection->Execute(u"begin; insert into t values(2);"_s);
    const QStringList columns{u"x"_s};
    // An entry is stored under the alias tx so that the end of the test can see it removed along
    // with the database.
    StelvaneSettings().ColumnsCache().SetColumns(u"tx"_s, u"t"_s, &columns);

    // Answer 2 is Cancel and answer 1, used further down, is Rollback.
    rig->Prompts.Options.enqueue(2);
    rig->Files.CloseDatabase();
    EXPECT_EQ(List().Count(), 1);
    EXPECT_EQ(rig->Prompts.Lines(u"option:"_s), QStringList{u"option: Active transaction"_s});

    rig->Prompts.Options.enqueue(1);
    rig->Files.CloseDatabase();
    EXPECT_EQ(List().Count(), 0);
    EXPECT_EQ(SqliteShell(file, u"select count(*) from t"_s), u"1"_s);
    EXPECT_EQ(StelvaneSettings().ColumnsCache().Count(), 0);
}

TEST_F(FileCommands, RenameAliasMovesTheColumnsCacheEntries)
{
    rig->Files.OpenDatabase(File(u"old.db"_s), QString(), false);
    const QStringList columns{u"x"_s};
    // The cache is keyed by alias, not by file, so without a move the entry would be out of reach
    // after the rename.
    StelvaneSettings().ColumnsCache().SetColumns(u"old"_s, u"t"_s, &columns);
    int rebuilt = 0;
    rig->Files.StatusTextsChanged = [&rebuilt] { ++rebuilt; };
    rig->Prompts.Aliases.enqueue(u"new"_s);
    rig->Files.RenameAlias();
    EXPECT_EQ(List().Aliases(), QStringList{u"new"_s});
    EXPECT_NE(StelvaneSettings().ColumnsCache().Find(u"new"_s, u"t"_s), nullptr);
    // One rename reports exactly one change of the status texts.
    EXPECT_EQ(rebuilt, 1);
}

} // namespace
