#pragma once

#include "UI/ViewFactoryVcl.h"

namespace Stelvane {

// Builds the design page's panel in the page's container, places the table, view and
// virtual-table designer views in it through their own factories, and binds the page
// to the open-database list and the main view model.
class TStelvaneDesignViewFactory : public Jorv::UI::TViewFactoryVcl
{
public:
    const QMetaObject *ViewModelClass() const override;
    void BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *mainViewModel,
                             QObject *view) const override;
};

} // namespace Stelvane
