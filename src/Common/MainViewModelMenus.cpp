// The ten menu layouts of the main view model: the menu bar, the tool bars and the
// eight popup menus. A layout only names actions; the view factories turn it into
// bars and menus.

#include "Common/MainViewModel.h"
#include "Common/GridFileExport.h"
#include "UI/Menus.h"

#include <QCoreApplication>

#include <initializer_list>
#include <utility>
#include <vector>

namespace Stelvane {

namespace {

// Menus are described as constant trees of entries and turned into menu objects in one pass. Small
// builder functions make the entries, the layout constants nest them, and BuildMenus creates one
// menu object for each layout and fills it. The fill walks the tree depth first and refers to a
// parent by its name, so a parent is added before its children. Captions stay untranslated in the
// layouts and are translated during the fill. The kind of an entry decides how it is added and
// which of its fields are read.
enum class TEntryKind {
    // An entry that runs no action and holds the entries under it: a top-level menu,
    // or a group inside one.
    Heading,
    // A sub-menu with an image of its own; it may be left empty for the view to fill.
    SubMenu,
    Action,
    Separator,
    // One action entry for each format the grid exports to.
    GridExports,
};

// One entry of a layout, with the entries under it.
struct TMenuEntry
{
    // Headings use the name, the caption and the entries; sub-menus use the image as well; actions
    // use the action name and, if set, name and caption. Separators and grid exports use no other
    // field. The text pointers are not owned and must point to string literals or other text that
    // lives as long as the layout.
    TEntryKind Kind;
    // An action entry's name is "mi" and the command when none is given.
    const char *Name = nullptr;
    // An action entry without one shows its action's caption.
    const char *Caption = nullptr;
    const char *ActionName = nullptr;
    // Read only for a sub-menu; on another kind of entry it would have no effect.
    const char *Image = nullptr;
    // A vector may hold the type that is still being defined here, which is what lets entries nest
    // to any depth.
    std::vector<TMenuEntry> Entries = {};

    // Names the entry otherwise than after its command.
    TMenuEntry Named(const char *name) &&
    {
        // Works only on a temporary, as in Action("acDeleteItem_Menu").Named("miDeleteItem"), and
        // moves the entry out instead of copying it with its children.
        Name = name;
        return std::move(*this);
    }
};

using TMenuLayout = std::vector<TMenuEntry>;

// The entries are copied into the vector, because an initializer list gives only const access and
// its elements do not outlive the expression.
TMenuEntry Heading(const char *name, const char *caption, std::initializer_list<TMenuEntry> entries)
{
    return {.Kind = TEntryKind::Heading, .Name = name, .Caption = caption, .Entries = entries};
}

TMenuEntry SubMenu(const char *name, const char *caption, const char *image,
                   std::initializer_list<TMenuEntry> entries)
{
    return {.Kind = TEntryKind::SubMenu, .Name = name, .Caption = caption, .Image = image, .Entries = entries};
}

// The form without an image. The image stays null, and AddEntries passes it on as a null string.
TMenuEntry SubMenu(const char *name, const char *caption, std::initializer_list<TMenuEntry> entries)
{
    return SubMenu(name, caption, nullptr, entries);
}

// A sub-menu the main view fills with the files opened last.
TMenuEntry RecentFiles(const char *name, const char *caption, const char *image)
{
    return SubMenu(name, caption, image, {});
}

// Name is left null, so AddAction derives it from the command; Named sets another one where that
// is not wanted.
TMenuEntry Action(const char *action, const char *caption = nullptr)
{
    return {.Kind = TEntryKind::Action, .Caption = caption, .ActionName = action};
}

TMenuEntry Separator()
{
    return {.Kind = TEntryKind::Separator};
}

// Stands for a whole run of entries; AddEntries replaces it with the export actions when the menu
// is filled.
TMenuEntry GridExports()
{
    return {.Kind = TEntryKind::GridExports};
}

// Fields an entry leaves out are null and become a null string here.
QString Latin1(const char *text)
{
    return text ? QString::fromLatin1(text) : QString();
}

// Translates at the time of the call. The layouts are constants built before main runs, when no
// translator is installed, so they can hold only the source text. Text already put into a menu is
// not translated again by this code.
QString MenuText(const char *text)
{
    return text ? QCoreApplication::translate("Stelvane", text) : QString();
}

// Adds one action under the parent. A null caption gives a null string, which leaves the text to
// the action.
void AddAction(Jorv::UI::TJorvMenu &menu, const QString &parent, const char *action, const char *caption,
               const char *name)
{
    const QString actionName = QString::fromLatin1(action);
    // The first two characters of the command are replaced by "mi": "acFileNew" loses "ac", leaves
    // "FileNew" and becomes "miFileNew". A command without a two-letter prefix would lose part of
    // its name and needs an explicit one.
    const QString entryName = name ? QString::fromLatin1(name) : QStringLiteral("mi") + actionName.mid(2);
    menu.Add(entryName, parent, actionName, MenuText(caption));
}

// Adds the entries in layout order under the parent, calling itself for nested ones. Children are
// attached by the parent's name alone, so a heading or sub-menu needs a name, and one that differs
// from the others in the same menu.
void AddEntries(Jorv::UI::TJorvMenu &menu, const QString &parent, const TMenuLayout &entries)
{
    for (const TMenuEntry &entry : entries) {
        switch (entry.Kind) {
        case TEntryKind::Heading:
            // The action name is empty, as a heading runs nothing. It has to be in the menu before
            // the next call adds children that refer to it.
            menu.Add(Latin1(entry.Name), parent, QString(), MenuText(entry.Caption));
            AddEntries(menu, Latin1(entry.Name), entry.Entries);
            break;
        case TEntryKind::SubMenu:
            // Goes through AddSubItem because that call takes an image. With no entries, as from
            // RecentFiles, the sub-menu is still added and the recursion does nothing.
            menu.AddSubItem(Latin1(entry.Name), parent, MenuText(entry.Caption), Latin1(entry.Image));
            AddEntries(menu, Latin1(entry.Name), entry.Entries);
            break;
        case TEntryKind::Action:
            AddAction(menu, parent, entry.ActionName, entry.Caption, entry.Name);
            break;
        case TEntryKind::Separator:
            menu.AddSeparator(parent);
            break;
        case TEntryKind::GridExports:
            // Neither caption nor name is given, so each export shows its action's caption and
            // gets the derived name. A format added to GridExportActionNames appears in each
            // layout that uses GridExports without a change there.
            for (const char *action : GridExportActionNames)
                AddAction(menu, parent, action, nullptr, nullptr);
            break;
        }
    }
}

// Each fill clears the menu and adds its entries inside one update bracket, closed
// also when an entry fails.
void Fill(Jorv::UI::TJorvMenu &menu, const TMenuLayout &layout)
{
    menu.BeginUpdate();
    // The guard is made only after BeginUpdate has returned, so EndUpdate is called exactly once
    // for each successful begin, on a normal return as well as on an exception.
    struct TEndUpdate
    {
        Jorv::UI::TJorvMenu &Menu;
        ~TEndUpdate() { Menu.EndUpdate(); }
    } endUpdate{menu};
    menu.Clear();
    // The empty parent name marks the entries of the layout itself as top level.
    AddEntries(menu, QString(), layout);
}

// The outer headings are the menus of the bar, and "Checkpoint WAL" shows a heading used as a
// group inside one. The delete command has its own action here, "acDeleteItem_Menu"; Named gives
// its entry the name "miDeleteItem", where the derived one would be "miDeleteItem_Menu".
const TMenuLayout MainMenuLayout = {
    Heading("miFile", "File", {
        Action("acFileNew"),
        Action("acFileNewMemory"),
        Action("acFileOpen"),
        RecentFiles("miFileReopen", "Open Recent Database", "pngFileOpen"),
        Action("acFileOpenDemo"),
        Action("acFileClose"),
        Action("acFileCloseAll"),
        Action("acFileRenameAlias"),
        Separator(),
        Action("acFileAttach"),
        Action("acFileDetach", "Detach Database"),
        Separator(),
        Action("acFileExit"),
    }),
    Heading("miView", "View", {
        Action("acViewTreePanel"),
        Action("acViewDatabaseTab"),
        Action("acViewDataTab"),
        Action("acViewDDLTab"),
        Action("acViewDesignTab"),
        Action("acViewSQLTab"),
        Action("acViewExtensionsTab"),
        Action("acViewSQLResults", "SQL tab results"),
        Action("acSQLLog"),
        Action("acViewQueryBuilderTab"),
    }),
    Heading("miDatabase", "Database", {
        Action("acDatabaseRefresh"),
        Action("acFindInDatabase"),
        Action("acDataTransfer"),
        Action("acIntegrityCheck"),
        Action("acVacuum"),
        Action("acVacuumInto"),
        Action("acReindexAllTables"),
        Action("acAnalyze"),
        Action("acOptimize"),
        Action("acIncrementalVacuum"),
        Heading("miCheckpointWAL", "Checkpoint WAL", {
            Action("acCheckpointPassive"),
            Action("acCheckpointFull"),
            Action("acCheckpointRestart"),
            Action("acCheckpointTruncate"),
        }),
    }),
    Heading("miObject", "Object", {
        Action("acNewTable"),
        Action("acNewView"),
        Action("acNewVirtualTable"),
        Action("acRenameTable"),
        Action("acReindexTable"),
        Action("acConvertToStrict"),
        Action("acEmptyTable"),
        Action("acDeleteItem_Menu").Named("miDeleteItem"),
    }),
    Heading("miSQL", "SQL", {
        Action("acExecuteSQL"),
        Action("acExecuteCurrentSQLLine"),
        Action("acExecuteCurrentSQLStatement"),
        Action("acExplainQueryPlan"),
        Action("acAdviseIndexes"),
        Action("acQueryHistory"),
        Separator(),
        Action("acFormatSQL"),
        Separator(),
        Action("acNewSQLTab"),
        Action("acCloseSQLTab"),
        Separator(),
        Action("acOpenSQLScript"),
        RecentFiles("miOpenRecentSQLScript", "Open Recent SQL Script", "pngLoadSQLScript"),
        Action("acSaveSQLScript"),
        Action("acSaveSQLScriptAs"),
    }),
    Heading("miTransaction", "Transaction", {
        Action("acBeginTransaction"),
        Action("acSavepoint"),
        Action("acCommit"),
        Action("acReleaseSavepoint"),
        Action("acRollback"),
        Action("acRollbackToSavepoint"),
    }),
    Heading("miTools", "Tools", {
        Action("acToolsOptions"),
        Separator(),
        Action("acIncreaseFontSize"),
        Action("acDecreaseFontSize"),
    }),
    Heading("miHelp", "Help", {
        Action("acHelpContents"),
        Action("acStelvaneHomepage"),
        Action("acSQLiteOnlineHelp"),
        Action("acSQLiteHomepage"),
        Action("acSendFeedback"),
        Action("acCheckForNewVersion"),
        Separator(),
        Action("acHelpAbout"),
    }),
};

// Each heading is a tool bar.
const TMenuLayout ToolbarLayout = {
    Heading("miFile", "File", {
        Action("acFileNew"),
        Action("acFileNewMemory"),
        Action("acFileOpen"),
        Action("acFileClose"),
        Action("acFileRenameAlias"),
        Action("acFileAttach"),
        Action("acLoadExtension").Named("miFileLoadExtension"),
        Action("acUnloadExtension").Named("miFileUnloadExtension"),
        Action("acFileExit"),
    }),
    Heading("miDatabase", "Database", {
        Action("acDatabaseRefresh"),
        Action("acIntegrityCheck"),
        Action("acVacuum"),
        Action("acAnalyze"),
        Action("acOptimize"),
        Action("acIncrementalVacuum"),
        Action("acVacuumInto"),
        Action("acReindexAllTables"),
    }),
    Heading("miTable", "Table", {
        Action("acNewTable"),
        Action("acReindexTable"),
        Action("acNewView"),
    }),
    Heading("miSQL", "SQL", {
        Action("acExecuteSQL"),
        Action("acExplainQueryPlan"),
    }),
    Heading("miTransaction", "Transaction", {
        Action("acBeginTransaction"),
        Action("acCommit"),
        Action("acRollback"),
    }),
    Heading("miTools", "Tools", {
        Action("acToolsOptions"),
        Action("acIncreaseFontSize"),
        Action("acDecreaseFontSize"),
    }),
    Heading("miHelp", "Help", {
        Action("acHelpContents"),
        Action("acCheckForNewVersion"),
        Action("acHelpAbout"),
    }),
};

// Captions are given where the surrounding menu already says part of the meaning: under "New",
// "acFileNew" reads just "Database". The load and unload entries carry the "miFile" names of the
// tool bar, not the derived "miLoadExtension" and "miUnloadExtension".
const TMenuLayout TreePopupLayout = {
    SubMenu("miNewObject", "New", "pngNewTable", {
        Action("acFileNew", "Database"),
        Action("acFileNewMemory", "In-Memory Database"),
        Separator(),
        Action("acNewTable", "Table"),
        Action("acNewVirtualTable", "Virtual Table"),
        Action("acNewView", "View"),
    }),
    Action("acFileOpen"),
    RecentFiles("miFileReopen", "Open Recent Database", "pngDatabaseReopen"),
    Action("acFileOpenDemo"),
    Action("acFileClose"),
    Action("acFileCloseAll"),
    Action("acFileRenameAlias"),
    Action("acDatabaseRefresh"),
    Action("acFindInDatabase", "Find..."),
    Action("acDataTransfer"),
    Separator(),
    Action("acFileAttach"),
    Action("acFileDetach", "Detach Database"),
    Separator(),
    SubMenu("miExtensions", "Extensions", "pngFileLoadExtension", {
        Action("acLoadExtension").Named("miFileLoadExtension"),
        Action("acUnloadExtension", "Unload Extension").Named("miFileUnloadExtension"),
        Action("acBrowseExtensions"),
    }),
    Separator(),
    Action("acRenameTable"),
    Action("acReindexTable"),
    Action("acConvertToStrict"),
    Action("acEmptyTable"),
    Action("acDeleteItem"),
    Separator(),
    Action("acCopyItem"),
    Action("acPasteItem"),
};

// The fuller of the two data menus: besides copying, exporting and finding it has the editors,
// setting cells, and deleting, pasting and cloning rows. The commands it shares with
// DataPopupLayout are listed in both, so a change to one may be needed in the other.
const TMenuLayout MainDataPopupLayout = {
    SubMenu("miEditors", "Editors", "pngRecordEditor", {
        Action("acRecordEditor"),
        Action("acTextEditor"),
        Action("acJsonEditor"),
        Action("acNumericEditor"),
        Action("acImageEditor"),
        Action("acHexEditor"),
    }),
    Separator(),
    Action("acValueInspector"),
    Separator(),
    SubMenu("miSetCells", "Set Cells", "pngSetCellsToValue", {
        Action("acSetCellsToValue", "To Value..."),
        Action("acSetCellsToNull", "To Null"),
    }),
    Separator(),
    Action("acDeleteSelectedRows"),
    Action("acGenerateRandomData"),
    Separator(),
    SubMenu("miGridView", "View", "pngSelectColumns", {
        Action("acToggleCellSelect"),
        Action("acSelectColumns"),
        Action("acShowCustomFormatDialog"),
    }),
    Separator(),
    Action("acCopyRecords"),
    SubMenu("miExport", "Export", {GridExports()}),
    Action("acPasteRecords"),
    Action("acCloneRecord"),
    Separator(),
    Action("acFind"),
    Action("acFindNext"),
    Action("acFindPrev"),
    Action("acClearHighlight"),
};

// Holds no command that changes data; its entries copy, export, find and clear the highlight. Keep
// editing commands in MainDataPopupLayout.
const TMenuLayout DataPopupLayout = {
    Action("acCopyRecords"),
    SubMenu("miExport", "Export", {GridExports()}),
    Separator(),
    Action("acFind"),
    Action("acFindNext"),
    Action("acFindPrev"),
    Action("acClearHighlight"),
};

// The edit sub-menu has no image and therefore uses the three-argument SubMenu. Here
// "acViewSQLResults" shows its action's caption, while the main menu gives the same action a text
// of its own.
const TMenuLayout SQLPopupLayout = {
    Action("acViewSQLResults"),
    Separator(),
    Action("acExecuteSQL"),
    Action("acExecuteCurrentSQLLine"),
    Action("acExecuteCurrentSQLStatement"),
    Action("acExplainQueryPlan"),
    Action("acAdviseIndexes"),
    Action("acQueryHistory"),
    Separator(),
    Action("acFormatSQL"),
    Action("acCommentText"),
    Separator(),
    Action("acNewSQLTab"),
    Action("acCloseSQLTab"),
    Separator(),
    Action("acOpenSQLScript"),
    RecentFiles("miOpenRecentSQLScript", "Open Recent SQL Script", "pngLoadSQLScript"),
    Action("acSaveSQLScript"),
    Action("acSaveSQLScriptAs"),
    Separator(),
    Action("acFind"),
    Action("acFindNext"),
    Action("acFindPrev"),
    Action("acReplace"),
    Separator(),
    SubMenu("miEdit", "Edit", {
        Action("acCutText"),
        Action("acCopyText"),
        Action("acPasteText"),
        Action("acSelectAllText"),
        Action("acDeleteText"),
    }),
};

// The two close commands are separate actions for a call from the tab, but their entries are named
// without the "FromTab" ending. The derived name of the first would be "miCloseSQLTabFromTab".
const TMenuLayout SQLTabPopupLayout = {
    Action("acNewSQLTab"),
    Action("acCloseSQLTabFromTab").Named("miCloseSQLTab"),
    Action("acCloseOtherSQLTabsFromTab").Named("miCloseOtherSQLTabs"),
    Action("acOpenSQLScript"),
    RecentFiles("miOpenRecentSQLScript", "Open Recent SQL Script", "pngLoadSQLScript"),
};

// Empty, yet still listed in BuildMenus, so that FLogTabPopupMenu points to a menu object without
// entries instead of staying unset.
const TMenuLayout LogTabPopupLayout;

// Offers copying and selecting but not cutting, pasting or deleting, which only the edit sub-menu
// of SQLPopupLayout has.
const TMenuLayout TextPopupLayout = {
    Action("acCopyText"),
    Action("acSelectAllText"),
    Separator(),
    Action("acFind"),
    Action("acFindNext"),
    Action("acFindPrev"),
    Action("acReplace"),
};

// The names given here equal the ones AddAction would derive. They differ from the "miFile" names
// that the tree menu and the tool bar use for the same two actions.
const TMenuLayout ExtensionPopupLayout = {
    Action("acLoadExtension").Named("miLoadExtension"),
    Action("acUnloadExtension").Named("miUnloadExtension"),
    Action("acBrowseExtensions"),
    Separator(),
    Action("acExtensionForDatabase"),
};

} // namespace

// Meant to run once for a view model: it stores newly made menus in the members without looking at
// what they held before.
void TStelvaneMainViewModel::BuildMenus()
{
    // Each row ties a member, by its address, to the layout that fills it; the layouts are held by
    // reference and not copied. A new menu needs a member, a layout and a row here.
    const std::pair<Jorv::UI::TJorvMenu **, const TMenuLayout &> menus[] = {
        {&FMainMenu, MainMenuLayout},
        {&FToolbarMenu, ToolbarLayout},
        {&FTreePopupMenu, TreePopupLayout},
        {&FMainDataPopupMenu, MainDataPopupLayout},
        {&FDataPopupMenu, DataPopupLayout},
        {&FSQLPopupMenu, SQLPopupLayout},
        {&FSQLTabPopupMenu, SQLTabPopupLayout},
        {&FLogTabPopupMenu, LogTabPopupLayout},
        {&FTextPopupMenu, TextPopupLayout},
        {&FExtensionPopupMenu, ExtensionPopupLayout},
    };
    for (const auto &[menu, layout] : menus) {
        *menu = new Jorv::UI::TJorvMenu;
        // The member already points to the new menu when the fill starts, so if an entry fails the
        // menu is still reachable through the view model. The exception then ends the loop, and
        // the menus in later rows are not made.
        Fill(**menu, layout);
    }
}

} // namespace Stelvane
