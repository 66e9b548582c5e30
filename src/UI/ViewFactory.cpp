#include "UI/ViewFactory.h"

#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"
#include "UI/ViewModel.h"

#include <QPointer>

#include <vector>
#include <QCoreApplication>

namespace Jorv::UI {

// The registry holds one factory object per view-model class, in registration order;
// lookups match the view model's class exactly, so a derived view model needs a
// factory of its own.
//
// The main view model is held through a guarded pointer: once it is destroyed, later
// bindings receive null rather than a dangling reference, and the next main view model
// initialised takes its place.

namespace {

std::vector<std::unique_ptr<TViewFactory>> &viewFactoryRegistry()
{
    static std::vector<std::unique_ptr<TViewFactory>> factories;
    return factories;
}

QPointer<TViewModel> &mainViewModelSlot()
{
    static QPointer<TViewModel> mainViewModel;
    return mainViewModel;
}

const TViewFactory &viewFactoryOf(const TViewModel *viewModel)
{
    const TViewFactory *factory = TViewFactory::GetViewFactoryClass(viewModel->metaObject());
    if (!factory) {
        throw System::Exception(QCoreApplication::translate("Stelvane", "View factory class not found for ")
                                + System::ClassName(viewModel));
    }
    return *factory;
}

} // namespace

TViewFactory::~TViewFactory() = default;

void TViewFactory::RegisterViewFactoryClass(std::unique_ptr<TViewFactory> factory)
{
    const QMetaObject *viewModelClass = factory->ViewModelClass();
    if (GetViewFactoryClass(viewModelClass)) {
        throw System::Exception(QCoreApplication::translate("Stelvane", "View factory already registered for ")
                                + System::ClassName(viewModelClass));
    }
    viewFactoryRegistry().push_back(std::move(factory));
}

const TViewFactory *TViewFactory::GetViewFactoryClass(const QMetaObject *viewModelClass)
{
    for (const auto &factory : viewFactoryRegistry()) {
        if (factory->ViewModelClass() == viewModelClass)
            return factory.get();
    }
    return nullptr;
}

void TViewFactory::CreateView(TViewModel *viewModel, QObject *&view)
{
    view = viewFactoryOf(viewModel).CreateViewContainer(viewModel);
    InitializeView(viewModel, view);
}

void TViewFactory::InitializeView(TViewModel *viewModel, QObject *view)
{
    viewModel->SetViewContainer(view);
    const TViewFactory &factory = viewFactoryOf(viewModel);
    QPointer<TViewModel> &mainViewModel = mainViewModelSlot();
    if (!mainViewModel && viewModel->IsMainViewModel())
        mainViewModel = viewModel;
    factory.BindViewModelToView(viewModel, mainViewModel, view);
}

TViewModel *TViewFactory::MainViewModel()
{
    return mainViewModelSlot();
}

void CreateViewModelAndView(const QMetaObject *viewModelClass, TViewModel *&viewModel,
                            QObject *&view)
{
    viewModel = nullptr;
    view = nullptr;
    QObject *created = System::CreateInstance(viewModelClass);
    auto *newViewModel = qobject_cast<TViewModel *>(created);
    if (!newViewModel) {
        const QString className = System::ClassName(created);
        delete created;
        throw System::EInvalidCast(className + QCoreApplication::translate("Stelvane", " is not a view model class"));
    }
    QObject *newView = nullptr;
    try {
        TViewFactory::CreateView(newViewModel, newView);
    } catch (...) {
        const QPointer<QObject> orphan = newView;
        delete newViewModel; // Takes a view that it parents with it.
        if (orphan && !orphan->parent())
            delete orphan.data();
        throw;
    }
    viewModel = newViewModel;
    view = newView;
}

} // namespace Jorv::UI
