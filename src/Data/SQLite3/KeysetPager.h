#pragma once

// The pager that reaches a window by seeking on an integer key of the result. What
// qualifies for seeking, and the SQL texts it runs, are in KeysetAnalysis.h/.cpp.

#include "Data/SQLite3/CursorPager.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace Jorv::SQLite3 {

// Where a row is: its row number (0-based) and its key.
struct TKeyAnchor
{
    qint64 Row = 0;
    qint64 Key = 0;
};

class TKeysetCursorPager : public TCursorPager
{
public:
    static constexpr int DefaultCacheDepth = 4;
    static constexpr int MaxAnchors = 512;
    static constexpr int WalkWindows = 8;
    static constexpr qint64 DefaultLadderSpacing = 4096;
    // Above this key span the count names the key, so SQLite may count on its index.
    static constexpr qint64 WideKeySpan = 1000000;

    TKeysetCursorPager(TDLSQLiteDatabase *ADatabase, const QString &ASQL, int AWindowSize);
    ~TKeysetCursorPager() override;

    // Before Open: the key column and its direction; empty lets the pager find the rowid.
    void SetKeyColumn(const QString &AColumnName, bool ADescending);
    // Counts the result so that row jumps work; false when it could not (or was stopped).
    bool PrepareRandomAccess(qint64 &ATotal);
    bool RandomAccessReady() const;
    void NoteTotalRows(qint64 ATotal);
    // A row was inserted (+1), deleted (-1) or changed in place (0).
    void NoteRowWritten(qint64 AKey, bool AKeyKnown, int ADelta);
    bool RowOfKey(qint64 AKey, qint64 &ARow);

    QString DisplayName() const override;
    QString StrategyDescription() const override;
    void Invalidate(bool AKeepFacts) override;
    sqlite3_stmt *StatementHandle() const override { return FStmt; }
    int LoadNextWindow() override;
    int LoadPrevWindow() override;
    int LoadLastWindow() override;

    int CacheDepth() const { return FCacheDepth; }
    void SetCacheDepth(int Value) { FCacheDepth = Value; }
    const QString &KeyColumn() const { return FKeyColumn; }
    bool KeysetAvailable() const { return FKeysetAvailable; }
    const QString &KeysetReason() const { return FKeysetReason; }
    qint64 MaxWalk() const { return FMaxWalk; }
    void SetMaxWalk(qint64 Value) { FMaxWalk = Value; }
    bool SelectsRows() const { return FSelectsRows; }
    qint64 TotalRows() const { return FTotalRows; }
    bool KeyDense() const { return FKeyDense; }
    bool AllowEstimatedJumps() const { return FAllowEstimatedJumps; }
    void SetAllowEstimatedJumps(bool Value) { FAllowEstimatedJumps = Value; }
    bool LastWindowExact() const { return FLastWindowExact; }
    qint64 LadderSpacing() const { return FLadderSpacing; }
    // At least 1.
    void SetLadderSpacing(qint64 Value) { FLadderSpacing = std::max<qint64>(1, Value); }
    bool LadderBuilt() const { return FLadderBuilt; }
    const QList<TKeyAnchor> &Ladder() const { return FLadder; }
    const QList<TKeyAnchor> &Anchors() const { return FAnchors; }
    // The texts the analysis built; empty until a keyset was found.
    const QString &SeekSQL() const { return FSeekSQL; }
    const QString &KeyBeforeSQL() const { return FKeyBeforeSQL; }
    const QString &KeyLastSQL() const { return FKeyLastSQL; }

protected:
    void DoOpen() override;
    void DoClose() override;
    int DoLoadWindow(qint64 AOffset) override;

private:
    // Routes to a window (KeysetPager.cpp).
    bool TryStepForward(qint64 Row);
    bool TryAnchorSeek(qint64 Row);
    bool TryKeyJump(qint64 Row);
    int RewindAndScan(qint64 Row);
    int FillWindow(sqlite3_stmt *Stmt, qint64 Offset);
    int SeekWindow(qint64 Key, qint64 Skip, int Count);
    bool KeyBefore(qint64 Key, qint64 N, qint64 &AKey);
    bool KeyFromEnd(qint64 N, qint64 &AKey);
    // Reads the key of the current row into the window's first and last key.
    void TrackKey(sqlite3_stmt *Stmt, TCursorWindow &Window);
    // The statement's end is reached at FSteppedRow, unless a cancel cut it short.
    void MarkEndUnlessCancelled();

    void AddAnchor(qint64 Row, qint64 Key);
    void NoteWindowAnchors(const TCursorWindow &Window);
    // The anchor nearest to Row, when it lies within MaxWalk rows of it.
    bool NearestAnchor(qint64 Row, TKeyAnchor &Anchor) const;
    const TCursorWindow *FindCachedWindow(qint64 Offset) const;
    void CacheWindow(const TCursorWindow &Window);
    void ClearCache() { FCache.clear(); }
    void ForgetFacts();

    void DetermineKeyRange();
    // The first column of the first row of SQL, with *Key bound to its one trailing
    // parameter when given; false when no row came or the step failed.
    bool QueryInt64(const QString &SQL, qint64 &Value, const qint64 *Key = nullptr);
    bool BuildLadder();
    // The last rung at or before Row.
    bool FindLadderRung(qint64 Row, TKeyAnchor &Rung) const;
    bool EstimateKeyOfRow(qint64 Row, qint64 &Key, qint64 &Skip, bool &Exact) const;
    // Whether A comes after B in key order.
    bool KeyAfter(qint64 A, qint64 B) const { return FKeyDescending ? A < B : A > B; }

    // The analysis (KeysetAnalysis.cpp).
    void AnalyseKeyset();
    bool CheckKeysetShape(QString &Reason);
    // Whether the table or view Name (in Schema, or where SQLite looks for it) is a view
    // that orders its rows, itself or through the views it reads; View names it.
    bool ViewOrdersItsRows(const QString &Schema, const QString &Name, int Depth, QString &View);
    bool FindRowIDColumn(sqlite3_stmt *Stmt, QString &Name, int &Index, QString &Reason);
    // Whether the column's source is the rowid of a rowid table, under a rowid name no
    // column takes or as its rowid alias, decided as the connection decides it: only
    // those keys are unique integers that a seek with >= can rely on.
    bool IsRowIDSource(sqlite3_stmt *Stmt, int Column);
    int FindKeyColumn(sqlite3_stmt *Stmt, const QString &Name, QString &Reason);
    // The detail lines of SQL's query plan; false when the plan could not be prepared.
    bool ReadPlan(const QString &SQL, QStringList &Details);
    // True when the plan searches on the key; Reason is set when it does not.
    bool PlanSeeksOnKey(const QString &SeekSQL, QString &Plan, QString &Reason);
    // True when the plan reads one table or index without sorting.
    bool PlanReadsInKeyOrder(const QString &SQL, QString &Plan);
    QString ScanSQL() const;
    QString CountSQL() const;
    // FMaxKey - FMinKey + 1, without overflow for keys at the ends of the range.
    quint64 KeySpan() const { return quint64(FMaxKey) - quint64(FMinKey) + 1u; }
    bool SpanIs(qint64 Count) const { return FRangeKnown && Count >= 0 && KeySpan() == quint64(Count); }

    sqlite3_stmt *FStmt = nullptr; // Owned: the kept scan statement.
    qint64 FSteppedRow = 0;
    bool FStmtDone = false;
    std::vector<std::unique_ptr<TCursorWindow>> FCache; // Owned; oldest first.
    int FCacheDepth = DefaultCacheDepth;
    QList<TKeyAnchor> FAnchors; // oldest first
    QString FKeyColumn;
    int FKeyIndex = -1;
    bool FKeysetAvailable = false;
    QString FKeysetReason;
    qint64 FMaxWalk;
    QString FSeekSQL;
    QString FKeyBeforeSQL;
    QString FKeyLastSQL;
    bool FKeyDescending = false;
    bool FExplicitKey = false;
    // The text every keyed text wraps: the statement without its own ORDER BY when
    // that orders by the key.
    QString FKeyedBase;
    QString FOwnOrderColumn; // the one column of the statement's own ORDER BY
    bool FOwnOrderDescending = false;
    bool FSelectsRows = false;
    qint64 FTotalRows = -1;
    qint64 FMinKey = 0;
    qint64 FMaxKey = 0;
    bool FRangeKnown = false;
    bool FKeyDense = false;
    bool FAllowEstimatedJumps = true;
    bool FLastWindowExact = true;
    QList<TKeyAnchor> FLadder; // one rung every FLadderSpacing rows, in key order
    qint64 FLadderSpacing = DefaultLadderSpacing;
    bool FLadderBuilt = false;
};

} // namespace Jorv::SQLite3
