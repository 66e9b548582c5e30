// The driver's extension list, and automatic extensions on private copies of the
// bundled SQLite and of Debian's csvtable extension: an unload shuts SQLite down inside
// its file, and whether an extension library is still mapped is read per path.

#include "BuildTree.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/DriverHack.h"
#include "Data/SQLite3/Extensions.h"
#include "DatabaseTestSupport.h"
#include "DriverTestSupport.h"
#include "System/JSONSerialization.h"
#include "System/Platform/Exception.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>
#include <sstream>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

// Sets just the three properties that the text form of an item shows. Both addresses are left
// alone, so a test that needs them non-null assigns them to the returned item.
std::unique_ptr<TSQLiteExtension> ExtensionsTestItem(const QString &File, const QString &Entry,
                                                     bool Auto)
{
    auto extension = std::make_unique<TSQLiteExtension>();
    extension->SetFileName(File);
    extension->SetEntryPoint(Entry);
    extension->SetAuto(Auto);
    return extension;
}

// file|entry point|auto, one line per item.
QStringList ExtensionsTestLines(const TExtensionList &List)
{
    QStringList lines;
    for (qsizetype i = 0; i < List.Count(); ++i) {
        const TSQLiteExtension *item = List.Items(i);
        // An item without an entry point keeps its empty middle part, as in "b.so||auto". Handles
        // are not part of the line, so equal lines say nothing about them and the tests check them
        // separately.
        lines.append(item->FileName() + u'|' + item->EntryPoint() + u'|'
                     + (item->Auto() ? u"auto"_s : u"manual"_s));
    }
    return lines;
}

// The first and third items share file and entry point and differ only in Auto. The tests expect
// all three to stay, so a list that merged them would be noticed.
void ExtensionsTestFill(TExtensionList &List)
{
    // Only the address matters, as a non-null value that a copied or reloaded list must not carry
    // over. It is static so that the pointers stay valid after this function returns.
    static int address = 0;
    const auto add = [&List](std::unique_ptr<TSQLiteExtension> Item) {
        Item->ExtensionHandle = &address;
        Item->EntryPointAddr = &address;
        List.Add(Item);
    };
    add(ExtensionsTestItem(u"/usr/lib/a.so"_s, u"a_init"_s, true));
    add(ExtensionsTestItem(u"/usr/lib/b.so"_s, QString(), false));
    add(ExtensionsTestItem(u"/usr/lib/a.so"_s, u"a_init"_s, false));
}

} // namespace

TEST(ExtensionListTest, AssignCopiesFilesEntryPointsAndAutoButNoHandles)
{
    TExtensionList source;
    ExtensionsTestFill(source);
    TExtensionList target;
    // An item that is in the target beforehand: the three expected lines come out only if Assign
    // replaces the contents instead of appending to them.
    auto stale = ExtensionsTestItem(u"/old.so"_s, QString(), false);
    target.Add(stale);
    target.Assign(source);
    EXPECT_EQ(ExtensionsTestLines(target), ExtensionsTestLines(source));
    ASSERT_EQ(target.Count(), 3);
    for (qsizetype i = 0; i < target.Count(); ++i) {
        // Different objects with equal lines: the items are copied, not shared between the two
        // lists.
        EXPECT_NE(target.Items(i), source.Items(i));
        EXPECT_EQ(target.Items(i)->ExtensionHandle, nullptr);
        EXPECT_EQ(target.Items(i)->EntryPointAddr, nullptr);
    }
}

TEST(ExtensionListTest, FindsByEntryPointAddressAndDeletes)
{
    int first = 0;
    int second = 0;
    TExtensionList list;
    auto a = ExtensionsTestItem(u"a.so"_s, QString(), true);
    a->EntryPointAddr = &first;
    auto b = ExtensionsTestItem(u"b.so"_s, QString(), true);
    b->EntryPointAddr = &second;
    list.Add(a);
    list.Add(b);
    EXPECT_EQ(list.FindByEntryPointAddr(&second), list.Items(1));
    // The list's own address serves as a valid pointer that no item holds.
    EXPECT_EQ(list.FindByEntryPointAddr(&list), nullptr);
    // Deleting index 0 moves b.so down to it. One item remains, so index 1 is out of range below
    // and Delete has to raise.
    list.Delete(0);
    EXPECT_EQ(ExtensionsTestLines(list), QStringList{u"b.so||auto"_s});
    EXPECT_EQ(list.FindByEntryPointAddr(&first), nullptr);
    EXPECT_THROW(list.Delete(1), Jorv::System::EListError);
}

TEST(ExtensionListTest, SerializerWritesAndReadsTheItemsBack)
{
    TExtensionList written;
    ExtensionsTestFill(written);
    const QString json = Jorv::System::ObjectToJSON(&written);

    TExtensionList read;
    // As with Assign, an item present before loading must be gone afterwards.
    auto stale = ExtensionsTestItem(u"/old.so"_s, QString(), false);
    read.Add(stale);
    Jorv::System::LoadObjectFromJSON(json, &read);
    EXPECT_EQ(ExtensionsTestLines(read), ExtensionsTestLines(written));
    ASSERT_EQ(read.Count(), 3);
    // The written items had non-null handles. A loaded library's address means nothing outside the
    // process that loaded it, so an item read back starts without one.
    EXPECT_EQ(read.Items(0)->ExtensionHandle, nullptr);
}

TEST(ExtensionListTest, ObjectListTakesOnlyExtensions)
{
    TExtensionList list;
    // Through this interface items arrive as plain QObject pointers, so their class can be checked
    // only at run time. Ownership passes with the call, hence the release() on each argument.
    Jorv::System::IObjectList &items = list;
    EXPECT_EQ(items.Add(ExtensionsTestItem(u"a.so"_s, u"x"_s, false).release()), 0);
    // An equal one and an object of another class are freed by the list (ASan sees a
    // leak otherwise).
    EXPECT_EQ(items.Add(ExtensionsTestItem(u"a.so"_s, u"X"_s, false).release()), -1);
    EXPECT_THROW(items.Add(new QObject), Jorv::System::EInvalidCast);
    EXPECT_THROW(items.SetItem(0, new QObject), Jorv::System::EInvalidCast);
    // Replaces the item at index 0 in place, so the list still holds exactly one line.
    items.SetItem(0, ExtensionsTestItem(u"b.so"_s, QString(), true).release());
    EXPECT_EQ(ExtensionsTestLines(list), QStringList{u"b.so||auto"_s});
    EXPECT_EQ(items.GetItem(0), list.Items(0));
    items.Clear();
    EXPECT_EQ(items.GetCount(), 0);
}

// --- Automatic extensions -----------------------------------------------------------------

namespace {

// The folder is the one Debian uses for x86-64 libraries, so these tests need that architecture
// and the extension installed.
const QString ExtensionsTestCsvTable = u"/usr/lib/x86_64-linux-gnu/libsqlite3_mod_csvtable.so"_s;
const QString ExtensionsTestEntry = u"sqlite3_extension_init"_s;

// Whether a connection opened now through the driver has the csvtable module.
bool ExtensionsTestHasCsvTable(TSQLite3Driver &Driver)
{
    sqlite3 *db = nullptr;
    // SQLite runs automatic extensions while it opens a connection. A fresh one is therefore
    // needed for each question; one opened earlier would show the state of its own opening.
    EXPECT_EQ(Driver.sqlite3_open_v2(":memory:", &db, SQLiteOpenReadWrite | SQLiteOpenCreate | SQLiteOpenFullMutex,
                                     nullptr),
              0);
    int rows = 0;
    const auto count = [](void *Rows, int, char **, char **) {
        ++*static_cast<int *>(Rows);
        // Zero lets sqlite3_exec go on; any other value would abort the query and make the call
        // return an error.
        return 0;
    };
    EXPECT_EQ(Driver.sqlite3_exec(db, "select 1 from pragma_module_list where name = 'csvtable'",
                                  count, &rows, nullptr),
              0);
    // Closed before returning, so no connection made here is still open when a test unloads the
    // library.
    Driver.sqlite3_close(db);
    return rows > 0;
}

// Linux lists each file mapped into the process in /proc/self/maps. The loader keeps a library
// mapped while references to it remain, so a missing path shows that they have all been given
// back. The search is for a substring, which is why the tests ask about a private copy with a name
// of its own.
bool ExtensionsTestMapped(const QString &Path)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return QString::fromStdString(text.str()).contains(Path);
}

// Counts notifications, so a test can tell that a call changed the registrations and also that a
// refused or repeated call stayed silent.
class ExtensionsTestEvents : public QObject
{
public:
    void Changed(TSQLite3Driver *) { ++Count; }
    int Count = 0;
};

// Gives each test a driver on its own copy of SQLite. Registrations are global to a loaded SQLite
// library, so without the copy they would reach other connections in this program, and the
// shutdown at unload would hit them too.
class AutoExtensionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.sqlite3drv_load_library(bundled));
        driver.SetOnAutoExtensionsChanged({&events, &ExtensionsTestEvents::Changed});
    }

    // The order of the members matters. The folder comes first because the next two copy files
    // into it, and the driver comes last so that it is destroyed while the event receiver and the
    // library files still exist.
    DriverTestSupport::TLibraryFolder folder;
    const QString bundled = folder.Add(BuildTreePath(BUNDLED_SQLITE_PATH), u"libsqlite3mc_auto.so"_s);
    const QString csvTable = folder.Add(ExtensionsTestCsvTable, u"libcsvtable_auto.so"_s);
    ExtensionsTestEvents events;
    TSQLite3DriverHackExtensions driver;
};

} // namespace

TEST_F(AutoExtensionsTest, ReachLaterConnectionsOnceAndStayAwayWhileSuspended)
{
    driver.sqlite3drv_auto_load_extension(csvTable, ExtensionsTestEntry);
    // Same file and same entry point again: the list keeps one item and no second event is raised.
    driver.sqlite3drv_auto_load_extension(csvTable, ExtensionsTestEntry);
    EXPECT_EQ(events.Count, 1);
    ASSERT_EQ(driver.AutoExtensions().Count(), 1);
    const TSQLiteExtension *item = driver.AutoExtensions().Items(0);
    EXPECT_EQ(item->FileName(), csvTable);
    EXPECT_TRUE(item->Auto());
    EXPECT_NE(item->ExtensionHandle, nullptr);
    EXPECT_EQ(driver.AutoExtensions().FindByEntryPointAddr(item->EntryPointAddr), item);
    EXPECT_TRUE(ExtensionsTestHasCsvTable(driver));

    driver.sqlite3drv_suspend_auto_extensions();
    // Suspensions nest. Two suspends need two resumes, so after the first resume below the
    // extension must still stay away.
    driver.sqlite3drv_suspend_auto_extensions();
    EXPECT_FALSE(ExtensionsTestHasCsvTable(driver));
    driver.sqlite3drv_resume_auto_extensions();
    EXPECT_FALSE(ExtensionsTestHasCsvTable(driver));
    driver.sqlite3drv_resume_auto_extensions();
    EXPECT_TRUE(ExtensionsTestHasCsvTable(driver));
    // One resume too many changes nothing, and the next suspension still works.
    driver.sqlite3drv_resume_auto_extensions();
    EXPECT_TRUE(ExtensionsTestHasCsvTable(driver));
    // Guards the count against going below zero. Had the surplus resume taken it to -1, this
    // suspend would only bring it back to 0 and the extension would still load.
    driver.sqlite3drv_suspend_auto_extensions();
    EXPECT_FALSE(ExtensionsTestHasCsvTable(driver));
    // Suspending keeps the registration in the list; only its effect on new connections stops.
    EXPECT_EQ(driver.AutoExtensions().Count(), 1);

    // Unloading SQLite empties the list and then frees the library.
    EXPECT_TRUE(ExtensionsTestMapped(csvTable));
    // Called while still suspended, to show that unloading clears the suspension along with the
    // list.
    driver.sqlite3drv_unload_library();
    EXPECT_EQ(driver.AutoExtensions().Count(), 0);
    EXPECT_FALSE(driver.Suspended());
    EXPECT_FALSE(ExtensionsTestMapped(csvTable));
}

TEST_F(AutoExtensionsTest, ResetRetiresTheLibrariesUntilSQLiteIsUnloaded)
{
    // Two names of one library: each registration holds a reference of its own.
    const QString link = folder.FilePath(u"libcsvtable_link.so"_s);
    ASSERT_TRUE(QFile::link(csvTable, link));
    driver.sqlite3drv_auto_load_extension(link, ExtensionsTestEntry);
    driver.sqlite3drv_auto_load_extension(csvTable, ExtensionsTestEntry);
    // Items are told apart by file name, so the link and its target count as two, although the
    // loader maps a single library for both.
    EXPECT_EQ(driver.AutoExtensions().Count(), 2);

    // The reset has to end a running suspension as well. The resume after it is then a surplus one
    // and must not bring the dropped registrations back.
    driver.sqlite3drv_suspend_auto_extensions();
    driver.sqlite3drv_reset_auto_extension();
    EXPECT_EQ(driver.AutoExtensions().Count(), 0);
    EXPECT_FALSE(driver.Suspended());
    driver.sqlite3drv_resume_auto_extensions();
    EXPECT_FALSE(ExtensionsTestHasCsvTable(driver));
    // A connection opened before the reset may still call into it.
    EXPECT_TRUE(ExtensionsTestMapped(csvTable));

    driver.sqlite3drv_unload_library();
    // Both references must have been released by now. With two taken and only one given back, the
    // library would still be mapped.
    EXPECT_FALSE(ExtensionsTestMapped(csvTable));
}

TEST_F(AutoExtensionsTest, RefusesWhatDoesNotLoadAndListsNothing)
{
    const QString text = folder.FilePath(u"notalibrary.so"_s);
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file exists and is readable, so loading fails because of its contents and not
        // because of a missing path.
        file.write("not a library\n");
    }
    // The system's own words for it.
    ASSERT_EQ(dlopen(QFile::encodeName(text).constData(), RTLD_NOW), nullptr);
    // dlerror() hands out the latest message and clears it, so it is read directly after the
    // failed dlopen, before the driver makes loader calls of its own.
    const QString systemMessage = QString::fromLocal8Bit(dlerror());

    const struct
    {
        QString File, Entry, Message;
    } cases[] = {
        {text, ExtensionsTestEntry, u"Could not load library: "_s + text + u"\r\n"_s + systemMessage},
        {csvTable, u"no_such_init"_s, u"Entry point no_such_init not found in library: "_s + csvTable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        try {
            driver.sqlite3drv_auto_load_extension(c.File, c.Entry);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // case still runs.
            ADD_FAILURE() << "no exception";
        } catch (const Jorv::System::Exception &e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    EXPECT_EQ(driver.AutoExtensions().Count(), 0);
    // A refused registration must not be announced either.
    EXPECT_EQ(events.Count, 0);
    // The library without that entry point was freed again.
    EXPECT_FALSE(ExtensionsTestMapped(csvTable));
}

TEST_F(AutoExtensionsTest, BaseDriverRegistersWithoutAList)
{
    TSQLite3Driver plain;
    // A further copy under another name keeps this driver's registrations apart from those of the
    // fixture's driver.
    ASSERT_TRUE(plain.sqlite3drv_load_library(folder.Add(bundled, u"libsqlite3mc_plain.so"_s)));
    ExtensionsTestEvents plainEvents;
    plain.SetOnAutoExtensionsChanged({&plainEvents, &ExtensionsTestEvents::Changed});
    plain.sqlite3drv_auto_load_extension(csvTable, ExtensionsTestEntry);
    EXPECT_TRUE(ExtensionsTestHasCsvTable(plain));
    plain.sqlite3drv_suspend_auto_extensions();
    // In the base class suspending has no effect: the extension still reaches new connections.
    EXPECT_TRUE(ExtensionsTestHasCsvTable(plain));
    plain.sqlite3drv_reset_auto_extension();
    EXPECT_FALSE(ExtensionsTestHasCsvTable(plain));
    // One event for the registration and one for the reset; the suspend in between raises none.
    EXPECT_EQ(plainEvents.Count, 2);
    // Its own library copy knows nothing of it.
    EXPECT_FALSE(ExtensionsTestHasCsvTable(driver));
}

TEST(LoadExtensionEnabledTest, ClosedConnectionIgnoresItAndEveryOpenAllowsLoading)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"ext.db"_s);
    ASSERT_EQ(DatabaseTestSupport::Cli(file, u"create table t(a)"_s).ExitCode, 0);
    auto db = DatabaseTestSupport::NewConnection(file);
    db->SetLoadExtensionEnabled(true);
    // Set while closed, the value is dropped at once and not kept for the next Open.
    EXPECT_FALSE(db->LoadExtensionEnabled());
    db->Open();
    EXPECT_TRUE(db->LoadExtensionEnabled());
    const QString load = u"select load_extension('"_s + ExtensionsTestCsvTable + u"')"_s;
    EXPECT_NO_THROW(db->Execute(load));
    db->SetLoadExtensionEnabled(false);
    EXPECT_FALSE(db->LoadExtensionEnabled());
    // The very statement that succeeded above now fails, so the switch alone makes the difference.
    const auto e = DriverTestSupport::RaisedBy([&] { db->Execute(load); });
    EXPECT_TRUE(e.Message().contains(u"not authorized"_s)) << e.Message().toStdString();
    db->Close();
    db->Open();
    // The false set before closing does not survive: opening turns loading on again.
    EXPECT_TRUE(db->LoadExtensionEnabled());
}
