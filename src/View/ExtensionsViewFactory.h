#pragma once

#include "UI/ViewFactoryVcl.h"

namespace Stelvane {

// Builds the extensions page's view and binds its grids and popup menu to the page's
// view model and the main view model.
class TStelvaneExtensionsViewFactory : public Jorv::UI::TViewFactoryVcl
{
public:
    const QMetaObject *ViewModelClass() const override;
    void BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *mainViewModel,
                             QObject *view) const override;
};

} // namespace Stelvane
