#include "View/DbPropertiesView.h"

#include "Controls/Button.h"
#include "Controls/DBGridDX.h"
#include "Controls/DockLayout.h"
#include "Controls/PageControl.h"
#include "Controls/Panel.h"
#include "View/PageViewTools.h"

#include <QMenu>

namespace Stelvane {

using Jorv::Controls::TDockLayout;

TStelvaneDbPropertiesView::TStelvaneDbPropertiesView(QWidget *owner) : TViewPanel(owner)
{
    PageViewTools::FillOwner(this, owner);
    auto *layout = new TDockLayout(this);
    for (auto *&source : FDataSources)
        source = new Jorv::System::TDataSource(this);

    FPageControl = new Jorv::Controls::TJorvPageControl(this);
    const auto gridPage = [&](const QString &caption, std::initializer_list<int> sources) {
        Jorv::Controls::TJorvTabSheet *sheet = FPageControl->AddTab(caption);
        auto *sheetLayout = new TDockLayout(sheet);
        QList<Jorv::Controls::TJorvDBGridDX *> grids;
        for (int index : sources) {
            auto *grid = new Jorv::Controls::TJorvDBGridDX(sheet);
            grid->setObjectName(QStringLiteral("Grid%1").arg(index));
            grid->SetDataSource(FDataSources[index]);
            grid->SetReadOnly(true);
            grids.append(grid);
        }
        for (int i = 0; i + 1 < grids.size(); ++i) {
            grids[i]->resize(grids[i]->width(), 160);
            sheetLayout->AddControl(grids[i], Jorv::Controls::alTop);
        }
        sheetLayout->AddControl(grids.last(), Jorv::Controls::alClient);
        return grids;
    };
    const auto dbGrids = gridPage(tr("Database"), {0, 1});
    dbGrids[1]->SetOnDblClick(Jorv::System::TNotifyEvent(this, &TStelvaneDbPropertiesView::DbPropertiesDblClick));
    const auto libGrids = gridPage(tr("Library"), {2});
    libGrids[0]->SetOnDblClick(Jorv::System::TNotifyEvent(this, &TStelvaneDbPropertiesView::LibPropertiesDblClick));
    FRoutinesPage = FPageControl->count();
    gridPage(tr("Routines"), {3, 4, 5});
    FPageControl->SetOnChange(Jorv::System::TNotifyEvent(this, &TStelvaneDbPropertiesView::PageChanged));

    auto *buttons = new Jorv::Controls::TJorvPanel(this);
    buttons->setObjectName(QStringLiteral("ButtonPanel"));
    auto *buttonLayout = new TDockLayout(buttons);
    const auto button = [&](const char *name, const QString &caption, Jorv::Controls::TAlign align) {
        auto *b = new Jorv::Controls::TJorvButton(buttons);
        b->setObjectName(QString::fromLatin1(name));
        b->SetCaption(caption);
        b->SetAutoWidth(true);
        buttonLayout->AddControl(b, align);
        return b;
    };
    FIntegrityCheckButton = button("IntegrityCheckButton", tr("Integrity Check"), Jorv::Controls::alLeft);
    FVacuumButton = button("VacuumButton", tr("Vacuum"), Jorv::Controls::alLeft);
    // The button's own click vacuums; its menu (right button) offers the copy.
    auto *vacuumMenu = new QMenu(FVacuumButton);
    FVacuumIntoItem = vacuumMenu->addAction(tr("Vacuum Into..."));
    FVacuumIntoItem->setObjectName(QStringLiteral("VacuumIntoItem"));
    FVacuumButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FVacuumButton, &QWidget::customContextMenuRequested, vacuumMenu,
            [this, vacuumMenu](const QPoint &pos) { vacuumMenu->popup(FVacuumButton->mapToGlobal(pos)); });
    FReindexButton = button("ReindexButton", tr("Reindex"), Jorv::Controls::alLeft);
    FRefreshButton = button("RefreshButton", tr("Refresh"), Jorv::Controls::alLeft);
    FCancelButton = button("CancelButton", tr("Cancel"), Jorv::Controls::alRight);
    FApplyButton = button("ApplyButton", tr("Apply"), Jorv::Controls::alRight);
    buttons->resize(buttons->width(), FApplyButton->sizeHint().height() + 8);

    layout->AddControl(buttons, Jorv::Controls::alBottom);
    layout->AddControl(FPageControl, Jorv::Controls::alClient);
}

TStelvaneDbPropertiesView::~TStelvaneDbPropertiesView() = default;

// The captions the actions gave the buttons decide their widths.
void TStelvaneDbPropertiesView::UpdateButtonAppearance()
{
    for (auto *b : {FIntegrityCheckButton, FVacuumButton, FReindexButton, FRefreshButton, FApplyButton, FCancelButton})
        b->AdjustWidth();
}

void TStelvaneDbPropertiesView::NotifyActivePage()
{
    if (FPageControl->currentIndex() == FRoutinesPage && FOnRoutinePageActivated.IsAssigned())
        FOnRoutinePageActivated(this);
}

void TStelvaneDbPropertiesView::DbPropertiesDblClick(QObject *)
{
    if (FOnEditDbProperties.IsAssigned())
        FOnEditDbProperties(this);
}

void TStelvaneDbPropertiesView::LibPropertiesDblClick(QObject *)
{
    if (FOnEditLibProperties.IsAssigned())
        FOnEditLibProperties(this);
}

void TStelvaneDbPropertiesView::PageChanged(QObject *)
{
    NotifyActivePage();
}

} // namespace Stelvane
