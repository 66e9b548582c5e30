#include "Data/SQLite3/Database.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/DriverHack.h"
#include "Data/SQLite3/Parser.h"
#include "System/Logging.h"
#include "System/Platform/Exception.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/NumberText.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <QCoreApplication>
#include <QPointer>

namespace Jorv::SQLite3 {

QString SQLiteFileName(const QString &FileName)
{
    // SQLite can take a name that starts with "file:" for a URI. As "./file:a.db" the name
    // "file:a.db" stays a plain path to the same file.
    if (FileName.startsWith(QStringLiteral("file:")))
        return QStringLiteral("./") + FileName;
    return FileName;
}

// --- Database parameters ---------------------------------------------------------------

TSQLiteDatabaseParams::TSQLiteDatabaseParams(TDLSQLiteDatabase *Owner)
    : FOwner(Owner)
{}

int TSQLiteDatabaseParams::AutoVacuum() const
{
    bool ok = false;
    const int value = FOwner->GetStringValue(QStringLiteral("pragma auto_vacuum")).toInt(&ok);
    return ok ? value : 0;
}

void TSQLiteDatabaseParams::SetAutoVacuum(int Value)
{
    FOwner->Execute(QStringLiteral("pragma auto_vacuum = \"%1\"").arg(Value));
}

int TSQLiteDatabaseParams::PageSize() const
{
    bool ok = false;
    const int value = FOwner->GetStringValue(QStringLiteral("pragma page_size")).toInt(&ok);
    return ok ? value : 0;
}

void TSQLiteDatabaseParams::SetPageSize(int Value)
{
    // SQLite raises no error for a page size it cannot take up, such as one that is not a power of
    // two; whoever must know has to read PageSize back.
    FOwner->Execute(QStringLiteral("pragma page_size = \"%1\"").arg(Value));
}

QString TSQLiteDatabaseParams::Encoding() const
{
    return FOwner->GetStringValue(QStringLiteral("pragma encoding"));
}

void TSQLiteDatabaseParams::SetEncoding(const QString &Value)
{
    FOwner->Execute(QStringLiteral("pragma encoding = \"%1\"").arg(Value));
}

// --- Construction ----------------------------------------------------------------------

TDLSQLiteDatabase::TDLSQLiteDatabase(QObject *AOwner)
    : TBaseDatabase(AOwner)
    , FDatabaseParams(std::make_unique<TSQLiteDatabaseParams>(this))
{
    FTypeMappings.Assign(DbCommon::DefaultTypeMappings());
    FAsync = System::NewAsync();
}

TDLSQLiteDatabase::~TDLSQLiteDatabase()
{
    // Listeners hear of the end first, while the connection is still open and the members are
    // intact.
    emit Destroying();
    FDestroying = true;
    SetConnected(false);
    FAsync.reset();
    FCursorHolders.clear();
    // Statement handles can outlive the database. Those still registered lose their pointer to it,
    // so that they do not reach into a destroyed object.
    for (TSQLiteSQLHandle *handle : std::as_const(FSQLHandles))
        handle->FDatabase = nullptr;
    FSQLHandles.clear();
}

// --- Setters ---------------------------------------------------------------------------

void TDLSQLiteDatabase::SetSQLite3Driver(TSQLite3Driver *Value)
{
    // An open handle belongs to the library that made it and must be closed by that library's
    // functions. Setting the same driver again is allowed.
    if (Value != FSQLite3Driver && GetConnected())
        throw System::EAssertionFailed(QStringLiteral("Assertion failure"));
    FSQLite3Driver = Value;
}

void TDLSQLiteDatabase::SetFileName(const QString &Value)
{
    if (GetConnected())
        throw CreateError(QCoreApplication::translate("Stelvane", "Cannot change FileName while connected"), false);
    FFileName = Value;
}

void TDLSQLiteDatabase::SetStringOptions(TStringOptions Value)
{
    // An empty set of options is replaced by soUseMemo, so the setter never leaves the options
    // empty.
    FStringOptions = Value ? Value : TStringOptions(soUseMemo);
}

void TDLSQLiteDatabase::SetTypeMappings(const DbCommon::TDLTypeMappings &Value)
{
    FTypeMappings.Assign(Value);
}

void TDLSQLiteDatabase::SetOpenReadOnly(bool Value)
{
    // The access mode is fixed by the flags OpenDatabase passes, so a change on an open connection
    // would have no effect on it.
    if (GetConnected())
        throw System::Exception(QCoreApplication::translate("Stelvane", "Cannot set ReadOnly while connected"));
    FOpenReadOnly = Value;
}

// --- Opening ---------------------------------------------------------------------------

namespace {

// Steps of SQLite's virtual machine between two progress callbacks: fewer let a statement be
// stopped sooner but cost more calls.
constexpr int ProgressSteps{100};
// How long SQLite keeps retrying on a lock held by another connection before the statement fails
// as busy.
constexpr int BusyTimeoutMs = 3000;
// Opening a handle does not yet read the file. This query makes SQLite load the schema, so a wrong
// key or a foreign file shows up at once, and the limit keeps it from returning rows.
const char *const TestReadSQL = "select name from sqlite_master limit 0, 0";

bool IsMemoryName(const QString &FileName)
{
    return FileName.compare(QStringLiteral(":memory:"), Qt::CaseInsensitive) == 0;
}

QString ShortFileName(const QString &FileName)
{
    return QFileInfo(FileName).fileName();
}

bool IsNotADatabase(const ESQLiteException &E)
{
    return E.GetParam(QStringLiteral("ErrorCode")) == QString::number(SQLiteNotADB);
}

QString KeyFormatName(TKeyFormat Format)
{
    switch (Format) {
    case TKeyFormat::Current: return QStringLiteral("the current format");
    case TKeyFormat::SQLCipher1: return QStringLiteral("SQLCipher 1 format");
    case TKeyFormat::SQLCipher2: return QStringLiteral("SQLCipher 2 format");
    case TKeyFormat::SQLCipher3: return QStringLiteral("SQLCipher 3 format");
    }
    return {};
}

// The formats a recorded key is tried in: the one that opened the file last, then the
// current one, then the older ones, newest first.
QList<TKeyFormat> KeyFormatsToTry(TKeyFormat Recorded)
{
    // For a recorded SQLCipher3 the order is SQLCipher3, Current, SQLCipher2, SQLCipher1. The
    // recorded format must stay at index 0, because OpenWithOlderKeyFormat skips that entry as
    // already tried.
    QList<TKeyFormat> formats{Recorded};
    for (TKeyFormat format : {TKeyFormat::Current, TKeyFormat::SQLCipher3, TKeyFormat::SQLCipher2,
                              TKeyFormat::SQLCipher1})
        if (format != Recorded)
            formats.append(format);
    return formats;
}

} // namespace

void TDLSQLiteDatabase::DoConnect()
{
    if (IsLoading() || GetConnected())
        return;
    System::TLogging::Log(QStringLiteral("connect ") + ShortFileName(FFileName)
                          + (FOpenReadOnly ? QStringLiteral(" (read-only)") : QString()));
    FCorruptedFile = false;
    try {
        ClearSavepoints();
        if (!FSQLite3Driver || !FSQLite3Driver->sqlite3drv_driver_present())
            throw CreateError(QCoreApplication::translate("Stelvane", "SQLite Library not loaded"), true);
        // Without the create flag SQLite refuses a missing file too, but its message does not name
        // the file.
        if (!IsMemoryName(FFileName) && !QFileInfo::exists(FFileName))
            throw CreateError(QCoreApplication::translate("Stelvane", "File %1 does not exist").arg(FFileName), true);
        OpenDatabase(false);
        InstallCollationHandler();
    } catch (...) {
        // Must be called inside the handler, since FailConnect rethrows the current exception to
        // look at it. The throw after it then passes the original on to the caller.
        FailConnect();
        throw;
    }
    // OpenDatabase has reset FOpening by now, so the CheckForChanges in there is no longer held
    // back.
    NoteConnectedState();
}

void TDLSQLiteDatabase::FailConnect()
{
    FCorruptedFile = true;
    QString message;
    // The bare throw raises the exception the caller is handling, only to sort it by type for the
    // log. With no exception being handled it would end the program.
    try {
        throw;
    } catch (const System::Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    System::TLogging::Log(QStringLiteral("connect failed: ") + message);
    if (GetConnected())
        DoDisconnect();
}

void TDLSQLiteDatabase::InstallCollationHandler()
{
    // The context is handed over as a QObject pointer because the callback casts the void pointer
    // back to just that type; the address of the derived object need not be the same.
    FSQLite3Driver->sqlite3_collation_needed(FDB.load(), static_cast<QObject *>(this),
                                             &TDLSQLiteDatabase::CollationNeeded);
}

void TDLSQLiteDatabase::NoteConnectedState()
{
    if (!GetConnected())
        return;
    RefreshDatabaseList();
    CheckForChanges();
    // The committed figures are read after CheckForChanges, whose listeners may already have run
    // statements of their own.
    FCommittedChanges = GetTotalChanges();
    FCommittedSchemaVersion = ReadSchemaVersions();
}

void TDLSQLiteDatabase::OpenDatabase(bool Create)
{
    // Holds CheckForChanges back while the connection is half set up. The small struct resets the
    // flag on every way out, exceptions included.
    FOpening = true;
    struct TOpeningEnds
    {
        bool &Opening;
        ~TOpeningEnds() { Opening = false; }
    } openingEnds{FOpening};

    // Create wins over FOpenReadOnly: a new database has to be written to, so it is opened for
    // writing in either case.
    int flags = Create ? SQLiteOpenReadWrite | SQLiteOpenCreate
                       : (FOpenReadOnly ? SQLiteOpenReadOnly : SQLiteOpenReadWrite);
    // In this mode SQLite serializes calls on the handle itself, so threads may share it.
    flags |= SQLiteOpenFullMutex;
    OpenHandle(flags);

    const QByteArray key = GetEncryptionKeys(QStringLiteral("main"));
    const TKeyFormat recorded = key.isEmpty() ? TKeyFormat::Current
                                              : GetEncryptionKeyFormat(QStringLiteral("main"));
    // The key has to be in place before the first statement that reads the file, which is the
    // probe below.
    ApplyMainKey(key, recorded);
    // SQLite takes a file of zero bytes for a new database, so the probe would not fail on it; the
    // log is the one trace of it.
    if (!Create && !IsMemoryName(FFileName) && QFileInfo(FFileName).isFile()
        && QFileInfo(FFileName).size() == 0)
        System::TLogging::Log(QStringLiteral("connect ") + ShortFileName(FFileName)
                              + QStringLiteral(": the file is empty: it opens as a new, empty "
                                               "database"));
    try {
        // The probe is the connection's own, no statement the user ran: its failure says
        // what SQLite found, without the probe's text.
        CheckResult(FSQLite3Driver->sqlite3_exec(FDB.load(), TestReadSQL, nullptr, nullptr, nullptr),
                    QString());
    } catch (ESQLiteException &e) {
        // Only this code can mean a key in the wrong format. Other errors, such as a locked file,
        // go on unchanged.
        if (!IsNotADatabase(e))
            throw;
        // The older formats are tried only for an existing file with a key. If one of them fits,
        // the handler ends normally and the opening goes on with the handle that the retry left.
        if (Create || key.isEmpty() || !OpenWithOlderKeyFormat(flags, key, recorded)) {
            // The exception is caught by reference, so the bare throw below passes on the same
            // object with the flag and the message changed here.
            e.SetIsFatal(true);
            if (!key.isEmpty())
                e.SetMessage(QStringLiteral("File is encrypted or not a SQLite3 database or "
                                            "encryption key does not match"));
            else if (GetSQLiteFileVersion(FFileName) == 2)
                e.SetMessage(QCoreApplication::translate("Stelvane", "Database version is not supported"));
            throw;
        }
    }
    // Loaded only now, because the retry with older key formats may have replaced the handle.
    TSQLiteDB db = FDB.load();
    FSQLite3Driver->sqlite3_progress_handler(db, ProgressSteps, &TDLSQLiteDatabase::ProgressCallback,
                                             static_cast<QObject *>(this));
    if (FSQLite3Driver->sqlite3drv_supports_profile())
        FSQLite3Driver->sqlite3_profile(db, &TDLSQLiteDatabase::ProfileCallback,
                                        static_cast<QObject *>(this));
    FSQLite3Driver->sqlite3_busy_timeout(db, BusyTimeoutMs);
    // Columns of a result are then named without their table.
    Execute(QStringLiteral("pragma full_column_names = 0"));
    // SQLite keeps this setting per connection and not in the file, so it has to be made at each
    // opening.
    Execute(QStringLiteral("pragma foreign_keys = ON"));
    // SetLoadExtensionEnabled does nothing when the value is unchanged. A true left from an
    // earlier connection would leave the new handle without extension loading.
    FLoadExtensionEnabled = false;
    SetLoadExtensionEnabled(true);
    if (GetConnected()) {
        try {
            // Outside a transaction a savepoint starts one, and the plain rollback ends both, so
            // nothing is left behind. A library that does not know savepoints fails on the first
            // statement.
            Execute(QStringLiteral("savepoint test"));
            Execute(QStringLiteral("rollback"));
        } catch (const System::Exception &) {
            throw CreateError(QCoreApplication::translate("Stelvane", "SQLite versions prior to 3.6.8 are not supported"),
                              true);
        }
    }
    // What was cached may describe the file that was open before.
    FDDLCache.clear();
    ForgetSchemaAnswers();
}

void TDLSQLiteDatabase::OpenHandle(int Flags)
{
    sqlite3 *db = nullptr;
    int code = 0;
    {
        // Not while the automatic extensions are being changed: a connection opened
        // then would run the wrong ones.
        const TDriverLock lock;
        code = FSQLite3Driver->sqlite3_open_v2(SQLiteFileName(FFileName).toUtf8().constData(), &db, Flags,
                                               nullptr);
    }
    // SQLite hands out a handle even when the open fails; it carries the message and
    // must be closed by the disconnect that follows the failure.
    FDB.store(db);
    CheckResult(code, QString());
    int value = 0;
    // The result is not checked: a library that does not know this option goes on without it.
    FSQLite3Driver->sqlite3_db_config(db, SQLiteDBConfigDefensive, 1, &value);
    FDefensiveSuspended = false;
    FSupportsTableList = -1;
}

void TDLSQLiteDatabase::CloseHandle()
{
    // sqlite3_close refuses a handle with statements prepared, and sqlite3_close_v2
    // would leave it open until they go.
    if (FDB.load()) {
        // Done before the lock is taken and while the handle is still stored.
        FinalizeSchemaVersionProbes();
        FinalizeKeptQuestions();
    }
    // Interrupt takes the same lock, so it sees either a handle that is still open or none. The
    // exchange also makes a second call harmless: it finds null and returns.
    std::lock_guard lock(FHandleLock);
    TSQLiteDB db = FDB.exchange(nullptr);
    if (!db)
        return;
    // A library that lacks this function leaves the pointer null, and the plain close serves
    // instead.
    if (FSQLite3Driver->sqlite3_close_v2)
        FSQLite3Driver->sqlite3_close_v2(db);
    else
        FSQLite3Driver->sqlite3_close(db);
}

void TDLSQLiteDatabase::ApplyMainKey(const QByteArray &Key, TKeyFormat Format)
{
    // No key means a plain file, which also opens with a library that has no encryption.
    if (Key.isEmpty())
        return;
    if (!FSQLite3Driver->sqlite3_key && !FSQLite3Driver->sqlite3_key_v2)
        throw CreateError(QCoreApplication::translate("Stelvane", "SQLite library does not support encryption."), true);
    if (Format != TKeyFormat::Current) {
        Execute(QStringLiteral("pragma cipher = 'sqlcipher'"));
        Execute(QStringLiteral("pragma legacy = %1").arg(int(Format)));
    }
    // The length is passed along with the key, so a key may contain zero bytes.
    if (FSQLite3Driver->sqlite3_key)
        CheckResult(FSQLite3Driver->sqlite3_key(FDB.load(), Key.constData(), int(Key.size())),
                    QString());
    else
        CheckResult(FSQLite3Driver->sqlite3_key_v2(FDB.load(), "main", Key.constData(),
                                                   int(Key.size())),
                    QString());
}

bool TDLSQLiteDatabase::SupportsOlderKeyFormats() const
{
    void *library = FSQLite3Driver->DLLHandle();
    return library && dlsym(library, "sqlite3mc_version");
}

bool TDLSQLiteDatabase::OpenWithOlderKeyFormat(int Flags, const QByteArray &Key,
                                               TKeyFormat Tried)
{
    if (!SupportsOlderKeyFormats())
        return false;
    const QList<TKeyFormat> formats = KeyFormatsToTry(Tried);
    // Starts at 1, since the caller's probe has already failed with the format at index 0.
    for (qsizetype i = 1; i < formats.size(); ++i) {
        // A format is chosen before the key, on a handle that has read nothing yet.
        CloseHandle();
        OpenHandle(Flags);
        ApplyMainKey(Key, formats.at(i));
        try {
            CheckResult(
                FSQLite3Driver->sqlite3_exec(FDB.load(), TestReadSQL, nullptr, nullptr, nullptr),
                QString());
        } catch (const ESQLiteException &e) {
            // Not a database means the wrong format here, so the next one gets its turn; any other
            // error ends the search.
            if (IsNotADatabase(e))
                continue;
            throw;
        }
        // Recorded so that the next opening tries this format first.
        SetEncryptionKeyFormat(QStringLiteral("main"), formats.at(i));
        System::TLogging::Log(QStringLiteral("connect ") + ShortFileName(FFileName)
                              + QStringLiteral(": key applied in ")
                              + KeyFormatName(formats.at(i)));
        return true;
    }
    // The handle of the last attempt is still open here; the caller rethrows, and the disconnect
    // after the failure closes it.
    return false;
}

// --- Callbacks of SQLite ---------------------------------------------------------------

int TDLSQLiteDatabase::ProgressCallback(void *Context)
{
    // Called every 100 steps of the engine: the meta-object's cast is the cheap one.
    auto *database = qobject_cast<TDLSQLiteDatabase *>(static_cast<QObject *>(Context));
    if (!database)
        return 0;
    bool continueRunning = true;
    // No exception may cross SQLite's frames: a handler that fails stops the statement.
    try {
        database->DoOnProgress(continueRunning);
    } catch (...) {
        return 1;
    }
    // SQLite reads the answer the other way round: zero goes on, anything else interrupts the
    // statement.
    return continueRunning ? 0 : 1;
}

void TDLSQLiteDatabase::DoOnProgress(bool &Continue)
{
    if (FOnProgress.IsAssigned())
        FOnProgress(this, Continue);
}

namespace {

QString CollationText(int Length, const void *Text)
{
    // SQLite gives the length in bytes and no closing zero: three plain letters arrive as 6 and
    // make 3 UTF-16 units. The cast needs aligned text, which the registration in CollationNeeded
    // asks for.
    return QString::fromUtf16(static_cast<const char16_t *>(Text), Length / 2);
}

// Collators are not safe to share between threads, and worker connections sort too.
QCollator &DatabaseCollator(Qt::CaseSensitivity Sensitivity)
{
    // Built on the first use in each thread with the default locale of that moment; a later change
    // of the default does not reach it.
    thread_local QCollator ignoringCase = [] {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return collator;
    }();
    thread_local QCollator respectingCase = [] {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        return collator;
    }();
    return Sensitivity == Qt::CaseSensitive ? respectingCase : ignoringCase;
}

int CompareIgnoringCase(void *, int Length1, const void *Text1, int Length2, const void *Text2)
{
    return DatabaseCollator(Qt::CaseInsensitive)
        .compare(CollationText(Length1, Text1), CollationText(Length2, Text2));
}

int CompareRespectingCase(void *, int Length1, const void *Text1, int Length2, const void *Text2)
{
    return DatabaseCollator(Qt::CaseSensitive)
        .compare(CollationText(Length1, Text1), CollationText(Length2, Text2));
}

int CompareNumericStrings(void *, int Length1, const void *Text1, int Length2, const void *Text2)
{
    const QString left = CollationText(Length1, Text1);
    const QString right = CollationText(Length2, Text2);
    double leftNumber = 0;
    double rightNumber = 0;
    const System::TFormatSettings &settings = System::TFormatSettings::User();
    // Two numbers compare by value, so "9" comes before "10"; otherwise both are compared as text.
    // "1" and "01" count as equal, which also holds for a unique index or a DISTINCT under this
    // collation.
    if (System::TryStrToFloat(left, leftNumber, settings)
        && System::TryStrToFloat(right, rightNumber, settings))
        return leftNumber < rightNumber ? -1 : (leftNumber > rightNumber ? 1 : 0);
    return DatabaseCollator(Qt::CaseInsensitive).compare(left, right);
}

} // namespace

void TDLSQLiteDatabase::CollationNeeded(void *Context, sqlite3 *DB, int, const char *Name)
{
    auto *database = dynamic_cast<TDLSQLiteDatabase *>(static_cast<QObject *>(Context));
    // Returning without registering anything makes SQLite fail the statement with its own message
    // about the missing collation.
    if (!database || !database->FAutoInstallGenericCollations || !Name)
        return;
    const QString name = QString::fromUtf8(Name);
    // The default for a name not listed below, so that a file with collations of another program
    // can still be sorted, though by this order and not by the other program's.
    int (*compare)(void *, int, const void *, int, const void *) = &CompareIgnoringCase;
    if (name.compare(QStringLiteral("NUMERICSTRING"), Qt::CaseInsensitive) == 0)
        compare = &CompareNumericStrings;
    else if (name.compare(QStringLiteral("IUNICODE"), Qt::CaseInsensitive) == 0)
        compare = &CompareRespectingCase;
    database->FSQLite3Driver->sqlite3_create_collation(DB, Name, SQLiteUTF16Aligned, Context,
                                                       compare);
}

// --- Closing ---------------------------------------------------------------------------

void TDLSQLiteDatabase::DoDisconnect()
{
    System::TLogging::Log(QStringLiteral("disconnect ") + ShortFileName(FFileName));
    if (GetInTransaction()) {
        // Closing must not fail for SQLite's sake; closing the handle ends the
        // transaction anyway.
        try {
            Rollback();
        } catch (...) {
        }
    }
    if (TSQLiteDB db = FDB.load()) {
        // The callbacks go first, so that nothing done during the closing calls back into this
        // object.
        if (FSQLite3Driver->sqlite3drv_supports_profile())
            FSQLite3Driver->sqlite3_profile(db, nullptr, nullptr);
        FSQLite3Driver->sqlite3_progress_handler(db, ProgressSteps, nullptr, nullptr);
        // Statements have to be finalized before the handle can really close. Finalizing can
        // report the error of an earlier run, which must not keep the others from their turn.
        for (TSQLiteSQLHandle *handle : std::as_const(FSQLHandles)) {
            try {
                handle->Finalize();
            } catch (...) {
            }
        }
        CloseHandle();
    }
    ClearSavepoints();
    // The next file may have another encoding; GetEncoding then asks again.
    FEncoding.reset();
    RefreshDatabaseList();
}

// --- Creating --------------------------------------------------------------------------

void TDLSQLiteDatabase::CreateDatabase(int AutoVacuum, int PageSize, const QString &Encoding,
                                       const QByteArray &EncryptionKey)
{
    // Stored before the opening because OpenDatabase fetches the key from there.
    SetEncryptionKeys(QStringLiteral("main"), EncryptionKey);
    if (GetConnected())
        throw CreateError(QCoreApplication::translate("Stelvane", "Already connected"), true);
    try {
        if (!FSQLite3Driver || !FSQLite3Driver->sqlite3drv_driver_present())
            throw CreateError(QCoreApplication::translate("Stelvane", "SQLite Library not loaded"), true);
        // The create flag alone would quietly open an existing file, and the settings below would
        // then go to that one.
        if (!IsMemoryName(FFileName) && QFileInfo::exists(FFileName))
            throw CreateError(QCoreApplication::translate("Stelvane", "File %1 already exists").arg(FFileName), true);
        OpenDatabase(true);
        // Setting auto_vacuum writes the first page, which fixes the page size and the
        // encoding; they go first.
        FDatabaseParams->SetPageSize(PageSize);
        FDatabaseParams->SetEncoding(Encoding);
        FDatabaseParams->SetAutoVacuum(AutoVacuum);
        // A created file is used like an opened one: it sorts by the generic
        // collations and notes its change state.
        InstallCollationHandler();
    } catch (...) {
        // Closes what was opened and works without a handle too. A file already created is not
        // deleted.
        DoDisconnect();
        throw;
    }
    NoteConnectedState();
}

// --- Running SQL -----------------------------------------------------------------------

void TDLSQLiteDatabase::Execute(const QString &SQL)
{
    Execute(SQL, System::TParams());
}

void TDLSQLiteDatabase::Execute(const QString &SQL, const System::TParams &Params)
{
    CheckConnected();
    // SQLite refuses to drop or detach what a running statement still reads, so open cursors are
    // released first. The kind is asked once, for the text as a whole.
    switch (TSQLiteParser::GetStatementKind(SQL).MainSQLCommand) {
    case scDetach:
    case scDropIndex:
    case scDropTable:
    case scDropTrigger:
    case scDropView: ReleaseCursors(); break;
    default: break;
    }
    BeginHold();
    struct THoldEnds
    {
        TDLSQLiteDatabase &Database;
        ~THoldEnds() { Database.EndHold(); }
    } holdEnds{*this};
    // Declared after the hold, so it is destroyed before it: the statement is gone by the time
    // EndHold runs, also after an exception.
    TSQLiteSQLHandle handle(SQL, this);
    // A text may hold several statements. Each is prepared only after the one before has run, so
    // it can use a table that one created, and the parameters are bound anew each time.
    while (!handle.Complete()) {
        Prepare(handle);
        if (Params.Count() > 0)
            BindParams(&handle, Params);
        ExecuteNext(handle);
    }
}

void TDLSQLiteDatabase::Execute(const QString &SQL, const QList<System::Variant> &Values)
{
    using namespace System;
    // The whole list is converted before anything runs, so a refused value leaves the database as
    // it was. Byte arrays and GUIDs are among the refused types; a caller that has them must build
    // TParams.
    TParams params;
    for (const Variant &value : Values) {
        TFieldType type = ftUnknown;
        switch (value.Type()) {
        case varShortInt:
        case varByte:
        case varSmallint:
        case varWord:
        case varInteger:
        case varLongWord:
        case varInt64:
        case varUInt64: type = ftLargeint; break;
        case varBoolean: type = ftBoolean; break;
        case varString: type = ftWideString; break;
        case varSingle:
        case varDouble: type = ftFloat; break;
        case varCurrency: type = ftCurrency; break;
        default:
            // Binding it as NULL would write a value nobody gave.
            throw CreateError(QCoreApplication::translate("Stelvane", "Unsupported value type in Execute"), false);
        }
        TParam *param = params.AddParam();
        param->SetDataType(type);
        param->SetValue(value);
    }
    Execute(SQL, params);
}

// --- Change notification ---------------------------------------------------------------

void TDLSQLiteDatabase::CheckForChanges()
{
    if (FOpening || FChangeLockCount > 0 || !GetConnected())
        return;
    const QString schemaVersion = ReadSchemaVersions();
    const QString dataVersion = GetDataVersion();
    const qint64 totalChanges = GetTotalChanges();
    // The cached answers about the schema go before the listeners run, so that these do not read
    // outdated ones.
    if (schemaVersion != FSchemaVersion) {
        FDDLCache.clear();
        ForgetSchemaAnswers();
    }
    if (schemaVersion == FSchemaVersion && dataVersion == FDataVersion
        && totalChanges == FTotalChanges)
        return;
    // Noted before the call: a listener that comes back to CheckForChanges finds no difference and
    // does not start another round. DoChange stays last, since a listener may delete this object.
    FSchemaVersion = schemaVersion;
    FDataVersion = dataVersion;
    FTotalChanges = totalChanges;
    DoChange();
}

void TDLSQLiteDatabase::DisableChangeNotifications()
{
    ++FChangeLockCount;
}

void TDLSQLiteDatabase::EnableChangeNotifications()
{
    // The calls nest and must be paired. Only the outermost one checks, so many changes made in
    // between give a single notification.
    if (--FChangeLockCount == 0)
        CheckForChanges();
}

void TDLSQLiteDatabase::DoChange()
{
    // The handler may delete the database; the guarded pointer turns null then, and the signal is
    // not sent from a dead object.
    const QPointer<TDLSQLiteDatabase> self(this);
    FOnChange(this);
    if (self)
        emit ChangesNoted();
}

// --- Statement hooks -------------------------------------------------------------------

void TDLSQLiteDatabase::CheckConnected()
{
    if (!GetConnected())
        throw CreateError(QCoreApplication::translate("Stelvane", "Database not connected."), false);
}

void TDLSQLiteDatabase::DoLoadExtension()
{
    FOnLoadExtension(this);
}

// --- Small questions -------------------------------------------------------------------

void TDLSQLiteDatabase::Interrupt()
{
    // The lock keeps the handle from being closed under the call.
    std::lock_guard lock(FHandleLock);
    if (TSQLiteDB db = FDB.load())
        FSQLite3Driver->sqlite3_interrupt(db);
}

qint64 TDLSQLiteDatabase::GetChanges() const
{
    TSQLiteDB db = FDB.load();
    // Without a connection the answer is 0, the same as for a statement that changed nothing.
    return db ? FSQLite3Driver->sqlite3drv_changes(db) : 0;
}

qint64 TDLSQLiteDatabase::GetLastInsertRowID() const
{
    TSQLiteDB db = FDB.load();
    return db ? FSQLite3Driver->sqlite3_last_insert_rowid(db) : 0;
}

QString TDLSQLiteDatabase::FormatFieldsList(const QString &Value)
{
    QStringList names;
    // The position counts from 1 and is moved on by ExtractListItem, which is what ends the loop.
    // "a;b" gives two quoted names with a comma and a blank between them.
    qsizetype position = 1;
    while (position <= Value.size())
        names.append(Data::QuoteIdentifierAlways(Data::ExtractListItem(Value, position, u';')));
    return names.join(QStringLiteral(", "));
}

int TDLSQLiteDatabase::GetSQLiteFileVersion(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The start of the file is enough, as both formats name themselves there. An encrypted or
    // empty file matches neither and gives 0, just like one that cannot be opened.
    const QByteArray head = file.read(50);
    if (head.startsWith("SQLite format 3"))
        return 3;
    if (head.contains("SQLite 2"))
        return 2;
    return 0;
}

System::TEncoding TDLSQLiteDatabase::GetEncoding()
{
    constexpr int UTF8CodePage = 65001;
    constexpr int UTF16LECodePage = 1200;
    constexpr int UTF16BECodePage = 1201;
    // Asked once per connection and kept until the disconnect. "UTF-16" without a byte order
    // counts as little-endian, and an unknown name as UTF-8.
    if (!FEncoding && GetConnected()) {
        const QString name = FDatabaseParams->Encoding();
        int codePage = UTF8CodePage;
        if (name.compare(QStringLiteral("UTF-16be"), Qt::CaseInsensitive) == 0)
            codePage = UTF16BECodePage;
        else if (name.compare(QStringLiteral("UTF-16"), Qt::CaseInsensitive) == 0
                 || name.compare(QStringLiteral("UTF-16le"), Qt::CaseInsensitive) == 0)
            codePage = UTF16LECodePage;
        FEncoding = System::TEncoding::GetEncoding(codePage);
    }
    // The UTF-8 given without a connection is not kept, so the first call after connecting still
    // asks the database.
    return FEncoding ? *FEncoding : System::TEncoding::UTF8();
}

void TDLSQLiteDatabase::SetLoadExtensionEnabled(bool Value)
{
    TSQLiteDB db = FDB.load();
    if (!db || Value == FLoadExtensionEnabled)
        return;
    // A library built without extension loading is no error: the flag just stays false.
    if (!FSQLite3Driver->sqlite3_enable_load_extension) {
        FLoadExtensionEnabled = false;
        return;
    }
    FLoadExtensionEnabled = Value;
    CheckResult(FSQLite3Driver->sqlite3_enable_load_extension(db, Value ? 1 : 0), QString());
}

} // namespace Jorv::SQLite3
