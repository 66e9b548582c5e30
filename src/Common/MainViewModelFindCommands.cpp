// The text and find commands of the main view model: they act on the focused control
// through its edit and find targets, and on the current grid through the data search.

#include "Common/DataViewModel.h"
#include "Common/DataWindows.h"
#include "Common/EditTarget.h"
#include "Common/FindTarget.h"
#include "Common/MainViewModel.h"
#include "Common/MetadataList.h"
#include "Common/SQLViewModel.h"
#include "Controls/DBGrid.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "ObjectEditor/Controls/DataSearch.h"
#include "System/Platform/DataLink.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QPointer>

namespace Stelvane {

namespace {
// The screen's active control: the window's record of it, else the focus widget.
QWidget *activeControlOf(const TStelvaneMainViewModel &model)
{
    // The window's own record wins over the focus widget. The result can still be null when no
    // widget has the focus, and it goes to the target lookups in that form.
    QWidget *control = model.ActiveControl();
    return control ? control : QApplication::focusWidget();
}
} // namespace

namespace {
// The data search works on the program's own grids.
Jorv::Controls::TJorvDBGrid *searchGridOf(const TStelvaneMainViewModel &model)
{
    // Gives null for no grid and for a grid of another class alike. GridHasData therefore answers
    // false for both, which keeps the data search away from them.
    return qobject_cast<Jorv::Controls::TJorvDBGrid *>(model.CurrentGrid());
}
} // namespace

// Tells whether the data search has rows to work on. The grid must show the very dataset that is
// current; a grid bound to another dataset would make the search move through rows the user does
// not see.
bool TStelvaneMainViewModel::GridHasData() const
{
    Jorv::System::TDataSet *dataSet = CurrentDataSet();
    Jorv::Controls::TJorvDBGrid *grid = searchGridOf(*this);
    // The order matters: the null tests stand before the calls through each pointer, and IsEmpty
    // is asked only of an active dataset.
    return dataSet && grid && dataSet->Active() && !dataSet->IsEmpty() && grid->DataSource()
           && grid->DataSource()->DataSet() == dataSet;
}

// Three choices in fixed order: a find target that claims precedence, then the grid if it has
// rows, then the remaining target. A target without precedence is thus used only when no filled
// grid is at hand.
void TStelvaneMainViewModel::FindExecute(QObject *sender)
{
    (void)sender;
    const auto target = GetFindTarget(activeControlOf(*this));
    if (target && target->TakesPrecedence())
        target->Find();
    else if (GridHasData())
        ShowDataSearch(true);
    else if (target)
        target->Find();
}

// Collects where to search (alias, schema, table and, if offered, the grid) and opens the search
// window with it. OfferGrid false leaves the grid out even if it has rows.
void TStelvaneMainViewModel::ShowDataSearch(bool OfferGrid)
{
    TSearchTarget target;
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = CurrentMetadata();
    if (TMetadataList::ConnectionOf(metadata))
        target.Alias = metadata->AliasName();
    QString schema;
    QString table;
    QObject *object = CurrentObject();
    if (qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(object)
        || qobject_cast<Jorv::SQLite3::TSQLiteVirtualTableInfo *>(object)) {
        // Both accepted classes are metadata items, which the cast relies on. A plain name such as
        // "orders" has no schema part and is taken as lying in "main". For other objects schema
        // and table stay empty.
        Jorv::Data::SplitQualifiedName(static_cast<Jorv::DbCommon::TMetadataBaseItem *>(object)->Name(), schema, table);
        if (schema.isEmpty())
            schema = QStringLiteral("main");
    }
    auto *dataPage = qobject_cast<TStelvaneDataViewModel *>(SelectedViewModel());
    const bool fromDataPage = dataPage && CurrentDataSet() && dataPage->DataSet() == CurrentDataSet();
    // The search window's own result grid can be the current grid. It is recognised here so that
    // the hits are not offered as data to search; an unset hook counts as no.
    const bool ownResults = DataWindows().IsDatabaseSearchGrid && DataWindows().IsDatabaseSearchGrid(CurrentGrid());
    if (OfferGrid && GridHasData() && !ownResults) {
        target.Grid = searchGridOf(*this);
        if (fromDataPage)
            target.GridCaption = table;
        else if (qobject_cast<TStelvaneSQLViewModel *>(SelectedViewModel()))
            target.GridCaption = QCoreApplication::translate("Stelvane", "SQL results");
        else
            target.GridCaption = QCoreApplication::translate("Stelvane", "results");
        target.Preferred = ssGrid;
        // Outside the data page the selected table says nothing about the rows in the grid, so it
        // is not passed on as their table. The schema is kept.
        if (!fromDataPage)
            table.clear();
    } else {
        target.Preferred = table.isEmpty() ? ssDatabase : ssTable;
    }
    target.Schema = schema;
    target.Table = table;
    // With neither a connection nor a grid there is nothing to search, and the command ends
    // without a message.
    if (target.Alias.isEmpty() && !target.Grid)
        return;
    if (!DataWindows().ShowDatabaseSearch)
        DataWindowMissing("database search");
    // The window keeps the callback and may call it late. The guarded pointer becomes null when
    // the view model is destroyed, so a late hit is then ignored.
    QPointer<TStelvaneMainViewModel> self(this);
    DataWindows().ShowDatabaseSearch(
        MetadataList(), target, FDataSearch,
        [self](const QString &Alias, const QString &Schema, const QString &Table, const QStringList &KeyFields,
               const QStringList &KeyValues) {
            if (self)
                self->NavigateToSearchHit(Alias, Schema, Table, KeyFields, KeyValues);
        });
}

// Shows a hit in the main window: finds the table, selects it, opens the data page and goes to the
// row. The database may have been closed or the table dropped since the search, so a failed lookup
// just returns.
void TStelvaneMainViewModel::NavigateToSearchHit(const QString &Alias, const QString &Schema, const QString &Table,
                                                 const QStringList &KeyFields, const QStringList &KeyValues)
{
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = MetadataList() ? MetadataList()->FindAlias(Alias) : nullptr;
    Jorv::DbCommon::TMetadataBaseItem *object = nullptr;
    if (!metadata || !metadata->FindObject(Jorv::Data::QuoteRawQualifiedName(Schema, Table), object) || !object)
        return;
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    if (QWidget *main = guide ? guide->GetMainForm() : nullptr) {
        main->raise();
        main->activateWindow();
    }
    // The table is made current before the data page is selected, so the page loads this table and
    // not the one selected earlier.
    MetadataList()->SetCurrentItem(object);
    auto *page = qobject_cast<TStelvaneDataViewModel *>(SelectPageOfClass(&TStelvaneDataViewModel::staticMetaObject));
    // The row is looked for once the data is loaded. Without key fields the row cannot be named,
    // and only the table is shown.
    if (page && !KeyFields.isEmpty())
        page->LocateAfterLoad(KeyFields, KeyValues);
}

// Follows the order of FindExecute, but the grid is used only if a data search exists; otherwise
// the call falls through to the find target. CurrentGrid() is not null in the grid branch, because
// GridHasData requires a grid.
void TStelvaneMainViewModel::FindNextExecute(QObject *sender)
{
    (void)sender;
    const auto target = GetFindTarget(activeControlOf(*this));
    if (target && target->TakesPrecedence())
        target->FindNext();
    else if (GridHasData() && FDataSearch)
        FDataSearch->SearchNext(CurrentDataSet(), searchGridOf(*this), CurrentGrid()->SelectedField());
    else if (target)
        target->FindNext();
}

// Mirrors FindNextExecute; a change to the order of choices belongs in both, or the two directions
// would act on different controls.
void TStelvaneMainViewModel::FindPrevExecute(QObject *sender)
{
    (void)sender;
    const auto target = GetFindTarget(activeControlOf(*this));
    if (target && target->TakesPrecedence())
        target->FindPrev();
    else if (GridHasData() && FDataSearch)
        FDataSearch->SearchPrev(CurrentDataSet(), searchGridOf(*this), CurrentGrid()->SelectedField());
    else if (target)
        target->FindPrev();
}

// Has no grid branch: replacing works only in a find target that reports it as enabled.
void TStelvaneMainViewModel::ReplaceExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetFindTarget(activeControlOf(*this)); target && target->ReplaceEnabled())
        target->Replace();
}

// Like the four commands after it, looks up the edit target at the moment of the call, since the
// focus may have moved. Without a target the command does nothing.
void TStelvaneMainViewModel::CutTextExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetEditTarget(activeControlOf(*this)))
        target->CutText();
}

void TStelvaneMainViewModel::CopyTextExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetEditTarget(activeControlOf(*this)))
        target->CopyText();
}

void TStelvaneMainViewModel::PasteTextExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetEditTarget(activeControlOf(*this)))
        target->PasteText();
}

void TStelvaneMainViewModel::SelectAllTextExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetEditTarget(activeControlOf(*this)))
        target->SelectAllText();
}

void TStelvaneMainViewModel::DeleteTextExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetEditTarget(activeControlOf(*this)))
        target->DeleteText();
}

} // namespace Stelvane
