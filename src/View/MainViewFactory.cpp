/*
 * Builds the main window's content for the main view model and ties the two together.
 * BindViewModelToView creates the panel on the form, hands it to the process-wide
 * TViewModelEvents, makes views for the pages already listed, and then applies the numbered rows.
 * From row 58a on, the list's notifications reach ViewModelsNotify, which gives an arriving page a
 * tab and deletes the tab of a leaving one. The panel held by TViewModelEvents is the shared
 * state: page views are made only while it is set, so SetMainPanel must come before the first
 * CreateViewForViewModel.
 */
#include "View/MainViewFactory.h"

#include "Binding/Action.h"
#include "Binding/Properties.h"
#include "Common/CompletionProposal.h"
#include "Common/MainViewModel.h"
#include "Common/Settings.h"
#include "Controls/PageControl.h"
#include "System/Collections.h"
#include "UI/Actions.h"
#include "UI/DX.h"
#include "UI/Menus.h"
#include "UI/ViewModel.h"
#include "View/MainView.h"
#include "View/PageViewFactories.h"

#include <QMenuBar>

namespace Stelvane {

// The table below is applied row by row, in order: every property row copies its
// value at once, so the order is the order in which the first values arrive. A row
// that names a member one side lacks fails the creation of the main window with the
// binding's message, which says which.
//
// The pages' own factories are registered first; pages whose view factory is not
// registered get a stand-in: an empty tab under
// the page's title, so that every page view model has its place in the window.

using Jorv::Binding::ActionBinding;
using Jorv::Binding::PropertyBinding;
using Jorv::UI::TViewModel;

namespace {

// One instance is registered for each page class that lacks a factory, so the class is a
// constructor argument here and not fixed in ViewModelClass as it is in the main factory.
class TStandInPageViewFactory : public Jorv::UI::TViewFactory
{
public:
    explicit TStandInPageViewFactory(const QMetaObject *viewModelClass) : FClass(viewModelClass) {}
    const QMetaObject *ViewModelClass() const override { return FClass; }
    // Null because the tab is made beforehand: CreateViewForViewModel creates it and passes it to
    // InitializeView.
    QObject *CreateViewContainer(TViewModel *) const override { return nullptr; }
    void BindViewModelToView(TViewModel *viewModel, TViewModel *, QObject *view) const override
    {
        // Adding a row copies the value at once, so binding an empty title would wipe the caption
        // CreateViewForViewModel has just taken from the class name. The Caption test is needed
        // because a row that names a missing member fails.
        if (view && !viewModel->Title().isEmpty() && view->metaObject()->indexOfProperty("Caption") >= 0)
            PropertyBinding().Add(viewModel, QStringLiteral("Title"), view, QStringLiteral("Caption"));
    }

private:
    // Not owned. It comes from metaObject(), and the meta-objects moc generates are static data,
    // so it outlives the view model it was read from.
    const QMetaObject *FClass;
};

// Must run before InitializeView, so that a factory exists for the page's class by then.
void ensurePageFactory(const TViewModel *viewModel)
{
    RegisterPageViewFactories();
    const QMetaObject *cls = viewModel->metaObject();
    if (!Jorv::UI::TViewFactory::GetViewFactoryClass(cls))
        Jorv::UI::TViewFactory::RegisterViewFactoryClass(std::make_unique<TStandInPageViewFactory>(cls));
}

// True for the SQL view model class and for classes derived from it, since the loop climbs the
// superclass chain. The comparison is by full class name, namespace included, so renaming or
// moving that class would silently send its pages to top-level tabs.
bool isSQLPage(const TViewModel *viewModel)
{
    for (const QMetaObject *cls = viewModel->metaObject(); cls; cls = cls->superClass())
        if (qstrcmp(cls->className(), "Stelvane::TStelvaneSQLViewModel") == 0)
            return true;
    return false;
}

// Until a page names itself: its class's name between "TStelvane" and "ViewModel".
QString PageCaptionOf(const TViewModel *viewModel)
{
    // "Stelvane::TStelvaneSQLViewModel" has its last colon at index 9, so the text from 10 on is
    // kept; cutting the 9 characters of each affix then leaves "SQL". Without a colon lastIndexOf
    // gives -1 and the whole name is kept. An affix that is absent is not cut.
    QString name = QString::fromLatin1(viewModel->metaObject()->className());
    name = name.mid(name.lastIndexOf(u':') + 1);
    if (name.startsWith(QLatin1String("TStelvane")))
        name = name.mid(9);
    if (name.endsWith(QLatin1String("ViewModel")))
        name.chop(9);
    return name;
}

// Null when the property is missing, is empty or holds an object of another class. The object
// itself must not be null.
template <class T>
T *propertyObject(QObject *object, const char *name)
{
    return qobject_cast<T *>(object->property(name).value<QObject *>());
}

// Members are named by text and resolved at run time, so a misspelt name still compiles and shows
// only when the window is created.
void bindEvent(QObject *source, const char *event, QObject *target, const char *method)
{
    ActionBinding().Add(source, QString::fromLatin1(event), target, QString::fromLatin1(method));
}

// A row carries values from source to target only. Where both sides must follow each other the
// table has two rows, such as 33 and 34.
void bindProperty(QObject *source, const char *sourceProperty, QObject *target, const char *targetProperty)
{
    PropertyBinding().Add(source, QString::fromLatin1(sourceProperty), target, QString::fromLatin1(targetProperty));
}

} // namespace

// --- TViewModelEvents

TViewModelEvents &TViewModelEvents::Instance()
{
    // Built on first use and kept until the process ends. Row 58a gives the page list a pointer to
    // this object, so it must not have a shorter life.
    static TViewModelEvents events;
    return events;
}

void TViewModelEvents::CreateViewForViewModel(TViewModel *viewModel)
{
    // Without a main panel there is no page control to hold a tab, so the page gets no view.
    if (!FMainPanel || !viewModel)
        return;
    ensurePageFactory(viewModel);
    // SQL pages share one main tab, "SQL", and sit in the page control nested inside it; other
    // pages get a main tab of their own.
    Jorv::Controls::TJorvTabSheet *container = isSQLPage(viewModel)
                                                   ? FMainPanel->CreateViewSubContainer(QStringLiteral("SQL"))
                                                   : FMainPanel->CreateViewContainer();
    // Set before InitializeView, so that a title bound there replaces this caption and not the
    // other way round.
    container->SetCaption(viewModel->Title().isEmpty() ? PageCaptionOf(viewModel) : viewModel->Title());
    Jorv::UI::TViewFactory::InitializeView(viewModel, container);
}

void TViewModelEvents::ViewModelsNotify(Jorv::System::TJorvObjectListBase *, QObject *item,
                                        Jorv::System::TJorvCollectionNotification action)
{
    auto *viewModel = qobject_cast<TViewModel *>(item);
    if (!viewModel)
        return;
    switch (action) {
    case Jorv::System::vnAdded:
        CreateViewForViewModel(viewModel);
        break;
    // The tab goes whether the page is removed or extracted, and its child widgets go with it. A
    // page with no container is no special case, as deleting null does nothing.
    case Jorv::System::vnRemoved:
    case Jorv::System::vnExtracted:
        delete viewModel->ViewContainer();
        break;
    default:
        break;
    }
}

// --- TStelvaneMainViewFactory

const QMetaObject *TStelvaneMainViewFactory::ViewModelClass() const
{
    return &TStelvaneMainViewModel::staticMetaObject;
}

void TStelvaneMainViewFactory::BindViewModelToView(TViewModel *viewModel, TViewModel *, QObject *view) const
{
    auto *form = qobject_cast<QWidget *>(view);
    auto *vm = qobject_cast<TStelvaneMainViewModel *>(viewModel);
    // The panel becomes a child of the form, which therefore deletes it; nothing here has to.
    auto *panel = new TStelvaneMainViewPanel(form);
    TViewModelEvents &events = TViewModelEvents::Instance();
    events.SetMainPanel(panel);

    auto *actions = propertyObject<Jorv::UI::TJorvActionList>(vm, "Actions");
    Jorv::UI::BindActionsToBarManager(actions, propertyObject<Jorv::UI::TJorvMenu>(vm, "MainMenu"),
                                      propertyObject<Jorv::UI::TJorvMenu>(vm, "ToolbarMenu"), form);
    Jorv::UI::BindMenuToPopupMenu(actions, propertyObject<Jorv::UI::TJorvMenu>(vm, "TreePopupMenu"),
                                  panel->TreePopupMenu(), form);

    // Pages already in the list get their views here; the observer added at row 58a deals with
    // those that come later.
    auto *viewModels = propertyObject<Jorv::UI::TViewModelList>(vm, "ViewModels");
    if (viewModels)
        for (qsizetype i = 0; i < viewModels->Count(); ++i)
            events.CreateViewForViewModel(viewModels->Items(i));

    QObject *settings = &StelvaneSettings();
    QObject *list = vm->property("MetadataList").value<QObject *>();
    QObject *treePopup = panel->TreePopupMenu();
    // Found by object name and may be null, in which case row 41 is left out.
    QObject *mainMenu = form->findChild<QMenuBar *>(QStringLiteral("bar_MainMenu"));

    bindEvent(vm, "OnExecute", form, "Execute");                                  // 1
    bindEvent(form, "OnCloseQuery", vm, "ViewCloseQuery");                        // 2
    bindEvent(panel, "OnViewClose", vm, "ViewClose");                             // 3
    bindEvent(vm, "OnClose", panel, "ViewModelClose");                            // 4
    bindEvent(vm, "OnViewTreePanel", panel, "ViewTreePanel");                     // 5
    bindProperty(viewModels, "Selected", vm, "SelectedViewModel");                // 6
    // Comes before row 33, so the panel has its tree model before it is told which item is
    // current.
    bindProperty(vm, "TreeViewAdapter", panel, "TreeViewAdapter");                // 7
    bindEvent(list, "AfterExecute", vm, "AfterExecuteSQL");                       // 8
    // Rows 9 and 10 belong together: the panel counts begins against ends, and a begin without its
    // end would leave the tree and the pages without redrawing.
    bindEvent(list, "OnBeginUIUpdate", panel, "BeginUIUpdate");                   // 9
    bindEvent(list, "OnEndUIUpdate", panel, "EndUIUpdate");                       // 10
    bindEvent(panel, "AfterInitialization", vm, "MainViewAfterInitialization");   // 11
    bindEvent(panel, "AfterLoadSettings", vm, "MainViewAfterLoadSettings");       // 12
    bindEvent(panel, "OnDropFile", vm, "DropFile");                               // 13
    bindEvent(treePopup, "OnPopup", vm, "TreePopupMenuPopup");                    // 14
    bindEvent(treePopup, "OnCloseUp", vm, "TreePopupMenuCloseUp");                // 15
    bindEvent(panel, "OnOpenRecentDatabase", vm, "OpenRecentDatabase");           // 16
    bindEvent(panel, "OnOpenRecentSQLScript", vm, "OpenRecentSQLScript");         // 17
    bindProperty(panel, "CurrentDataSet", vm, "CurrentDataSet");                  // 18
    bindProperty(vm, "Title", form, "Caption");                                   // 19
    bindProperty(vm, "QueryStatus", panel, "QueryStatus");                        // 20
    bindProperty(vm, "RecordNumberStatus", panel, "RecordNumberStatus");          // 21
    bindProperty(vm, "RowsAffectedStatus", panel, "RowsAffectedStatus");          // 22
    bindProperty(vm, "DatabaseDescription", panel, "DatabaseLabelCaption");       // 23
    bindProperty(vm, "ItemDescription", panel, "ItemLabelCaption");               // 24
    bindProperty(vm, "DriverDescription", panel, "DriverLabelCaption");           // 25
    bindProperty(vm, "FileDescription", panel, "FileDescription");                // 26
    bindProperty(vm, "DesignModified", panel, "DisableUI");                       // 27
    bindProperty(settings, "LookAndFeel", panel, "LookAndFeel");                  // 28
    bindProperty(settings, "QuoteChars", vm, "QuoteChars");                       // 29
    bindProperty(settings, "RestoreQuotingStyle", vm, "RestoreQuotingStyle");     // 30
    bindProperty(settings, "TableRestructureMode", vm, "TableRestructureMode");   // 31
    bindProperty(settings, "Capitalization", vm, "Capitalization");               // 32
    // The order of rows 33 and 34 matters. The list's item is copied to the panel first; the other
    // way round, the panel's item, null at the start, would overwrite the list's.
    bindProperty(list, "CurrentItem", panel, "CurrentItem");                      // 33
    bindProperty(panel, "CurrentItem", list, "CurrentItem");                      // 34
    bindProperty(panel, "CurrentField", vm, "CurrentField");                      // 35
    bindProperty(panel, "CurrentGrid", vm, "CurrentGrid");                        // 36
    bindProperty(panel, "IsGridEditing", vm, "IsGridEditing");                    // 37
    // Selection is read-only and hands over a pointer to the panel's own list. The panel keeps
    // ownership, so the view model may use it only while the panel exists.
    bindProperty(panel, "Selection", vm, "Selection");                            // 38
    bindProperty(panel, "ActiveControl", vm, "ActiveControl");                    // 39
    bindProperty(panel, "LastPopupTab", vm, "LastPopupTab");                      // 40
    // The lower-case "font" is QWidget's own property, as the target is a plain QMenuBar.
    if (mainMenu)
        bindProperty(settings, "MenuFont", mainMenu, "font");                     // 41
    // As with rows 33 and 34, the first row decides the starting value: the stored setting reaches
    // the view model before the view model's value is written back.
    bindProperty(settings, "CellSelect", vm, "CellSelect");                       // 42
    bindProperty(vm, "CellSelect", settings, "CellSelect");                       // 43
    bindProperty(settings, "SQLiteLibrary", vm, "SQLiteLibrary");                 // 44
    bindProperty(settings, "EditorFont", &GetCompletionProposal(), "Font");       // 45
    bindProperty(settings, "DblClickOpensRecordEditor", vm, "DblClickOpensRecordEditor"); // 46
    bindProperty(settings, "ShowImages", vm, "ShowImages");                       // 47
    bindProperty(settings, "TabWidth", vm, "TabWidth");                           // 48
    bindProperty(settings, "MaxBlobSize", vm, "MaxBlobSize");                     // 49
    bindProperty(settings, "HorzAlignment", vm, "HorzAlignment");                 // 50
    bindProperty(settings, "VertAlignment", vm, "VertAlignment");                 // 51
    bindProperty(settings, "TimeType", vm, "TimeType");                           // 52
    bindProperty(settings, "NumTimeType", vm, "NumTimeType");                     // 53
    bindProperty(settings, "GuidType", vm, "GuidType");                           // 54
    bindProperty(settings, "BooleanTrueValues", vm, "BooleanTrueValues");         // 55
    bindProperty(settings, "BooleanFalseValues", vm, "BooleanFalseValues");       // 56
    bindProperty(settings, "TypeMappings", vm, "TypeMappings");                   // 57
    bindProperty(settings, "SortDatabases", vm, "SortDatabases");                 // 58
    if (viewModels)                                                               // 58a
        viewModels->AddObserver(Jorv::System::TJorvCollectionNotifyEvent(&events, &TViewModelEvents::ViewModelsNotify));

    Jorv::UI::BindMenuToPopupMenu(actions, propertyObject<Jorv::UI::TJorvMenu>(vm, "TextPopupMenu"),
                                  panel->TextPopupMenu(), form);
    Jorv::UI::BindMenuToPopupMenu(actions, propertyObject<Jorv::UI::TJorvMenu>(vm, "MainDataPopupMenu"),
                                  panel->MainDataPopupMenu(), form);
    Jorv::UI::BindMenuToPopupMenu(actions, propertyObject<Jorv::UI::TJorvMenu>(vm, "DataPopupMenu"),
                                  panel->DataPopupMenu(), form);
    Jorv::UI::BindMenuToPopupMenu(actions, propertyObject<Jorv::UI::TJorvMenu>(vm, "SQLTabPopupMenu"),
                                  panel->SQLTabPopupMenu(), form);
    Jorv::UI::BindMenuToPopupMenu(actions, propertyObject<Jorv::UI::TJorvMenu>(vm, "LogTabPopupMenu"),
                                  panel->LogTabPopupMenu(), form);
    bindProperty(vm, "CanCloseTabFromTab", panel, "CanCloseTabFromTab");          // 59

    // Needs the adapter from row 7, since the nodes are built from that model. Coming last, it
    // builds the tree with the first values of the rows above in place.
    panel->RefreshTree();
}

void RegisterMainViewFactory()
{
    // The initialiser of a local static runs once, so repeated calls register the factory a single
    // time.
    static const bool registered = [] {
        Jorv::UI::TViewFactory::RegisterViewFactoryClass<TStelvaneMainViewFactory>();
        return true;
    }();
    (void)registered;
}

} // namespace Stelvane
