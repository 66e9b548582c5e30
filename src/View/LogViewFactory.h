#pragma once

#include "UI/ViewFactoryVcl.h"

namespace Stelvane {

// Builds the log page's view and binds it to the log's view model and the settings'
// cell hints.
class TStelvaneLogViewFactory : public Jorv::UI::TViewFactoryVcl
{
public:
    const QMetaObject *ViewModelClass() const override;
    void BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *mainViewModel,
                             QObject *view) const override;
};

} // namespace Stelvane
