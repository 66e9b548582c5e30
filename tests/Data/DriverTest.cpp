// Loading, describing and unloading SQLite libraries. Every library is a private copy
// (or a build no one else loads): an unload shuts SQLite down inside the file, which
// must never reach the copy that test_Data links as its oracle.

#include "BuildTree.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverHack.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "DriverTestSupport.h"

// Without this the header would redefine names such as sqlite3_open as members of a routine table,
// and the driver's members of the same names could no longer be written below.
#define SQLITE_CORE 1 // the routine table's layout only, not its macros
#include <sqlite3ext.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace Jorv::SQLite3;
using DriverTestSupport::TLibraryFolder;

namespace {

// Gives the names and not a count, so that a failed comparison shows which pointers are null.
QStringList unboundEntryPoints(const TSQLite3Driver &driver)
{
    QStringList names;
// The four lists call this macro once for each entry point, so it expands to one if statement per
// pointer. An entry added to a list is checked here without further work.
#define COLLECT_UNBOUND(kind, result, name, parameters) \
    if (!driver.name) \
        names.append(QStringLiteral(#name));
    JORV_SQLITE3_REQUIRED_ENTRY_POINTS(COLLECT_UNBOUND)
    JORV_SQLITE3_ALWAYS_OPTIONAL_ENTRY_POINTS(COLLECT_UNBOUND)
    JORV_SQLITE3_SUCCESS_ONLY_ENTRY_POINTS(COLLECT_UNBOUND)
    JORV_SQLITE3_SPEED_ENTRY_POINTS(COLLECT_UNBOUND)
#undef COLLECT_UNBOUND
    return names;
}

QStringList boundEntryPoints(const TSQLite3Driver &driver)
{
    QStringList names;
#define COLLECT_BOUND(kind, result, name, parameters) \
    if (driver.name) \
        names.append(QStringLiteral(#name));
    JORV_SQLITE3_REQUIRED_ENTRY_POINTS(COLLECT_BOUND)
    JORV_SQLITE3_ALWAYS_OPTIONAL_ENTRY_POINTS(COLLECT_BOUND)
    JORV_SQLITE3_SUCCESS_ONLY_ENTRY_POINTS(COLLECT_BOUND)
    JORV_SQLITE3_SPEED_ENTRY_POINTS(COLLECT_BOUND)
#undef COLLECT_BOUND
    return names;
}

// Passes the words through the class that also holds the driver's keyword list, so both sides of a
// comparison have the same order and form.
QStringList sortedKeywords(const QStringList &words)
{
    return TSQLWordList(words).Words();
}

class DriverTest : public ::testing::Test
{
protected:
    // Has to stand above bundled, which is initialised from it. The drivers are locals of the test
    // bodies and are gone before the fixture, so a library is unloaded before its file is removed.
    TLibraryFolder folder;
    const QString bundled = folder.Add(BuildTreePath(BUNDLED_SQLITE_PATH));
};

TEST_F(DriverTest, BundledLibraryOffersEveryFeatureAndHandsOverItsRoutineTable)
{
    TSQLite3DriverHack driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(bundled));

    // The description is the file name without its folder, the version, and the features found, in
    // brackets.
    EXPECT_EQ(driver.GetDescription(), QStringLiteral("libsqlite3mc.so 3.53.4 [FTS3 FTS4 FTS5 RTREE ICU ENC2]"));
    EXPECT_TRUE(driver.sqlite3drv_supports_backup());
    EXPECT_TRUE(driver.sqlite3drv_supports_recover());
    EXPECT_TRUE(driver.sqlite3drv_supports_expert());
    EXPECT_TRUE(driver.sqlite3drv_supports_keywords());
    EXPECT_TRUE(driver.sqlite3drv_supports_encryption());
    EXPECT_TRUE(driver.sqlite3drv_supports_encryption_v2());
    EXPECT_TRUE(driver.sqlite3drv_supports_column_metadata());
    EXPECT_TRUE(driver.sqlite3drv_supports_profile());
    EXPECT_TRUE(driver.sqlite3drv_supports_table_list());
    EXPECT_EQ(unboundEntryPoints(driver), QStringList());

    // The table is this library's own: its functions are the ones the driver bound.
    ASSERT_NE(driver.sqlite3_api_routines, nullptr);
    // The test program links another SQLite whose functions lie at other addresses, so equal
    // pointers prove that the table came from the file loaded here.
    EXPECT_EQ(driver.sqlite3_api_routines->libversion, driver.sqlite3_libversion);
    EXPECT_EQ(driver.sqlite3_api_routines->open_v2, driver.sqlite3_open_v2);

    // Kept to show that an unload moves the number on by one, while a second unload with nothing
    // loaded leaves it alone.
    const quint32 generation = driver.LoadGeneration();
    driver.sqlite3drv_unload_library();
    EXPECT_EQ(driver.sqlite3_api_routines, nullptr);
    EXPECT_FALSE(driver.DriverLoaded());
    EXPECT_EQ(driver.DLLHandle(), nullptr);
    EXPECT_EQ(driver.LoadGeneration(), generation + 1);
    EXPECT_EQ(boundEntryPoints(driver), QStringList());
    // The file name outlives the unload; only the handle, the table and the entry points are
    // cleared.
    EXPECT_EQ(driver.DLLFileName(), bundled);

    // Unloading again changes nothing.
    driver.sqlite3drv_unload_library();
    EXPECT_EQ(driver.LoadGeneration(), generation + 1);
}

// The capture, reachable on its own.
class TCapturingDriver : public TSQLite3DriverHack
{
public:
    using TSQLite3DriverHack::CaptureApiRoutines;
};

// The callback gets no data pointer of ours, so it counts in a global. A test that reads the count
// sets it to 0 first.
int autoExtensionCalls = 0;

int countingAutoExtension(sqlite3 *, char **, const struct sqlite3_api_routines *)
{
    ++autoExtensionCalls;
    // 0 is SQLite's success code; anything else would make the opening of the connection fail.
    return 0;
}

// Whether the library still lists the counting automatic extension (and drops it).
bool cancelCountingAutoExtension(const TSQLite3Driver &driver)
{
    using TCancel = int (*)(void (*)(void));
    // Looked up through the driver's handle so that the question goes to the loaded copy; a direct
    // call would ask the SQLite linked into the test program, which has a list of its own.
    auto cancel = reinterpret_cast<TCancel>(dlsym(driver.DLLHandle(), "sqlite3_cancel_auto_extension"));
    // SQLite answers 1 when it found the entry and removed it, and 0 when it was not listed.
    // Asking therefore changes the list.
    return cancel(reinterpret_cast<void (*)()>(&countingAutoExtension)) == 1;
}

// The capture gets the routine table by way of an automatic extension and has to leave the
// library's list empty, or later connections would run what was left in it.
TEST_F(DriverTest, CaptureClearsTheLibrarysAutomaticExtensions)
{
    TCapturingDriver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(bundled));
    driver.sqlite3_auto_extension(reinterpret_cast<void (*)()>(&countingAutoExtension));
    ASSERT_TRUE(cancelCountingAutoExtension(driver)) << "the library does not list what it was given";
    // The check just above removed the entry, so it is registered again for the capture to meet.
    driver.sqlite3_auto_extension(reinterpret_cast<void (*)()>(&countingAutoExtension));

    autoExtensionCalls = 0;
    driver.CaptureApiRoutines();
    // Exactly one call shows that the capture opened one connection, and that the list was cleared
    // after that open and not before it.
    EXPECT_EQ(autoExtensionCalls, 1);
    EXPECT_NE(driver.sqlite3_api_routines, nullptr);
    EXPECT_FALSE(cancelCountingAutoExtension(driver));
}

TEST_F(DriverTest, CaptureThatGetsNoTableFailsInEveryBuildAndStillClearsTheList)
{
    TCapturingDriver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(bundled));
    driver.sqlite3_auto_extension(reinterpret_cast<void (*)()>(&countingAutoExtension));
    // A connection that does not open runs no automatic extension.
    driver.sqlite3_open_v2 = [](const char *, sqlite3 **, int, const char *) { return 14; };

    // Written out instead of EXPECT_THROW because the fields of the exception are checked as well.
    try {
        driver.CaptureApiRoutines();
        ADD_FAILURE() << "a capture without a table passed";
    } catch (const Jorv::System::EAssertionFailed &e) {
        EXPECT_EQ(e.SourceFile(), QStringLiteral("src/Data/SQLite3/DriverHack.cpp"));
        EXPECT_TRUE(e.Failure().startsWith(QStringLiteral("Assertion failure: "))) << e.Message().toStdString();
    }
    // The load had already filled the table, so null here means that the failed capture dropped
    // the old pointer too.
    EXPECT_EQ(driver.sqlite3_api_routines, nullptr);
    EXPECT_FALSE(cancelCountingAutoExtension(driver));
}

TEST_F(DriverTest, LoadingWhileHoldingTheDriverLockDoesNotDeadlock)
{
    // The capture takes the lock itself; the lock is re-entrant, so a thread that
    // already holds it may still load.
    TSQLite3DriverHack driver;
    TSQLite3DriverHack::Lock();
    // The result is kept and checked only after Unlock, so no assertion can leave the test with
    // the lock held.
    const bool loaded = driver.sqlite3drv_load_library(bundled);
    TSQLite3DriverHack::Unlock();
    EXPECT_TRUE(loaded);
    EXPECT_NE(driver.sqlite3_api_routines, nullptr);
}

TEST_F(DriverTest, CapabilitiesOfTheBundledLibrary)
{
    TSQLite3Driver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(bundled));
    QString version;
    bool fts3 = false, fts4 = false, fts5 = false, rtree = false, icu = false;
    bool encryption = false, encryptionV2 = false;
    // Starts at a value the library does not report, so a call that left it untouched would be
    // noticed. 1 is SQLite's serialized mode.
    int threadSafe = -1;
    driver.GetCapabilities(version, fts3, fts4, fts5, rtree, icu, encryption, encryptionV2, threadSafe);
    EXPECT_EQ(version, QStringLiteral("3.53.4"));
    EXPECT_TRUE(fts3 && fts4 && fts5 && rtree && icu && encryption && encryptionV2);
    EXPECT_EQ(threadSafe, 1);
}

// With nothing loaded the entry points are null. The description throws, while the other queries
// answer with false, an empty string or 0 and must not call through them.
TEST_F(DriverTest, DescriptionAndCapabilitiesNeedALoadedLibrary)
{
    TSQLite3Driver driver;
    EXPECT_THROW(driver.GetDescription(), Jorv::System::Exception);
    EXPECT_FALSE(driver.sqlite3drv_can_execute(QStringLiteral("select 1")));
    EXPECT_FALSE(driver.sqlite3drv_driver_present());
    EXPECT_EQ(driver.sqlite3drv_libversion(), QString());
    EXPECT_EQ(driver.sqlite3drv_changes(nullptr), 0);
}

TEST_F(DriverTest, TheSameFileByAnotherPathLoadsOnce)
{
    TSQLite3Driver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(bundled));
    const quint32 generation = driver.LoadGeneration();
    void *handle = driver.DLLHandle();

    // The folder has to exist, because the system resolves sub/.. by walking through it.
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("sub")));
    const QString roundabout = folder.FilePath(QStringLiteral("sub/../libsqlite3mc.so"));
    const QString link = folder.FilePath(QStringLiteral("libsqlite3-link.so"));
    ASSERT_TRUE(QFile::link(bundled, link));
    for (const QString &name : {roundabout, link}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(driver.sqlite3drv_load_library(name));
        // An unchanged generation and handle show that the library was not unloaded and loaded
        // again, which would have invalidated connections open on it.
        EXPECT_EQ(driver.LoadGeneration(), generation);
        EXPECT_EQ(driver.DLLHandle(), handle);
        EXPECT_EQ(driver.DLLFileName(), bundled);
    }

    // Letter case makes another file here: there is none of that name.
    EXPECT_FALSE(driver.sqlite3drv_load_library(folder.FilePath(QStringLiteral("LIBSQLITE3MC.SO"))));
    // Asking for a file that cannot be loaded still gives up the library loaded before.
    EXPECT_FALSE(driver.DriverLoaded());
}

struct TUnsuitableLibrary
{
    const char *Case;
    QString Path;
    // Decides how far the generation moves in the test below.
    bool Opens; // the system loads it, so the driver holds a handle for a moment
};

void PrintTo(const TUnsuitableLibrary &c, std::ostream *out)
{
    *out << c.Case;
}

class UnsuitableLibraryTest : public ::testing::TestWithParam<TUnsuitableLibrary>
{};

// Each case starts with a good library loaded, so it shows both that the old one is let go and
// that nothing of the rejected one stays bound.
TEST_P(UnsuitableLibraryTest, LoadsNothingAndLeavesTheDriverReadyForAnother)
{
    TLibraryFolder folder;
    const QString good = folder.Add(BuildTreePath(BUNDLED_SQLITE_PATH));
    TSQLite3DriverHack driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(good));
    const quint32 generation = driver.LoadGeneration();

    EXPECT_FALSE(driver.sqlite3drv_load_library(GetParam().Path));
    EXPECT_FALSE(driver.DriverLoaded());
    EXPECT_EQ(driver.sqlite3_api_routines, nullptr);
    EXPECT_FALSE(driver.sqlite3drv_driver_present());
    EXPECT_EQ(driver.DLLHandle(), nullptr);
    EXPECT_EQ(boundEntryPoints(driver), QStringList());
    // Letting go of the good library counts one. A file the system could open counts one more
    // although it is then rejected, so the step is 2, or 1 for a file that does not exist.
    EXPECT_EQ(driver.LoadGeneration(), generation + (GetParam().Opens ? 2 : 1));
    // A failed load does not replace the name: it is still that of the last library that loaded.
    EXPECT_EQ(driver.DLLFileName(), good);

    ASSERT_TRUE(driver.sqlite3drv_load_library(good));
    EXPECT_TRUE(driver.DriverLoaded());
    // The new load adds one to the steps above, which gives 3 or 2.
    EXPECT_EQ(driver.LoadGeneration(), generation + (GetParam().Opens ? 3 : 2));
    EXPECT_EQ(driver.sqlite3drv_libversion(), QStringLiteral("3.53.4"));
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, UnsuitableLibraryTest,
    ::testing::Values(
        // An SQLite 3.39 without sqlite3_create_window_function.
        TUnsuitableLibrary{"SQLCipher", QStringLiteral("libsqlcipher.so.0"), true},
        TUnsuitableLibrary{"NotSQLiteAtAll", QStringLiteral("libz.so.1"), true},
        TUnsuitableLibrary{"NotSQLiteByItsName", BuildTreePath(NOT_SQLITE_PATH), true},
        TUnsuitableLibrary{"LinksSQLiteWithoutBeingIt", BuildTreePath(SQLITE_WRAPPER_PATH), true},
        TUnsuitableLibrary{"LastRequiredEntryPointMissing", BuildTreePath(SQLITE_NO_DB_READONLY_PATH), true},
        TUnsuitableLibrary{"NoSuchFile", QStringLiteral("/nonexistent/libsqlite3.so"), false}),
    [](const auto &info) { return std::string(info.param.Case); });

TEST(DriverVariantTest, WithoutKeysOfTheFirstKindOnlyTheSecondIsOffered)
{
    TSQLite3Driver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(BuildTreePath(SQLITE_NO_KEY_V1_PATH)));
    EXPECT_FALSE(driver.sqlite3drv_supports_encryption());
    EXPECT_TRUE(driver.sqlite3drv_supports_encryption_v2());
    // The bundled library, which has both kinds, is described with ENC2 alone as well, so the
    // description does not tell the two apart; the two queries above do.
    EXPECT_EQ(driver.GetDescription(),
              QStringLiteral("libsqlite3mc_no_key_v1.so 3.53.4 [FTS3 FTS4 FTS5 RTREE ICU ENC2]"));
}

TEST(DriverVariantTest, OldLibraryCountsChangesWithTheNarrowFunctions)
{
    TLibraryFolder folder;
    TSQLite3Driver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(folder.Add(BuildTreePath(OLD_SQLITE_PATH))));
    EXPECT_EQ(driver.GetDescription(), QStringLiteral("libsqlite3-334.so 3.34.0 [FTS3 FTS4 FTS5 RTREE]"));
    // With this pointer null, sqlite3drv_changes and sqlite3drv_total_changes have to use the
    // older functions that return an int.
    EXPECT_EQ(driver.sqlite3_changes64, nullptr);
    EXPECT_EQ(driver.sqlite3_error_offset, nullptr);
    EXPECT_FALSE(driver.sqlite3drv_supports_table_list());
    EXPECT_FALSE(driver.sqlite3drv_supports_recover());
    EXPECT_TRUE(driver.sqlite3drv_supports_column_metadata());

    sqlite3 *db = nullptr;
    ASSERT_EQ(driver.sqlite3_open(":memory:", &db), 0);
    ASSERT_EQ(driver.sqlite3_exec(db, "create table t(a); insert into t values (1), (2), (3);",
                                  nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(driver.sqlite3drv_changes(db), 3);
    // Creating the table changes no rows, so the total equals the three rows of the insert.
    EXPECT_EQ(driver.sqlite3drv_total_changes(db), 3);
    driver.sqlite3_close(db);
}

// The library's keywords may be the very words of the built-in list, so the lists are
// told apart by identity: each refill makes a new one.
TEST_F(DriverTest, OnlyTheListsDriverKeepsTheKeywordList)
{
    // Puts the built-in list in place first, whatever an earlier test left, so that there is a
    // known list to return to.
    LoadDefaultSQLiteKeywords();
    const auto defaults = SQLiteKeywords();

    TSQLite3DriverList list;
    TSQLite3Driver &listed = list.SQLite3Driver();
    ASSERT_TRUE(listed.sqlite3drv_load_library(bundled));
    const auto filled = SQLiteKeywords();
    EXPECT_NE(filled, defaults);
    QStringList libraryWords;
    ASSERT_TRUE(listed.GetKeywords(libraryWords));
    EXPECT_EQ(filled->Words(), sortedKeywords(libraryWords));

    {
        // This driver does not belong to the list, so neither its load nor its unload may touch
        // the keywords the listed driver filled in.
        TSQLite3Driver other;
        ASSERT_TRUE(other.sqlite3drv_load_library(folder.Add(BuildTreePath(OLD_SQLITE_PATH))));
        other.sqlite3drv_unload_library();
    }
    EXPECT_EQ(SQLiteKeywords(), filled);

    listed.sqlite3drv_unload_library();
    // The very list from before the load is put back, not an equal copy.
    EXPECT_EQ(SQLiteKeywords(), defaults);
}

TEST(DriverListTest, DriverClassIsFixedOnceTheDriverExists)
{
    TSQLite3DriverList list;
    EXPECT_EQ(list.DriverClass(), &TSQLite3Driver::Create);
    EXPECT_FALSE(list.HasDriver());
    // Allowed only while no driver exists: the first call of SQLite3Driver creates one with the
    // class set at that time.
    list.SetDriverClass(&TSQLite3DriverHack::Create);

    TSQLite3Driver &driver = list.SQLite3Driver();
    // The function returns the base type, so the cast is what shows that the chosen class was
    // really created.
    EXPECT_NE(dynamic_cast<TSQLite3DriverHack *>(&driver), nullptr);
    EXPECT_EQ(&list.SQLite3Driver(), &driver);

    try {
        list.SetDriverClass(&TSQLite3Driver::Create);
        ADD_FAILURE() << "the driver class changed after the driver was made";
    } catch (const Jorv::System::EAssertionFailed &e) {
        EXPECT_EQ(e.Failure(), QStringLiteral("Cannot change driver class: at least one driver is already loaded"));
        EXPECT_EQ(e.SourceFile(), QStringLiteral("src/Data/SQLite3/Driver.cpp"));
        // The line number is left out of the comparison, because it moves with every edit of that
        // source file.
        EXPECT_TRUE(e.Message().startsWith(e.Failure() + QStringLiteral(" (src/Data/SQLite3/Driver.cpp, line ")))
            << e.Message().toStdString();
    }
    // The refused change must leave the earlier choice in place.
    EXPECT_EQ(list.DriverClass(), &TSQLite3DriverHack::Create);
}

TEST(DriverListTest, FreeingTheListUnloadsItsDriver)
{
    TLibraryFolder folder;
    const QString bundled = folder.Add(BuildTreePath(BUNDLED_SQLITE_PATH));
    LoadDefaultSQLiteKeywords();
    const auto defaults = SQLiteKeywords();
    {
        // The inner block ends the list while folder still exists, so the library is unloaded
        // before its file is deleted. The driver is gone by then and cannot be asked; the return
        // of the built-in keywords is the visible sign of the unload.
        TSQLite3DriverList list;
        list.SetDriverClass(&TSQLite3DriverHack::Create);
        ASSERT_TRUE(list.SQLite3Driver().sqlite3drv_load_library(bundled));
        EXPECT_NE(SQLiteKeywords(), defaults);
    }
    EXPECT_EQ(SQLiteKeywords(), defaults);
}

// The process's own driver: loaded here from a private folder and unloaded again at
// the end, so that no other test meets it loaded.
TEST(FindSQLiteLibrariesTest, ListsTheFoldersSQLiteLibrariesWithoutLoadingTheLoadedOneAgain)
{
    TLibraryFolder folder;
    const QString loaded = folder.Add(BuildTreePath(BUNDLED_SQLITE_PATH));
    const QString old = folder.Add(BuildTreePath(OLD_SQLITE_PATH));
    folder.Add(BuildTreePath(NOT_SQLITE_PATH));
    // The same bytes as the bundled library under a name the search does not take: it must be
    // missing from the result although it is a working SQLite.
    folder.Add(BuildTreePath(BUNDLED_SQLITE_PATH), QStringLiteral("libother.so"));

    TSQLite3Driver &shared = SQLite3Driver();
    ASSERT_FALSE(shared.DriverLoaded()) << "another test left the process's driver loaded";
    ASSERT_TRUE(shared.sqlite3drv_load_library(loaded));
    const QString description = shared.GetDescription();
    const auto keywords = SQLiteKeywords();
    const quint32 generation = shared.LoadGeneration();
    // Handle, generation, keywords and description are noted before the search, to show afterwards
    // that it left the process's driver alone.
    void *handle = shared.DLLHandle();

    QStringList names;
    QStringList descriptions;
    FindSQLiteLibraries(folder.Path(), names, &descriptions);
    // The names come sorted: after the common libsqlite3 the hyphen of the old library sorts
    // before the m of the bundled one. The descriptions follow the same order.
    EXPECT_EQ(names, QStringList({old, loaded}));
    EXPECT_EQ(descriptions,
              QStringList({QStringLiteral("libsqlite3-334.so 3.34.0 [FTS3 FTS4 FTS5 RTREE]"), description}));
    EXPECT_EQ(shared.LoadGeneration(), generation);
    EXPECT_EQ(shared.DLLHandle(), handle);
    EXPECT_TRUE(shared.DriverLoaded());
    EXPECT_EQ(SQLiteKeywords(), keywords); // not refilled, nor reset

    // Without descriptions, and with the folder written with its separator.
    FindSQLiteLibraries(folder.Path() + u'/', names, nullptr);
    // Still two names after a second call with the same list, so the search replaces what the list
    // held and does not append to it.
    EXPECT_EQ(names, QStringList({old, loaded}));

    // Once unloaded, the driver's file is a candidate like any other.
    shared.sqlite3drv_unload_library();
    FindSQLiteLibraries(folder.Path(), names, &descriptions);
    EXPECT_EQ(names, QStringList({old, loaded}));
    // value(1) gives an empty string if the list is too short, so a missing entry fails the
    // comparison and does not stop the program.
    EXPECT_EQ(descriptions.value(1), description);
    EXPECT_FALSE(shared.DriverLoaded());
}

} // namespace
