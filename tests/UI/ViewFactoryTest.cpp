/*
 * Checks the registry that finds a factory by view-model class, makes the model and its view, and
 * binds the two. A test view, a few view-model classes and a factory template supply the parts,
 * and the factory's bindings join title, selection and closing by property and method names. The
 * tests follow a pair from creation to the loss of its view, then cover the errors, the cleanup
 * after a failed binding, and the choice of the main view model. Registry and main view model are
 * process-wide, so the factories are registered once and a main view model must not outlive its
 * test.
 */
#include "QtPrinters.h"
#include "UI/ViewFactory.h"
#include "UI/ViewModel.h"

#include "Binding/Action.h"
#include "Binding/Properties.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Jorv::Binding;
using namespace Jorv::UI;
using namespace Jorv::System;

namespace {

// The registry is process-wide and factories are never unregistered, so every case
// uses view-model classes of its own and the factories are registered once.

// A view as a factory makes it: a title, a selection that announces its changes
// through a change event, and the page it shows.
class TViewFactoryTestView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnSelectedChange READ OnSelectedChange WRITE SetOnSelectedChange)
    Q_PROPERTY(Jorv::UI::TViewModel *ActivePage READ ActivePage WRITE SetActivePage)
    Q_PROPERTY(Jorv::System::TCloseEvent OnClose READ OnClose WRITE SetOnClose)

public:
    QString Title() const { return m_title; }
    void SetTitle(const QString &title)
    {
        m_title = title;
        ++titleWrites;
    }
    bool Selected() const { return m_selected; }
    void SetSelected(bool selected)
    {
        // Ends the loop of the two-way binding. Setting true here sets the view model, whose
        // announcement writes true back; that second write finds the value unchanged and stops.
        if (m_selected == selected)
            return;
        // Stored before the event fires, because the binding reads the property when it is called.
        m_selected = selected;
        m_onSelectedChange(this);
    }
    TNotifyEvent OnSelectedChange() const { return m_onSelectedChange; }
    void SetOnSelectedChange(const TNotifyEvent &event) { m_onSelectedChange = event; }
    TViewModel *ActivePage() const { return m_activePage; }
    void SetActivePage(TViewModel *page) { m_activePage = page; }
    TCloseEvent OnClose() const { return m_onClose; }
    void SetOnClose(const TCloseEvent &event) { m_onClose = event; }

    // What the window would do when it closes.
    TCloseAction Close()
    {
        // The handler gets the action by reference and may replace it; caHide remains if it does
        // not. The bound view model turns it into caFree, so the result shows whether the closing
        // reached it.
        TCloseAction action = caHide;
        m_onClose(this, action);
        return action;
    }

    // Filled in by the test factory, so that a test can see what the registry passed to the
    // binding and how often.
    TViewModel *boundTo = nullptr;
    TViewModel *boundWithMain = nullptr;
    int bindings = 0;
    int titleWrites = 0;

private:
    QString m_title;
    bool m_selected = false;
    TNotifyEvent m_onSelectedChange;
    TViewModel *m_activePage = nullptr; // Not owned.
    TCloseEvent m_onClose;
};

// The view models that the test factories bind: each handles its view's closing.
class TViewFactoryClosingViewModel : public TViewModel
{
    Q_OBJECT

public:
    // CreateViewModelAndView is given just a meta object, and Qt can construct an object from one
    // only through an invokable constructor.
    Q_INVOKABLE TViewFactoryClosingViewModel() = default;
    // The factory binds this method by its name as a string, so a renaming has to be made there
    // too; the compiler will not notice.
    Q_INVOKABLE void ViewClose(QObject *sender, Jorv::System::TCloseAction &action)
    {
        closedBy = sender;
        action = caFree;
    }

    QObject *closedBy = nullptr;
};

class TViewFactoryPageViewModel : public TViewFactoryClosingViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TViewFactoryPageViewModel() = default;
};

// Has no factory of its own on purpose: the lookup goes by the exact class and must not fall back
// on the one registered for its base.
class TViewFactoryDerivedPageViewModel : public TViewFactoryPageViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TViewFactoryDerivedPageViewModel() = default;
};

class TViewFactoryMainViewModel : public TViewFactoryClosingViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TViewFactoryMainViewModel() = default;
    // Makes instances candidates for the main view model, a role that goes to the first one
    // initialised.
    bool IsMainViewModel() const override { return true; }
};

class TViewFactoryFailingViewModel : public TViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TViewFactoryFailingViewModel() = default;
    // Static, because the test never receives the objects of a failed creation; these pointers
    // turn null once both are destroyed.
    static inline QPointer<TViewModel> lastMade;
    static inline QPointer<QObject> lastView;
};

// Can be constructed from its meta object like the others, so the error it causes is about its
// type and not about a missing constructor.
class TViewFactoryNotAViewModel : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE TViewFactoryNotAViewModel() = default;
};

template <class ViewModel>
class TViewFactoryTestFactory : public TViewFactory
{
public:
    const QMetaObject *ViewModelClass() const override { return &ViewModel::staticMetaObject; }
    // Made without a parent, so whoever asked for the view has to delete it.
    QObject *CreateViewContainer(TViewModel *) const override { return new TViewFactoryTestView; }
    void BindViewModelToView(TViewModel *viewModel, TViewModel *mainViewModel,
                             QObject *view) const override
    {
        // Holds because every view given to this factory in these tests is a TViewFactoryTestView.
        auto *testView = static_cast<TViewFactoryTestView *>(view);
        testView->boundTo = viewModel;
        testView->boundWithMain = mainViewModel;
        ++testView->bindings;
        PropertyBinding().Add(viewModel, QStringLiteral("Title"), view, QStringLiteral("Title"));
        // The view has no property announcements, so this direction names the event that tells of
        // a change. The bindings that start at the view model need no event name.
        PropertyBinding().Add(view, QStringLiteral("Selected"), viewModel, QStringLiteral("Selected"),
                              QStringLiteral("OnSelectedChange"));
        PropertyBinding().Add(viewModel, QStringLiteral("Selected"), view, QStringLiteral("Selected"));
        ActionBinding().Add(view, QStringLiteral("OnClose"), viewModel, QStringLiteral("ViewClose"));
    }
};

// Its views are left unowned and its binding fails.
class TViewFactoryFailingFactory : public TViewFactoryTestFactory<TViewFactoryFailingViewModel>
{
public:
    void BindViewModelToView(TViewModel *viewModel, TViewModel *, QObject *view) const override
    {
        // Both are noted before the throw, the last moment at which the test can get at them.
        TViewFactoryFailingViewModel::lastMade = viewModel;
        TViewFactoryFailingViewModel::lastView = view;
        throw Exception(QStringLiteral("Property Caption does not exist in class TViewFactoryTestView"));
    }
};

void RegisterViewFactoryTestFactories()
{
    // A second registration for a class raises an error, so the static initialiser makes sure the
    // calls run once, however many tests ask for them.
    static const bool registered = [] {
        TViewFactory::RegisterViewFactoryClass<TViewFactoryTestFactory<TViewFactoryPageViewModel>>();
        TViewFactory::RegisterViewFactoryClass<TViewFactoryTestFactory<TViewFactoryMainViewModel>>();
        TViewFactory::RegisterViewFactoryClass<TViewFactoryFailingFactory>();
        return true;
    }();
    (void)registered;
}

// Gives the message of the exception, or a fixed text if none came, so that a missing error shows
// up as a plain mismatch of strings.
QString ViewFactoryErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("nothing raised");
}

TEST(ViewFactoryTest, RegisteredFactoryMakesAndBindsTheView)
{
    RegisterViewFactoryTestFactories();
    TViewModel *viewModel = nullptr;
    QObject *view = nullptr;

    CreateViewModelAndView(&TViewFactoryPageViewModel::staticMetaObject, viewModel, view);
    // The caller owns both results, so they are held before the first assertion that could leave
    // the test early.
    std::unique_ptr<TViewModel> ownedModel(viewModel);
    std::unique_ptr<QObject> ownedView(view);

    ASSERT_NE(qobject_cast<TViewFactoryPageViewModel *>(viewModel), nullptr);
    auto *testView = qobject_cast<TViewFactoryTestView *>(view);
    ASSERT_NE(testView, nullptr);
    EXPECT_EQ(viewModel->ViewContainer(), view);
    EXPECT_EQ(testView->boundTo, viewModel);
    EXPECT_EQ(testView->bindings, 1);

    viewModel->SetTitle(QStringLiteral("main.db"));
    EXPECT_EQ(testView->Title(), QStringLiteral("main.db"));
    // The two-way pair settles after one echo.
    testView->SetSelected(true);
    EXPECT_TRUE(viewModel->Selected());
    viewModel->SetSelected(false);
    EXPECT_FALSE(testView->Selected());
    EXPECT_EQ(testView->Close(), caFree);
    EXPECT_EQ(static_cast<TViewFactoryPageViewModel *>(viewModel)->closedBy, view);

    // The view goes first: the view model's later changes reach nothing.
    ownedView.reset();
    // The view model forgets a destroyed view by itself. The two writes after this would reach a
    // dead object if the bindings had outlived the view.
    EXPECT_EQ(viewModel->ViewContainer(), nullptr);
    viewModel->SetTitle(QStringLiteral("other.db"));
    viewModel->SetSelected(true);
}

TEST(ViewFactoryTest, ListSelectionReachesTheViewThatShowsIt)
{
    TViewModelList pages;
    TViewFactoryTestView view;
    // Joins the list's selected item to the view's page, so a change reaches the view whether it
    // starts at an item, at the list, or by a removal.
    PropertyBinding().Add(&pages, QStringLiteral("Selected"), &view, QStringLiteral("ActivePage"));
    auto *first = new TViewModel;
    auto *second = new TViewModel;
    pages.Add(first);
    pages.Add(second);
    EXPECT_EQ(view.ActivePage(), nullptr);

    // The item turns itself on; the list notices and makes it its own selection, which the binding
    // hands to the view.
    second->SetSelected(true);
    EXPECT_EQ(view.ActivePage(), second);
    pages.SetSelected(first);
    EXPECT_EQ(view.ActivePage(), first);
    pages.Remove(first);
    EXPECT_EQ(view.ActivePage(), nullptr);
    PropertyBinding().RemoveBindingsForObject(&view);
}

TEST(ViewFactoryTest, RegistryErrors)
{
    RegisterViewFactoryTestFactories();
    // Shared by the cases and null from the start; each failing call must leave them null, so that
    // a caller never gets half of a pair.
    TViewModel *viewModel = nullptr;
    QObject *view = nullptr;
    const struct
    {
        const char *name;
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"derived class without a factory of its own",
         [&] {
             CreateViewModelAndView(&TViewFactoryDerivedPageViewModel::staticMetaObject, viewModel, view);
         },
         QStringLiteral("View factory class not found for TViewFactoryDerivedPageViewModel")},
        {"initialising a view of a class without a factory",
         [&] {
             TViewModel bare;
             TViewFactory::InitializeView(&bare, nullptr);
         },
         QStringLiteral("View factory class not found for TViewModel")},
        {"second factory for the same class",
         [] {
             TViewFactory::RegisterViewFactoryClass<TViewFactoryTestFactory<TViewFactoryPageViewModel>>();
         },
         QStringLiteral("View factory already registered for TViewFactoryPageViewModel")},
        {"binding error of the factory passes unchanged",
         [&] {
             CreateViewModelAndView(&TViewFactoryFailingViewModel::staticMetaObject, viewModel, view);
         },
         QStringLiteral("Property Caption does not exist in class TViewFactoryTestView")},
        {"class that is no view model",
         [&] { CreateViewModelAndView(&TViewFactoryNotAViewModel::staticMetaObject, viewModel, view); },
         QStringLiteral("TViewFactoryNotAViewModel is not a view model class")},
    };
    for (const auto &c : cases) {
        // The message is compared as a whole, which also shows that the class asked for is named
        // and not its base.
        EXPECT_EQ(ViewFactoryErrorOf(c.call), c.message) << c.name;
        EXPECT_EQ(viewModel, nullptr) << c.name;
        EXPECT_EQ(view, nullptr) << c.name;
    }
    // Nobody else owned what the failed creation made.
    EXPECT_TRUE(TViewFactoryFailingViewModel::lastMade.isNull());
    // Pointers that were never set would be null as well; the matching message above shows that
    // the failing binding ran and had set them.
    EXPECT_TRUE(TViewFactoryFailingViewModel::lastView.isNull());
    EXPECT_EQ(TViewFactory::GetViewFactoryClass(&TViewFactoryDerivedPageViewModel::staticMetaObject),
              nullptr);
}

TEST(ViewFactoryTest, InitializingAViewStoresItEvenWhenTheFactoryIsMissing)
{
    TViewFactoryDerivedPageViewModel model;
    TViewFactoryTestView view;
    // The view is stored before the factory is looked up, so the model knows its container
    // although the call ends in an exception.
    EXPECT_THROW(TViewFactory::InitializeView(&model, &view), Exception);
    EXPECT_EQ(model.ViewContainer(), &view);
}

TEST(ViewFactoryTest, FirstMainViewModelStaysMainWhileItLives)
{
    RegisterViewFactoryTestFactories();
    // A main view model left over from elsewhere would keep the role and spoil the expectations
    // below.
    ASSERT_EQ(TViewFactory::MainViewModel(), nullptr) << "another test left a main view model alive";
    TViewFactoryPageViewModel early;
    TViewFactoryTestView earlyView;
    TViewFactory::InitializeView(&early, &earlyView);
    // No main view model exists yet, so the factory is handed null.
    EXPECT_EQ(earlyView.boundWithMain, nullptr);

    // On the heap, so that its life can end halfway through the test.
    auto first = std::make_unique<TViewFactoryMainViewModel>();
    TViewFactoryTestView firstView;
    TViewFactory::InitializeView(first.get(), &firstView);
    EXPECT_EQ(firstView.boundWithMain, first.get()) << "the main view model gets itself";

    TViewFactoryMainViewModel second;
    TViewFactoryTestView secondView;
    TViewFactory::InitializeView(&second, &secondView);
    // Although second also calls itself a main view model, the role stays with the first, and
    // second is bound with that one.
    EXPECT_EQ(secondView.boundWithMain, first.get());
    EXPECT_EQ(TViewFactory::MainViewModel(), first.get());

    // Once it is gone nobody is handed a dangling main view model.
    first.reset();
    TViewFactoryPageViewModel late;
    TViewFactoryTestView lateView;
    TViewFactory::InitializeView(&late, &lateView);
    EXPECT_EQ(lateView.boundWithMain, nullptr);
    // second is still alive here, yet it does not move up: the role stays empty after the first
    // has gone.
    EXPECT_EQ(TViewFactory::MainViewModel(), nullptr);
}

} // namespace

#include "ViewFactoryTest.moc"
