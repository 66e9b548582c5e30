#pragma once

#include "UI/ViewFactoryVcl.h"

namespace Stelvane {

// Builds the query builder page's view in the page's container and binds it, the
// page's view model, the main view model, the open-database list and the settings.
class TStelvaneQueryBuilderViewFactory : public Jorv::UI::TViewFactoryVcl
{
public:
    const QMetaObject *ViewModelClass() const override;
    void BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *mainViewModel,
                             QObject *view) const override;
};

} // namespace Stelvane
