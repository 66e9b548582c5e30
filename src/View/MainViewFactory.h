#pragma once

#include "System/CollectionsCommon.h"
#include "UI/ViewFactoryVcl.h"
#include "View/MainView.h"

#include <QPointer>

namespace Jorv::System {
class TJorvObjectListBase;
}

namespace Stelvane {

// The main window: its panel on the form the base makes, bound to the main view model
// through one table of bindings, which is the contract between the two.
class TStelvaneMainViewFactory : public Jorv::UI::TViewFactoryVcl
{
public:
    const QMetaObject *ViewModelClass() const override;
    void BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *mainViewModel,
                             QObject *view) const override;
};

// Gives every page view model of the main view model its tab: the SQL pages a sub-tab of
// the main tab "SQL", the others a tab of their own; a page that leaves the list takes
// its tab with it. One for the process.
class TViewModelEvents : public QObject
{
    Q_OBJECT

public:
    static TViewModelEvents &Instance();

    TStelvaneMainViewPanel *MainPanel() const { return FMainPanel; }
    void SetMainPanel(TStelvaneMainViewPanel *panel) { FMainPanel = panel; }

    // Makes the page's container and lets the page's factory build its view in it.
    void CreateViewForViewModel(Jorv::UI::TViewModel *viewModel);
    void ViewModelsNotify(Jorv::System::TJorvObjectListBase *sender, QObject *item,
                          Jorv::System::TJorvCollectionNotification action);

private:
    QPointer<TStelvaneMainViewPanel> FMainPanel;
};

// Registers the factory with the view-factory registry; later calls do nothing.
void RegisterMainViewFactory();

} // namespace Stelvane
