#pragma once

#include "UI/ViewFactoryVcl.h"

namespace Stelvane {

// Builds the database page's view and hands the main window's fourteen maintenance
// commands to the page's view model, whichever control starts them; the view model's
// state enables the main view model's actions, so bars, menus and buttons follow
// together.
class TStelvaneDbPropertiesViewFactory : public Jorv::UI::TViewFactoryVcl
{
public:
    const QMetaObject *ViewModelClass() const override;
    void BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *mainViewModel,
                             QObject *view) const override;
};

} // namespace Stelvane
