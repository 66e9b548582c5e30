#pragma once

// The root view model of the program: the main window binds to it and every page,
// command and status text hangs off it. Its parts:
//   MainViewModel.cpp         construction, the deferred and repeating work, the
//                             questions before the window closes, destruction;
//   MainViewModelActions.cpp  the action list and the six view commands;
//   MainViewModelMenus.cpp    the ten menu layouts;
//   MainViewModelSQLTabs.cpp  the SQL tabs: new, open, the tab files, closing;
//   MainViewModelFileCommands.cpp  the database file and extension commands, the
//                             remembered databases and the header's database texts,
//                             handed to the database commands (DatabaseCommands.h).
//   MainViewModelNameSources.cpp  the names the SQL completion asks for.
//   MainViewModelState.cpp    what each state change does process-wide, the library
//                             switch, the type mappings, the status texts;
//   MainViewModelActionStates.cpp  the one coalesced update of every action's state;
//   MainViewModelSchemaCommands.cpp  new, rename, reindex, empty, delete, copy and
//                             paste of schema objects;
//   MainViewModelDataCommands.cpp  the grid and value commands;
//   MainViewModelTransactions.cpp  transactions, savepoints and the application
//                             commands (options, font sizes, help, web pages, mail).
//   MainViewModelHistoryAndLog.cpp  the query history window and the SQL log page.
//   MainViewModelFindCommands.cpp  the text and find commands, on the focused control's
//                             edit and find targets and on the current grid's search.
//   MainViewModelQueryBuilder.cpp  the query builder page and its two commands that
//                             put its SQL into a new SQL tab.
//   MainViewModelWindowMembers.h  the plain state the window and the settings bind,
//                             from which the model derives.

#include "Common/BaseSettingsIntf.h"
#include "Common/FileAssociations.h"
#include "Common/MainViewModelWindowMembers.h"
#include "Common/MetadataList.h"
#include "Common/SQLViewModel.h"
#include "Common/TreeViewAdapterSQLiteMetadata.h"
#include "Data/DbCommon/TypeMappingExt.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Async.h"
#include "System/Platform/Method.h"
#include "UI/Actions.h"
#include "UI/Menus.h"
#include "UI/ViewModel.h"

#include <QDateTime>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace Jorv::Controls {
class TDataSearch;
}
namespace Jorv::ObjectEditor {
class TObjectEditorHelper;
}
namespace Jorv::SingleInstance {
class TOneInstance;
}

namespace Stelvane {

class TDatabaseCommands;
class TStelvaneDesignViewModel;
class TStelvaneMainViewModel;


// Receives the destruction of the current dataset, field and grid the main view model
// shows, and clears the reference the main view model keeps to it.
class TMainViewModelNotifier : public QObject
{
    Q_OBJECT

public:
    explicit TMainViewModelNotifier(TStelvaneMainViewModel *owner);

    // Starts watching Component; it is forgotten by the owner once destroyed.
    void Watch(QObject *component);
    void Unwatch(QObject *component);
    void ClearOwner() { FOwner = nullptr; }

private:
    void ComponentDestroyed(QObject *component);

    TStelvaneMainViewModel *FOwner; // Not owned: the owner.
};

// The time of the last completed update check, for the whole process: read when the
// main view model is made, written back when it is destroyed.
QDateTime LastUpdateCheck();
void SetLastUpdateCheck(const QDateTime &value);
// The earliest date-time: what a missing or unreadable stored time gives.
QDateTime EarliestDateTime();
// The stored form "yyyy-mm-dd hh:nn:ss", and the reading of it: that form, else the
// platform's default date-time form, else EarliestDateTime().
QString LastUpdateCheckText(const QDateTime &value);
QDateTime ParseLastUpdateCheck(const QString &text);
// Whether more than CheckUpdateDays days (as a real number) passed since Last; never
// for 0 days.
bool UpdateCheckDue(const QDateTime &now, const QDateTime &last, int checkUpdateDays);
// "Stelvane Orlith " with the first two parts of the file version, "(x64)".
QString MainTitleForVersion(const QString &fileVersion);

class TStelvaneMainViewModel : public TMainViewModelWindowMembers
{
    Q_OBJECT
    Q_PROPERTY(Jorv::UI::TJorvActionList *Actions READ Actions)
    Q_PROPERTY(Jorv::UI::TJorvMenu *MainMenu READ MainMenu)
    Q_PROPERTY(Jorv::UI::TJorvMenu *ToolbarMenu READ ToolbarMenu)
    Q_PROPERTY(Jorv::UI::TJorvMenu *TreePopupMenu READ TreePopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvMenu *MainDataPopupMenu READ MainDataPopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvMenu *DataPopupMenu READ DataPopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvMenu *SQLPopupMenu READ SQLPopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvMenu *SQLTabPopupMenu READ SQLTabPopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvMenu *LogTabPopupMenu READ LogTabPopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvMenu *TextPopupMenu READ TextPopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvMenu *ExtensionPopupMenu READ ExtensionPopupMenu)
    Q_PROPERTY(Stelvane::TMetadataList *MetadataList READ MetadataList)
    Q_PROPERTY(Stelvane::TTreeViewAdapterSQLiteMetadata *TreeViewAdapter READ TreeViewAdapter)
    Q_PROPERTY(Jorv::UI::TViewModelList *ViewModels READ ViewModels)
    Q_PROPERTY(Jorv::UI::TViewModel *SelectedViewModel READ SelectedViewModel WRITE SetSelectedViewModel)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
    Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
    Q_PROPERTY(Jorv::DbCommon::TDLTypeMappingsExt *TypeMappings READ TypeMappings WRITE SetTypeMappings)
    Q_PROPERTY(Stelvane::TFileAssociationList *FileAssociations READ FileAssociations WRITE SetFileAssociations)
    Q_PROPERTY(QString DriverDescription READ DriverDescription)
    Q_PROPERTY(QString QueryStatus READ QueryStatus WRITE SetQueryStatus)
    Q_PROPERTY(bool SupportsEncryption READ SupportsEncryption)
    Q_PROPERTY(bool SupportsEncryptionV2 READ SupportsEncryptionV2)
    Q_PROPERTY(bool CanCloseTabFromTab READ CanCloseTabFromTab)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnViewTreePanel READ OnViewTreePanel WRITE SetOnViewTreePanel)
    Q_PROPERTY(QString SQLiteLibrary READ SQLiteLibrary WRITE SetSQLiteLibrary)
    Q_PROPERTY(Jorv::SQLite3::TSQLEvent OnLoadIntoSQLBuilder READ OnLoadIntoSQLBuilder WRITE SetOnLoadIntoSQLBuilder)

public:
    Q_INVOKABLE TStelvaneMainViewModel();
    ~TStelvaneMainViewModel() override;

    bool IsMainViewModel() const override { return true; }

    Jorv::UI::TJorvActionList *Actions() const { return FActions; }
    Jorv::UI::TJorvMenu *MainMenu() const { return FMainMenu; }
    Jorv::UI::TJorvMenu *ToolbarMenu() const { return FToolbarMenu; }
    Jorv::UI::TJorvMenu *TreePopupMenu() const { return FTreePopupMenu; }
    Jorv::UI::TJorvMenu *MainDataPopupMenu() const { return FMainDataPopupMenu; }
    Jorv::UI::TJorvMenu *DataPopupMenu() const { return FDataPopupMenu; }
    Jorv::UI::TJorvMenu *SQLPopupMenu() const { return FSQLPopupMenu; }
    Jorv::UI::TJorvMenu *SQLTabPopupMenu() const { return FSQLTabPopupMenu; }
    Jorv::UI::TJorvMenu *LogTabPopupMenu() const { return FLogTabPopupMenu; }
    Jorv::UI::TJorvMenu *TextPopupMenu() const { return FTextPopupMenu; }
    Jorv::UI::TJorvMenu *ExtensionPopupMenu() const { return FExtensionPopupMenu; }
    TMetadataList *MetadataList() const { return FMetadataList; }
    TTreeViewAdapterSQLiteMetadata *TreeViewAdapter() const { return FTreeViewAdapter; }
    Jorv::UI::TViewModelList *ViewModels() const { return FViewModels; }
    // The page whose tab is in front; null when none is.
    Jorv::UI::TViewModel *SelectedViewModel() const;
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value);
    QObject *CurrentObject() const { return FCurrentObject; }
    void SetCurrentObject(QObject *value);
    Jorv::DbCommon::TDLTypeMappingsExt *TypeMappings() const { return FTypeMappings; }
    // Takes a copy of the mappings.
    void SetTypeMappings(Jorv::DbCommon::TDLTypeMappingsExt *value);
    TFileAssociationList *FileAssociations() const { return FFileAssociations; }
    // Takes a copy of the associations.
    void SetFileAssociations(TFileAssociationList *value);
    QString DriverDescription() const { return FDriverDescription; }
    QString QueryStatus() const { return FQueryStatus; }
    void SetQueryStatus(const QString &value);
    bool SupportsEncryption() const { return FSupportsEncryption; }
    bool SupportsEncryptionV2() const { return FSupportsEncryptionV2; }
    bool CanCloseTabFromTab() const { return FCanCloseTabFromTab; }
    Jorv::System::TNotifyEvent OnViewTreePanel() const { return FOnViewTreePanel; }
    void SetOnViewTreePanel(const Jorv::System::TNotifyEvent &value) { FOnViewTreePanel = value; }
    // --- The query builder page (MainViewModelQueryBuilder.cpp).
    // (Sender, SQL): shows a statement in the query builder's diagram.
    Jorv::SQLite3::TSQLEvent OnLoadIntoSQLBuilder() const { return FOnLoadIntoSQLBuilder; }
    void SetOnLoadIntoSQLBuilder(const Jorv::SQLite3::TSQLEvent &value) { FOnLoadIntoSQLBuilder = value; }
    // The query builder page, made on first use and brought to the front.
    Jorv::UI::TViewModel *QueryBuilderPage();
    // The settings editor's form, once made.
    QWidget *SettingsForm() const;
    // Another page in front: the SQL mirrors and the Ctrl+S rule follow it.
    void SetSelectedViewModel(Jorv::UI::TViewModel *value);
    QString SQLiteLibrary() const { return FSQLiteLibrary; }
    // Another existing library file: every database closes (after the questions of
    // closing) and reopens on it.
    void SetSQLiteLibrary(const QString &value);
    // "<none>" without a library.
    QString LibraryDescription() const;

    // --- Action states (MainViewModelActionStates.cpp).
    // Queues one UpdateActions after the current event; calls before it runs add none.
    void ScheduleActionUpdate();
    bool ActionUpdatePending() const { return FAsyncEnableActionsPending; }
    void UpdateActions();
    // How many times UpdateActions ran; the coalescing is seen by it.
    int ActionUpdateCount() const { return FActionUpdateCount; }
    void EnsureValidMetadata();
    Q_INVOKABLE void TreePopupMenuPopup(QObject *sender) override;
    Q_INVOKABLE void TreePopupMenuCloseUp(QObject *sender) override;
    Q_INVOKABLE void AfterExecuteSQL(QObject *sender, const QString &sql) override;
    Q_INVOKABLE void GridDblClick(QObject *sender) override;
    // The objects selected in the schema tree, in selection order.
    QList<QObject *> SelectedObjects() const;

    // --- Schema object commands (MainViewModelSchemaCommands.cpp).
    // Drops the selected tables, views and virtual tables, children before parents,
    // all or nothing.
    void DeleteSelectedObjects();
    void RenameTable();
    // Renames Table (schema-qualified as SQL) to NewName, a bare name in its schema.
    void RenameTableTo(const QString &table, const QString &newName);
    Q_INVOKABLE void CopyObjects(QObject *sender, const QList<QObject *> &selection, QObject *source,
                                 QObject *target);
    Q_INVOKABLE void EditorCancelChanges(QObject *sender);
    Q_INVOKABLE void ShowCurrentObjectInDesigner(QObject *sender);
    void RefreshDesignScript();
    // The clipboard's MIME type of copied schema objects.
    static QString SchemaObjectsClipboardFormat();
    // Runs before the second statement of a case-only rename; tests make it fail.
    std::function<void()> BeforeSecondRenameStatement;

    // --- Grid and value commands (MainViewModelDataCommands.cpp).
    void SetCellsToText(const QString &text);
    void CloneRecord();

    // --- Transactions and application commands (MainViewModelTransactions.cpp).
    void CreateSavepoint(const QString &name);
    void ReleaseSavepoint(const QString &name);
    void RollbackToSavepoint(const QString &name);
    // The local help page as the browser opens it: a file URL with "?v=" and Version.
    static QString HelpFileUrl(const QString &fileName, const QString &version);
    static QString HelpFileName();
    // Opens the local help page (a file URL, which the web-page opener refuses); the
    // desktop's opener when empty. Tests put theirs in place.
    std::function<bool(const QUrl &)> OpenHelpUrl;
    // Hands a web page or mail address to the safe opener (http, https, mailto only).
    void OpenAddress(const QString &address);

    // --- Handlers the main window binds.
    Q_INVOKABLE void MainViewAfterInitialization(QObject *sender);
    Q_INVOKABLE void MainViewAfterLoadSettings(QObject *sender);
    Q_INVOKABLE void QueryStarted(QObject *sender);
    Q_INVOKABLE void ViewCloseQuery(QObject *sender, bool &canClose);
    // Frees the tool windows and then the main view model itself.
    Q_INVOKABLE void ViewClose(QObject *sender);
    Q_INVOKABLE void NewSQLTabWithSQL(QObject *sender, const QString &sql);
    Q_INVOKABLE void OpenRecentSQLScript(QObject *sender, const QString &fileName);

    // --- Database files and extensions (MainViewModelFileCommands.cpp).
    // The commands over the open-database list; they live as long as the list.
    TDatabaseCommands &DatabaseCommands() const { return *FDatabaseCommands; }
    void OpenDatabaseCore(const QString &fileName, const QString &alias, bool readOnly, const QByteArray &key);
    void OpenDatabase(const QString &fileName, const QString &alias, bool readOnly);
    void AttachDatabase(const QString &fileName);
    Q_INVOKABLE void OpenRecentDatabase(QObject *sender, const QString &fileName);
    Q_INVOKABLE void DropFile(QObject *sender, const QString &fileName);
    void LoadExtensionWithOptions(const QString &fileName, const QString &entryPoint);
    void OpenWithAutoExtensionRetry(const QString &fileName, const QString &alias, bool readOnly,
                                    const QByteArray &key, QStringList &failures, QStringList &warnings);
    // The extension the extensions page has selected; empty file name for none.

    // --- Start-up and the SQLite library.
    void RegisterAutoExtensions();
    void UpdateDriverDescription();
    void AutoSaveSQLTabs(bool silent);
    void AutomaticUpdateCheck();
    virtual void CheckForNewVersion(bool silent);
    void BuildSettingsEditorView();

    // --- SQL tabs.
    // The settings folder's "Query_" + Number + ".sql": the file of the Number-th tab
    // without a script file of its own.
    static QString QueryFileName(int number);
    // Whether FileName is such a tab file (the same folder, "Query_", digits, ".sql").
    static bool IsQueryFileName(const QString &fileName);
    TStelvaneSQLViewModel *NewSQLTab();
    TStelvaneSQLViewModel *EmptySQLTab();
    void OpenSQLScriptFile(const QString &fileName);
    void ListSQLTabFiles(QStringList &list) const;
    void SaveSQLTabList();
    void ReopenSQLTabs();
    // The SQL pages in page order.
    QList<TStelvaneSQLViewModel *> SQLPages() const;
    bool ModifiedSQLTabsExist() const;
    bool SQLTabListChanged() const;
    bool SaveAllSQLTabs();
    // Saves a tab without a script file of its own into its tab file, a text that may
    // hold a key in its stored form (TSQLTabFiles).
    bool SaveUnnamedSQLTab(TStelvaneSQLViewModel &page, const QString &fileName);

    // The tab under the last right-click of the SQL tabs; null when none.
    TStelvaneSQLViewModel *LastPopupTab() const { return FLastPopupTab; }
    void SetLastPopupTab(TStelvaneSQLViewModel *value) { FLastPopupTab = value; }

protected:
    // The clock of the automatic update check.
    virtual QDateTime CurrentTime() const;
    void StateChanged(const QString &propertyName) override;

private:
    friend class TMainViewModelNotifier;

    // Frees what the object owns, in the order the program ends; what is gone is null.
    void TearDown();
    void CreateActions();
    // Makes the ten menus, each filled from its layout (MainViewModelMenus.cpp).
    void BuildMenus();
    void SetUpCodeCompletion();
    void ClearCodeCompletionEvents();
    void LoadSQLiteLibrary();
    void UxGuideChanged(QObject *sender, const QString &propertyName);
    void ComponentGone(QObject *component);
    void AskBeforeClosing(bool &canClose);
    void SaveScriptsBeforeClosing(bool &canClose);
    void CloseSQLPage(TStelvaneSQLViewModel *page);
    // The first page of the class in ViewModels, made and added when there is none,
    // then selected.
    Jorv::UI::TViewModel *SelectPageOfClass(const QMetaObject *pageClass);
    TStelvaneSQLViewModel *SelectedSQLPage() const;

    // --- The completion popup's name sources.
    void GetDatabases(QObject *sender, QStringList &values);
    void GetSavepoints(QObject *sender, QStringList &values);
    void GetCollations(QObject *sender, QStringList &values);
    void GetFunctions(QObject *sender, QStringList &values);
    void GetPragmas(QObject *sender, QStringList &values);
    void GetTableNames(QObject *sender, QStringList &values);
    void GetViewNames(QObject *sender, QStringList &values);
    void GetFieldNames(QObject *sender, const QString &tableName, QStringList &values);
    void GetIndexNames(QObject *sender, QStringList &values);
    void GetTriggerNames(QObject *sender, QStringList &values);

    // --- Database file commands and remembered databases.
    void OpenFromCommandLine();
    void OpenFromParameters(QObject *sender, const QStringList &parameters);
    // A second start has handed its command line over and ends: its settings stay unsaved.
    void InstanceHandedOver(QObject *sender);
    // Tools > Options: the file associations re-read, then the Options form on the live
    // settings.
    void ToolsOptions(QObject *sender);
    void RestoreOpenDatabases();
    void SaveOpenDatabases();
    void SaveAutoExtensions();

    // --- Database file and extension commands (MainViewModelFileCommands.cpp).
    void CreateDatabaseCommands();
    // The header's database and file texts of the current database.
    void UpdateDatabaseStatusTexts();
    void DatabaseSelectionChanged(QObject *sender, const QString &propertyName);
    void FileNewExecute(QObject *sender);
    void FileNewMemoryExecute(QObject *sender);
    void FileOpenExecute(QObject *sender);
    void FileOpenDemoExecute(QObject *sender);
    void FileCloseExecute(QObject *sender);
    void FileCloseAllExecute(QObject *sender);
    void FileRenameAliasExecute(QObject *sender);
    void FileAttachExecute(QObject *sender);
    void FileDetachExecute(QObject *sender);
    void LoadExtensionExecute(QObject *sender);
    void UnloadExtensionExecute(QObject *sender);
    void ExtensionForDatabaseExecute(QObject *sender);
    void BrowseExtensionsExecute(QObject *sender);

    // --- State (MainViewModelState.cpp).
    void UpdateItemStatusText();
    void UpdateRecordNumberStatus();
    void QueueRecordNumberStatus();
    void QueueStatusTexts();
    void WatchCurrentDataSet();
    void SetActionShortcut(const char *name, const QKeySequence &key);
    void SetActionEnabled(const char *name, bool enabled);
    void SetActionVisible(const char *name, bool visible);
    void SetActionCaption(const char *name, const QString &caption);
    // Hands the mirrored settings to the process-wide flags they stand for.
    void ApplyProcessWideState(const QString &propertyName);
    void UpdateActionCaptions();
    // The design page, made and added when there is none.
    TStelvaneDesignViewModel *DesignPage();
    void ReloadDesigner();

    // --- Schema object commands.
    void NewTableExecute(QObject *sender);
    void NewViewExecute(QObject *sender);
    void NewVirtualTableExecute(QObject *sender);
    void NewObjectInDesigner(const QMetaObject *sourceClass);
    void RenameTableExecute(QObject *sender);
    void ReindexTableExecute(QObject *sender);
    void ConvertToStrictExecute(QObject *sender);
    void EmptyTableExecute(QObject *sender);
    void DeleteItemExecute(QObject *sender);
    void CopyItemExecute(QObject *sender);
    void PasteItemExecute(QObject *sender);

    // --- Grid and value commands.
    void RecordEditorExecute(QObject *sender);
    void TextEditorExecute(QObject *sender);
    void JsonEditorExecute(QObject *sender);
    void NumericEditorExecute(QObject *sender);
    void ValueInspectorExecute(QObject *sender);
    void HexEditorExecute(QObject *sender);
    void ImageEditorExecute(QObject *sender);
    void GenerateRandomDataExecute(QObject *sender);
    void ToggleCellSelectExecute(QObject *sender);
    void SetCellsToNullExecute(QObject *sender);
    void SetCellsToValueExecute(QObject *sender);
    void DeleteSelectedRowsExecute(QObject *sender);
    void CopyRecordsExecute(QObject *sender);
    void ExportToCSVExecute(QObject *sender);
    void ExportToTSVExecute(QObject *sender);
    void ExportToJSONExecute(QObject *sender);
    void ExportToExcelExecute(QObject *sender);
    void ExportToODSExecute(QObject *sender);
    void ExportToXMLExecute(QObject *sender);
    void ExportToHTMLExecute(QObject *sender);
    void PasteRecordsExecute(QObject *sender);
    void CloneRecordExecute(QObject *sender);
    void ShowCustomFormatDialogExecute(QObject *sender);
    void SelectColumnsExecute(QObject *sender);
    void ClearTextExecute(QObject *sender);
    void CommentTextExecute(QObject *sender);
    void ClearHighlightExecute(QObject *sender);
    void FindInDatabaseExecute(QObject *sender);
    void DataTransferExecute(QObject *sender);
    void GridMapFields(QObject *sender, Jorv::System::TDataSet *source, Jorv::System::TDataSet *target,
                       QStringList &sourceFields, QStringList &targetFields, const QString &prompt);

    // --- Transactions and application commands.
    void BeginTransactionExecute(QObject *sender);
    void CommitExecute(QObject *sender);
    void RollbackExecute(QObject *sender);
    void SavepointExecute(QObject *sender);
    void ReleaseSavepointExecute(QObject *sender);
    void RollbackToSavepointExecute(QObject *sender);
    void IncreaseFontSizeExecute(QObject *sender);
    void DecreaseFontSizeExecute(QObject *sender);
    void HelpContentsExecute(QObject *sender);
    void StelvaneHomepageExecute(QObject *sender);
    void SQLiteHomepageExecute(QObject *sender);
    void SQLiteOnlineHelpExecute(QObject *sender);
    void SendFeedbackExecute(QObject *sender);

    // --- Action handlers.
    // The commands whose own parts are still to come.
    void DoNothing(QObject *sender);
    // Text and find commands on the focused control and the current grid.
    void FindExecute(QObject *sender);
    void FindNextExecute(QObject *sender);
    void FindPrevExecute(QObject *sender);
    void ReplaceExecute(QObject *sender);
    void CutTextExecute(QObject *sender);
    void CopyTextExecute(QObject *sender);
    void PasteTextExecute(QObject *sender);
    void SelectAllTextExecute(QObject *sender);
    void DeleteTextExecute(QObject *sender);
    // The current grid shows the current dataset, which is open and has records.
    bool GridHasData() const;
    // The Find window, offered the current grid when OfferGrid and the grid has data.
    void ShowDataSearch(bool OfferGrid);
    // Where a hit of the Find window leads: the table in the data page, at its row.
    void NavigateToSearchHit(const QString &Alias, const QString &Schema, const QString &Table,
                             const QStringList &KeyFields, const QStringList &KeyValues);
    void StopQueryExecute(QObject *sender);
    void FileExitExecute(QObject *sender);
    void ViewTreePanelExecute(QObject *sender);
    void ViewDatabaseTabExecute(QObject *sender);
    void ViewDataTabExecute(QObject *sender);
    void ViewDDLTabExecute(QObject *sender);
    void ViewDesignTabExecute(QObject *sender);
    void ViewSQLTabExecute(QObject *sender);
    void ViewExtensionsTabExecute(QObject *sender);
    // The query builder page's commands (MainViewModelQueryBuilder.cpp).
    void ViewQueryBuilderTabExecute(QObject *sender);
    void BuildSQLExecute(QObject *sender);
    void BuildAndExecuteSQLExecute(QObject *sender);
    void ViewSQLResultsExecute(QObject *sender);
    void FormatSQLExecute(QObject *sender);
    void ExecuteSQLExecute(QObject *sender);
    void ExecuteCurrentSQLLineExecute(QObject *sender);
    void ExecuteCurrentSQLStatementExecute(QObject *sender);
    void ExplainQueryPlanExecute(QObject *sender);
    void AdviseIndexesExecute(QObject *sender);
    void NewSQLTabExecute(QObject *sender);
    void CloseSQLTabExecute(QObject *sender);
    void CloseSQLTabFromTabExecute(QObject *sender);
    void CloseOtherSQLTabsFromTabExecute(QObject *sender);
    void OpenSQLScriptExecute(QObject *sender);
    void SaveSQLScriptExecute(QObject *sender);
    void SaveSQLScriptAsExecute(QObject *sender);
    void CheckForNewVersionExecute(QObject *sender);
    // The query history window and the SQL log page.
    void QueryHistoryExecute(QObject *sender);
    void SQLLogExecute(QObject *sender);

    TMainViewModelNotifier *FComponentNotifier = nullptr; // Owned.
    std::shared_ptr<Jorv::System::IAsync> FAsync;
    Jorv::SingleInstance::TOneInstance *FOneInstance = nullptr; // Owned, when there is one.
    TMetadataList *FMetadataList = nullptr;                     // Owned.
    std::unique_ptr<TDatabaseCommands> FDatabaseCommands;       // Goes before the list.
    Jorv::DbCommon::TDLTypeMappingsExt *FTypeMappings = nullptr; // Owned.
    TFileAssociationList *FFileAssociations = nullptr;          // Owned.
    bool FApplyFileAssociations = false; // Set once constructed: only later changes reach the desktop.
    Jorv::UI::TJorvActionList *FActions = nullptr;              // Owned.
    Jorv::UI::TJorvMenu *FMainMenu = nullptr;                   // Owned.
    Jorv::UI::TJorvMenu *FToolbarMenu = nullptr;                // Owned.
    Jorv::UI::TJorvMenu *FTreePopupMenu = nullptr;              // Owned.
    Jorv::UI::TJorvMenu *FMainDataPopupMenu = nullptr;          // Owned.
    Jorv::UI::TJorvMenu *FDataPopupMenu = nullptr;              // Owned.
    Jorv::UI::TJorvMenu *FSQLPopupMenu = nullptr;               // Owned.
    Jorv::UI::TJorvMenu *FSQLTabPopupMenu = nullptr;            // Owned.
    Jorv::UI::TJorvMenu *FLogTabPopupMenu = nullptr;            // Owned.
    Jorv::UI::TJorvMenu *FTextPopupMenu = nullptr;              // Owned.
    Jorv::UI::TJorvMenu *FExtensionPopupMenu = nullptr;         // Owned.
    TTreeViewAdapterSQLiteMetadata *FTreeViewAdapter = nullptr; // Owned.
    Jorv::UI::TViewModelList *FViewModels = nullptr;            // Owned.
    Jorv::Controls::TDataSearch *FDataSearch = nullptr;         // Owned.
    QPointer<QWidget> FSettingsForm;                            // Owned.
    Jorv::ObjectEditor::TObjectEditorHelper *FSettingsEditorHelper = nullptr; // Owned by the form.
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
    QPointer<QObject> FCurrentObject;                            // Not owned.
    QPointer<QObject> FCurrentDataSet;                           // Not owned.
    QPointer<QObject> FCurrentField;                             // Not owned.
    QPointer<QObject> FCurrentGrid;                              // Not owned.
    QPointer<TStelvaneSQLViewModel> FLastPopupTab;               // Not owned.
    QString FSQLiteLibrary;
    QString FDriverDescription;
    QString FQueryStatus;
    bool FTreePopupMenuVisible = false;
    bool FAsyncEnableActionsPending = false;
    int FActionUpdateCount = 0;
    bool FSwitchingLibrary = false;
    bool FSaveSQLShortcut = false;
    QPointer<Jorv::System::TDataSet> FWatchedDataSet;             // Not owned.
    QObject *FDataSetWatch = nullptr; // Owned: the link that follows the current dataset.
    bool FCanCloseTabFromTab = false;
    bool FSupportsEncryption = false;
    bool FSupportsEncryptionV2 = false;
    bool FObservingUxGuide = false;
    Jorv::System::TNotifyEvent FOnViewTreePanel;
    Jorv::SQLite3::TSQLEvent FOnLoadIntoSQLBuilder;
};

} // namespace Stelvane
