#pragma once

#include "UI/ViewFactory.h"

namespace Jorv::UI {

// The factories whose views live in a window of their own: the container is a new
// TViewForm. A splash view model's form has no owner; every other form becomes the
// application's main window when it is the first made this way. Forms of view models
// other than the main one have no minimise button. Every form keeps its placement
// under the view model's class name.
class TViewFactoryVcl : public TViewFactory
{
public:
    QObject *CreateViewContainer(TViewModel *viewModel) const override;
};

} // namespace Jorv::UI
