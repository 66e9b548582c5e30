/*
 * Ties a view model of the extensions page to a new extensions view placed in the given container,
 * and joins the page to the main view model where there is one. The binding method first checks
 * the classes of its arguments, then creates the view, because the later bindings need its data
 * sources and popup menu.
 */
#include "View/ExtensionsViewFactory.h"

#include "Common/ExtensionsViewModel.h"
#include "Common/MainViewModel.h"
#include "System/Platform/Exception.h"
#include "UI/DX.h"
#include "View/ExtensionsView.h"
#include "View/PageViewTools.h"

namespace Stelvane {

using namespace PageViewTools;

const QMetaObject *TStelvaneExtensionsViewFactory::ViewModelClass() const
{
    return &TStelvaneExtensionsViewModel::staticMetaObject;
}

void TStelvaneExtensionsViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                         Jorv::UI::TViewModel *mainViewModel, QObject *view) const
{
    auto *vm = qobject_cast<TStelvaneExtensionsViewModel *>(viewModel);
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    auto *container = qobject_cast<QWidget *>(view);
    // A null main view model is accepted, but one of another class is refused. The cast gives null
    // in both cases, so the original pointer is tested as well.
    if (!vm || !container || (mainViewModel && !main))
        throw Jorv::System::EInvalidCast(QStringLiteral("Invalid class typecast"));
    QObject *list = main ? main->MetadataList() : nullptr;

    BindProperty(vm, "Title", container, "Caption");                                   // 1
    auto *extensionsView = new TStelvaneExtensionsView(container);                     // 2
    // The selection is bound twice, once from the view to the view model and once back, so that
    // either side can change it.
    BindProperty(extensionsView, "Selected", vm, "Selected", "OnSelectedChange");      // 3
    BindProperty(vm, "Selected", extensionsView, "Selected");                          // 4
    BindProperty(vm, "ExtensionsDataSet", extensionsView->ExtensionsDataSource(), "DataSet"); // 5-7
    BindProperty(vm, "FunctionsDataSet", extensionsView->FunctionsDataSource(), "DataSet");
    BindProperty(vm, "CollationsDataSet", extensionsView->CollationsDataSource(), "DataSet");
    BindProperty(vm, "CurrentExtension", main, "CurrentExtension");                    // 8
    BindProperty(list, "CurrentMetadata", vm, "Metadata");                             // 9
    if (main)                                                                          // 10
        Jorv::UI::BindMenuToPopupMenu(main->Actions(), main->ExtensionPopupMenu(),
                                      extensionsView->ExtensionPopupMenu(), MainForm());
}

} // namespace Stelvane
