/*
 * Loads windows of query rows by stepping SQLite statements, with the shared work in a base class
 * and the way to reach a row in its subclasses. LoadWindow opens the pager if needed, hooks the
 * database's progress event and calls the subclass's DoLoadWindow, which steps with StepCursor and
 * passes rows to DeliverRow. Failures throw ECursorPager, while a cancel only sets FCancelled and
 * ends the stepping early, so loading code has to test that flag before it takes a stop for the
 * end of the rows.
 */
#include "Data/SQLite3/CursorPager.h"

#include "Data/SQLite3/DamagedDatabaseText.h"
#include "Data/SQLite3/DriverCodes.h"

#include <algorithm>
#include <deque>
#include <QCoreApplication>

// A pager answers "the window of rows starting at row N" over one connection. The
// dataset that asks never holds more than that window; the pager decides how to reach
// it (step on, start again, or seek on a key in the keyset pager) and reports which
// route it took, so that the dataset and its benchmarks can tell a cheap move from a
// costly one.

namespace Jorv::SQLite3 {

namespace {
// The message buffer belongs to SQLite and may be overwritten by the next call on the connection,
// so it is copied at once.
QString PagerErrorText(const TSQLite3Driver &Driver, TSQLiteDB Handle)
{
    const void *text = Driver.sqlite3_errmsg16(Handle);
    return text ? QString::fromUtf16(static_cast<const char16_t *>(text)) : QString();
}

} // namespace

// --- The window ------------------------------------------------------------------------

void TCursorWindow::Clear()
{
    // The offset is not reset here; callers that need another one set it themselves.
    FRows.clear();
    FBumped = 0;
    FHasKeys = false;
}

void TCursorWindow::Reverse()
{
    std::reverse(FRows.begin(), FRows.end());
}

const QStringList &TCursorWindow::GetRow(int Index) const
{
    // Index counts from the start of the window, not of the result: with offset 100, result row
    // 105 is index 5.
    if (Index < 0 || Index >= FRows.size())
        throw System::EListError::IndexOutOfBounds(Index);
    return FRows.at(Index);
}

// A short text for comparing windows, made from the row count and the first and last rows: rows
// (1, a) and (2, b) give "2|1|a .. |2|b". Rows in between do not show, so equal signatures do not
// prove equal windows.
QString TCursorWindow::Signature() const
{
    QString result = QString::number(FRows.size());
    if (FRows.isEmpty())
        return result;
    for (const QString &value : FRows.first())
        result += u'|' + value;
    result += QStringLiteral(" .. ");
    for (const QString &value : FRows.last())
        result += u'|' + value;
    return result;
}

// --- The pager base --------------------------------------------------------------------

TCursorPager::TCursorPager(TDLSQLiteDatabase *ADatabase, const QString &ASQL, int AWindowSize)
    : FDatabase(ADatabase), FSQL(ASQL), FWindowSize(AWindowSize)
{
    if (!ADatabase)
        throw ECursorPager(QCoreApplication::translate("Stelvane", "A pager needs a database"));
}

TCursorPager::~TCursorPager()
{
    // The database's event may still point at this object, and would dangle once it is gone.
    RestoreEngineProgress();
    FEngineProgressDepth = 0;
    // The subclasses close their own statements before this runs.
    if (FOpen)
        Close();
}

void TCursorPager::RestoreEngineProgress()
{
    // Restores the saved handler only while ours is still installed, so a handler that someone
    // else has set since is left alone.
    if (FDatabase && FDatabase->OnProgress() == TProgressEvent(this, &TCursorPager::EngineProgress)) {
        FDatabase->SetOnProgress(FSavedEngineProgress);
        FSavedEngineProgress = TProgressEvent();
    }
}

void TCursorPager::Open()
{
    if (FOpen)
        return;
    if (!FDatabase->GetConnected())
        throw ECursorPager(QCoreApplication::translate("Stelvane", "The database is not connected"));
    // Fetched on every Open, since a reconnected database may have a new handle.
    FDriver = FDatabase->SQLite3Driver();
    FHandle = FDatabase->Handle();
    FStats.Clear();
    FCancelled = false;
    FEofRow = -1;
    DoOpen();
    // Set last, so that an exception from DoOpen leaves the pager closed.
    FOpen = true;
}

void TCursorPager::Close()
{
    // Makes a second Close harmless, which matters because a subclass destructor and the base
    // destructor may both ask for it.
    if (!FOpen)
        return;
    DoClose();
    FWindow.Clear();
    FOpen = false;
}

// Forgets the window and the known end but leaves the pager open. Offset -1 stands for no window,
// and LoadNextWindow then starts at row 0.
void TCursorPager::Invalidate(bool)
{
    FWindow.Clear();
    FWindow.SetOffset(-1);
    FEofRow = -1;
    FCancelled = false;
    FLastRoute = prNone;
}

// The caller owns the returned statement and must release it with FinalizeCursor.
sqlite3_stmt *TCursorPager::PrepareCursor(const QString &SQL)
{
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const QByteArray text = SQL.toUtf8();
    const int code = FDriver->sqlite3_prepare_v2(FHandle, text.constData(), -1, &stmt, &tail);
    // SQLite reports success with a null statement for text that is empty or only a comment; that
    // counts as a failure here too.
    if (code != SQLiteOk || !stmt) {
        const QString message = PagerErrorText(*FDriver, FHandle);
        if (stmt)
            FDriver->sqlite3_finalize(stmt);
        throw ECursorPager(QCoreApplication::translate("Stelvane", "Could not prepare: %1\r\n%2").arg(message, SQL));
    }
    if (FParams && FParams->Count() > 0) {
        try {
            // The pager's own trailing parameters lie above every index the text uses,
            // so binding the text's values never touches them.
            FDatabase->BindParamsToStatement(stmt, FParams, SQL);
        } catch (...) {
            // The caller has not received the statement yet, so nobody else could release it.
            FDriver->sqlite3_finalize(stmt);
            throw;
        }
    }
    ++FStats.StatementsPrepared;
    return stmt;
}

// Takes the pointer by reference and nulls it, so calling this again for the same variable does
// nothing.
void TCursorPager::FinalizeCursor(sqlite3_stmt *&Stmt)
{
    if (!Stmt)
        return;
    FDriver->sqlite3_finalize(Stmt);
    Stmt = nullptr;
}

QStringList TCursorPager::ReadRowText(sqlite3_stmt *Stmt) const
{
    QStringList row;
    row.reserve(FColumnCount);
    for (int i = 0; i < FColumnCount; ++i) {
        // The length is asked after the text: asking for the text may convert it.
        const void *text = FDriver->sqlite3_column_text16(Stmt, i);
        // The length comes in bytes but fromUtf16 wants UTF-16 units, so 10 bytes make 5. An SQL
        // NULL comes as a null pointer and becomes a null QString.
        row.append(text ? QString::fromUtf16(static_cast<const char16_t *>(text),
                                             FDriver->sqlite3_column_bytes16(Stmt, i) / 2)
                        : QString());
    }
    return row;
}

// True means a row is ready to be read. False means either the end or a cancel, and only
// FCancelled tells them apart.
bool TCursorPager::StepCursor(sqlite3_stmt *Stmt, bool Discarding)
{
    if (!Stmt || FCancelled)
        return false;
    const int code = FDriver->sqlite3_step(Stmt);
    switch (code) {
    case SQLiteRow:
        ++FStats.EngineSteps;
        if (Discarding)
            ++FStats.RowsDiscarded;
        // EngineSteps runs on across windows, so an interval of 1000 reports at steps 1000, 2000
        // and so on since Open, not since the start of this load.
        if (FOnProgress.IsAssigned() && FProgressInterval > 0
            && FStats.EngineSteps % FProgressInterval == 0) {
            bool cancel = false;
            FOnProgress(this, FStats.EngineSteps, cancel);
            if (cancel)
                FCancelled = true;
        }
        // On a cancel the engine has already moved to this row, but the caller is told there is
        // none and does not deliver it.
        return !FCancelled;
    case SQLiteInterrupt:
    case SQLiteAbort: FCancelled = true; return false;
    case SQLiteDone: return false;
    default: {
        QString message = QCoreApplication::translate("Stelvane", "Step failed: %1")
                              .arg(PagerErrorText(*FDriver, FHandle));
        if (IsDamagedDatabaseCode(code))
            message += QStringLiteral("\r\n\r\n") + DamagedDatabaseText(FSQL);
        throw ECursorPager(message);
    }
    }
}

void TCursorPager::DeliverRow(sqlite3_stmt *Stmt, TCursorWindow &Window)
{
    if (FOnRow.IsAssigned()) {
        // The handler gets the live statement instead of a copy and must read its columns before
        // returning, since the next step replaces the row.
        FOnRow(this, Stmt);
        Window.Bump();
        ++FRowsSinceProgress;
    } else {
        Window.Add(ReadRowText(Stmt));
    }
}

void TCursorPager::BeginEngineProgress()
{
    // Only the outermost call swaps the event. A nested one would save our own handler as the
    // previous one, and EngineProgress would then call itself.
    if (++FEngineProgressDepth != 1)
        return;
    FRowsSinceProgress = 0;
    FSavedEngineProgress = FDatabase->OnProgress();
    FDatabase->SetOnProgress(TProgressEvent(this, &TCursorPager::EngineProgress));
}

void TCursorPager::EndEngineProgress()
{
    if (FEngineProgressDepth == 0)
        return;
    if (--FEngineProgressDepth == 0) {
        FDatabase->SetOnProgress(FSavedEngineProgress);
        FSavedEngineProgress = TProgressEvent();
    }
}

void TCursorPager::EngineProgress(QObject *Sender, bool &Continue)
{
    Continue = true;
    if (FSavedEngineProgress.IsAssigned()) {
        // The handler that was installed before is asked first; if it stops the work, FOnProgress
        // is not asked.
        FSavedEngineProgress(Sender, Continue);
        if (!Continue) {
            FCancelled = true;
            return;
        }
    }
    if (FOnProgress.IsAssigned()) {
        bool cancel = false;
        // Rows are counted only when FOnRow takes them, from the start of the load; -1 says there
        // is no count to give.
        FOnProgress(this, FRowsSinceProgress > 0 ? FRowsSinceProgress : -1, cancel);
        if (cancel) {
            FCancelled = true;
            Continue = false;
        }
    }
}

int TCursorPager::LoadWindow(qint64 AOffset)
{
    if (!FOpen)
        Open();
    if (AOffset < 0)
        throw ECursorPager(QCoreApplication::translate("Stelvane", "Negative offset"));
    FCancelled = false;
    FLastRoute = prNone;
    BeginEngineProgress();
    int result = 0;
    try {
        result = DoLoadWindow(AOffset);
    } catch (...) {
        // The previous progress handler has to come back on failure as well, or it would stay
        // replaced after the load.
        EndEngineProgress();
        throw;
    }
    EndEngineProgress();
    ++FStats.Windows;
    return result;
}

int TCursorPager::LoadNextWindow()
{
    return LoadWindow(FWindow.Offset() >= 0 ? FWindow.Offset() + FWindowSize : 0);
}

int TCursorPager::LoadPrevWindow()
{
    // Stops at the first row: from offset 30 with a window of 100 this loads from 0, not -70.
    return LoadWindow(std::max<qint64>(0, FWindow.Offset() - FWindowSize));
}

// The row count is not known beforehand, so a statement of its own runs through the whole result
// while the queue keeps just the newest FWindowSize rows. With 250 rows and a window of 100, rows
// 150 to 249 remain, the offset becomes 150 and FEofRow 250.
int TCursorPager::LoadLastWindow()
{
    if (!FOpen)
        Open();
    FCancelled = false;
    FLastRoute = prRewindAndScan;
    sqlite3_stmt *stmt = PrepareCursor(FSQL);
    FColumnCount = FDriver->sqlite3_column_count(stmt);
    std::deque<QStringList> kept;
    qint64 count = 0;
    try {
        while (StepCursor(stmt, false)) {
            kept.push_back(ReadRowText(stmt));
            if (qsizetype(kept.size()) > FWindowSize)
                kept.pop_front();
            ++count;
        }
    } catch (...) {
        FinalizeCursor(stmt);
        throw;
    }
    FinalizeCursor(stmt);
    // A cancelled run leaves the earlier window and FEofRow as they were, because the true end was
    // not reached.
    if (FCancelled)
        return 0;
    FEofRow = count;
    FWindow.Clear();
    FWindow.SetOffset(count - qint64(kept.size()));
    for (QStringList &row : kept)
        FWindow.Add(row);
    ++FStats.Windows;
    ++FStats.Rewinds;
    return FWindow.Count();
}

QString TCursorPager::RouteDescription() const
{
    return RouteText(FLastRoute);
}

// --- The stepping pager ----------------------------------------------------------------

TSteppingCursorPager::~TSteppingCursorPager()
{
    // Has to happen here: once the base destructor runs, a virtual call no longer reaches this
    // class's DoClose.
    Close();
}

QString TSteppingCursorPager::DisplayName() const
{
    return QStringLiteral("stepping (6.0.1 behaviour)");
}

QString TSteppingCursorPager::StrategyDescription() const
{
    return DisplayName()
           + QStringLiteral(" -- one statement, kept only when the request continues where the "
                            "last stopped");
}

void TSteppingCursorPager::DoOpen()
{
    FStmt = nullptr;
    FSteppedRow = 0;
    FLastRecordLoaded = -1;
}

void TSteppingCursorPager::DoClose()
{
    FinalizeCursor(FStmt);
}

void TSteppingCursorPager::Invalidate(bool AKeepFacts)
{
    TCursorPager::Invalidate(AKeepFacts);
    // A statement kept open would go on with its old run; without it the next load prepares and
    // reads afresh.
    FinalizeCursor(FStmt);
    FStmtDone = false;
    FSteppedRow = 0;
    FLastRecordLoaded = -1;
}

int TSteppingCursorPager::DoLoadWindow(qint64 AOffset)
{
    // FLastRecordLoaded is the row after the last requested window. After loading 0 to 99 it is
    // 100: a request for 100 goes on with the same statement, while 0, 50 or 300 starts again. The
    // value -1 matches no offset, so a first load counts as a rewind too.
    if (AOffset != FLastRecordLoaded) {
        FinalizeCursor(FStmt);
        FStmtDone = false;
        ++MutableStats().Rewinds;
    }
    if (!FStmt) {
        FStmt = PrepareCursor(Statement());
        SetColumnCount(Driver().sqlite3_column_count(FStmt));
        FSteppedRow = 0;
        FStmtDone = false;
    }
    TCursorWindow &window = Window();
    window.Clear();
    window.SetOffset(AOffset);
    const qint64 end = AOffset + WindowSize();
    // With 250 rows and a window of 100, the load at 200 delivers 50 rows and marks the end; a
    // following load at 300 skips this loop and returns 0.
    while (!FStmtDone) {
        if (StepCursor(FStmt, FSteppedRow < AOffset)) {
            if (FSteppedRow >= AOffset && FSteppedRow < end)
                DeliverRow(FStmt, window);
            // Leaves before stepping once more, so that row end is still unread when the next
            // window continues there.
            if (++FSteppedRow >= end)
                break;
        } else {
            // Only a real end may set the end row; a cancel says nothing about how many rows there
            // are.
            if (!Cancelled()) {
                FStmtDone = true;
                SetEofRow(FSteppedRow);
            }
            break;
        }
    }
    // After a cancel the statement may stand a row further than counted, or start
    // over when stepped again after an interrupt: the next load starts afresh.
    FLastRecordLoaded = Cancelled() ? -1 : end;
    SetLastRoute(prRewindAndScan);
    return window.Count();
}

// --- Texts -----------------------------------------------------------------------------

QString RouteText(TPagerRoute Route)
{
    switch (Route) {
    case prNone: return QStringLiteral("-");
    case prCacheHit: return QStringLiteral("cache");
    case prStepForward: return QStringLiteral("step-forward");
    case prRewindAndScan: return QStringLiteral("REWIND+SCAN");
    case prKeysetSeek: return QStringLiteral("keyset-seek");
    case prKeysetLast: return QStringLiteral("keyset-last");
    case prKeysetAnchor: return QStringLiteral("keyset-anchor");
    case prKeysetRowExact: return QStringLiteral("keyset-row");
    case prKeysetRowNear: return QStringLiteral("keyset-row (approx)");
    }
    return {};
}

// Removes repeated semicolons and the blanks between them: "SELECT 1 ; ;" becomes "SELECT 1". A
// semicolon followed by a comment stays, as the text then does not end with it.
QString TrimSQLText(const QString &SQL)
{
    QString result = SQL.trimmed();
    while (result.endsWith(u';')) {
        result.chop(1);
        result = result.trimmed();
    }
    return result;
}

QString BracketQuote(const QString &Name)
{
    QString result = Name;
    result.replace(QStringLiteral("]"), QStringLiteral("]]"));
    return u'[' + result + u']';
}

} // namespace Jorv::SQLite3
