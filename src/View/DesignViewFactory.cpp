/*
 * Builds the design page from the outside in: first the panel in the page's container, then the
 * designer views in that panel, each from a child view model of the page's own. Only then are the
 * current object, the selection and the modified state bound, so the designers are in place when
 * an object arrives through SourceObject.
 */
#include "View/DesignViewFactory.h"

#include "Common/DesignViewModel.h"
#include "Common/MainViewModel.h"
#include "System/Platform/Exception.h"
#include "View/DesignView.h"
#include "View/PageViewTools.h"

namespace Stelvane {

using namespace PageViewTools;

const QMetaObject *TStelvaneDesignViewFactory::ViewModelClass() const
{
    return &TStelvaneDesignViewModel::staticMetaObject;
}

void TStelvaneDesignViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                     Jorv::UI::TViewModel *mainViewModel, QObject *view) const
{
    auto *vm = qobject_cast<TStelvaneDesignViewModel *>(viewModel);
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    auto *container = qobject_cast<QWidget *>(view);
    // The main view model may be null, but not of another class; nothing has been bound yet when
    // this throws.
    if (!vm || !container || (mainViewModel && !main))
        throw Jorv::System::EInvalidCast(QStringLiteral("Invalid class typecast"));
    QObject *list = main ? main->MetadataList() : nullptr;

    BindProperty(vm, "Title", container, "Caption");                                    // 1
    auto *panel = new TStelvaneDesignView(container);                                   // 2
    // The panel, not the container, is passed as the view, so it must exist before these calls.
    Jorv::UI::TViewFactory::InitializeView(vm->TableDesignViewModel(), panel);          // 3
    Jorv::UI::TViewFactory::InitializeView(vm->ViewDesignViewModel(), panel);
    Jorv::UI::TViewFactory::InitializeView(vm->VirtualTableDesignViewModel(), panel);
    BindProperty(list, "CurrentObject", vm, "SourceObject");                            // 4
    BindProperty(panel, "Selected", vm, "Selected", "OnSelectedChange");                // 5
    BindProperty(vm, "Selected", panel, "Selected");
    BindProperty(vm, "Modified", main, "DesignModified");                               // 6
}

} // namespace Stelvane
