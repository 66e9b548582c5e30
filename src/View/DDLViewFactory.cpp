/*
 * Creates the DDL view inside a page container and connects it by property name to its view model,
 * the open-database list and the settings. The object chosen in the list flows into the view
 * model, whose DDL text flows on into the view; the formatting switch goes the other way. The
 * bindings are made in a fixed, numbered order that has to be kept, since the switch's state must
 * reach the view model before the text is bound.
 */
#include "View/DDLViewFactory.h"

#include "Common/DDLViewModel.h"
#include "Common/MainViewModel.h"
#include "System/Platform/Exception.h"
#include "View/DDLView.h"
#include "View/PageViewTools.h"

namespace Stelvane {

// The switch's state goes only from the view to the view model, and before the first
// DDL text: the view starts from the stored "FormatSQL", so the first text arrives in
// the form the user chose last.

using namespace PageViewTools;

const QMetaObject *TStelvaneDDLViewFactory::ViewModelClass() const
{
    return &TStelvaneDDLViewModel::staticMetaObject;
}

void TStelvaneDDLViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                  Jorv::UI::TViewModel *mainViewModel, QObject *view) const
{
    auto *vm = qobject_cast<TStelvaneDDLViewModel *>(viewModel);
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    auto *container = qobject_cast<QWidget *>(view);
    // A missing main view model is accepted and leaves the list null, but one of a different class
    // is an error. The check stands before the first binding, so a failed call leaves nothing half
    // connected.
    if (!vm || !container || (mainViewModel && !main))
        throw Jorv::System::EInvalidCast(QStringLiteral("Invalid class typecast"));
    QObject *settings = SettingsObject();
    QObject *list = main ? main->MetadataList() : nullptr;

    BindProperty(vm, "Title", container, "Caption");                                   // 1
    // The container is passed as the owner, which is why no pointer to the new view is kept here.
    auto *ddlView = new TStelvaneDDLView(container);                                   // 2
    BindProperty(ddlView, "Selected", vm, "Selected", "OnSelectedChange");             // 3
    BindProperty(vm, "Selected", ddlView, "Selected");                                 // 4
    BindProperty(ddlView, "ShowFormatted", vm, "ShowFormatted", "OnFormatSQLChange");  // 5
    BindProperty(vm, "DDL", ddlView, "Text");                                          // 6
    BindProperty(settings, "EditorFont", ddlView->SynMemo(), "Font");                  // 7
    for (const char *name : {"WordWrap", "TabWidth", "SmartTabs"})
        BindProperty(settings, name, ddlView->SynMemo(), name);                        // 8-10
    BindProperty(list, "CurrentObject", vm, "CurrentObject");                          // 11
    BindProperty(list, "CurrentMetadata", vm, "CurrentMetadata");                      // 12
    BindEvent(list, "AfterRefresh", vm, "MetadataAfterRefresh");                       // 13
    BindEvent(settings->property("Highlighters").value<QObject *>(), "OnChange", ddlView,
              "HighlightersChange");                                                   // 14
}

} // namespace Stelvane
