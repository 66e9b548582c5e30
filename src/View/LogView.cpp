/*
 * Shows the rows of a data source in a read-only grid and offers a button to clear them. The
 * constructor nests the layouts: the results panel fills the view, the bottom panel with the
 * button sits under the grid. The view holds no data and changes none. Rows come from the dataset
 * bound to its data source, and a click on the button only raises OnClear. LayoutStep sizes the
 * button row through a metrics observer, so it needs the button, the grid and both panels to
 * exist.
 */
#include "View/LogView.h"

#include "Common/DataPopupIntf.h"
#include "Controls/Button.h"
#include "Controls/DockLayout.h"
#include "Controls/Panel.h"
#include "System/Services.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"
#include "View/DBGrid.h"
#include "View/PageViewTools.h"
#include "View/ViewTools.h"

#include <QMenu>

namespace Stelvane {

using Jorv::Controls::TDockLayout;

namespace {

// The main window's data grid menu; none before the main window serves it.
QMenu *dataPopupMenu()
{
    // A lookup that throws counts the same as no menu, so the view can still be built without the
    // service.
    try {
        const auto popup = Jorv::System::GetService<IStelvaneDataPopup>();
        return popup ? popup->GetPopupMenu() : nullptr;
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

TStelvaneLogView::TStelvaneLogView(QWidget *owner) : TViewPanel(owner)
{
    PageViewTools::FillOwner(this, owner);
    auto *layout = new TDockLayout(this);
    FDataSource = new Jorv::System::TDataSource(this);
    FGridResultsPanel = new Jorv::Controls::TJorvPanel(this);
    FGridResultsPanel->setObjectName(QStringLiteral("GridResultsPanel"));
    auto *resultsLayout = new TDockLayout(FGridResultsPanel);
    layout->AddControl(FGridResultsPanel, Jorv::Controls::alClient);
    FBottomPanel = new Jorv::Controls::TJorvPanel(FGridResultsPanel);
    FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto *bottomLayout = new TDockLayout(FBottomPanel);
    resultsLayout->AddControl(FBottomPanel, Jorv::Controls::alBottom);

    FGrid = new TSQLiteDBGrid(FGridResultsPanel);
    FGrid->setObjectName(QStringLiteral("Grid"));
    resultsLayout->AddControl(FGrid, Jorv::Controls::alClient);
    FGrid->SetReadOnly(true);
    FGrid->SetDataSource(FDataSource);
    // The menu is asked for once, here. If there is none yet, the grid gets no context menu
    // handler later either.
    if (QMenu *dataMenu = dataPopupMenu()) {
        // The menu is not the view's own and may be destroyed first, so the handler keeps a
        // guarded pointer and tests it at each request.
        QPointer<QMenu> menu = dataMenu;
        FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(FGrid, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &pos) {
            if (menu)
                menu->popup(FGrid->mapToGlobal(pos));
        });
    }
    FGrid->SetSorting(true);
    FGrid->SetCellSelect(false);
    FGrid->SetShowHyperlinks(false);
    FGrid->SetShowNullValues(false);
    FGrid->SetShowImages(false);
    FGrid->SetHighlightSuspiciousValues(false);
    FGrid->SetShowFilter(false);
    FGrid->SetShowEditButtons(true);
    FGrid->SetCellAutoHeight(true);
    FGrid->SetOnSortingChanged(Jorv::System::TNotifyEvent(this, &TStelvaneLogView::SortingChanged));

    FClearButton = new Jorv::Controls::TJorvButton(FBottomPanel);
    FClearButton->setObjectName(QStringLiteral("ClearButton"));
    FClearButton->SetCaption(tr("Clear"));
    FClearButton->SetAutoWidth(true);
    bottomLayout->AddControl(FClearButton, Jorv::Controls::alLeft);
    connect(FClearButton, &QAbstractButton::clicked, this, &TStelvaneLogView::ClearClicked);

    // Created last, because LayoutStep uses the button, the bottom panel and the grid.
    new PageViewTools::TLayoutMetricsObserver(this, [this] { LayoutStep(); });
}

TStelvaneLogView::~TStelvaneLogView() = default;

bool TStelvaneLogView::ShowCellHints() const
{
    return FGrid->ShowCellHints();
}

void TStelvaneLogView::SetShowCellHints(bool value)
{
    FGrid->SetShowCellHints(value);
}

void TStelvaneLogView::LayoutStep()
{
    const int h = PageViewTools::SmallestHorzSpacing();
    const int v = PageViewTools::SmallestVertSpacing();
    int buttonHeight = FClearButton->sizeHint().height();
    try {
        buttonHeight = Jorv::UI::UxGuide()->GetCommandButtonHeight();
    } catch (const std::exception &) {
        // Without layout metrics the button keeps its own height.
    }
    // The row is the button plus one vertical spacing above and below it: a height of 25 with a
    // spacing of 4 gives 33. The button's margins below use the same v, so both must change
    // together.
    TDockLayout::SetControlHeight(FBottomPanel, buttonHeight + 2 * v);
    Jorv::UI::SetAlignedMargins(FClearButton, h, v, h, v);
    // No top margin, so the grid starts at the panel's upper edge, while the sides line up with
    // the button.
    Jorv::UI::SetAlignedMargins(FGrid, h, 0, h, v);
    if (auto *resultsLayout = qobject_cast<TDockLayout *>(FGridResultsPanel->layout()))
        resultsLayout->Relayout();
}

void TStelvaneLogView::ClearClicked()
{
    // Emptying the log is left to the handler, which the factory binds to the view model's Clear.
    // Without a handler a click does nothing.
    if (FOnClear.IsAssigned())
        FOnClear(this);
}

void TStelvaneLogView::SortingChanged(QObject *)
{
    ApplyGridSortOrder(FGrid);
}

} // namespace Stelvane
