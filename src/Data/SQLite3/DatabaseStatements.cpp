// Statement handles, and preparing and stepping their statements one at a time.
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/ScriptSplitter.h"

namespace Jorv::SQLite3 {

namespace {

// Up to this length a text is split faster than it is found in the split cache.
constexpr qsizetype StatementsUncachedSplitLength = 1024;

// A handle of another kind raises here, before any code reaches into members it does not have.
TSQLiteSQLHandle &SQLiteHandleOf(TSQLHandle &SQLHandle)
{
    auto *handle = dynamic_cast<TSQLiteSQLHandle *>(&SQLHandle);
    if (!handle)
        throw System::EInvalidCast();
    return *handle;
}

// Finalizes the statement when the scope ends, however it ends.
class TStatementGuard
{
public:
    // Holds a reference to the caller's pointer, so the guard can stand before the prepare while
    // the pointer is still null. At the end of the scope it finalizes whatever the prepare has put
    // there.
    TStatementGuard(TSQLite3Driver &Driver, sqlite3_stmt *&Stmt)
        : FDriver(Driver)
        , FStmt(Stmt)
    {}
    ~TStatementGuard()
    {
        if (FStmt)
            FDriver.sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
    TStatementGuard(const TStatementGuard &) = delete;
    TStatementGuard &operator=(const TStatementGuard &) = delete;

private:
    TSQLite3Driver &FDriver;
    sqlite3_stmt *&FStmt;
};

QString ColumnText(TSQLite3Driver &Driver, sqlite3_stmt *Stmt, int Column)
{
    const auto *text = static_cast<const char16_t *>(Driver.sqlite3_column_text16(Stmt, Column));
    if (!text)
        return {};
    // The byte count is asked after the text, because fetching the text as UTF-16 is what fixes
    // that count. Ten bytes make five code units; with an explicit length, a zero character inside
    // the value does not cut it short. SQL NULL was returned above as a null string.
    return QString::fromUtf16(text, Driver.sqlite3_column_bytes16(Stmt, Column) / 2);
}

} // namespace

// --- The statement handle --------------------------------------------------------------

TSQLiteSQLHandle::TSQLiteSQLHandle(const QString &SQL, TDLSQLiteDatabase *Database)
    : FDatabase(Database)
{
    // A script runs its statements one by one: each is split once and not again.
    if (SQL.size() <= StatementsUncachedSplitLength)
        SplitSQLScriptUncached(SQL, FItems);
    else
        SplitSQLScript(SQL, FItems);
    // The database keeps a plain pointer to the handle, which the destructor has to take out again
    // or it would dangle.
    if (FDatabase)
        FDatabase->FSQLHandles.append(this);
}

TSQLiteSQLHandle::~TSQLiteSQLHandle()
{
    Finalize();
    if (FDatabase)
        FDatabase->DetachSQLHandle(this);
}

bool TSQLiteSQLHandle::Complete() const
{
    // True once no statement is left to prepare. With two statements that is after the second
    // Prepare, before the second one has been stepped.
    return FNext >= FItems.size();
}

QString TSQLiteSQLHandle::CurrentStatement() const
{
    if (FCurrent >= 0 && FCurrent < FItems.size())
        return FItems.at(FCurrent);
    return {};
}

void TSQLiteSQLHandle::Reset()
{
    // Rewinds the statement without giving it up. The record counter goes back to 0 even when
    // there is no live statement.
    if (FSQLHandle && FDatabase && FDatabase->GetConnected())
        FDatabase->SQLite3Driver()->sqlite3_reset(FSQLHandle);
    FLastSteppedRecNo = 0;
}

void TSQLiteSQLHandle::Finalize()
{
    if (!FSQLHandle || !FDatabase || !FDatabase->GetConnected())
        return;
    FDatabase->SQLite3Driver()->sqlite3_finalize(FSQLHandle);
    FSQLHandle = nullptr;
}

void TDLSQLiteDatabase::DetachSQLHandle(TSQLiteSQLHandle *Handle)
{
    FSQLHandles.removeAll(Handle);
}

// --- Preparing and stepping ------------------------------------------------------------

std::unique_ptr<TSQLHandle> TDLSQLiteDatabase::CreateSQLHandle(const QString &SQL)
{
    return std::make_unique<TSQLiteSQLHandle>(SQL, this);
}

int TDLSQLiteDatabase::PrepareStatement(const QString &SQL, sqlite3_stmt *&Stmt)
{
    CheckConnected();
    // Cleared first, so that a caller's guard finds null, not a stale pointer, if a step before
    // the prepare raises.
    Stmt = nullptr;
    FBoundAttachKey.reset();
    // SQLite applies a key pragma while it prepares it.
    RefuseKeyOfPlainSchema(SQL);
    SuspendDefensiveMode(SQL);
    // The events may be logged or shown; only SQLite sees the keys.
    const QString masked = MaskEncryptionKeys(SQL);
    DoBeforePrepare(masked);
    // A length of -1 reads up to the closing zero. No tail is asked for, so SQLite compiles only
    // the first statement of the text; that is why a handle splits its script beforehand.
    const int code = FSQLite3Driver->sqlite3_prepare16_v2(FDB.load(), SQL.utf16(), -1, &Stmt,
                                                          nullptr);
    // The error details are read before DoAfterPrepare, since a handler that uses the connection
    // could replace them. The offset is -1 after a success.
    FLastErrorByteOffset = code != SQLiteOk
                               ? FSQLite3Driver->sqlite3drv_get_error_byte_offset(FDB.load())
                               : -1;
    FLastPrepareErrorMessage.clear();
    if (code != SQLiteOk && FAfterPrepare.IsAssigned())
        FLastPrepareErrorMessage = MaskEncryptionKeysInMessage(
            FSQLite3Driver->sqlite3drv_get_error_msg(FDB.load(), code), SQL);
    DoAfterPrepare(masked, code);
    return code;
}

int TDLSQLiteDatabase::PrepareChecked(const QString &SQL, sqlite3_stmt *&Stmt)
{
    return CheckResult(PrepareStatement(SQL, Stmt), SQL);
}

void TDLSQLiteDatabase::Prepare(TSQLHandle &SQLHandle)
{
    CheckConnected();
    TSQLiteSQLHandle &handle = SQLiteHandleOf(SQLHandle);
    // The old statement has to go first: PrepareStatement sets the pointer to null, and an open
    // statement would be lost.
    handle.Finalize();
    // FCurrent keeps the place of this statement while FNext moves on: the first Prepare of a
    // script that starts at 0 leaves them at 0 and 1, so CurrentStatement still gives the text
    // that was prepared.
    handle.FCurrent = handle.FNext;
    // A statement that fails to prepare is passed over, so that the next Prepare takes
    // the one after it.
    struct TAdvance
    {
        TSQLiteSQLHandle &Handle;
        ~TAdvance() { ++Handle.FNext; }
    } advance{handle};
    PrepareChecked(handle.CurrentStatement(), handle.FSQLHandle);
}

void TDLSQLiteDatabase::ExecuteNext(TSQLHandle &SQLHandle)
{
    CheckConnected();
    TSQLiteSQLHandle &handle = SQLiteHandleOf(SQLHandle);
    // Its destructor runs on every way out, raised errors included. Savepoints do not outlive
    // their transaction, so the list is emptied once none is open.
    struct TForgetSavepoints
    {
        TDLSQLiteDatabase &Database;
        ~TForgetSavepoints()
        {
            if (!Database.GetInTransaction())
                Database.ClearSavepoints();
        }
    } forgetSavepoints{*this};
    // SQLite makes no statement of an empty text or a mere comment, so there is nothing to step.
    if (!handle.FSQLHandle)
        return;
    const QString statement = handle.CurrentStatement();
    BeforeStatement(statement);
    const int code = FSQLite3Driver->sqlite3_step(handle.FSQLHandle);
    // Finalized before the code is checked, so the statement is closed on the error path too. It
    // was stepped once: of a query, no row after the first is computed.
    handle.Finalize();
    if (code != SQLiteRow && code != SQLiteDone)
        CheckResult(code, statement);
    StatementExecuted(statement);
}

QString TDLSQLiteDatabase::GetStringValue(const QString &SQL)
{
    if (!GetConnected())
        return {};
    sqlite3_stmt *stmt = nullptr;
    TStatementGuard guard(*FSQLite3Driver, stmt);
    PrepareChecked(SQL, stmt);
    if (!stmt)
        return {};
    // No row, a NULL and a missing connection all come back as a null string; callers cannot tell
    // them apart.
    if (CheckResult(FSQLite3Driver->sqlite3_step(stmt), SQL) != SQLiteRow)
        return {};
    return ColumnText(*FSQLite3Driver, stmt, 0);
}

void TDLSQLiteDatabase::ReadColumnValues(const QString &SQL, QStringList &List, int Column)
{
    CheckConnected();
    sqlite3_stmt *stmt = nullptr;
    TStatementGuard guard(*FSQLite3Driver, stmt);
    PrepareChecked(SQL, stmt);
    if (!stmt)
        return;
    // Values are appended to what the list holds. A NULL adds an empty entry, so one entry is
    // added per row.
    while (CheckResult(FSQLite3Driver->sqlite3_step(stmt), SQL) == SQLiteRow)
        List.append(ColumnText(*FSQLite3Driver, stmt, Column));
}

void TDLSQLiteDatabase::DoBeforePrepare(const QString &SQL)
{
    FBeforePrepare(this, SQL);
}

void TDLSQLiteDatabase::DoAfterPrepare(const QString &SQL, int ErrorCode)
{
    FAfterPrepare(this, SQL, ErrorCode);
}

} // namespace Jorv::SQLite3
