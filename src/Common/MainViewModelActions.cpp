// The action list of the main view model and the six view commands.

#include "Common/DDLViewModel.h"
#include "Common/DataViewModel.h"
#include "Common/DbPropertiesViewModel.h"
#include "Common/DesignViewModel.h"
#include "Common/ExtensionsViewModel.h"
#include "Common/MainViewModel.h"
#include "Common/SQLViewModel.h"
#include "UI/Actions.h"

#include <QCoreApplication>
#include <QKeySequence>

namespace Stelvane {

namespace {

using M = TStelvaneMainViewModel;
using TActionHandler = void (TStelvaneMainViewModel::*)(QObject *);

// One row of the table that CreateActions walks. It holds source literals, a member pointer and a
// key, but nothing translated and nothing bound to an object: both happen when the action is made.
// Rows are filled by position, so a new field belongs at the end; put anywhere else, it would
// shift the values of the existing rows.
struct TActionEntry
{
    // Identifies the action. The description lookup compares it character by character, case
    // included, with TActionDescription::Name, so both tables have to spell it alike. A caption
    // could not do this job: "Delete" stands on acDeleteItem, acDeleteItem_Menu and acDeleteText.
    const char *Name;
    // English source text. QT_TRANSLATE_NOOP leaves the literal as it is and merely marks it for
    // collection by Qt's translation tools; the translated text is fetched in CreateActions.
    const char *Caption;
    // Need not be unique: pngTab is used by acViewDatabaseTab and by acViewSQLResults. An action
    // without a picture has an empty string here, as acFileDetach does.
    const char *ImageName;
    // The null rows run from acDatabaseRefresh to acCancelDbProperties. Two rows may share a
    // handler: acDeleteItem and acDeleteItem_Menu both run DeleteItemExecute, and differ in that
    // the second has no key.
    TActionHandler Handler; // null: the database page connects it when its view is made
    // Empty braces in a row mean no key. Keys repeat within the table: Ctrl+C is on acCopyItem,
    // acCopyText and acCopyRecords. Which of them answers is not settled here, and a map from key
    // to action built from these rows would be ambiguous.
    QKeySequence Shortcut;
};

// Longer text for some of the actions, held in a table of its own so that rows without one need no
// empty column. The two tables are joined by name while the actions are made. A row whose name
// matches no action has no effect and raises no error, so a misspelt name shows up merely as a
// missing description.
struct TActionDescription
{
    const char *Name;
    const char *Description;
};

} // namespace

// Builds the action list from two local tables, one for the actions and one for their
// descriptions. The list is cleared first, so a second call replaces the actions instead of
// doubling them, and captions and descriptions are then taken from the translations installed at
// that moment. To add a command, add a row to entries, with a handler declared in the view model,
// and, if wanted, a row to descriptions; the loop needs no change.
void TStelvaneMainViewModel::CreateActions()
{
    // In creation order: bars and menus list them in this order too.
    const TActionEntry entries[] = {
        {"acFileNew", QT_TRANSLATE_NOOP("Stelvane", "New Database"), "pngFileNew", &M::FileNewExecute, {}},
        {"acFileNewMemory", QT_TRANSLATE_NOOP("Stelvane", "New In-Memory Database"), "pngFileNew", &M::FileNewMemoryExecute, {}},
        {"acFileOpen", QT_TRANSLATE_NOOP("Stelvane", "Open Database"), "pngFileOpen", &M::FileOpenExecute, {}},
        {"acFileOpenDemo", QT_TRANSLATE_NOOP("Stelvane", "Open Demo Database"), "pngFileOpen", &M::FileOpenDemoExecute, {}},
        {"acFileClose", QT_TRANSLATE_NOOP("Stelvane", "Close Database"), "pngFileClose", &M::FileCloseExecute, {}},
        {"acFileCloseAll", QT_TRANSLATE_NOOP("Stelvane", "Close All Databases"), "pngFileCloseAll", &M::FileCloseAllExecute, {}},
        {"acFileRenameAlias", QT_TRANSLATE_NOOP("Stelvane", "Rename Database Alias"), "pngRenameDatabase", &M::FileRenameAliasExecute, {}},
        {"acFileAttach", QT_TRANSLATE_NOOP("Stelvane", "Attach Database"), "pngFileAttach", &M::FileAttachExecute, {}},
        {"acFileDetach", QT_TRANSLATE_NOOP("Stelvane", "Detach Database"), "", &M::FileDetachExecute, {}},
        {"acFileExit", QT_TRANSLATE_NOOP("Stelvane", "Exit"), "pngFileExit", &M::FileExitExecute, {}},
        {"acViewTreePanel", QT_TRANSLATE_NOOP("Stelvane", "Tree panel"), "pngTree", &M::ViewTreePanelExecute, {}},
        {"acViewDatabaseTab", QT_TRANSLATE_NOOP("Stelvane", "Database tab"), "pngTab", &M::ViewDatabaseTabExecute, {}},
        {"acViewDataTab", QT_TRANSLATE_NOOP("Stelvane", "Data tab"), "pngTab", &M::ViewDataTabExecute, {}},
        {"acViewDDLTab", QT_TRANSLATE_NOOP("Stelvane", "DDL tab"), "pngTab", &M::ViewDDLTabExecute, {}},
        {"acViewDesignTab", QT_TRANSLATE_NOOP("Stelvane", "Design tab"), "pngTab", &M::ViewDesignTabExecute, {}},
        {"acViewSQLTab", QT_TRANSLATE_NOOP("Stelvane", "SQL tab"), "pngTab", &M::ViewSQLTabExecute, {}},
        {"acViewExtensionsTab", QT_TRANSLATE_NOOP("Stelvane", "Extensions tab"), "pngTab", &M::ViewExtensionsTabExecute, {}},
        {"acDatabaseRefresh", QT_TRANSLATE_NOOP("Stelvane", "Refresh"), "pngDatabaseRefresh", nullptr, {}},
        {"acIntegrityCheck", QT_TRANSLATE_NOOP("Stelvane", "Integrity Check"), "pngDatabaseCheck", nullptr, {}},
        {"acVacuum", QT_TRANSLATE_NOOP("Stelvane", "Vacuum"), "pngDatabaseVacuum", nullptr, {}},
        {"acVacuumInto", QT_TRANSLATE_NOOP("Stelvane", "Vacuum Into..."), "pngDatabaseVacuum", nullptr, {}},
        {"acReindexAllTables", QT_TRANSLATE_NOOP("Stelvane", "Reindex All Tables"), "pngReindexAllTables", nullptr, {}},
        {"acAnalyze", QT_TRANSLATE_NOOP("Stelvane", "Analyze"), "pngChart", nullptr, {}},
        {"acOptimize", QT_TRANSLATE_NOOP("Stelvane", "Optimize"), "pngChart", nullptr, {}},
        {"acIncrementalVacuum", QT_TRANSLATE_NOOP("Stelvane", "Incremental Vacuum"), "pngDatabaseVacuum", nullptr, {}},
        {"acCheckpointPassive", QT_TRANSLATE_NOOP("Stelvane", "Passive"), "", nullptr, {}},
        {"acCheckpointFull", QT_TRANSLATE_NOOP("Stelvane", "Full"), "", nullptr, {}},
        {"acCheckpointRestart", QT_TRANSLATE_NOOP("Stelvane", "Restart"), "", nullptr, {}},
        {"acCheckpointTruncate", QT_TRANSLATE_NOOP("Stelvane", "Truncate"), "", nullptr, {}},
        {"acApplyDbProperties", QT_TRANSLATE_NOOP("Stelvane", "Apply"), "pngApply", nullptr, {}},
        {"acCancelDbProperties", QT_TRANSLATE_NOOP("Stelvane", "Cancel"), "pngCancel", nullptr, {}},
        {"acLoadExtension", QT_TRANSLATE_NOOP("Stelvane", "Load Extension"), "pngFileLoadExtension", &M::LoadExtensionExecute, {}},
        {"acUnloadExtension", QT_TRANSLATE_NOOP("Stelvane", "Unload Extension"), "pngUnloadExtension", &M::UnloadExtensionExecute, {}},
        {"acExtensionForDatabase", QT_TRANSLATE_NOOP("Stelvane", "Load With This Database"), "", &M::ExtensionForDatabaseExecute, {}},
        {"acBrowseExtensions", QT_TRANSLATE_NOOP("Stelvane", "Available Extensions..."), "pngBrowseExtensions", &M::BrowseExtensionsExecute, {}},
        {"acNewTable", QT_TRANSLATE_NOOP("Stelvane", "New Table"), "pngNewTable", &M::NewTableExecute, {}},
        {"acNewView", QT_TRANSLATE_NOOP("Stelvane", "New View"), "pngNewView", &M::NewViewExecute, {}},
        {"acNewVirtualTable", QT_TRANSLATE_NOOP("Stelvane", "New Virtual Table"), "pngNewVirtualTable", &M::NewVirtualTableExecute, {}},
        {"acRenameTable", QT_TRANSLATE_NOOP("Stelvane", "Rename Table"), "pngRenameTable", &M::RenameTableExecute, {}},
        {"acReindexTable", QT_TRANSLATE_NOOP("Stelvane", "Reindex Table"), "pngReindexTable", &M::ReindexTableExecute, {}},
        {"acConvertToStrict", QT_TRANSLATE_NOOP("Stelvane", "Convert to STRICT..."), "pngConvertToStrict", &M::ConvertToStrictExecute, {}},
        {"acEmptyTable", QT_TRANSLATE_NOOP("Stelvane", "Empty Table"), "pngEmptyTable", &M::EmptyTableExecute, {}},
        {"acDeleteItem", QT_TRANSLATE_NOOP("Stelvane", "Delete"), "pngDeleteItem", &M::DeleteItemExecute, QKeySequence(Qt::Key_Delete)},
        {"acDeleteItem_Menu", QT_TRANSLATE_NOOP("Stelvane", "Delete"), "pngDeleteItem", &M::DeleteItemExecute, {}},
        {"acCopyItem", QT_TRANSLATE_NOOP("Stelvane", "Copy"), "pngCopy", &M::CopyItemExecute, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"acPasteItem", QT_TRANSLATE_NOOP("Stelvane", "Paste"), "pngPaste", &M::PasteItemExecute, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"acClearText", QT_TRANSLATE_NOOP("Stelvane", "Clear"), "pngClear", &M::ClearTextExecute, {}},
        {"acCutText", QT_TRANSLATE_NOOP("Stelvane", "Cut"), "pngCut", &M::CutTextExecute, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"acCopyText", QT_TRANSLATE_NOOP("Stelvane", "Copy"), "pngCopy", &M::CopyTextExecute, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"acPasteText", QT_TRANSLATE_NOOP("Stelvane", "Paste"), "pngPaste", &M::PasteTextExecute, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"acSelectAllText", QT_TRANSLATE_NOOP("Stelvane", "Select All"), "pngSelectAll", &M::SelectAllTextExecute, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"acDeleteText", QT_TRANSLATE_NOOP("Stelvane", "Delete"), "pngDeleteItem", &M::DeleteTextExecute, QKeySequence(Qt::Key_Delete)},
        {"acRecordEditor", QT_TRANSLATE_NOOP("Stelvane", "Record Editor"), "pngRecordEditor", &M::RecordEditorExecute, {}},
        {"acTextEditor", QT_TRANSLATE_NOOP("Stelvane", "Text Editor"), "pngTextEditor", &M::TextEditorExecute, {}},
        {"acJsonEditor", QT_TRANSLATE_NOOP("Stelvane", "JSON Editor"), "pngTextEditor", &M::JsonEditorExecute, {}},
        {"acNumericEditor", QT_TRANSLATE_NOOP("Stelvane", "Numeric Editor"), "pngTextEditor", &M::NumericEditorExecute, {}},
        {"acValueInspector", QT_TRANSLATE_NOOP("Stelvane", "Value Inspector"), "pngRecordEditor", &M::ValueInspectorExecute, {}},
        {"acImageEditor", QT_TRANSLATE_NOOP("Stelvane", "Image Editor"), "pngImageEditor", &M::ImageEditorExecute, {}},
        {"acHexEditor", QT_TRANSLATE_NOOP("Stelvane", "Hex Editor"), "pngHexEditor", &M::HexEditorExecute, {}},
        {"acToggleCellSelect", QT_TRANSLATE_NOOP("Stelvane", "Switch to Cell Select Mode"), "", &M::ToggleCellSelectExecute, {}},
        {"acSetCellsToValue", QT_TRANSLATE_NOOP("Stelvane", "Set Cells To Value"), "pngSetCellsToValue", &M::SetCellsToValueExecute, {}},
        {"acSetCellsToNull", QT_TRANSLATE_NOOP("Stelvane", "Set Cells To Null"), "pngSetCellsToNull", &M::SetCellsToNullExecute, {}},
        {"acDeleteSelectedRows", QT_TRANSLATE_NOOP("Stelvane", "Delete Selected Rows"), "pngDeleteItem", &M::DeleteSelectedRowsExecute, {}},
        {"acSelectColumns", QT_TRANSLATE_NOOP("Stelvane", "Select Columns"), "pngSelectColumns", &M::SelectColumnsExecute, {}},
        {"acGenerateRandomData", QT_TRANSLATE_NOOP("Stelvane", "Generate Random Data"), "pngGenerateRandomData", &M::GenerateRandomDataExecute, {}},
        {"acCopyRecords", QT_TRANSLATE_NOOP("Stelvane", "Copy Records"), "pngCopy", &M::CopyRecordsExecute, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"acExportToCSV", QT_TRANSLATE_NOOP("Stelvane", "Export To CSV..."), "", &M::ExportToCSVExecute, {}},
        {"acExportToTSV", QT_TRANSLATE_NOOP("Stelvane", "Export To TSV..."), "", &M::ExportToTSVExecute, {}},
        {"acExportToJSON", QT_TRANSLATE_NOOP("Stelvane", "Export To JSON..."), "", &M::ExportToJSONExecute, {}},
        {"acExportToExcel", QT_TRANSLATE_NOOP("Stelvane", "Export To Excel (XLSX)..."), "", &M::ExportToExcelExecute, {}},
        {"acExportToODS", QT_TRANSLATE_NOOP("Stelvane", "Export To Open Document Spreadsheet (ODS)..."), "", &M::ExportToODSExecute, {}},
        {"acExportToXML", QT_TRANSLATE_NOOP("Stelvane", "Export To XML..."), "", &M::ExportToXMLExecute, {}},
        {"acExportToHTML", QT_TRANSLATE_NOOP("Stelvane", "Export To HTML..."), "", &M::ExportToHTMLExecute, {}},
        {"acPasteRecords", QT_TRANSLATE_NOOP("Stelvane", "Paste Records"), "pngPaste", &M::PasteRecordsExecute, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"acCloneRecord", QT_TRANSLATE_NOOP("Stelvane", "Clone Record"), "pngCopy", &M::CloneRecordExecute, {}},
        {"acShowCustomFormatDialog", QT_TRANSLATE_NOOP("Stelvane", "Custom Format Cells"), "", &M::ShowCustomFormatDialogExecute, {}},
        {"acViewSQLResults", QT_TRANSLATE_NOOP("Stelvane", "Show results window"), "pngTab", &M::ViewSQLResultsExecute, {}},
        {"acFormatSQL", QT_TRANSLATE_NOOP("Stelvane", "Format SQL"), "pngFormatSQL", &M::FormatSQLExecute, {}},
        {"acExecuteSQL", QT_TRANSLATE_NOOP("Stelvane", "Execute SQL"), "pngExecuteSQL", &M::ExecuteSQLExecute, QKeySequence(Qt::Key_F5)},
        {"acExecuteCurrentSQLLine", QT_TRANSLATE_NOOP("Stelvane", "Execute SQL (current line)"), "pngExecuteSQL", &M::ExecuteCurrentSQLLineExecute, QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {"acExecuteCurrentSQLStatement", QT_TRANSLATE_NOOP("Stelvane", "Execute SQL (current statement)"), "pngExecuteSQL", &M::ExecuteCurrentSQLStatementExecute, QKeySequence(Qt::CTRL | Qt::Key_F5)},
        {"acExplainQueryPlan", QT_TRANSLATE_NOOP("Stelvane", "Explain Query Plan"), "pngExplainQueryPlan", &M::ExplainQueryPlanExecute, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"acAdviseIndexes", QT_TRANSLATE_NOOP("Stelvane", "Index Advisor"), "pngExplainQueryPlan", &M::AdviseIndexesExecute, {}},
        {"acQueryHistory", QT_TRANSLATE_NOOP("Stelvane", "Query History"), "pngLoadSQLScript", &M::QueryHistoryExecute, {}},
        {"acSQLLog", QT_TRANSLATE_NOOP("Stelvane", "SQL Log"), "", &M::SQLLogExecute, {}},
        {"acFindInDatabase", QT_TRANSLATE_NOOP("Stelvane", "Find in Database..."), "pngFind", &M::FindInDatabaseExecute, {}},
        {"acDataTransfer", QT_TRANSLATE_NOOP("Stelvane", "Transfer Data..."), "", &M::DataTransferExecute, {}},
        {"acStopQuery", QT_TRANSLATE_NOOP("Stelvane", "Stop Query"), "pngStopQuery", &M::StopQueryExecute, {}},
        {"acNewSQLTab", QT_TRANSLATE_NOOP("Stelvane", "New SQL Tab"), "pngNewSQLTab", &M::NewSQLTabExecute, {}},
        {"acCloseSQLTab", QT_TRANSLATE_NOOP("Stelvane", "Close SQL Tab"), "pngCloseSQLTab", &M::CloseSQLTabExecute, {}},
        {"acCloseSQLTabFromTab", QT_TRANSLATE_NOOP("Stelvane", "Close SQL Tab"), "pngCloseSQLTab", &M::CloseSQLTabFromTabExecute, {}},
        {"acCloseOtherSQLTabsFromTab", QT_TRANSLATE_NOOP("Stelvane", "Close Other SQL Tabs"), "pngCloseSQLTab", &M::CloseOtherSQLTabsFromTabExecute, {}},
        {"acOpenSQLScript", QT_TRANSLATE_NOOP("Stelvane", "Open SQL Script"), "pngLoadSQLScript", &M::OpenSQLScriptExecute, {}},
        {"acSaveSQLScript", QT_TRANSLATE_NOOP("Stelvane", "Save SQL Script"), "pngSaveSQLScript", &M::SaveSQLScriptExecute, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"acSaveSQLScriptAs", QT_TRANSLATE_NOOP("Stelvane", "Save SQL Script as..."), "pngSaveSQLScript", &M::SaveSQLScriptAsExecute, {}},
        {"acFind", QT_TRANSLATE_NOOP("Stelvane", "Find..."), "pngFind", &M::FindExecute, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"acFindNext", QT_TRANSLATE_NOOP("Stelvane", "Find next..."), "pngFindNext", &M::FindNextExecute, QKeySequence(Qt::Key_F3)},
        {"acFindPrev", QT_TRANSLATE_NOOP("Stelvane", "Find previous..."), "pngFindPrev", &M::FindPrevExecute, QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {"acClearHighlight", QT_TRANSLATE_NOOP("Stelvane", "Clear Highlight"), "", &M::ClearHighlightExecute, {}},
        {"acReplace", QT_TRANSLATE_NOOP("Stelvane", "Replace..."), "pngReplace", &M::ReplaceExecute, QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"acCommentText", QT_TRANSLATE_NOOP("Stelvane", "Comment/Uncomment Text"), "pngCommentText", &M::CommentTextExecute, QKeySequence(Qt::CTRL | Qt::Key_Slash)},
        {"acBeginTransaction", QT_TRANSLATE_NOOP("Stelvane", "Begin Transaction"), "pngBeginTransaction", &M::BeginTransactionExecute, {}},
        {"acSavepoint", QT_TRANSLATE_NOOP("Stelvane", "New Savepoint"), "pngSavepoint", &M::SavepointExecute, {}},
        {"acCommit", QT_TRANSLATE_NOOP("Stelvane", "Commit"), "pngCommit", &M::CommitExecute, {}},
        {"acReleaseSavepoint", QT_TRANSLATE_NOOP("Stelvane", "Release Savepoint"), "pngReleaseSavepoint", &M::ReleaseSavepointExecute, {}},
        {"acRollback", QT_TRANSLATE_NOOP("Stelvane", "Rollback"), "pngRollback", &M::RollbackExecute, {}},
        {"acRollbackToSavepoint", QT_TRANSLATE_NOOP("Stelvane", "Rollback To Savepoint"), "pngRollbackToSavepoint", &M::RollbackToSavepointExecute, {}},
        {"acToolsOptions", QT_TRANSLATE_NOOP("Stelvane", "Options"), "pngToolsOptions", &M::ToolsOptions, {}},
        {"acIncreaseFontSize", QT_TRANSLATE_NOOP("Stelvane", "Increase Font Size"), "pngIncreaseFontSize", &M::IncreaseFontSizeExecute, QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus)},
        {"acDecreaseFontSize", QT_TRANSLATE_NOOP("Stelvane", "Decrease Font Size"), "pngDecreaseFontSize", &M::DecreaseFontSizeExecute, QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus)},
        {"acHelpContents", QT_TRANSLATE_NOOP("Stelvane", "Contents"), "pngHelpContents", &M::HelpContentsExecute, {}},
        {"acStelvaneHomepage", QT_TRANSLATE_NOOP("Stelvane", "Stelvane Homepage"), "pngStelvaneHomepage", &M::StelvaneHomepageExecute, {}},
        {"acSQLiteOnlineHelp", QT_TRANSLATE_NOOP("Stelvane", "SQLite Online Help"), "pngSQLiteOnlineHelp", &M::SQLiteOnlineHelpExecute, {}},
        {"acSQLiteHomepage", QT_TRANSLATE_NOOP("Stelvane", "SQLite Homepage"), "pngSQLiteHomepage", &M::SQLiteHomepageExecute, {}},
        {"acSendFeedback", QT_TRANSLATE_NOOP("Stelvane", "Send Feedback"), "pngSendFeedback", &M::SendFeedbackExecute, {}},
        {"acCheckForNewVersion", QT_TRANSLATE_NOOP("Stelvane", "Check For New Version"), "pngCheckForNewVersion", &M::CheckForNewVersionExecute, {}},
        {"acHelpAbout", QT_TRANSLATE_NOOP("Stelvane", "About Stelvane"), "pngHelpAbout", &M::HelpAboutExecute, {}},
        // The query builder page and its two commands.
        {"acViewQueryBuilderTab", QT_TRANSLATE_NOOP("Stelvane", "SQL builder tab"), "pngTab", &M::ViewQueryBuilderTabExecute, {}},
        {"acBuildSQL", QT_TRANSLATE_NOOP("Stelvane", "Build SQL"), "pngNewSQLTab", &M::BuildSQLExecute, {}},
        {"acBuildAndExecuteSQL", QT_TRANSLATE_NOOP("Stelvane", "Build and Execute SQL"), "pngExecuteSQL", &M::BuildAndExecuteSQLExecute, {}},    };
    // Rows are found by name, so their order has no effect, unlike that of entries. An action may
    // be left out: acFileNew has no row and simply goes without a description.
    const TActionDescription descriptions[] = {
        {"acIntegrityCheck", QT_TRANSLATE_NOOP("Stelvane", "Look for damage in the file and the schema.")},
        {"acAdviseIndexes", QT_TRANSLATE_NOOP("Stelvane", "Suggest indexes that would speed up the statement.")},
        {"acFindInDatabase", QT_TRANSLATE_NOOP("Stelvane", "Search every column of every table for a value.")},
        {"acVacuum", QT_TRANSLATE_NOOP("Stelvane", "Rebuild the file, reclaiming free pages.")},
        {"acVacuumInto", QT_TRANSLATE_NOOP("Stelvane", "Write a compacted copy to another file.")},
        {"acReindexAllTables", QT_TRANSLATE_NOOP("Stelvane", "Rebuild every index from the table data.")},
        {"acAnalyze", QT_TRANSLATE_NOOP("Stelvane", "Gather the statistics the query planner uses.")},
        {"acOptimize", QT_TRANSLATE_NOOP("Stelvane", "Analyze only the tables that need it.")},
        {"acIncrementalVacuum", QT_TRANSLATE_NOOP("Stelvane", "Release free pages (auto_vacuum = incremental only).")},
        {"acFormatSQL", QT_TRANSLATE_NOOP("Stelvane", "Reformat keywords, indentation and line breaks.")},
        {"acExecuteSQL", QT_TRANSLATE_NOOP("Stelvane", "Run every statement in order.")},
        {"acExecuteCurrentSQLLine", QT_TRANSLATE_NOOP("Stelvane", "Run the line the cursor is on and nothing else.")},
        {"acExecuteCurrentSQLStatement", QT_TRANSLATE_NOOP("Stelvane", "Run the statement the cursor is in.")},
        {"acExplainQueryPlan", QT_TRANSLATE_NOOP("Stelvane", "Show how SQLite would run the statement.")},
        {"acQueryHistory", QT_TRANSLATE_NOOP("Stelvane", "Search scripts run on the SQL tab and reopen them.")},
        {"acSQLLog", QT_TRANSLATE_NOOP("Stelvane", "Every statement the open databases run, with its time or its error.")},
        {"acStopQuery", QT_TRANSLATE_NOOP("Stelvane", "Interrupt the statement and roll back its changes.")},
        {"acNewSQLTab", QT_TRANSLATE_NOOP("Stelvane", "Another editor, with its own results and its own file.")},
        {"acClearHighlight", QT_TRANSLATE_NOOP("Stelvane", "Remove the Find highlighting (Esc in the grid).")},
        {"acBeginTransaction", QT_TRANSLATE_NOOP("Stelvane", "Nothing is saved until you commit.")},
        {"acCommit", QT_TRANSLATE_NOOP("Stelvane", "Write everything done since the transaction began.")},
        {"acRollback", QT_TRANSLATE_NOOP("Stelvane", "Undo everything done since the transaction began.")},    };
    // Finds the description for an action name by a linear scan, which is enough for a table this
    // short that is read while the list is built. It captures the local array by reference, so it
    // must not outlive this call. The pointer it returns is to a string literal, still in English,
    // which the caller translates.
    auto descriptionOf = [&descriptions](const char *name) -> const char * {
        for (const TActionDescription &entry : descriptions) {
            // qstrcmp compares the characters. Comparing the two pointers with == would ask
            // whether both literals share one address, which C++ does not promise even for equal
            // text.
            if (qstrcmp(entry.Name, name) == 0)
                return entry.Description;
        }
        // Null stands for "no description" and is what the loop below tests. An empty string would
        // pass that test and set an empty description on the action.
        return nullptr;
    };

    // Clearing and refilling run between BeginUpdate and EndUpdate, as one change to the list. The
    // two calls have to stay paired on every way out, hence the try block around the work.
    FActions->BeginUpdate();
    try {
        // Must come before the loop, or a repeated call would add a second acFileNew beside the
        // first. The old actions are not kept: if a later step throws, the list is left with the
        // rows added up to that point.
        FActions->Clear();
        for (const TActionEntry &entry : entries) {
            const QString name = QString::fromLatin1(entry.Name);
            // The context has to be the one given to QT_TRANSLATE_NOOP in the table, or the lookup
            // misses. A miss is not an error: translate then returns the source text, so "Vacuum"
            // stays "Vacuum".
            const QString caption = QCoreApplication::translate("Stelvane", entry.Caption);
            const QString image = QString::fromLatin1(entry.ImageName);
            // A row with a handler is bound to this view model: acFileNew calls FileNewExecute on
            // this object, so the action must not fire once the object is gone. A row with a null
            // handler, such as acVacuum, takes the other overload and is added with its caption,
            // image and key alone.
            Jorv::UI::TJorvAction *action =
                entry.Handler ? FActions->Add(name, caption, image,
                                              Jorv::System::TNotifyEvent(this, entry.Handler), entry.Shortcut)
                              : FActions->Add(name, caption, image, entry.Shortcut);
            // The lookup uses the literal from the table, not the QString made from it. For
            // acVacuum it yields a text, which is translated and set; for acFileNew it yields
            // null, and the action stays as Add made it.
            if (const char *description = descriptionOf(entry.Name))
                action->SetDescription(QCoreApplication::translate("Stelvane", description));
        }
    } catch (...) {
        // Without this call an exception from the loop would skip the EndUpdate below and leave
        // BeginUpdate unmatched. The bare throw passes the same exception on, so the caller still
        // learns that the list is incomplete.
        FActions->EndUpdate();
        throw;
    }
    // Stands outside the try block on purpose: were EndUpdate itself to throw here, the handler
    // above would not run it a second time.
    FActions->EndUpdate();
}

// --- Handlers -------------------------------------------------------------------

void TStelvaneMainViewModel::DoNothing(QObject *) {}

// An empty handler is not the same as a null one in the table. Null leaves the action for the
// database page to connect, while this one is bound like its neighbours and does nothing when it
// runs.
void TStelvaneMainViewModel::StopQueryExecute(QObject *)
{
    // The SQL page stops a running statement by its own means.
}

void TStelvaneMainViewModel::CheckForNewVersionExecute(QObject *)
{
    CheckForNewVersion(false);
}

// The view model does not touch the panel itself; it raises an event and leaves the work to
// whoever assigned it.
void TStelvaneMainViewModel::ViewTreePanelExecute(QObject *)
{
    // With no listener, as in a run without a main window, the command does nothing. The sender
    // passed on is this view model, not the action that was triggered.
    if (FOnViewTreePanel.IsAssigned())
        FOnViewTreePanel(this);
}

// Brings the page of the given class to the front, making it first if the list has none. The class
// is passed as a meta-object, so one method serves all the tab commands below. Returns the
// selected page, or null when the class could not be instantiated, in which case the list and the
// selection are left as they were.
Jorv::UI::TViewModel *TStelvaneMainViewModel::SelectPageOfClass(const QMetaObject *pageClass)
{
    Jorv::UI::TViewModel *page = nullptr;
    // The loop ends at the first match, so if several pages fit, the one that comes first in the
    // list is chosen.
    for (qsizetype i = 0; i < FViewModels->Count() && !page; ++i) {
        // inherits is true for the class itself and for classes derived from it. A page of a
        // subclass is therefore reused, and no second page of the base class is added beside it.
        if (FViewModels->Items(i)->metaObject()->inherits(pageClass))
            page = FViewModels->Items(i);
    }
    if (!page) {
        // newInstance can use only a public constructor marked Q_INVOKABLE that takes no
        // arguments; without one it returns null. The cast also yields null for a class that is
        // not a view model, so both cases end in the test below.
        page = qobject_cast<Jorv::UI::TViewModel *>(pageClass->newInstance());
        if (!page)
            return nullptr;
        // A new page joins the list before it is selected, so the selection works on a listed page
        // whether it was found or just made. It also lets the next call find this page instead of
        // making another.
        FViewModels->Add(page);
    }
    // Reached for found and new pages alike; a page that was already selected is simply selected
    // again.
    page->SetSelected(true);
    return page;
}

// This and the five commands after it differ only in the class they name. On first use the page is
// made, added and selected; on later uses the same page is found and selected, so repeating a
// command does not pile up pages.
void TStelvaneMainViewModel::ViewDatabaseTabExecute(QObject *)
{
    // staticMetaObject describes the class without an instance, which is what allows the search to
    // run before any such page exists.
    SelectPageOfClass(&TStelvaneDbPropertiesViewModel::staticMetaObject);
}

void TStelvaneMainViewModel::ViewDataTabExecute(QObject *)
{
    SelectPageOfClass(&TStelvaneDataViewModel::staticMetaObject);
}

void TStelvaneMainViewModel::ViewDDLTabExecute(QObject *)
{
    SelectPageOfClass(&TStelvaneDDLViewModel::staticMetaObject);
}

void TStelvaneMainViewModel::ViewDesignTabExecute(QObject *)
{
    SelectPageOfClass(&TStelvaneDesignViewModel::staticMetaObject);
}

void TStelvaneMainViewModel::ViewSQLTabExecute(QObject *)
{
    SelectPageOfClass(&TStelvaneSQLViewModel::staticMetaObject);
}

void TStelvaneMainViewModel::ViewExtensionsTabExecute(QObject *)
{
    // The result is dropped, as in the other tab commands. If the page class cannot be made
    // through its meta-object, the command ends without a message, so a new page class needs its
    // invokable constructor before it is wired up like this.
    SelectPageOfClass(&TStelvaneExtensionsViewModel::staticMetaObject);
}

} // namespace Stelvane
