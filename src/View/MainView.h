#pragma once

// The main window's content. The unit is split by job:
//   MainView.cpp         building the window, its properties, focus and page changes
//   MainViewState.cpp    saving and restoring the window state, the header labels and
//                        status panels, the UX metrics, look and feel, theme selector
//   MainViewServices.cpp progress, the popup services, the end of the session and the
//                        crash-report edit
//   MainViewTree.cpp     the schema tree: nodes built from the tree model, its change
//                        notifications, node paths, the current item and selection

#include "Controls/ControlEvents.h"
#include "Controls/DBGridDX.h"
#include "Controls/GroupBox.h"
#include "Controls/PageControl.h"
#include "System/Async.h"
#include "System/Collections.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"
#include "UI/DX.h"
#include "System/NotifyProperty.h"
#include "System/Platform/Method.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;
class QTreeWidgetItem;
class QWidget;

namespace Jorv::Controls {
class TJorvDBGridDX;
class TJorvGroupBox;
class TJorvLabel;
class TJorvPageControl;
class TJorvSplitter;
class TJorvStatusBar;
class TJorvTabSheet;
class TJorvTreeList;
} // namespace Jorv::Controls

namespace Jorv::System {
class TDataSet;
class TField;
} // namespace Jorv::System

namespace Jorv::UI {
class TDragDrop;
class TJorvBarManager;
class TJorvPopupMenu;
class TJorvToolBar;
class TSessionEndNotifier;
class TSystemThemeWatcher;
class TCrashReport;
} // namespace Jorv::UI

namespace Stelvane {

class TMainViewServices;
class TSchemaTreeNodes;

// A file named by an event: dropped, or chosen from a recent-files list.
using TFileEvent = Jorv::System::TMethod<QObject *, const QString &>;

// The dispatcher that lets the action bindings bind file events.
class TFileEventSourceInfo : public Jorv::Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TFileEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Jorv::Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, const QString &fileName);

protected:
    QVariant OwnHandler() override;
};

// Schema objects copied from one database to another: (Sender, Selection, Source,
// Target).
using TCopyObjectsEvent = Jorv::System::TMethod<QObject *, const QList<QObject *> &, QObject *, QObject *>;

// The dispatcher that lets the action bindings bind copy-objects events.
class TCopyObjectsEventSourceInfo : public Jorv::Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TCopyObjectsEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Jorv::Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, const QList<QObject *> &selection, QObject *source,
                                  QObject *target);

protected:
    QVariant OwnHandler() override;
};

// Registers both dispatchers with the process-wide action binding, once.
void RegisterFileEventHandler();

// Builds, owns and drives every control of the main window on its host form: the bars,
// the header labels, the schema tree with its splitter, the page control of the
// documents, the status bar, six popup menus, the file drop on the tree and the theme
// selector. Its published properties and events are what the main view factory binds
// to the main view model; it is the process's progress sink and the provider of the
// popup services while it exists, and it keeps the window's state in the settings.
// Main thread only.
class TStelvaneMainViewPanel : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QObject *CurrentItem READ CurrentItem WRITE SetCurrentItem)
    Q_PROPERTY(QString FileDescription READ FileDescription WRITE SetFileDescription)
    Q_PROPERTY(QString QueryStatus READ QueryStatus WRITE SetQueryStatus)
    Q_PROPERTY(QString RecordNumberStatus READ RecordNumberStatus WRITE SetRecordNumberStatus)
    Q_PROPERTY(QString RowsAffectedStatus READ RowsAffectedStatus WRITE SetRowsAffectedStatus)
    Q_PROPERTY(QString DatabaseLabelCaption READ DatabaseLabelCaption WRITE SetDatabaseLabelCaption)
    Q_PROPERTY(QString DriverLabelCaption READ DriverLabelCaption WRITE SetDriverLabelCaption)
    Q_PROPERTY(QString ItemLabelCaption READ ItemLabelCaption WRITE SetItemLabelCaption)
    Q_PROPERTY(QObject *TreeViewAdapter READ TreeViewAdapter WRITE SetTreeViewAdapter)
    Q_PROPERTY(QString LookAndFeel READ LookAndFeel WRITE SetLookAndFeel)
    Q_PROPERTY(bool ToolbarShown READ ToolbarShown WRITE SetToolbarShown)
    Q_PROPERTY(Jorv::UI::TJorvPopupMenu *TreePopupMenu READ TreePopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvPopupMenu *TextPopupMenu READ TextPopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvPopupMenu *DataPopupMenu READ DataPopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvPopupMenu *MainDataPopupMenu READ MainDataPopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvPopupMenu *SQLTabPopupMenu READ SQLTabPopupMenu)
    Q_PROPERTY(Jorv::UI::TJorvPopupMenu *LogTabPopupMenu READ LogTabPopupMenu)
    Q_PROPERTY(QWidget *ActiveControl READ ActiveControl WRITE SetActiveControl)
    Q_PROPERTY(Jorv::Controls::TJorvDBGridDX *CurrentGrid READ CurrentGrid WRITE SetCurrentGrid)
    Q_PROPERTY(Jorv::System::TDataSet *CurrentDataSet READ CurrentDataSet WRITE SetCurrentDataSet)
    Q_PROPERTY(Jorv::System::TField *CurrentField READ CurrentField WRITE SetCurrentField)
    Q_PROPERTY(Jorv::System::TJorvObjectListBase *Selection READ Selection)
    Q_PROPERTY(bool CanCloseTabFromTab READ CanCloseTabFromTab WRITE SetCanCloseTabFromTab)
    Q_PROPERTY(bool IsGridEditing READ IsGridEditing WRITE SetIsGridEditing)
    Q_PROPERTY(bool DisableUI READ DisableUI WRITE SetDisableUI)
    Q_PROPERTY(Jorv::Controls::TJorvTabSheet *LastPopupTab READ LastPopupTab WRITE SetLastPopupTab)
    Q_PROPERTY(bool ShowObjectDetails READ ShowObjectDetails WRITE SetShowObjectDetails)
    Q_PROPERTY(bool ShowSystemTables READ ShowSystemTables WRITE SetShowSystemTables)
    Q_PROPERTY(bool ShowShadowTables READ ShowShadowTables WRITE SetShowShadowTables)
    Q_PROPERTY(bool GroupObjectsByType READ GroupObjectsByType WRITE SetGroupObjectsByType)
    Q_PROPERTY(bool GroupObjectsByAttached READ GroupObjectsByAttached WRITE SetGroupObjectsByAttached)
    Q_PROPERTY(Jorv::System::TNotifyEvent AfterInitialization READ AfterInitialization WRITE
                   SetAfterInitialization)
    Q_PROPERTY(Jorv::System::TNotifyEvent AfterLoadSettings READ AfterLoadSettings WRITE SetAfterLoadSettings)
    Q_PROPERTY(Stelvane::TFileEvent OnDropFile READ OnDropFile WRITE SetOnDropFile)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnViewClose READ OnViewClose WRITE SetOnViewClose)
    Q_PROPERTY(Stelvane::TFileEvent OnOpenRecentDatabase READ OnOpenRecentDatabase WRITE SetOnOpenRecentDatabase)
    Q_PROPERTY(Stelvane::TFileEvent OnOpenRecentSQLScript READ OnOpenRecentSQLScript WRITE
                   SetOnOpenRecentSQLScript)

public:
    // Host is the main form; the panel is its child and builds everything on it.
    explicit TStelvaneMainViewPanel(QWidget *host);
    ~TStelvaneMainViewPanel() override;

    // The main panel that exists now; null before it is made and after it is gone.
    static TStelvaneMainViewPanel *MainPanel();

    QWidget *Host() const { return FHost; }
    Jorv::UI::TJorvBarManager *BarManager() const { return FBarManager; }
    Jorv::Controls::TJorvTreeList *Tree() const { return FTree; }
    Jorv::Controls::TJorvSplitter *Splitter() const { return FSplitter; }
    Jorv::Controls::TJorvPageControl *PageControl() const { return FPageControl; }
    Jorv::Controls::TJorvStatusBar *StatusBar() const { return FStatusBar; }
    Jorv::UI::TDragDrop *DragDrop() const { return FDragDrop; }
    Jorv::Controls::TJorvLabel *DatabaseLabel() const { return FDatabaseLabel; }
    Jorv::Controls::TJorvLabel *ItemLabel() const { return FItemLabel; }
    Jorv::Controls::TJorvLabel *FileLabel() const { return FFileLabel; }
    Jorv::Controls::TJorvLabel *DriverLabel() const { return FDriverLabel; }
    Jorv::Controls::TJorvGroupBox *MarkedGroupBox() const { return FMarkedGroupBox; }
    // The theme selector's two links, null before the first showing.
    QComboBox *ToolbarThemeSelector() const { return FToolbarThemeSelector; }
    QComboBox *MenuThemeSelector() const { return FMenuThemeSelector; }

    // --- Published properties
    QObject *CurrentItem() const { return FCurrentItem; }
    void SetCurrentItem(QObject *value);
    QString FileDescription() const { return FFileDescription; }
    void SetFileDescription(const QString &value);
    QString QueryStatus() const;
    void SetQueryStatus(const QString &value);
    QString RecordNumberStatus() const;
    void SetRecordNumberStatus(const QString &value);
    QString RowsAffectedStatus() const;
    void SetRowsAffectedStatus(const QString &value);
    QString DatabaseLabelCaption() const;
    void SetDatabaseLabelCaption(const QString &value);
    QString DriverLabelCaption() const;
    void SetDriverLabelCaption(const QString &value);
    QString ItemLabelCaption() const;
    void SetItemLabelCaption(const QString &value);
    QObject *TreeViewAdapter() const { return FTreeViewAdapter; }
    void SetTreeViewAdapter(QObject *value);
    QString LookAndFeel() const { return FLookAndFeel; }
    void SetLookAndFeel(const QString &value);
    bool ToolbarShown() const { return FToolbarShown; }
    void SetToolbarShown(bool value);
    Jorv::UI::TJorvPopupMenu *TreePopupMenu() const { return FTreePopupMenu; }
    Jorv::UI::TJorvPopupMenu *TextPopupMenu() const { return FTextPopupMenu; }
    Jorv::UI::TJorvPopupMenu *DataPopupMenu() const { return FDataPopupMenu; }
    Jorv::UI::TJorvPopupMenu *MainDataPopupMenu() const { return FMainDataPopupMenu; }
    Jorv::UI::TJorvPopupMenu *SQLTabPopupMenu() const { return FSQLTabPopupMenu; }
    Jorv::UI::TJorvPopupMenu *LogTabPopupMenu() const { return FLogTabPopupMenu; }
    QWidget *ActiveControl() const { return FActiveControl; }
    // Follows the focus: a grid's site or in-place editor makes its grid current.
    void SetActiveControl(QWidget *value);
    Jorv::Controls::TJorvDBGridDX *CurrentGrid() const { return FCurrentGrid; }
    void SetCurrentGrid(Jorv::Controls::TJorvDBGridDX *value);
    Jorv::System::TDataSet *CurrentDataSet() const { return FCurrentDataSet; }
    void SetCurrentDataSet(Jorv::System::TDataSet *value);
    Jorv::System::TField *CurrentField() const { return FCurrentField; }
    void SetCurrentField(Jorv::System::TField *value);
    Jorv::System::TJorvObjectListBase *Selection() const { return FSelection.get(); }
    bool CanCloseTabFromTab() const { return FCanCloseTabFromTab; }
    void SetCanCloseTabFromTab(bool value) { FCanCloseTabFromTab = value; }
    bool IsGridEditing() const { return FIsGridEditing; }
    void SetIsGridEditing(bool value);
    bool DisableUI() const { return FDisableUI; }
    void SetDisableUI(bool value);
    Jorv::Controls::TJorvTabSheet *LastPopupTab() const { return FLastPopupTab; }
    void SetLastPopupTab(Jorv::Controls::TJorvTabSheet *value);
    bool ShowObjectDetails() const { return FShowObjectDetails; }
    void SetShowObjectDetails(bool value);
    bool ShowSystemTables() const { return FShowSystemTables; }
    void SetShowSystemTables(bool value);
    bool ShowShadowTables() const { return FShowShadowTables; }
    void SetShowShadowTables(bool value);
    bool GroupObjectsByType() const { return FGroupObjectsByType; }
    void SetGroupObjectsByType(bool value);
    bool GroupObjectsByAttached() const { return FGroupObjectsByAttached; }
    void SetGroupObjectsByAttached(bool value);

    Jorv::System::TNotifyEvent AfterInitialization() const { return FAfterInitialization; }
    void SetAfterInitialization(const Jorv::System::TNotifyEvent &e) { FAfterInitialization = e; }
    Jorv::System::TNotifyEvent AfterLoadSettings() const { return FAfterLoadSettings; }
    void SetAfterLoadSettings(const Jorv::System::TNotifyEvent &e) { FAfterLoadSettings = e; }
    TFileEvent OnDropFile() const { return FOnDropFile; }
    void SetOnDropFile(const TFileEvent &e) { FOnDropFile = e; }
    Jorv::System::TNotifyEvent OnViewClose() const { return FOnViewClose; }
    void SetOnViewClose(const Jorv::System::TNotifyEvent &e) { FOnViewClose = e; }
    TFileEvent OnOpenRecentDatabase() const { return FOnOpenRecentDatabase; }
    void SetOnOpenRecentDatabase(const TFileEvent &e) { FOnOpenRecentDatabase = e; }
    TFileEvent OnOpenRecentSQLScript() const { return FOnOpenRecentSQLScript; }
    void SetOnOpenRecentSQLScript(const TFileEvent &e) { FOnOpenRecentSQLScript = e; }

    // --- Published methods the main view model's events call
    Q_INVOKABLE void ViewModelClose(QObject *sender);
    // The tree at least 200 pixels wide, the splitter at its edge, the focus in it.
    Q_INVOKABLE void ViewTreePanel(QObject *sender);
    // Redrawing of the tree and the pages off across a burst of changes; nested.
    Q_INVOKABLE void BeginUIUpdate(QObject *sender);
    Q_INVOKABLE void EndUIUpdate(QObject *sender);
    int UIUpdateCount() const { return FUIUpdateCount; }

    // --- Containers of the document views
    // A new empty tab of the main page control.
    Jorv::Controls::TJorvTabSheet *CreateViewContainer();
    // A new tab inside the main tab of that caption (compared without case), which
    // holds a nested page control and is made when missing.
    Jorv::Controls::TJorvTabSheet *CreateViewSubContainer(const QString &mainTitle);

    // --- The schema tree (MainViewTree.cpp)
    // Rebuilds every node from the tree model; expanded nodes stay expanded by path.
    void RefreshTree();
    void TreeViewAdapterNotify(QObject *sender, QObject *item, Jorv::System::TJorvCollectionNotification action);
    // A node's path as the window state stores it: the names from the top level down,
    // as comma text; empty for none.
    QString NodePath(QTreeWidgetItem *node) const;
    // The key list of the tree's image cache, in the order the images were added.
    QStringList TreeImageKeys() const;
    QTreeWidgetItem *FindNodeByPath(const QString &path) const;
    // The node that shows an item, and the item a node shows; null for none.
    QTreeWidgetItem *FindNodeOfItem(QObject *item) const;
    QObject *ItemOfNode(QTreeWidgetItem *node) const;

    // --- Window state (MainViewState.cpp)
    void SaveWindowState();
    void RestoreWindowState();
    // The header labels, and on resize and the first showing the status panels.
    void LayoutLabels(bool withStatusPanels);
    void ApplyUxMetrics();
    void ApplyLookAndFeel();
    // Builds and binds the theme selector (first showing).
    void CreateThemeSelector();

    // --- Progress (MainViewServices.cpp)
    void DoProgress(const QString &text, int position, int total);
    // The status timer's tick: "Ready!" once a second has passed since the last display.
    void StatusTimerTick();
    QTimer *StatusTimer() const { return FStatusTimer; }
    // The text a report shows.
    static QString ProgressText(const QString &text, int position, int total);
    // The millisecond clock of the progress display; tests set their own.
    using TTickCount = std::function<quint32()>;
    static void SetTickCountSource(TTickCount source);

    // The session ends (log-off, shut-down, SIGTERM): saves and ends the process.
    void SessionEnding();
    // What the session end does after saving; ends the process unless tests replace it.
    static void SetSessionExit(std::function<void(int)> exitProcess);
    // Edits a crash report before it is written.
    void EditCrashReport(Jorv::UI::TCrashReport &report, bool &write);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Previous is the grid that was current; null, with PreviousDestroyed, while it is
    // being destroyed.
    void SetCurrentGridFrom(Jorv::Controls::TJorvDBGridDX *previous, Jorv::Controls::TJorvDBGridDX *value,
                            bool previousDestroyed = false);
    void BuildWindow();
    void InstallServices();
    void RemoveServices();
    void BindSettings();
    void HookHostForm();
    void FormShow(QObject *sender);
    void FormResize(QObject *sender);
    void FormClose(QObject *sender, Jorv::System::TCloseAction &action);
    void FocusChanged(QWidget *old, QWidget *now);
    void TreeFocusedNodeChanged(QObject *sender, QTreeWidgetItem *previous, QTreeWidgetItem *focused);
    void PageChanged(QObject *sender);
    void PageChanging(QObject *sender, QObject *newPage, bool &allowChange);
    void TabMouseDown(QObject *sender, Jorv::Controls::TMouseButton button, Jorv::Controls::TShiftState shift,
                      int x, int y);
    void SplitterMoved(QObject *sender);
    void FilesDropped(QObject *sender, QPoint point, const QStringList &files);
    void SplashTimerTick();
    void ApplyItemLabelCaption(const QString &caption);
    void UpdateMarkedGroupBox();
    void ApplyMarkedGroupBoxColor();
    void UpdateToolbarLinks();
    void UxGuideChanged(QObject *sender, const QString &propertyName);
    Jorv::Controls::TJorvPageControl *MakePageControl(QWidget *parent);
    void ForgetObject(QObject *object);
    // The schema tree's own steps (MainViewTree.cpp).
    void ShowItemInNode(QTreeWidgetItem *node, QObject *item);
    QTreeWidgetItem *AddSubtree(QObject *item, QTreeWidgetItem *parent, int level);
    void SynchroniseNode(QTreeWidgetItem *node, QObject *item, int level);
    void DeleteNode(QTreeWidgetItem *node);
    void NodeTextChange(QObject *sender, QObject *item);
    void NodePaintNow(QObject *sender, QObject *item);
    void AnnounceSelection();
    // The selection list from the tree's selected nodes, announced after the event.
    void CollectTreeSelection();
    void AnnounceCurrentItem();

    QPointer<QWidget> FHost;
    Jorv::UI::TJorvBarManager *FBarManager = nullptr;      // Owned by the host.
    Jorv::UI::TJorvToolBar *FHeaderBar = nullptr;          // Owned by the host.
    Jorv::Controls::TJorvLabel *FDatabaseLabel = nullptr;  // Owned by the header bar.
    Jorv::Controls::TJorvLabel *FItemLabel = nullptr;
    Jorv::Controls::TJorvLabel *FFileLabel = nullptr;
    Jorv::Controls::TJorvLabel *FDriverLabel = nullptr;
    QWidget *FClientArea = nullptr;                        // Owned by the host.
    Jorv::Controls::TJorvTreeList *FTree = nullptr;        // Owned by the client area.
    Jorv::Controls::TJorvSplitter *FSplitter = nullptr;
    Jorv::Controls::TJorvPageControl *FPageControl = nullptr;
    Jorv::Controls::TJorvStatusBar *FStatusBar = nullptr;  // Owned by the host.
    Jorv::UI::TDragDrop *FDragDrop = nullptr;              // Owned by the panel.
    Jorv::UI::TJorvPopupMenu *FTreePopupMenu = nullptr;    // Owned by the host.
    Jorv::UI::TJorvPopupMenu *FLogTabPopupMenu = nullptr;
    Jorv::UI::TJorvPopupMenu *FTextPopupMenu = nullptr;
    Jorv::UI::TJorvPopupMenu *FMainDataPopupMenu = nullptr;
    Jorv::UI::TJorvPopupMenu *FDataPopupMenu = nullptr;
    Jorv::UI::TJorvPopupMenu *FSQLTabPopupMenu = nullptr;
    QTimer *FSplashTimer = nullptr;                        // Owned by the panel.
    QTimer *FStatusTimer = nullptr;
    QPointer<QComboBox> FToolbarThemeSelector;             // Owned by its bar.
    QPointer<QComboBox> FMenuThemeSelector;
    Jorv::UI::TSessionEndNotifier *FSessionEnd = nullptr;  // Owned by the panel.
    Jorv::UI::TSystemThemeWatcher *FThemeWatcher = nullptr;
    std::shared_ptr<TMainViewServices> FServices;
    std::unique_ptr<Jorv::System::TJorvObjectList<QObject>> FSelection;
    std::unique_ptr<TSchemaTreeNodes> FTreeNodes;
    std::shared_ptr<Jorv::System::IAsync> FTreeAsync; // the deferred announcements

    QPointer<QObject> FCurrentItem;
    QPointer<QObject> FTreeViewAdapter;
    QPointer<QWidget> FActiveControl;
    QPointer<Jorv::Controls::TJorvDBGridDX> FCurrentGrid;
    QPointer<Jorv::System::TDataSet> FCurrentDataSet;
    QPointer<Jorv::System::TField> FCurrentField;
    QPointer<Jorv::Controls::TJorvTabSheet> FLastPopupTab;
    QPointer<Jorv::Controls::TJorvGroupBox> FMarkedGroupBox;
    QString FFileDescription;
    QString FLookAndFeel;
    bool FToolbarShown = true;
    bool FCanCloseTabFromTab = true;
    bool FIsGridEditing = false;
    bool FDisableUI = false;
    bool FTreeLostFocus = false;
    bool FLookAndFeelApplied = false;
    bool FLookAndFeelQueued = false;
    bool FSessionEnding = false;
    bool FShown = false;
    bool FShowObjectDetails = false;
    bool FShowSystemTables = false;
    bool FShowShadowTables = false;
    bool FGroupObjectsByType = true;
    bool FGroupObjectsByAttached = false;
    int FUIUpdateCount = 0;
    quint32 FLastProgressDisplay = 0;
    Jorv::System::TNotifyEvent FAfterInitialization;
    Jorv::System::TNotifyEvent FAfterLoadSettings;
    TFileEvent FOnDropFile;
    Jorv::System::TNotifyEvent FOnViewClose;
    TFileEvent FOnOpenRecentDatabase;
    TFileEvent FOnOpenRecentSQLScript;
};

} // namespace Stelvane

