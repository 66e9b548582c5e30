/*
 * Serves windows of query rows by row number or by key, falling back to plain stepping when no
 * usable key was found. DoLoadWindow tries the routes in order of cost: known end, cached window,
 * a step of the kept statement, a seek from an anchor, a jump by key, and last a rewind and scan.
 * FillWindow reads from the kept statement FStmt, while SeekWindow opens and closes a statement of
 * its own, so seeks leave FSteppedRow alone. Windows at a known row feed the anchors and the cache
 * for later loads. A count, offset or end row of -1 means unknown. Opening runs the key analysis,
 * and PrepareRandomAccess or NoteTotalRows supplies the count that TryKeyJump needs.
 */
#include "Data/SQLite3/KeysetPager.h"

#include "Data/SQLite3/KeysetAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// Stepping over a million rows to show row 1,000,000 costs seconds; one indexed seek
// on the key costs microseconds. The pager therefore remembers where rows are:
// anchors (a row number and its key, taken from every window it read exactly), and,
// when the keys have gaps, a ladder of keys every LadderSpacing rows built by one scan
// of the key column. A window near a known row is sought from it; a far one from its
// ladder rung, or from the key itself when the keys have no gaps. Only where nothing
// is known does it step, as the stepping pager does. The facts (count, key range,
// ladder, anchors) stay across an Invalidate that keeps them, and the dataset reports
// each row it writes so that they stay true.

namespace Jorv::SQLite3 {

// WalkWindows is widened to qint64 before the multiplication, so the product cannot overflow an
// int. FMaxWalk is the largest distance in rows that a forward step or an anchor seek may cover.
TKeysetCursorPager::TKeysetCursorPager(TDLSQLiteDatabase *ADatabase, const QString &ASQL,
                                       int AWindowSize)
    : TCursorPager(ADatabase, ASQL, AWindowSize), FMaxWalk(qint64(WalkWindows) * AWindowSize)
{
}

// Closing cannot be left to the base destructor: by then virtual calls no longer reach this class,
// and its DoClose is what finalizes FStmt.
TKeysetCursorPager::~TKeysetCursorPager()
{
    Close();
}

// Belongs before opening, because DoOpen runs the analysis, while later code reads both fields
// directly to build texts and compare keys. An empty name means that no key was chosen explicitly.
void TKeysetCursorPager::SetKeyColumn(const QString &AColumnName, bool ADescending)
{
    FKeyColumn = AColumnName;
    FKeyDescending = ADescending;
    FExplicitKey = !AColumnName.isEmpty();
}

// No cursor is prepared here. FStmt stays null until a load finds no other route and RewindAndScan
// creates it, so opening costs only the analysis.
void TKeysetCursorPager::DoOpen()
{
    FStmt = nullptr;
    FSteppedRow = 0;
    ClearCache();
    FAnchors.clear();
    AnalyseKeyset();
}

void TKeysetCursorPager::DoClose()
{
    FinalizeCursor(FStmt);
    ClearCache();
    FAnchors.clear();
}

// Leaves the base pager's end row alone; a caller that keeps that row across Invalidate has to
// reset it too, as NoteRowWritten does.
void TKeysetCursorPager::ForgetFacts()
{
    FTotalRows = -1;
    FRangeKnown = false;
    FKeyDense = false;
    FLastWindowExact = true;
    FLadder.clear();
    FLadderBuilt = false;
    FAnchors.clear();
}

// The kept statement and the cached windows go in both cases, since they hold rows read before the
// change. The anchors survive with AKeepFacts, so whoever passes true must correct them if row
// numbers moved.
void TKeysetCursorPager::Invalidate(bool AKeepFacts)
{
    TCursorPager::Invalidate(AKeepFacts);
    FinalizeCursor(FStmt);
    FStmtDone = false;
    FSteppedRow = 0;
    if (!AKeepFacts)
        ForgetFacts();
    ClearCache();
}

// --- Routes to a window ----------------------------------------------------------------

int TKeysetCursorPager::DoLoadWindow(qint64 AOffset)
{
    TCursorWindow &window = Window();
    // An offset at or past the known end gives an empty window without touching the database. With
    // 1000 rows, offset 1000 is already past the last row, 999.
    if (EofRow() >= 0 && AOffset >= EofRow()) {
        window.Clear();
        window.SetOffset(AOffset);
        SetLastRoute(prCacheHit);
        return 0;
    }
    // The window is copied out of the cache at once, because the pointer lives only as long as the
    // cache entry does.
    if (const TCursorWindow *cached = FindCachedWindow(AOffset)) {
        window = *cached;
        ++MutableStats().CacheHits;
        SetLastRoute(prCacheHit);
        return window.Count();
    }
    // Cleared for a window that was placed by estimate: its rows may not be those at AOffset, and
    // caching it would keep the error for later loads.
    bool cache = true;
    if (!TryStepForward(AOffset) && !TryAnchorSeek(AOffset)) {
        if (TryKeyJump(AOffset)) {
            cache = FLastWindowExact;
        } else {
            FLastWindowExact = true;
            RewindAndScan(AOffset);
        }
    }
    if (Cancelled()) {
        // A cancel may have come after a row was stepped but before it was counted,
        // and an interrupted statement would start over on its next step: the kept
        // statement no longer knows where it stands. A cut-short window is not the
        // window at its offset either, so it is not cached.
        FinalizeCursor(FStmt);
        FStmtDone = false;
        FSteppedRow = 0;
        cache = false;
    }
    if (cache)
        CacheWindow(window);
    return window.Count();
}

// StepCursor returns false both at the end and on a cancel. Only the first makes FSteppedRow the
// row count; recording it after a cancel would hide all later rows behind a false end.
void TKeysetCursorPager::MarkEndUnlessCancelled()
{
    if (Cancelled())
        return;
    FStmtDone = true;
    SetEofRow(FSteppedRow);
}

// FSteppedRow is the number of rows already consumed, hence also the number of the next row. At
// 200, a request for row 250 steps over 50 rows and then fills the window; a request for row 199
// is refused, as a statement cannot go back. Reaching the end on the way still returns true with
// an empty window, because that is the answer and no other route need be tried.
bool TKeysetCursorPager::TryStepForward(qint64 Row)
{
    if (!FStmt || FStmtDone || Row < FSteppedRow || Row - FSteppedRow > FMaxWalk)
        return false;
    SetLastRoute(prStepForward);
    while (FSteppedRow < Row) {
        if (!StepCursor(FStmt, true)) {
            MarkEndUnlessCancelled();
            Window().Clear();
            Window().SetOffset(Row);
            return true;
        }
        ++FSteppedRow;
    }
    const int read = FillWindow(FStmt, Row);
    // Counting the rows read as well as those skipped lets the next window in sequence continue
    // without any skipping.
    FSteppedRow += read;
    if (read < WindowSize())
        MarkEndUnlessCancelled();
    NoteWindowAnchors(Window());
    return true;
}

// The last resort, costing one step for every row before the window. The statement stays open
// afterwards, which is what TryStepForward continues from.
int TKeysetCursorPager::RewindAndScan(qint64 Row)
{
    FinalizeCursor(FStmt);
    ++MutableStats().Rewinds;
    FStmt = PrepareCursor(ScanSQL());
    // The scan uses the seek text, so it needs a start key that excludes nothing: the smallest
    // 64-bit value when ascending, the largest when descending. The index is looked up because
    // parameters of the pager's own text may come first.
    if (FKeysetAvailable) {
        const int first = TrailingParamIndex(Driver(), FStmt, 2);
        Driver().sqlite3_bind_int64(FStmt, first, FKeyDescending
                                                      ? std::numeric_limits<qint64>::max()
                                                      : std::numeric_limits<qint64>::min());
        Driver().sqlite3_bind_int64(FStmt, first + 1, -1); // no limit
    }
    SetColumnCount(Driver().sqlite3_column_count(FStmt));
    FSteppedRow = 0;
    FStmtDone = false;
    SetLastRoute(prRewindAndScan);
    while (FSteppedRow < Row) {
        if (!StepCursor(FStmt, true)) {
            MarkEndUnlessCancelled();
            Window().Clear();
            Window().SetOffset(Row);
            return 0;
        }
        ++FSteppedRow;
    }
    const int read = FillWindow(FStmt, Row);
    FSteppedRow += read;
    if (read < WindowSize())
        MarkEndUnlessCancelled();
    NoteWindowAnchors(Window());
    return read;
}

// The first key is set once and the last key on each row, so a window cut short still has the
// right pair. The callers clear the window beforehand, so no key of an earlier window remains.
void TKeysetCursorPager::TrackKey(sqlite3_stmt *Stmt, TCursorWindow &Window)
{
    const qint64 key = Driver().sqlite3_column_int64(Stmt, FKeyIndex);
    if (!Window.HasKeys()) {
        Window.SetFirstKey(key);
        Window.SetHasKeys(true);
    }
    Window.SetLastKey(key);
}

// Returns fewer rows than the window size at the end of the data or on a cancel; the callers tell
// the two apart through MarkEndUnlessCancelled. Keys are tracked only when the analysis found a
// key column, as FKeyIndex is no valid column otherwise.
int TKeysetCursorPager::FillWindow(sqlite3_stmt *Stmt, qint64 Offset)
{
    TCursorWindow &window = Window();
    window.Clear();
    window.SetOffset(Offset);
    const bool keyed = FKeysetAvailable && FKeyIndex >= 0;
    while (window.Count() < WindowSize() && StepCursor(Stmt, false)) {
        if (keyed)
            TrackKey(Stmt, window);
        DeliverRow(Stmt, window);
    }
    return window.Count();
}

// Reads Count rows starting Skip rows after Key, which is itself included. The limit has to cover
// both parts: skipping 30 to show 50 binds 80. The offset is left to the caller, because the row
// number of a key is not always known.
int TKeysetCursorPager::SeekWindow(qint64 Key, qint64 Skip, int Count)
{
    sqlite3_stmt *stmt = PrepareCursor(FSeekSQL);
    TCursorWindow &window = Window();
    try {
        const int first = TrailingParamIndex(Driver(), stmt, 2);
        Driver().sqlite3_bind_int64(stmt, first, Key);
        Driver().sqlite3_bind_int64(stmt, first + 1, Skip + Count);
        for (qint64 i = 0; i < Skip; ++i) {
            if (!StepCursor(stmt, true))
                break;
        }
        window.Clear();
        while (window.Count() < Count && StepCursor(stmt, false)) {
            TrackKey(stmt, window);
            DeliverRow(stmt, window);
        }
    } catch (...) {
        FinalizeCursor(stmt);
        throw;
    }
    FinalizeCursor(stmt);
    ++MutableStats().KeysetSeeks;
    return window.Count();
}

// Walks back from Key and overwrites AKey at each step, so it ends on the farthest key reached.
// When fewer than N rows come before Key, the result is the first key of the data and still counts
// as found; LoadPrevWindow relies on this near the start. With nothing before Key, AKey stays as
// it was.
bool TKeysetCursorPager::KeyBefore(qint64 Key, qint64 N, qint64 &AKey)
{
    sqlite3_stmt *stmt = PrepareCursor(FKeyBeforeSQL);
    bool found = false;
    try {
        const int first = TrailingParamIndex(Driver(), stmt, 2);
        Driver().sqlite3_bind_int64(stmt, first, Key);
        Driver().sqlite3_bind_int64(stmt, first + 1, N);
        for (qint64 i = 0; i < N && StepCursor(stmt, true); ++i) {
            AKey = Driver().sqlite3_column_int64(stmt, 0);
            found = true;
        }
    } catch (...) {
        FinalizeCursor(stmt);
        throw;
    }
    FinalizeCursor(stmt);
    ++MutableStats().KeysetSeeks;
    return found;
}

// The same walk as KeyBefore, begun at the last row. For N of 50 it yields the key that opens the
// last 50 rows, or the first key when there are fewer.
bool TKeysetCursorPager::KeyFromEnd(qint64 N, qint64 &AKey)
{
    sqlite3_stmt *stmt = PrepareCursor(FKeyLastSQL);
    bool found = false;
    try {
        Driver().sqlite3_bind_int64(stmt, TrailingParamIndex(Driver(), stmt, 1), N);
        for (qint64 i = 0; i < N && StepCursor(stmt, true); ++i) {
            AKey = Driver().sqlite3_column_int64(stmt, 0);
            found = true;
        }
    } catch (...) {
        FinalizeCursor(stmt);
        throw;
    }
    FinalizeCursor(stmt);
    ++MutableStats().KeysetSeeks;
    return found;
}

bool TKeysetCursorPager::TryAnchorSeek(qint64 Row)
{
    TKeyAnchor anchor;
    if (!FKeysetAvailable || !NearestAnchor(Row, anchor))
        return false;
    // The sign picks the direction. From an anchor at row 100, row 130 is sought from the anchor's
    // key with 30 rows skipped; for row 90 the tenth key before the anchor is fetched first and
    // the window starts right on it.
    const qint64 d = Row - anchor.Row;
    qint64 key = anchor.Key;
    qint64 skip = d;
    TPagerRoute route = prKeysetSeek;
    if (d < 0) {
        if (!KeyBefore(anchor.Key, -d, key))
            return false;
        skip = 0;
        route = prKeysetAnchor;
    }
    SeekWindow(key, skip, WindowSize());
    Window().SetOffset(Row);
    SetLastRoute(route);
    NoteWindowAnchors(Window());
    return true;
}

// Returning false sends DoLoadWindow to the full scan, which is slower but exact. That happens
// without a count, and for estimates when FAllowEstimatedJumps is off.
bool TKeysetCursorPager::TryKeyJump(qint64 Row)
{
    if (!FKeysetAvailable)
        return false;
    // The first far jump pays for the ladder scan, and later ones reuse it. Keys without gaps need
    // no ladder, as the key follows from the row number.
    if (!FKeyDense && !FLadderBuilt && FTotalRows >= 0)
        BuildLadder();
    qint64 key = 0;
    qint64 skip = 0;
    bool exact = false;
    if (!EstimateKeyOfRow(Row, key, skip, exact) || (!exact && !FAllowEstimatedJumps))
        return false;
    SeekWindow(key, skip, WindowSize());
    Window().SetOffset(Row);
    FLastWindowExact = exact;
    SetLastRoute(exact ? prKeysetRowExact : prKeysetRowNear);
    // Anchors come from exact windows only. An estimated row number stored as an anchor would pass
    // its error on to each seek that starts there.
    if (exact)
        NoteWindowAnchors(Window());
    return true;
}

// --- Moves by key ----------------------------------------------------------------------

int TKeysetCursorPager::LoadNextWindow()
{
    const TCursorWindow &window = Rows();
    if (!FKeysetAvailable || window.Offset() >= 0 || !window.HasKeys())
        return TCursorPager::LoadNextWindow();
    SetCancelled(false);
    BeginEngineProgress();
    try {
        // The seek includes its start key, so one row is skipped to keep the last row shown from
        // appearing again at the top.
        SeekWindow(window.LastKey(), 1, WindowSize());
    } catch (...) {
        EndEngineProgress();
        throw;
    }
    EndEngineProgress();
    Window().SetOffset(-1);
    SetLastRoute(prKeysetSeek);
    ++MutableStats().Windows;
    return Rows().Count();
}

// Finds the key one window back, then reads forward from it, so the rows arrive in normal order.
// With fewer rows than a window ahead of the current one, the new window starts at the first row
// and overlaps the old. With none, the current window stays as it is.
int TKeysetCursorPager::LoadPrevWindow()
{
    const TCursorWindow &window = Rows();
    if (!FKeysetAvailable || window.Offset() >= 0 || !window.HasKeys())
        return TCursorPager::LoadPrevWindow();
    SetCancelled(false);
    BeginEngineProgress();
    try {
        qint64 key = 0;
        if (KeyBefore(window.FirstKey(), WindowSize(), key)) {
            SeekWindow(key, 0, WindowSize());
            Window().SetOffset(-1);
            SetLastRoute(prKeysetSeek);
            ++MutableStats().Windows;
        }
    } catch (...) {
        EndEngineProgress();
        throw;
    }
    EndEngineProgress();
    return Rows().Count();
}

// Reaches the end through the key order, without needing the count. If the end row is known the
// window gets a real offset, 950 for 50 rows out of 1000; otherwise the offset is -1 and the next
// and previous moves go by key.
int TKeysetCursorPager::LoadLastWindow()
{
    if (!IsOpen())
        Open();
    if (!FKeysetAvailable)
        return TCursorPager::LoadLastWindow();
    SetCancelled(false);
    TCursorWindow &window = Window();
    window.Clear();
    BeginEngineProgress();
    try {
        qint64 key = 0;
        if (!KeyFromEnd(WindowSize(), key)) {
            SetLastRoute(prKeysetLast);
            // Finding no key means an empty result only if the search was not cancelled.
            if (!Cancelled()) {
                window.SetOffset(0);
                SetEofRow(0);
            }
            EndEngineProgress();
            return 0;
        }
        SeekWindow(key, 0, WindowSize());
    } catch (...) {
        EndEngineProgress();
        throw;
    }
    EndEngineProgress();
    ++MutableStats().Windows;
    if (EofRow() >= 0) {
        window.SetOffset(EofRow() - window.Count());
        NoteWindowAnchors(window);
        if (!Cancelled())
            CacheWindow(window);
    } else {
        window.SetOffset(-1);
    }
    SetLastRoute(prKeysetLast);
    return window.Count();
}

// --- Anchors and cache -----------------------------------------------------------------

void TKeysetCursorPager::AddAnchor(qint64 Row, qint64 Key)
{
    for (const TKeyAnchor &anchor : std::as_const(FAnchors)) {
        if (anchor.Row == Row)
            return;
    }
    FAnchors.append({Row, Key});
    if (FAnchors.size() > MaxAnchors)
        FAnchors.removeFirst();
}

// A window of 50 rows at offset 200 gives anchors for rows 200 and 249, so either neighbour can be
// sought from close by. Windows without a row number give none.
void TKeysetCursorPager::NoteWindowAnchors(const TCursorWindow &Window)
{
    if (!Window.HasKeys() || Window.Count() == 0 || Window.Offset() < 0)
        return;
    AddAnchor(Window.Offset(), Window.FirstKey());
    AddAnchor(Window.Offset() + Window.Count() - 1, Window.LastKey());
}

// Distance counts in both directions. An anchor farther off than FMaxWalk is refused, since
// walking from it would cost more than the other routes are meant to.
bool TKeysetCursorPager::NearestAnchor(qint64 Row, TKeyAnchor &Anchor) const
{
    qint64 best = -1;
    for (const TKeyAnchor &anchor : FAnchors) {
        const qint64 distance = std::abs(anchor.Row - Row);
        if (best < 0 || distance < best) {
            best = distance;
            Anchor = anchor;
        }
    }
    return best >= 0 && best <= FMaxWalk;
}

// With a row sink set the cache is bypassed here and in CacheWindow, so that rows are read and
// pass through DeliverRow on each load.
const TCursorWindow *TKeysetCursorPager::FindCachedWindow(qint64 Offset) const
{
    if (HasRowSink())
        return nullptr;
    for (const auto &window : FCache) {
        if (window->Offset() == Offset)
            return window.get();
    }
    return nullptr;
}

// The oldest window stored is dropped first; a cache hit does not renew its place. A depth of zero
// or less turns the cache off.
void TKeysetCursorPager::CacheWindow(const TCursorWindow &Window)
{
    if (FCacheDepth <= 0 || HasRowSink() || Window.Offset() < 0 || FindCachedWindow(Window.Offset()))
        return;
    FCache.push_back(std::make_unique<TCursorWindow>(Window));
    while (qsizetype(FCache.size()) > FCacheDepth)
        FCache.erase(FCache.begin());
}

// --- Facts: range, count, ladder -------------------------------------------------------

bool TKeysetCursorPager::QueryInt64(const QString &SQL, qint64 &Value, const qint64 *Key)
{
    sqlite3_stmt *stmt = PrepareCursor(SQL);
    bool found = false;
    try {
        if (Key)
            Driver().sqlite3_bind_int64(stmt, TrailingParamIndex(Driver(), stmt, 1), *Key);
        if (StepCursor(stmt, false)) {
            Value = Driver().sqlite3_column_int64(stmt, 0);
            found = true;
        }
    } catch (const ECursorPager &) {
        // A fact that cannot be read stays unknown; the pager steps instead.
        found = false;
    }
    FinalizeCursor(stmt);
    return found;
}

// Both ends are stored together or not at all, so FRangeKnown never covers a half-read range.
void TKeysetCursorPager::DetermineKeyRange()
{
    if (FRangeKnown || !FKeysetAvailable)
        return;
    const TKeysetSQL texts(FKeyedBase, FKeyColumn, FKeyDescending);
    qint64 minKey = 0;
    qint64 maxKey = 0;
    if (QueryInt64(texts.Min(), minKey) && QueryInt64(texts.Max(), maxKey)) {
        FMinKey = minKey;
        FMaxKey = maxKey;
        FRangeKnown = true;
    }
}

// Depends on the key range, so PrepareRandomAccess determines that first. The order test comes
// before KeySpan because the span is compared as an unsigned number.
QString TKeysetCursorPager::CountSQL() const
{
    const bool wide = FRangeKnown && FMaxKey >= FMinKey && KeySpan() > quint64(WideKeySpan);
    return TKeysetSQL(FKeyedBase, FKeyColumn, FKeyDescending).Count(wide);
}

QString TKeysetCursorPager::ScanSQL() const
{
    // The seek from the first key on, without a limit: the rows in the order every
    // other window is sought in, through the plan the analysis checked.
    if (FKeysetAvailable)
        return FSeekSQL;
    return Statement();
}

// Returns at once when the count is known. A cancelled or failed count is discarded entirely,
// since a partial value would pass for the end of the data.
bool TKeysetCursorPager::PrepareRandomAccess(qint64 &ATotal)
{
    ATotal = FTotalRows;
    if (FTotalRows >= 0 || !FKeysetAvailable)
        return FTotalRows >= 0;
    // A stop of an earlier load must not stand in the way of this count.
    SetCancelled(false);
    DetermineKeyRange();
    if (!FRangeKnown)
        return false;
    BeginEngineProgress();
    qint64 count = 0;
    bool counted = false;
    try {
        counted = QueryInt64(CountSQL(), count);
    } catch (...) {
        EndEngineProgress();
        throw;
    }
    EndEngineProgress();
    if (Cancelled() || !counted) {
        FTotalRows = -1;
        SetEofRow(-1);
        ATotal = -1;
        return false;
    }
    FTotalRows = count;
    ATotal = count;
    SetEofRow(count);
    FKeyDense = SpanIs(count);
    return true;
}

bool TKeysetCursorPager::RandomAccessReady() const
{
    return FKeysetAvailable && FTotalRows >= 0 && (FLadderBuilt || FKeyDense);
}

// Stores every FLadderSpacing-th key with its row number in one pass, which also yields the count
// and both ends of the key range. Returns true without a scan when the keys have no gaps. On a
// cancel the partial ladder is dropped, as rows beyond its last rung would otherwise need
// unlimited skipping.
bool TKeysetCursorPager::BuildLadder()
{
    if (FLadderBuilt || FKeyDense)
        return true;
    if (!FKeysetAvailable)
        return false;
    SetCancelled(false);
    FLadder.clear();
    sqlite3_stmt *stmt = PrepareCursor(TKeysetSQL(FKeyedBase, FKeyColumn, FKeyDescending).Ladder());
    qint64 rows = 0;
    qint64 lastKey = 0;
    try {
        while (StepCursor(stmt, true)) {
            lastKey = Driver().sqlite3_column_int64(stmt, 0);
            if (rows % FLadderSpacing == 0)
                FLadder.append({rows, lastKey});
            ++rows;
        }
    } catch (...) {
        FinalizeCursor(stmt);
        FLadder.clear();
        throw;
    }
    FinalizeCursor(stmt);
    if (Cancelled()) {
        FLadder.clear();
        return false;
    }
    if (FTotalRows < 0) {
        FTotalRows = rows;
        SetEofRow(rows);
    }
    // The scan runs in key order, so the first rung holds the first key and lastKey the last. In a
    // descending order these are the largest and the smallest, hence the swap. With no rows there
    // is no range to set.
    if (rows > 0) {
        FMinKey = FLadder.first().Key;
        FMaxKey = lastKey;
        if (FKeyDescending)
            std::swap(FMinKey, FMaxKey);
        FRangeKnown = true;
        FKeyDense = SpanIs(rows);
    }
    FLadderBuilt = true;
    return true;
}

// Finds the last rung at or before Row. A search is needed, not a division by the spacing, because
// NoteRowWritten shifts rungs: with rungs at rows 0, 100 and 201, row 200 belongs to the one at
// 100.
bool TKeysetCursorPager::FindLadderRung(qint64 Row, TKeyAnchor &Rung) const
{
    if (FLadder.isEmpty() || Row < FLadder.first().Row)
        return false;
    qsizetype lo = 0;
    qsizetype hi = FLadder.size() - 1;
    while (lo < hi) {
        // Rounding up matters: with lo 0 and hi 1, rounding down gives mid 0, and lo = mid would
        // repeat forever.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (Row < FLadder.at(mid).Row)
            hi = mid - 1;
        else
            lo = mid;
    }
    Rung = FLadder.at(lo);
    return true;
}

// Tries the exact ways first. Without gaps the key is computed: row 3 is key 8 when the smallest
// is 5. With a ladder, the rung's key is returned and Skip covers the rest. Otherwise the key is
// interpolated and Exact is false. Rows outside the known count are refused.
bool TKeysetCursorPager::EstimateKeyOfRow(qint64 Row, qint64 &Key, qint64 &Skip, bool &Exact) const
{
    if (!FRangeKnown || FTotalRows <= 0 || Row < 0 || Row >= FTotalRows)
        return false;
    Skip = 0;
    if (FKeyDense) {
        Key = FKeyDescending ? FMaxKey - Row : FMinKey + Row;
        Exact = true;
        return true;
    }
    TKeyAnchor rung;
    if (FLadderBuilt && FindLadderRung(Row, rung)) {
        Key = rung.Key;
        Skip = Row - rung.Row;
        Exact = true;
        return true;
    }
    TKeyAnchor low{0, FKeyDescending ? FMaxKey : FMinKey};
    TKeyAnchor high{FTotalRows - 1, FKeyDescending ? FMinKey : FMaxKey};
    // Anchors narrow the bracket around Row, which keeps the estimate close where keys are spread
    // unevenly.
    for (const TKeyAnchor &anchor : FAnchors) {
        if (anchor.Row <= Row && anchor.Row >= low.Row)
            low = anchor;
        if (anchor.Row >= Row && anchor.Row <= high.Row)
            high = anchor;
    }
    const qint64 span = high.Row - low.Row;
    double estimate = double(low.Key);
    // Between row 0 with key 10 and row 99 with key 1000, row 49 gives 10 + 990 * 49 / 99 = 500.
    // The keys are subtracted as doubles because their difference may not fit 64 bits. In
    // descending order the difference is negative and the same formula holds.
    if (span > 0)
        estimate += std::nearbyint((double(high.Key) - double(low.Key))
                                   * (double(Row - low.Row) / double(span)));
    // Compared as doubles first: a key near the ends of the 64-bit range does not
    // convert back once rounded past them.
    if (estimate >= double(FMaxKey))
        Key = FMaxKey;
    else if (estimate <= double(FMinKey))
        Key = FMinKey;
    else
        Key = std::clamp(qint64(estimate), FMinKey, FMaxKey);
    Exact = false;
    return true;
}

// --- What the dataset tells the pager --------------------------------------------------

void TKeysetCursorPager::NoteTotalRows(qint64 ATotal)
{
    if (ATotal < 0)
        return;
    FTotalRows = ATotal;
    SetEofRow(ATotal);
    if (!FKeysetAvailable || ATotal == 0)
        return;
    DetermineKeyRange();
    FKeyDense = SpanIs(ATotal);
    qint64 key = 0;
    // With 1000 rows and windows of 50, the 50th key from the end belongs to row 950. With fewer
    // rows than a window the walk ends on the first key, which is why the row is held at 0.
    if (KeyFromEnd(WindowSize(), key))
        AddAnchor(std::max<qint64>(0, ATotal - WindowSize()), key);
}

// Corrects the facts for one written row so they need not be read again. An insert of key 300
// moves an anchor for row 100 with key 500 to row 101, and a delete moves it to 99. An unknown key
// or a delta of 0 gives nothing to correct by, so everything is forgotten.
void TKeysetCursorPager::NoteRowWritten(qint64 AKey, bool AKeyKnown, int ADelta)
{
    Invalidate(true);
    if (!AKeyKnown || ADelta == 0) {
        ForgetFacts();
        SetEofRow(-1);
        return;
    }
    const auto shift = [&](QList<TKeyAnchor> &List) {
        // Runs from the back because entries are removed on the way, which would shift the ones
        // still to be visited.
        for (qsizetype i = List.size() - 1; i >= 0; --i) {
            TKeyAnchor &entry = List[i];
            if (ADelta < 0 && entry.Key == AKey) {
                List.removeAt(i);
            } else if (entry.Key == AKey || KeyAfter(entry.Key, AKey)) {
                entry.Row += ADelta;
                if (entry.Row < 0)
                    List.removeAt(i);
            }
        }
    };
    shift(FAnchors);
    shift(FLadder);
    if (FLadder.isEmpty())
        FLadderBuilt = false;
    if (FTotalRows >= 0) {
        FTotalRows = std::max<qint64>(0, FTotalRows + ADelta);
        SetEofRow(FTotalRows);
    }
    if (FRangeKnown) {
        if (ADelta > 0) {
            FMinKey = std::min(FMinKey, AKey);
            FMaxKey = std::max(FMaxKey, AKey);
        } else if (AKey == FMinKey || AKey == FMaxKey) {
            FRangeKnown = false;
        }
    }
    FKeyDense = FRangeKnown && SpanIs(FTotalRows);
}

// Answers from the facts where it can and queries only for keys inside a range with gaps. Without
// gaps, a key outside the range is reported as not found; with gaps, it maps to the first or last
// row.
bool TKeysetCursorPager::RowOfKey(qint64 AKey, qint64 &ARow)
{
    ARow = 0;
    if (!FKeysetAvailable)
        return false;
    DetermineKeyRange();
    const qint64 firstKey = FKeyDescending ? FMaxKey : FMinKey;
    const qint64 lastKey = FKeyDescending ? FMinKey : FMaxKey;
    bool found = false;
    // Only a row whose key is known to be there anchors: a key past the last one would
    // stand for a row that does not hold it, and a seek from it would find nothing.
    bool anchors = true;
    if (FRangeKnown && FKeyDense && FTotalRows >= 0) {
        if (AKey < FMinKey || AKey > FMaxKey)
            return false;
        ARow = FKeyDescending ? FMaxKey - AKey : AKey - FMinKey;
        found = ARow < FTotalRows;
    } else if (FRangeKnown && FTotalRows != 0 && (AKey == firstKey || !KeyAfter(AKey, firstKey))) {
        ARow = 0;
        found = true;
    } else if (FRangeKnown && FTotalRows > 0 && (AKey == lastKey || KeyAfter(AKey, lastKey))) {
        ARow = FTotalRows - 1;
        found = true;
        anchors = AKey == lastKey;
    } else if (FTotalRows >= 0) {
        // The row number equals the number of rows before the key, so a key with 7 rows before it
        // is at row 7. A result equal to the total means that the key lies past the last row.
        const TKeysetSQL texts(FKeyedBase, FKeyColumn, FKeyDescending);
        qint64 row = 0;
        if (QueryInt64(texts.RowOfKey(), row, &AKey)) {
            ARow = row;
            found = row >= 0 && row < FTotalRows;
        }
    }
    if (found && anchors && !FKeyDense)
        AddAnchor(ARow, AKey);
    return found;
}

// --- Descriptions ----------------------------------------------------------------------

QString TKeysetCursorPager::DisplayName() const
{
    return QStringLiteral("keyset + cache (proposed)");
}

// Checks for gaps before the ladder, in the same order as EstimateKeyOfRow, so the text names the
// method that a jump would use.
QString TKeysetCursorPager::StrategyDescription() const
{
    if (!FKeysetAvailable)
        return QStringLiteral("%1 -- NO KEYSET (%2); cache %3 windows + forward reuse only")
            .arg(DisplayName(), FKeysetReason)
            .arg(FCacheDepth);
    QString detail;
    if (FKeyDense)
        detail = QStringLiteral(", no gaps so row jumps are exact");
    else if (FLadderBuilt)
        detail = QStringLiteral(", %1 ladder rungs so row jumps are exact").arg(FLadder.size());
    else if (FTotalRows >= 0)
        detail = QStringLiteral(", row jumps land near");
    return QStringLiteral("%1 -- key [%2]%3, cache %4 windows, walk limit %5 rows")
        .arg(DisplayName(), FKeyColumn, detail)
        .arg(FCacheDepth)
        .arg(FMaxWalk);
}

} // namespace Jorv::SQLite3
