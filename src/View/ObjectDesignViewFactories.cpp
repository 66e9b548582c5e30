/*
 * Wires a designer's view model, the main view model and a newly made edit panel together by
 * property and event names. The three factories differ only in the view-model class they report
 * and in the kind record and context they hand to one shared function. The item goes in through
 * the Source row and its edited copy comes back through the Target row. Class and context must be
 * set before the Source row, because the panel ignores an item until it has both.
 */
#include "View/ObjectDesignViewFactories.h"

#include "Common/ContextSQLiteTable.h"
#include "Common/ContextSQLiteView.h"
#include "Common/ContextSQLiteVirtualTable.h"
#include "Common/MainViewModel.h"
#include "Common/TableDesignViewModel.h"
#include "Common/ViewDesignViewModel.h"
#include "Common/VirtualTableDesignViewModel.h"
#include "Common/ViewModels.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "System/Platform/Exception.h"
#include "View/ObjectDesignView.h"
#include "View/PageViewTools.h"

#include <memory>

namespace Stelvane {

using namespace PageViewTools;

namespace {

// What sets the three designer views apart; every other row is common to them.
struct TObjectDesignKind
{
    const QMetaObject *SourceClass;
    // Must differ per designer, since the open page is saved under it; "TableDesign" gives the key
    // "TableDesign_TabIndex".
    const char *Identifier;
    bool ContextFollowsMetadata;
    bool FollowsConstraintNames;
    // When false the row is not bound and the view keeps its default, editable state.
    bool FollowsReadOnly;
};

void bindObjectDesignView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *mainViewModel, QObject *view,
                          const TObjectDesignKind &Kind, const std::shared_ptr<QObject> &context)
{
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    auto *container = qobject_cast<QWidget *>(view);
    // A null main view model passes, and the metadata list is then null too; one of another type
    // is refused.
    if (!viewModel || !container || (mainViewModel && !main))
        throw Jorv::System::EInvalidCast(QStringLiteral("Invalid class typecast"));
    QObject *list = main ? main->MetadataList() : nullptr;
    RegisterSchemaViewModels();

    auto *designView = new TStelvaneObjectDesignView(container);
    BindProperty(designView, "Selected", viewModel, "Selected", "OnSelectedChange");
    BindProperty(viewModel, "Selected", designView, "Selected");
    // The class alone builds nothing. Once the context follows, the still hidden view only marks
    // its form as due, so the rows below do not cause repeated rebuilds.
    designView->SetSourceClass(Kind.SourceClass);
    // The cast gives null for an object without this interface, and the view builds no form
    // without a context.
    designView->SetContext(std::dynamic_pointer_cast<Jorv::ObjectEditor::IObjectEditorContext>(context));
    if (Kind.ContextFollowsMetadata)
        BindProperty(list, "CurrentMetadata", context.get(), "CurrentMetadata");
    if (Kind.FollowsConstraintNames)
        BindProperty(SettingsObject(), "ShowConstraintNames", designView, "ShowConstraintNames");
    if (Kind.FollowsReadOnly)
        BindProperty(viewModel, "ReadOnly", designView, "ReadOnly");
    BindProperty(viewModel, "Source", designView, "Source");
    BindProperty(designView, "Target", viewModel, "Target", "OnChange");
    // Showing the view loads a waiting item at once instead of after the timer's delay.
    BindProperty(viewModel, "Visible", designView, "Visible");
    BindEvent(designView, "BeforeApplyChanges", list, "EditorBeforeApplyChanges");
    BindEvent(designView, "OnApplyChanges", viewModel, "EditorApply");
    BindEvent(designView, "AfterApplyChanges", list, "EditorAfterApplyChanges");
    BindEvent(designView, "OnCancelChanges", main, "EditorCancelChanges");
    // Until this call the identifier is empty, and the view neither restores nor saves a page.
    designView->SetIdentifier(QString::fromLatin1(Kind.Identifier));
    BindProperty(list, "CurrentMetadata", viewModel, "CurrentMetadata");
    BindEvent(viewModel, "OnResetTab", designView, "ResetTab");
}

} // namespace

const QMetaObject *TStelvaneTableDesignViewFactory::ViewModelClass() const
{
    return &TStelvaneTableDesignViewModel::staticMetaObject;
}

void TStelvaneTableDesignViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                          Jorv::UI::TViewModel *mainViewModel, QObject *view) const
{
    bindObjectDesignView(viewModel, mainViewModel, view,
                         {&Jorv::SQLite3::TSQLiteTableInfo::staticMetaObject, "TableDesign", true, true, true},
                         std::make_shared<TSQLiteTableEditorContext>());
}

const QMetaObject *TStelvaneViewDesignViewFactory::ViewModelClass() const
{
    return &TStelvaneViewDesignViewModel::staticMetaObject;
}

void TStelvaneViewDesignViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                         Jorv::UI::TViewModel *mainViewModel, QObject *view) const
{
    // With all three flags false, this context gets no CurrentMetadata row; the view model still
    // gets its own from the common rows.
    bindObjectDesignView(viewModel, mainViewModel, view,
                         {&Jorv::SQLite3::TSQLiteViewInfo::staticMetaObject, "ViewDesign", false, false, false},
                         std::make_shared<TSQLiteViewEditorContext>());
}

const QMetaObject *TStelvaneVirtualTableDesignViewFactory::ViewModelClass() const
{
    return &TStelvaneVirtualTableDesignViewModel::staticMetaObject;
}

void TStelvaneVirtualTableDesignViewFactory::BindViewModelToView(Jorv::UI::TViewModel *viewModel,
                                                                 Jorv::UI::TViewModel *mainViewModel,
                                                                 QObject *view) const
{
    // Only the metadata flag is set, so neither the constraint-name option nor the view model's
    // ReadOnly reaches this view.
    bindObjectDesignView(
        viewModel, mainViewModel, view,
        {&Jorv::SQLite3::TSQLiteVirtualTableInfo::staticMetaObject, "VirtualTableDesign", true, false, false},
        std::make_shared<TSQLiteVirtualTableEditorContext>());
}

} // namespace Stelvane
