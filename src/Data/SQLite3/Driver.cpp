#include "Data/SQLite3/Driver.h"

#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "System/Platform/Exception.h"
#include "System/Platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cfenv>
#include <dlfcn.h>
#include <link.h>
#include <QCoreApplication>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

// The SQLite engine is a library the program loads while it runs, never one it links:
// the user chooses which build to use (a keyed one, a newer one), and the program
// adapts to what that build offers. Every connection calls SQLite through the one
// driver of the process, whose entry points stay put while any database is open.
//
//     TSQLite3Driver &driver = SQLite3Driver();
//     if (!driver.sqlite3drv_load_library(u"/opt/sqlite/libsqlite3.so.0"_s))
//         ...;  // not there, or not SQLite: nothing is loaded now
//     sqlite3 *db = nullptr;
//     driver.sqlite3drv_check_error_msg(db, driver.sqlite3_open(":memory:", &db), nullptr);
//
// A library counts as SQLite when it exports every required entry point itself;
// optional ones that are missing switch off their feature and nothing else.

namespace Jorv::SQLite3 {

namespace {

// Library names as dlopen takes them: a bare name is searched for by the system and
// stands for itself; a path stands for the file it leads to.
QString libraryIdentity(const QString &name)
{
    if (!name.contains(u'/'))
        return name;
    const QFileInfo file(name);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

bool sameLibrary(const QString &a, const QString &b)
{
    return libraryIdentity(a) == libraryIdentity(b);
}

// Whether the file at path is the library behind handle, whatever name either was
// loaded by: the system keeps one copy of a file in the process, however it is named.
bool isLoadedAs(const QString &path, void *handle)
{
    if (!handle)
        return false;
    void *existing = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!existing)
        return false;
    dlclose(existing);
    return existing == handle;
}

// dlsym also answers symbols of the libraries a library depends on; a wrapper that
// links SQLite (a database plugin, say) is not SQLite itself, so only symbols that
// the library defines count, as on a system whose lookup stays inside one module.
void *ownSymbol(void *handle, const char *name)
{
    void *address = dlsym(handle, name);
    if (!address)
        return nullptr;
    link_map *library = nullptr;
    link_map *definer = nullptr;
    Dl_info info;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0
        || !dladdr1(address, &info, reinterpret_cast<void **>(&definer), RTLD_DL_LINKMAP)
        || definer != library)
        return nullptr;
    return address;
}

template <typename Function>
bool bindEntryPoint(void *handle, Function &slot, const char *name)
{
    slot = reinterpret_cast<Function>(ownSymbol(handle, name));
    return slot != nullptr;
}

void maskFloatingPointExceptions()
{
    // All six: invalid operation, denormal operand, division by zero, overflow,
    // underflow and precision, in the SSE unit and in the x87 unit. Threads started
    // afterwards begin with a copy of this thread's settings.
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() | 0x1F80u);
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control |= 0x3Fu;
    __asm__ volatile("fldcw %0" : : "m"(control));
#else
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

} // namespace

TSQLite3Driver::TSQLite3Driver() = default;

TSQLite3Driver::~TSQLite3Driver()
{
    // A thread still inside the library would crash once it is unmapped: leaving it
    // loaded is the lesser harm.
    if (LiveUsers() == 0)
        sqlite3drv_unload_library();
}

std::unique_ptr<TSQLite3Driver> TSQLite3Driver::Create()
{
    return std::make_unique<TSQLite3Driver>();
}

bool TSQLite3Driver::sqlite3drv_load_library(const QString &LibraryName)
{
    if (FDriverLoaded && sameLibrary(LibraryName, FDLLFileName))
        return true;
    sqlite3drv_unload_library();

    FDLLHandle = dlopen(QFile::encodeName(LibraryName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FDLLHandle)
        return false;
    const bool complete = bindRequiredEntryPoints();
    bindAlwaysOptionalEntryPoints();
    if (!complete) {
        sqlite3drv_unload_library();
        return false;
    }
    bindSuccessOnlyEntryPoints();

    FDLLFileName = LibraryName;
    sqlite3_initialize();
    FDriverLoaded = true;
    ++FLoadGeneration;
    AfterLoadLibrary();
    {
        std::lock_guard guard(FLiveUsersLock);
        FTakesLiveUsers = true;
    }
    return true;
}

void TSQLite3Driver::sqlite3drv_unload_library()
{
    {
        std::lock_guard guard(FLiveUsersLock);
        if (FLiveUsers > 0)
            throw System::Exception(
                QCoreApplication::translate("Stelvane", "Cannot unload the SQLite library while %1 background connection(s) "
                               "use it: close the databases that use it, then try again")
                    .arg(FLiveUsers));
        FTakesLiveUsers = false;
    }
    const bool somethingLoaded = FDriverLoaded || FDLLHandle;
    if (FDriverLoaded) {
        BeforeUnloadLibrary();
        sqlite3_shutdown();
    }
    for (void *library : FKeptExtensionLibraries)
        dlclose(library);
    FKeptExtensionLibraries.clear();
    if (FDLLHandle) {
        dlclose(FDLLHandle);
        FDLLHandle = nullptr;
    }
    clearEntryPoints();
    if (somethingLoaded)
        ++FLoadGeneration;
    FDriverLoaded = false;
}

void TSQLite3Driver::KeepExtensionLibrary(const QString &FileName)
{
    if (!FDriverLoaded || FileName.isEmpty())
        return;
    // SQLite also tries the name with the system's suffix.
    for (const QString &name : {FileName, FileName + QStringLiteral(".so")}) {
        if (void *library = dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_NOLOAD)) {
            // One reference a library is enough, however often it is kept.
            if (std::find(FKeptExtensionLibraries.begin(), FKeptExtensionLibraries.end(), library)
                != FKeptExtensionLibraries.end())
                dlclose(library);
            else
                FKeptExtensionLibraries.push_back(library);
            return;
        }
    }
}

bool TSQLite3Driver::AddLiveUser()
{
    std::lock_guard guard(FLiveUsersLock);
    if (!FTakesLiveUsers)
        return false;
    ++FLiveUsers;
    return true;
}

void TSQLite3Driver::ReleaseLiveUser()
{
    std::lock_guard guard(FLiveUsersLock);
    if (FLiveUsers > 0)
        --FLiveUsers;
}

int TSQLite3Driver::LiveUsers() const
{
    std::lock_guard guard(FLiveUsersLock);
    return FLiveUsers;
}

TSQLite3DriverLiveUser::TSQLite3DriverLiveUser(TSQLite3Driver &Driver)
    : FDriver(Driver)
    , FAdded(Driver.AddLiveUser())
{}

TSQLite3DriverLiveUser::~TSQLite3DriverLiveUser()
{
    if (FAdded)
        FDriver.ReleaseLiveUser();
}

bool TSQLite3Driver::bindRequiredEntryPoints()
{
#define JORV_SQLITE3_BIND(kind, result, name, parameters) \
    if (!bindEntryPoint(FDLLHandle, name, #name)) \
        return false;
    JORV_SQLITE3_REQUIRED_ENTRY_POINTS(JORV_SQLITE3_BIND)
#undef JORV_SQLITE3_BIND
    return true;
}

void TSQLite3Driver::bindAlwaysOptionalEntryPoints()
{
#define JORV_SQLITE3_BIND(kind, result, name, parameters) bindEntryPoint(FDLLHandle, name, #name);
    JORV_SQLITE3_ALWAYS_OPTIONAL_ENTRY_POINTS(JORV_SQLITE3_BIND)
#undef JORV_SQLITE3_BIND
}

void TSQLite3Driver::bindSuccessOnlyEntryPoints()
{
#define JORV_SQLITE3_BIND(kind, result, name, parameters) bindEntryPoint(FDLLHandle, name, #name);
    JORV_SQLITE3_SUCCESS_ONLY_ENTRY_POINTS(JORV_SQLITE3_BIND)
    JORV_SQLITE3_SPEED_ENTRY_POINTS(JORV_SQLITE3_BIND)
#undef JORV_SQLITE3_BIND
}

void TSQLite3Driver::clearEntryPoints()
{
#define JORV_SQLITE3_CLEAR(kind, result, name, parameters) name = nullptr;
    JORV_SQLITE3_REQUIRED_ENTRY_POINTS(JORV_SQLITE3_CLEAR)
    JORV_SQLITE3_ALWAYS_OPTIONAL_ENTRY_POINTS(JORV_SQLITE3_CLEAR)
    JORV_SQLITE3_SUCCESS_ONLY_ENTRY_POINTS(JORV_SQLITE3_CLEAR)
    JORV_SQLITE3_SPEED_ENTRY_POINTS(JORV_SQLITE3_CLEAR)
#undef JORV_SQLITE3_CLEAR
}

void TSQLite3Driver::requireLoadedLibrary() const
{
    if (!FDriverLoaded)
        throw System::Exception(QCoreApplication::translate("Stelvane", "SQLite Library not loaded"));
}

void TSQLite3Driver::AfterLoadLibrary()
{
    if (!FKeepsKeywordList)
        return;
    QStringList words;
    if (GetKeywords(words))
        SetSQLiteKeywords(words);
    else
        LoadDefaultSQLiteKeywords();
}

void TSQLite3Driver::BeforeUnloadLibrary()
{
    if (FKeepsKeywordList)
        LoadDefaultSQLiteKeywords();
}

void *TSQLite3Driver::LoadExtensionLibrary(const QString &FileName, const QString &EntryPoint,
                                           void *&EntryPointAddr)
{
    EntryPointAddr = nullptr;
    void *handle = dlopen(QFile::encodeName(FileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        throw System::Exception(QCoreApplication::translate("Stelvane", "Could not load library: ") + FileName
                                + QStringLiteral("\r\n")
                                + (reason ? QString::fromLocal8Bit(reason) : QString()));
    }
    // Only the library's own function: dlsym would also answer one of a library it
    // depends on.
    EntryPointAddr = ownSymbol(handle, EntryPoint.toUtf8().constData());
    if (!EntryPointAddr) {
        dlclose(handle);
        throw System::Exception(QCoreApplication::translate("Stelvane", "Entry point ") + EntryPoint
                                + QCoreApplication::translate("Stelvane", " not found in library: ") + FileName);
    }
    return handle;
}

void TSQLite3Driver::sqlite3drv_auto_load_extension(const QString &FileName,
                                                    const QString &EntryPoint)
{
    requireLoadedLibrary();
    void *entryPoint = nullptr;
    // Never freed: nothing here knows when SQLite stops calling into it.
    LoadExtensionLibrary(FileName, EntryPoint, entryPoint);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(entryPoint));
    DoAutoExtensionsChanged();
}

void TSQLite3Driver::sqlite3drv_reset_auto_extension()
{
    if (sqlite3_reset_auto_extension)
        sqlite3_reset_auto_extension();
    DoAutoExtensionsChanged();
}

bool TSQLite3Driver::sqlite3drv_driver_present() const
{
    return !sqlite3drv_libversion().isEmpty();
}

QString TSQLite3Driver::sqlite3drv_libversion() const
{
    return sqlite3_libversion ? QString::fromUtf8(sqlite3_libversion()) : QString();
}

long long TSQLite3Driver::sqlite3drv_changes(TSQLiteDB db) const
{
    if (!db)
        return 0;
    return sqlite3_changes64 ? sqlite3_changes64(db) : sqlite3_changes(db);
}

long long TSQLite3Driver::sqlite3drv_total_changes(TSQLiteDB db) const
{
    if (!db)
        return 0;
    return sqlite3_total_changes64 ? sqlite3_total_changes64(db) : sqlite3_total_changes(db);
}

bool TSQLite3Driver::sqlite3drv_supports_backup() const
{
    return sqlite3_backup_init && sqlite3_backup_step && sqlite3_backup_finish
           && sqlite3_backup_remaining && sqlite3_backup_pagecount;
}

bool TSQLite3Driver::sqlite3drv_supports_recover() const
{
    return sqlite3_recover_init && sqlite3_recover_init_sql && sqlite3_recover_config
           && sqlite3_recover_step && sqlite3_recover_run && sqlite3_recover_errmsg
           && sqlite3_recover_errcode && sqlite3_recover_finish;
}

bool TSQLite3Driver::sqlite3drv_supports_expert() const
{
    return sqlite3_expert_new && sqlite3_expert_config && sqlite3_expert_sql
           && sqlite3_expert_analyze && sqlite3_expert_count && sqlite3_expert_report
           && sqlite3_expert_destroy;
}

bool TSQLite3Driver::sqlite3drv_supports_column_metadata() const
{
    return sqlite3_column_table_name16 && sqlite3_column_origin_name16;
}

bool TSQLite3Driver::sqlite3drv_supports_encryption() const
{
    return sqlite3_key && sqlite3_rekey;
}

bool TSQLite3Driver::sqlite3drv_supports_encryption_v2() const
{
    return sqlite3_key_v2 && sqlite3_rekey_v2;
}

bool TSQLite3Driver::sqlite3drv_supports_profile() const
{
    return sqlite3_profile != nullptr;
}

bool TSQLite3Driver::sqlite3drv_supports_keywords() const
{
    return sqlite3_keyword_count && sqlite3_keyword_name && sqlite3_keyword_check;
}

bool TSQLite3Driver::sqlite3drv_supports_fts3() const
{
    return sqlite3drv_can_execute(QStringLiteral("create virtual table test using fts3(a, b, c)"));
}

bool TSQLite3Driver::sqlite3drv_supports_fts4() const
{
    return sqlite3drv_can_execute(QStringLiteral("create virtual table test using fts4(a, b, c)"));
}

bool TSQLite3Driver::sqlite3drv_supports_fts5() const
{
    return sqlite3drv_can_execute(QStringLiteral("create virtual table test using fts5(a, b, c)"));
}

bool TSQLite3Driver::sqlite3drv_supports_rtree() const
{
    return sqlite3drv_can_execute(QStringLiteral("create virtual table test using rtree(a, b, c)"));
}

bool TSQLite3Driver::sqlite3drv_supports_icu() const
{
    return sqlite3drv_can_execute(QStringLiteral("SELECT icu_load_collation('pl_PL', 'POLISH')"));
}

bool TSQLite3Driver::sqlite3drv_supports_table_list() const
{
    return sqlite3drv_can_execute(QStringLiteral("select 1 from pragma_table_list limit 1"));
}

bool TSQLite3Driver::sqlite3drv_can_execute(const QString &SQL) const
{
    if (!FDriverLoaded)
        return false;
    sqlite3 *db = nullptr;
    const bool opened = sqlite3_open(":memory:", &db) == SQLiteOk;
    bool executed = false;
    if (opened) {
        char *error = nullptr;
        executed = sqlite3_exec(db, SQL.toUtf8().constData(), nullptr, nullptr, &error) == SQLiteOk;
        if (error)
            sqlite3_free(error);
    }
    sqlite3_close(db);
    return opened && executed;
}

void TSQLite3Driver::GetCapabilities(QString &Version, bool &FTS3, bool &FTS4, bool &FTS5,
                                     bool &RTREE, bool &ICU, bool &Encryption,
                                     bool &EncryptionV2, int &ThreadSafe) const
{
    requireLoadedLibrary();
    Version = sqlite3drv_libversion();
    FTS3 = sqlite3drv_supports_fts3();
    FTS4 = sqlite3drv_supports_fts4();
    FTS5 = sqlite3drv_supports_fts5();
    RTREE = sqlite3drv_supports_rtree();
    ICU = sqlite3drv_supports_icu();
    Encryption = sqlite3drv_supports_encryption();
    EncryptionV2 = sqlite3drv_supports_encryption_v2();
    ThreadSafe = sqlite3_threadsafe();
}

QString TSQLite3Driver::GetDescription() const
{
    requireLoadedLibrary();
    QString features;
    if (sqlite3drv_supports_fts3())
        features += QStringLiteral(" FTS3");
    if (sqlite3drv_supports_fts4())
        features += QStringLiteral(" FTS4");
    if (sqlite3drv_supports_fts5())
        features += QStringLiteral(" FTS5");
    if (sqlite3drv_supports_rtree())
        features += QStringLiteral(" RTREE");
    if (sqlite3drv_supports_icu())
        features += QStringLiteral(" ICU");
    if (sqlite3drv_supports_encryption_v2())
        features += QStringLiteral(" ENC2");
    else if (sqlite3drv_supports_encryption())
        features += QStringLiteral(" ENC");
    return QFileInfo(FDLLFileName).fileName() + u' ' + sqlite3drv_libversion() + QStringLiteral(" [")
           + features.trimmed() + u']';
}

bool TSQLite3Driver::GetKeywords(QStringList &Keywords) const
{
    if (!sqlite3drv_supports_keywords())
        return false;
    Keywords.clear();
    const int count = sqlite3_keyword_count();
    for (int i = 0; i < count; ++i) {
        const char *name = nullptr;
        int bytes = 0;
        sqlite3_keyword_name(i, &name, &bytes);
        if (bytes > 0)
            Keywords.append(QString::fromUtf8(name, bytes));
    }
    return true;
}

TSQLite3DriverList::TSQLite3DriverList()
    : FDriverClass(&TSQLite3Driver::Create)
{}

TSQLite3DriverList::~TSQLite3DriverList() = default;

TSQLite3Driver &TSQLite3DriverList::SQLite3Driver()
{
    if (!FInstance) {
        FInstance = FDriverClass();
        FInstance->FKeepsKeywordList = true;
    }
    return *FInstance;
}

void TSQLite3DriverList::SetDriverClass(TSQLite3DriverClass Value)
{
    if (FInstance)
        throw System::EAssertionFailed(
            QStringLiteral("Cannot change driver class: at least one driver is already loaded"));
    FDriverClass = Value;
}

void StartUpSQLite3Driver()
{
    maskFloatingPointExceptions();
    SQLite3DriverList();
}

TSQLite3DriverList &SQLite3DriverList()
{
    // The keyword list must outlive the driver, which resets it when it unloads at
    // program end; statics go in the reverse order of their making.
    static const bool keywordListMade = (SQLiteKeywords(), true);
    (void)keywordListMade;
    static TSQLite3DriverList list;
    return list;
}

TSQLite3Driver &SQLite3Driver()
{
    return SQLite3DriverList().SQLite3Driver();
}

void FindSQLiteLibraries(const QString &Folder, QStringList &Names, QStringList *Descriptions)
{
    Names.clear();
    if (Descriptions)
        Descriptions->clear();
    const QString folder = Folder.isEmpty()
                               ? System::TSpecialFolders::OfProcess().ExecutableFolder()
                               : System::WithTrailingDelimiter(Folder);
    const QStringList entries
        = QDir(folder).entryList({QStringLiteral("*sqlite*.so*"), QStringLiteral("*sqlcipher*.so*")},
                                 QDir::Files | QDir::Hidden | QDir::System, QDir::Name);

    TSQLite3Driver &shared = SQLite3Driver();
    for (const QString &entry : entries) {
        const QString path = folder + entry;
        // Unloading a second driver of the same file would shut SQLite down under
        // the connections of the first.
        if (shared.DriverLoaded()
            && (sameLibrary(shared.DLLFileName(), path) || isLoadedAs(path, shared.DLLHandle()))) {
            Names.append(shared.DLLFileName());
            if (Descriptions)
                Descriptions->append(shared.GetDescription());
            continue;
        }
        TSQLite3Driver candidate;
        if (candidate.sqlite3drv_load_library(path)) {
            Names.append(path);
            if (Descriptions)
                Descriptions->append(candidate.GetDescription());
        }
    }
}

} // namespace Jorv::SQLite3
