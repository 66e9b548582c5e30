/*
 * Builds the real main window through the view factories and checks the bindings a page factory
 * makes between a page's view model, its view, the main view model and the settings. Spy view
 * models are bound beside the window's own pages: BindSpy gives a spy its own tab and hands it to
 * a factory, after which a test changes a source and reads the target, or raises an event and
 * counts the calls. Spies redeclare methods and properties by name, so that bindings resolved by
 * name land on them. Settings are process-wide, so the fixture saves those it lists and puts them
 * back.
 */
#include "View/PageViewFactories.h"

#include "Common/DDLViewModel.h"
#include "Common/DataViewModel.h"
#include "Common/DbPropertiesViewModel.h"
#include "Common/MainViewModelTestSupport.h"
#include "Common/SQLViewModel.h"
#include "Common/Settings.h"
#include "Controls/PageControl.h"
#include "Controls/SynMemo.h"
#include "Controls/ToggleSwitch.h"
#include "UI/Actions.h"
#include "UI/DX.h"
#include "UI/Graphics.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/ViewFactory.h"
#include "UI/ViewFormVcl.h"
#include "View/DDLView.h"
#include "View/DDLViewFactory.h"
#include "View/DataView.h"
#include "View/DataViewFactory.h"
#include "View/DbPropertiesView.h"
#include "View/DbPropertiesViewFactory.h"
#include "View/MainView.h"
#include "View/MainViewFactory.h"
#include "View/SQLView.h"
#include "View/SQLViewFactory.h"

#include <QMenu>
#include <QPointer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Stelvane;
using Jorv::Controls::TJorvTabSheet;

namespace {

// Page view models that count the calls their bindings make.
class TDataPageSpy : public TStelvaneDataViewModel
{
    Q_OBJECT

public:
    // Counts by method name; operator[] adds a missing name as 0, so a call that never came reads
    // as 0.
    std::map<QString, int> Calls;
    // The binding looks methods up by name through the meta-object, where these are found ahead of
    // any of the same name in the base. They do not call the base, so a counted call does no real
    // work.
    Q_INVOKABLE void MetadataChange(QObject *) { ++Calls[QStringLiteral("MetadataChange")]; }
    Q_INVOKABLE void TypeMappingsChanged(QObject *) { ++Calls[QStringLiteral("TypeMappingsChanged")]; }
    Q_INVOKABLE void Refresh(QObject *) { ++Calls[QStringLiteral("Refresh")]; }
};

class TSQLPageSpy : public TStelvaneSQLViewModel
{
    Q_OBJECT

public:
    std::map<QString, int> Calls;
    Q_INVOKABLE void MetadataChange(QObject *) { ++Calls[QStringLiteral("MetadataChange")]; }
    // Counts and leaves the path alone, so the test can pass a file that does not exist.
    Q_INVOKABLE void DropFile(QObject *, const QString &) { ++Calls[QStringLiteral("DropFile")]; }
    Q_INVOKABLE void QueryAborted(QObject *) { ++Calls[QStringLiteral("QueryAborted")]; }
};

// Remembers whether the text was formatted when the view read it: the switch's first
// copy must come first.
class TDDLPageSpy : public TStelvaneDDLViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString DDL READ SpyDDL WRITE SetDDL)

public:
    std::map<QString, int> Calls;
    mutable QList<bool> FormattedAtText;
    // The redeclared DDL property reads through here, so a binding that copies the text also
    // leaves the state of the switch at that moment. The first entry belongs to the first read.
    QString SpyDDL() const
    {
        FormattedAtText.append(ShowFormatted());
        return DDL();
    }
    Q_INVOKABLE void MetadataAfterRefresh(QObject *) { ++Calls[QStringLiteral("MetadataAfterRefresh")]; }
};

// Its Modified can be set, as the page's edits would set it.
class TDbPropertiesPageSpy : public TStelvaneDbPropertiesViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool Modified READ SpyModified)
    Q_PROPERTY(bool CanCheckpoint READ SpyCanCheckpoint)

public:
    std::map<QString, int> Calls;
    bool FModified = false;
    // Starts true so that the test's switch to false is a change.
    bool FCanCheckpoint = true;
    bool SpyModified() const { return FModified; }
    bool SpyCanCheckpoint() const { return FCanCheckpoint; }
    // The field is set before the notice goes out, since whoever hears it reads the property back.
    void SetSpyModified(bool value)
    {
        FModified = value;
        NotifyPropertyChanged(QStringLiteral("Modified"));
    }
    void SetSpyCanCheckpoint(bool value)
    {
        FCanCheckpoint = value;
        NotifyPropertyChanged(QStringLiteral("CanCheckpoint"));
    }
    Q_INVOKABLE void Vacuum(QObject *) { ++Calls[QStringLiteral("Vacuum")]; }
    Q_INVOKABLE void Apply(QObject *) { ++Calls[QStringLiteral("Apply")]; }
    Q_INVOKABLE void MetadataChange(QObject *) { ++Calls[QStringLiteral("MetadataChange")]; }
};

// Fires an event as its owner would, with the handler the bindings left in the property. A
// misspelt event gives an empty handler and fails here too. ASSERT leaves this helper and not the
// test that called it.
void RaiseNotify(QObject *source, const char *event)
{
    const auto handler = source->property(event).value<Jorv::System::TNotifyEvent>();
    ASSERT_TRUE(handler.IsAssigned()) << event;
    handler(source);
}

void RaiseText(QObject *source, const char *event, const QString &text)
{
    const auto handler = source->property(event).value<Jorv::System::TMethod<QObject *, const QString &>>();
    ASSERT_TRUE(handler.IsAssigned()) << event;
    handler(source, text);
}

// The real main window over a main view model, with the page factories registered:
// its pages are built by them, and further pages can be bound beside them.
class PageFactoriesTest : public MainViewModelTest::MainViewModelFixture
{
protected:
    void SetUp() override
    {
        MainViewModelFixture::SetUp();
        // The factories must be registered before the window is created, since its pages are built
        // through them; the panel is asked for once the window exists.
        RegisterMainViewFactory();
        RegisterPageViewFactories();
        MakeMain();
        QObject *view = nullptr;
        Jorv::UI::TViewFactory::CreateView(Main, view);
        form = qobject_cast<QWidget *>(view);
        ASSERT_NE(form, nullptr);
        panel = TViewModelEvents::Instance().MainPanel();
        ASSERT_NE(panel, nullptr);
        Jorv::Controls::TJorvPageControl *pages = panel->PageControl();
        ASSERT_NE(pages, nullptr);
        for (const char *name : savedSettings)
            saved[name] = settings()->property(name);
        savedFormatSQL = Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("FormatSQL"));
    }
    void TearDown() override
    {
        // The settings go back first, while the spies are still bound and follow the change. Then
        // the spies go, then the window whose panel made their tabs, and the base fixture's own
        // objects last.
        for (const auto &[name, value] : saved)
            settings()->setProperty(name, value);
        Jorv::UI::KeyValueSettings()->SetValues(QStringLiteral("FormatSQL"), savedFormatSQL);
        for (QObject *spy : spies)
            delete spy;
        delete form.data();
        MainViewModelFixture::TearDown();
    }

    static QObject *settings() { return &StelvaneSettings(); }

    // The meta-object comparison asks for exactly this class: qobject_cast alone would also take a
    // class derived from it, such as the spies.
    template <class ViewModel>
    ViewModel *Page() const
    {
        for (qsizetype i = 0; i < Main->ViewModels()->Count(); ++i)
            if (auto *vm = qobject_cast<ViewModel *>(Main->ViewModels()->Items(i));
                vm && vm->metaObject() == &ViewModel::staticMetaObject)
                return vm;
        return nullptr;
    }
    // Null for a null view model, one without a container, and a container without such a view, so
    // callers can chain Page() into it and assert once.
    template <class View>
    static View *ViewOf(Jorv::UI::TViewModel *vm)
    {
        return vm && vm->ViewContainer() ? vm->ViewContainer()->findChild<View *>() : nullptr;
    }
    // A page of its own for a spy, bound by the factory into a new tab.
    template <class Factory, class Spy>
    Spy *BindSpy()
    {
        auto *spy = new Spy;
        // Recorded at once, since TearDown deletes the spies it finds in this list.
        spies.append(spy);
        TJorvTabSheet *container = panel->CreateViewContainer();
        // The container is set on the spy as well as given to the factory: ViewOf finds the view
        // through the spy.
        spy->SetViewContainer(container);
        Factory().BindViewModelToView(spy, Main, container);
        return spy;
    }

    QPointer<QWidget> form;
    TStelvaneMainViewPanel *panel = nullptr;
    QList<QObject *> spies;
    // Keyed by the pointers in savedSettings and so by address, not by text. That is enough here,
    // as the map is filled from that array and then walked, never searched with another string.
    std::map<const char *, QVariant> saved;
    QString savedFormatSQL;
    static constexpr const char *savedSettings[] = {
        "ShowFilter", "CellSelect", "ShowImages", "ShowRowid", "ShowRecordCounts", "NumTimeType",
        "BooleanTrueValues", "BooleanFalseValues", "MaxTextSize", "ShowResults", "WordWrap", "TabWidth",
        "SmartTabs", "ShowCellHints", "HighlightSuspiciousValues", "ShowNullValues", "MaxBlobSize"};
};

TEST_F(PageFactoriesTest, TheMainWindowsPagesComeFromTheirFactories)
{
    struct Expected
    {
        Jorv::UI::TViewModel *Page;
        QWidget *View;
    };
    const QList<Expected> pages = {
        {Page<TStelvaneDbPropertiesViewModel>(), ViewOf<TStelvaneDbPropertiesView>(Page<TStelvaneDbPropertiesViewModel>())},
        {Page<TStelvaneDataViewModel>(), ViewOf<TStelvaneDataView>(Page<TStelvaneDataViewModel>())},
        {Page<TStelvaneDDLViewModel>(), ViewOf<TStelvaneDDLView>(Page<TStelvaneDDLViewModel>())},
    };
    for (const Expected &page : pages) {
        ASSERT_NE(page.Page, nullptr);
        EXPECT_NE(page.View, nullptr) << page.Page->metaObject()->className();
        auto *tab = qobject_cast<TJorvTabSheet *>(page.Page->ViewContainer());
        ASSERT_NE(tab, nullptr);
        EXPECT_FALSE(page.Page->Title().isEmpty());
        EXPECT_EQ(tab->Caption(), page.Page->Title()) << "the tab is captioned by the page's title";
        // A second title after the first check tells a live binding from a caption copied once.
        page.Page->SetTitle(QStringLiteral("Renamed"));
        EXPECT_EQ(tab->Caption(), QStringLiteral("Renamed")) << "Title follows into the tab";
    }
}

// One row of a page's table: a change of the source arrives at the target.
struct PropertyRow
{
    const char *Name;
    // Runs after the page is bound, so what it changes has to travel through a binding; it may do
    // nothing where the copy made on binding is the subject.
    std::function<void(PageFactoriesTest &, QObject *vm)> Change;
    // Gets both ends; where the expected value depends on the settings in force, it compares the
    // two itself and Expected is true.
    std::function<QVariant(QObject *vm, QWidget *view)> Read;
    QVariant Expected;
};

void SetSetting(const char *name, const QVariant &value)
{
    // setProperty returns false for a name that is no declared property, so a misspelt one fails
    // here instead of going unnoticed.
    ASSERT_TRUE(StelvaneSettings().setProperty(name, value)) << name;
}

class DataPageRowsTest : public PageFactoriesTest, public testing::WithParamInterface<PropertyRow>
{
};

TEST_P(DataPageRowsTest, ASourceChangeReachesItsTarget)
{
    auto *spy = BindSpy<TStelvaneDataViewFactory, TDataPageSpy>();
    auto *view = ViewOf<TStelvaneDataView>(spy);
    ASSERT_NE(view, nullptr);
    // Change, then Read with nothing in between: the bindings must have delivered by the time the
    // setter returns.
    GetParam().Change(*this, spy);
    EXPECT_EQ(GetParam().Read(spy, view), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DataPageRowsTest,
    testing::Values(
        PropertyRow{"ShowFilter", [](auto &, QObject *) { SetSetting("ShowFilter", !StelvaneSettings().ShowFilter()); },
                    [](QObject *, QWidget *v) {
                        return QVariant(static_cast<TStelvaneDataView *>(v)->ShowFilter() == StelvaneSettings().ShowFilter());
                    },
                    QVariant(true)},
        PropertyRow{"ShowImagesToViewModel", [](auto &, QObject *) { SetSetting("ShowImages", false); },
                    [](QObject *vm, QWidget *) { return vm->property("ShowImages"); }, QVariant(false)},
        PropertyRow{"ShowImagesToView", [](auto &, QObject *) { SetSetting("ShowImages", false); },
                    [](QObject *, QWidget *v) { return QVariant(static_cast<TStelvaneDataView *>(v)->ShowImages()); },
                    QVariant(false)},
        PropertyRow{"ShowRowidToTheDataSet", [](auto &, QObject *) { SetSetting("ShowRowid", true); },
                    [](QObject *vm, QWidget *) {
                        return QVariant(static_cast<TStelvaneDataViewModel *>(vm)->DataSet()->ShowRowID());
                    },
                    QVariant(true)},
        PropertyRow{"ShowRecordCountsToShowRecordCount", [](auto &, QObject *) { SetSetting("ShowRecordCounts", false); },
                    [](QObject *vm, QWidget *) { return vm->property("ShowRecordCount"); }, QVariant(false)},
        PropertyRow{"NumTimeType", [](auto &, QObject *) {
                        SetSetting("NumTimeType", QVariant::fromValue(Jorv::SQLite3::StorageTypes::ntUnixTimeMilliSec));
                    },
                    [](QObject *vm, QWidget *) { return vm->property("NumTimeType"); },
                    QVariant(int(Jorv::SQLite3::StorageTypes::ntUnixTimeMilliSec))},
        PropertyRow{"MaxTextSize", [](auto &, QObject *) { SetSetting("MaxTextSize", 7); },
                    [](QObject *, QWidget *v) { return QVariant(static_cast<TStelvaneDataView *>(v)->MaxTextSize()); },
                    QVariant(7)},
        PropertyRow{"ShowResults", [](auto &, QObject *) { SetSetting("ShowResults", QVariant::fromValue(Jorv::UI::srTextRecords)); },
                    [](QObject *, QWidget *v) { return QVariant(int(static_cast<TStelvaneDataView *>(v)->ShowResults())); },
                    QVariant(int(Jorv::UI::srTextRecords))},
        PropertyRow{"EditorFont", [](auto &, QObject *) {
                        // A copy is changed and assigned whole; five points more makes it a change
                        // at any size, 10 to 15 for example.
                        Jorv::UI::TFont font;
                        font.Assign(StelvaneSettings().EditorFont());
                        font.SetSize(font.Size() + 5);
                        StelvaneSettings().SetEditorFont(font);
                    },
                    [](QObject *, QWidget *v) {
                        return QVariant(static_cast<TStelvaneDataView *>(v)->EditorFont().pointSize()
                                        == StelvaneSettings().EditorFont().Size());
                    },
                    QVariant(true)},
        PropertyRow{"DataSetToTheDataSource", [](auto &, QObject *) {},
                    [](QObject *vm, QWidget *v) {
                        // With nothing done in Change, this holds only through the copy made when
                        // the page is bound.
                        return QVariant(static_cast<TStelvaneDataView *>(v)->DataSource()->DataSet()
                                        == static_cast<TStelvaneDataViewModel *>(vm)->DataSet());
                    },
                    QVariant(true)},
        PropertyRow{"TitleToTheTab", [](auto &, QObject *vm) { vm->setProperty("Title", QStringLiteral("Rows")); },
                    [](QObject *, QWidget *v) { return v->parentWidget()->property("Caption"); },
                    QVariant(QStringLiteral("Rows"))},
        PropertyRow{"ViewSelectedToViewModel", [](auto &, QObject *) {},
                    [](QObject *vm, QWidget *v) {
                        // The change starts in the view, which Change is not given, so it is made
                        // here. The event is then raised by hand if bound; if SetSelected has
                        // raised it already, the second copy brings the same value.
                        static_cast<TStelvaneDataView *>(v)->SetSelected(true);
                        Jorv::System::TNotifyEvent e = static_cast<TStelvaneDataView *>(v)->OnSelectedChange();
                        if (e.IsAssigned())
                            e(v);
                        return vm->property("Selected");
                    },
                    QVariant(true)}),
    [](const testing::TestParamInfo<PropertyRow> &info) { return std::string(info.param.Name); });

TEST_F(PageFactoriesTest, DataPageEventsCallTheirMethodsAndEitherBooleanTextReloadsOnce)
{
    auto *spy = BindSpy<TStelvaneDataViewFactory, TDataPageSpy>();
    auto *view = ViewOf<TStelvaneDataView>(spy);
    ASSERT_NE(view, nullptr);
    RaiseNotify(Main->MetadataList(), "OnChange");
    RaiseNotify(Main, "OnTypeMappingsChanged");
    view->RefreshButton()->click();
    EXPECT_EQ(spy->Calls[QStringLiteral("MetadataChange")], 1);
    EXPECT_EQ(spy->Calls[QStringLiteral("TypeMappingsChanged")], 1);
    EXPECT_EQ(spy->Calls[QStringLiteral("Refresh")], 1);

    int reloads = 0;
    struct Counter : QObject
    {
        int *Count;
        void Changed(QObject *, const QString &name)
        {
            if (name == QLatin1String("BooleanValues"))
                ++*Count;
        }
    } counter;
    counter.Count = &reloads;
    spy->AddObserver(Jorv::System::TPropertyChangedEvent(&counter, &Counter::Changed));
    // The appended text makes the new value differ from the stored one, so the setting does
    // change. Both texts lead to the one BooleanValues notice, and the exact counts 1 and 2 fail a
    // change that is announced twice.
    SetSetting("BooleanTrueValues", StelvaneSettings().BooleanTrueValues() + QStringLiteral(",oui"));
    EXPECT_EQ(reloads, 1);
    SetSetting("BooleanFalseValues", StelvaneSettings().BooleanFalseValues() + QStringLiteral(",non"));
    EXPECT_EQ(reloads, 2);
    // Must happen before counter leaves scope: TearDown puts the boolean texts back while the spy
    // is still alive, and that would call a dead object. The event built here has to equal the one
    // added.
    spy->RemoveObserver(Jorv::System::TPropertyChangedEvent(&counter, &Counter::Changed));
}

TEST_F(PageFactoriesTest, SQLPageCarriesTheTextBothWaysAndItsEvents)
{
    auto *spy = BindSpy<TStelvaneSQLViewFactory, TSQLPageSpy>();
    auto *view = ViewOf<TStelvaneSQLView>(spy);
    ASSERT_NE(view, nullptr);

    // From the page outward to the view and the main view model; further down the same chain
    // starts at the editor. The two texts differ, so a value left over from the first half cannot
    // pass.
    spy->SetSQL(QStringLiteral("select 1"));
    EXPECT_EQ(view->SQL(), QStringLiteral("select 1"));
    EXPECT_EQ(Main->SQL(), QStringLiteral("select 1"));
    view->SynMemo()->SetText(QStringLiteral("select 2"));
    EXPECT_EQ(spy->SQL(), QStringLiteral("select 2")) << "the editor's change reaches the page";
    EXPECT_EQ(Main->SQL(), QStringLiteral("select 2")) << "and through it the main view model";
    spy->SetQueryStatus(QStringLiteral("Running"));
    EXPECT_EQ(Main->QueryStatus(), QStringLiteral("Running"));

    SetSetting("WordWrap", !StelvaneSettings().WordWrap());
    EXPECT_EQ(view->SynMemo()->WordWrap(), StelvaneSettings().WordWrap());
    SetSetting("TabWidth", 7);
    EXPECT_EQ(view->SynMemo()->tabWidth(), 7);

    RaiseNotify(Main->MetadataList(), "OnChange");
    RaiseText(view, "OnDropFile", QStringLiteral("/tmp/x.sql"));
    RaiseNotify(view, "OnQueryAborted");
    EXPECT_EQ(spy->Calls[QStringLiteral("MetadataChange")], 1);
    EXPECT_EQ(spy->Calls[QStringLiteral("DropFile")], 1);
    EXPECT_EQ(spy->Calls[QStringLiteral("QueryAborted")], 1);
    // Checked as bound but not raised, so no query or script is started from here.
    EXPECT_TRUE(spy->OnShowSQLResults().IsAssigned());
    EXPECT_TRUE(spy->OnQueryStarted().IsAssigned());
    EXPECT_TRUE(view->OnNewSQLTab().IsAssigned());
    EXPECT_TRUE(view->OnOpenRecentSQLScript().IsAssigned());
    EXPECT_FALSE(view->SQLPopupMenu()->actions().isEmpty()) << "filled from the main view model's SQL menu";
}

TEST_F(PageFactoriesTest, DDLPageStartsFromTheStoredSwitchAndStoresItsToggle)
{
    // An empty value and "0" both mean off. The switch is read when a page is bound, so each
    // stored value needs a page of its own.
    for (const QString &stored : {QString(), QStringLiteral("0")}) {
        Jorv::UI::KeyValueSettings()->SetValues(QStringLiteral("FormatSQL"), stored);
        auto *spy = BindSpy<TStelvaneDDLViewFactory, TDDLPageSpy>();
        auto *view = ViewOf<TStelvaneDDLView>(spy);
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->ShowFormatted()) << "stored '" << stored.toStdString() << "'";
        ASSERT_FALSE(spy->FormattedAtText.isEmpty());
        EXPECT_FALSE(spy->FormattedAtText.first());
    }
    // The last spy of the loop, bound with "0", so the click below turns the switch on.
    auto *spy = spies.constLast();
    auto *ddl = qobject_cast<TDDLPageSpy *>(spy);
    auto *view = ViewOf<TStelvaneDDLView>(ddl);
    view->FormatSQLSwitch()->click();
    // On is stored as "-1", not "1", and the next page has to read that value back.
    EXPECT_EQ(Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("FormatSQL")), QStringLiteral("-1"));
    EXPECT_TRUE(ddl->ShowFormatted()) << "the toggle reaches the page";

    // A second page bound after the click shows that the stored value, not the first page's state,
    // sets the switch.
    auto *next = BindSpy<TStelvaneDDLViewFactory, TDDLPageSpy>();
    EXPECT_TRUE(ViewOf<TStelvaneDDLView>(next)->ShowFormatted());
    ASSERT_FALSE(next->FormattedAtText.isEmpty());
    EXPECT_TRUE(next->FormattedAtText.first()) << "switched on before the first DDL text";

    next->SetDDL(QStringLiteral("CREATE TABLE t(a)"));
    EXPECT_EQ(ViewOf<TStelvaneDDLView>(next)->Text(), QStringLiteral("CREATE TABLE t(a)"));
    SetSetting("TabWidth", 5);
    EXPECT_EQ(ViewOf<TStelvaneDDLView>(next)->SynMemo()->tabWidth(), 5);
    RaiseNotify(Main->MetadataList(), "AfterRefresh");
    EXPECT_EQ(next->Calls[QStringLiteral("MetadataAfterRefresh")], 1);
}

// The toolbar, the main menu and the page's button all run the same command of the
// database page's view model; its state enables all three.
class DbPageTest : public PageFactoriesTest
{
protected:
    // Finds the window's items linked to the named action. An item whose parent is a QToolBar
    // counts as on the bar and any other as in the menu, so the two calls split the items without
    // overlap.
    QList<QAction *> ControlsOf(const QString &actionName, bool inToolBar) const
    {
        QList<QAction *> found;
        for (auto *item : form->findChildren<Jorv::UI::TJorvBarItem *>())
            if (item->LinkedAction() && item->LinkedAction()->objectName() == actionName) {
                const bool onBar = qobject_cast<QToolBar *>(item->parent()) != nullptr;
                if (onBar == inToolBar)
                    found.append(item);
            }
        return found;
    }
};

TEST_F(DbPageTest, VacuumFromToolbarMenuAndButtonCallsThePageOnceEach)
{
    auto *spy = BindSpy<TStelvaneDbPropertiesViewFactory, TDbPropertiesPageSpy>();
    auto *view = ViewOf<TStelvaneDbPropertiesView>(spy);
    ASSERT_NE(view, nullptr);
    // Triggering a disabled QAction does nothing, so the action is enabled first; the state it had
    // from the page is not the subject here.
    Main->Actions()->GetItemByName(QStringLiteral("acVacuum"))->SetEnabled(true);
    const QList<QAction *> menuItems = ControlsOf(QStringLiteral("acVacuum"), false);
    const QList<QAction *> toolItems = ControlsOf(QStringLiteral("acVacuum"), true);
    ASSERT_FALSE(menuItems.isEmpty()) << "acVacuum in the main menu";

    // The count runs on: 1 after the menu, 2 after the toolbar, 3 after the button, or 2 if the
    // toolbar has no such item. A control that called twice would be one ahead.
    int expected = 0;
    menuItems.first()->trigger();
    EXPECT_EQ(spy->Calls[QStringLiteral("Vacuum")], ++expected) << "main menu";
    if (!toolItems.isEmpty()) {
        toolItems.first()->trigger();
        EXPECT_EQ(spy->Calls[QStringLiteral("Vacuum")], ++expected) << "toolbar";
    }
    view->VacuumButton()->click();
    EXPECT_EQ(spy->Calls[QStringLiteral("Vacuum")], ++expected) << "page button";
}

TEST_F(DbPageTest, ModifiedAndCanCheckpointEnableTheActionsEverywhere)
{
    auto *spy = BindSpy<TStelvaneDbPropertiesViewFactory, TDbPropertiesPageSpy>();
    auto *view = ViewOf<TStelvaneDbPropertiesView>(spy);
    ASSERT_NE(view, nullptr);
    auto *apply = Main->Actions()->GetItemByName(QStringLiteral("acApplyDbProperties"));
    auto *cancel = Main->Actions()->GetItemByName(QStringLiteral("acCancelDbProperties"));
    ASSERT_NE(apply, nullptr);
    ASSERT_NE(cancel, nullptr);

    // True first, because the spy starts unmodified and the false below is then a change.
    spy->SetSpyModified(true);
    EXPECT_TRUE(apply->Enabled());
    EXPECT_TRUE(view->ApplyButton()->isEnabled());
    spy->SetSpyModified(false);
    EXPECT_FALSE(apply->Enabled());
    EXPECT_FALSE(cancel->Enabled());
    EXPECT_FALSE(view->ApplyButton()->isEnabled());
    EXPECT_FALSE(view->CancelButton()->isEnabled());
    for (QAction *item : ControlsOf(QStringLiteral("acApplyDbProperties"), false)
                             + ControlsOf(QStringLiteral("acApplyDbProperties"), true))
        EXPECT_FALSE(item->isEnabled());

    // CanCheckpoint has been true since the page was bound, so all four actions have to follow
    // this one notice.
    spy->SetSpyCanCheckpoint(false);
    for (const char *name : {"acCheckpointPassive", "acCheckpointFull", "acCheckpointRestart", "acCheckpointTruncate"})
        EXPECT_FALSE(Main->Actions()->GetItemByName(QString::fromLatin1(name))->Enabled()) << name;
}

} // namespace

#include "PageViewFactoriesTest.moc"
