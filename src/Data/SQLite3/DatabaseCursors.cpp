// The connection's side of the statements that stay prepared between calls: the cursor
// holders (SQL datasets whose pager continues where its last window of rows ended), the
// holds that mark running work, and the idle release.
//
// An open statement keeps a read transaction and its locks, so a dataset the user left
// on screen would keep every other process from writing. Each window read is noted;
// a repeating main-thread task releases every statement once the last read is more
// than a second old and no dataset is reading, and a dataset that scrolls on simply
// prepares again.
#include "Data/SQLite3/Database.h"

#include "Data/SQLite3/DriverCodes.h"
#include "System/Platform/DateTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

namespace Jorv::SQLite3 {

namespace {

constexpr quint32 IdleReleaseIntervalMs{100};
constexpr auto IdleReleaseAge = std::chrono::seconds(1);

} // namespace

// --- Cursor holders --------------------------------------------------------------------

void TDLSQLiteDatabase::RegisterCursorHolder(IDLCursorHolder *AHolder)
{
    if (AHolder && !FDestroying && !FCursorHolders.contains(AHolder))
        FCursorHolders.append(AHolder);
}

void TDLSQLiteDatabase::UnregisterCursorHolder(IDLCursorHolder *AHolder)
{
    FCursorHolders.removeAll(AHolder);
}

// Downwards, with the bound checked at each step: a holder may unregister itself (or
// another) while it lets go.
void TDLSQLiteDatabase::ReleaseCursors()
{
    if (FDestroying)
        return;
    for (qsizetype i = FCursorHolders.size() - 1; i >= 0; --i)
        if (i < FCursorHolders.size())
            FCursorHolders.at(i)->ReleaseCursor();
}

bool TDLSQLiteDatabase::AnyCursorReading() const
{
    if (FDestroying)
        return false;
    for (IDLCursorHolder *holder : FCursorHolders)
        if (holder->IsReading())
            return true;
    return false;
}

bool TDLSQLiteDatabase::IsOwnStatement(sqlite3_stmt *AStatement) const
{
    if (!AStatement || FDestroying)
        return false;
    for (const TSQLiteSQLHandle *handle : FSQLHandles)
        if (handle->Handle() == AStatement)
            return true;
    for (const IDLCursorHolder *holder : FCursorHolders)
        if (holder->CursorStatement() == AStatement)
            return true;
    return false;
}

// --- Open statements -------------------------------------------------------------------

void TDLSQLiteDatabase::GetOpenStatements(QList<TOpenStatement> &List) const
{
    List.clear();
    TSQLiteDB db = FDB.load();
    if (!db || !FSQLite3Driver->sqlite3_next_stmt)
        return;
    for (sqlite3_stmt *stmt = FSQLite3Driver->sqlite3_next_stmt(db, nullptr); stmt;
         stmt = FSQLite3Driver->sqlite3_next_stmt(db, stmt)) {
        if (IsBookkeepingStatement(stmt))
            continue;
        const char *sql = FSQLite3Driver->sqlite3_sql ? FSQLite3Driver->sqlite3_sql(stmt) : nullptr;
        List.append({sql ? QString::fromUtf8(sql) : QString(), stmt});
    }
}

int TDLSQLiteDatabase::OpenStatementCount() const
{
    TSQLiteDB db = FDB.load();
    if (!db || !FSQLite3Driver->sqlite3_next_stmt)
        return 0;
    int count = 0;
    for (sqlite3_stmt *stmt = FSQLite3Driver->sqlite3_next_stmt(db, nullptr); stmt;
         stmt = FSQLite3Driver->sqlite3_next_stmt(db, stmt))
        if (!IsBookkeepingStatement(stmt))
            ++count;
    return count;
}

bool TDLSQLiteDatabase::StatementIsBusy(sqlite3_stmt *AStatement) const
{
    return AStatement && FSQLite3Driver && FSQLite3Driver->sqlite3_stmt_busy
           && FSQLite3Driver->sqlite3_stmt_busy(AStatement) != 0;
}

bool TDLSQLiteDatabase::Busy() const
{
    if (FHoldDepth.load() > 0)
        return true;
    TSQLiteDB db = FDB.load();
    if (!db)
        return false;
    if (FSQLite3Driver->sqlite3_txn_state)
        return FSQLite3Driver->sqlite3_txn_state(db, nullptr) != SQLiteTxnNone;
    if (GetInTransaction())
        return true;
    if (!FSQLite3Driver->sqlite3_next_stmt)
        return false;
    for (sqlite3_stmt *stmt = FSQLite3Driver->sqlite3_next_stmt(db, nullptr); stmt;
         stmt = FSQLite3Driver->sqlite3_next_stmt(db, stmt))
        if (StatementIsBusy(stmt))
            return true;
    return false;
}

// --- Holds and reads -------------------------------------------------------------------

namespace {
THoldBeginEvent &HoldBeginHookSlot()
{
    static THoldBeginEvent hook;
    return hook;
}
} // namespace

THoldBeginEvent TDLSQLiteDatabase::HoldBeginHook()
{
    return HoldBeginHookSlot();
}

void TDLSQLiteDatabase::SetHoldBeginHook(const THoldBeginEvent &Value)
{
    HoldBeginHookSlot() = Value;
}

void TDLSQLiteDatabase::BeginHold()
{
    if (FHoldDepth.fetch_add(1) != 0)
        return;
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    const THoldBeginEvent hook = HoldBeginHookSlot();
    hook(this);
}

void TDLSQLiteDatabase::EndHold()
{
    int depth = FHoldDepth.load();
    while (depth > 0 && !FHoldDepth.compare_exchange_weak(depth, depth - 1)) {
    }
}

System::TDateTime TDLSQLiteDatabase::GetLastLockTime() const
{
    if (FLastLockMSecs == 0)
        return 0;
    return System::LocalDateTime(QDateTime::fromMSecsSinceEpoch(FLastLockMSecs));
}

void TDLSQLiteDatabase::NoteRead()
{
    FLastLockMSecs = QDateTime::currentMSecsSinceEpoch();
    FLastReadTick = FIdleClock ? FIdleClock() : std::chrono::steady_clock::now();
    StartIdleRelease();
}

void TDLSQLiteDatabase::ResetHandles()
{
    for (TSQLiteSQLHandle *handle : std::as_const(FSQLHandles))
        handle->Reset();
    ReleaseCursors();
    FLastLockMSecs = 0;
    FLastReadTick.reset();
}

// --- The idle release ------------------------------------------------------------------

// The rounds run only from a read until the release that follows it, so that an idle
// connection does not wake the program ten times a second.
void TDLSQLiteDatabase::StartIdleRelease()
{
    if (FIdleReleaseArmed || !FAsync)
        return;
    FIdleReleaseArmed = true;
    // Bound to the connection as a QObject: a round that comes after the object is
    // gone does nothing and ends the repetition.
    FAsync->DoEvery(System::TThreadBoolMethod(this, &TDLSQLiteDatabase::IdleReleaseRound),
                    IdleReleaseIntervalMs, nullptr);
}

bool TDLSQLiteDatabase::IdleReleaseRound()
{
    if (IdleRelease() && (FLastReadTick || FHoldDepth.load() > 0))
        return true;
    FIdleReleaseArmed = false;
    return false;
}

bool TDLSQLiteDatabase::IdleRelease()
{
    if (FDestroying)
        return false;
    // A held connection is running work, maybe on another thread, whose statements
    // must not be reset under it (nor its last read looked at meanwhile).
    if (FHoldDepth.load() > 0 || !FLastReadTick)
        return true;
    const auto now = FIdleClock ? FIdleClock() : std::chrono::steady_clock::now();
    if (now - *FLastReadTick > IdleReleaseAge && !AnyCursorReading()) {
        // The round runs between other work on the main thread; nobody waits for
        // its failure, and the next read simply prepares again.
        try {
            ResetHandles();
        } catch (...) {
        }
    }
    return true;
}

void TDLSQLiteDatabase::SetIdleClock(TIdleClock Clock)
{
    FIdleClock = std::move(Clock);
}

} // namespace Jorv::SQLite3
