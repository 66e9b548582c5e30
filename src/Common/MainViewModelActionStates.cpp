// The one place where the enabled state, visibility, caption and shortcut of the main
// view model's actions are worked out. It runs queued (ScheduleActionUpdate), so that
// a burst of state changes gives one update.

#include "Common/MainViewModel.h"

#include "Common/DataWindows.h"
#include "Common/EditTarget.h"
#include "Common/Extensions.h"
#include "Common/FindTarget.h"
#include "Common/GridFileExport.h"
#include "Common/SQLViewModel.h"
#include "Common/Settings.h"
#include "Controls/DBGrid.h"
#include "Controls/TreeList.h"
#include "Data/DataSetData.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "ObjectEditor/Controls/DataSearch.h"
#include "System/Clipboard.h"
#include "UI/Actions.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>

namespace Stelvane {

namespace {

// Looks the text up in the "Stelvane" translation context. Qt returns the text unchanged when no
// installed translator knows it, so the English source text doubles as the fallback.
QString StatesText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// The application's focus widget wins; the model's own record is used when no widget of this
// application has the focus. Both can be missing, so callers must be ready for null.
QWidget *StatesActiveControl(const TStelvaneMainViewModel &model)
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : model.ActiveControl();
}

// The schema tree, or its viewport.
bool StatesIsTreeList(QWidget *control)
{
    // Tests the widget and its direct parent and goes no higher. A widget nested two levels below
    // the tree, such as a child of something placed in its viewport, gives false. Null ends the
    // loop at once.
    for (int depth = 0; control && depth < 2; ++depth, control = control->parentWidget()) {
        if (qobject_cast<Jorv::Controls::TJorvTreeList *>(control))
            return true;
    }
    return false;
}

// True for tables, views and virtual tables. A null object gives false, because qobject_cast
// passes null through.
bool StatesIsSchemaObject(QObject *object)
{
    return qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(object)
           || qobject_cast<Jorv::SQLite3::TSQLiteViewInfo *>(object)
           || qobject_cast<Jorv::SQLite3::TSQLiteVirtualTableInfo *>(object);
}

// Gives an empty name for null and for objects that are not metadata items, so callers can append
// the result without testing it first.
QString StatesObjectName(QObject *object)
{
    auto *item = qobject_cast<Jorv::DbCommon::TMetadataBaseItem *>(object);
    return item ? item->Name() : QString();
}

// Asking the clipboard's owner for its formats is a round trip to the display server,
// and the actions are brought up to date after every click; the clipboard says when
// its content changes, and only then is it asked again.
bool ClipboardHoldsSchemaObjects()
{
    // These statics are shared by all callers. The QPointer turns null when the clipboard object
    // is destroyed, so a later one is noticed and connected even if it has the same address.
    static QPointer<QClipboard> watched;
    static bool known = false;
    static bool holds = false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    if (watched != clipboard) {
        watched = clipboard;
        known = false;
        // The slot just drops the cached answer; the formats are read at the next call. The
        // comparison with watched keeps this to one connection per clipboard object, and using the
        // clipboard as context ends the connection with it.
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { known = false; });
    }
    // A negative answer is cached as well as a positive one, so a clipboard without schema objects
    // is not asked again until its content changes.
    if (!known) {
        const QMimeData *data = clipboard->mimeData();
        holds = data && data->hasFormat(TStelvaneMainViewModel::SchemaObjectsClipboardFormat());
        known = true;
    }
    return holds;
}

} // namespace

// Copies the pointers of the selection into a new list in selection order; the objects themselves
// are not copied. No selection gives an empty list, so callers can loop over it without a null
// test.
QList<QObject *> TStelvaneMainViewModel::SelectedObjects() const
{
    QList<QObject *> objects;
    if (Jorv::System::TJorvObjectListBase *selection = Selection()) {
        for (qsizetype i = 0; i < selection->Count(); ++i)
            objects << selection->At(i);
    }
    return objects;
}

// An unknown name is skipped silently, so a misspelt name shows up as an action that never changes
// state. FActions must not be null here; UpdateActions tests it before its first call.
void TStelvaneMainViewModel::SetActionEnabled(const char *name, bool enabled)
{
    if (Jorv::UI::TJorvAction *action = FActions->GetItemByName(QString::fromLatin1(name)))
        action->SetEnabled(enabled);
}

void TStelvaneMainViewModel::SetActionVisible(const char *name, bool visible)
{
    if (Jorv::UI::TJorvAction *action = FActions->GetItemByName(QString::fromLatin1(name)))
        action->SetVisible(visible);
}

// Tests FActions itself, unlike the setters for enabled state, visibility and shortcut, so a call
// without an action list does nothing.
void TStelvaneMainViewModel::SetActionCaption(const char *name, const QString &caption)
{
    if (!FActions)
        return;
    if (Jorv::UI::TJorvAction *action = FActions->GetItemByName(QString::fromLatin1(name)))
        action->SetCaption(caption);
}

// UpdateActions passes an empty key sequence when an action must give up its key for the moment.
void TStelvaneMainViewModel::SetActionShortcut(const char *name, const QKeySequence &key)
{
    if (Jorv::UI::TJorvAction *action = FActions->GetItemByName(QString::fromLatin1(name)))
        action->SetShortcut(key);
}

// The counts of selected objects choose between singular and plural wording, while the name shown
// comes from the current object. UpdateActions calls this after it has brought the metadata up to
// date, since both sources are read here.
void TStelvaneMainViewModel::UpdateActionCaptions()
{
    if (!FActions || FActions->Count() == 0)
        return;
    int tables = 0;
    int views = 0;
    int virtualTables = 0;
    int convertible = 0;
    for (QObject *object : SelectedObjects()) {
        if (auto *table = qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(object)) {
            ++tables;
            // Shadow tables and tables that are already STRICT are left out. With three tables
            // selected, one of them STRICT and one a shadow table, tables is 3 and convertible is
            // 1.
            if (!table->IsShadow() && !table->Strict())
                ++convertible;
        } else if (qobject_cast<Jorv::SQLite3::TSQLiteViewInfo *>(object)) {
            ++views;
        } else if (qobject_cast<Jorv::SQLite3::TSQLiteVirtualTableInfo *>(object)) {
            ++virtualTables;
        }
    }
    QObject *current = CurrentObject();
    // Virtual tables count as tables here, for renaming and deleting, although the tables counter
    // above leaves them out.
    const bool tableCurrent = qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(current)
                              || qobject_cast<Jorv::SQLite3::TSQLiteVirtualTableInfo *>(current);
    const QString currentName = StatesObjectName(current);
    const QString blank = QStringLiteral(" ");

    SetActionCaption("acRenameTable", tableCurrent ? StatesText("Rename Table") + blank + currentName
                                                   : StatesText("Rename Table"));
    // With no ordinary table selected the caption stays bare, even if a virtual table is current,
    // because these commands count ordinary tables. One table gives, for a current table Orders,
    // "Reindex Table Orders"; two or more give the plural text.
    auto tableCaption = [&](const char *single, const char *several) {
        if (tables == 0)
            return StatesText(single);
        if (tables > 1)
            return StatesText(several);
        return tableCurrent ? StatesText(single) + blank + currentName : StatesText(single);
    };
    SetActionCaption("acReindexTable", tableCaption("Reindex Table", "Reindex Selected Tables"));
    SetActionCaption("acEmptyTable", tableCaption("Empty Table", "Empty Selected Tables"));
    // Goes by convertible tables, not selected ones: three selected tables of which one can be
    // converted still give the singular caption.
    SetActionCaption("acConvertToStrict", convertible < 2 ? StatesText("Convert to STRICT...")
                                                          : StatesText("Convert Selected Tables to STRICT..."));
    // The bare "Delete" stays when nothing suitable is selected, or when one object is selected
    // but the current object is neither a table nor a view. Two tables and a view add up to 3 and
    // give "Delete Selected Objects".
    QString deleteCaption = StatesText("Delete");
    const int objects = tables + views + virtualTables;
    if (objects > 1)
        deleteCaption = StatesText("Delete Selected Objects");
    else if (objects == 1 && tableCurrent)
        deleteCaption = StatesText("Delete Table") + blank + currentName;
    else if (objects == 1 && qobject_cast<Jorv::SQLite3::TSQLiteViewInfo *>(current))
        deleteCaption = StatesText("Delete View") + blank + currentName;
    SetActionCaption("acDeleteItem", deleteCaption);
    SetActionCaption("acDeleteItem_Menu", deleteCaption);
}

// First reads the state of focus, database, selection, data set and clipboard into local flags,
// then derives enabled states, visibility and shortcuts from them. A new condition belongs among
// the flags if several actions share it.
void TStelvaneMainViewModel::UpdateActions()
{
    if (!FActions)
        return;
    // Must come before the captions and flags, which all draw on the current metadata, selection
    // and connection.
    EnsureValidMetadata();
    // Cleared before the states are read, not at the end, so that a request made while they are
    // being worked out is not wiped by this run.
    FAsyncEnableActionsPending = false;
    ++FActionUpdateCount;
    UpdateActionCaptions();

    // D is true while DesignModified() is false, and most commands below require it. Commands that
    // act on the focused control, such as acCopyText, acReplace and acClearHighlight, do not.
    const bool D = !DesignModified();
    QWidget *active = StatesActiveControl(*this);
    Jorv::Controls::TJorvDBGridDX *grid = CurrentGrid();
    const bool filterRow = grid && grid->IsFilterRowFocused();
    auto *clipboardGrid = qobject_cast<Jorv::Controls::TJorvDBGrid *>(grid);
    // isAncestorOf does not count the widget itself, hence the separate comparison. The focus may
    // sit on the grid or on a child such as its viewport or a cell editor.
    const bool gridKeys = clipboardGrid && clipboardGrid->HandlesClipboardKeys() && active
                          && (active == clipboardGrid || clipboardGrid->isAncestorOf(active));
    const bool editTarget = GetEditTarget(active) != nullptr;
    const bool treeFocused = StatesIsTreeList(active);
    const bool hasDatabases = FMetadataList && FMetadataList->Count() > 0;
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    const bool hasDB = connection != nullptr;
    // A current database need not be connected. The transaction, savepoint and schema queries
    // below are therefore made only with a live connection.
    const bool connected = hasDB && connection->GetConnected();
    const bool inTx = connected && connection->InTransaction();
    // Also true for a database that is not connected, so acBeginTransaction stays available there.
    // Without a database both inTx and noTx are false.
    const bool noTx = hasDB && !inTx;
    const bool savepoints = connected && connection->SavepointCount() > 0;
    bool attached = false;
    if (connected) {
        QStringList schemas;
        connection->GetDatabaseNames(schemas);
        // Any schema besides main and temp counts as attached. The list main, temp gives false;
        // main, temp, sales gives true. Case is ignored, as SQLite does for schema names.
        for (const QString &schema : schemas)
            attached = attached || (schema.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0
                                    && schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) != 0);
    }
    const bool sqlReady = hasDB && !SelectedSQL().trimmed().isEmpty();
    const bool lineReady = hasDB && !CurrentSQLLine().trimmed().isEmpty();
    const bool sqlPage = qobject_cast<TStelvaneSQLViewModel *>(SelectedViewModel()) != nullptr;

    int tables = 0;
    int views = 0;
    int virtualTables = 0;
    int convertible = 0;
    Jorv::SQLite3::TDLSQLiteMetadata *selectionModel = nullptr;
    bool oneModel = true;
    const QList<QObject *> selected = SelectedObjects();
    for (QObject *object : selected) {
        if (auto *table = qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(object)) {
            ++tables;
            if (!table->IsShadow() && !table->Strict())
                ++convertible;
        } else if (qobject_cast<Jorv::SQLite3::TSQLiteViewInfo *>(object)) {
            ++views;
        } else if (qobject_cast<Jorv::SQLite3::TSQLiteVirtualTableInfo *>(object)) {
            ++virtualTables;
        }
        // The first owner found becomes the reference for the objects after it. Owners A, A, B set
        // oneModel to false at the third object, which blocks copying a selection that spans two
        // databases.
        Jorv::SQLite3::TDLSQLiteMetadata *model = FMetadataList ? FMetadataList->OwningMetadata(object) : nullptr;
        if (selectionModel && model != selectionModel)
            oneModel = false;
        selectionModel = selectionModel ? selectionModel : model;
    }
    QObject *current = CurrentObject();
    const bool objCur = StatesIsSchemaObject(current);
    const bool tblCur = qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(current)
                        || qobject_cast<Jorv::SQLite3::TSQLiteVirtualTableInfo *>(current);

    Jorv::System::TDataSet *dataSet = CurrentDataSet();
    const bool isActive = dataSet && dataSet->Active();
    const bool rows = isActive && !dataSet->IsEmpty();
    // Does not ask for rows, so pasting records and generating data remain possible in an empty
    // table. Commands that change existing rows use rowsModifiable instead.
    const bool modifiable = isActive && dataSet->CanModify();
    const bool rowsModifiable = rows && modifiable;
    // While the first record of an empty data set is being inserted, rows can still be false; this
    // flag keeps the editors available then.
    const bool editState = isActive
                           && (dataSet->State() == Jorv::System::dsEdit || dataSet->State() == Jorv::System::dsInsert);
    Jorv::System::TField *field = CurrentField();
    using namespace Jorv::System;
    // Without a field the type is ftUnknown, which matches none of the lists below.
    const TFieldType type = field ? field->DataType() : ftUnknown;
    const bool jsonField = field
                           && (type == ftString || type == ftWideString || type == ftBytes || type == ftVarBytes
                               || type == ftBlob || type == ftMemo || type == ftWideMemo || type == ftGraphic);
    const bool imageField = field && (type == ftBlob || type == ftGraphic);
    const bool recNoField = field && field->FieldName() == Jorv::Data::RecNoFieldName;
    // An installed IsNumericField handler decides alone, and it is called even when field is null.
    // The built-in type list applies when there is no handler.
    const bool numericField = DataWindows().IsNumericField ? DataWindows().IsNumericField(field)
                              : field && (type == ftSmallint || type == ftInteger || type == ftWord || type == ftFloat
                                        || type == ftCurrency || type == ftBCD || type == ftLargeint || type == ftAutoInc
                                        || type == ftFMTBcd || type == ftShortint || type == ftByte
                                        || type == ftLongWord || type == ftExtended || type == ftSingle);

    // The sum must equal the selection size, so one object of another kind blocks copying: two
    // tables and an index give 2 against 3. A focused text editor also blocks it, leaving the copy
    // command to the text.
    const bool canCopyObjects = !selected.isEmpty() && tables + views + virtualTables == selected.size() && D
                                && oneModel && !editTarget;
    // The clipboard test stands last so that it is skipped when an earlier condition already
    // fails.
    const bool canPasteObjects = D && !editTarget && ClipboardHoldsSchemaObjects();
    const std::shared_ptr<IFindTarget> findTarget = GetFindTarget(active);
    const bool hasSearchText = FDataSearch && !FDataSearch->SearchOptions.gsSearchText.isEmpty();
    bool highlight = false;
    // Climbs from the focused widget to the top and stops at the first grid with highlighted text.
    // The current grid is tested afterwards too, so its highlight can be cleared while the focus
    // is elsewhere.
    for (QWidget *control = active; control && !highlight; control = control->parentWidget()) {
        if (auto *searchGrid = qobject_cast<Jorv::Controls::TJorvDBGridDX *>(control))
            highlight = !searchGrid->HighlightText().isEmpty();
    }
    highlight = highlight || (grid && !grid->HighlightText().isEmpty());
    Jorv::SQLite3::TSQLite3Driver &driver = Jorv::SQLite3::SQLite3Driver();

    const bool hasDBD = hasDB && D;
    // These need a current database but not a live connection, because hasDB does not look at
    // GetConnected().
    for (const char *name :
         {"acIntegrityCheck", "acVacuum", "acVacuumInto", "acReindexAllTables", "acDatabaseRefresh", "acFindInDatabase",
          "acDataTransfer", "acFileRenameAlias", "acFileAttach", "acNewTable", "acNewView", "acNewVirtualTable", "acSavepoint"})
        SetActionEnabled(name, hasDBD);
    SetActionEnabled("acCopyItem", canCopyObjects);
    SetActionEnabled("acPasteItem", canPasteObjects);
    for (const char *name : {"acFileOpen", "acFileNew", "acFileOpenDemo", "acLoadExtension", "acBrowseExtensions",
                             "acNewSQLTab", "acOpenSQLScript", "acSaveSQLScript", "acSaveSQLScriptAs",
                             "acCloseSQLTabFromTab"})
        SetActionEnabled(name, D);
    SetActionEnabled("acFileClose", hasDatabases && D);
    SetActionEnabled("acFileCloseAll", hasDatabases && D);
    SetActionEnabled("acFileDetach", attached && D);
    SetActionEnabled("acRenameTable", tblCur && D);
    SetActionEnabled("acReindexTable", tables > 0 && D);
    SetActionEnabled("acConvertToStrict", convertible > 0 && D);
    // Only tables can be emptied: a selection of virtual tables alone enables nothing.
    SetActionEnabled("acEmptyTable", tables > 0 && D);
    const bool objects = tables + views + virtualTables > 0;
    // This action carries the Delete key, so it also needs the focus in the tree or the tree's
    // popup menu open. acDeleteItem_Menu gets no key in this method and works without that
    // condition.
    SetActionEnabled("acDeleteItem", objCur && objects && D && (treeFocused || FTreePopupMenuVisible));
    SetActionEnabled("acDeleteItem_Menu", objCur && objects && D);
    for (const char *name : {"acCutText", "acCopyText", "acPasteText", "acSelectAllText", "acDeleteText"})
        SetActionEnabled(name, editTarget);
    // Search has two routes: the focused control's own find target, or the rows of the current
    // grid. For the grid, finding the next or previous match also needs a search text from an
    // earlier search.
    const bool gridSearch = rows && D && !filterRow;
    SetActionEnabled("acFind", (findTarget && findTarget->FindEnabled()) || gridSearch);
    SetActionEnabled("acFindNext", (findTarget && findTarget->FindNextEnabled()) || (gridSearch && hasSearchText));
    SetActionEnabled("acFindPrev", (findTarget && findTarget->FindPrevEnabled()) || (gridSearch && hasSearchText));
    SetActionEnabled("acReplace", findTarget && findTarget->ReplaceEnabled());
    SetActionEnabled("acClearHighlight", highlight);
    for (const char *name : {"acFormatSQL", "acExecuteSQL", "acExecuteCurrentSQLStatement", "acExplainQueryPlan"})
        SetActionEnabled(name, sqlReady && D);
    SetActionEnabled("acExecuteCurrentSQLLine", lineReady && D);
    // The order matters: support for index advice is asked of the driver only after it reports
    // that it is present.
    SetActionEnabled("acAdviseIndexes",
                     sqlReady && D && driver.sqlite3drv_driver_present() && driver.sqlite3drv_supports_expert());
    const bool editor = (rows || editState) && D && !filterRow;
    SetActionEnabled("acRecordEditor", editor);
    SetActionEnabled("acNumericEditor", editor && numericField);
    for (const char *name : {"acTextEditor", "acValueInspector", "acHexEditor"})
        SetActionEnabled(name, editor && !recNoField);
    SetActionEnabled("acJsonEditor", editor && !recNoField && jsonField);
    SetActionEnabled("acImageEditor", editor && !recNoField && imageField);
    for (const char *name : {"acSetCellsToValue", "acSetCellsToNull", "acDeleteSelectedRows", "acCloneRecord"})
        SetActionEnabled(name, rowsModifiable && D && !filterRow);
    SetActionEnabled("acGenerateRandomData", modifiable && D);
    SetActionEnabled("acSelectColumns", isActive && D);
    SetActionEnabled("acShowCustomFormatDialog", isActive && D && !filterRow);
    // While a cell is being edited, record copying, export and pasting are all held back.
    SetActionEnabled("acCopyRecords", rows && D && !filterRow && !IsGridEditing());
    for (const char *name : GridExportActionNames)
        SetActionEnabled(name, rows && D && !filterRow && !IsGridEditing());
    SetActionEnabled("acPasteRecords", modifiable && D && !filterRow && !IsGridEditing());
    SetActionEnabled("acBeginTransaction", noTx && D);
    SetActionEnabled("acCommit", inTx && D);
    SetActionEnabled("acRollback", inTx && D);
    SetActionEnabled("acReleaseSavepoint", savepoints && D);
    SetActionEnabled("acRollbackToSavepoint", savepoints && D);
    SetActionEnabled("acCloseSQLTab", sqlPage && D);
    // Stays false if no tab was last used for the popup menu, or if that tab is the sole SQL page,
    // since there would be nothing to close.
    bool otherTab = false;
    if (TStelvaneSQLViewModel *tab = LastPopupTab()) {
        for (TStelvaneSQLViewModel *page : SQLPages())
            otherTab = otherTab || page != tab;
    }
    SetActionEnabled("acCloseOtherSQLTabsFromTab", otherTab && D);
    const auto *extensionInfo = qobject_cast<const TSQLiteExtensionInfo *>(CurrentExtensionObject());
    // Being true also proves that extensionInfo is not null, which the tests below rely on before
    // they read from it.
    const bool extension = extensionInfo && !extensionInfo->FileName().isEmpty();
    SetActionEnabled("acUnloadExtension", extension && D);
    // The choice is stored under the database's file name, so in-memory databases are ruled out.
    // Extensions marked Auto are ruled out as well.
    SetActionEnabled("acExtensionForDatabase", extension && !extensionInfo->Auto() && hasDB
                                                   && !IsMemoryDatabaseName(connection->FileName()) && D);
    // Looked up by database file, extension file and entry point together. The caption then offers
    // the opposite of the stored choice, so a profile that already exists reads "Do Not Load With
    // This Database".
    bool profiled = false;
    if (extension && hasDB)
        profiled = StelvaneSettings().ExtensionProfiles().Contains(connection->FileName(), extensionInfo->FileName(),
                                                                   extensionInfo->EntryPoint());
    SetActionCaption("acExtensionForDatabase", profiled ? StatesText("Do Not Load With This Database")
                                                        : StatesText("Load With This Database"));

    for (const char *name : {"acRecordEditor", "acTextEditor", "acJsonEditor", "acNumericEditor", "acValueInspector",
                             "acImageEditor", "acHexEditor", "acSetCellsToValue", "acSetCellsToNull",
                             "acDeleteSelectedRows", "acGenerateRandomData", "acPasteRecords", "acCopyRecords",
                             "acCloneRecord"})
        SetActionVisible(name, !filterRow);

    // The grid or its cell editor takes the clipboard and delete keys itself then.
    const bool gridTakesKeys = filterRow || IsGridEditing() || gridKeys;
    const QKeySequence del(Qt::Key_Delete);
    const QKeySequence copy(Qt::CTRL | Qt::Key_C);
    const QKeySequence paste(Qt::CTRL | Qt::Key_V);
    const QKeySequence cut(Qt::CTRL | Qt::Key_X);
    for (const char *name : {"acDeleteSelectedRows", "acDeleteItem", "acDeleteText"})
        SetActionShortcut(name, gridTakesKeys ? QKeySequence() : del);
    // With the focus in a grid its rows are what Ctrl+C and Ctrl+V copy and paste, even
    // while the tree keeps tables selected for the object commands.
    const bool gridFocused = grid && active && (active == grid || grid->isAncestorOf(active));
    for (const char *name : {"acCopyRecords", "acCopyText"})
        SetActionShortcut(name, gridTakesKeys ? QKeySequence() : copy);
    SetActionShortcut("acCopyItem", gridTakesKeys || gridFocused ? QKeySequence() : copy);
    for (const char *name : {"acPasteRecords", "acPasteText"})
        SetActionShortcut(name, gridTakesKeys ? QKeySequence() : paste);
    SetActionShortcut("acPasteItem", gridTakesKeys || gridFocused ? QKeySequence() : paste);
    SetActionShortcut("acCutText", gridTakesKeys ? QKeySequence() : cut);
    const QKeySequence find(Qt::CTRL | Qt::Key_F);
    // Ctrl+F belongs to exactly one of the two find actions: the database search while the tree is
    // in use, the ordinary search otherwise. Change both lines together, or the key becomes
    // ambiguous or is lost.
    const bool treeFind = treeFocused || FTreePopupMenuVisible;
    SetActionShortcut("acFindInDatabase", treeFind ? find : QKeySequence());
    SetActionShortcut("acFind", treeFind ? QKeySequence() : find);
    SetActionShortcut("acSaveSQLScript", FSaveSQLShortcut ? QKeySequence(Qt::CTRL | Qt::Key_S) : QKeySequence());
}

} // namespace Stelvane
