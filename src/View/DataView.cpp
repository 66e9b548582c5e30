#include "View/DataView.h"

#include "Controls/Button.h"
#include "Controls/DockLayout.h"

namespace Stelvane {

TStelvaneDataView::TStelvaneDataView(QWidget *owner) : TStelvaneResultsView(owner)
{
    FRefreshButton = new Jorv::Controls::TJorvButton(this);
    FRefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    FRefreshButton->SetCaption(tr("Refresh"));
    FRefreshButton->SetAutoWidth(true);
    if (auto *layout = qobject_cast<Jorv::Controls::TDockLayout *>(this->layout()))
        layout->AddControl(FRefreshButton, Jorv::Controls::alBottom);
}

TStelvaneDataView::~TStelvaneDataView() = default;

void TStelvaneDataView::RefreshBegins(QObject *)
{
    setCursor(Qt::BusyCursor);
}

void TStelvaneDataView::RefreshEnds(QObject *)
{
    unsetCursor();
    if (ShowResults() != Jorv::UI::srGrid)
        ShowResult();
}

} // namespace Stelvane
