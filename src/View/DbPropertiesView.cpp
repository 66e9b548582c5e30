/*
 * Builds the database page: five tabs of read-only grids above a panel of command buttons that
 * wrap into rows. The constructor creates the controls, sets the captions and then lets a metrics
 * observer apply margins and sizes; later resizes, font changes and caption changes lead back to
 * ArrangeButtons. The view edits nothing itself: a double click or Enter on a property row, and a
 * switch to one of the routine tabs, go out through events that may be unassigned. The chosen tab
 * is kept in the key-value settings, and the page also works without them.
 */
#include "View/DbPropertiesView.h"

#include "Binding/Properties.h"
#include "Common/DataPopupIntf.h"
#include "Controls/Button.h"
#include "Controls/DBGrid.h"
#include "Controls/DockLayout.h"
#include "Controls/GroupBox.h"
#include "Controls/PageControl.h"
#include "Controls/Panel.h"
#include "Controls/Splitter.h"
#include "System/Services.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"
#include "View/PageViewTools.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace Stelvane {

using namespace Jorv::Controls;

namespace {

// The stored value is the tab's index, so the order in which CreateControls adds the tabs is part
// of the saved format.
const QString dbPropertiesTabKey = QStringLiteral("DatabasePage_TabIndex");

// The main window's read-only grid menu; none before the main window serves it.
QMenu *dbPropertiesDataPopupMenu()
{
    // A missing service shows up as an exception here and is treated like a missing menu.
    try {
        const auto popup = Jorv::System::GetService<IStelvaneDataPopup>();
        return popup ? popup->GetPopupMenu() : nullptr;
    } catch (const std::exception &) {
        return nullptr;
    }
}

// The 0 returned when the guide cannot be had is harmless, because ArrangeButtons takes the larger
// of this and the button's own size hint.
int dbPropertiesButtonHeight()
{
    try {
        return Jorv::UI::UxGuide()->GetCommandButtonHeight();
    } catch (const std::exception &) {
        return 0;
    }
}

int dbPropertiesSplitterHeight()
{
    try {
        return Jorv::UI::UxGuide()->GetDefaultSplitterHeight();
    } catch (const std::exception &) {
        return 4;
    }
}

// Greedy rows from the first button: a row takes the next one while it has fewer than
// Limit and the widths with H between them still fit; a row always takes one.
QList<QList<int>> dbPropertiesButtonRows(const QList<int> &widths, int limit, int avail, int h)
{
    QList<QList<int>> rows;
    int rowWidth = 0;
    for (int i = 0; i < widths.size(); ++i) {
        // The test for an empty list must come first, since last() needs a row. Widths 80, 80, 80
        // with a limit of 2, 300 available and a gap of 6 give the rows {0, 1} and {2}.
        if (!rows.isEmpty() && rows.last().size() < limit && rowWidth + h + widths[i] <= avail) {
            rows.last().append(i);
            rowWidth += h + widths[i];
            continue;
        }
        rows.append(QList<int>{i});
        rowWidth = widths[i];
    }
    return rows;
}

// Gaps lie only between buttons: two of 75 with a gap of 6 take 156. The max keeps an empty row at
// 0 instead of a negative width.
int dbPropertiesRowWidth(const QList<int> &row, const QList<int> &widths, int h)
{
    int width = 0;
    for (int index : row)
        width += widths[index];
    return width + h * std::max<int>(0, int(row.size()) - 1);
}

} // namespace

// Places Apply and Cancel at the left of the first row and the other buttons in right-aligned
// rows, beside them if that fits and below them if not. It works on numbers alone and touches no
// widget. Example: width 400, gap 6, eight buttons of 75. Four of the six commands fit in a row,
// so two rows are the fewest; three per row need 237 + 12 + 156 = 405 of the 388 available, so
// three rows of two are tried, and 156 + 12 + 156 = 324 fits.
TDbPropertiesButtonLayout ArrangeDbPropertiesButtons(int clientWidth, int h, int v, int buttonHeight,
                                                     const QList<int> &widths, int applyWidth, int cancelWidth)
{
    TDbPropertiesButtonLayout layout;
    const int avail = clientWidth - 2 * h;
    const int count = int(widths.size());
    // Rounds up, so the rows come out about equally long: 7 buttons in 2 rows give 4 per row. It
    // never divides by zero.
    const auto perRow = [count](int rows) { return rows > 0 ? (count + rows - 1) / rows : count; };
    const int applyCancel = applyWidth + h + cancelWidth;
    if (count > 0) {
        // With the limit at the full count only the width breaks rows, which gives the smallest
        // number of rows possible.
        const int fewest = int(dbPropertiesButtonRows(widths, count, avail, h).size());
        layout.ApplyCancelShareFirstRow = false;
        // One extra row is accepted if its shorter first row leaves room for Apply and Cancel;
        // both ways then take the same height, but this one keeps all the buttons together.
        for (int rows : {fewest, fewest + 1}) {
            const QList<QList<int>> tried = dbPropertiesButtonRows(widths, perRow(rows), avail, h);
            // The two extra gaps keep Apply and Cancel visibly apart from the commands on their
            // right.
            if (dbPropertiesRowWidth(tried.first(), widths, h) + 2 * h + applyCancel <= avail) {
                layout.Rows = tried;
                layout.ApplyCancelShareFirstRow = true;
                break;
            }
        }
        // Apply and Cancel get a row to themselves, and the commands are spread over the fewest
        // rows below it.
        if (!layout.ApplyCancelShareFirstRow)
            layout.Rows = dbPropertiesButtonRows(widths, perRow(fewest), avail, h);
    }
    // At least one row remains even without commands, for Apply and Cancel. Three rows of 23 with
    // a spacing of 6 make a panel 3 * 23 + 4 * 6 = 93 high.
    const int n = std::max(1, int(layout.Rows.size()) + (layout.ApplyCancelShareFirstRow ? 0 : 1));
    layout.PanelHeight = n * buttonHeight + (n + 1) * v;
    layout.Apply = QPoint(h, v);
    layout.Cancel = QPoint(h + applyWidth + h, v);
    // Indexed like widths, so the caller can match each position to its button whatever row it
    // landed in.
    layout.Positions.resize(count);
    for (int i = 0; i < layout.Rows.size(); ++i) {
        const int top = v + (layout.ApplyCancelShareFirstRow ? i : i + 1) * (buttonHeight + v);
        // Right-aligned, but never left of the margin: a button wider than the panel overflows on
        // the right. In the example above a row starts at 400 - 6 - 156 = 238 and its second
        // button at 319.
        int left = std::max(h, clientWidth - h - dbPropertiesRowWidth(layout.Rows[i], widths, h));
        for (int index : layout.Rows[i]) {
            layout.Positions[index] = QPoint(left, top);
            left += widths[index] + h;
        }
    }
    return layout;
}

TStelvaneDbPropertiesView::TStelvaneDbPropertiesView(QWidget *owner) : TViewPanel(owner)
{
    PageViewTools::FillOwner(this, owner);
    // The controls must exist before the captions are set and before the observer below first
    // calls ApplyMetrics.
    CreateControls();
    SetCaptions();
    // Runs ApplyMetrics now and on every change of the layout metrics.
    new PageViewTools::TLayoutMetricsObserver(this, [this] { ApplyMetrics(); });
}

TStelvaneDbPropertiesView::~TStelvaneDbPropertiesView()
{
    // The page control is a child widget and is still alive here, as Qt deletes children only
    // after this body. A destructor must let no exception out, hence the catch.
    try {
        SaveActivePage();
    } catch (...) {
        // The settings may be gone at shutdown; the tab is then not remembered.
    }
}

TJorvDBGrid *TStelvaneDbPropertiesView::NewGrid(QWidget *parent, const char *name, Jorv::System::TDataSource *source,
                                               int stretchColumn)
{
    auto *grid = new TJorvDBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetDataSource(source);
    grid->SetReadOnly(true);
    grid->SetStretchColumn(stretchColumn);
    grid->SetCellAutoHeight(true);
    // The menu is looked up once, when the grid is created; if there is none by then, the grid
    // keeps its default context menu policy.
    if (QMenu *dataMenu = dbPropertiesDataPopupMenu()) {
        // The menu belongs to someone else and may be deleted before this view; the guarded
        // pointer then turns null and the click does nothing.
        QPointer<QMenu> menu = dataMenu;
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [grid, menu](const QPoint &pos) {
            if (menu)
                menu->popup(grid->mapToGlobal(pos));
        });
    }
    return grid;
}

// The button gets no position here; ArrangeButtons places it. FBottomPanel must already exist, as
// it becomes the parent.
TJorvButton *TStelvaneDbPropertiesView::NewButton(const char *name, const QString &caption)
{
    auto *button = new TJorvButton(FBottomPanel);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->SetAutoWidth(true);
    return button;
}

// The button becomes a split button whose arrow opens a menu of one item; the menu
// shows in the program's menu font, which every menu takes.
QMenu *TStelvaneDbPropertiesView::NewSplitMenu(TJorvButton *button, const char *itemName, const QString &caption,
                                               QAction *&item)
{
    auto *menu = new QMenu(this);
    // The name derives from the button's, so RepairButton gets RepairButtonMenu.
    menu->setObjectName(QString::fromLatin1(button->objectName().toLatin1() + "Menu"));
    item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(itemName));
    button->SetKind(cxbkDropDownButton);
    button->SetDropDownMenu(menu);
    return menu;
}

void TStelvaneDbPropertiesView::CreateControls()
{
    auto *layout = new TDockLayout(this);
    // The loop runs over the addresses of the members, so that the assignment fills the members
    // themselves; the view owns each source as its parent.
    for (auto *source : {&FDbDataSource, &FDbPropertiesDataSource, &FLibPropertiesDataSource, &FFunctionsDataSource,
                         &FCollationsDataSource, &FModulesDataSource})
        *source = new Jorv::System::TDataSource(this);

    FMainPanel = new TJorvPanel(this);
    FMainPanel->setObjectName(QStringLiteral("MainPanel"));
    layout->AddControl(FMainPanel, alClient);
    auto *mainLayout = new TDockLayout(FMainPanel);
    FBottomPanel = new TJorvPanel(FMainPanel);
    FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    mainLayout->AddControl(FBottomPanel, alBottom);
    FPageControl = new TJorvPageControl(FMainPanel);
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    FPageControl->setUsesScrollButtons(true);
    mainLayout->AddControl(FPageControl, alClient);
    // The tabs start without text, which SetCaptions supplies.
    FDatabasesTab = FPageControl->AddTab(QString());
    FConnectionTab = FPageControl->AddTab(QString());
    FFunctionsTab = FPageControl->AddTab(QString());
    FCollationsTab = FPageControl->AddTab(QString());
    FModulesTab = FPageControl->AddTab(QString());
    FPageControl->setCurrentIndex(0);
    // Comes before the change handler is set, so restoring the tab neither writes the setting
    // again nor raises the routine page event during construction.
    RestoreActivePage();
    FPageControl->SetOnChange(Jorv::System::TNotifyEvent(this, &TStelvaneDbPropertiesView::PageChanged));

    // The database list on top, a splitter under it, the chosen schema's pragmas below.
    auto *databasesLayout = new TDockLayout(FDatabasesTab);
    FDbGrid = NewGrid(FDatabasesTab, "DbGrid", FDbDataSource, 3);
    databasesLayout->AddControl(FDbGrid, alTop);
    FHorzSplitter = new TJorvSplitter(FDatabasesTab);
    FHorzSplitter->setObjectName(QStringLiteral("HorzSplitter"));
    FHorzSplitter->SetAlign(alTop);
    FHorzSplitter->SetResizeStyle(rsLine);
    databasesLayout->AddControl(FHorzSplitter, alTop);
    FDbPropertiesGroupBox = new TJorvGroupBox(FDatabasesTab);
    FDbPropertiesGroupBox->setObjectName(QStringLiteral("DbPropertiesGroupBox"));
    FDbPropertiesGroupBox->SetAutoSize(false);
    databasesLayout->AddControl(FDbPropertiesGroupBox, alClient);
    FDbPropertiesGroupBox->SetOnClick(Jorv::System::TNotifyEvent(this, &TStelvaneDbPropertiesView::GroupBoxClick));
    auto *dbPropertiesLayout = new TDockLayout(FDbPropertiesGroupBox);
    FDbPropertiesGrid = NewGrid(FDbPropertiesGroupBox, "DbPropertiesGrid", FDbPropertiesDataSource, 2);
    dbPropertiesLayout->AddControl(FDbPropertiesGrid, alClient);
    FDbPropertiesGrid->SetOnDblClick(
        Jorv::System::TNotifyEvent(this, &TStelvaneDbPropertiesView::DbPropertiesDblClick));
    // The key handler calls the same method as the double click, so both ways of editing end in
    // one event.
    FDbPropertiesGrid->SetOnKeyDown(TJorvKeyEvent(this, &TStelvaneDbPropertiesView::DbPropertiesKeyDown));

    auto *connectionLayout = new TDockLayout(FConnectionTab);
    FLibPropertiesGroupBox = new TJorvGroupBox(FConnectionTab);
    FLibPropertiesGroupBox->setObjectName(QStringLiteral("LibPropertiesGroupBox"));
    FLibPropertiesGroupBox->SetAutoSize(false);
    connectionLayout->AddControl(FLibPropertiesGroupBox, alClient);
    FLibPropertiesGroupBox->SetOnClick(Jorv::System::TNotifyEvent(this, &TStelvaneDbPropertiesView::GroupBoxClick));
    auto *libPropertiesLayout = new TDockLayout(FLibPropertiesGroupBox);
    FLibPropertiesGrid = NewGrid(FLibPropertiesGroupBox, "LibPropertiesGrid", FLibPropertiesDataSource, 2);
    libPropertiesLayout->AddControl(FLibPropertiesGrid, alClient);
    // The library's long values (compile options) are shown whole.
    FLibPropertiesGrid->SetMaxDisplayTextLength(0);
    FLibPropertiesGrid->SetMaxCellLines(0);
    FLibPropertiesGrid->SetOnDblClick(
        Jorv::System::TNotifyEvent(this, &TStelvaneDbPropertiesView::LibPropertiesDblClick));
    FLibPropertiesGrid->SetOnKeyDown(TJorvKeyEvent(this, &TStelvaneDbPropertiesView::LibPropertiesKeyDown));

    FFunctionsGrid = NewGrid(FFunctionsTab, "FunctionsGrid", FFunctionsDataSource, 2);
    // The narrow flag columns wrap their titles.
    FFunctionsGrid->SetAdjustColumnByText(true);
    FFunctionsGrid->SetWrapHeaders(true);
    (new TDockLayout(FFunctionsTab))->AddControl(FFunctionsGrid, alClient);
    FCollationsGrid = NewGrid(FCollationsTab, "CollationsGrid", FCollationsDataSource, 1);
    (new TDockLayout(FCollationsTab))->AddControl(FCollationsGrid, alClient);
    FModulesGrid = NewGrid(FModulesTab, "ModulesGrid", FModulesDataSource, 1);
    (new TDockLayout(FModulesTab))->AddControl(FModulesGrid, alClient);

    FBackupButton = NewButton("BackupButton", tr("Backup"));
    FRepairButton = NewButton("RepairButton", tr("Repair"));
    FRepairMenu = NewSplitMenu(FRepairButton, "RecoverItem", tr("Recover"), FRecoverItem);
    FReindexButton = NewButton("ReindexButton", tr("Reindex"));
    FVacuumButton = NewButton("VacuumButton", tr("Vacuum"));
    FVacuumMenu = NewSplitMenu(FVacuumButton, "VacuumIntoItem", tr("Vacuum Into..."), FVacuumIntoItem);
    FIntegrityCheckButton = NewButton("IntegrityCheckButton", tr("Check"));
    FRefreshButton = NewButton("RefreshButton", tr("Refresh"));
    FApplyButton = NewButton("ApplyButton", tr("Apply"));
    FCancelButton = NewButton("CancelButton", tr("Cancel"));
    // Tab moves from Apply and Cancel to Refresh and on through the commands, which differs from
    // the order of creation.
    QWidget *tabOrder[] = {FApplyButton, FCancelButton, FRefreshButton, FIntegrityCheckButton,
                           FVacuumButton, FReindexButton, FRepairButton, FBackupButton};
    // Each call links one neighbouring pair, so the loop stops one short of the end: eight buttons
    // make seven links.
    for (size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // The default of eight text lines is set before the height is bound to its stored setting.
    FDbGrid->SetHeight(8 * QFontMetrics(font()).height());
    Jorv::Binding::PropertyBinding().Persist(FDbGrid, QStringLiteral("Height"), QStringLiteral("DbPropertiesGridHeight"),
                                             QStringLiteral("OnResize"));
}

void TStelvaneDbPropertiesView::SetCaptions()
{
    FDatabasesTab->SetCaption(tr("Databases"));
    FConnectionTab->SetCaption(tr("Connection"));
    FFunctionsTab->SetCaption(tr("Functions"));
    FCollationsTab->SetCaption(tr("Collations"));
    FModulesTab->SetCaption(tr("Modules"));
    FDbPropertiesGroupBox->setTitle(tr("Database properties"));
    FLibPropertiesGroupBox->setTitle(tr("Library/Session/Connection properties"));
}

// Sets every margin first, then arranges the buttons, which may change the bottom panel's height,
// and lays out last, so that the layouts work with the final values.
void TStelvaneDbPropertiesView::ApplyMetrics()
{
    const int h = PageViewTools::SmallestHorzSpacing();
    const int v = PageViewTools::SmallestVertSpacing();
    Jorv::UI::SetAlignedMargins(FDbGrid, h, v, h, 0);
    Jorv::UI::SetAlignedMargins(FHorzSplitter, 4 * h, 0, 4 * h, 0);
    FHorzSplitter->resize(FHorzSplitter->width(), dbPropertiesSplitterHeight());
    Jorv::UI::SetAlignedMargins(FDbPropertiesGroupBox, h, 0, h, v);
    for (QWidget *control : std::initializer_list<QWidget *>{FDbPropertiesGrid, FLibPropertiesGroupBox,
                                                              FLibPropertiesGrid, FFunctionsGrid, FCollationsGrid,
                                                              FModulesGrid})
        Jorv::UI::SetAlignedMargins(control, h, v, h, v);
    Jorv::UI::SetAlignedMargins(FPageControl, h, v, h, 0);
    ArrangeButtons();
    // Goes from the outside in, so each inner layout already finds the size that its container has
    // just been given.
    for (QWidget *control : std::initializer_list<QWidget *>{this, FMainPanel, FDatabasesTab, FConnectionTab,
                                                              FFunctionsTab, FCollationsTab, FModulesTab,
                                                              FDbPropertiesGroupBox, FLibPropertiesGroupBox})
        if (auto *dock = qobject_cast<TDockLayout *>(control->layout()))
            dock->Relayout();
}

void TStelvaneDbPropertiesView::ArrangeButtons()
{
    // Cancel is the last button that CreateControls makes, so once it is set all the others exist
    // too.
    if (!FCancelButton)
        return;
    const int h = PageViewTools::SmallestHorzSpacing();
    const int v = PageViewTools::SmallestVertSpacing();
    // Takes the larger height, so a larger font is not cut off by the guide's standard height.
    const int bh = std::max(dbPropertiesButtonHeight(), FApplyButton->sizeHint().height());
    // Hidden buttons are sized too; the real widths are needed before the rows can be worked out.
    for (TJorvButton *button : {FRefreshButton, FIntegrityCheckButton, FVacuumButton, FReindexButton, FRepairButton,
                                FBackupButton, FApplyButton, FCancelButton})
        button->resize(button->GetOptimalWidth(), bh);
    // Hidden, not invisible: before the page is first shown no button is visible.
    QList<TJorvButton *> shown;
    QList<int> widths;
    // The listed order is the order on screen from left to right. A hidden button is left out
    // entirely, so it leaves no gap.
    for (TJorvButton *button :
         {FRefreshButton, FIntegrityCheckButton, FVacuumButton, FReindexButton, FRepairButton, FBackupButton})
        if (!button->isHidden()) {
            shown.append(button);
            widths.append(button->width());
        }
    const TDbPropertiesButtonLayout layout = ArrangeDbPropertiesButtons(
        FBottomPanel->contentsRect().width(), h, v, bh, widths, FApplyButton->width(), FCancelButton->width());
    FApplyButton->move(layout.Apply);
    FCancelButton->move(layout.Cancel);
    // Positions follows the order of widths, which was filled together with shown, so the same
    // index means the same button.
    for (int i = 0; i < shown.size(); ++i)
        shown[i]->move(layout.Positions[i]);
    // The main panel is laid out again only when the number of rows or the metrics have changed
    // the height, not on every step of a resize.
    if (FBottomPanel->height() != layout.PanelHeight) {
        TDockLayout::SetControlHeight(FBottomPanel, layout.PanelHeight);
        if (auto *dock = qobject_cast<TDockLayout *>(FMainPanel->layout()))
            dock->Relayout();
    }
}

// Gives the check and reindex buttons short captions with the full wording in their hints, and
// removes the icons from all eight buttons. Both change the widths, so the buttons are arranged
// again at the end.
void TStelvaneDbPropertiesView::UpdateButtonAppearance()
{
    for (TJorvButton *button : {FIntegrityCheckButton, FReindexButton})
        button->setProperty(PageViewTools::KeepsOwnCaptionProperty, true);
    FIntegrityCheckButton->SetCaption(tr("Check"));
    Jorv::UI::SetHintParts(FIntegrityCheckButton, tr("Integrity Check"),
                           tr("Look for damage in the file and the schema."));
    FReindexButton->SetCaption(tr("Reindex"));
    Jorv::UI::SetHintParts(FReindexButton, tr("Reindex All Tables"), tr("Rebuild every index from the table data."));
    for (TJorvButton *button : {FRefreshButton, FIntegrityCheckButton, FVacuumButton, FReindexButton, FRepairButton,
                                FBackupButton, FApplyButton, FCancelButton})
        button->setIcon(QIcon());
    ArrangeButtons();
}

// Only the functions, collations and modules tabs raise the event; the Databases and Connection
// tabs stay silent.
void TStelvaneDbPropertiesView::NotifyActivePage()
{
    QWidget *active = FPageControl->currentWidget();
    if ((active == FFunctionsTab || active == FCollationsTab || active == FModulesTab)
        && FOnRoutinePageActivated.IsAssigned())
        FOnRoutinePageActivated(this);
}

// If the settings cannot be read, the first tab stays chosen. Text that is no number counts as 0,
// and an index out of range is ignored, so a stored 7 with five tabs changes nothing.
void TStelvaneDbPropertiesView::RestoreActivePage()
{
    QString stored;
    try {
        stored = Jorv::UI::KeyValueSettings()->GetValues(dbPropertiesTabKey);
    } catch (const std::exception &) {
        return;
    }
    bool ok = false;
    int index = stored.trimmed().toInt(&ok);
    if (!ok)
        index = 0;
    if (index >= 0 && index < FPageControl->count())
        FPageControl->setCurrentIndex(index);
}

// Lets an exception from the settings through; both callers catch it.
void TStelvaneDbPropertiesView::SaveActivePage()
{
    Jorv::UI::KeyValueSettings()->SetValues(dbPropertiesTabKey, QString::number(FPageControl->currentIndex()));
}

void TStelvaneDbPropertiesView::PageChanged(QObject *)
{
    // A failed save must not keep the notification below from being sent.
    try {
        SaveActivePage();
    } catch (const std::exception &) {
        // Without the settings service the tab is not remembered.
    }
    NotifyActivePage();
}

// A click on the frame of a group box moves the focus to the grid inside it; the sender tells
// which of the two boxes it was.
void TStelvaneDbPropertiesView::GroupBoxClick(QObject *sender)
{
    if (auto *box = qobject_cast<QWidget *>(sender))
        FocusFirstGrid(box);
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

// Enter edits the row and goes no further, so the grid's cursor stays on it.
void TStelvaneDbPropertiesView::DbPropertiesKeyDown(QObject *, QKeyEvent *event)
{
    // With a modifier such as Ctrl held the key is not taken here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        DbPropertiesDblClick(this);
    }
}

void TStelvaneDbPropertiesView::LibPropertiesKeyDown(QObject *, QKeyEvent *event)
{
    // The same rule as in the database properties grid, ending in the library properties' edit
    // event.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        LibPropertiesDblClick(this);
    }
}

// The base class handles the event first; the rows are then worked out anew, as a narrower page
// may need more of them.
void TStelvaneDbPropertiesView::resizeEvent(QResizeEvent *event)
{
    TViewPanel::resizeEvent(event);
    ArrangeButtons();
}

void TStelvaneDbPropertiesView::changeEvent(QEvent *event)
{
    TViewPanel::changeEvent(event);
    // Text heights and button widths depend on the font. The pointer test covers a font change
    // that arrives before CreateControls has made the page control.
    if (event->type() == QEvent::FontChange && FPageControl)
        ApplyMetrics();
}

} // namespace Stelvane
