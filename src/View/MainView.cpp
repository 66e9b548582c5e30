/*
 * Builds the main window's contents inside a host form and keeps the announced state, such as
 * active control, current grid, dataset and field, in step with what the user does. Focus moves
 * and page changes both end in SetCurrentGrid, which rebinds the field, updates the dataset, marks
 * a group box and then notifies observers. Containers for the views are tabs of one page control,
 * or of a second one nested in a tab. Controls must be built before the form's events are hooked,
 * and the destructor unhooks those events and the focus signal before the panel's members go.
 */
#include "View/MainView.h"
#include "View/MainViewTree.h"

#include "Binding/Properties.h"
#include "Common/Settings.h"
#include "Common/StartUp.h"
#include "Controls/DBGridDX.h"
#include "Controls/DockLayout.h"
#include "Controls/GroupBox.h"
#include "Controls/Labels.h"
#include "Controls/PageControl.h"
#include "Controls/Splitter.h"
#include "Controls/StatusBar.h"
#include "Controls/TreeList.h"
#include "Controls/UI/ViewPanelVcl.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"
#include "System/Services.h"
#include "UI/DX.h"
#include "UI/DragDrop.h"
#include "UI/FormPlacement.h"
#include "UI/Scaling.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace Stelvane {

// The panel is a component of the main form rather than the form itself, so that the
// view factories keep making every window the same way. It builds the window once, in
// the order the bindings expect the controls, and then only reacts: to the form's show,
// resize and close, to focus changes, to page changes and to the bindings' writes.
//
// Qt has no free notifications: references to grids, datasets, fields and group boxes
// are guarded pointers, and the destroyed signals of the current ones clear what the
// panel announced.

using Jorv::Binding::PropertyBinding;
using Jorv::Controls::TJorvDBGridDX;
using Jorv::Controls::TJorvLabel;
using Jorv::Controls::TJorvPageControl;
using Jorv::Controls::TJorvTabSheet;
using Jorv::System::TNotifyEvent;

namespace {

// The guarded pointer turns null by itself when the panel is destroyed, so MainPanel gives null
// before the first panel and after the last one.
QPointer<TStelvaneMainViewPanel> &mainPanelSlot()
{
    static QPointer<TStelvaneMainViewPanel> panel;
    return panel;
}

// Described once and handed out by reference, so that the registration and the event source refer
// to the very same description. The same holds for the copy event below.
const Jorv::Binding::TEventTypeInfo &fileEventType()
{
    static const Jorv::Binding::TEventTypeInfo info =
        Jorv::Binding::DescribeEventType<TFileEvent>(QStringLiteral("TFileEvent"));
    return info;
}

const Jorv::Binding::TEventTypeInfo &copyObjectsEventType()
{
    static const Jorv::Binding::TEventTypeInfo info =
        Jorv::Binding::DescribeEventType<TCopyObjectsEvent>(QStringLiteral("TCopyObjectsEvent"));
    return info;
}

Jorv::UI::TJorvPopupMenu *newPopupMenu(QWidget *host, const QString &name)
{
    auto *menu = new Jorv::UI::TJorvPopupMenu(host);
    menu->setObjectName(name);
    if (QObject *settings = &StelvaneSettings())
        PropertyBinding().Add(settings, QStringLiteral("MenuFont"), menu, QStringLiteral("font"));
    return menu;
}

TJorvLabel *newHeaderLabel(QWidget *bar, const QString &name)
{
    auto *label = new TJorvLabel(bar);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

// The inner site of a data grid that holds the control, or null: the grid's table view.
QTableView *gridSiteOf(QWidget *control, TJorvDBGridDX *&grid)
{
    // Climbs from the control itself, so an editor inside the table view leads to the same site as
    // the view. A table view that is in no data grid is passed over and the climb goes on. The
    // grid argument is written only when a site is returned.
    for (QWidget *w = control; w; w = w->parentWidget()) {
        auto *site = qobject_cast<QTableView *>(w);
        if (!site)
            continue;
        for (QWidget *up = site->parentWidget(); up; up = up->parentWidget()) {
            if (auto *found = qobject_cast<TJorvDBGridDX *>(up)) {
                grid = found;
                return site;
            }
        }
    }
    return nullptr;
}

TJorvDBGridDX *firstGridIn(QWidget *parent)
{
    // Searches depth first in child order: everything inside one widget is looked at before its
    // next sibling, so the grid found is not always the one nearest to the parent.
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (auto *grid = qobject_cast<TJorvDBGridDX *>(widget))
            return grid;
        if (TJorvDBGridDX *inner = firstGridIn(widget))
            return inner;
    }
    return nullptr;
}

QWidget *firstChildWidget(QWidget *parent)
{
    // Dialogs and popups parented to a page are among its children too. They are windows of their
    // own, not the page's content, so they are skipped.
    for (QObject *child : parent->children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
            return widget;
    return nullptr;
}

} // namespace

// --- File events

TFileEventSourceInfo::TFileEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const Jorv::Binding::TEventTypeInfo &TFileEventSourceInfo::EventType() const
{
    return fileEventType();
}

void TFileEventSourceInfo::EventHandler(QObject *sender, const QString &fileName)
{
    // Qt's calling layout: entry 0 is for the return value, null here as the event returns
    // nothing, and each further entry points to one argument. They point to this call's
    // parameters, so the array must not be kept after Dispatch returns.
    void *arguments[] = {nullptr, &sender, const_cast<QString *>(&fileName)};
    Dispatch(arguments);
}

QVariant TFileEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TFileEvent(this, &TFileEventSourceInfo::EventHandler));
}

TCopyObjectsEventSourceInfo::TCopyObjectsEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const Jorv::Binding::TEventTypeInfo &TCopyObjectsEventSourceInfo::EventType() const
{
    return copyObjectsEventType();
}

void TCopyObjectsEventSourceInfo::EventHandler(QObject *sender, const QList<QObject *> &selection, QObject *source,
                                               QObject *target)
{
    // The same layout with four arguments, so five entries. Their order must match the signature
    // of TCopyObjectsEvent.
    void *arguments[] = {nullptr, &sender, const_cast<QList<QObject *> *>(&selection), &source, &target};
    Dispatch(arguments);
}

QVariant TCopyObjectsEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(TCopyObjectsEvent(this, &TCopyObjectsEventSourceInfo::EventHandler));
}

void RegisterFileEventHandler()
{
    // The static's initializer runs on the first call only, so a second panel does not register
    // the handlers again.
    static const bool registered = [] {
        Jorv::Binding::ActionBinding().RegisterEventHandler(copyObjectsEventType(),
                                                            &TCopyObjectsEventSourceInfo::staticMetaObject);
        Jorv::Binding::ActionBinding().RegisterEventHandler(fileEventType(),
                                                            &TFileEventSourceInfo::staticMetaObject);
        return true;
    }();
    (void)registered;
}

// --- Construction

TStelvaneMainViewPanel::TStelvaneMainViewPanel(QWidget *host) : FHost(host)
{
    setObjectName(QStringLiteral("MainViewPanel"));
    setParent(host);
    RegisterFileEventHandler();
    Jorv::Controls::RegisterControlEventHandlers();
    FSelection = std::make_unique<Jorv::System::TJorvObjectList<QObject>>(false);
    FTreeNodes = std::make_unique<TSchemaTreeNodes>(Jorv::UI::SmallIconSize());
    FTreeAsync = Jorv::System::NewAsync();
    if (const auto guide = Jorv::UI::UxGuide())
        guide->SetMainForm(host);
    mainPanelSlot() = this;
    connect(qApp, &QApplication::focusChanged, this, &TStelvaneMainViewPanel::FocusChanged);
    if (const auto guide = Jorv::UI::UxGuide())
        if (auto notifier = std::dynamic_pointer_cast<Jorv::System::INotifyPropertyChanged>(guide))
            notifier->AddObserver(Jorv::System::TPropertyChangedEvent(this, &TStelvaneMainViewPanel::UxGuideChanged));
    BuildWindow();
    // Hooked only after BuildWindow, since the form's handlers use the bar manager, the menus and
    // the splash timer created there.
    HookHostForm();
    if (const auto guide = Jorv::UI::UxGuide())
        guide->CheckModified();
    ApplyUxMetrics();
    InstallServices();
}

TStelvaneMainViewPanel::~TStelvaneMainViewPanel()
{
    // Qt would drop this connection only in the QObject destructor, after the panel's own members
    // are gone. Until then a focus change during the teardown could still reach FocusChanged.
    disconnect(qApp, &QApplication::focusChanged, this, &TStelvaneMainViewPanel::FocusChanged);
    RemoveServices();
    // The form can outlive the panel, so its events are emptied lest they call a destroyed object.
    // When it is the form that is deleting its children, the guard is already null, the cast gives
    // null and the step is skipped.
    if (auto *form = qobject_cast<Jorv::UI::TJorvForm *>(FHost.data())) {
        form->SetOnShow({});
        form->SetOnResize({});
        form->SetOnClose({});
    }
    PropertyBinding().RemoveBindingsForObject(&StelvaneSettings());
    if (const auto guide = Jorv::UI::UxGuide())
        if (auto notifier = std::dynamic_pointer_cast<Jorv::System::INotifyPropertyChanged>(guide))
            notifier->RemoveObserver(
                Jorv::System::TPropertyChangedEvent(this, &TStelvaneMainViewPanel::UxGuideChanged));
    SetTreeViewAdapter(nullptr);
    FTreeAsync.reset();
    // A newer panel may have taken the slot since; only the panel that still holds it clears it.
    if (mainPanelSlot() == this)
        mainPanelSlot().clear();
}

TStelvaneMainViewPanel *TStelvaneMainViewPanel::MainPanel()
{
    return mainPanelSlot();
}

void TStelvaneMainViewPanel::BuildWindow()
{
    QWidget *host = FHost;
    auto *rows = qobject_cast<QVBoxLayout *>(host->layout());
    // A widget holds one layout at a time, and Qt refuses a second while the first is installed. A
    // layout of another kind is therefore deleted before the new one is made.
    if (!rows) {
        delete host->layout();
        rows = new QVBoxLayout(host);
    }
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    FBarManager = Jorv::UI::GetBarManager(host);
    QObject *settings = &StelvaneSettings();
    // The two bindings form a pair: a change in the settings reaches the toolbars, and a change
    // made in the bar manager goes back to the settings when OnLargeIconsChange fires.
    PropertyBinding().Add(settings, QStringLiteral("LargeToolbarIcons"), FBarManager, QStringLiteral("LargeIcons"));
    PropertyBinding().Add(FBarManager, QStringLiteral("LargeIcons"), settings, QStringLiteral("LargeToolbarIcons"),
                          QStringLiteral("OnLargeIconsChange"));
    PropertyBinding().Add(settings, QStringLiteral("ApplicationFont"), host, QStringLiteral("font"));
    PropertyBinding().Add(settings, QStringLiteral("ApplicationFont"), FBarManager, QStringLiteral("Font"));

    FStatusBar = new Jorv::Controls::TJorvStatusBar(host);
    FStatusBar->setObjectName(QStringLiteral("StatusBar"));
    FStatusBar->SetParentFont(true);
    // The status properties address these panels by index: 0 is the query status, 1 the record
    // number and 2 the rows affected. Fewer panels or another order would break those getters and
    // setters.
    for (int i = 0; i < 3; ++i)
        FStatusBar->AddPanel();

    FHeaderBar = new Jorv::UI::TJorvToolBar(host);
    FHeaderBar->setObjectName(QStringLiteral("HeaderPanel"));
    FHeaderBar->setWindowTitle(tr("Header panel"));
    FHeaderBar->setFloatable(false);
    FHeaderBar->setMovable(false);
    FDatabaseLabel = newHeaderLabel(FHeaderBar, QStringLiteral("DatabaseLabel"));
    FItemLabel = newHeaderLabel(FHeaderBar, QStringLiteral("ItemLabel"));
    FFileLabel = newHeaderLabel(FHeaderBar, QStringLiteral("FileLabel"));
    FDriverLabel = newHeaderLabel(FHeaderBar, QStringLiteral("DriverLabel"));
    FHeaderBar->addWidget(FDatabaseLabel);
    FHeaderBar->addWidget(FItemLabel);
    FHeaderBar->addWidget(FFileLabel);
    // The expanding spacer takes up the free width and so pushes the driver label to the right end
    // of the bar.
    auto *spacer = new QWidget(FHeaderBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    FHeaderBar->addWidget(spacer);
    FHeaderBar->addWidget(FDriverLabel);

    FTreePopupMenu = newPopupMenu(host, QStringLiteral("TreePopupMenu"));

    FClientArea = new QWidget(host);
    FClientArea->setObjectName(QStringLiteral("ClientArea"));
    auto *dock = new Jorv::Controls::TDockLayout(FClientArea);
    FTree = new Jorv::Controls::TJorvTreeList(FClientArea);
    FTree->setObjectName(QStringLiteral("Tree"));
    FTree->setHeaderHidden(true);
    FTree->setColumnCount(1);
    FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setSortingEnabled(false);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FTree->resize(250, FTree->height());
    FTree->SetOnFocusedNodeChanged(
        Jorv::Controls::TFocusedNodeChangedEvent(this, &TStelvaneMainViewPanel::TreeFocusedNodeChanged));
    // A Ctrl or Shift click changes the current node before the selection: the
    // selection list follows the tree's own selection.
    connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] { CollectTreeSelection(); });
    connect(FTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { FTreePopupMenu->popup(FTree->viewport()->mapToGlobal(point)); });
    // Tree, splitter and pages are added in this order: the first two dock to the left, with the
    // splitter after the tree it resizes, and the page control gets the space that remains.
    dock->AddControl(FTree, Jorv::Controls::alLeft);

    FSplitter = new Jorv::Controls::TJorvSplitter(FClientArea);
    FSplitter->setObjectName(QStringLiteral("Splitter"));
    FSplitter->SetAlign(Jorv::Controls::alLeft);
    FSplitter->SetResizeStyle(Jorv::Controls::rsNone);
    FSplitter->SetOnMoved(TNotifyEvent(this, &TStelvaneMainViewPanel::SplitterMoved));
    dock->AddControl(FSplitter, Jorv::Controls::alLeft);

    FLogTabPopupMenu = newPopupMenu(host, QStringLiteral("LogTabPopupMenu"));

    FPageControl = MakePageControl(FClientArea);
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    FPageControl->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FPageControl, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        // A request beside the tabs finds no sheet and shows nothing. The flag is read at each
        // request, so a change to it takes effect at once.
        if (!FCanCloseTabFromTab || !FPageControl->TabSheetAt(point))
            return;
        FLogTabPopupMenu->popup(FPageControl->mapToGlobal(point));
    });
    dock->AddControl(FPageControl, Jorv::Controls::alClient);

    FDragDrop = new Jorv::UI::TDragDrop(this);
    FDragDrop->SetDropTarget(FTree);
    FDragDrop->SetAcceptDrag(false);
    FDragDrop->SetAcceptDrag(true);
    FDragDrop->SetOnDrop(Jorv::UI::TDropEvent(this, &TStelvaneMainViewPanel::FilesDropped));

    FTextPopupMenu = newPopupMenu(host, QStringLiteral("TextPopupMenu"));
    FMainDataPopupMenu = newPopupMenu(host, QStringLiteral("MainDataPopupMenu"));
    FDataPopupMenu = newPopupMenu(host, QStringLiteral("DataPopupMenu"));
    FSQLTabPopupMenu = newPopupMenu(host, QStringLiteral("SQLTabPopupMenu"));

    // Only prepared here. FormShow starts it and the first tick stops it, so it acts as a single
    // delay of one second after the window is first shown.
    FSplashTimer = new QTimer(this);
    FSplashTimer->setInterval(1000);
    connect(FSplashTimer, &QTimer::timeout, this, &TStelvaneMainViewPanel::SplashTimerTick);
    FStatusTimer = new QTimer(this);
    FStatusTimer->setInterval(100);
    connect(FStatusTimer, &QTimer::timeout, this, &TStelvaneMainViewPanel::StatusTimerTick);

    PropertyBinding().Add(settings, QStringLiteral("ApplicationFont"), FHeaderBar, QStringLiteral("font"));
    PropertyBinding().Add(settings, QStringLiteral("ApplicationFont"), FStatusBar, QStringLiteral("font"));

    rows->addWidget(FHeaderBar);
    rows->addWidget(FClientArea, 1);
    rows->addWidget(FStatusBar);
}

// The main page control and the nested ones are all made here, so they share the same handlers.
// Those must go by the sender and not assume FPageControl.
TJorvPageControl *TStelvaneMainViewPanel::MakePageControl(QWidget *parent)
{
    auto *pages = new TJorvPageControl(parent);
    pages->setMovable(true);
    pages->setUsesScrollButtons(true);
    pages->SetOnChange(TNotifyEvent(this, &TStelvaneMainViewPanel::PageChanged));
    pages->SetOnChanging(Jorv::Controls::TPageChangingEvent(this, &TStelvaneMainViewPanel::PageChanging));
    pages->SetOnMouseDown(Jorv::Controls::TMouseEvent(this, &TStelvaneMainViewPanel::TabMouseDown));
    return pages;
}

void TStelvaneMainViewPanel::HookHostForm()
{
    auto *form = qobject_cast<Jorv::UI::TJorvForm *>(FHost.data());
    if (!form)
        return;
    form->SetOnShow(TNotifyEvent(this, &TStelvaneMainViewPanel::FormShow));
    form->SetOnResize(TNotifyEvent(this, &TStelvaneMainViewPanel::FormResize));
    form->SetOnClose(Jorv::System::TCloseEvent(this, &TStelvaneMainViewPanel::FormClose));
}

// --- The form's events

void TStelvaneMainViewPanel::FormShow(QObject *)
{
    // A form is shown again after each hide. The flag limits this set-up to the first time, as
    // otherwise the recent file lists would be attached twice.
    if (FShown)
        return;
    FShown = true;
    CreateThemeSelector();
    QObject *settings = &StelvaneSettings();
    // The lambdas capture the panel, not the event, so they call whichever handler is assigned
    // when the user picks a file.
    const auto openDatabase = [this](const QString &fileName) { FOnOpenRecentDatabase(this, fileName); };
    const auto openScript = [this](const QString &fileName) { FOnOpenRecentSQLScript(this, fileName); };
    Jorv::UI::AttachRecentFilesList(FBarManager, QStringLiteral("_miFileReopen"), openDatabase, settings,
                                    QStringLiteral("RecentDatabases"));
    Jorv::UI::AttachRecentFilesList(FTreePopupMenu, QStringLiteral("_miFileReopen"), openDatabase, settings,
                                    QStringLiteral("RecentDatabases"));
    Jorv::UI::AttachRecentFilesList(FBarManager, QStringLiteral("_miOpenRecentSQLScript"), openScript, settings,
                                    QStringLiteral("RecentSQLScripts"));
    Jorv::UI::AttachRecentFilesList(FSQLTabPopupMenu, QStringLiteral("_miOpenRecentSQLScript"), openScript,
                                    settings, QStringLiteral("RecentSQLScripts"));
    // The order matters to the listeners: AfterInitialization is raised before the stored window
    // state is put back, AfterLoadSettings after it.
    FAfterInitialization(this);
    RestoreWindowState();
    FAfterLoadSettings(this);
    FSplashTimer->start();
    LayoutLabels(true);
    ApplyUxMetrics();
}

void TStelvaneMainViewPanel::FormResize(QObject *)
{
    LayoutLabels(true);
}

void TStelvaneMainViewPanel::FormClose(QObject *, Jorv::System::TCloseAction &)
{
    // Saved before the close is announced, so that handlers of OnViewClose cannot alter the window
    // state before it is stored.
    SaveWindowState();
    FOnViewClose(this);
}

void TStelvaneMainViewPanel::SplashTimerTick()
{
    FSplashTimer->stop();
    CloseSplash(QStringLiteral("TStelvaneMainViewPanel.SplashTimerTimer"));
}

// --- Published methods

void TStelvaneMainViewPanel::ViewModelClose(QObject *)
{
    if (FHost)
        FHost->close();
}

void TStelvaneMainViewPanel::ViewTreePanel(QObject *)
{
    // Makes a tree that was dragged narrow usable again: a width of 40 becomes 200, while 250 is
    // left alone. The dock layout must run afterwards so that the splitter and the pages follow
    // the new width.
    if (FTree->width() <= 200)
        FTree->resize(200, FTree->height());
    if (auto *dock = qobject_cast<Jorv::Controls::TDockLayout *>(FClientArea->layout()))
        dock->Relayout();
    FTree->setFocus(Qt::OtherFocusReason);
}

void TStelvaneMainViewPanel::BeginUIUpdate(QObject *)
{
    // Calls may nest. The first one finds 0, raises it to 1 and freezes painting; a second finds 1
    // and only counts.
    if (FUIUpdateCount++ > 0)
        return;
    FPageControl->setUpdatesEnabled(false);
    FTree->setUpdatesEnabled(false);
}

void TStelvaneMainViewPanel::EndUIUpdate(QObject *)
{
    // An end without a begin is ignored, which keeps the count from going below zero and upsetting
    // the next pair.
    if (FUIUpdateCount == 0)
        return;
    // Only the outermost end goes on: after two begins the first end lowers the count to 1 and
    // returns, the second reaches 0 and turns painting on again.
    if (--FUIUpdateCount > 0)
        return;
    FPageControl->setUpdatesEnabled(true);
    FTree->setUpdatesEnabled(true);
    FPageControl->update();
    // A tree view paints on its viewport, so the repaint is requested there.
    FTree->viewport()->update();
}

// --- Containers

TJorvTabSheet *TStelvaneMainViewPanel::CreateViewContainer()
{
    // The tab starts without a caption and without content. The view's factory fills it and binds
    // its title.
    return FPageControl->AddTab(QString());
}

TJorvTabSheet *TStelvaneMainViewPanel::CreateViewSubContainer(const QString &mainTitle)
{
    // Looks for the tab by caption, ignoring case; of several matches the last one wins. The first
    // call for "SQL" thus makes the tab and its nested page control, and a later call for "sql"
    // finds both and only adds a sheet.
    TJorvTabSheet *mainTab = nullptr;
    for (int i = 0; i < FPageControl->count(); ++i) {
        auto *sheet = qobject_cast<TJorvTabSheet *>(FPageControl->widget(i));
        if (sheet && sheet->Caption().compare(mainTitle, Qt::CaseInsensitive) == 0)
            mainTab = sheet;
    }
    TJorvPageControl *nested = nullptr;
    if (mainTab)
        nested = mainTab->findChild<TJorvPageControl *>(QString(), Qt::FindDirectChildrenOnly);
    if (!mainTab || !nested) {
        if (!mainTab)
            mainTab = FPageControl->AddTab(mainTitle);
        auto *layout = new QVBoxLayout(mainTab);
        layout->setContentsMargins(0, 0, 0, 0);
        nested = MakePageControl(mainTab);
        nested->setObjectName(mainTitle + QStringLiteral("PageControl"));
        nested->setContextMenuPolicy(Qt::CustomContextMenu);
        // The captured pointer cannot outlive its control: Qt ends the connection when the nested
        // control, its sender, is destroyed.
        connect(nested, &QWidget::customContextMenuRequested, this, [this, nested](const QPoint &point) {
            if (nested->TabSheetAt(point))
                FSQLTabPopupMenu->popup(nested->mapToGlobal(point));
        });
        layout->addWidget(nested);
    }
    return nested->AddTab(QString());
}

// --- Properties

void TStelvaneMainViewPanel::SetFileDescription(const QString &value)
{
    if (FFileDescription == value)
        return;
    FFileDescription = value;
    LayoutLabels(false);
}

QString TStelvaneMainViewPanel::QueryStatus() const
{
    return FStatusBar->Panel(0)->text();
}

void TStelvaneMainViewPanel::SetQueryStatus(const QString &value)
{
    FStatusBar->Panel(0)->setText(value);
}

QString TStelvaneMainViewPanel::RecordNumberStatus() const
{
    return FStatusBar->Panel(1)->text();
}

void TStelvaneMainViewPanel::SetRecordNumberStatus(const QString &value)
{
    FStatusBar->Panel(1)->setText(value);
}

QString TStelvaneMainViewPanel::RowsAffectedStatus() const
{
    return FStatusBar->Panel(2)->text();
}

void TStelvaneMainViewPanel::SetRowsAffectedStatus(const QString &value)
{
    FStatusBar->Panel(2)->setText(value);
}

QString TStelvaneMainViewPanel::DatabaseLabelCaption() const
{
    return FDatabaseLabel->text();
}

void TStelvaneMainViewPanel::SetDatabaseLabelCaption(const QString &value)
{
    if (FDatabaseLabel->text() == value)
        return;
    FDatabaseLabel->setText(value);
    LayoutLabels(false);
}

QString TStelvaneMainViewPanel::DriverLabelCaption() const
{
    return FDriverLabel->text();
}

void TStelvaneMainViewPanel::SetDriverLabelCaption(const QString &value)
{
    if (FDriverLabel->text() == value)
        return;
    FDriverLabel->setText(value);
    LayoutLabels(false);
}

QString TStelvaneMainViewPanel::ItemLabelCaption() const
{
    return FItemLabel->text();
}

void TStelvaneMainViewPanel::SetItemLabelCaption(const QString &value)
{
    if (FItemLabel->text() == value)
        return;
    // Every change is applied, in order, once the caller's notification is over.
    QMetaObject::invokeMethod(this, [this, value] { ApplyItemLabelCaption(value); }, Qt::QueuedConnection);
}

void TStelvaneMainViewPanel::ApplyItemLabelCaption(const QString &caption)
{
    // Runs later from the event loop with its own copy of the caption. The panel is the context of
    // the queued call, so Qt discards the call if the panel is destroyed first.
    FItemLabel->setText(caption);
    LayoutLabels(false);
}

void TStelvaneMainViewPanel::SetToolbarShown(bool value)
{
    const bool becameShown = value && !FToolbarShown;
    FToolbarShown = value;
    UpdateToolbarLinks();
    (void)becameShown; // The bar manager's row packs its toolbars itself.
}

void TStelvaneMainViewPanel::SetActiveControl(QWidget *value)
{
    if (FActiveControl == value)
        return;
    FActiveControl = value;
    NotifyPropertyChanged(QStringLiteral("ActiveControl"));
    TJorvDBGridDX *grid = nullptr;
    // Within a grid, focus on anything but the table view itself means that an editor inside it is
    // open. When the focus leaves for a control outside the grids, the current grid and the
    // editing flag keep their last values, so commands can still refer to that grid.
    if (QTableView *site = gridSiteOf(value, grid)) {
        SetCurrentGrid(grid);
        SetIsGridEditing(value != site);
    }
}

void TStelvaneMainViewPanel::SetCurrentGrid(TJorvDBGridDX *value)
{
    SetCurrentGridFrom(FCurrentGrid, value);
}

void TStelvaneMainViewPanel::SetCurrentGridFrom(TJorvDBGridDX *previous, TJorvDBGridDX *value, bool previousDestroyed)
{
    // When a grid has been destroyed both pointers are null here and would look like no change.
    // The flag lets that case through, so that field, dataset and marked box are still reset.
    if (previous == value && !previousDestroyed)
        return;
    if (previous) {
        PropertyBinding().Remove(previous, QStringLiteral("SelectedField"), this, QStringLiteral("CurrentField"));
        // Without this, the later destruction of a grid that is no longer current would clear the
        // one that is.
        disconnect(previous, &QObject::destroyed, this, nullptr);
    }
    FCurrentGrid = value;
    if (value) {
        // While the grid is destroyed it is no grid any more: its guard is not read,
        // and the bindings drop the grid themselves.
        connect(value, &QObject::destroyed, this, [this] {
            FCurrentGrid.clear();
            SetCurrentGridFrom(nullptr, nullptr, true);
        });
        PropertyBinding().Add(value, QStringLiteral("SelectedField"), this, QStringLiteral("CurrentField"),
                              QStringLiteral("OnSelectedFieldChange"));
    } else {
        // With a grid the binding supplies the field; without one nothing would, and the old field
        // would stay announced.
        SetCurrentField(nullptr);
    }
    Jorv::System::TDataSource *source = value ? value->DataSource() : nullptr;
    SetCurrentDataSet(source ? source->DataSet() : nullptr);
    // A grid that already handles its own context menu, as the log view's does, is left as it is.
    // Setting the policy also marks the grid as done, so becoming current again does not connect
    // the menu a second time.
    if (value && value->contextMenuPolicy() != Qt::CustomContextMenu && !value->property("PopupMenu").isValid()) {
        value->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(value, &QWidget::customContextMenuRequested, FDataPopupMenu,
                [this](const QPoint &) { FDataPopupMenu->popup(QCursor::pos()); });
    }
    UpdateMarkedGroupBox();
    // Notified last, so that observers of CurrentGrid already find the matching dataset and group
    // box.
    NotifyPropertyChanged(QStringLiteral("CurrentGrid"));
}

void TStelvaneMainViewPanel::SetCurrentDataSet(Jorv::System::TDataSet *value)
{
    if (FCurrentDataSet == value)
        return;
    FCurrentDataSet = value;
    NotifyPropertyChanged(QStringLiteral("CurrentDataSet"));
}

void TStelvaneMainViewPanel::SetCurrentField(Jorv::System::TField *value)
{
    if (FCurrentField == value)
        return;
    FCurrentField = value;
    NotifyPropertyChanged(QStringLiteral("CurrentField"));
}

void TStelvaneMainViewPanel::SetIsGridEditing(bool value)
{
    if (FIsGridEditing == value)
        return;
    FIsGridEditing = value;
    NotifyPropertyChanged(QStringLiteral("IsGridEditing"));
}

void TStelvaneMainViewPanel::SetLastPopupTab(TJorvTabSheet *value)
{
    if (FLastPopupTab == value)
        return;
    FLastPopupTab = value;
    NotifyPropertyChanged(QStringLiteral("LastPopupTab"));
}

void TStelvaneMainViewPanel::SetDisableUI(bool value)
{
    // Must be read before the tree is disabled, which takes its focus away. Only the change from
    // enabled to disabled counts: a repeated true would find the tree without focus and forget
    // that it had it.
    if (value && !FDisableUI)
        FTreeLostFocus = FTree->hasFocus();
    FDisableUI = value;
    FTree->setEnabled(!value);
    // Qt hands the focus of a disabled control to the next one; the tree's focus goes
    // to the form instead, so that nothing the user did not choose takes it.
    if (value && FTreeLostFocus && FHost && QApplication::focusWidget() != FHost) {
        FHost->setFocusPolicy(Qt::StrongFocus);
        FHost->setFocus(Qt::OtherFocusReason);
    }
    if (!value && FTreeLostFocus) {
        FTreeLostFocus = false;
        QWidget *focused = QApplication::focusWidget();
        // The tree gets the focus back only if it is nowhere or still on the form. If the user has
        // since moved to another control, it stays there.
        if (FTree->isVisible() && FTree->isEnabled() && (!focused || focused == FHost))
            FTree->setFocus(Qt::OtherFocusReason);
    }
}

void TStelvaneMainViewPanel::SetShowObjectDetails(bool value)
{
    // Bindings may write the same value again, so here and in the four setters that follow the
    // tree is refreshed only on a real change.
    if (FShowObjectDetails == value)
        return;
    FShowObjectDetails = value;
    RefreshTree();
}

void TStelvaneMainViewPanel::SetShowSystemTables(bool value)
{
    if (FShowSystemTables == value)
        return;
    FShowSystemTables = value;
    RefreshTree();
}

void TStelvaneMainViewPanel::SetShowShadowTables(bool value)
{
    if (FShowShadowTables == value)
        return;
    FShowShadowTables = value;
    RefreshTree();
}

void TStelvaneMainViewPanel::SetGroupObjectsByType(bool value)
{
    if (FGroupObjectsByType == value)
        return;
    FGroupObjectsByType = value;
    RefreshTree();
}

void TStelvaneMainViewPanel::SetGroupObjectsByAttached(bool value)
{
    if (FGroupObjectsByAttached == value)
        return;
    FGroupObjectsByAttached = value;
    RefreshTree();
}

// --- Focus and pages

void TStelvaneMainViewPanel::FocusChanged(QWidget *, QWidget *now)
{
    if (FSessionEnding)
        return;
    // Qt passes null when the application loses the focus. The active control then becomes null,
    // but the current grid stays.
    SetActiveControl(now);
}

void TStelvaneMainViewPanel::TreeFocusedNodeChanged(QObject *, QTreeWidgetItem *, QTreeWidgetItem *focused)
{
    // The current item follows the focused node alone. The selection list is kept separately, by
    // the tree's selection signal.
    SetCurrentItem(ItemOfNode(focused));
}

void TStelvaneMainViewPanel::PageChanged(QObject *sender)
{
    auto *pages = qobject_cast<TJorvPageControl *>(sender);
    if (!pages)
        return;
    QWidget *page = pages->currentWidget();
    QWidget *child = page ? firstChildWidget(page) : nullptr;
    // A tab that was just added is still empty when it becomes current. Nothing changes then, and
    // the current grid stays as it was.
    if (!child)
        return;
    if (auto *view = qobject_cast<Jorv::UI::TViewPanel *>(child)) {
        view->SetSelected(true);
        // A view without a grid gives null here, which also clears the current field and dataset.
        SetCurrentGrid(firstGridIn(view));
    } else if (auto *nested = qobject_cast<TJorvPageControl *>(child)) {
        // Returning to the outer tab changes no page in the nested control, so its current page is
        // handled from here, by the same method.
        PageChanged(nested);
    }
}

void TStelvaneMainViewPanel::PageChanging(QObject *, QObject *newPage, bool &allowChange)
{
    const auto *sheet = qobject_cast<TJorvTabSheet *>(newPage);
    // While the interface is disabled only a sheet with Tag 1 may be opened. A page that is no tab
    // sheet is refused then too.
    allowChange = !FDisableUI || (sheet && sheet->Tag() == 1);
}

void TStelvaneMainViewPanel::TabMouseDown(QObject *sender, Jorv::Controls::TMouseButton, Jorv::Controls::TShiftState,
                                          int x, int y)
{
    auto *pages = qobject_cast<TJorvPageControl *>(sender);
    // Set on the press of any button, before a context menu opens, so the menu's commands can tell
    // which tab was meant. A press beside the tabs resets it to null.
    SetLastPopupTab(pages ? pages->TabSheetAt(QPoint(x, y)) : nullptr);
}

void TStelvaneMainViewPanel::SplitterMoved(QObject *)
{
    ApplyUxMetrics();
}

void TStelvaneMainViewPanel::FilesDropped(QObject *, QPoint, const QStringList &files)
{
    // Raises one event for each file, in the order of the list.
    for (const QString &file : files)
        FOnDropFile(this, file);
}

// --- The marked group box

void TStelvaneMainViewPanel::UpdateMarkedGroupBox()
{
    // Views with several grids mark the box of the current one; which box that is
    // comes from the grid rows' lookups, which views with several grids provide.
    Jorv::Controls::TJorvGroupBox *box = nullptr;
    if (FCurrentGrid) {
        QWidget *view = FCurrentGrid->parentWidget();
        while (view && !qobject_cast<Jorv::UI::TViewPanel *>(view))
            view = view->parentWidget();
        // A box is marked only if the view holds at least two grids; with a single one there is
        // nothing to tell apart. The count includes grids at any depth.
        if (view && view->findChildren<TJorvDBGridDX *>().size() > 1) {
            // Takes the nearest group box around the grid and stops at the view. A grid in no box
            // leaves null, which only removes the old mark.
            for (QWidget *w = FCurrentGrid->parentWidget(); w && w != view; w = w->parentWidget())
                if ((box = qobject_cast<Jorv::Controls::TJorvGroupBox *>(w)))
                    break;
        }
    }
    if (box == FMarkedGroupBox)
        return;
    if (FMarkedGroupBox)
        FMarkedGroupBox->setPalette(QPalette());
    FMarkedGroupBox = box;
    ApplyMarkedGroupBoxColor();
}

void TStelvaneMainViewPanel::ApplyMarkedGroupBoxColor()
{
    if (!FMarkedGroupBox)
        return;
    QPalette palette = FMarkedGroupBox->palette();
    // Only the text colour changes; the rest of the box's palette is kept. The highlight colour is
    // read at this moment, so after a change of the application palette this must be called again.
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Highlight));
    FMarkedGroupBox->setPalette(palette);
}

bool TStelvaneMainViewPanel::eventFilter(QObject *watched, QEvent *event)
{
    return TNotifyPropertyChanged::eventFilter(watched, event);
}

} // namespace Stelvane
