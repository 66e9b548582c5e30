/*
 * Creates the query builder view in the page's container and links it by binding rows to the
 * page's view model, the metadata list and the settings. SQL goes from the view to the view model
 * only, while selection and layout go both ways. Without a main view model the list is null and
 * its rows are left out, and the rest of the page is still bound.
 */
#include "View/QueryBuilderViewFactory.h"

#include "Common/MainViewModel.h"
#include "Common/QueryBuilderViewModel.h"
#include "Controls/QueryBuilder.h"
#include "System/Platform/Exception.h"
#include "UI/DX.h"
#include "View/PageViewTools.h"
#include "View/QueryBuilderView.h"

namespace Stelvane {

using namespace PageViewTools;

const QMetaObject *TStelvaneQueryBuilderViewFactory::ViewModelClass() const
{
    return &TStelvaneQueryBuilderViewModel::staticMetaObject;
}

void TStelvaneQueryBuilderViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                           Jorv::UI::TViewModel *mainViewModel, QObject *view) const
{
    auto *vm = qobject_cast<TStelvaneQueryBuilderViewModel *>(viewModel);
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    auto *container = qobject_cast<QWidget *>(view);
    // A missing main view model is accepted, one of another class is not. The cast gives null for
    // both, so the original pointer is tested too.
    if (!vm || !container || (mainViewModel && !main))
        throw Jorv::System::EInvalidCast(QStringLiteral("Invalid class typecast"));
    QObject *settings = SettingsObject();
    QObject *list = main ? main->MetadataList() : nullptr;

    auto *builderView = new TStelvaneQueryBuilderView(container);
    BindProperty(vm, "Title", container, "Caption");                                        // 1
    BindProperty(builderView, "Selected", vm, "Selected", "OnSelectedChange");              // 2
    BindProperty(vm, "Selected", builderView, "Selected");
    BindProperty(builderView, "SQL", vm, "SQL", "OnSQLChange");                             // 3
    // A row copies at once when it is added, so the view model's layout has to go first: in the
    // other order the new view's empty text would replace the kept one.
    BindProperty(vm, "Layout", builderView, "Layout");                                      // 4
    BindProperty(builderView, "Layout", vm, "Layout", "OnLayoutChange");
    if (main)
        BindEvent(main, "OnLoadIntoSQLBuilder", builderView, "LoadIntoSQLBuilder");         // 5
    BindProperty(list, "CurrentMetadata", vm, "CurrentMetadata");                           // 6
    // Comes after the layout rows, so the view already has its layout text when the metadata
    // queues a restore.
    BindProperty(list, "CurrentMetadata", builderView, "CurrentMetadata");
    for (const char *font : {"GridFont", "TreeFont", "TableFont"})
        BindProperty(settings, "ApplicationFont", builderView->QueryBuilder(), font);       // 7
    BindProperty(settings, "QuoteChars", builderView, "QuoteChars");                        // 8
    BindProperty(settings, "Capitalization", builderView, "Capitalization");
    BindProperty(settings, "ShowSystemTables", builderView, "ShowSystemTables");
    BindProperty(settings, "ShowShadowTables", builderView, "ShowShadowTables");
    BindEvent(list, "AfterRefresh", builderView, "MetadataAfterRefresh");                   // 9
    builderView->SetQueryBuilderBuildSQL(MainFormAction(QStringLiteral("acBuildSQL")));     // 10
    builderView->SetQueryBuilderBuildAndExecuteSQL(MainFormAction(QStringLiteral("acBuildAndExecuteSQL")));
}

} // namespace Stelvane
