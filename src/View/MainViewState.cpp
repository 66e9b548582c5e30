/*
 * Stores and brings back the main window's tree, tab and toolbar state, sizes its labels and bars
 * from font metrics, and applies the look and feel with its theme selectors. SaveWindowState and
 * RestoreWindowState mirror each other and must agree on setting keys, node paths and toolbar
 * object names. The first look and feel is applied at once and later ones through the event queue,
 * so a burst ends in one repaint. A theme selector writes its choice to the settings, and bindings
 * carry the settings' mode back to the selectors.
 */
#include "View/MainView.h"

#include "Binding/Properties.h"
#include "Common/Settings.h"
#include "Common/Themes.h"
#include "Controls/DockLayout.h"
#include "Controls/Labels.h"
#include "Controls/PageControl.h"
#include "Controls/Splitter.h"
#include "Controls/StatusBar.h"
#include "Controls/TreeList.h"
#include "UI/DX.h"
#include "UI/FormPlacement.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/SkinFixerDX.h"
#include "UI/SystemTheme.h"
#include "UI/UxGuideIntf.h"
#include "View/ViewTools.h"

#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace Stelvane {

// The window state lives in the settings: the expanded nodes and the hidden toolbars
// as lists, the selected node, the tree width and the selected tab as key-value texts.
// Stored values are never trusted: a width or tab that does not read as a number keeps
// what is there, a tab out of range is clamped, and the main menu and the header can
// never be hidden.

namespace {

const QString mainMenuBarName = QStringLiteral("bar_MainMenu");
const QString headerBarName = QStringLiteral("HeaderPanel");

// Consulted on restoring only: the saved list may still contain these names, in any letter case,
// and they are then ignored.
bool isFixedBar(const QString &name)
{
    return name.compare(mainMenuBarName, Qt::CaseInsensitive) == 0
           || name.compare(headerBarName, Qt::CaseInsensitive) == 0;
}

// The text's width plus both side margins and 5 pixels to spare: a text of 100 with margins of 2
// and 2 gives 109.
int labelWidth(const Jorv::Controls::TJorvLabel *label, const QFontMetrics &metrics)
{
    const QMargins margins = label->contentsMargins();
    return metrics.horizontalAdvance(label->text()) + margins.left() + margins.right() + 5;
}

// The entries are the mode names themselves, because the selector's text is compared with and
// stored as the settings' ThemeMode. On a list that can't be edited, setCurrentText picks the
// matching entry and ignores a text that has none.
QComboBox *newThemeSelector(QWidget *parent, const QString &name)
{
    auto *selector = new QComboBox(parent);
    selector->setObjectName(name);
    selector->setEditable(false);
    selector->setMaxVisibleItems(16);
    selector->setToolTip(QCoreApplication::translate("Stelvane", "Theme"));
    for (int mode = Jorv::UI::tmLight; mode <= Jorv::UI::tmSystem; ++mode)
        selector->addItem(Jorv::UI::ThemeModeName(mode));
    return selector;
}

} // namespace

// --- Saving and restoring

void TStelvaneMainViewPanel::SaveWindowState()
{
    TStelvaneSettings &settings = StelvaneSettings();
    QStringList expanded;
    // The iterator also visits nodes below a collapsed parent, so their expanded state is kept
    // too.
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if ((*it)->isExpanded())
            expanded << NodePath(*it);
    settings.SetExpandedNodes(expanded);

    Jorv::UI::IKeyValueSettings &values = settings;
    // Without a current node the path is empty, and restoring then leaves the selection as it is.
    values.SetValues(QStringLiteral("SelectedNode"), NodePath(FTree->currentItem()));
    values.SetValues(QStringLiteral("TreeWidth"), QString::number(FTree->width()));
    values.SetValues(QStringLiteral("SelectedTab"), QString::number(FPageControl->currentIndex()));

    QStringList hidden;
    // Visibility() is asked rather than the widget's isVisible, which is also false whenever the
    // window itself is not shown.
    for (Jorv::UI::TJorvToolBar *bar : FBarManager->ToolBars())
        if (!bar->Visibility()->Visible())
            hidden << bar->objectName();
    settings.SetHiddenToolbars(hidden);
}

void TStelvaneMainViewPanel::RestoreWindowState()
{
    TStelvaneSettings &settings = StelvaneSettings();
    if (FTree->topLevelItemCount() > 0)
        FTree->scrollToItem(FTree->topLevelItem(0), QAbstractItemView::PositionAtTop);
    const QStringList expanded = settings.ExpandedNodes();
    // Works in both directions: a node missing from the list is collapsed. The tree must be filled
    // before this runs, since only existing nodes can be matched.
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if (const bool open = expanded.contains(NodePath(*it)); (*it)->isExpanded() != open)
            (*it)->setExpanded(open);
    const Jorv::UI::IKeyValueSettings &values = settings;
    if (QTreeWidgetItem *node = FindNodeByPath(values.GetValues(QStringLiteral("SelectedNode")))) {
        FTree->setCurrentItem(node);
        FTree->scrollToItem(node);
    }

    bool ok = false;
    const int width = values.GetValues(QStringLiteral("TreeWidth")).toInt(&ok);
    if (ok) {
        FTree->resize(width, FTree->height());
        if (auto *dock = qobject_cast<Jorv::Controls::TDockLayout *>(FTree->parentWidget()->layout()))
            dock->Relayout();
    }
    const int tab = values.GetValues(QStringLiteral("SelectedTab")).toInt(&ok);
    // With three pages a stored 7 becomes 2, and -1 or unreadable text becomes 0. Without pages
    // the upper bound would be -1, below the lower one, hence the check.
    if (FPageControl->count() > 0)
        FPageControl->setCurrentIndex(qBound(0, ok ? tab : 0, FPageControl->count() - 1));

    const QStringList hidden = settings.HiddenToolbars();
    for (Jorv::UI::TJorvToolBar *bar : FBarManager->ToolBars()) {
        const QString name = bar->objectName();
        // Bars are shown as well as hidden here, so one the stored list does not know becomes
        // visible.
        bar->Visibility()->SetVisible(isFixedBar(name) || !hidden.contains(name, Qt::CaseInsensitive));
    }
}

// --- Header labels and status panels

void TStelvaneMainViewPanel::LayoutLabels(bool withStatusPanels)
{
    if (!FHost)
        return;
    const QFontMetrics headerMetrics(FHeaderBar->font());
    const int databaseWidth = labelWidth(FDatabaseLabel, headerMetrics);
    const int itemWidth = labelWidth(FItemLabel, headerMetrics);
    const int driverWidth = labelWidth(FDriverLabel, headerMetrics);
    FDatabaseLabel->setFixedWidth(databaseWidth);
    FItemLabel->setFixedWidth(itemWidth);
    FDriverLabel->setFixedWidth(driverWidth);
    const QMargins margins = FFileLabel->contentsMargins();
    // The file label takes what the other three leave. With a host of 1000, labels of 150, 200 and
    // 100 and margins of 4, the text gets 1000 - 450 - 4 - 32 - 4 - 5 = 505, and the label 513
    // with its margins.
    const int fileWidth = qMax(0, FHost->width() - databaseWidth - itemWidth - driverWidth - margins.left() - 32
                                      - margins.right() - 5);
    // Folders give way first, the file's name stays whole.
    FFileLabel->setText(ShortenPathToWidth(FFileDescription, fileWidth, FHost, FHost->font()));
    // Keeps the whole description readable when the label shows a shortened one.
    FFileLabel->setToolTip(FFileDescription);
    FFileLabel->setFixedWidth(fileWidth + margins.left() + margins.right());
    if (!withStatusPanels)
        return;
    // The panel count is the divisor, so there must be at least one panel. A bar of 900 with three
    // panels gives 300 each, of which 292 is set.
    const int panelWidth = FStatusBar->width() / int(FStatusBar->PanelCount());
    for (qsizetype i = 0; i < FStatusBar->PanelCount(); ++i)
        FStatusBar->Panel(i)->setFixedWidth(qMax(0, panelWidth - 8));
}

// --- UX metrics and the minimum size

void TStelvaneMainViewPanel::ApplyUxMetrics()
{
    const auto guide = Jorv::UI::UxGuide();
    if (!guide || !FHost)
        return;
    FStatusBar->setFixedHeight(guide->GetTextLabelHeight() + 2 * guide->GetSpacingSmallestSpaceBetweenControlsVert()
                               + 2 * FStatusBar->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    // A guide width of 0 would make the splitter impossible to grab.
    FSplitter->setFixedWidth(qMax(1, guide->GetDefaultSplitterWidth()));
    const QFontMetrics metrics(FHost->font());
    if (FToolbarThemeSelector || FMenuThemeSelector) {
        // Measured over all mode names, so that choosing another mode does not change the
        // selector's width.
        int widest = 0;
        for (int mode = Jorv::UI::tmLight; mode <= Jorv::UI::tmSystem; ++mode)
            widest = qMax(widest, metrics.horizontalAdvance(Jorv::UI::ThemeModeName(mode)));
        const int width = widest + metrics.horizontalAdvance(QStringLiteral("MMMM"))
                          + FHost->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        for (QComboBox *selector : {FToolbarThemeSelector.data(), FMenuThemeSelector.data()})
            if (selector)
                selector->setFixedWidth(width);
    }
    // Only a TJorvForm takes a minimum client size; with another host the work ends here.
    auto *form = qobject_cast<Jorv::UI::TJorvForm *>(FHost.data());
    if (!form)
        return;
    int menuWidth = 0;
    if (QMenuBar *bar = FBarManager->MainMenuBar()) {
        // The ampersand marks the shortcut letter and is not drawn, so it must not count. text()
        // returns a copy, which leaves the action unchanged.
        for (QAction *action : bar->actions())
            if (action->isVisible())
                menuWidth += metrics.horizontalAdvance(action->text().remove(u'&'))
                             + metrics.horizontalAdvance(QStringLiteral("MM"));
    }
    // A tree of 250, a splitter of 4 and a base unit of 6 need 250 + 4 + 408 = 662; a wider menu
    // raises that.
    const int treeWidth = FTree->width() + FSplitter->width() + 68 * guide->GetHorzBaseUnits();
    form->SetMinimumClientSize(QSize(qMax(menuWidth, treeWidth), 0));
}

void TStelvaneMainViewPanel::UxGuideChanged(QObject *, const QString &)
{
    ApplyUxMetrics();
}

// --- Look and feel and the theme selector

void TStelvaneMainViewPanel::SetLookAndFeel(const QString &value)
{
    FLookAndFeel = value;
    if (!FLookAndFeelApplied) {
        FLookAndFeelApplied = true;
        ApplyLookAndFeel();
        return;
    }
    // A call already waiting reads FLookAndFeel when it runs, so it picks up the newest name.
    if (FLookAndFeelQueued)
        return;
    FLookAndFeelQueued = true;
    // Passing this as the context drops the call if the panel is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before applying, so that a change made during the work queues a new call.
            FLookAndFeelQueued = false;
            ApplyLookAndFeel();
        },
        Qt::QueuedConnection);
}

void TStelvaneMainViewPanel::ApplyLookAndFeel()
{
    const QString name = FLookAndFeel;
    if (name.isEmpty())
        return;
    static const QStringList kinds = {QStringLiteral("Flat"), QStringLiteral("Standard"),
                                      QStringLiteral("Ultra Flat")};
    // These three names select the standard painter; any other name is looked up as a skin.
    if (kinds.contains(name, Qt::CaseInsensitive))
        Jorv::UI::SetRootSkinPainter(Jorv::UI::StandardPainter());
    else
        Jorv::UI::SetRootSkinPainter(Jorv::Common::SkinPainterByName(name));
    const QString themeMode = StelvaneSettings().ThemeMode();
    for (QComboBox *selector : {FToolbarThemeSelector.data(), FMenuThemeSelector.data()})
        if (selector && selector->currentText() != themeMode)
            selector->setCurrentText(themeMode);
    ApplyMarkedGroupBoxColor();
}

void TStelvaneMainViewPanel::CreateThemeSelector()
{
    if (FToolbarThemeSelector || FMenuThemeSelector)
        return;
    TStelvaneSettings &settings = StelvaneSettings();
    const QList<Jorv::UI::TJorvToolBar *> &bars = FBarManager->ToolBars();
    if (!bars.isEmpty()) {
        Jorv::UI::TJorvToolBar *last = bars.last();
        // The expanding spacer pushes the selector to the far end of the toolbar.
        auto *spacer = new QWidget(last);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        last->addWidget(spacer);
        FToolbarThemeSelector = newThemeSelector(last, QStringLiteral("ThemeSelector"));
        last->addWidget(FToolbarThemeSelector);
    }
    if (QMenuBar *bar = FBarManager->MainMenuBar()) {
        FMenuThemeSelector = newThemeSelector(bar, QStringLiteral("MenuThemeSelector"));
        bar->setCornerWidget(FMenuThemeSelector, Qt::TopRightCorner);
    }
    for (QComboBox *selector : {FToolbarThemeSelector.data(), FMenuThemeSelector.data()}) {
        if (!selector)
            continue;
        // Set before connecting, so the initial text is not written back to the settings.
        selector->setCurrentText(settings.ThemeMode());
        connect(selector, &QComboBox::currentTextChanged, this, [](const QString &text) {
            // The comparison ends the circle of selector, settings and binding once both sides
            // agree.
            if (StelvaneSettings().ThemeMode() != text)
                StelvaneSettings().SetThemeMode(text);
        });
    }
    Jorv::Binding::PropertyBinding().Add(&settings, QStringLiteral("ShowToolbar"), this,
                                         QStringLiteral("ToolbarShown"));
    // The settings announce a changed theme mode; both links follow it.
    for (QComboBox *selector : {FToolbarThemeSelector.data(), FMenuThemeSelector.data()})
        if (selector)
            Jorv::Binding::PropertyBinding().Add(&settings, QStringLiteral("ThemeMode"), selector,
                                                 QStringLiteral("currentText"));
    UpdateToolbarLinks();
}

// At most one selector is visible: the toolbar's while the toolbar is shown, otherwise the menu's.
// If no toolbar selector was made, the menu's stays visible in either case.
void TStelvaneMainViewPanel::UpdateToolbarLinks()
{
    if (FToolbarThemeSelector)
        FToolbarThemeSelector->setVisible(FToolbarShown);
    if (FMenuThemeSelector)
        FMenuThemeSelector->setVisible(!FToolbarShown || !FToolbarThemeSelector);
}

} // namespace Stelvane
