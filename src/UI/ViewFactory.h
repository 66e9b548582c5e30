#pragma once

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace Jorv::UI {

class TViewModel;

// Builds and wires the view of one view-model class. Each page or window has a
// factory; all of them are registered before the program's main sequence starts.
class TViewFactory
{
public:
    virtual ~TViewFactory();

    // The view-model class this factory serves, exactly (not its descendants).
    virtual const QMetaObject *ViewModelClass() const = 0;
    // A new view for the view model; whoever the factory gives it to owns it.
    virtual QObject *CreateViewContainer(TViewModel *viewModel) const = 0;
    // Connects view and view model. MainViewModel is null while the main view model
    // has not been initialised yet.
    virtual void BindViewModelToView(TViewModel *viewModel, TViewModel *mainViewModel,
                                     QObject *view) const = 0;

    // Factories are never unregistered. A second factory for the same view-model class
    // is an error.
    static void RegisterViewFactoryClass(std::unique_ptr<TViewFactory> factory);
    template <class Factory>
    static void RegisterViewFactoryClass()
    {
        RegisterViewFactoryClass(std::make_unique<Factory>());
    }

    // The first registered factory for exactly this class, or null.
    static const TViewFactory *GetViewFactoryClass(const QMetaObject *viewModelClass);

    // Creates the view through the view model's factory and initialises it. View
    // receives the new view before it is initialised, so the caller holds it even when
    // binding fails.
    static void CreateView(TViewModel *viewModel, QObject *&view);
    // Records the view in the view model, settles the main view model and binds.
    static void InitializeView(TViewModel *viewModel, QObject *view);

    // The first main view model that was initialised and is still alive, or null.
    static TViewModel *MainViewModel();
};

// Creates a view model of the class (a TViewModel class with a constructor taking
// nothing or only an owner) and its view; the caller owns the view model. On failure
// nothing is handed back: what was made and is owned by nobody else is freed.
void CreateViewModelAndView(const QMetaObject *viewModelClass, TViewModel *&viewModel,
                            QObject *&view);

} // namespace Jorv::UI
