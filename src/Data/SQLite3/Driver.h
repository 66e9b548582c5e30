#pragma once

// The binding of the SQLite library, loaded at run time: its entry points, the one
// driver of the process and the checks that turn result codes into exceptions
// (Driver.cpp); ESQLiteException with the built-in error texts and the positions of
// errors in a statement's text are in DriverErrors.cpp. The driver that also keeps the
// routine table of loadable extensions is the unit DriverHack beside it.

#include "System/Exceptions.h"
#include "System/Platform/Method.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

// SQLite's own opaque types, under SQLite's struct names, so that a file may include
// this header together with SQLite's.
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;
struct sqlite3_module;
struct sqlite3_backup;
struct sqlite3_api_routines;
struct sqlite3_recover;
struct sqlite3expert;

// The entry points the driver binds, in binding order, each as
// X(kind, result, name, (parameters)) with the signature of SQLite's C interface.
// Kind CORE: declared by SQLite's own header; EXT: by an extension's or a keyed
// build's header (keys, recovery, the index advisor).
// The numbers they take and answer (result codes, storage classes, flags) are named
// in DriverCodes.h.

// Without any of these the library is not used.
#define JORV_SQLITE3_REQUIRED_ENTRY_POINTS(X) \
    X(CORE, int, sqlite3_initialize, (void)) \
    X(CORE, int, sqlite3_shutdown, (void)) \
    X(CORE, int, sqlite3_close, (sqlite3 *)) \
    X(CORE, int, sqlite3_open, (const char *filename, sqlite3 **db)) \
    X(CORE, int, sqlite3_open16, (const void *filename, sqlite3 **db)) \
    X(CORE, int, sqlite3_open_v2, (const char *filename, sqlite3 **db, int flags, const char *vfs)) \
    X(CORE, int, sqlite3_bind_parameter_count, (sqlite3_stmt *)) \
    X(CORE, const char *, sqlite3_bind_parameter_name, (sqlite3_stmt *, int)) \
    X(CORE, int, sqlite3_bind_parameter_index, (sqlite3_stmt *, const char *name)) \
    X(CORE, int, sqlite3_busy_handler, (sqlite3 *, int (*)(void *, int), void *)) \
    X(CORE, int, sqlite3_busy_timeout, (sqlite3 *, int ms)) \
    X(CORE, int, sqlite3_changes, (sqlite3 *)) \
    X(CORE, int, sqlite3_collation_needed, \
      (sqlite3 *, void *, void (*)(void *, sqlite3 *, int textRep, const char *))) \
    X(CORE, int, sqlite3_collation_needed16, \
      (sqlite3 *, void *, void (*)(void *, sqlite3 *, int textRep, const void *))) \
    X(CORE, const void *, sqlite3_column_blob, (sqlite3_stmt *, int col)) \
    X(CORE, int, sqlite3_column_bytes, (sqlite3_stmt *, int col)) \
    X(CORE, int, sqlite3_column_bytes16, (sqlite3_stmt *, int col)) \
    X(CORE, int, sqlite3_column_count, (sqlite3_stmt *)) \
    X(CORE, double, sqlite3_column_double, (sqlite3_stmt *, int col)) \
    X(CORE, int, sqlite3_column_int, (sqlite3_stmt *, int col)) \
    X(CORE, long long, sqlite3_column_int64, (sqlite3_stmt *, int col)) \
    X(CORE, const unsigned char *, sqlite3_column_text, (sqlite3_stmt *, int col)) \
    X(CORE, const void *, sqlite3_column_text16, (sqlite3_stmt *, int col)) \
    X(CORE, int, sqlite3_column_type, (sqlite3_stmt *, int col)) \
    X(CORE, const char *, sqlite3_column_decltype, (sqlite3_stmt *, int col)) \
    X(CORE, const void *, sqlite3_column_decltype16, (sqlite3_stmt *, int col)) \
    X(CORE, const char *, sqlite3_column_name, (sqlite3_stmt *, int col)) \
    X(CORE, const void *, sqlite3_column_name16, (sqlite3_stmt *, int col)) \
    X(CORE, int, sqlite3_complete, (const char *sql)) \
    X(CORE, int, sqlite3_complete16, (const void *sql)) \
    X(CORE, int, sqlite3_create_collation, \
      (sqlite3 *, const char *name, int textRep, void *arg, \
       int (*compare)(void *, int, const void *, int, const void *))) \
    X(CORE, int, sqlite3_create_collation_v2, \
      (sqlite3 *, const char *name, int textRep, void *arg, \
       int (*compare)(void *, int, const void *, int, const void *), void (*destroy)(void *))) \
    X(CORE, int, sqlite3_create_collation16, \
      (sqlite3 *, const void *name, int textRep, void *arg, \
       int (*compare)(void *, int, const void *, int, const void *))) \
    X(CORE, int, sqlite3_data_count, (sqlite3_stmt *)) \
    X(CORE, int, sqlite3_errcode, (sqlite3 *)) \
    X(CORE, const char *, sqlite3_errmsg, (sqlite3 *)) \
    X(CORE, const void *, sqlite3_errmsg16, (sqlite3 *)) \
    X(CORE, int, sqlite3_exec, \
      (sqlite3 *, const char *sql, int (*callback)(void *, int, char **, char **), void *arg, \
       char **errmsg)) \
    X(CORE, int, sqlite3_finalize, (sqlite3_stmt *)) \
    X(CORE, void, sqlite3_free, (void *)) \
    X(CORE, int, sqlite3_get_table, \
      (sqlite3 *, const char *sql, char ***result, int *rows, int *columns, char **errmsg)) \
    X(CORE, void, sqlite3_free_table, (char **result)) \
    X(CORE, void, sqlite3_interrupt, (sqlite3 *)) \
    X(CORE, long long, sqlite3_last_insert_rowid, (sqlite3 *)) \
    X(CORE, int, sqlite3_prepare, \
      (sqlite3 *, const char *sql, int bytes, sqlite3_stmt **stmt, const char **tail)) \
    X(CORE, int, sqlite3_prepare16, \
      (sqlite3 *, const void *sql, int bytes, sqlite3_stmt **stmt, const void **tail)) \
    X(CORE, int, sqlite3_prepare_v2, \
      (sqlite3 *, const char *sql, int bytes, sqlite3_stmt **stmt, const char **tail)) \
    X(CORE, int, sqlite3_prepare16_v2, \
      (sqlite3 *, const void *sql, int bytes, sqlite3_stmt **stmt, const void **tail)) \
    X(CORE, int, sqlite3_reset, (sqlite3_stmt *)) \
    X(CORE, int, sqlite3_step, (sqlite3_stmt *)) \
    X(CORE, int, sqlite3_total_changes, (sqlite3 *)) \
    X(CORE, const char *, sqlite3_libversion, (void)) \
    X(CORE, int, sqlite3_bind_blob, \
      (sqlite3_stmt *, int, const void *, int bytes, void (*destroy)(void *))) \
    X(CORE, int, sqlite3_bind_double, (sqlite3_stmt *, int, double)) \
    X(CORE, int, sqlite3_bind_int, (sqlite3_stmt *, int, int)) \
    X(CORE, int, sqlite3_bind_int64, (sqlite3_stmt *, int, long long)) \
    X(CORE, int, sqlite3_bind_null, (sqlite3_stmt *, int)) \
    X(CORE, int, sqlite3_bind_text, \
      (sqlite3_stmt *, int, const char *, int bytes, void (*destroy)(void *))) \
    X(CORE, int, sqlite3_bind_text16, \
      (sqlite3_stmt *, int, const void *, int bytes, void (*destroy)(void *))) \
    X(CORE, void, sqlite3_progress_handler, (sqlite3 *, int steps, int (*)(void *), void *)) \
    X(CORE, void, sqlite3_result_blob, \
      (sqlite3_context *, const void *, int bytes, void (*destroy)(void *))) \
    X(CORE, void, sqlite3_result_double, (sqlite3_context *, double)) \
    X(CORE, void, sqlite3_result_error, (sqlite3_context *, const char *, int bytes)) \
    X(CORE, void, sqlite3_result_error16, (sqlite3_context *, const void *, int bytes)) \
    X(CORE, void, sqlite3_result_int, (sqlite3_context *, int)) \
    X(CORE, void, sqlite3_result_int64, (sqlite3_context *, long long)) \
    X(CORE, void, sqlite3_result_null, (sqlite3_context *)) \
    X(CORE, void, sqlite3_result_text, \
      (sqlite3_context *, const char *, int bytes, void (*destroy)(void *))) \
    X(CORE, void, sqlite3_result_text16, \
      (sqlite3_context *, const void *, int bytes, void (*destroy)(void *))) \
    X(CORE, void, sqlite3_result_text16be, \
      (sqlite3_context *, const void *, int bytes, void (*destroy)(void *))) \
    X(CORE, void, sqlite3_result_text16le, \
      (sqlite3_context *, const void *, int bytes, void (*destroy)(void *))) \
    X(CORE, void, sqlite3_result_value, (sqlite3_context *, sqlite3_value *)) \
    X(CORE, const void *, sqlite3_value_blob, (sqlite3_value *)) \
    X(CORE, int, sqlite3_value_bytes, (sqlite3_value *)) \
    X(CORE, int, sqlite3_value_bytes16, (sqlite3_value *)) \
    X(CORE, double, sqlite3_value_double, (sqlite3_value *)) \
    X(CORE, int, sqlite3_value_int, (sqlite3_value *)) \
    X(CORE, long long, sqlite3_value_int64, (sqlite3_value *)) \
    X(CORE, const unsigned char *, sqlite3_value_text, (sqlite3_value *)) \
    X(CORE, const void *, sqlite3_value_text16, (sqlite3_value *)) \
    X(CORE, const void *, sqlite3_value_text16be, (sqlite3_value *)) \
    X(CORE, const void *, sqlite3_value_text16le, (sqlite3_value *)) \
    X(CORE, int, sqlite3_value_type, (sqlite3_value *)) \
    X(CORE, int, sqlite3_db_config, (sqlite3 *, int op, ...)) \
    X(CORE, char *, sqlite3_mprintf, (const char *format, ...)) \
    X(CORE, int, sqlite3_create_module, \
      (sqlite3 *, const char *name, const sqlite3_module *module, void *clientData)) \
    X(CORE, int, sqlite3_create_module_v2, \
      (sqlite3 *, const char *name, const sqlite3_module *module, void *clientData, \
       void (*destroy)(void *))) \
    X(CORE, int, sqlite3_declare_vtab, (sqlite3 *, const char *sql)) \
    X(CORE, void *, sqlite3_user_data, (sqlite3_context *)) \
    X(CORE, int, sqlite3_create_function, \
      (sqlite3 *, const char *name, int args, int textRep, void *app, \
       void (*func)(sqlite3_context *, int, sqlite3_value **), \
       void (*step)(sqlite3_context *, int, sqlite3_value **), void (*finalStep)(sqlite3_context *))) \
    X(CORE, int, sqlite3_create_function16, \
      (sqlite3 *, const void *name, int args, int textRep, void *app, \
       void (*func)(sqlite3_context *, int, sqlite3_value **), \
       void (*step)(sqlite3_context *, int, sqlite3_value **), void (*finalStep)(sqlite3_context *))) \
    X(CORE, int, sqlite3_create_function_v2, \
      (sqlite3 *, const char *name, int args, int textRep, void *app, \
       void (*func)(sqlite3_context *, int, sqlite3_value **), \
       void (*step)(sqlite3_context *, int, sqlite3_value **), void (*finalStep)(sqlite3_context *), \
       void (*destroy)(void *))) \
    X(CORE, int, sqlite3_create_window_function, \
      (sqlite3 *, const char *name, int args, int textRep, void *app, \
       void (*step)(sqlite3_context *, int, sqlite3_value **), void (*finalStep)(sqlite3_context *), \
       void (*value)(sqlite3_context *), \
       void (*inverse)(sqlite3_context *, int, sqlite3_value **), void (*destroy)(void *))) \
    X(CORE, int, sqlite3_get_autocommit, (sqlite3 *)) \
    X(CORE, int, sqlite3_enable_load_extension, (sqlite3 *, int onoff)) \
    X(CORE, int, sqlite3_load_extension, \
      (sqlite3 *, const char *file, const char *entryPoint, char **errmsg)) \
    X(CORE, int, sqlite3_auto_extension, (void (*entryPoint)(void))) \
    X(CORE, void, sqlite3_reset_auto_extension, (void)) \
    X(CORE, int, sqlite3_threadsafe, (void)) \
    X(CORE, int, sqlite3_db_readonly, (sqlite3 *, const char *schema))

// Bound whether or not the required ones were all found; each has a fallback.
#define JORV_SQLITE3_ALWAYS_OPTIONAL_ENTRY_POINTS(X) \
    X(CORE, int, sqlite3_close_v2, (sqlite3 *)) \
    X(CORE, int, sqlite3_error_offset, (sqlite3 *)) \
    X(CORE, sqlite3_stmt *, sqlite3_next_stmt, (sqlite3 *, sqlite3_stmt *)) \
    X(CORE, const char *, sqlite3_sql, (sqlite3_stmt *)) \
    X(CORE, int, sqlite3_stmt_busy, (sqlite3_stmt *)) \
    X(CORE, int, sqlite3_stmt_readonly, (sqlite3_stmt *)) \
    X(CORE, int, sqlite3_set_authorizer, \
      (sqlite3 *, \
       int (*authorizer)(void *, int, const char *, const char *, const char *, const char *), \
       void *arg)) \
    X(CORE, int, sqlite3_extended_errcode, (sqlite3 *)) \
    X(CORE, long long, sqlite3_changes64, (sqlite3 *)) \
    X(CORE, long long, sqlite3_total_changes64, (sqlite3 *))

// Bound with the success-only ones, for speed alone: without them the callers take the
// longer way through the required entry points.
#define JORV_SQLITE3_SPEED_ENTRY_POINTS(X) \
    X(CORE, sqlite3_value *, sqlite3_column_value, (sqlite3_stmt *, int col))

// Bound only into a library that has every required entry point; each one missing
// takes away the feature it belongs to.
#define JORV_SQLITE3_SUCCESS_ONLY_ENTRY_POINTS(X) \
    X(CORE, sqlite3_backup *, sqlite3_backup_init, \
      (sqlite3 *dest, const char *destName, sqlite3 *source, const char *sourceName)) \
    X(CORE, int, sqlite3_backup_step, (sqlite3_backup *, int pages)) \
    X(CORE, int, sqlite3_backup_finish, (sqlite3_backup *)) \
    X(CORE, int, sqlite3_backup_remaining, (sqlite3_backup *)) \
    X(CORE, int, sqlite3_backup_pagecount, (sqlite3_backup *)) \
    X(EXT, int, sqlite3_key, (sqlite3 *, const void *key, int bytes)) \
    X(EXT, int, sqlite3_rekey, (sqlite3 *, const void *key, int bytes)) \
    X(EXT, int, sqlite3_key_v2, (sqlite3 *, const char *schema, const void *key, int bytes)) \
    X(EXT, int, sqlite3_rekey_v2, (sqlite3 *, const char *schema, const void *key, int bytes)) \
    X(CORE, void *, sqlite3_profile, \
      (sqlite3 *, void (*profile)(void *, const char *, unsigned long long), void *arg)) \
    X(CORE, int, sqlite3_txn_state, (sqlite3 *, const char *schema)) \
    X(CORE, int, sqlite3_keyword_count, (void)) \
    X(CORE, int, sqlite3_keyword_name, (int index, const char **name, int *bytes)) \
    X(CORE, int, sqlite3_keyword_check, (const char *name, int bytes)) \
    X(EXT, sqlite3_recover *, sqlite3_recover_init, (sqlite3 *, const char *schema, const char *uri)) \
    X(EXT, sqlite3_recover *, sqlite3_recover_init_sql, \
      (sqlite3 *, const char *schema, int (*sql)(void *, const char *), void *context)) \
    X(EXT, int, sqlite3_recover_config, (sqlite3_recover *, int op, void *arg)) \
    X(EXT, int, sqlite3_recover_step, (sqlite3_recover *)) \
    X(EXT, int, sqlite3_recover_run, (sqlite3_recover *)) \
    X(EXT, const char *, sqlite3_recover_errmsg, (sqlite3_recover *)) \
    X(EXT, int, sqlite3_recover_errcode, (sqlite3_recover *)) \
    X(EXT, int, sqlite3_recover_finish, (sqlite3_recover *)) \
    X(EXT, sqlite3expert *, sqlite3_expert_new, (sqlite3 *, char **errmsg)) \
    X(EXT, int, sqlite3_expert_config, (sqlite3expert *, int op, ...)) \
    X(EXT, int, sqlite3_expert_sql, (sqlite3expert *, const char *sql, char **errmsg)) \
    X(EXT, int, sqlite3_expert_analyze, (sqlite3expert *, char **errmsg)) \
    X(EXT, int, sqlite3_expert_count, (sqlite3expert *)) \
    X(EXT, const char *, sqlite3_expert_report, (sqlite3expert *, int stmt, int report)) \
    X(EXT, void, sqlite3_expert_destroy, (sqlite3expert *)) \
    X(CORE, const char *, sqlite3_column_database_name, (sqlite3_stmt *, int col)) \
    X(CORE, const void *, sqlite3_column_database_name16, (sqlite3_stmt *, int col)) \
    X(CORE, const char *, sqlite3_column_table_name, (sqlite3_stmt *, int col)) \
    X(CORE, const void *, sqlite3_column_table_name16, (sqlite3_stmt *, int col)) \
    X(CORE, const char *, sqlite3_column_origin_name, (sqlite3_stmt *, int col)) \
    X(CORE, const void *, sqlite3_column_origin_name16, (sqlite3_stmt *, int col))

namespace Jorv::SQLite3 {

// A database handle: SQLite's connection.
using TSQLiteDB = sqlite3 *;

class TSQLite3Driver;

// A class reference to the driver class or a descendant: its virtual constructor.
using TSQLite3DriverClass = std::unique_ptr<TSQLite3Driver> (*)();

// (Sender)
using TDriverNotifyEvent = System::TMethod<TSQLite3Driver *>;

// The SQLite library, loaded at run time: its entry points, what it offers, and the
// checks that turn its result codes into exceptions.
class TSQLite3Driver
{
public:
    TSQLite3Driver();
    virtual ~TSQLite3Driver();
    TSQLite3Driver(const TSQLite3Driver &) = delete;
    TSQLite3Driver &operator=(const TSQLite3Driver &) = delete;

    static std::unique_ptr<TSQLite3Driver> Create();

    // False, without an exception, for a file that does not load or is not SQLite;
    // whatever was loaded before is unloaded then.
    virtual bool sqlite3drv_load_library(const QString &LibraryName);
    virtual void sqlite3drv_unload_library();

    // Threads that run a connection of their own on this library count as live users
    // from before they open it until after they close it. AddLiveUser answers false
    // when no library is loaded; the caller then opens nothing. While a user lives,
    // unloading raises instead of pulling the library from under it.
    bool AddLiveUser();
    void ReleaseLiveUser();
    int LiveUsers() const;

    // Keeps the library a connection loaded an extension from mapped until SQLite is
    // shut down: SQLite unmaps it when that connection closes, yet what the extension
    // registered process-wide (a VFS) still points into it. Without a loaded library,
    // or when no such library is mapped, it does nothing.
    void KeepExtensionLibrary(const QString &FileName);

    bool DriverLoaded() const { return FDriverLoaded; }
    quint32 LoadGeneration() const { return FLoadGeneration; }
    const QString &DLLFileName() const { return FDLLFileName; }
    void *DLLHandle() const { return FDLLHandle; }

    bool sqlite3drv_driver_present() const;
    QString sqlite3drv_libversion() const;
    QString sqlite3drv_filename() const { return FDLLFileName; }
    long long sqlite3drv_changes(TSQLiteDB db) const;
    long long sqlite3drv_total_changes(TSQLiteDB db) const;

    bool sqlite3drv_supports_backup() const;
    bool sqlite3drv_supports_recover() const;
    bool sqlite3drv_supports_expert() const;
    bool sqlite3drv_supports_column_metadata() const;
    bool sqlite3drv_supports_encryption() const;
    bool sqlite3drv_supports_encryption_v2() const;
    bool sqlite3drv_supports_profile() const;
    bool sqlite3drv_supports_keywords() const;
    // These run SQL on a fresh in-memory database, every time they are asked.
    bool sqlite3drv_supports_fts3() const;
    bool sqlite3drv_supports_fts4() const;
    bool sqlite3drv_supports_fts5() const;
    bool sqlite3drv_supports_rtree() const;
    bool sqlite3drv_supports_icu() const;
    bool sqlite3drv_supports_table_list() const;
    bool sqlite3drv_can_execute(const QString &SQL) const;

    // These two need a loaded library.
    void GetCapabilities(QString &Version, bool &FTS3, bool &FTS4, bool &FTS5, bool &RTREE,
                         bool &ICU, bool &Encryption, bool &EncryptionV2, int &ThreadSafe) const;
    QString GetDescription() const;
    bool GetKeywords(QStringList &Keywords) const;

    // Automatic extensions: SQLite runs each on every connection opened afterwards.
    // Loading raises a plain exception for a library that does not load or lacks the
    // entry point, and "SQLite Library not loaded" while no library is. Here the
    // library stays loaded for the life of the process and nothing is listed; suspend
    // and resume do nothing.
    virtual void sqlite3drv_auto_load_extension(const QString &FileName, const QString &EntryPoint);
    virtual void sqlite3drv_reset_auto_extension();
    virtual void sqlite3drv_suspend_auto_extensions() {}
    virtual void sqlite3drv_resume_auto_extensions() {}
    // Raised after the set of automatic extensions changed.
    const TDriverNotifyEvent &OnAutoExtensionsChanged() const { return FOnAutoExtensionsChanged; }
    void SetOnAutoExtensionsChanged(const TDriverNotifyEvent &Value) { FOnAutoExtensionsChanged = Value; }

    // Result codes and their texts (DriverErrors.cpp).
    QString sqlite3drv_get_error_msg(TSQLiteDB db, int ErrorCode) const;
    int sqlite3drv_get_extended_error_code(TSQLiteDB db, int ErrorCode) const;
    int sqlite3drv_get_error_byte_offset(TSQLiteDB db) const;
    // Raises ESQLiteException for a failing code; takes over ErrorMessage, a text
    // SQLite allocated, and frees it.
    void sqlite3drv_check_error_msg(TSQLiteDB db, int ErrorCode, char *ErrorMessage) const;

#define JORV_SQLITE3_DECLARE_ENTRY_POINT(kind, result, name, parameters) \
    result(*name) parameters = nullptr;
    JORV_SQLITE3_REQUIRED_ENTRY_POINTS(JORV_SQLITE3_DECLARE_ENTRY_POINT)
    JORV_SQLITE3_ALWAYS_OPTIONAL_ENTRY_POINTS(JORV_SQLITE3_DECLARE_ENTRY_POINT)
    JORV_SQLITE3_SUCCESS_ONLY_ENTRY_POINTS(JORV_SQLITE3_DECLARE_ENTRY_POINT)
    JORV_SQLITE3_SPEED_ENTRY_POINTS(JORV_SQLITE3_DECLARE_ENTRY_POINT)
#undef JORV_SQLITE3_DECLARE_ENTRY_POINT

protected:
    virtual void AfterLoadLibrary();
    virtual void BeforeUnloadLibrary();
    void DoAutoExtensionsChanged() { FOnAutoExtensionsChanged(this); }
    // Loads an extension library and finds its entry function. Raises "Could not load
    // library: ..." with the system's message, or "Entry point ... not found in
    // library: ..." (the library is freed again then). The caller owns the handle.
    static void *LoadExtensionLibrary(const QString &FileName, const QString &EntryPoint,
                                      void *&EntryPointAddr);
    void requireLoadedLibrary() const;

private:
    friend class TSQLite3DriverList;

    bool bindRequiredEntryPoints();
    void bindAlwaysOptionalEntryPoints();
    void bindSuccessOnlyEntryPoints();
    void clearEntryPoints();

    bool FDriverLoaded = false;
    quint32 FLoadGeneration = 0;
    mutable std::mutex FLiveUsersLock;
    int FLiveUsers = 0;          // guarded by FLiveUsersLock
    bool FTakesLiveUsers = false; // guarded by FLiveUsersLock
    QString FDLLFileName;
    void *FDLLHandle = nullptr; // Owned: the dlopen handle.
    std::vector<void *> FKeptExtensionLibraries; // Owned: one dlopen reference each.
    // Only the driver list's own driver fills the process-wide keyword list.
    bool FKeepsKeywordList = false;
    TDriverNotifyEvent FOnAutoExtensionsChanged;
};

// Holds the one driver of the process, made with the class that start-up chose.
class TSQLite3DriverList
{
public:
    TSQLite3DriverList();
    ~TSQLite3DriverList();
    TSQLite3DriverList(const TSQLite3DriverList &) = delete;
    TSQLite3DriverList &operator=(const TSQLite3DriverList &) = delete;

    TSQLite3Driver &SQLite3Driver();
    bool HasDriver() const { return bool(FInstance); }

    TSQLite3DriverClass DriverClass() const { return FDriverClass; }
    // Raises EAssertionFailed once the driver exists.
    void SetDriverClass(TSQLite3DriverClass Value);

private:
    TSQLite3DriverClass FDriverClass;
    std::unique_ptr<TSQLite3Driver> FInstance;
};

// The unit's start-up: masks every floating-point exception for this thread, and so
// for the threads it starts later, then makes the driver list. Call it at the top of
// main, before any thread starts.
void StartUpSQLite3Driver();

TSQLite3DriverList &SQLite3DriverList();
// The one driver of the process.
TSQLite3Driver &SQLite3Driver();

// Names (and, when Descriptions is given, descriptions) of the SQLite libraries in
// Folder, the program's folder when empty. The library the process's driver has
// loaded is listed by its own name and not loaded a second time.
void FindSQLiteLibraries(const QString &Folder, QStringList &Names, QStringList *Descriptions);

// A live user of a driver for as long as it exists; Added tells whether it counts
// (false when the driver had no library loaded).
class TSQLite3DriverLiveUser
{
public:
    explicit TSQLite3DriverLiveUser(TSQLite3Driver &Driver);
    ~TSQLite3DriverLiveUser();
    TSQLite3DriverLiveUser(const TSQLite3DriverLiveUser &) = delete;
    TSQLite3DriverLiveUser &operator=(const TSQLite3DriverLiveUser &) = delete;

    bool Added() const { return FAdded; }

private:
    TSQLite3Driver &FDriver;
    bool FAdded;
};

// A failure SQLite reported, with its "ErrorCode" and, when it adds something,
// "ExtendedErrorCode" as named parameters.
class ESQLiteException : public System::ECustomException
{
public:
    using ECustomException::ECustomException;

    qint32 ErrorOffset = 0; // 1-based position in the statement text; 0 when unknown
    qint32 ErrorLength = 0; // of the token at ErrorOffset
};

// The built-in text of a result code, for when SQLite gives none.
QString SQLiteResultText(int Code);
// SQLite's byte offset into the UTF-8 form of SQL as a 1-based position; 0 when none.
int SQLByteOffsetToCharPos(const QString &SQL, int ByteOffset);
// Length of the token at the 1-based position Pos; 0 when Pos is outside SQL.
int SQLTokenLength(const QString &SQL, int Pos);
// "Error at line L, column C of the statement:" and an excerpt of that line.
QString SQLErrorPositionText(const QString &SQL, int Pos);

} // namespace Jorv::SQLite3
