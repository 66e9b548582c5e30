/*
 * Creates the log view inside a container made elsewhere and ties it to the log's view model.
 * Title, selection, dataset and clear command go between model and view, and the cell hints come
 * from the settings.
 */
#include "View/LogViewFactory.h"

#include "Common/LogViewModel.h"
#include "System/Platform/Exception.h"
#include "View/LogView.h"
#include "View/PageViewTools.h"

namespace Stelvane {

using namespace PageViewTools;

const QMetaObject *TStelvaneLogViewFactory::ViewModelClass() const
{
    return &TStelvaneLogViewModel::staticMetaObject;
}

void TStelvaneLogViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *,
                                                  QObject *view) const
{
    auto *vm = qobject_cast<TStelvaneLogViewModel *>(viewModel);
    auto *container = qobject_cast<QWidget *>(view);
    // Both casts are checked before anything is bound, so a wrong model or container leaves no
    // half-made page.
    if (!vm || !container)
        throw Jorv::System::EInvalidCast(QStringLiteral("Invalid class typecast"));

    BindProperty(vm, "Title", container, "Caption");                                   // 1
    // The container is the parent and so deletes the view.
    auto *logView = new TStelvaneLogView(container);                                   // 2
    // Together with the next binding this keeps the selection equal on both sides.
    BindProperty(logView, "Selected", vm, "Selected", "OnSelectedChange");             // 3
    BindProperty(vm, "Selected", logView, "Selected");                                 // 4
    BindProperty(vm, "DataSet", logView->DataSource(), "DataSet");                     // 5
    BindProperty(SettingsObject(), "ShowCellHints", logView, "ShowCellHints");         // 6
    BindEvent(logView, "OnClear", vm, "Clear");                                        // 7
}

} // namespace Stelvane
