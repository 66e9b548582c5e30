#pragma once

#include "UI/ViewFactoryVcl.h"

namespace Stelvane {

// Builds the about card in its own frameless form and binds it to its view model.
class TStelvaneHelpAboutViewFactory : public Jorv::UI::TViewFactoryVcl
{
public:
    const QMetaObject *ViewModelClass() const override;
    void BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *mainViewModel,
                             QObject *view) const override;
};

} // namespace Stelvane

namespace Stelvane {

// Registers the factory with the view-factory registry; later calls do nothing.
void RegisterHelpAboutViewFactory();

} // namespace Stelvane

class QWidget;

namespace Stelvane {

// The about card as the splash window: its form, hidden, with the texts copied in; its
// view model is freed at once. The caller owns the form.
QWidget *MakeSplashForm();

} // namespace Stelvane
