/*
 * Checks the list of extensions known to the driver and a connection, the profiles that remember
 * extensions for a database file, and the page view model that brings both together.
 * TExtensionList::Update merges the driver's automatic extensions with those the connection has
 * loaded and captures the ones that are new to it. The fixture counts captures through
 * CaptureTestHook, which lets the tests see how often an update or a refresh does that work. The
 * driver, the settings and the highlighter's function list are shared by the process, so the
 * fixture resets the hook, the automatic extensions and the profiles after each test.
 */
#include "Common/SQLite3/Extensions.h"

#include "ExtensionTestSupport.h"
#include "TestEventLoop.h"

#include "Common/ExtensionsViewModel.h"
#include "Common/Settings.h"
#include "Common/SettingsFile.h"
#include "Controls/SynHighlighterSQLite.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/MetadataModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ExtensionTestSupport;
using Stelvane::TSQLite3DriverHackExtensionDetail;

namespace {

// A database file made by the shell, open on the process's capture driver.
class TOpenFile
{
public:
    // Any automatic extension has to be registered before this runs, because the connection picks
    // them up when it opens. The name :memory: is passed through as it is and gets neither a file
    // nor the table t.
    explicit TOpenFile(const QString &name = u"ext.db"_s)
    {
        File = name == u":memory:"_s ? name : Folder.filePath(name);
        if (File != u":memory:"_s)
            OpenDatabasesTestSupport::SqliteShell(File, u"create table t(x);"_s);
        // The driver is set before Open(), so that the connection uses the one on which the tests
        // register and capture.
        Connection.SetSQLite3Driver(&CaptureDriver());
        Connection.SetFileName(File);
        Connection.Open();
        Model.SetDatabase(&Connection);
    }

    // The order of the members matters: they are destroyed in reverse, so the model goes before
    // the connection it points to, and the connection closes before its folder is deleted.
    QTemporaryDir Folder;
    QString File;
    Jorv::SQLite3::TDLSQLiteDatabaseExt Connection;
    Jorv::SQLite3::TDLSQLiteMetadata Model;
};

class ExtensionList : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CaptureDriver().DriverLoaded());
        // The hook runs once per captured library, so the counter tells captures apart from
        // updates that reuse an entry. It holds this and must be cleared before the fixture goes.
        TSQLite3DriverHackExtensionDetail::CaptureTestHook() = [this] { ++captures; };
    }
    void TearDown() override
    {
        TSQLite3DriverHackExtensionDetail::CaptureTestHook() = {};
        CaptureDriver().sqlite3drv_reset_auto_extension();
        Stelvane::StelvaneSettings().ExtensionProfiles().Clear();
    }

    int captures = 0;
};

// Puts the whole list into one string, so that a single comparison covers number, order and state.
// The path is cut to the file name to keep the expected text independent of the build folder.
QString describe(const Stelvane::TExtensionList &list)
{
    QStringList entries;
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const Stelvane::TSQLiteExtensionInfo *info = list.Items(i);
        entries << u"%1 auto=%2 loaded=%3 functions=%4"_s.arg(QFileInfo(info->FileName()).fileName())
                       .arg(info->Auto())
                       .arg(info->Loaded())
                       .arg(info->Functions().Count());
    }
    return entries.join(u"; "_s);
}

} // namespace

TEST_F(ExtensionList, FollowsTheDriverAndTheConnection)
{
    Stelvane::TExtensionList list;
    // Update returns whether the list changed; with no connection and no automatic extension there
    // is nothing to add.
    EXPECT_FALSE(list.Update(nullptr));
    EXPECT_EQ(list.Count(), 0);

    // Automatic, and recorded by the connection when it connects: one entry.
    CaptureDriver().sqlite3drv_auto_load_extension(CaptureExtension(), u"sqlite3_extension_init"_s);
    TOpenFile file;
    EXPECT_TRUE(list.Update(&file.Connection));
    EXPECT_EQ(describe(list), u"capture_extension.so auto=1 loaded=1 functions=3"_s);
    EXPECT_EQ(captures, 1);
    EXPECT_FALSE(list.Update(&file.Connection));
    EXPECT_EQ(captures, 1) << "an entry that stays is not captured again";

    // Without the connection it is only automatic; unregistered, it goes.
    EXPECT_TRUE(list.Update(nullptr));
    // The entry stays because the driver still registers it: only loaded falls to 0, and the three
    // captured functions remain.
    EXPECT_EQ(describe(list), u"capture_extension.so auto=1 loaded=0 functions=3"_s);
    CaptureDriver().sqlite3drv_reset_auto_extension();
    EXPECT_TRUE(list.Update(nullptr));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ExtensionList, AnExtensionLoadedIntoTheConnectionIsNotAutomatic)
{
    TOpenFile file;
    file.Connection.LoadExtension(ImpexpExtension(), QString());
    Stelvane::TExtensionList list;
    EXPECT_TRUE(list.Update(&file.Connection));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.Items(0)->Auto());
    EXPECT_TRUE(list.Items(0)->Loaded());
    EXPECT_EQ(list.FindExtension(ImpexpExtension(), QString()), list.Items(0));
    // File names are compared with regard to case, so the path in capitals is another file.
    EXPECT_EQ(list.FindExtension(ImpexpExtension().toUpper(), QString()), nullptr);
}

namespace {

struct TNotifications : QObject
{
    // Counts the notices about the list as a whole, which come without an item; notices about a
    // single item are ignored.
    void Changed(Jorv::System::TJorvObjectListBase *, QObject *item, Jorv::System::TJorvCollectionNotification action)
    {
        if (!item && action == Jorv::System::vnListModified)
            ++Count;
    }
    int Count = 0;
};

struct TRememberCase
{
    const char *Name;
    QString DatabaseFile;
    QString ExtensionFile;
};

class ExtensionProfilesIgnore : public testing::TestWithParam<TRememberCase>
{};

} // namespace

// The pairs below must leave no trace: no empty profile, and no notification that would tell
// observers of a change. The name :memory: is recognised in capitals too.
TEST_P(ExtensionProfilesIgnore, RemembersNothing)
{
    Stelvane::TExtensionProfileList profiles;
    TNotifications notifications;
    profiles.AddObserver(Jorv::System::TJorvCollectionNotifyEvent(&notifications, &TNotifications::Changed));
    profiles.Remember(GetParam().DatabaseFile, GetParam().ExtensionFile, QString());
    EXPECT_EQ(profiles.Count(), 0);
    EXPECT_EQ(notifications.Count, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtensionProfilesIgnore,
                         testing::Values(TRememberCase{"Memory", u":memory:"_s, u"/x/libfoo.so"_s},
                                         TRememberCase{"MemoryInCapitals", u":MEMORY:"_s, u"/x/libfoo.so"_s},
                                         TRememberCase{"NoDatabaseFile", QString(), u"/x/libfoo.so"_s},
                                         TRememberCase{"NoExtensionFile", u"/x/a.db"_s, QString()}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(ExtensionProfiles, AnnouncesEachChangeOnceAndDropsAnEmptiedProfile)
{
    Stelvane::TExtensionProfileList profiles;
    TNotifications notifications;
    profiles.AddObserver(Jorv::System::TJorvCollectionNotifyEvent(&notifications, &TNotifications::Changed));
    profiles.Remember(u"/x/a.db"_s, u"/x/libfoo.so"_s, u"sqlite3_foo_init"_s);
    // The entry point is compared without regard to case, so this is the extension already
    // remembered and the count stays at 1.
    profiles.Remember(u"/x/a.db"_s, u"/x/libfoo.so"_s, u"SQLITE3_FOO_INIT"_s);
    EXPECT_EQ(notifications.Count, 1);
    profiles.Remember(u"/x/a.db"_s, u"/x/libbar.so"_s, QString());
    EXPECT_EQ(notifications.Count, 2);
    ASSERT_EQ(profiles.Count(), 1);
    EXPECT_EQ(profiles.Items(0)->Extensions()->Count(), 2);

    // Forgetting an extension the profile does not hold is no change and sends nothing.
    profiles.Forget(u"/x/a.db"_s, u"/x/libnone.so"_s, QString());
    EXPECT_EQ(notifications.Count, 2);
    profiles.Forget(u"/x/a.db"_s, u"/x/libfoo.so"_s, u"sqlite3_foo_init"_s);
    EXPECT_TRUE(profiles.Contains(u"/x/a.db"_s, u"/x/libbar.so"_s, QString()));
    profiles.Forget(u"/x/a.db"_s, u"/x/libbar.so"_s, QString());
    // Two additions and two removals make four; dropping the emptied profile together with its
    // last extension sends no fifth.
    EXPECT_EQ(notifications.Count, 4);
    EXPECT_EQ(profiles.Count(), 0);
    EXPECT_FALSE(profiles.Contains(u"/x/a.db"_s, u"/x/libbar.so"_s, QString()));
}

// The first remembered extension fails on the file; the second still loads.
TEST_F(ExtensionList, ApplyGoesOnAfterAFailure)
{
    TOpenFile file;
    Stelvane::TExtensionProfileList profiles;
    const QString failing = BuildTreePath(FAILING_EXTENSION_PATH);
    profiles.Remember(file.File, failing, QString());
    profiles.Remember(file.File, CaptureExtension(), QString());
    QStringList failures;
    profiles.Apply(file.Connection, failures);
    ASSERT_EQ(failures.size(), 1);
    // Only the beginning is compared, since the reason for the failure follows it.
    EXPECT_TRUE(failures[0].startsWith(failing + u" could not be loaded for this database: "_s))
        << failures[0].toStdString();
    EXPECT_EQ(file.Connection.GetStringValue(u"select stelvane_pair(1)"_s), u"2"_s);
}

TEST(ExtensionProfiles, ASettingsFileRoundTripKeepsThem)
{
    QTemporaryDir folder;
    // The Settings folder does not exist yet, so writing the file has to create it.
    const QString settingsFile = folder.filePath(u"Settings/Settings.json"_s);
    Stelvane::TStelvaneSettings settings;
    settings.ExtensionProfiles().Remember(u"/x/a.db"_s, u"/x/libfoo.so"_s, u"sqlite3_foo_init"_s);
    Stelvane::WriteSettingsFile(settings, settingsFile);
    // jq reads the file independently of the program's own reader. The filter searches objects at
    // every depth, so it does not depend on where the profiles are nested.
    const TProgramRun jq = RunProgram(
        u"jq"_s, {u"-r"_s, u"[.. | objects | select(has(\"DatabaseFileName\")) | .DatabaseFileName] | join(\",\")"_s,
                  settingsFile});
    EXPECT_EQ(QString::fromUtf8(jq.Output).trimmed(), u"/x/a.db"_s);

    // A fresh object, so that the profile can only have come from the file.
    Stelvane::TStelvaneSettings back;
    ASSERT_TRUE(Stelvane::ReadSettingsFile(back, settingsFile));
    EXPECT_TRUE(back.ExtensionProfiles().Contains(u"/x/a.db"_s, u"/x/libfoo.so"_s, u"sqlite3_foo_init"_s));
}

// The page's view model: its refresh captures every listed extension again, so a
// burst of events is one refresh; the highlighter gets the connection's names.
TEST_F(ExtensionList, ThePageRefreshesOnceABurstAndFeedsTheHighlighter)
{
    TOpenFile file;
    file.Connection.LoadExtension(CaptureExtension(), QString());
    Stelvane::TStelvaneExtensionsViewModel page;
    page.SetMetadata(&file.Model);
    // SetMetadata fills the list at once, without the event loop having run.
    ASSERT_EQ(page.Extensions().Count(), 1);
    auto *current = qobject_cast<Stelvane::TSQLiteExtensionInfo *>(page.CurrentExtension());
    ASSERT_NE(current, nullptr);
    EXPECT_FALSE(current->LoadWithDatabase());
    EXPECT_EQ(page.FunctionsDataSet()->RecordCount(), 3);
    EXPECT_EQ(page.CollationsDataSet()->RecordCount(), 1);

    QStringList functions;
    QStringList collations;
    file.Connection.GetFunctionNames(functions);
    file.Connection.GetCollationNames(collations);
    // The highlighter takes a single list: the function names first, then the collation names,
    // each in the order the connection gives them.
    EXPECT_EQ(Jorv::Controls::FunctionList().Strings(), functions + collations);
    EXPECT_TRUE(functions.contains(u"stelvane_pair"_s));
    EXPECT_TRUE(collations.contains(u"stelvane_reverse"_s));

    // The refresh the page asked for when it was made comes first.
    ASSERT_TRUE(Jorv::System::Tests::RunEventsUntil([&] { return captures >= 2; }));
    // Both calls come before the event loop runs again, so their refreshes are merged and add one
    // capture, from 2 to 3.
    page.DatabaseAfterConnect(&file.Connection);
    page.AutoExtensionsChanged(&file.Connection);
    ASSERT_TRUE(Jorv::System::Tests::RunEventsUntil([&] { return captures >= 3; }));
    page.DatabaseAfterConnect(&file.Connection);
    ASSERT_TRUE(Jorv::System::Tests::RunEventsUntil([&] { return captures >= 4; }));
    // The waits accept a larger count, so the exact total is checked: one capture for filling the
    // list, one for the page's first refresh, one for the burst and one for the last event.
    EXPECT_EQ(captures, 4);

    // Remembered for the file, the entry shows it after the shell's refresh.
    Stelvane::StelvaneSettings().ExtensionProfiles().Remember(file.File, CaptureExtension(), QString());
    page.RefreshProfiles(nullptr);
    // Looked up again, so that the check does not rely on the earlier entry object having survived
    // the refreshes.
    current = qobject_cast<Stelvane::TSQLiteExtensionInfo *>(page.CurrentExtension());
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->LoadWithDatabase());

    // Without metadata the page empties its data sets and gives the highlighter the built-in names
    // back, so names of the closed connection do not stay highlighted.
    page.SetMetadata(nullptr);
    EXPECT_EQ(page.CurrentExtension(), nullptr);
    EXPECT_EQ(page.FunctionsDataSet()->RecordCount(), 0);
    const QStringList builtIn = Jorv::Controls::FunctionList().Strings();
    ASSERT_FALSE(builtIn.isEmpty());
    EXPECT_EQ(builtIn.first(), u"abs"_s);
    // The built-in list has the same layout: zeroblob ends the functions, and SQLite's three own
    // collations follow.
    EXPECT_EQ(builtIn.mid(builtIn.size() - 4), (QStringList{u"zeroblob"_s, u"binary"_s, u"nocase"_s, u"rtrim"_s}));
}

// A database in memory has no profile, so nothing loads "with" it.
TEST_F(ExtensionList, NothingLoadsWithAnInMemoryDatabase)
{
    TOpenFile memory(u":memory:"_s);
    memory.Connection.LoadExtension(CaptureExtension(), QString());
    // Remember ignores :memory:, so the extension is listed as loaded but has no profile entry to
    // be found by.
    Stelvane::StelvaneSettings().ExtensionProfiles().Remember(u":memory:"_s, CaptureExtension(), QString());
    Stelvane::TStelvaneExtensionsViewModel page;
    page.SetMetadata(&memory.Model);
    ASSERT_EQ(page.Extensions().Count(), 1);
    EXPECT_FALSE(page.Extensions().Items(0)->LoadWithDatabase());
}
