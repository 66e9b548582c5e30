/*
 * Checks how a view panel picks the control to focus, how its selected state and the keyboard
 * focus drive each other, and when it reports being shown. Each test builds views inside one real
 * window, because focus and visibility depend on a shown parent chain. Selecting a view brings its
 * tabs to the front and focuses its first input control, unless the focus is already inside; focus
 * entering or leaving the view selects or deselects it in turn.
 */
#include "Controls/UI/ViewPanelVcl.h"

#include "Controls/Button.h"
#include "Controls/CheckBox.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/Memo.h"
#include "Controls/PageControl.h"
#include "Controls/RadioButton.h"
#include "Controls/SpinEdit.h"
#include "Controls/SynMemo.h"
#include "Controls/TreeList.h"
#include "TestEventLoop.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace Jorv::UI {
namespace {

using System::Tests::RunEventsUntil;

// Gives the controls one size, so that the position alone tells them apart, and names them for the
// checks to compare. The parent owns the control.
template <class Control>
Control *ViewPanelPlace(QWidget *parent, const char *name, int x, int y)
{
    auto *control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(x, y, 120, 24);
    return control;
}

// The control that holds the focus, below a first edit.
template <class Control>
QWidget *ViewPanelPlaceHeld(QWidget *view)
{
    return ViewPanelPlace<Control>(view, "held", 10, 60);
}

// Counts a notify event.
class ViewPanelEvents : public QObject
{
public:
    int SelectedChanges = 0;
    int Shows = 0;
    void SelectedChanged(QObject *) { ++SelectedChanges; }
    void Shown(QObject *) { ++Shows; }
};

// A shown, active window; the view sits where each test puts it.
class ViewPanelTest : public testing::Test
{
protected:
    // Waits for the window to become active, which takes a few rounds of events. Focus changes are
    // delivered to the active window, so the focus tests would not see them without this.
    void ShowWindow()
    {
        m_window.resize(640, 480);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(RunEventsUntil([this] { return m_window.isActiveWindow(); }));
    }

    QWidget m_window;
};

struct ViewPanelFocusCase
{
    const char *Name;
    std::function<void(TViewPanel *)> Fill;
    const char *Expected; // Empty: no control.
};

// Each case fills a fresh view and names the control that GetFocusControl must return. The smaller
// y wins, and x decides between controls of the same height in the view.
TEST_F(ViewPanelTest, FocusControlIsTheTopMostThenLeftMostInputControl)
{
    const ViewPanelFocusCase cases[] = {
        {"top, then left",
         [](TViewPanel *view) {
             // "right" and "left" share y 40, so x 10 beats x 200; "lower" shares that x but loses
             // on y. A button counts as an input control.
             ViewPanelPlace<Controls::TJorvEdit>(view, "right", 200, 40);
             ViewPanelPlace<Controls::TJorvButton>(view, "left", 10, 40);
             ViewPanelPlace<Controls::TJorvEdit>(view, "lower", 10, 80);
         },
         "left"},
        {"unchecked radio skipped",
         [](TViewPanel *view) {
             // The unchecked radio button lies higher, yet the checked one is chosen, as it is the
             // one that stands for the group's current value.
             ViewPanelPlace<Controls::TJorvRadioButton>(view, "unchecked", 10, 5);
             ViewPanelPlace<Controls::TJorvRadioButton>(view, "checked", 10, 50)->setChecked(true);
         },
         "checked"},
        {"disabled and hidden skipped",
         [](TViewPanel *view) {
             // The three controls above the combo box are passed over, each for its own reason:
             // disabled, hidden, and a label that takes no input.
             ViewPanelPlace<Controls::TJorvEdit>(view, "disabled", 10, 5)->setEnabled(false);
             ViewPanelPlace<Controls::TJorvEdit>(view, "hidden", 10, 10)->hide();
             ViewPanelPlace<QLabel>(view, "label", 10, 15);
             ViewPanelPlace<Controls::TJorvComboBox>(view, "combo", 10, 30);
         },
         "combo"},
        {"positions add up the parent chain",
         [](TViewPanel *view) {
             auto *group = ViewPanelPlace<QWidget>(view, "group", 0, 100);
             group->resize(300, 100);
             // The check box is at 0 within the group, but the group is at 100 in the view, so the
             // spin edit at 60 comes first. Comparing the controls' own y values would pick the
             // wrong one.
             ViewPanelPlace<Controls::TJorvCheckBox>(group, "in group", 0, 0);
             ViewPanelPlace<Controls::TJorvSpinEdit>(view, "spin", 200, 60);
         },
         "spin"},
        {"no input control",
         [](TViewPanel *view) { ViewPanelPlace<QLabel>(view, "label", 0, 0); },
         ""},
    };
    ShowWindow();
    for (const ViewPanelFocusCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *view = new TViewPanel(&m_window);
        view->setGeometry(20, 20, 500, 400);
        c.Fill(view);
        view->show();
        QWidget *control = view->GetFocusControl();
        // No control is turned into a null string, which Qt compares as equal to the empty one
        // that the last case expects.
        EXPECT_EQ(control ? control->objectName() : QString(), QString::fromLatin1(c.Expected));
        // Takes the view out of the window before the next case puts its own in the same place.
        delete view;
    }
}

// The view sits on the second tab of a page control that itself sits on the second tab of another,
// so neither level shows at the start.
TEST_F(ViewPanelTest, SelectingAViewBehindHiddenTabsActivatesThemAndFocusesItsFirstControl)
{
    auto *outer = new Controls::TJorvPageControl(&m_window);
    outer->setGeometry(0, 0, 640, 480);
    QWidget *outerFirst = outer->AddTab(QStringLiteral("first"));
    QWidget *outerSecond = outer->AddTab(QStringLiteral("second"));
    auto *inner = new Controls::TJorvPageControl(outerSecond);
    inner->setGeometry(0, 0, 600, 400);
    QWidget *innerFirst = inner->AddTab(QStringLiteral("a"));
    QWidget *innerSecond = inner->AddTab(QStringLiteral("b"));
    auto *elsewhere = ViewPanelPlace<Controls::TJorvEdit>(outerFirst, "elsewhere", 10, 10);
    auto *view = new TViewPanel(innerSecond);
    view->setGeometry(0, 0, 500, 300);
    // This radio button is higher than the edit but unchecked, so the focus has to go to "name".
    ViewPanelPlace<Controls::TJorvRadioButton>(view, "unchecked", 10, 5);
    ViewPanelPlace<Controls::TJorvEdit>(view, "name", 10, 40);
    ViewPanelEvents events;
    view->SetOnSelectedChange({&events, &ViewPanelEvents::SelectedChanged});
    ShowWindow();
    elsewhere->setFocus();
    ASSERT_EQ(outer->currentWidget(), outerFirst);
    ASSERT_EQ(inner->currentWidget(), innerFirst);

    // One call has to turn both page controls, since a control on a hidden page cannot take the
    // focus on screen.
    view->SetSelected(true);
    EXPECT_EQ(outer->currentWidget(), outerSecond);
    EXPECT_EQ(inner->currentWidget(), innerSecond);
    ASSERT_NE(m_window.focusWidget(), nullptr);
    EXPECT_EQ(m_window.focusWidget()->objectName(), QStringLiteral("name"));
    EXPECT_TRUE(view->Selected());
    EXPECT_EQ(events.SelectedChanges, 1);

    // The focus moving out deselects the view; deselecting moves nothing.
    outer->setCurrentWidget(outerFirst);
    elsewhere->setFocus();
    EXPECT_FALSE(view->Selected());
    // One change for selecting and one for deselecting; the tab changes and focus moves between
    // them add none.
    EXPECT_EQ(events.SelectedChanges, 2);
    EXPECT_EQ(m_window.focusWidget(), elsewhere);
}

TEST_F(ViewPanelTest, AViewThatHoldsTheFocusKeepsIt)
{
    // The editable combo box and the spin edit take the focus in their inner line edit.
    const std::pair<const char *, std::function<QWidget *(QWidget *)>> cases[] = {
        {"edit", &ViewPanelPlaceHeld<Controls::TJorvEdit>},
        {"editable combo box",
         [](QWidget *view) {
             QWidget *combo = ViewPanelPlaceHeld<Controls::TJorvComboBox>(view);
             // Qt gives a combo box its inner line edit only once it is editable, so this comes
             // before the focus is set.
             static_cast<Controls::TJorvComboBox *>(combo)->setEditable(true);
             return combo;
         }},
        {"spin edit", &ViewPanelPlaceHeld<Controls::TJorvSpinEdit>},
        {"memo", &ViewPanelPlaceHeld<Controls::TJorvMemo>},
        {"code editor", &ViewPanelPlaceHeld<Controls::TJorvSynMemo>},
        {"tree", &ViewPanelPlaceHeld<Controls::TJorvTreeList>},
    };
    ShowWindow();
    for (const auto &[name, place] : cases) {
        SCOPED_TRACE(name);
        auto *view = new TViewPanel(&m_window);
        view->setGeometry(0, 0, 500, 300);
        // This edit is topmost and would be the view's choice, so a selection that ignored the
        // focus already inside would move it here and fail the test.
        ViewPanelPlace<Controls::TJorvEdit>(view, "first", 10, 10);
        QWidget *held = place(view);
        view->show();
        held->setFocus();
        QWidget *focused = m_window.focusWidget();
        // For a control made of several widgets the focus may be in a child, so either the control
        // or a descendant is accepted.
        ASSERT_TRUE(focused == held || held->isAncestorOf(focused));
        EXPECT_TRUE(view->Selected()); // entering selects
        // Deselecting clears the flag but leaves the focus where it is. Selecting again then finds
        // the focus inside and must not move it to "first".
        view->SetSelected(false);
        EXPECT_EQ(m_window.focusWidget(), focused);
        view->SetSelected(true);
        EXPECT_EQ(m_window.focusWidget(), focused);
        delete view;
    }
}

TEST_F(ViewPanelTest, ShowingAHiddenViewFiresOnShowOnce)
{
    auto *view = new TViewPanel(&m_window);
    ViewPanelEvents events;
    // Bound before the window is shown, so the total of 1 covers that showing too, along with the
    // hiding and the two calls with true.
    view->SetOnShow({&events, &ViewPanelEvents::Shown});
    ShowWindow();
    view->SetVisible(false);
    view->SetVisible(true);
    view->SetVisible(true);
    EXPECT_EQ(events.Shows, 1);
    EXPECT_TRUE(view->isVisible());
    // The published name reaches the panel's own property, not only Qt's.
    EXPECT_TRUE(view->setProperty("Visible", false));
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(events.Shows, 1);
}

} // namespace
} // namespace Jorv::UI
