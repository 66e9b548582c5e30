/*
 * Connects the about card to its view model and offers the card as a splash window. Creation goes
 * through the registry: the registered factory is found by its view model class, then builds the
 * card inside the form and binds the two.
 */
#include "View/HelpAboutViewFactory.h"

#include "Binding/Action.h"
#include "Binding/Properties.h"
#include "Common/HelpAboutViewModel.h"
#include "View/HelpAboutView.h"

namespace Stelvane {

using Jorv::Binding::ActionBinding;
using Jorv::Binding::PropertyBinding;

const QMetaObject *TStelvaneHelpAboutViewFactory::ViewModelClass() const
{
    return &TStelvaneHelpAboutViewModel::staticMetaObject;
}

void TStelvaneHelpAboutViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                        Jorv::UI::TViewModel *, QObject *view) const
{
    auto *form = qobject_cast<QWidget *>(view);
    // The form is the card's parent and frees it. The card must exist before the bindings that
    // name it.
    auto *aboutView = new TStelvaneHelpAboutView(form);
    // Selected is bound both ways, while title and version go only from the view model to the
    // card.
    PropertyBinding().Add(aboutView, QStringLiteral("Selected"), viewModel, QStringLiteral("Selected"),
                          QStringLiteral("OnSelectedChange"));
    PropertyBinding().Add(viewModel, QStringLiteral("Selected"), aboutView, QStringLiteral("Selected"));
    PropertyBinding().Add(viewModel, QStringLiteral("Title"), aboutView, QStringLiteral("Title"));
    PropertyBinding().Add(viewModel, QStringLiteral("Version"), aboutView, QStringLiteral("Version"));
    ActionBinding().Add(viewModel, QStringLiteral("OnExecute"), view, QStringLiteral("Execute"));
    // Closing the form reaches the view model through the card: form, ViewClose, OnClose, then
    // this binding.
    ActionBinding().Add(aboutView, QStringLiteral("OnClose"), viewModel, QStringLiteral("ViewClose"));
}

} // namespace Stelvane

namespace Stelvane {

void RegisterHelpAboutViewFactory()
{
    // A local static is initialised once, even with several threads calling.
    static const bool registered = [] {
        Jorv::UI::TViewFactory::RegisterViewFactoryClass<TStelvaneHelpAboutViewFactory>();
        return true;
    }();
    (void)registered;
}

} // namespace Stelvane

namespace Stelvane {

QWidget *MakeSplashForm()
{
    RegisterHelpAboutViewFactory();
    Jorv::UI::TViewModel *viewModel = nullptr;
    QObject *container = nullptr;
    Jorv::UI::CreateViewModelAndView(&TStelvaneHelpAboutViewModel::staticMetaObject, viewModel, container);
    delete viewModel;
    auto *form = qobject_cast<QWidget *>(container);
    // Adds to the present flags, which keeps the frameless ones the card set.
    if (form)
        form->setWindowFlags(form->windowFlags() | Qt::WindowStaysOnTopHint);
    return form;
}

} // namespace Stelvane
