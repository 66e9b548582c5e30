/*
 * Tests the main panel in a real form: saving and restoring window state, status bar progress,
 * registered services, focus and redraw handling, page containers, a two-way binding and the
 * editing of crash reports. The fixture makes a new form and panel for each test and replaces the
 * panel's tick count with a clock that tests move by hand. Restore tests put text into the
 * settings, or let a closing form save it, then call RestoreWindowState and read the widgets.
 * Settings and the clock source outlive a single panel, so TearDown has to reset both.
 */
#include "View/MainView.h"

#include "Binding/Properties.h"
#include "Binding/UI/Progress.h"
#include "Common/Settings.h"
#include "Controls/PageControl.h"
#include "Controls/Splitter.h"
#include "Controls/StatusBar.h"
#include "Controls/TreeList.h"
#include "System/NotifyProperty.h"
#include "System/Services.h"
#include "UI/CrashReport.h"
#include "UI/DX.h"
#include "UI/TextPopupIntf.h"
#include "UI/ViewFormVcl.h"
#include "View/MainViewIntf.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

using namespace Stelvane;
using Jorv::Controls::TJorvPageControl;
using Jorv::Controls::TJorvTabSheet;

namespace {

// A main form with its panel, as the main view factory makes them, on the process's
// settings; every key the panel stores is removed again afterwards.
class MainViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        form = new Jorv::UI::TViewForm;
        form->MakeMainWindow();
        form->resize(900, 600);
        panel = new TStelvaneMainViewPanel(form);
        TStelvaneMainViewPanel::SetTickCountSource([this] { return clock; });
    }
    void TearDown() override
    {
        // The source is static and its lambda captures this fixture, so it must be dropped before
        // the fixture goes.
        TStelvaneMainViewPanel::SetTickCountSource({});
        delete form.data();
        TStelvaneSettings &settings = StelvaneSettings();
        // Empty text counts as nothing stored, as the Missing case below relies on, so the next
        // test starts without these values.
        for (const char *key : {"SelectedNode", "TreeWidth", "SelectedTab"})
            static_cast<Jorv::UI::IKeyValueSettings &>(settings).SetValues(QString::fromLatin1(key), QString());
        settings.SetHiddenToolbars({});
        settings.SetExpandedNodes({});
    }

    // Writes raw text through the key-value interface, which lets a test store something like
    // "abc" where a number is expected.
    void Store(const char *key, const QString &value)
    {
        static_cast<Jorv::UI::IKeyValueSettings &>(StelvaneSettings()).SetValues(QString::fromLatin1(key), value);
    }
    QString Stored(const char *key)
    {
        return static_cast<Jorv::UI::IKeyValueSettings &>(StelvaneSettings()).GetValues(QString::fromLatin1(key));
    }
    void AddPages(int count)
    {
        for (int i = 0; i < count; ++i)
            panel->CreateViewContainer()->SetCaption(QStringLiteral("Page %1").arg(i));
    }
    QString Message() const { return panel->StatusBar()->currentMessage(); }

    QPointer<Jorv::UI::TViewForm> form;
    TStelvaneMainViewPanel *panel = nullptr; // Owned by the form.
    // Milliseconds handed to the panel as its tick count. Time stands still unless a test adds to
    // it, so limits can be hit to the millisecond.
    quint32 clock = 50000;
};

// Stored is the raw text of the setting, and Expected the index that must be current afterwards
// among three pages.
struct TSelectedTabCase
{
    const char *Name;
    const char *Stored;
    int Expected;
};

class MainViewSelectedTabTest : public MainViewTest, public testing::WithParamInterface<TSelectedTabCase>
{};

TEST_P(MainViewSelectedTabTest, AStoredTabIsReadAsANumberAndClamped)
{
    AddPages(3);
    // Starting from the middle page means that a result of 0 or 2 can only come from the restore.
    panel->PageControl()->setCurrentIndex(1);
    Store("SelectedTab", QString::fromLatin1(GetParam().Stored));

    panel->RestoreWindowState();

    EXPECT_EQ(panel->PageControl()->currentIndex(), GetParam().Expected);
}

// With three pages the valid indexes are 0 to 2: 7 is cut to 2 and -1 raised to 0, while text that
// is no number, or is empty, reads as 0.
const TSelectedTabCase selectedTabCases[] = {
    {"BeyondTheLast", "7", 2},
    {"Negative", "-1", 0},
    {"NotANumber", "abc", 0},
    {"Inside", "1", 1},
    {"Missing", "", 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, MainViewSelectedTabTest, testing::ValuesIn(selectedTabCases),
                         [](const testing::TestParamInfo<TSelectedTabCase> &info) { return info.param.Name; });

TEST_F(MainViewTest, AStoredTreeWidthThatIsNoNumberKeepsTheWidth)
{
    // A width set by hand shows that unreadable text leaves the tree as it is, instead of becoming
    // 0 as it does for the tab.
    panel->Tree()->resize(240, panel->Tree()->height());
    Store("TreeWidth", QStringLiteral("abc"));
    panel->RestoreWindowState();
    EXPECT_EQ(panel->Tree()->width(), 240);

    Store("TreeWidth", QStringLiteral("321"));
    panel->RestoreWindowState();
    EXPECT_EQ(panel->Tree()->width(), 321);
}

TEST_F(MainViewTest, TheMainMenuAndTheHeaderCannotBeHiddenOtherListedToolbarsStayHidden)
{
    Jorv::UI::TJorvBarManager *bars = panel->BarManager();
    Jorv::UI::TJorvToolBar *mainMenu = bars->AddToolBar(QStringLiteral("bar_MainMenu"), QStringLiteral("Main"));
    Jorv::UI::TJorvToolBar *header = bars->AddToolBar(QStringLiteral("HeaderPanel"), QStringLiteral("Header"));
    Jorv::UI::TJorvToolBar *sql = bars->AddToolBar(QStringLiteral("bar_SQL"), QStringLiteral("SQL"));
    Jorv::UI::TJorvToolBar *edit = bars->AddToolBar(QStringLiteral("bar_Edit"), QStringLiteral("Edit"));
    // Hidden beforehand and left out of the list, so this bar shows that a restore also makes
    // toolbars visible, not only hides them.
    edit->Visibility()->SetVisible(false);
    // Both protected bars are listed, the header in another letter case than its name, and both
    // must still be visible after the restore.
    StelvaneSettings().SetHiddenToolbars(
        {QStringLiteral("bar_MainMenu"), QStringLiteral("HEADERPANEL"), QStringLiteral("bar_SQL")});

    panel->RestoreWindowState();

    EXPECT_TRUE(mainMenu->Visibility()->Visible());
    EXPECT_TRUE(header->Visibility()->Visible());
    EXPECT_FALSE(sql->Visibility()->Visible());
    EXPECT_TRUE(edit->Visibility()->Visible()); // not listed: shown again
}

TEST_F(MainViewTest, ANewWindowRestoresTheWidthTabAndToolbarsTheLastOneSaved)
{
    AddPages(3);
    panel->PageControl()->setCurrentIndex(2);
    panel->Tree()->resize(333, panel->Tree()->height());
    panel->BarManager()->AddToolBar(QStringLiteral("bar_File"), QStringLiteral("File"));
    panel->BarManager()->AddToolBar(QStringLiteral("bar_SQL"), QStringLiteral("SQL"))->Visibility()->SetVisible(false);
    form->close(); // the form's close saves the state

    EXPECT_EQ(Stored("TreeWidth"), QStringLiteral("333"));
    EXPECT_EQ(Stored("SelectedTab"), QStringLiteral("2"));
    // Only hidden bars are stored, so bar_File, which was visible, is absent from the list.
    EXPECT_EQ(StelvaneSettings().HiddenToolbars(), QStringList{QStringLiteral("bar_SQL")});

    // The old form goes first, so two panels are not alive together and the new one can get its
    // state only from the settings.
    delete form.data();
    form = new Jorv::UI::TViewForm;
    form->MakeMainWindow();
    panel = new TStelvaneMainViewPanel(form);
    // Pages and toolbars have to exist before the restore: the stored index 2 is clamped to the
    // pages present, and the hidden names need bars to apply to.
    AddPages(3);
    Jorv::UI::TJorvToolBar *file = panel->BarManager()->AddToolBar(QStringLiteral("bar_File"), QStringLiteral("File"));
    Jorv::UI::TJorvToolBar *sql = panel->BarManager()->AddToolBar(QStringLiteral("bar_SQL"), QStringLiteral("SQL"));
    panel->RestoreWindowState();

    EXPECT_EQ(panel->Tree()->width(), 333);
    EXPECT_EQ(panel->PageControl()->currentIndex(), 2);
    EXPECT_TRUE(file->Visibility()->Visible());
    EXPECT_FALSE(sql->Visibility()->Visible());
}

// --- Progress

struct TProgressCase
{
    const char *Name;
    int Position;
    int Total;
    const char *Expected;
};

class MainViewProgressTest : public MainViewTest, public testing::WithParamInterface<TProgressCase>
{};

TEST_P(MainViewProgressTest, AReportShowsAsTheStatusBarsMessage)
{
    // The report goes through the service and not the panel, which also proves that the panel's
    // constructor registered it as the progress display.
    Jorv::UI::GetProgressService()->DoProgress(QStringLiteral("Rebuilding tree..."), GetParam().Position,
                                               GetParam().Total);
    EXPECT_EQ(Message(), QString::fromUtf8(GetParam().Expected));
}

// The percentage is position by total with two decimals, so 1 of 3 gives 33.33, and it isn't
// capped: 5 of 4 gives 125.00. A total of 0 drops the "of" part and the percentage, and a position
// of 0 then drops the number as well.
const TProgressCase progressCases[] = {
    {"OneOfFour", 1, 4, "Rebuilding tree... 1 of 4, 25.00%"},
    {"ThirdOfThree", 1, 3, "Rebuilding tree... 1 of 3, 33.33%"},
    {"PositionWithoutTotal", 3, 0, "Rebuilding tree... 3"},
    {"TextAlone", 0, 0, "Rebuilding tree..."},
    {"PastTheTotal", 5, 4, "Rebuilding tree... 5 of 4, 125.00%"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MainViewProgressTest, testing::ValuesIn(progressCases),
                         [](const testing::TestParamInfo<TProgressCase> &info) { return info.param.Name; });

TEST_F(MainViewTest, ReportsWithATotalShowAtMostEveryTenthOfASecondThenReady)
{
    panel->DoProgress(QStringLiteral("Step"), 1, 10);
    // Only 60 ms after the first display, so the second report is swallowed and the message stays
    // at step 1.
    clock += 60;
    panel->DoProgress(QStringLiteral("Step"), 2, 10);
    EXPECT_EQ(Message(), QStringLiteral("Step 1 of 10, 10.00%"));
    clock += 41; // 101 ms after the first display
    panel->DoProgress(QStringLiteral("Step"), 3, 10);
    EXPECT_EQ(Message(), QStringLiteral("Step 3 of 10, 30.00%"));
    // No time has passed since step 3 was shown, yet this report appears because it has no total.
    panel->DoProgress(QStringLiteral("Counting"), 7, 0); // without a total: always
    EXPECT_EQ(Message(), QStringLiteral("Counting 7"));
    EXPECT_TRUE(panel->StatusTimer()->isActive());

    // The last display was at 50101, so this tick comes at 51101, exactly 1000 ms later, and
    // changes nothing. One more millisecond passes the limit. The tick is called directly, so the
    // test needn't wait for the real timer.
    clock += 1000;
    panel->StatusTimerTick();
    EXPECT_EQ(Message(), QStringLiteral("Counting 7")); // not yet more than a second
    clock += 1;
    panel->StatusTimerTick();
    EXPECT_EQ(Message(), QStringLiteral("Ready!"));
    // The tick that puts up the ready text also stops the timer.
    EXPECT_FALSE(panel->StatusTimer()->isActive());
    EXPECT_EQ(panel->StatusBar()->PanelCount(), 3);
}

TEST_F(MainViewTest, TheServicesAreThePanelsWhileItLives)
{
    EXPECT_NE(Jorv::System::FindService<Jorv::UI::IJorvTextPopup>(), nullptr);
    const auto dataPopup = Jorv::System::FindService<IStelvaneDataPopup>();
    ASSERT_NE(dataPopup, nullptr);
    EXPECT_EQ(dataPopup->GetPopupMenu(), panel->DataPopupMenu());
    const auto mainDataPopup = Jorv::System::FindService<IStelvaneMainDataPopup>();
    ASSERT_NE(mainDataPopup, nullptr);
    EXPECT_EQ(mainDataPopup->GetPopupMenu(), panel->MainDataPopupMenu());
    // Kept beyond the panel's life on purpose, to see what a late caller meets.
    const std::shared_ptr<Jorv::UI::IProgress> progress = Jorv::UI::GetProgressService();

    // The panel goes with its form and must withdraw its services on the way.
    delete form.data();

    EXPECT_EQ(Jorv::System::FindService<Jorv::UI::IJorvTextPopup>(), nullptr);
    EXPECT_EQ(mainDataPopup->GetPopupMenu(), nullptr); // a kept reference does nothing now
    // The check is against the old object and not against null, so another progress service may
    // take over once the panel is gone.
    EXPECT_NE(Jorv::UI::GetProgressService(), progress);
    EXPECT_NO_THROW(progress->DoProgress(QStringLiteral("late"), 1, 2));
}

// --- Tree panel, redrawing, pages

TEST_F(MainViewTest, TheTreePanelIsAtLeast200WideWithTheSplitterAtItsEdgeAndTheFocus)
{
    // A widget gets the keyboard focus only in a window that is shown and active.
    form->show();
    form->activateWindow();
    // A width of 150 is raised to the minimum of 200, while 300 is left alone.
    for (int width : {150, 300}) {
        panel->Tree()->resize(width, panel->Tree()->height());
        panel->ViewTreePanel(nullptr);
        // Layout and focus changes may still be waiting as events, so they are handled before the
        // geometry is read.
        QApplication::processEvents();
        EXPECT_EQ(panel->Tree()->width(), qMax(width, 200));
        // QRect's right() is the last column inside the rectangle, so the splitter starts one
        // pixel further on.
        EXPECT_EQ(panel->Splitter()->geometry().left(), panel->Tree()->geometry().right() + 1);
        EXPECT_TRUE(panel->Tree()->hasFocus());
    }
}

TEST_F(MainViewTest, RedrawingResumesOnlyAtTheLastMatchingEnd)
{
    // If this took the counter to -1, the next Begin would only bring it back to 0 and redrawing
    // would not stop.
    panel->EndUIUpdate(nullptr); // unmatched: nothing
    EXPECT_EQ(panel->UIUpdateCount(), 0);
    EXPECT_TRUE(panel->Tree()->updatesEnabled());
    panel->BeginUIUpdate(nullptr);
    panel->BeginUIUpdate(nullptr);
    // The counter falls from 2 to 1, so both the tree and the pages must still hold back their
    // redrawing.
    panel->EndUIUpdate(nullptr);
    EXPECT_FALSE(panel->Tree()->updatesEnabled());
    EXPECT_FALSE(panel->PageControl()->updatesEnabled());
    panel->EndUIUpdate(nullptr);
    EXPECT_TRUE(panel->Tree()->updatesEnabled());
    EXPECT_TRUE(panel->PageControl()->updatesEnabled());
}

TEST_F(MainViewTest, WhileTheUIIsDisabledOnlyTagOnePagesOpenAndTheTreeIsOff)
{
    AddPages(3);
    auto *designPage = qobject_cast<TJorvTabSheet *>(panel->PageControl()->widget(2));
    // Only the page at index 2 gets tag 1, so it alone may be opened while the UI is disabled.
    designPage->SetTag(1);
    TJorvPageControl *pages = panel->PageControl();

    panel->SetDisableUI(true);
    EXPECT_FALSE(pages->CanChangeTo(1));
    EXPECT_TRUE(pages->CanChangeTo(2));
    EXPECT_FALSE(panel->Tree()->isEnabled());

    panel->SetDisableUI(false);
    EXPECT_TRUE(pages->CanChangeTo(1));
    EXPECT_TRUE(panel->Tree()->isEnabled());
}

TEST_F(MainViewTest, TheTreeGetsTheFocusBackWhenTheUIReturns)
{
    form->show();
    form->activateWindow();
    panel->Tree()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(panel->Tree()->hasFocus());

    panel->SetDisableUI(true);
    QApplication::processEvents();
    // Qt takes the focus from a widget that is disabled, so the panel has to remember that the
    // tree had it in order to give it back.
    EXPECT_FALSE(panel->Tree()->hasFocus());
    panel->SetDisableUI(false);
    QApplication::processEvents();
    EXPECT_TRUE(panel->Tree()->hasFocus());
}

TEST_F(MainViewTest, SubContainersShareTheMainTabOfTheirCaptionWhateverItsCase)
{
    AddPages(1);
    // The main tab exists before the first sub container is asked for, so "sql" must find it and
    // not add another. The count stays at 2: the plain page and this tab.
    TJorvTabSheet *sqlTab = panel->PageControl()->AddTab(QStringLiteral("SQL"));

    TJorvTabSheet *first = panel->CreateViewSubContainer(QStringLiteral("sql"));
    TJorvTabSheet *second = panel->CreateViewSubContainer(QStringLiteral("SQL"));

    EXPECT_EQ(panel->PageControl()->count(), 2);
    auto *nested = first->PageControl();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested, second->PageControl());
    EXPECT_EQ(nested->parentWidget(), sqlTab);
    EXPECT_EQ(nested->count(), 2);
}

// --- Two-way pairs

// The open-database list's side of the CurrentItem pair: a setter that ignores its own
// value, as every end of a two-way binding must.
class TMainViewItemList : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QObject *CurrentItem READ CurrentItem WRITE SetCurrentItem)

public:
    QObject *CurrentItem() const { return FItem; }
    void SetCurrentItem(QObject *value)
    {
        // Counted before the comparison, so echoes that change nothing are counted too.
        ++writes;
        // Ends the round trip: without this return each side would keep notifying the other.
        if (FItem == value)
            return;
        // Stored before the notification, because the echo can arrive during that call and must
        // already find the new value.
        FItem = value;
        NotifyPropertyChanged(QStringLiteral("CurrentItem"));
    }
    int writes = 0;

private:
    QPointer<QObject> FItem;
};

TEST_F(MainViewTest, TheCurrentItemPairSettlesAfterOneEcho)
{
    TMainViewItemList list;
    QObject table;
    QObject view;
    Jorv::Binding::PropertyBinding().Add(&list, QStringLiteral("CurrentItem"), panel, QStringLiteral("CurrentItem"));
    Jorv::Binding::PropertyBinding().Add(panel, QStringLiteral("CurrentItem"), &list, QStringLiteral("CurrentItem"));
    // Adding the bindings may itself have written to the list, so those writes are discarded.
    list.writes = 0;

    list.SetCurrentItem(&table);
    EXPECT_EQ(panel->CurrentItem(), &table);
    EXPECT_LE(list.writes, 2); // the change, and at most its echo

    list.writes = 0;
    panel->SetCurrentItem(&view);
    EXPECT_EQ(list.CurrentItem(), &view);
    // The panel's change reaches the list once. The list's own notification then finds the panel
    // holding the same object, so no second write comes back.
    EXPECT_EQ(list.writes, 1);
}

// --- Crash reports

TEST_F(MainViewTest, ACrashReportLosesTheUserAndTheMachineAndTellsElevation)
{
    // The two rounds differ only in the user name; the "<admin>" mark in it must turn into the
    // elevated field before the name is removed.
    for (const bool admin : {false, true}) {
        Jorv::UI::TCrashReport report;
        report.SetField(QStringLiteral("user name"), admin ? QStringLiteral("root <admin>") : QStringLiteral("ann"));
        report.SetField(QStringLiteral("registered owner"), QStringLiteral("ann"));
        report.SetField(QStringLiteral("computer name"), QStringLiteral("desk-7"));
        report.SetField(QStringLiteral("exception message"), QStringLiteral("boom"));
        bool write = false;
        panel->EditCrashReport(report, write);
        // The fields have to be gone altogether, not merely emptied.
        EXPECT_FALSE(report.HasField(QStringLiteral("user name")));
        EXPECT_FALSE(report.HasField(QStringLiteral("registered owner")));
        EXPECT_FALSE(report.HasField(QStringLiteral("computer name")));
        // A user without the mark gives an empty elevated value, not "no".
        EXPECT_EQ(report.Field(QStringLiteral("elevated")), admin ? QStringLiteral("yes") : QString());
        EXPECT_EQ(report.Field(QStringLiteral("exception message")), QStringLiteral("boom"));
    }
}

} // namespace

#include "MainViewTest.moc"
