#pragma once

// The database page's view: five tabs with the schemas and their pragmas, the
// connection's pragmas and the routines, each in read-only grids, and a bottom row of
// buttons for the page's commands, which wraps into more rows on a narrow page. It
// knows nothing of the model; the page's factory binds both by names.

#include "Controls/Button.h"
#include "Controls/UI/ViewPanelVcl.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Method.h"

#include <QList>
#include <QPoint>

class QAction;
class QKeyEvent;
class QMenu;

namespace Jorv::Controls {
class TJorvDBGrid;
class TJorvGroupBox;
class TJorvPageControl;
class TJorvPanel;
class TJorvSplitter;
class TJorvTabSheet;
} // namespace Jorv::Controls

namespace Stelvane {

// Where the bottom row's buttons go, from the panel's client width, the spacings H and
// V, the button height and the widths of the visible maintenance buttons (in the order
// Refresh, Check, Vacuum, Reindex, Repair, Backup) and of Apply and Cancel.
struct TDbPropertiesButtonLayout
{
    // Indexes into the widths, one list per row of maintenance buttons.
    QList<QList<int>> Rows;
    // Apply and Cancel share the first row; else they have a row of their own above.
    bool ApplyCancelShareFirstRow = true;
    int PanelHeight = 0;
    QPoint Apply;
    QPoint Cancel;
    // The top left of each maintenance button.
    QList<QPoint> Positions;
};

TDbPropertiesButtonLayout ArrangeDbPropertiesButtons(int clientWidth, int h, int v, int buttonHeight,
                                                     const QList<int> &widths, int applyWidth, int cancelWidth);

class TStelvaneDbPropertiesView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TDataSource *DbDataSource READ DbDataSource)
    Q_PROPERTY(Jorv::System::TDataSource *DbPropertiesDataSource READ DbPropertiesDataSource)
    Q_PROPERTY(Jorv::System::TDataSource *LibPropertiesDataSource READ LibPropertiesDataSource)
    Q_PROPERTY(Jorv::System::TDataSource *FunctionsDataSource READ FunctionsDataSource)
    Q_PROPERTY(Jorv::System::TDataSource *CollationsDataSource READ CollationsDataSource)
    Q_PROPERTY(Jorv::System::TDataSource *ModulesDataSource READ ModulesDataSource)
    Q_PROPERTY(Jorv::Controls::TJorvButton *IntegrityCheckButton READ IntegrityCheckButton)
    Q_PROPERTY(Jorv::Controls::TJorvButton *VacuumButton READ VacuumButton)
    Q_PROPERTY(QAction *VacuumIntoItem READ VacuumIntoItem)
    Q_PROPERTY(Jorv::Controls::TJorvButton *ReindexButton READ ReindexButton)
    Q_PROPERTY(Jorv::Controls::TJorvButton *RepairButton READ RepairButton)
    Q_PROPERTY(QAction *RecoverItem READ RecoverItem)
    Q_PROPERTY(Jorv::Controls::TJorvButton *BackupButton READ BackupButton)
    Q_PROPERTY(Jorv::Controls::TJorvButton *RefreshButton READ RefreshButton)
    Q_PROPERTY(Jorv::Controls::TJorvButton *ApplyButton READ ApplyButton)
    Q_PROPERTY(Jorv::Controls::TJorvButton *CancelButton READ CancelButton)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnEditDbProperties READ OnEditDbProperties WRITE SetOnEditDbProperties)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnEditLibProperties READ OnEditLibProperties WRITE SetOnEditLibProperties)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnRoutinePageActivated READ OnRoutinePageActivated WRITE
                   SetOnRoutinePageActivated)

public:
    Q_INVOKABLE explicit TStelvaneDbPropertiesView(QWidget *owner);
    ~TStelvaneDbPropertiesView() override;

    Jorv::System::TDataSource *DbDataSource() const { return FDbDataSource; }
    Jorv::System::TDataSource *DbPropertiesDataSource() const { return FDbPropertiesDataSource; }
    Jorv::System::TDataSource *LibPropertiesDataSource() const { return FLibPropertiesDataSource; }
    Jorv::System::TDataSource *FunctionsDataSource() const { return FFunctionsDataSource; }
    Jorv::System::TDataSource *CollationsDataSource() const { return FCollationsDataSource; }
    Jorv::System::TDataSource *ModulesDataSource() const { return FModulesDataSource; }
    Jorv::Controls::TJorvButton *IntegrityCheckButton() const { return FIntegrityCheckButton; }
    Jorv::Controls::TJorvButton *VacuumButton() const { return FVacuumButton; }
    QAction *VacuumIntoItem() const { return FVacuumIntoItem; }
    Jorv::Controls::TJorvButton *ReindexButton() const { return FReindexButton; }
    Jorv::Controls::TJorvButton *RepairButton() const { return FRepairButton; }
    QAction *RecoverItem() const { return FRecoverItem; }
    Jorv::Controls::TJorvButton *BackupButton() const { return FBackupButton; }
    Jorv::Controls::TJorvButton *RefreshButton() const { return FRefreshButton; }
    Jorv::Controls::TJorvButton *ApplyButton() const { return FApplyButton; }
    Jorv::Controls::TJorvButton *CancelButton() const { return FCancelButton; }
    Jorv::System::TNotifyEvent OnEditDbProperties() const { return FOnEditDbProperties; }
    void SetOnEditDbProperties(const Jorv::System::TNotifyEvent &event) { FOnEditDbProperties = event; }
    Jorv::System::TNotifyEvent OnEditLibProperties() const { return FOnEditLibProperties; }
    void SetOnEditLibProperties(const Jorv::System::TNotifyEvent &event) { FOnEditLibProperties = event; }
    Jorv::System::TNotifyEvent OnRoutinePageActivated() const { return FOnRoutinePageActivated; }
    void SetOnRoutinePageActivated(const Jorv::System::TNotifyEvent &event) { FOnRoutinePageActivated = event; }

    // The buttons' captions, hints and images once their actions are attached.
    void UpdateButtonAppearance();
    // Raises OnRoutinePageActivated when a routine tab is the active one.
    void NotifyActivePage();
    // The page control, for the window's own checks.
    Jorv::Controls::TJorvPageControl *PageControl() const { return FPageControl; }
    Jorv::Controls::TJorvDBGrid *FunctionsGrid() const { return FFunctionsGrid; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void CreateControls();
    void SetCaptions();
    void ApplyMetrics();
    void ArrangeButtons();
    void RestoreActivePage();
    void SaveActivePage();
    void PageChanged(QObject *sender);
    void GroupBoxClick(QObject *sender);
    void DbPropertiesDblClick(QObject *sender);
    void LibPropertiesDblClick(QObject *sender);
    void DbPropertiesKeyDown(QObject *sender, QKeyEvent *event);
    void LibPropertiesKeyDown(QObject *sender, QKeyEvent *event);
    Jorv::Controls::TJorvDBGrid *NewGrid(QWidget *parent, const char *name, Jorv::System::TDataSource *source,
                                         int stretchColumn);
    Jorv::Controls::TJorvButton *NewButton(const char *name, const QString &caption);
    QMenu *NewSplitMenu(Jorv::Controls::TJorvButton *button, const char *itemName, const QString &caption,
                        QAction *&item);

    Jorv::Controls::TJorvPanel *FMainPanel = nullptr;             // All owned, as children.
    Jorv::Controls::TJorvPageControl *FPageControl = nullptr;
    Jorv::Controls::TJorvTabSheet *FDatabasesTab = nullptr;
    Jorv::Controls::TJorvTabSheet *FConnectionTab = nullptr;
    Jorv::Controls::TJorvTabSheet *FFunctionsTab = nullptr;
    Jorv::Controls::TJorvTabSheet *FCollationsTab = nullptr;
    Jorv::Controls::TJorvTabSheet *FModulesTab = nullptr;
    Jorv::Controls::TJorvDBGrid *FFunctionsGrid = nullptr;
    Jorv::System::TDataSource *FFunctionsDataSource = nullptr;
    Jorv::Controls::TJorvDBGrid *FCollationsGrid = nullptr;
    Jorv::System::TDataSource *FCollationsDataSource = nullptr;
    Jorv::Controls::TJorvDBGrid *FModulesGrid = nullptr;
    Jorv::System::TDataSource *FModulesDataSource = nullptr;
    Jorv::Controls::TJorvDBGrid *FDbGrid = nullptr;
    Jorv::System::TDataSource *FDbDataSource = nullptr;
    Jorv::Controls::TJorvSplitter *FHorzSplitter = nullptr;
    Jorv::Controls::TJorvGroupBox *FDbPropertiesGroupBox = nullptr;
    Jorv::Controls::TJorvDBGrid *FDbPropertiesGrid = nullptr;
    Jorv::System::TDataSource *FDbPropertiesDataSource = nullptr;
    Jorv::Controls::TJorvGroupBox *FLibPropertiesGroupBox = nullptr;
    Jorv::Controls::TJorvDBGrid *FLibPropertiesGrid = nullptr;
    Jorv::System::TDataSource *FLibPropertiesDataSource = nullptr;
    Jorv::Controls::TJorvPanel *FBottomPanel = nullptr;
    Jorv::Controls::TJorvButton *FIntegrityCheckButton = nullptr;
    Jorv::Controls::TJorvButton *FVacuumButton = nullptr;
    QMenu *FVacuumMenu = nullptr;
    QAction *FVacuumIntoItem = nullptr; // Owned by its menu.
    Jorv::Controls::TJorvButton *FReindexButton = nullptr;
    Jorv::Controls::TJorvButton *FRepairButton = nullptr;
    QMenu *FRepairMenu = nullptr;
    QAction *FRecoverItem = nullptr; // Owned by its menu.
    Jorv::Controls::TJorvButton *FBackupButton = nullptr;
    Jorv::Controls::TJorvButton *FRefreshButton = nullptr;
    Jorv::Controls::TJorvButton *FApplyButton = nullptr;
    Jorv::Controls::TJorvButton *FCancelButton = nullptr;
    Jorv::System::TNotifyEvent FOnEditLibProperties;
    Jorv::System::TNotifyEvent FOnEditDbProperties;
    Jorv::System::TNotifyEvent FOnRoutinePageActivated;
};

} // namespace Stelvane
