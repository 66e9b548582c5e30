/*
 * Builds and runs a panel that shows one dataset as a grid with a tool bar, or as plain text. The
 * grid, the navigator and the text output share one data source, whose state changes rewrite the
 * text and the state label. During a load the dataset's events drive the progress panel, and its
 * Cancel travels back through the progress event. A reload must be bracketed by RefreshBegins and
 * RefreshEnds. They share the saved scroll position and the noted row with a zero-delay timer,
 * which does the actual restore.
 */
#include "View/DataView.h"

#include "Common/DataTools.h"
#include "Common/MainDataPopupIntf.h"
#include "Common/TextPopupIntf.h"
#include "Controls/BarLayout.h"
#include "Controls/Button.h"
#include "Controls/DockLayout.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"
#include "System/Services.h"
#include "UI/OperationProgress.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"
#include "View/DBGrid.h"
#include "View/PageViewTools.h"
#include "View/ViewTools.h"

#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

namespace Stelvane {

// The view keeps the grid's scroll position across the page's reloads: RefreshBegins
// notes how far the focused row is from the top, RefreshEnds queues the restore so
// that it runs once the grid has laid its new rows out (the dataset's controls are
// enabled again only after the reload, so an immediate restore would see no rows).

using Jorv::Controls::TDockLayout;

namespace {

// The navigator's buttons are square: as many command-button heights as it has buttons.
const int DataViewNavigatorButtons = Jorv::Controls::TJorvDBNavigator::ButtonCount();
// The progress panel keeps this distance from the Refresh button.

int DataViewCommandButtonHeight(QWidget *fallback)
{
    try {
        return Jorv::UI::UxGuide()->GetCommandButtonHeight();
    } catch (const std::exception &) {
        return fallback->sizeHint().height(); // No layout metrics: the control's own.
    }
}

// Returns null both when the popup service throws and when it gives no popup. The constructor then
// leaves the grid's context menu policy as it was.
QMenu *DataViewMainDataMenu()
{
    try {
        const auto popup = StelvaneMainDataPopup();
        return popup ? popup->GetPopupMenu() : nullptr;
    } catch (const std::exception &) {
        return nullptr; // The main window serves no menu (a test, or not yet).
    }
}

// A container whose layout is missing or of another kind is passed over silently, so callers need
// not check.
void DataViewRelayout(QWidget *container)
{
    if (auto *layout = qobject_cast<TDockLayout *>(container->layout()))
        layout->Relayout();
}

} // namespace

// The order of creation matters: the data source comes first because the grid and the navigator
// are bound to it, and each panel gets its layout before controls are added to it. No pointer
// member for a child control has an initial value, so nothing that uses one may run before the
// line that creates it.
TStelvaneDataView::TStelvaneDataView(QWidget *owner)
    : TViewPanel(owner)
    , FJsonbVerdicts(std::make_unique<Jorv::SQLite3::TJsonbVerdictCache>())
{
    PageViewTools::FillOwner(this, owner);
    auto *layout = new TDockLayout(this);

    FDataSource = new Jorv::System::TDataSource(this);
    FDataSource->SetOnStateChange(Jorv::System::TNotifyEvent(this, &TStelvaneDataView::StateChanged));

    FGridResultsPanel = new Jorv::Controls::TJorvPanel(this);
    FGridResultsPanel->setObjectName(QStringLiteral("GridResultsPanel"));
    auto *resultsLayout = new TDockLayout(FGridResultsPanel);
    layout->AddControl(FGridResultsPanel, Jorv::Controls::alClient);

    FTopPanel = new Jorv::Controls::TJorvPanel(FGridResultsPanel);
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    // On a narrow page the navigator keeps the first row and the state label, and
    // Refresh and the progress panel move to a second one.
    auto *topLayout = new Jorv::Controls::TBarLayout(FTopPanel);
    FTopBarLayout = topLayout;
    // FitStateLabel resizes and may hide the label, which would disturb a layout pass still under
    // way. The queued connection delays it until control is back in the event loop.
    connect(topLayout, &Jorv::Controls::TBarLayout::LaidOut, this, [this] { FitStateLabel(); }, Qt::QueuedConnection);
    resultsLayout->AddControl(FTopPanel, Jorv::Controls::alTop);
    FTopPanel->SetOnResize(Jorv::System::TNotifyEvent(this, &TStelvaneDataView::TopPanelResized));

    FGrid = new TSQLiteDBGrid(FGridResultsPanel);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->SetOnGetBlobDisplayText(
        Jorv::Controls::TJorvGetBlobDisplayTextEvent(this, &TStelvaneDataView::GetJsonbText));
    resultsLayout->AddControl(FGrid, Jorv::Controls::alClient);
    FGrid->SetDataSource(FDataSource);
    if (QMenu *dataMenu = DataViewMainDataMenu()) {
        // The menu comes from the popup service, not from this view, and may be destroyed first.
        // The QPointer then turns null and the handler below does nothing.
        QPointer<QMenu> menu = dataMenu;
        FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        // Stored as a QObject pointer, so code reading the property must ask for that type and
        // cast it to QMenu itself.
        FGrid->setProperty("PopupMenu", QVariant::fromValue(static_cast<QObject *>(dataMenu)));
        connect(FGrid, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &pos) {
            if (menu)
                menu->popup(FGrid->mapToGlobal(pos));
        });
    }
    FGrid->SetShowFilter(true);
    FGrid->SetSorting(true);
    FGrid->SetOnSortingChanged(Jorv::System::TNotifyEvent(this, &TStelvaneDataView::SortingChanged));
    FGrid->SetOnDblClick(Jorv::System::TNotifyEvent(this, &TStelvaneDataView::GridDblClick));
    FGrid->SetAdjustColumnByText(true);

    FNavigator = new Jorv::Controls::TJorvDBNavigator(FTopPanel);
    FNavigator->setObjectName(QStringLiteral("Navigator"));
    topLayout->AddControl(FNavigator, Jorv::Controls::TBarLayout::bsLeft, 0);
    FNavigator->SetDataSource(FDataSource);
    FNavigator->Buttons()->Filter()->SetVisible(false);
    FNavigator->Buttons()->Delete()->SetHint(tr("Delete selected records"));
    FNavigator->SetOnButtonClick(
        Jorv::Controls::TNavigatorButtonClickEvent(this, &TStelvaneDataView::NavigatorButtonClick));

    FRefreshButton = new Jorv::Controls::TJorvButton(FTopPanel);
    FRefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    FRefreshButton->SetCaption(tr("Refresh"));
    FRefreshButton->SetAutoWidth(true);
    topLayout->AddControl(FRefreshButton, Jorv::Controls::TBarLayout::bsLeft, 1);

    FProgress = new Jorv::UI::TJorvOperationProgress(FTopPanel);
    FProgress->setObjectName(QStringLiteral("Progress"));
    topLayout->AddControl(FProgress, Jorv::Controls::TBarLayout::bsLeft, 1, true);

    FStateLabel = new Jorv::Controls::TJorvLabel(FTopPanel);
    FStateLabel->setObjectName(QStringLiteral("StateLabel"));
    FStateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FStateLabel->setAttribute(Qt::WA_TranslucentBackground);
    topLayout->AddControl(FStateLabel, Jorv::Controls::TBarLayout::bsRight, 0, false, true);

    FTextResults = new QPlainTextEdit(this);
    FTextResults->setObjectName(QStringLiteral("TextResults"));
    FTextResults->setReadOnly(true);
    // Long lines stay whole and are reached with the horizontal scroll bar, rather than being
    // broken across several lines.
    FTextResults->setLineWrapMode(QPlainTextEdit::NoWrap);
    FTextResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FTextResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // This policy replaces the editor's standard menu with the signal connected below, so the
    // right click ends in ShowTextPopup.
    FTextResults->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTextResults, &QWidget::customContextMenuRequested, this, &TStelvaneDataView::ShowTextPopup);
    layout->AddControl(FTextResults, Jorv::Controls::alClient);

    // This callback holds the only call of LayoutTopBar, so sizes and margins that depend on the
    // layout metrics belong there and not in this constructor.
    new PageViewTools::TLayoutMetricsObserver(this, [this] { LayoutTopBar(); });
    // Must stay behind the creation of both result panes and the navigator, since it shows, hides
    // and docks them.
    ApplyResultsMode();
}

TStelvaneDataView::~TStelvaneDataView()
{
    // The data source, a child, lets its dataset go after this part of the view is gone:
    // the state change it announces then must not reach the view.
    FDataSource->SetOnStateChange({});
    FJsonbVerdicts.reset();
}

QWidget *TStelvaneDataView::GetFocusControl()
{
    return FGrid;
}

// ---- properties kept in the grid

bool TStelvaneDataView::ShowFilter() const { return FGrid->ShowFilter(); }
// These pairs pass straight through to the grid. The view holds no copy, so a value changed on the
// grid directly is also what the getter here returns.
void TStelvaneDataView::SetShowFilter(bool value) { FGrid->SetShowFilter(value); }
bool TStelvaneDataView::CellSelect() const { return FGrid->CellSelect(); }
void TStelvaneDataView::SetCellSelect(bool value) { FGrid->SetCellSelect(value); }
bool TStelvaneDataView::ShowCellHints() const { return FGrid->ShowCellHints(); }
void TStelvaneDataView::SetShowCellHints(bool value) { FGrid->SetShowCellHints(value); }
bool TStelvaneDataView::CellAutoHeight() const { return FGrid->CellAutoHeight(); }
void TStelvaneDataView::SetCellAutoHeight(bool value) { FGrid->SetCellAutoHeight(value); }
bool TStelvaneDataView::ImmediateEditor() const { return FGrid->ImmediateEditor(); }
void TStelvaneDataView::SetImmediateEditor(bool value) { FGrid->SetImmediateEditor(value); }
bool TStelvaneDataView::ShowImages() const { return FGrid->ShowImages(); }
void TStelvaneDataView::SetShowImages(bool value) { FGrid->SetShowImages(value); }
bool TStelvaneDataView::ShowEditButtons() const { return FGrid->ShowEditButtons(); }
void TStelvaneDataView::SetShowEditButtons(bool value) { FGrid->SetShowEditButtons(value); }
bool TStelvaneDataView::ShowNullValues() const { return FGrid->ShowNullValues(); }
void TStelvaneDataView::SetShowNullValues(bool value) { FGrid->SetShowNullValues(value); }
bool TStelvaneDataView::ShowHyperlinks() const { return FGrid->ShowHyperlinks(); }
void TStelvaneDataView::SetShowHyperlinks(bool value) { FGrid->SetShowHyperlinks(value); }
bool TStelvaneDataView::HighlightSuspiciousValues() const { return FGrid->HighlightSuspiciousValues(); }
void TStelvaneDataView::SetHighlightSuspiciousValues(bool value) { FGrid->SetHighlightSuspiciousValues(value); }
Jorv::UI::SettingsEnums::TJorvHorzAlignment TStelvaneDataView::HorzAlignment() const { return FGrid->HorzAlignment(); }
void TStelvaneDataView::SetHorzAlignment(Jorv::UI::SettingsEnums::TJorvHorzAlignment value) { FGrid->SetHorzAlignment(value); }
Jorv::UI::SettingsEnums::TJorvVertAlignment TStelvaneDataView::VertAlignment() const { return FGrid->VertAlignment(); }
void TStelvaneDataView::SetVertAlignment(Jorv::UI::SettingsEnums::TJorvVertAlignment value) { FGrid->SetVertAlignment(value); }
TMetadataList *TStelvaneDataView::MetadataList() const { return FGrid->MetadataList(); }
void TStelvaneDataView::SetMetadataList(TMetadataList *value) { FGrid->SetMetadataList(value); }

// ---- properties kept in the view

void TStelvaneDataView::SetShowJsonbAsText(bool value)
{
    // The early return spares a relayout of the grid. A real change needs one, because
    // GetJsonbText answers differently once the flag is switched.
    if (FShowJsonbAsText == value)
        return;
    FShowJsonbAsText = value;
    FGrid->RelayoutForDisplayLimits();
}

void TStelvaneDataView::SetFormatJsonbText(bool value)
{
    if (FFormatJsonbText == value)
        return;
    FFormatJsonbText = value;
    FGrid->RelayoutForDisplayLimits();
}

void TStelvaneDataView::SetShowResults(Jorv::UI::SettingsEnums::TShowResults value)
{
    // On a change the panes are switched first and the text is filled afterwards. When switching
    // to the grid, the fill returns at once, so the old text stays in the hidden editor until a
    // text mode writes it again.
    if (FShowResults == value)
        return;
    FShowResults = value;
    ApplyResultsMode();
    ShowTextResults();
}

void TStelvaneDataView::SetMaxTextSize(int value)
{
    if (FMaxTextSize == value)
        return;
    FMaxTextSize = value;
    ApplyResultsMode();
    ShowTextResults();
}

QFont TStelvaneDataView::EditorFont() const
{
    return FTextResults->font();
}

void TStelvaneDataView::SetEditorFont(const QFont &value)
{
    // The widget itself is the only store of this font, and EditorFont reads it back from there.
    // Text already shown takes the new font without being filled again.
    FTextResults->setFont(value);
}

// ---- the tool bar

void TStelvaneDataView::LayoutTopBar()
{
    // All sizes in the bar derive from this height. With a height of 30, a vertical spacing of 3
    // and ten navigator buttons, the navigator becomes 300 by 30 and the row 30 + 2 * 3 = 36 high.
    const int h = DataViewCommandButtonHeight(FRefreshButton);
    const int sh = PageViewTools::SmallestHorzSpacing();
    const int sv = PageViewTools::SmallestVertSpacing();
    Jorv::UI::SetAlignedMargins(FNavigator, sh, sv, sh, sv);
    FNavigator->SetButtonSize(h);
    FNavigator->resize(DataViewNavigatorButtons * h, h);
    Jorv::UI::SetAlignedMargins(FRefreshButton, sh, sv, sh, sv);
    FRefreshButton->resize(FRefreshButton->sizeHint().width(), h);
    Jorv::UI::SetAlignedMargins(FProgress, sh, sv, 0, sv);
    Jorv::UI::SetAlignedMargins(FStateLabel, sh, sv, sh, sv);
    // The top margin is 0 because the controls in the bar above already carry a bottom margin;
    // another one here would double the gap.
    Jorv::UI::SetAlignedMargins(FGrid, sh, 0, sh, sv);
    FTopBarLayout->SetRowHeight(h + 2 * sv);
    // Drops sizes the layout may have cached, so that the relayout that follows works with the new
    // ones.
    FTopBarLayout->invalidate();
    DataViewRelayout(FGridResultsPanel);
    FitStateLabel();
}

void TStelvaneDataView::FitStateLabel()
{
    // The width follows the current text before the fit is judged; otherwise the answer would be
    // about the previous text. The height is left to the layout.
    FStateLabel->resize(FStateLabel->sizeHint().width(), FStateLabel->height());
    const bool fits = FTopBarLayout->FitsWhole(FStateLabel);
    // Equality means the label is in the wrong state: it fits but is hidden, or does not fit but
    // is shown. isHidden is asked rather than isVisible, because isVisible is also false when only
    // a parent is hidden, as in the text modes.
    if (fits == FStateLabel->isHidden())
        FStateLabel->setVisible(fits);
}

void TStelvaneDataView::TopPanelResized(QObject *)
{
    FitStateLabel();
}

void TStelvaneDataView::UpdateStateLabel()
{
    // The new hint may be wider or narrower than the old one, so the fit has to be judged again
    // after it is set.
    SetDataSetStatusHint(FStateLabel, FDataSource->DataSet());
    FitStateLabel();
}

void TStelvaneDataView::StateChanged(QObject *)
{
    // Returns at once in grid mode; in a text mode each state change writes the text anew from the
    // dataset.
    ShowTextResults();
    UpdateStateLabel();
}

// ---- loading

void TStelvaneDataView::ShowProgressFor(Jorv::SQLite3::TDLSQLDataSet *dataSet)
{
    // A null dataset is ignored. For a real one, the three handlers cover a load from start to
    // end: LoadBegin opens the panel's operation, LoadProgress reports and carries the cancel
    // request back, LoadEnd closes it.
    if (!dataSet)
        return;
    dataSet->SetOnLoadBegin(Jorv::System::TNotifyEvent(this, &TStelvaneDataView::LoadBegin));
    dataSet->SetOnLoadEnd(Jorv::System::TNotifyEvent(this, &TStelvaneDataView::LoadEnd));
    dataSet->SetOnLoadProgress(Jorv::SQLite3::TDataSetLoadProgressEvent(this, &TStelvaneDataView::LoadProgress));
}

void TStelvaneDataView::LoadBegin(QObject *)
{
    FProgress->BeginOperation();
}

void TStelvaneDataView::LoadProgress(QObject *, qint64 rowsRead, bool &cancel)
{
    // A negative count stands for a phase with no row number to show. Zero and above are printed
    // with the locale's grouping, so 12345 reads "12,345" in US English.
    if (rowsRead < 0)
        FProgress->Report(tr("Scanning..."));
    else
        FProgress->Report(tr("Reading rows... %1").arg(QLocale().toString(rowsRead)));
    // Written on every report, so a press of Cancel reaches the dataset with its next progress
    // report and not before.
    cancel = FProgress->Cancelled();
}

void TStelvaneDataView::LoadEnd(QObject *)
{
    FProgress->EndOperation();
    UpdateStateLabel();
}

// ---- results as grid or text

void TStelvaneDataView::ApplyResultsMode()
{
    // Both text modes count as "not grid" here; they differ only in the flag ShowTextResults
    // passes on. Exactly one of the two panes is left unhidden, which matters because both are
    // aligned to fill the same area.
    const bool grid = FShowResults == Jorv::UI::srGrid;
    FTextResults->setVisible(!grid);
    FGridResultsPanel->setVisible(grid);
    FNavigator->setVisible(grid);
    if (grid) {
        TDockLayout::SetControlAlign(FGrid, Jorv::Controls::alClient);
    } else {
        // In the text modes the grid leaves the docking and shrinks to nothing, but it stays alive
        // and bound to the data source. Going back to grid mode only has to dock it again.
        TDockLayout::SetControlAlign(FGrid, Jorv::Controls::alNone);
        FGrid->resize(0, 0);
    }
    DataViewRelayout(FGridResultsPanel);
    DataViewRelayout(this);
}

void TStelvaneDataView::ShowTextResults()
{
    if (FShowResults == Jorv::UI::srGrid)
        return;
    // The limit is widened to 64 bits before the multiplication. The default of 1 gives 1048576,
    // but 2048 would give 2147483648, one more than a 32-bit int can hold.
    ShowDataSetAsText(FDataSource->DataSet(), FTextResults, qint64(FMaxTextSize) * 1048576, {},
                      FShowResults == Jorv::UI::srTextRecords);
}

void TStelvaneDataView::ShowTextPopup(const QPoint &)
{
    try {
        if (const auto popup = Jorv::System::FindService<IStelvaneTextPopup>())
            popup->Popup();
    } catch (const std::exception &) {
        // No main window serves the text menu.
    }
}

// ---- keeping the scroll position

void TStelvaneDataView::RefreshBegins(QObject *)
{
    // Must run before the reload, while the old rows and the focused one are still in the grid.
    FSavedScrollPosition = FGrid->SaveScrollPosition();
}

void TStelvaneDataView::RefreshEnds(QObject *)
{
    // Negative means no position is waiting, as after a finished restore or when RefreshBegins was
    // not called. Nothing is queued then.
    if (FSavedScrollPosition < 0)
        return;
    // The reload found its row; the grid's rebuild once the controls are enabled again
    // may move the dataset to the grid's top row, so the row is noted here.
    Jorv::System::TDataSet *dataSet = FDataSource->DataSet();
    // An inactive or missing dataset gives -1, which makes RestoreScrollLater skip the move to the
    // row but still restore the scroll position.
    FRecNoAfterRefresh = dataSet && dataSet->Active() ? dataSet->RecNo() : -1;
    if (!FScrollRestoreTimer) {
        FScrollRestoreTimer = new QTimer(this);
        FScrollRestoreTimer->setSingleShot(true);
        // An interval of 0 fires as soon as the event loop has worked through the events already
        // waiting.
        FScrollRestoreTimer->setInterval(0);
        connect(FScrollRestoreTimer, &QTimer::timeout, this, &TStelvaneDataView::RestoreScrollLater);
    }
    // Queued behind the grid's own layout of the reloaded rows.
    FScrollRestoreTimer->stop();
    // Restarting the one timer means that several refreshes in quick succession end in a single
    // restore.
    FScrollRestoreTimer->start();
}

void TStelvaneDataView::RestoreScrollLater()
{
    FScrollRestoreTimer->stop();
    Jorv::System::TDataSet *dataSet = FDataSource->DataSet();
    // The move is made only while browsing, so a row being edited or inserted is not left behind.
    // If row 12 was noted and the dataset now stands on row 9, MoveBy gets 12 - 9 = 3; on the
    // noted row itself no move is made.
    if (FRecNoAfterRefresh > 0 && dataSet && dataSet->Active() && dataSet->State() == Jorv::System::dsBrowse
        && dataSet->RecNo() != FRecNoAfterRefresh) {
        try {
            dataSet->MoveBy(FRecNoAfterRefresh - dataSet->RecNo());
        } catch (const std::exception &) {
            // The row cannot be reached again; the grid stays where the reload left it.
        }
    }
    FRecNoAfterRefresh = -1;
    // Comes after the move, because the saved position is relative to the focused row and would be
    // applied to the wrong one otherwise.
    FGrid->RestoreScrollPosition(FSavedScrollPosition);
    // Marks the position as used up, so a RefreshEnds without a new RefreshBegins does not scroll
    // the grid again.
    FSavedScrollPosition = -1;
}

// ---- grid events

// The navigator's own delete would take the current row alone, without asking; the
// grid deletes every selected row after the user's confirmation.
void TStelvaneDataView::NavigatorButtonClick(QObject *, int index, bool &continueDefault)
{
    // For the other buttons continueDefault keeps the value it came with, so the navigator goes on
    // as usual.
    if (index != Jorv::Controls::nbDelete)
        return;
    FGrid->PromptDeleteSelectedRows();
    // Set whatever the user answered: after a refused confirmation the navigator must not delete
    // the current row by itself.
    continueDefault = false;
}

void TStelvaneDataView::GridDblClick(QObject *)
{
    // The handler receives the grid's view object as its sender, not the grid and not this panel.
    if (FOnGridDblClick.IsAssigned())
        FOnGridDblClick(FGrid->View());
}

void TStelvaneDataView::SortingChanged(QObject *)
{
    ApplyGridSortOrder(FGrid);
}

// Called by the grid for a BLOB cell. Each early return leaves text and handled untouched, so the
// grid falls back to its own display.
void TStelvaneDataView::GetJsonbText(QObject *, Jorv::System::TField *field, const Jorv::System::Variant &value,
                                     bool needText, QString &text, bool &handled)
{
    if (!FShowJsonbAsText || !field)
        return;
    auto *dataSet = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(field->DataSet());
    // The lookup needs the field's dataset to be of the SQLite kind and to have a database. The
    // array test turns away null and simple values before their bytes are asked for.
    if (!dataSet || !dataSet->Database() || !value.IsArray())
        return;
    QByteArray bytes;
    try {
        bytes = value.AsBytes();
    } catch (const std::exception &) {
        return; // An array that holds no bytes is no BLOB.
    }
    if (bytes.isEmpty())
        return;
    // needText tells whether the grid wants the text itself or just the answer. On a negative
    // answer handled is not reset to false but keeps the caller's value.
    if (FJsonbVerdicts->Lookup(dataSet->Database(), bytes, needText, FFormatJsonbText, text))
        handled = true;
}

} // namespace Stelvane
