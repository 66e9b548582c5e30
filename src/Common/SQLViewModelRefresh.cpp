// Keeping the SQL page's result up to date while the database changes under it: the
// repeating check, the reaction to a changed schema model and the reopen on the same row.

#include "Common/BaseSettingsIntf.h"
#include "Common/SQLViewModel.h"
#include "Controls/DBGrid.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/ScriptSplitter.h"

namespace Stelvane {

using namespace Jorv;

namespace {

// Whether the statement only reads: a result that writes (a PRAGMA that sets
// something, an INSERT ... RETURNING) must never run again by itself.
bool SQLViewModelIsReadOnlyStatement(SQLite3::TDLSQLiteDatabase &db, const QString &sql)
{
    // The driver's function is reached through a pointer that may be null. When the question can't
    // be asked the answer is no, which only means the result isn't refreshed by itself.
    SQLite3::TSQLite3Driver *driver = db.SQLite3Driver();
    if (!driver || !driver->sqlite3_stmt_readonly || !db.GetConnected())
        return false;
    sqlite3_stmt *stmt = nullptr;
    // Preparing compiles the statement without stepping it, so asking changes no data. A success
    // without a statement, as SQLite gives for blank text or a lone comment, also counts as not
    // read-only.
    if (db.PrepareStatement(sql, stmt) != SQLite3::SQLiteOk || !stmt) {
        if (stmt)
            driver->sqlite3_finalize(stmt);
        return false;
    }
    const bool readOnly = driver->sqlite3_stmt_readonly(stmt) != 0;
    driver->sqlite3_finalize(stmt);
    return readOnly;
}

} // namespace

bool TStelvaneSQLViewModel::IsBrowsing() const
{
    // Other states, such as editing or inserting, hold input that a reopen would discard.
    return FQuery->Active() && FQuery->State() == System::dsBrowse;
}

bool TStelvaneSQLViewModel::IsSingleStatement(const QString &sql) const
{
    QStringList statements;
    SQLite3::SplitSQLScript(sql.trimmed(), statements);
    // An empty text passes here too; the further tests in IsRefreshableResult have to decide about
    // it.
    return statements.size() < 2;
}

bool TStelvaneSQLViewModel::IsRefreshableResult()
{
    SQLite3::TDLSQLiteDatabase *db = FQuery->Database();
    if (!db)
        return false;
    const QString sql = FQuery->SQLText();
    // The statement is prepared for the read-only test only once the first two tests have passed.
    return IsSingleStatement(sql) && db->HasSQLCursor(sql) && SQLViewModelIsReadOnlyStatement(*db, sql);
}

// Takes the marks that CheckResultsOutdated compares with. ExecuteStatement calls it right after
// opening the result, so the run's own earlier changes don't count as news.
void TStelvaneSQLViewModel::RememberVersions()
{
    if (SQLite3::TDLSQLiteDatabase *db = FQuery->Database()) {
        FLastSchemaVersion = db->SchemaVersion();
        FLastDataVersion = db->DataVersion();
        FLastChanges = db->GetConnected() ? db->GetTotalChanges() : db->TotalChanges();
    }
}

void TStelvaneSQLViewModel::CheckResultsOutdated()
{
    // The plain state tests come first, as IsRefreshableResult splits and prepares the SQL on each
    // call. FRefreshPending stays set from scheduling to the end of RefreshResults, which keeps a
    // second refresh from being started meanwhile.
    if (!SQLPageInteraction().MainWindowActive() || !StelvaneBaseSettings()->AutoRefreshData()
        || FRefreshPending || !IsBrowsing())
        return;
    if (!IsRefreshableResult())
        return;
    SQLite3::TDLSQLiteDatabase *db = FQuery->Database();
    const bool outdated = db->SchemaVersion() != FLastSchemaVersion || db->DataVersion() != FLastDataVersion
                          || db->GetTotalChanges() != FLastChanges;
    // With a cell editor open nothing is scheduled and the marks stay as they are, so a later
    // check still finds the result outdated.
    if (outdated && !Controls::IsGridCellEditorActive())
        ScheduleRefresh();
}

void TStelvaneSQLViewModel::MetadataChange(QObject *sender)
{
    // The cast gives null for a sender of another type, and the condition tests that before it
    // asks for the database.
    auto *metadata = qobject_cast<SQLite3::TDLSQLiteMetadata *>(sender);
    if (!StelvaneBaseSettings()->AutoRefreshData() || FRefreshPending || !FQuery->Active() || !metadata
        || !metadata->Database() || metadata->Database() != FQuery->Database() || !IsBrowsing())
        return;
    CheckResultsOutdated();
}

void TStelvaneSQLViewModel::ScheduleRefresh()
{
    FRefreshPending = true;
    FAsync->DoLater(System::TThreadMethod(this, &TStelvaneSQLViewModel::RefreshResults), System::toIfNotQueued,
                    nullptr);
}

void TStelvaneSQLViewModel::RefreshResults()
{
    const QString active = SQLPageInteraction().ActiveFormName();
    // FRefreshPending remains set while waiting, so the checks schedule nothing in between.
    if (!SQLPageInteraction().MainWindowActive() && active != QLatin1String("Settings_Editor")) {
        // Tried again once the dialog in front has gone.
        FAsync->DoAfter(System::TThreadMethod(this, &TStelvaneSQLViewModel::RefreshResults), 100,
                        System::toIfNotQueued, nullptr);
        return;
    }
    // Closing the query in the middle of a read or of another refresh would pull the rows from
    // under it, so this call queues itself again.
    if (FRefreshing || FQuery->Reading()) {
        ScheduleRefresh();
        return;
    }
    SQLite3::TDLSQLiteDatabase *db = FQuery->Database();
    if (!db) {
        FRefreshPending = false;
        return;
    }
    FRefreshing = true;
    // The marks are read before the reopen and stored after it. A change that arrives in between
    // then differs from them and leads to another refresh; marks read afterwards would hide it.
    const QString schemaVersion = db->SchemaVersion();
    const QString dataVersion = db->DataVersion();
    const qint64 changes = db->GetConnected() ? db->GetTotalChanges() : db->TotalChanges();
    FQuery->DisableControls();
    try {
        // The bookmark has to be taken before Close, while there is still a current row.
        System::TBookmark bookmark;
        if (FQuery->Active())
            bookmark = FQuery->GetBookmark();
        const QString sql = FQuery->SQLText();
        if (db->IsPreparableSQL(sql) && FQuery->Active()) {
            // The grid's sorting lasts for this one reopen.
            FQuery->SetKeepOrderClause(true);
            FQuery->Close();
            FQuery->SetCacheBlobs(FShowImages);
            OpenDataSet();
        } else {
            FQuery->Close();
        }
        // The row may be gone from the new result, in which case the position stays where opening
        // left it.
        if (FQuery->Active() && !bookmark.isEmpty() && FQuery->BookmarkValid(bookmark))
            FQuery->GotoBookmark(bookmark);
    } catch (...) {
        // A failed reopen leaves the result closed and reports nothing. Close may raise as well;
        // that is dropped so the steps below still run, above all the EnableControls that pairs
        // with DisableControls.
        try {
            FQuery->Close();
        } catch (...) {
        }
    }
    FRefreshing = false;
    FLastSchemaVersion = schemaVersion;
    FLastDataVersion = dataVersion;
    FLastChanges = changes;
    FQuery->EnableControls();
    // Cleared last, so that a check set off by the reopen or by EnableControls doesn't schedule
    // the next refresh.
    FRefreshPending = false;
}

} // namespace Stelvane
