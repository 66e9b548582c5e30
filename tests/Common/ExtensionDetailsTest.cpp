/*
 * Checks what a capture learns about an extension library and what it leaves behind in SQLite. The
 * captured() helper runs UpdateExtensionInfo on a driver shared by the tests, and the row helpers
 * turn its result into sorted string lists that can be compared with the shell's listing or with
 * literals. CaptureTestHook runs code in the middle of a capture, which is how two tests bring in
 * a second thread while the hooks are in place. The fixture clears that hook and the driver's
 * automatic extensions after each test, since both outlive it. The later tests cover
 * TExtensionOptions: the entry point it proposes for a file and the messages of its validation.
 */
#include "Common/SQLite3/DriverHackExtensionDetail.h"

#include "ExtensionTestSupport.h"

#include "Common/ExtensionOptions.h"
#include "Common/Extensions.h"
#include "Data/SQLite3/Database.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace ExtensionTestSupport;
using Stelvane::TSQLite3DriverHackExtensionDetail;
using Stelvane::TSQLiteExtensionInfo;

namespace {

// Builds one "name|argument count" row per function, the same form as the shell query select name
// || '|' || narg. A function registered for several argument counts gives several rows, such as
// stelvane_pair|1 and stelvane_pair|2.
QStringList functionRows(const TSQLiteExtensionInfo &info)
{
    QStringList rows;
    for (qsizetype i = 0; i < info.Functions().Count(); ++i)
        rows << info.Functions().Items(i)->Name() + u'|' + QString::number(info.Functions().Items(i)->Args());
    // The order of registration is no part of the comparison.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList collationRows(const TSQLiteExtensionInfo &info)
{
    QStringList rows;
    for (qsizetype i = 0; i < info.Collations().Count(); ++i)
        rows << info.Collations().Items(i)->Name();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Captures the library on the shared driver. With an empty entry point the capture has to find one
// itself. The caller owns the result and must keep it as long as it uses a reference into it.
std::unique_ptr<TSQLiteExtensionInfo> captured(const QString &file, const QString &entryPoint = {})
{
    auto info = std::make_unique<TSQLiteExtensionInfo>(file, entryPoint, false, true);
    CaptureDriver().UpdateExtensionInfo(*info);
    return info;
}

// The routine table's seven hooked slots, as SQLite has them.
std::vector<void *> hookedSlots()
{
    // The routine table is a struct of function pointers, so it can be read as an array where a
    // slot's number is its position. Slot 45, for example, is the one that a later test casts to
    // create_function and calls.
    auto *const *table = reinterpret_cast<void *const *>(CaptureDriver().sqlite3_api_routines);
    std::vector<void *> pointers;
    for (int index : {43, 126, 44, 45, 46, 162, 239})
        pointers.push_back(table[index]);
    return pointers;
}

class ExtensionCapture : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CaptureDriver().DriverLoaded()); }
    void TearDown() override
    {
        // The hooks capture locals of the test by reference, so one left in place would run in the
        // next test's capture with dangling references.
        TSQLite3DriverHackExtensionDetail::CaptureTestHook() = {};
        // Otherwise extensions registered here would also load into the connections that later
        // tests open on this driver.
        CaptureDriver().sqlite3drv_reset_auto_extension();
    }
};

struct TCaptureCase
{
    const char *Name;
    // A function and not a path, so that the path is worked out when the test runs and not while
    // gtest builds its parameter list.
    QString (*File)();
};

class ExtensionCaptureOracle : public ExtensionCapture, public testing::WithParamInterface<TCaptureCase>
{};

} // namespace

// What Debian's shell lists more after loading the extension is what the capture saw
// it register, under the same names and argument counts.
TEST_P(ExtensionCaptureOracle, ListsWhatTheShellGainsByLoadingIt)
{
    const QString file = GetParam().File();
    const auto capture = captured(file);
    const TSQLiteExtensionInfo &info = *capture;
    // Two empty lists would match as well, so the comparison below proves something only if the
    // capture found a function.
    EXPECT_FALSE(info.Functions().IsEmpty());
    EXPECT_EQ(functionRows(info),
              ShellRegistrations(file, u"select name || '|' || narg from pragma_function_list"_s));
    EXPECT_EQ(collationRows(info), ShellRegistrations(file, u"select name from pragma_collation_list"_s));
}

INSTANTIATE_TEST_SUITE_P(Extensions, ExtensionCaptureOracle,
                         testing::Values(TCaptureCase{"impexp", &ImpexpExtension},
                                         TCaptureCase{"ours", &CaptureExtension}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Each entry keeps the routine it was registered through and the flags exactly as passed. 0x801 is
// 0x1 with SQLite's deterministic flag 0x800 added; it is stored whole and gets an empty encoding
// name, while a plain 0x1 is shown as UTF-8.
TEST_F(ExtensionCapture, KeepsTheRegisteredTextRepresentationAndRoutine)
{
    const auto capture = captured(CaptureExtension());
    const TSQLiteExtensionInfo &info = *capture;
    QStringList seen;
    for (qsizetype i = 0; i < info.Functions().Count(); ++i) {
        const Stelvane::TSQLiteFunction *function = info.Functions().Items(i);
        seen << u"%1/%2 %3 0x%4 [%5]"_s.arg(function->Name())
                    .arg(function->Args())
                    .arg(function->InstallFunction())
                    .arg(function->TextRep(), 0, 16)
                    .arg(function->Encoding());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (QStringList{u"stelvane_pair/1 sqlite3_create_function_v2 0x801 []"_s,
                                 u"stelvane_pair/2 sqlite3_create_function 0x1 [UTF-8]"_s,
                                 u"stelvane_window/1 sqlite3_create_window_function 0x1 [UTF-8]"_s}));
    // Items(0) below needs an entry, so a wrong count has to end the test here.
    ASSERT_EQ(info.Collations().Count(), 1);
    EXPECT_EQ(info.Collations().Items(0)->InstallFunction(), u"sqlite3_create_collation"_s);
    EXPECT_EQ(info.Collations().Items(0)->Encoding(), u"UTF-8"_s);
}

// Afterwards SQLite has its own routines and the driver's automatic extensions back,
// so that a new connection gets them and nothing of the studied one.
TEST_F(ExtensionCapture, LeavesSQLiteAsItWas)
{
    auto &driver = CaptureDriver();
    driver.sqlite3drv_auto_load_extension(ImpexpExtension(), u"sqlite3_extension_init"_s);
    driver.sqlite3drv_auto_load_extension(CaptureExtension(), u"sqlite3_extension_init"_s);
    // Taken before the capture, so that the comparison afterwards finds a slot that is still
    // hooked or was given back the wrong routine.
    const std::vector<void *> before = hookedSlots();

    QTemporaryDir folder;
    const QString naming = folder.filePath(u"libfoo.so"_s);
    // The file name decides which entry point is found: as libfoo.so the library registers
    // foo_probe, a name that can be told apart from those of the two automatic extensions.
    ASSERT_TRUE(QFile::copy(NamingExtension(), naming));
    EXPECT_EQ(functionRows(*captured(naming)), QStringList{u"foo_probe|0"_s});

    EXPECT_EQ(hookedSlots(), before);
    // Both the number and the order of the automatic extensions have to survive the capture.
    ASSERT_EQ(driver.AutoExtensions().Count(), 2);
    EXPECT_EQ(driver.AutoExtensions().Items(0)->FileName(), ImpexpExtension());
    EXPECT_EQ(driver.AutoExtensions().Items(1)->FileName(), CaptureExtension());
    Jorv::SQLite3::TDLSQLiteDatabase connection;
    connection.SetSQLite3Driver(&driver);
    connection.SetFileName(u":memory:"_s);
    connection.Open();
    // Needs both automatic extensions on the new connection: quote_sql('a') gives 'a' with its
    // quotes and stelvane_pair(1) gives 2, joined to 'a'2.
    EXPECT_EQ(connection.GetStringValue(u"select quote_sql('a') || stelvane_pair(1)"_s), u"'a'2"_s);
    EXPECT_EQ(connection.GetStringValue(u"select count(*) from pragma_function_list where name = 'foo_probe'"_s),
              u"0"_s);
}

// A connection that another thread opens meanwhile waits for the capture to end and
// then runs the automatic extensions, not the one under study.
TEST_F(ExtensionCapture, AConnectionOpenedMeanwhileWaitsForTheAutomaticExtensions)
{
    auto &driver = CaptureDriver();
    driver.sqlite3drv_auto_load_extension(ImpexpExtension(), u"sqlite3_extension_init"_s);
    // Lives outside the hook because the thread is still blocked when the hook returns. It can be
    // joined only after the capture has ended; joining inside the hook would deadlock.
    std::thread opener;
    std::atomic<bool> openerDone{false};
    QString answer;
    TSQLite3DriverHackExtensionDetail::CaptureTestHook() = [&] {
        opener = std::thread([&] {
            // An exception that leaves a thread's function ends the process, so it becomes the
            // answer and shows up in the comparison.
            try {
                Jorv::SQLite3::TDLSQLiteDatabase connection;
                connection.SetSQLite3Driver(&driver);
                connection.SetFileName(u":memory:"_s);
                connection.Open();
                answer = connection.GetStringValue(
                    u"select quote_sql('a') || (select count(*) from pragma_function_list where name like "
                    "'stelvane%')"_s);
            } catch (const std::exception &error) {
                answer = QString::fromUtf8(error.what());
            }
            openerDone = true;
        });
        // Holds the capture until the other thread is queued at the driver's lock. Testing
        // openerDone as well keeps the loop from spinning forever if the connection opens without
        // waiting.
        while (Jorv::SQLite3::TSQLite3DriverHack::LockWaiters() == 0 && !openerDone)
            std::this_thread::yield();
        EXPECT_FALSE(openerDone) << "the connection opened while the capture ran";
    };
    const auto info = captured(CaptureExtension());
    TSQLite3DriverHackExtensionDetail::CaptureTestHook() = {};
    // If the hook never ran there is no thread, and join() would throw.
    ASSERT_TRUE(opener.joinable());
    opener.join();
    // The join makes the plain QString readable here. 'a' comes from the automatic extension's
    // quote_sql, and 0 is the number of stelvane functions the connection sees.
    EXPECT_EQ(answer, u"'a'0"_s);
    EXPECT_EQ(functionRows(*info).size(), 3);
}

// Another thread's registration through the routine table while the hooks are in
// place reaches SQLite but is not the studied extension's.
TEST_F(ExtensionCapture, ARegistrationOfAnotherThreadIsNotListed)
{
    auto &driver = CaptureDriver();
    sqlite3 *other = nullptr;
    // Opened before the capture starts, because opening a connection during it would wait for its
    // end. 6 is 0x2 | 0x4, read-write and create.
    ASSERT_EQ(driver.sqlite3_open_v2(":memory:", &other, 6, nullptr), 0);
    using TFunc = void (*)(sqlite3_context *, int, sqlite3_value **);
    using TCreateFunction = int (*)(sqlite3 *, const char *, int, int, void *, TFunc, TFunc, void (*)(sqlite3_context *));
    int code = -1;
    TSQLite3DriverHackExtensionDetail::CaptureTestHook() = [&] {
        // Read inside the hook, so that the slot holds the hooked routine; a pointer fetched
        // before the capture would bypass what is tested.
        auto *const *table = reinterpret_cast<void *const *>(driver.sqlite3_api_routines);
        const auto createFunction = reinterpret_cast<TCreateFunction>(table[45]);
        // Joined within the hook, so the call happens while the hooks are in place and code can be
        // read afterwards without an atomic.
        std::thread([&] {
            code = createFunction(other, "other_thread_function", 0, 1, nullptr,
                                  [](sqlite3_context *, int, sqlite3_value **) {}, nullptr, nullptr);
        }).join();
    };
    const auto info = captured(CaptureExtension());
    TSQLite3DriverHackExtensionDetail::CaptureTestHook() = {};
    // 0 is SQLITE_OK: the call was passed on to SQLite and not swallowed by the hook.
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(functionRows(*info).join(u',').contains(u"other_thread_function"_s));
    EXPECT_EQ(functionRows(*info).size(), 3);
    driver.sqlite3_close(other);
}

// SQLite keeps a VFS an extension registered; its library stays mapped after the
// capture, so that the VFS still works.
TEST_F(ExtensionCapture, AVfsTheExtensionRegisteredStaysUsable)
{
    auto &driver = CaptureDriver();
    // The captured information is dropped; what matters is the VFS that the library registered
    // while it was loaded.
    captured(VfsExtension());
    QTemporaryDir folder;
    const QByteArray uri = (u"file:"_s + folder.filePath(u"x.db"_s) + u"?vfs=stelvane_test_vfs"_s).toUtf8();
    sqlite3 *db = nullptr;
    // The 0x40 flag makes SQLite read the name as a URI. Without it the vfs parameter would not
    // select the extension's VFS.
    constexpr int ReadWriteCreateUri = 0x2 | 0x4 | 0x40;
    EXPECT_EQ(driver.sqlite3_open_v2(uri.constData(), &db, ReadWriteCreateUri, nullptr), 0);
    // Creating a table makes the VFS do real file work, which would call into unmapped code if the
    // library had been unloaded.
    EXPECT_EQ(driver.sqlite3_exec(db, "create table t(x)", nullptr, nullptr, nullptr), 0);
    driver.sqlite3_close(db);
    EXPECT_TRUE(QFile::exists(folder.filePath(u"x.db"_s)));
}

namespace {

struct TEntryPointCase
{
    const char *Name;
    QString FileName; // Of the copy of the naming extension; empty for impexp itself.
    QString Captured; // What the capture finds registered.
    QString Proposed; // The load form's proposal.
};

class ExtensionEntryPoints : public ExtensionCapture, public testing::WithParamInterface<TEntryPointCase>
{
protected:
    QString File()
    {
        if (GetParam().FileName.isEmpty())
            return ImpexpExtension();
        const QString copy = folder.filePath(GetParam().FileName);
        // QFile::copy does not overwrite and would fail on a second call for the same name.
        if (!QFile::exists(copy))
            EXPECT_TRUE(QFile::copy(NamingExtension(), copy));
        return copy;
    }
    QTemporaryDir folder;
};

} // namespace

TEST_P(ExtensionEntryPoints, CaptureAndProposalFindTheirOwnEntryPoint)
{
    const QString file = File();
    // The impexp case leaves this empty and tests the proposal alone.
    if (!GetParam().Captured.isEmpty())
        EXPECT_EQ(functionRows(*captured(file)), QStringList{GetParam().Captured});
    EXPECT_EQ(Stelvane::TExtensionOptions::ProposeEntryPoint(file), GetParam().Proposed);
    Stelvane::TExtensionOptions options;
    // A value set beforehand shows that a new file name replaces the entry point even where the
    // proposal is empty, as for LIBfoo.so.
    options.SetEntryPoint(u"stale"_s);
    options.SetFileName(file);
    EXPECT_EQ(options.EntryPoint(), GetParam().Proposed);
}

// SQLite derives the name from the file's base name: it drops a leading lib, stops at the first
// dot, keeps only letters and lowers their case. libMyExt-2.so thus becomes myext and
// sqlite3_myext_init.
INSTANTIATE_TEST_SUITE_P(
    Files, ExtensionEntryPoints,
    testing::Values(TEntryPointCase{"LibInCapitals", u"LIBfoo.so"_s, u"foo_probe|0"_s, QString()},
                    TEntryPointCase{"MixedCaseAndDigits", u"libMyExt-2.so"_s, u"myext_probe|0"_s,
                                    u"sqlite3_myext_init"_s},
                    TEntryPointCase{"DigitsDropped", u"libfoo2.so"_s, u"foo_probe|0"_s, u"sqlite3_foo_init"_s},
                    TEntryPointCase{"LowerCaseBase", u"myext.so.1"_s, u"myext_probe|0"_s, u"sqlite3_myext_init"_s},
                    TEntryPointCase{"Impexp", QString(), QString(), u"sqlite3_extension_init"_s}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(ExtensionOptions, AMissingFileClearsTheEntryPointAndTheSameNameKeepsIt)
{
    Stelvane::TExtensionOptions options;
    options.SetFileName(ImpexpExtension());
    EXPECT_EQ(options.EntryPoint(), u"sqlite3_extension_init"_s);
    options.SetEntryPoint(u"impexp_init"_s);
    // Setting the name it already has makes no new proposal, so an entry point the user typed
    // survives.
    options.SetFileName(ImpexpExtension());
    EXPECT_EQ(options.EntryPoint(), u"impexp_init"_s);
    // From the name alone this would be sqlite3_foo_init; the proposal stays empty because there
    // is no file to read.
    options.SetFileName(u"/nonexistent/libfoo.so"_s);
    EXPECT_EQ(options.EntryPoint(), QString());
}

// The proposal reads the file: the library's code (its constructor here) does not run.
TEST(ExtensionOptions, TheProposalRunsNothingOfTheLibrary)
{
    QTemporaryDir folder;
    const QString library = folder.filePath(u"libfoo.so"_s);
    const QString marker = folder.filePath(u"ran"_s);
    ASSERT_TRUE(QFile::copy(NamingExtension(), library));
    qputenv("STELVANE_EXTENSION_MARKER", marker.toUtf8());
    Stelvane::TExtensionOptions options;
    options.SetFileName(library);
    EXPECT_EQ(options.EntryPoint(), u"sqlite3_foo_init"_s);
    EXPECT_FALSE(QFile::exists(marker));
    // The marker works: loading the library runs its constructor.
    void *handle = dlopen(library.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    // Unset before the assertion, which would leave the function on failure and keep the variable
    // set for later tests.
    qunsetenv("STELVANE_EXTENSION_MARKER");
    ASSERT_NE(handle, nullptr);
    dlclose(handle);
    EXPECT_TRUE(QFile::exists(marker));
}

namespace {

struct TValidationCase
{
    const char *Name;
    QString FileName;
    QString EntryPoint;
    QStringList Errors;
};

class ExtensionOptionsValidation : public testing::TestWithParam<TValidationCase>
{};

} // namespace

TEST_P(ExtensionOptionsValidation, AsksForWhatIsMissing)
{
    Stelvane::TExtensionOptions options;
    options.SetFileName(GetParam().FileName);
    // Has to follow SetFileName, which replaces the entry point and would clear it for these
    // nonexistent files.
    options.SetEntryPoint(GetParam().EntryPoint);
    QStringList errors;
    Stelvane::TExtensionOptionsContext().Validate(&options, errors);
    EXPECT_EQ(errors, GetParam().Errors);
}

// Without a file name the entry point is not asked for, so the first case expects one message and
// not two.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionOptionsValidation,
    testing::Values(TValidationCase{"Nothing", QString(), QString(), {u"File name is required"_s}},
                    TValidationCase{"OnlyAnEntryPoint", QString(), u"x_init"_s, {u"File name is required"_s}},
                    TValidationCase{"NoEntryPoint", u"/nonexistent/x.so"_s, QString(), {u"Entry point is required"_s}},
                    TValidationCase{"Both", u"/nonexistent/x.so"_s, u"x_init"_s, {}}),
    [](const auto &info) { return std::string(info.param.Name); });
