/*
 * Builds a page of three grids inside nested dock layouts and keeps their proportions. Each grid
 * sits in a group box and reads from its own data source, which gets no data set here; the sources
 * are handed out through the class's properties. LayoutStep applies margins and the splitter
 * height, resizeEvent gives the functions box its share of the width, and both end by laying out
 * the main panel again. Clicks on the boxes come back through the event filter.
 */
#include "View/ExtensionsView.h"

#include "Binding/Properties.h"
#include "Controls/DBGrid.h"
#include "Controls/DockLayout.h"
#include "Controls/GroupBox.h"
#include "Controls/Panel.h"
#include "Controls/Splitter.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"
#include "View/PageViewTools.h"

#include <QEvent>
#include <QResizeEvent>

namespace Stelvane {

using Jorv::Controls::TDockLayout;
using namespace Jorv::Controls;

namespace {

// The box must already have a TDockLayout, as groupBox gives it; the cast result is used without a
// check.
TJorvDBGrid *readOnlyGrid(TJorvGroupBox *box, Jorv::System::TDataSource *source)
{
    auto *grid = new TJorvDBGrid(box);
    grid->SetDataSource(source);
    grid->SetStretchColumn(1);
    grid->SetReadOnly(true);
    qobject_cast<TDockLayout *>(box->layout())->AddControl(grid, alClient);
    return grid;
}

TJorvGroupBox *groupBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new TJorvGroupBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setTitle(caption);
    // The layout installs itself on the box and belongs to it, so the pointer need not be kept.
    new TDockLayout(box);
    return box;
}

} // namespace

TStelvaneExtensionsView::TStelvaneExtensionsView(QWidget *owner) : TViewPanel(owner)
{
    PageViewTools::FillOwner(this, owner);
    auto *layout = new TDockLayout(this);
    FExtensionsDataSource = new Jorv::System::TDataSource(this);
    FFunctionsDataSource = new Jorv::System::TDataSource(this);
    FCollationsDataSource = new Jorv::System::TDataSource(this);

    FMainPanel = new TJorvPanel(this);
    FMainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *mainLayout = new TDockLayout(FMainPanel);
    layout->AddControl(FMainPanel, alClient);

    FExtensionPopupMenu = new Jorv::UI::TJorvPopupMenu(this);
    FExtensionPopupMenu->setObjectName(QStringLiteral("ExtensionGridPopupMenu"));
    Jorv::Binding::PropertyBinding().Add(PageViewTools::SettingsObject(), QStringLiteral("MenuFont"),
                                         FExtensionPopupMenu, QStringLiteral("Font"));

    FExtensionsGroupBox = groupBox(FMainPanel, "ExtensionsGroupBox", tr("Extensions"));
    // The starting height, set before Persist below ties the height to the stored setting.
    FExtensionsGroupBox->resize(FExtensionsGroupBox->width(), 200);
    mainLayout->AddControl(FExtensionsGroupBox, alTop);
    FExtensionsGrid = readOnlyGrid(FExtensionsGroupBox, FExtensionsDataSource);
    FExtensionsGrid->setObjectName(QStringLiteral("ExtensionsGrid"));
    FExtensionsGrid->SetCellAutoHeight(true);
    FExtensionsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FExtensionsGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FExtensionPopupMenu->popup(FExtensionsGrid->mapToGlobal(pos)); });

    FHorzSplitter = new TJorvSplitter(FMainPanel);
    FHorzSplitter->setObjectName(QStringLiteral("HorzSplitter"));
    FHorzSplitter->SetAlign(alTop);
    FHorzSplitter->SetResizeStyle(rsLine);
    // Docked after the extensions box with the same alignment, so it lies directly beneath it. The
    // order of the AddControl calls decides the places.
    mainLayout->AddControl(FHorzSplitter, alTop);

    FFunctionsGroupBox = groupBox(FMainPanel, "FunctionsGroupBox", tr("Functions"));
    mainLayout->AddControl(FFunctionsGroupBox, alLeft);
    FFunctionsGrid = readOnlyGrid(FFunctionsGroupBox, FFunctionsDataSource);
    FFunctionsGrid->setObjectName(QStringLiteral("FunctionsGrid"));
    FCollationsGroupBox = groupBox(FMainPanel, "CollationsGroupBox", tr("Collations"));
    // Takes whatever the functions box leaves over, so only that box's width has to be calculated.
    mainLayout->AddControl(FCollationsGroupBox, alClient);
    FCollationsGrid = readOnlyGrid(FCollationsGroupBox, FCollationsDataSource);
    FCollationsGrid->setObjectName(QStringLiteral("CollationsGrid"));
    for (TJorvGroupBox *box : {FExtensionsGroupBox, FFunctionsGroupBox, FCollationsGroupBox})
        box->installEventFilter(this);

    Jorv::Binding::PropertyBinding().Persist(FExtensionsGroupBox, QStringLiteral("Height"),
                                             QStringLiteral("ExtensionsGridHeight"), QStringLiteral("OnResize"));
    // Nothing else calls LayoutStep, so the margins depend on this observer. It comes last because
    // LayoutStep touches the boxes, the grids and the splitter, which must all exist.
    new PageViewTools::TLayoutMetricsObserver(this, [this] { LayoutStep(); });
}

TStelvaneExtensionsView::~TStelvaneExtensionsView() = default;

// The inner edges of the lower boxes get half a spacing each. With h = 6 the margins across are 6
// + 3 + 3 + 6 = 18, the 3 * h that FunctionsBoxWidth subtracts.
void TStelvaneExtensionsView::LayoutStep()
{
    const int h = PageViewTools::SmallestHorzSpacing();
    const int v = PageViewTools::SmallestVertSpacing();
    int splitterHeight = 4;
    try {
        splitterHeight = Jorv::UI::UxGuide()->GetDefaultSplitterHeight();
    } catch (const std::exception &) {
        // Without layout metrics the splitter keeps a plain height.
    }
    Jorv::UI::SetAlignedMargins(FExtensionsGroupBox, h, v, h, 0);
    Jorv::UI::SetAlignedMargins(FExtensionsGrid, h, v, h, v);
    FHorzSplitter->resize(FHorzSplitter->width(), splitterHeight);
    Jorv::UI::SetAlignedMargins(FHorzSplitter, 4 * h, 0, 4 * h, 0);
    Jorv::UI::SetAlignedMargins(FFunctionsGroupBox, h, 0, h / 2, v);
    Jorv::UI::SetAlignedMargins(FFunctionsGrid, h, v, h, v);
    Jorv::UI::SetAlignedMargins(FCollationsGroupBox, h / 2, 0, h, v);
    Jorv::UI::SetAlignedMargins(FCollationsGrid, h, v, h, v);
    // New margins and the new splitter height take effect in the panel only with a fresh layout
    // pass.
    if (auto *mainLayout = qobject_cast<TDockLayout *>(FMainPanel->layout()))
        mainLayout->Relayout();
}

void TStelvaneExtensionsView::resizeEvent(QResizeEvent *event)
{
    TViewPanel::resizeEvent(event);
    // The member is null until the constructor has built the box, so a resize that arrives earlier
    // stops here.
    if (!FFunctionsGroupBox)
        return;
    // For a width of 618 and a spacing of 6 this gives (618 - 18) / 2 = 300. Only the width
    // changes; the height is left to the layout.
    FFunctionsGroupBox->resize(FunctionsBoxWidth(width(), PageViewTools::SmallestHorzSpacing()),
                               FFunctionsGroupBox->height());
    if (auto *mainLayout = qobject_cast<TDockLayout *>(FMainPanel->layout()))
        mainLayout->Relayout();
}

// A click on a box's frame or caption puts the focus in its grid.
bool TStelvaneExtensionsView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        if (auto *box = qobject_cast<TJorvGroupBox *>(watched))
            if (auto *grid = box->findChild<TJorvDBGrid *>())
                grid->setFocus();
    // The press is not swallowed: after the focus has moved, the event goes on to the box as
    // usual.
    return TViewPanel::eventFilter(watched, event);
}

} // namespace Stelvane
