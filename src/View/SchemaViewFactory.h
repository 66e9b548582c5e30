#pragma once

#include "UI/ViewFactoryVcl.h"

namespace Stelvane {

// Builds the schema page's view and binds it to the page's view model, the settings'
// editor font and the open-database list.
class TStelvaneSchemaViewFactory : public Jorv::UI::TViewFactoryVcl
{
public:
    const QMetaObject *ViewModelClass() const override;
    void BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *mainViewModel,
                             QObject *view) const override;
};

} // namespace Stelvane
