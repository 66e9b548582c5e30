/*
 * Supplies the schema page's view model class and wires a new schema view into the container it is
 * given. Data flows from the view model into the view (caption, schema text) and from the main
 * view model's list into the view model. The selection is bound both ways, so either side can
 * change it.
 */
#include "View/SchemaViewFactory.h"

#include "Common/MainViewModel.h"
#include "Common/SchemaViewModel.h"
#include "System/Platform/Exception.h"
#include "View/PageViewTools.h"
#include "View/SchemaView.h"

namespace Stelvane {

using namespace PageViewTools;

const QMetaObject *TStelvaneSchemaViewFactory::ViewModelClass() const
{
    return &TStelvaneSchemaViewModel::staticMetaObject;
}

void TStelvaneSchemaViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                     Jorv::UI::TViewModel *mainViewModel, QObject *view) const
{
    auto *vm = qobject_cast<TStelvaneSchemaViewModel *>(viewModel);
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    auto *container = qobject_cast<QWidget *>(view);
    // A missing main view model is accepted and leaves the list null; one of another type is
    // refused, as is a wrong view model or container.
    if (!vm || !container || (mainViewModel && !main))
        throw Jorv::System::EInvalidCast(QStringLiteral("Invalid class typecast"));
    QObject *list = main ? main->MetadataList() : nullptr;

    BindProperty(vm, "Title", container, "Caption");                                   // 1
    auto *schemaView = new TStelvaneSchemaView(container);                             // 2
    // This binding carries the view's selection to the view model on its change event; the next
    // one carries it back.
    BindProperty(schemaView, "Selected", vm, "Selected", "OnSelectedChange");          // 3
    BindProperty(vm, "Selected", schemaView, "Selected");                              // 4
    BindProperty(vm, "Schema", schemaView, "Text");                                    // 5
    BindProperty(SettingsObject(), "EditorFont", schemaView, "Font");                  // 6
    BindProperty(list, "CurrentMetadata", vm, "CurrentMetadata");                      // 7
    BindEvent(list, "AfterRefresh", vm, "MetadataAfterRefresh");                       // 8
}

} // namespace Stelvane
