/*
 * Joins a data view model to a fresh data view inside a container widget, and names the view model
 * class it serves. Binding checks the objects it is given, then runs the property rows, the event
 * rows and at last the refresh callbacks. The settings object feeds the view model, its data set
 * and the view, while the selection travels both ways between view model and view.
 */
#include "View/DataViewFactory.h"

#include "Common/DataViewModel.h"
#include "Common/MainViewModel.h"
#include "System/Platform/Exception.h"
#include "View/DataView.h"
#include "View/PageViewTools.h"

namespace Stelvane {

// The rows are applied in order: every property row copies at once, so the order is
// the order in which the first values arrive.

using namespace PageViewTools;

// The first cast in BindViewModelToView expects this same class, so the two must change together.
const QMetaObject *TStelvaneDataViewFactory::ViewModelClass() const
{
    return &TStelvaneDataViewModel::staticMetaObject;
}

void TStelvaneDataViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                   Jorv::UI::TViewModel *mainViewModel, QObject *view) const
{
    auto *vm = qobject_cast<TStelvaneDataViewModel *>(viewModel);
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    auto *container = qobject_cast<QWidget *>(view);
    // qobject_cast gives null both for a null object and for one of another class. The view model
    // and the container must be there; a missing main view model is accepted, but one of the wrong
    // class throws.
    if (!vm || !container || (mainViewModel && !main))
        throw Jorv::System::EInvalidCast(QStringLiteral("Invalid class typecast"));
    QObject *settings = SettingsObject();
    QObject *list = main ? main->MetadataList() : nullptr;

    BindProperty(vm, "Title", container, "Caption");                                   // 1
    auto *dataView = new TStelvaneDataView(container);                                 // 2
    // Rows 3 and 4 make the selection two-way. The view is the source of the first, so at binding
    // its value reaches the view model before row 4 copies back; swapped, the view model's value
    // would win.
    BindProperty(dataView, "Selected", vm, "Selected", "OnSelectedChange");            // 3
    BindProperty(vm, "Selected", dataView, "Selected");                                // 4
    BindProperty(vm, "DataSet", dataView->DataSource(), "DataSet");                    // 5
    BindProperty(list, "CurrentObject", vm, "CurrentObject");                          // 6
    BindProperty(main, "MetadataList", dataView, "MetadataList");                      // 7
    // The target is the data set the view model holds at this moment, as the call is evaluated
    // once here; row 5 names the DataSet property instead.
    BindProperty(settings, "ShowRowid", vm->DataSet(), "ShowRowID");                   // 8
    for (const char *name : {"ShowFilter", "CellSelect", "CellAutoHeight", "ImmediateEditor", "ShowCellHints"})
        BindProperty(settings, name, dataView, name);                                  // 9-13
    BindProperty(settings, "ShowImages", vm, "ShowImages");                            // 14
    BindProperty(settings, "ShowImages", dataView, "ShowImages");                      // 15
    for (const char *name : {"ShowJsonbAsText", "FormatJsonbText"})
        BindProperty(settings, name, dataView, name);                                  // 16-17
    BindProperty(settings, "NumTimeType", vm, "NumTimeType");                          // 18
    BindProperty(settings, "BooleanTrueValues", vm, "BooleanValues");                  // 19
    BindProperty(settings, "BooleanFalseValues", vm, "BooleanValues");                 // 20
    BindProperty(settings, "MaxBlobSize", vm, "MaxBlobSize");                          // 21
    BindProperty(settings, "ShowEditButtons", dataView, "ShowEditButtons");            // 22
    BindProperty(settings, "ShowRecordNumbers", vm, "ShowRecordNumbers");              // 23
    BindProperty(settings, "ShowRecordCounts", vm, "ShowRecordCount");                 // 24
    for (const char *name : {"ShowNullValues", "ShowHyperlinks", "ShowResults", "MaxTextSize", "EditorFont",
                             "HighlightSuspiciousValues", "HorzAlignment", "VertAlignment"})
        BindProperty(settings, name, dataView, name);                                  // 25-32
    BindEvent(list, "OnChange", vm, "MetadataChange");                                 // 33
    BindEvent(main, "OnTypeMappingsChanged", vm, "TypeMappingsChanged");               // 34
    BindEvent(dataView, "OnGridDblClick", main, "GridDblClick");                       // 35
    BindEvent(dataView->RefreshButton(), "OnClick", vm, "Refresh");                    // 36

    dataView->ShowProgressFor(vm->DataSet());
    vm->SetOnBeforeRefresh(Jorv::System::TNotifyEvent(dataView, &TStelvaneDataView::RefreshBegins));
    vm->SetOnAfterRefresh(Jorv::System::TNotifyEvent(dataView, &TStelvaneDataView::RefreshEnds));
}

} // namespace Stelvane
