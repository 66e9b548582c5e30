/*
 * Joins a database page's view model to a newly built view and to the main window. Data sets flow
 * from the view model into the view's data sources, while edit, tab and button events flow back to
 * view model methods. Commands that exist as main window actions are tied through a table of
 * action and method names, and the enabled state of some of them comes from view model properties.
 * Nearly every link is made by name in a string, so a renamed property, event or method must be
 * changed here too; the compiler won't notice.
 */
#include "View/DbPropertiesViewFactory.h"

#include "Common/DbPropertiesViewModel.h"
#include "Common/MainViewModel.h"
#include "System/Platform/Exception.h"
#include "UI/Actions.h"
#include "UI/DX.h"
#include "View/DbMaintenanceWindows.h"
#include "View/DbPropertiesView.h"
#include "View/MemoView.h"
#include "View/PageViewTools.h"

#include <QAction>

namespace Stelvane {

using namespace PageViewTools;

namespace {

// Pairs an action's name, looked up with MainFormAction, with the view model method that its
// OnExecute is bound to.
struct TMaintenanceCommand
{
    const char *Action;
    const char *Method;
};

// The two names need not match: acReindexAllTables runs Reindex. Backup, Repair and Recover have
// no row, since their controls are connected directly in BindViewModelToView.
constexpr TMaintenanceCommand maintenanceCommands[] = {
    {"acIntegrityCheck", "IntegrityCheck"},
    {"acVacuum", "Vacuum"},
    {"acVacuumInto", "VacuumInto"},
    {"acReindexAllTables", "Reindex"},
    {"acAnalyze", "Analyze"},
    {"acOptimize", "Optimize"},
    {"acIncrementalVacuum", "IncrementalVacuum"},
    {"acCheckpointPassive", "CheckpointPassive"},
    {"acCheckpointFull", "CheckpointFull"},
    {"acCheckpointRestart", "CheckpointRestart"},
    {"acCheckpointTruncate", "CheckpointTruncate"},
    {"acDatabaseRefresh", "Refresh"},
    {"acApplyDbProperties", "Apply"},
    {"acCancelDbProperties", "Cancel"},
};

// The main view model's action items, so that every control of an action follows.
void bindEnabled(QObject *source, const char *property, Jorv::UI::TViewModel *main,
                 std::initializer_list<const char *> actions)
{
    // One property can drive several actions, as Modified does for Apply and Cancel. An action
    // that isn't found is skipped and the rest are still bound.
    for (const char *name : actions)
        if (Jorv::UI::TJorvAction *action = MainViewModelAction(main, QString::fromLatin1(name)))
            BindProperty(source, property, action, "Enabled");
}

// The program's prompts, with the text editor as the viewer of read-only values.
class TDbPropertiesViewPrompts : public DbPropertiesPage::TDbPropertiesPrompts
{
public:
    void ViewText(const QString &caption, const QString &text) override { TfrmMemoView::ViewText(caption, text); }
};

} // namespace

const QMetaObject *TStelvaneDbPropertiesViewFactory::ViewModelClass() const
{
    // Must stay the class that BindViewModelToView casts to, which throws for any other.
    return &TStelvaneDbPropertiesViewModel::staticMetaObject;
}

void TStelvaneDbPropertiesViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                           Jorv::UI::TViewModel *mainViewModel, QObject *view) const
{
    auto *vm = qobject_cast<TStelvaneDbPropertiesViewModel *>(viewModel);
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    auto *container = qobject_cast<QWidget *>(view);
    // A null main view model is accepted, but one of another class is not. The check comes before
    // the first binding, so a failure leaves nothing half connected.
    if (!vm || !container || (mainViewModel && !main))
        throw Jorv::System::EInvalidCast(QStringLiteral("Invalid class typecast"));
    QObject *list = main ? main->MetadataList() : nullptr;
    vm->SetPrompts(std::make_unique<TDbPropertiesViewPrompts>());
    vm->SetMaintenanceDialogs(std::make_unique<TDbMaintenanceWindows>());
    if (main)
        vm->SetDatabaseCommands(&main->DatabaseCommands());

    BindProperty(vm, "Title", container, "Caption");                                   // 1
    auto *dbView = new TStelvaneDbPropertiesView(container);                           // 2
    // Selected is bound both ways: from the view to the view model with OnSelectedChange as the
    // notifying event, then back again.
    BindProperty(dbView, "Selected", vm, "Selected", "OnSelectedChange");              // 3
    BindProperty(vm, "Selected", dbView, "Selected");                                  // 4
    BindEvent(dbView, "OnEditDbProperties", vm, "EditDbProperties");                   // 5
    BindEvent(dbView, "OnEditLibProperties", vm, "EditLibProperties");                 // 6
    BindProperty(vm, "DbDataSet", dbView->DbDataSource(), "DataSet");                  // 7-12
    BindProperty(vm, "DbPropertiesDataSet", dbView->DbPropertiesDataSource(), "DataSet");
    BindProperty(vm, "LibPropertiesDataSet", dbView->LibPropertiesDataSource(), "DataSet");
    BindProperty(vm, "FunctionsDataSet", dbView->FunctionsDataSource(), "DataSet");
    BindProperty(vm, "CollationsDataSet", dbView->CollationsDataSource(), "DataSet");
    BindProperty(vm, "ModulesDataSet", dbView->ModulesDataSource(), "DataSet");
    BindEvent(dbView, "OnRoutinePageActivated", vm, "RefreshRoutines");                // 13
    BindProperty(list, "CurrentMetadata", vm, "Metadata");                             // 14
    BindEvent(list, "OnChange", vm, "MetadataChange");                                 // 15
    AssignAction(dbView->IntegrityCheckButton(), QStringLiteral("acIntegrityCheck"));  // 16
    AssignAction(dbView->VacuumButton(), QStringLiteral("acVacuum"));
    AssignAction(dbView->VacuumIntoItem(), QStringLiteral("acVacuumInto"));
    AssignAction(dbView->ReindexButton(), QStringLiteral("acReindexAllTables"));
    AssignAction(dbView->RefreshButton(), QStringLiteral("acDatabaseRefresh"));
    AssignAction(dbView->ApplyButton(), QStringLiteral("acApplyDbProperties"));
    AssignAction(dbView->CancelButton(), QStringLiteral("acCancelDbProperties"));
    // These two clicks go straight to the view model, unlike the buttons above, which work through
    // an action.
    BindEvent(dbView->BackupButton(), "OnClick", vm, "Backup");
    BindEvent(dbView->RepairButton(), "OnClick", vm, "Repair");
    // With vm as the context object, Qt drops the connection when vm is destroyed, so the captured
    // pointer isn't used after that.
    QObject::connect(dbView->RecoverItem(), &QAction::triggered, vm, [vm] { vm->Recover(nullptr); });
    // Has to follow the AssignAction calls, because the buttons' look is taken once their actions
    // are attached.
    dbView->UpdateButtonAppearance();                                                  // 17
    // Has to follow the binding of OnRoutinePageActivated: if a routine tab is already active, the
    // event raised here reaches RefreshRoutines.
    dbView->NotifyActivePage();
    bindEnabled(vm, "Modified", main, {"acApplyDbProperties", "acCancelDbProperties"}); // 18
    bindEnabled(vm, "CanIncrementalVacuum", main, {"acIncrementalVacuum"});            // 19
    bindEnabled(vm, "CanCheckpoint", main,
                {"acCheckpointPassive", "acCheckpointFull", "acCheckpointRestart", "acCheckpointTruncate"}); // 20
    // The buttons given an action above get their command here, by the same action name:
    // acDatabaseRefresh leads to Refresh.
    for (const TMaintenanceCommand &command : maintenanceCommands)                     // 21
        if (Jorv::UI::TJorvBarAction *action = MainFormAction(QString::fromLatin1(command.Action)))
            BindEvent(action, "OnExecute", vm, command.Method);
    BindEvent(list, "AfterExecute", vm, "AfterExecuteSQL");                            // 22
}

} // namespace Stelvane
