#pragma once

// Reading a result of an SQL text in windows of rows: the window, the pager base and
// the stepping pager. The keyset pager is in KeysetPager.h.

#include "Data/SQLite3/Database.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Method.h"
#include "System/Platform/Params.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace Jorv::SQLite3 {

class ECursorPager : public System::Exception
{
public:
    using Exception::Exception;
};

// How the last window was found.
enum TPagerRoute {
    prNone,
    prCacheHit,
    prStepForward,
    prRewindAndScan,
    prKeysetSeek,
    prKeysetLast,
    prKeysetAnchor,
    prKeysetRowExact,
    prKeysetRowNear,
};

// Counters since the pager was last opened.
struct TPagerStats
{
    qint32 Windows = 0;
    qint64 EngineSteps = 0;   // steps that produced a row
    qint64 RowsDiscarded = 0; // rows stepped over to reach a requested row
    qint32 StatementsPrepared = 0;
    qint32 Rewinds = 0; // statements thrown away and read again from their start
    qint32 CacheHits = 0;
    qint32 KeysetSeeks = 0;

    void Clear() { *this = TPagerStats(); }
};

class TCursorPager;

// (Sender, RowsRead, Cancel): a handler that sets Cancel stops the load.
using TCursorProgressEvent = System::TMethod<TCursorPager *, qint64, bool &>;
// (Sender, Stmt): the statement stands on a row; the sink reads it straight from there.
using TCursorRowSink = System::TMethod<TCursorPager *, sqlite3_stmt *>;

// One window of rows. The rows are stored as text only when the pager has no row sink;
// rows handed to a sink are only counted.
class TCursorWindow
{
public:
    qint64 Offset() const { return FOffset; }
    void SetOffset(qint64 Value) { FOffset = Value; }
    // Stored rows and rows handed to the sink.
    int Count() const { return int(FRows.size()) + FBumped; }
    int StoredCount() const { return int(FRows.size()); }

    // Drops the rows and the keys' validity; the offset and the key values stay.
    void Clear();
    void Add(const QStringList &Row) { FRows.append(Row); }
    void Bump() { ++FBumped; }
    void Reverse();
    // EArgumentOutOfRange for an index outside the stored rows.
    const QStringList &GetRow(int Index) const;
    // The stored row count, then the first and the last row: "2|a|1 .. |b|2".
    QString Signature() const;

    qint64 FirstKey() const { return FFirstKey; }
    qint64 LastKey() const { return FLastKey; }
    bool HasKeys() const { return FHasKeys; }
    void SetFirstKey(qint64 Value) { FFirstKey = Value; }
    void SetLastKey(qint64 Value) { FLastKey = Value; }
    void SetHasKeys(bool Value) { FHasKeys = Value; }

private:
    qint64 FOffset = -1; // -1 when not known
    QList<QStringList> FRows;
    int FBumped = 0;
    qint64 FFirstKey = 0;
    qint64 FLastKey = 0;
    bool FHasKeys = false;
};

// The base of the pagers. It is a QObject only so that the connection's progress event
// can be bound to it while a window loads.
class TCursorPager : public QObject
{
public:
    // ECursorPager "A pager needs a database" for a null connection.
    TCursorPager(TDLSQLiteDatabase *ADatabase, const QString &ASQL, int AWindowSize);
    ~TCursorPager() override;
    TCursorPager(const TCursorPager &) = delete;
    TCursorPager &operator=(const TCursorPager &) = delete;

    // ECursorPager "The database is not connected".
    void Open();
    void Close();
    void Cancel() { FCancelled = true; }
    virtual void Invalidate(bool AKeepFacts);

    // Rows in the window; ECursorPager "Negative offset" for AOffset < 0.
    int LoadWindow(qint64 AOffset);
    int LoadFirstWindow() { return LoadWindow(0); }
    virtual int LoadNextWindow();
    virtual int LoadPrevWindow();
    // Steps through the whole result, keeping the last window's rows as text.
    virtual int LoadLastWindow();

    virtual sqlite3_stmt *StatementHandle() const { return nullptr; }
    QString RouteDescription() const;
    virtual QString StrategyDescription() const { return DisplayName(); }
    virtual QString DisplayName() const = 0;

    TDLSQLiteDatabase *Database() const { return FDatabase; }
    System::TParams *Params() const { return FParams; }
    void SetParams(System::TParams *Value) { FParams = Value; }
    const QString &Statement() const { return FSQL; }
    int WindowSize() const { return FWindowSize; }
    int ProgressInterval() const { return FProgressInterval; }
    void SetProgressInterval(int Value) { FProgressInterval = Value; }
    TCursorProgressEvent OnProgress() const { return FOnProgress; }
    void SetOnProgress(const TCursorProgressEvent &Value) { FOnProgress = Value; }
    TCursorRowSink OnRow() const { return FOnRow; }
    void SetOnRow(const TCursorRowSink &Value) { FOnRow = Value; }
    const TPagerStats &Stats() const { return FStats; }
    const TCursorWindow &Rows() const { return FWindow; }
    TPagerRoute LastRoute() const { return FLastRoute; }
    bool Cancelled() const { return FCancelled; }
    qint64 EofRow() const { return FEofRow; }
    void SetEofRow(qint64 Value) { FEofRow = Value; }
    bool IsOpen() const { return FOpen; }

protected:
    virtual void DoOpen() {}
    virtual void DoClose() {}
    virtual int DoLoadWindow(qint64 AOffset) = 0;

    // Prepares SQL and binds Params to it; ECursorPager "Could not prepare: ...".
    sqlite3_stmt *PrepareCursor(const QString &SQL);
    void FinalizeCursor(sqlite3_stmt *&Stmt);
    QStringList ReadRowText(sqlite3_stmt *Stmt) const;
    // True on a row; false at the end or when cancelled; ECursorPager "Step failed: ...".
    bool StepCursor(sqlite3_stmt *Stmt, bool Discarding);
    void DeliverRow(sqlite3_stmt *Stmt, TCursorWindow &Window);
    // The pager's own progress handler stands in for the connection's while they nest.
    void BeginEngineProgress();
    void EndEngineProgress();
    void EngineProgress(QObject *Sender, bool &Continue);

    TSQLite3Driver &Driver() const { return *FDriver; }
    TSQLiteDB Handle() const { return FHandle; }
    TCursorWindow &Window() { return FWindow; }
    TPagerStats &MutableStats() { return FStats; }
    void SetLastRoute(TPagerRoute Value) { FLastRoute = Value; }
    void SetCancelled(bool Value) { FCancelled = Value; }
    int ColumnCount() const { return FColumnCount; }
    void SetColumnCount(int Value) { FColumnCount = Value; }
    bool HasRowSink() const { return FOnRow.IsAssigned(); }

private:
    // Puts the connection's handler back when the pager's own is still installed.
    void RestoreEngineProgress();

    TDLSQLiteDatabase *FDatabase; // Not owned.
    System::TParams *FParams = nullptr; // Not owned; null or empty for none.
    QString FSQL;
    int FWindowSize;
    int FProgressInterval{100};
    TCursorProgressEvent FOnProgress;
    TPagerStats FStats;
    TCursorWindow FWindow;
    TPagerRoute FLastRoute = prNone;
    bool FCancelled = false;
    qint64 FEofRow = -1; // rows of the result once the end was seen
    bool FOpen = false;
    TCursorRowSink FOnRow;
    TSQLite3Driver *FDriver = nullptr; // Not owned; taken at Open.
    TSQLiteDB FHandle = nullptr;       // Not owned; taken at Open.
    int FColumnCount = 0;
    TProgressEvent FSavedEngineProgress;
    int FEngineProgressDepth = 0;
    qint64 FRowsSinceProgress = 0; // rows handed to the sink since the load began
};

// Keeps one statement and steps it forward; a request that does not continue where
// the last one stopped starts the statement again.
class TSteppingCursorPager : public TCursorPager
{
public:
    using TCursorPager::TCursorPager;
    ~TSteppingCursorPager() override;

    QString DisplayName() const override;
    QString StrategyDescription() const override;
    void Invalidate(bool AKeepFacts) override;
    sqlite3_stmt *StatementHandle() const override { return FStmt; }

protected:
    void DoOpen() override;
    void DoClose() override;
    int DoLoadWindow(qint64 AOffset) override;

private:
    sqlite3_stmt *FStmt = nullptr; // Owned.
    qint64 FSteppedRow = 0;        // the row the next step returns
    qint64 FLastRecordLoaded = -1; // where the last window ended; -1 when none
    bool FStmtDone = false;
};

QString RouteText(TPagerRoute Route);
// Trimmed, without trailing semicolons.
QString TrimSQLText(const QString &SQL);
// "[" + Name with "]" doubled + "]".
QString BracketQuote(const QString &Name);

} // namespace Jorv::SQLite3
