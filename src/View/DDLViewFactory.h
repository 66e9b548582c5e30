#pragma once

#include "UI/ViewFactoryVcl.h"

namespace Stelvane {

// Builds the DDL page's view in the page's container and binds it, the page's view
// model, the main view model, the open-database list and the settings by name.
class TStelvaneDDLViewFactory : public Jorv::UI::TViewFactoryVcl
{
public:
    const QMetaObject *ViewModelClass() const override;
    void BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *mainViewModel,
                             QObject *view) const override;
};

} // namespace Stelvane
