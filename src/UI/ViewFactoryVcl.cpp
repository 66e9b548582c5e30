#include "UI/ViewFactoryVcl.h"

#include "System/Platform/ClassRegistry.h"
#include "UI/ViewFormVcl.h"
#include "UI/ViewModel.h"

#include <QPointer>

namespace Jorv::UI {

// The application's first form made through the factories is its main window; Qt has
// no "main form" of its own, so the factory remembers it. A form that is gone leaves
// the place for the next.
namespace {

QPointer<TViewForm> &applicationMainViewForm()
{
    static QPointer<TViewForm> form;
    return form;
}

} // namespace

QObject *TViewFactoryVcl::CreateViewContainer(TViewModel *viewModel) const
{
    auto *form = new TViewForm;
    if (!viewModel->IsSplashScreen()) {
        QPointer<TViewForm> &mainForm = applicationMainViewForm();
        if (!mainForm && viewModel->IsMainViewModel()) {
            mainForm = form;
            form->MakeMainWindow();
        }
    }
    if (!viewModel->IsMainViewModel()) {
        form->setWindowFlags((form->windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint)
                             & ~Qt::WindowMinimizeButtonHint);
    }
    form->setObjectName(System::ClassName(viewModel));
    form->SetPersistPlacement(true);
    return form;
}

} // namespace Jorv::UI
