#pragma once

// The database page's view: the properties of the database and of the SQLite library,
// the routines, and the maintenance buttons. A thin form that binds everything the
// database page's factory binds; the page's own work replaces what is missing.

#include "Controls/Button.h"
#include "Controls/UI/ViewPanelVcl.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Method.h"

class QAction;

namespace Jorv::Controls {
class TJorvDBGridDX;
class TJorvPageControl;
} // namespace Jorv::Controls

namespace Stelvane {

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

    Jorv::System::TDataSource *DbDataSource() const { return FDataSources[0]; }
    Jorv::System::TDataSource *DbPropertiesDataSource() const { return FDataSources[1]; }
    Jorv::System::TDataSource *LibPropertiesDataSource() const { return FDataSources[2]; }
    Jorv::System::TDataSource *FunctionsDataSource() const { return FDataSources[3]; }
    Jorv::System::TDataSource *CollationsDataSource() const { return FDataSources[4]; }
    Jorv::System::TDataSource *ModulesDataSource() const { return FDataSources[5]; }
    Jorv::Controls::TJorvButton *IntegrityCheckButton() const { return FIntegrityCheckButton; }
    Jorv::Controls::TJorvButton *VacuumButton() const { return FVacuumButton; }
    QAction *VacuumIntoItem() const { return FVacuumIntoItem; }
    Jorv::Controls::TJorvButton *ReindexButton() const { return FReindexButton; }
    Jorv::Controls::TJorvButton *RefreshButton() const { return FRefreshButton; }
    Jorv::Controls::TJorvButton *ApplyButton() const { return FApplyButton; }
    Jorv::Controls::TJorvButton *CancelButton() const { return FCancelButton; }
    Jorv::System::TNotifyEvent OnEditDbProperties() const { return FOnEditDbProperties; }
    void SetOnEditDbProperties(const Jorv::System::TNotifyEvent &event) { FOnEditDbProperties = event; }
    Jorv::System::TNotifyEvent OnEditLibProperties() const { return FOnEditLibProperties; }
    void SetOnEditLibProperties(const Jorv::System::TNotifyEvent &event) { FOnEditLibProperties = event; }
    Jorv::System::TNotifyEvent OnRoutinePageActivated() const { return FOnRoutinePageActivated; }
    void SetOnRoutinePageActivated(const Jorv::System::TNotifyEvent &event) { FOnRoutinePageActivated = event; }

    // The buttons' look after their actions were assigned.
    void UpdateButtonAppearance();
    // Tells the view model which page shows (the routines page asks for its rows).
    void NotifyActivePage();

private:
    void PageChanged(QObject *sender);
    void DbPropertiesDblClick(QObject *sender);
    void LibPropertiesDblClick(QObject *sender);

    Jorv::System::TDataSource *FDataSources[6];        // Owned, as children.
    Jorv::Controls::TJorvPageControl *FPageControl;   // Owned, as a child.
    Jorv::Controls::TJorvButton *FIntegrityCheckButton; // Owned, as a child.
    Jorv::Controls::TJorvButton *FVacuumButton;       // Owned, as a child.
    QAction *FVacuumIntoItem;                         // Owned by the vacuum button's menu.
    Jorv::Controls::TJorvButton *FReindexButton;      // Owned, as a child.
    Jorv::Controls::TJorvButton *FRefreshButton;      // Owned, as a child.
    Jorv::Controls::TJorvButton *FApplyButton;        // Owned, as a child.
    Jorv::Controls::TJorvButton *FCancelButton;       // Owned, as a child.
    int FRoutinesPage = -1;
    Jorv::System::TNotifyEvent FOnEditDbProperties;
    Jorv::System::TNotifyEvent FOnEditLibProperties;
    Jorv::System::TNotifyEvent FOnRoutinePageActivated;
};

} // namespace Stelvane
