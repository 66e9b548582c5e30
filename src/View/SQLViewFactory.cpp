/*
 * Binds a SQL page together: its view model, a newly created TStelvaneSQLView and, when there is
 * one, the main view model. Links are made by name, from the first object and name to the second,
 * so argument order decides which side gives the value. Settings flow into the view, its editor
 * and the view model; the editor's state goes to the view model and on to main. Event rows follow
 * the property rows.
 */
#include "View/SQLViewFactory.h"

#include "Common/MainViewModel.h"
#include "Common/SQLViewModel.h"
#include "System/Platform/Exception.h"
#include "UI/DX.h"
#include "UI/Menus.h"
#include "View/PageViewTools.h"
#include "View/SQLView.h"

namespace Stelvane {

// The rows are applied in order: every property row copies at once, so the order is
// the order in which the first values arrive. The editor's text goes both ways; each
// side copies only a change, so the round ends.

using namespace PageViewTools;

// BindViewModelToView casts to this same type and throws on a view model that is neither it nor
// derived from it, so the two must change together.
const QMetaObject *TStelvaneSQLViewFactory::ViewModelClass() const
{
    return &TStelvaneSQLViewModel::staticMetaObject;
}

void TStelvaneSQLViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                  Jorv::UI::TViewModel *mainViewModel, QObject *view) const
{
    auto *vm = qobject_cast<TStelvaneSQLViewModel *>(viewModel);
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    auto *container = qobject_cast<QWidget *>(view);
    // A null view model or container throws too, because qobject_cast gives null for null. The
    // main view model may be absent, but one of the wrong type is refused. Nothing has been
    // created or bound yet at this point.
    if (!vm || !container || (mainViewModel && !main))
        throw Jorv::System::EInvalidCast(QStringLiteral("Invalid class typecast"));
    QObject *settings = SettingsObject();
    // Null without a main view model; the rows below that name list or main still run and hand
    // that null to the helpers.
    QObject *list = main ? main->MetadataList() : nullptr;

    BindProperty(vm, "Title", container, "Caption");                                   // 1
    auto *sqlView = new TStelvaneSQLView(container);                                   // 2
    // Here the view gives the first value: the view model takes the new view's Selected before row
    // 4 copies back.
    BindProperty(sqlView, "Selected", vm, "Selected", "OnSelectedChange");             // 3
    BindProperty(vm, "Selected", sqlView, "Selected");                                 // 4
    // The opposite order to Selected: the view model's text reaches the editor before the editor's
    // text is copied back. With rows 5 and 6 swapped, the new editor's own text would overwrite
    // the view model's SQL.
    BindProperty(vm, "SQL", sqlView, "SQL");                                           // 5
    BindProperty(sqlView, "SQL", vm, "SQL", "OnChange");                               // 6
    BindProperty(sqlView, "SelectedSQL", vm, "SelectedSQL", "OnChange");               // 7
    BindProperty(sqlView, "CurrentSQLLine", vm, "CurrentSQLLine", "OnChange");         // 8
    BindProperty(vm, "DataSet", sqlView->DataSource(), "DataSet");                     // 9
    BindProperty(vm, "FileNameCaption", sqlView, "FileNameCaption");                   // 10
    BindProperty(vm, "FileNameHint", sqlView, "FileNameHint");                         // 11
    AssignAction(sqlView->ExecuteButton(), QStringLiteral("acExecuteSQL"));            // 12
    AssignAction(sqlView->ExplainButton(), QStringLiteral("acExplainQueryPlan"));      // 13
    AssignAction(sqlView->AdviseButton(), QStringLiteral("acAdviseIndexes"));          // 14
    // Guarded because the arguments call through main, while other rows only pass the pointer on.
    if (main)
        Jorv::UI::BindMenuToPopupMenu(main->Actions(), main->SQLPopupMenu(), sqlView->SQLPopupMenu(),
                                      MainForm());                                     // 15
    BindProperty(list, "CurrentMetadata", vm, "Metadata");                             // 16
    BindProperty(main, "MetadataList", sqlView, "MetadataList");                       // 17
    // Placed after rows 5 to 8, so main's first SQL, selection and line are those the view model
    // has already exchanged with the editor.
    for (const char *name :
         {"SQL", "SelectedSQL", "CurrentSQLLine", "QueryStatus", "RecordNumberStatus", "RowsAffectedStatus"})
        BindProperty(vm, name, main, name);                                            // 18-23
    for (const char *name : {"ShowFilter", "CellSelect", "CellAutoHeight", "ImmediateEditor", "ShowCellHints"})
        BindProperty(settings, name, sqlView, name);                                   // 24-28
    BindProperty(settings, "ShowImages", vm, "ShowImages");                            // 29
    BindProperty(settings, "ShowImages", sqlView, "ShowImages");                       // 30
    BindProperty(settings, "NumTimeType", vm, "NumTimeType");                          // 31
    BindProperty(settings, "BooleanTrueValues", vm, "BooleanValues");                  // 32
    BindProperty(settings, "BooleanFalseValues", vm, "BooleanValues");                 // 33
    BindProperty(settings, "MaxBlobSize", vm, "MaxBlobSize");                          // 34
    BindProperty(settings, "ShowEditButtons", sqlView, "ShowEditButtons");             // 35
    BindProperty(settings, "ShowRecordNumbers", vm, "ShowRecordNumbers");              // 36
    BindProperty(settings, "ShowRecordCounts", vm, "ShowRecordCount");                 // 37
    for (const char *name : {"ShowNullValues", "ShowHyperlinks", "ShowResults"})
        BindProperty(settings, name, sqlView, name);                                   // 38-40
    for (const char *name : {"WordWrap", "TabWidth", "SmartTabs"})
        BindProperty(settings, name, sqlView->SynMemo(), name);                        // 41-43
    for (const char *name : {"MaxTextSize", "EditorFont", "HighlightSuspiciousValues", "HorzAlignment", "VertAlignment"})
        BindProperty(settings, name, sqlView, name);                                   // 44-48
    BindEvent(list, "OnChange", vm, "MetadataChange");                                 // 49
    BindEvent(sqlView, "OnDropFile", vm, "DropFile");                                  // 50
    BindEvent(main, "OnTypeMappingsChanged", vm, "TypeMappingsChanged");               // 51
    BindEvent(vm, "OnGetCurrentSQLStatement", sqlView, "GetCurrentSQLStatement");      // 52
    BindEvent(sqlView, "OnGridDblClick", main, "GridDblClick");                        // 53
    BindEvent(sqlView, "OnOpenRecentSQLScript", main, "OpenRecentSQLScript");          // 54
    BindEvent(vm, "OnShowSQLResults", sqlView, "ShowSQLResults");                      // 55
    BindEvent(vm, "OnExplainQueryPlan", sqlView, "ExplainQueryPlan");                  // 56
    BindEvent(vm, "OnAdviseIndexes", sqlView, "AdviseIndexes");                        // 57
    BindEvent(vm, "OnSQLErrorPosition", sqlView, "SQLErrorPosition");                  // 58
    BindEvent(sqlView, "OnNewSQLTab", main, "NewSQLTabWithSQL");                       // 59
    // The Highlighters object is read once, now: if the property later held another object, this
    // link would stay on the first. settings must not be null here.
    BindEvent(settings->property("Highlighters").value<QObject *>(), "OnChange", sqlView,
              "HighlightersChange");                                                   // 60
    BindEvent(vm, "OnQueryStarted", main, "QueryStarted");                             // 61
    // A query's start goes to both main and the view, its stop to the view alone; an abort travels
    // from view to view model.
    BindEvent(vm, "OnQueryStarted", sqlView, "QueryStarted");                          // 62
    BindEvent(vm, "OnQueryStopped", sqlView, "QueryStopped");                          // 63
    BindEvent(sqlView, "OnQueryAborted", vm, "QueryAborted");                          // 64

    sqlView->ShowProgressFor(vm->DataSet());
    // Called last, when the first values are copied and the events are linked.
    sqlView->AfterBinding();
}

} // namespace Stelvane
