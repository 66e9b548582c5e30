#include "Common/ExtensionCommands.h"

#include "OpenDatabasesTestSupport.h"

#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/DriverHack.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace OpenDatabasesTestSupport;
using Stelvane::StelvaneSettings;

namespace {

// pcre.so's regexp tells itself apart from the bundled library's own by its message
// for a bad pattern.
const QString pcreProbe = u"select 'abc' regexp 'b'"_s;

class ExtensionCommands : public testing::Test
{
protected:
    void SetUp() override
    {
        ProcessDriver();
        ResetCommandSettings();
        ASSERT_TRUE(folder.isValid());
        rig = std::make_unique<TCommandsRig>();
    }
    void TearDown() override
    {
        rig.reset();
        ResetCommandSettings();
    }

    QString File(const QString &name)
    {
        const QString path = folder.filePath(name);
        SqliteShell(path, u"create table t(x); insert into t values(1);"_s);
        return path;
    }
    Stelvane::TMetadataList &List() { return *rig->List; }
    Jorv::SQLite3::TDLSQLiteDatabaseExt &Connection(const QString &alias)
    {
        return *Stelvane::TMetadataList::ConnectionOf(List().FindAlias(alias));
    }
    // Whether pcre's regexp answers on the database.
    bool HasPcre(const QString &alias)
    {
        try {
            Connection(alias).GetStringValue(u"select 'a' regexp '('"_s);
        } catch (const Jorv::System::Exception &error) {
            return error.Message().contains(u"missing )"_s);
        }
        return false;
    }
    void ChooseOptions(const QString &file, bool isAuto, bool withDatabase = false)
    {
        rig->Prompts.FillExtensionOptions = [=](Stelvane::TExtensionOptions &options) {
            options.SetFileName(file);
            options.SetAuto(isAuto);
            options.SetLoadWithDatabase(withDatabase);
        };
    }

    QTemporaryDir folder;
    std::unique_ptr<TCommandsRig> rig;
};

// Registering reconnects every open database; each keeps what it had attached and
// loaded itself, and the selection stays where it was.
TEST_F(ExtensionCommands, AnAutoExtensionReachesEveryOpenDatabase)
{
    rig->Files.OpenDatabase(File(u"a.db"_s), QString(), false);
    rig->Files.AttachDatabase(File(u"aux.db"_s));
    rig->Files.OpenDatabase(File(u"b.db"_s), QString(), false);
    Connection(u"b"_s).LoadExtension(CsvTableExtension(), QString());
    rig->Files.OpenDatabase(File(u"c.db"_s), QString(), false);
    List().SelectItem(u"b"_s, u"t"_s);

    ChooseOptions(PcreExtension(), true);
    rig->Extensions.LoadExtensionWithOptions(QString(), QString());

    for (const QString &alias : {u"a"_s, u"b"_s, u"c"_s}) {
        EXPECT_EQ(Connection(alias).GetStringValue(pcreProbe), u"1"_s) << alias.toStdString();
        EXPECT_TRUE(HasPcre(alias)) << alias.toStdString();
    }
    EXPECT_EQ(Connection(u"a"_s).GetStringValue(u"select count(*) from pragma_database_list where name = 'aux'"_s), u"1"_s);
    EXPECT_EQ(Connection(u"a"_s).GetStringValue(u"select count(*) from aux.t"_s), u"1"_s);
    EXPECT_EQ(Connection(u"b"_s).GetStringValue(u"select count(*) from pragma_module_list where name = 'csvtable'"_s),
              u"1"_s);
    QString alias, item;
    List().GetCurrentItemName(alias, item);
    EXPECT_EQ(alias, u"b"_s);
    EXPECT_EQ(item, u"t"_s);

    rig->Extensions.SaveAutoExtensions();
    ASSERT_EQ(StelvaneSettings().AutoExtensions().Count(), 1);
    EXPECT_EQ(StelvaneSettings().AutoExtensions().Items(0)->FileName(), PcreExtension());

    // Unregistered, every database reconnects without it.
    rig->Extensions.UnloadExtension(PcreExtension(), QString(), true);
    EXPECT_FALSE(HasPcre(u"a"_s));
    EXPECT_EQ(Connection(u"b"_s).GetStringValue(u"select count(*) from pragma_module_list where name = 'csvtable'"_s),
              u"1"_s);
}

// A library that is no SQLite extension, and one whose initialisation fails on an open
// database: neither stays registered, and the message says why and what to do.
TEST_F(ExtensionCommands, AFailedRegistrationIsRolledBack)
{
    rig->Files.OpenDatabase(File(u"a.db"_s), QString(), false);
    for (const QString &library : {u"/usr/lib/x86_64-linux-gnu/libpcre.so.3"_s, BuildTreePath(FAILING_EXTENSION_PATH)}) {
        ChooseOptions(library, true);
        try {
            rig->Extensions.LoadExtensionWithOptions(QString(), QString());
            ADD_FAILURE() << "registered " << library.toStdString();
        } catch (const Jorv::System::Exception &error) {
            EXPECT_TRUE(error.Message().startsWith(u"The extension "_s + library
                                                   + u" could not be loaded into every connection, so it has not been registered.\n\n"_s))
                << error.Message().toStdString();
            EXPECT_TRUE(error.Message().endsWith(u"\n\nYou can load it for a single database instead."_s));
        }
        EXPECT_EQ(Stelvane::TExtensionCommands::Driver()->AutoExtensions().Count(), 0);
        EXPECT_EQ(Connection(u"a"_s).GetStringValue(u"select count(*) from t"_s), u"1"_s);
    }
    ChooseOptions(folder.filePath(u"nothing.so"_s), true);
    try {
        rig->Extensions.LoadExtensionWithOptions(QString(), QString());
        FAIL() << "no error";
    } catch (const Jorv::System::Exception &error) {
        EXPECT_EQ(error.Message(), u"Could not open file: "_s + folder.filePath(u"nothing.so"_s) + u"."_s);
    }
}

// An auto extension that keeps every database from opening: the database opens without
// it, a line names both, and it stays registered for what opens later.
TEST_F(ExtensionCommands, ADatabaseOpensWithoutAnAutoExtensionThatRefusesIt)
{
    const QString failing = BuildTreePath(FAILING_EXTENSION_PATH);
    Stelvane::TExtensionCommands::Driver()->sqlite3drv_auto_load_extension(failing, u"sqlite3_extension_init"_s);
    rig->Files.OpenDatabase(File(u"a.db"_s), u"first"_s, false);
    EXPECT_EQ(Connection(u"first"_s).GetStringValue(u"select count(*) from t"_s), u"1"_s);
    EXPECT_EQ(rig->Prompts.Lines(u"warning:"_s),
              QStringList{u"warning: Databases opened without the extensions that could not initialise on them:\n\n"
                          "first  ->  failing_extension.so"_s});
    EXPECT_EQ(Stelvane::TExtensionCommands::Driver()->AutoExtensions().Count(), 1);
    EXPECT_FALSE(Stelvane::TExtensionCommands::Driver()->Suspended());
    EXPECT_EQ(Connection(u"first"_s).Extensions().Count(), 0);
}

TEST_F(ExtensionCommands, WithoutADatabaseOnlyAutoExtensionsLoad)
{
    ChooseOptions(CsvTableExtension(), false);
    rig->Extensions.LoadExtensionWithOptions(QString(), QString());
    EXPECT_EQ(rig->Prompts.Lines(u"warning:"_s),
              QStringList{u"warning: Only auto extensions are allowed if no database is opened."_s});
    EXPECT_EQ(Stelvane::TExtensionCommands::Driver()->AutoExtensions().Count(), 0);
}

// Loaded "with this database", csvtable comes back whenever the file opens again.
TEST_F(ExtensionCommands, AnExtensionRememberedForTheFileReturnsWithIt)
{
    const QString file = File(u"csv.db"_s);
    rig->Files.OpenDatabase(file, QString(), false);
    ChooseOptions(CsvTableExtension(), false, true);
    rig->Extensions.LoadExtensionWithOptions(QString(), QString());
    rig->Files.CloseAllDatabases();
    rig.reset();
    rig = std::make_unique<TCommandsRig>();
    rig->Files.OpenDatabase(file, QString(), false);
    EXPECT_EQ(Connection(u"csv"_s).GetStringValue(u"select count(*) from pragma_module_list where name = 'csvtable'"_s),
              u"1"_s);

    // Unloaded, it is forgotten for the file too; the connection loses it. The form
    // proposed the entry point the library exports, and the profile holds that.
    const QString entryPoint = u"sqlite3_extension_init"_s;
    EXPECT_TRUE(StelvaneSettings().ExtensionProfiles().Contains(file, CsvTableExtension(), entryPoint));
    rig->Extensions.UnloadExtension(CsvTableExtension(), entryPoint, false);
    EXPECT_EQ(Connection(u"csv"_s).GetStringValue(u"select count(*) from pragma_module_list where name = 'csvtable'"_s),
              u"0"_s);
    EXPECT_FALSE(StelvaneSettings().ExtensionProfiles().Contains(file, CsvTableExtension(), entryPoint));
}

} // namespace

namespace {

// Unloading reconnects, which would roll an open transaction back: the user is asked,
// Cancel keeps everything as it was, Commit keeps the row.
TEST_F(ExtensionCommands, AReconnectionAsksAboutAnOpenTransaction)
{
    const QString file = File(u"tx.db"_s);
    rig->Files.OpenDatabase(file, QString(), false);
    Connection(u"tx"_s).LoadExtension(CsvTableExtension(), QString());
    Connection(u"tx"_s).Execute(u"begin; insert into t values(2);"_s);

    rig->Prompts.Options.enqueue(2);
    rig->Extensions.UnloadExtension(CsvTableExtension(), QString(), false);
    EXPECT_TRUE(Connection(u"tx"_s).InTransaction());
    EXPECT_EQ(Connection(u"tx"_s).GetStringValue(u"select count(*) from pragma_module_list where name = 'csvtable'"_s),
              u"1"_s);

    rig->Prompts.Options.enqueue(0);
    rig->Extensions.UnloadExtension(CsvTableExtension(), QString(), false);
    EXPECT_EQ(rig->Prompts.Lines(u"option:"_s).size(), 2);
    EXPECT_EQ(Connection(u"tx"_s).GetStringValue(u"select count(*) from pragma_module_list where name = 'csvtable'"_s),
              u"0"_s);
    EXPECT_EQ(SqliteShell(file, u"select count(*) from t"_s), u"2"_s);
}

} // namespace
