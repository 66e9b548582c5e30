// The ten menu layouts of the main view model: the menu bar, the tool bars and the
// eight popup menus. A layout only names actions; the view factories turn it into
// bars and menus.

#include "Common/MainViewModel.h"
#include "Common/GridFileExport.h"
#include "UI/Menus.h"

#include <QCoreApplication>

namespace Stelvane {

namespace {

QString MenuText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// Fills one layout: each build clears it and adds its entries inside one update
// bracket, closed also when an entry fails.
class TMenuBuilder
{
public:
    explicit TMenuBuilder(Jorv::UI::TJorvMenu &menu)
        : FMenu(menu)
    {
        FMenu.BeginUpdate();
        FMenu.Clear();
    }
    ~TMenuBuilder() { FMenu.EndUpdate(); }
    TMenuBuilder(const TMenuBuilder &) = delete;
    TMenuBuilder &operator=(const TMenuBuilder &) = delete;

    // A top-level menu or a sub-menu that groups actions.
    void Heading(const char *name, const char *parent, const char *caption)
    {
        FMenu.Add(QString::fromLatin1(name), QString::fromLatin1(parent), QString(), MenuText(caption));
    }
    // An entry for an action, named "mi" and the command unless Name is given; an
    // empty caption shows the action's.
    void Item(const char *parent, const char *action, const char *caption = nullptr,
              const char *name = nullptr)
    {
        const QString actionName = QString::fromLatin1(action);
        const QString entryName = name ? QString::fromLatin1(name) : QStringLiteral("mi") + actionName.mid(2);
        FMenu.Add(entryName, QString::fromLatin1(parent), actionName, caption ? MenuText(caption) : QString());
    }
    void SubItem(const char *name, const char *parent, const char *caption, const char *image)
    {
        FMenu.AddSubItem(QString::fromLatin1(name), QString::fromLatin1(parent), MenuText(caption),
                         QString::fromLatin1(image));
    }
    void Separator(const char *parent) { FMenu.AddSeparator(QString::fromLatin1(parent)); }

private:
    Jorv::UI::TJorvMenu &FMenu;
};

} // namespace

void TStelvaneMainViewModel::BuildMainMenu()
{
    TMenuBuilder m(*FMainMenu);
    m.Heading("miFile", "", "File");
    m.Item("miFile", "acFileNew");
    m.Item("miFile", "acFileNewMemory");
    m.Item("miFile", "acFileOpen");
    m.SubItem("miFileReopen", "miFile", "Open Recent Database", "pngFileOpen");
    m.Item("miFile", "acFileOpenDemo");
    m.Item("miFile", "acFileClose");
    m.Item("miFile", "acFileCloseAll");
    m.Item("miFile", "acFileRenameAlias");
    m.Separator("miFile");
    m.Item("miFile", "acFileAttach");
    m.Item("miFile", "acFileDetach", "Detach Database");
    m.Separator("miFile");
    m.Item("miFile", "acFileExit");

    m.Heading("miView", "", "View");
    m.Item("miView", "acViewTreePanel");
    m.Item("miView", "acViewDatabaseTab");
    m.Item("miView", "acViewDataTab");
    m.Item("miView", "acViewDDLTab");
    m.Item("miView", "acViewDesignTab");
    m.Item("miView", "acViewSQLTab");
    m.Item("miView", "acViewExtensionsTab");
    m.Item("miView", "acViewSQLResults", "SQL tab results");
    m.Item("miView", "acSQLLog");
    m.Item("miView", "acViewQueryBuilderTab");

    m.Heading("miDatabase", "", "Database");
    m.Item("miDatabase", "acDatabaseRefresh");
    m.Item("miDatabase", "acFindInDatabase");
    m.Item("miDatabase", "acDataTransfer");
    m.Item("miDatabase", "acIntegrityCheck");
    m.Item("miDatabase", "acVacuum");
    m.Item("miDatabase", "acVacuumInto");
    m.Item("miDatabase", "acReindexAllTables");
    m.Item("miDatabase", "acAnalyze");
    m.Item("miDatabase", "acOptimize");
    m.Item("miDatabase", "acIncrementalVacuum");
    m.Heading("miCheckpointWAL", "miDatabase", "Checkpoint WAL");
    m.Item("miCheckpointWAL", "acCheckpointPassive");
    m.Item("miCheckpointWAL", "acCheckpointFull");
    m.Item("miCheckpointWAL", "acCheckpointRestart");
    m.Item("miCheckpointWAL", "acCheckpointTruncate");

    m.Heading("miObject", "", "Object");
    m.Item("miObject", "acNewTable");
    m.Item("miObject", "acNewView");
    m.Item("miObject", "acNewVirtualTable");
    m.Item("miObject", "acRenameTable");
    m.Item("miObject", "acReindexTable");
    m.Item("miObject", "acConvertToStrict");
    m.Item("miObject", "acEmptyTable");
    m.Item("miObject", "acDeleteItem_Menu", nullptr, "miDeleteItem");

    m.Heading("miSQL", "", "SQL");
    m.Item("miSQL", "acExecuteSQL");
    m.Item("miSQL", "acExecuteCurrentSQLLine");
    m.Item("miSQL", "acExecuteCurrentSQLStatement");
    m.Item("miSQL", "acExplainQueryPlan");
    m.Item("miSQL", "acAdviseIndexes");
    m.Item("miSQL", "acQueryHistory");
    m.Separator("miSQL");
    m.Item("miSQL", "acFormatSQL");
    m.Separator("miSQL");
    m.Item("miSQL", "acNewSQLTab");
    m.Item("miSQL", "acCloseSQLTab");
    m.Separator("miSQL");
    m.Item("miSQL", "acOpenSQLScript");
    m.SubItem("miOpenRecentSQLScript", "miSQL", "Open Recent SQL Script", "pngLoadSQLScript");
    m.Item("miSQL", "acSaveSQLScript");
    m.Item("miSQL", "acSaveSQLScriptAs");

    m.Heading("miTransaction", "", "Transaction");
    m.Item("miTransaction", "acBeginTransaction");
    m.Item("miTransaction", "acSavepoint");
    m.Item("miTransaction", "acCommit");
    m.Item("miTransaction", "acReleaseSavepoint");
    m.Item("miTransaction", "acRollback");
    m.Item("miTransaction", "acRollbackToSavepoint");

    m.Heading("miTools", "", "Tools");
    m.Item("miTools", "acToolsOptions");
    m.Separator("miTools");
    m.Item("miTools", "acIncreaseFontSize");
    m.Item("miTools", "acDecreaseFontSize");

    m.Heading("miHelp", "", "Help");
    m.Item("miHelp", "acHelpContents");
    m.Item("miHelp", "acStelvaneHomepage");
    m.Item("miHelp", "acSQLiteOnlineHelp");
    m.Item("miHelp", "acSQLiteHomepage");
    m.Item("miHelp", "acSendFeedback");
    m.Item("miHelp", "acCheckForNewVersion");
    m.Separator("miHelp");
    m.Item("miHelp", "acHelpAbout");
}

void TStelvaneMainViewModel::BuildToolbarMenu()
{
    TMenuBuilder m(*FToolbarMenu);
    m.Heading("miFile", "", "File");
    m.Item("miFile", "acFileNew");
    m.Item("miFile", "acFileNewMemory");
    m.Item("miFile", "acFileOpen");
    m.Item("miFile", "acFileClose");
    m.Item("miFile", "acFileRenameAlias");
    m.Item("miFile", "acFileAttach");
    m.Item("miFile", "acLoadExtension", nullptr, "miFileLoadExtension");
    m.Item("miFile", "acUnloadExtension", nullptr, "miFileUnloadExtension");
    m.Item("miFile", "acFileExit");

    m.Heading("miDatabase", "", "Database");
    m.Item("miDatabase", "acDatabaseRefresh");
    m.Item("miDatabase", "acIntegrityCheck");
    m.Item("miDatabase", "acVacuum");
    m.Item("miDatabase", "acAnalyze");
    m.Item("miDatabase", "acOptimize");
    m.Item("miDatabase", "acIncrementalVacuum");
    m.Item("miDatabase", "acVacuumInto");
    m.Item("miDatabase", "acReindexAllTables");

    m.Heading("miTable", "", "Table");
    m.Item("miTable", "acNewTable");
    m.Item("miTable", "acReindexTable");
    m.Item("miTable", "acNewView");

    m.Heading("miSQL", "", "SQL");
    m.Item("miSQL", "acExecuteSQL");
    m.Item("miSQL", "acExplainQueryPlan");

    m.Heading("miTransaction", "", "Transaction");
    m.Item("miTransaction", "acBeginTransaction");
    m.Item("miTransaction", "acCommit");
    m.Item("miTransaction", "acRollback");

    m.Heading("miTools", "", "Tools");
    m.Item("miTools", "acToolsOptions");
    m.Item("miTools", "acIncreaseFontSize");
    m.Item("miTools", "acDecreaseFontSize");

    m.Heading("miHelp", "", "Help");
    m.Item("miHelp", "acHelpContents");
    m.Item("miHelp", "acCheckForNewVersion");
    m.Item("miHelp", "acHelpAbout");
}

void TStelvaneMainViewModel::BuildTreePopupMenu()
{
    TMenuBuilder m(*FTreePopupMenu);
    m.SubItem("miNewObject", "", "New", "pngNewTable");
    m.Item("miNewObject", "acFileNew", "Database");
    m.Item("miNewObject", "acFileNewMemory", "In-Memory Database");
    m.Separator("miNewObject");
    m.Item("miNewObject", "acNewTable", "Table");
    m.Item("miNewObject", "acNewVirtualTable", "Virtual Table");
    m.Item("miNewObject", "acNewView", "View");
    m.Item("", "acFileOpen");
    m.SubItem("miFileReopen", "", "Open Recent Database", "pngDatabaseReopen");
    m.Item("", "acFileOpenDemo");
    m.Item("", "acFileClose");
    m.Item("", "acFileCloseAll");
    m.Item("", "acFileRenameAlias");
    m.Item("", "acDatabaseRefresh");
    m.Item("", "acFindInDatabase", "Find...");
    m.Item("", "acDataTransfer");
    m.Separator("");
    m.Item("", "acFileAttach");
    m.Item("", "acFileDetach", "Detach Database");
    m.Separator("");
    m.SubItem("miExtensions", "", "Extensions", "pngFileLoadExtension");
    m.Item("miExtensions", "acLoadExtension", nullptr, "miFileLoadExtension");
    m.Item("miExtensions", "acUnloadExtension", "Unload Extension", "miFileUnloadExtension");
    m.Item("miExtensions", "acBrowseExtensions");
    m.Separator("");
    m.Item("", "acRenameTable");
    m.Item("", "acReindexTable");
    m.Item("", "acConvertToStrict");
    m.Item("", "acEmptyTable");
    m.Item("", "acDeleteItem");
    m.Separator("");
    m.Item("", "acCopyItem");
    m.Item("", "acPasteItem");
}

void TStelvaneMainViewModel::BuildMainDataPopupMenu()
{
    TMenuBuilder m(*FMainDataPopupMenu);
    m.SubItem("miEditors", "", "Editors", "pngRecordEditor");
    m.Item("miEditors", "acRecordEditor");
    m.Item("miEditors", "acTextEditor");
    m.Item("miEditors", "acJsonEditor");
    m.Item("miEditors", "acNumericEditor");
    m.Item("miEditors", "acImageEditor");
    m.Item("miEditors", "acHexEditor");
    m.Separator("");
    m.Item("", "acValueInspector");
    m.Separator("");
    m.SubItem("miSetCells", "", "Set Cells", "pngSetCellsToValue");
    m.Item("miSetCells", "acSetCellsToValue", "To Value...");
    m.Item("miSetCells", "acSetCellsToNull", "To Null");
    m.Separator("");
    m.Item("", "acDeleteSelectedRows");
    m.Item("", "acGenerateRandomData");
    m.Separator("");
    m.SubItem("miGridView", "", "View", "pngSelectColumns");
    m.Item("miGridView", "acToggleCellSelect");
    m.Item("miGridView", "acSelectColumns");
    m.Item("miGridView", "acShowCustomFormatDialog");
    m.Separator("");
    m.Item("", "acCopyRecords");
    m.SubItem("miExport", "", "Export", "");
    for (const char *name : GridExportActionNames)
        m.Item("miExport", name);
    m.Item("", "acPasteRecords");
    m.Item("", "acCloneRecord");
    m.Separator("");
    m.Item("", "acFind");
    m.Item("", "acFindNext");
    m.Item("", "acFindPrev");
    m.Item("", "acClearHighlight");
}

void TStelvaneMainViewModel::BuildDataPopupMenu()
{
    TMenuBuilder m(*FDataPopupMenu);
    m.Item("", "acCopyRecords");
    m.SubItem("miExport", "", "Export", "");
    for (const char *name : GridExportActionNames)
        m.Item("miExport", name);
    m.Separator("");
    m.Item("", "acFind");
    m.Item("", "acFindNext");
    m.Item("", "acFindPrev");
    m.Item("", "acClearHighlight");
}

void TStelvaneMainViewModel::BuildSQLPopupMenu()
{
    TMenuBuilder m(*FSQLPopupMenu);
    m.Item("", "acViewSQLResults");
    m.Separator("");
    m.Item("", "acExecuteSQL");
    m.Item("", "acExecuteCurrentSQLLine");
    m.Item("", "acExecuteCurrentSQLStatement");
    m.Item("", "acExplainQueryPlan");
    m.Item("", "acAdviseIndexes");
    m.Item("", "acQueryHistory");
    m.Separator("");
    m.Item("", "acFormatSQL");
    m.Item("", "acCommentText");
    m.Separator("");
    m.Item("", "acNewSQLTab");
    m.Item("", "acCloseSQLTab");
    m.Separator("");
    m.Item("", "acOpenSQLScript");
    m.SubItem("miOpenRecentSQLScript", "", "Open Recent SQL Script", "pngLoadSQLScript");
    m.Item("", "acSaveSQLScript");
    m.Item("", "acSaveSQLScriptAs");
    m.Separator("");
    m.Item("", "acFind");
    m.Item("", "acFindNext");
    m.Item("", "acFindPrev");
    m.Item("", "acReplace");
    m.Separator("");
    m.SubItem("miEdit", "", "Edit", "");
    m.Item("miEdit", "acCutText");
    m.Item("miEdit", "acCopyText");
    m.Item("miEdit", "acPasteText");
    m.Item("miEdit", "acSelectAllText");
    m.Item("miEdit", "acDeleteText");
}

void TStelvaneMainViewModel::BuildSQLTabPopupMenu()
{
    TMenuBuilder m(*FSQLTabPopupMenu);
    m.Item("", "acNewSQLTab");
    m.Item("", "acCloseSQLTabFromTab", nullptr, "miCloseSQLTab");
    m.Item("", "acCloseOtherSQLTabsFromTab", nullptr, "miCloseOtherSQLTabs");
    m.Item("", "acOpenSQLScript");
    m.SubItem("miOpenRecentSQLScript", "", "Open Recent SQL Script", "pngLoadSQLScript");
}

void TStelvaneMainViewModel::BuildLogTabPopupMenu()
{
    TMenuBuilder m(*FLogTabPopupMenu);
}

void TStelvaneMainViewModel::BuildTextPopupMenu()
{
    TMenuBuilder m(*FTextPopupMenu);
    m.Item("", "acCopyText");
    m.Item("", "acSelectAllText");
    m.Separator("");
    m.Item("", "acFind");
    m.Item("", "acFindNext");
    m.Item("", "acFindPrev");
    m.Item("", "acReplace");
}

void TStelvaneMainViewModel::BuildExtensionPopupMenu()
{
    TMenuBuilder m(*FExtensionPopupMenu);
    m.Item("", "acLoadExtension", nullptr, "miLoadExtension");
    m.Item("", "acUnloadExtension", nullptr, "miUnloadExtension");
    m.Item("", "acBrowseExtensions");
    m.Separator("");
    m.Item("", "acExtensionForDatabase");
}

} // namespace Stelvane
