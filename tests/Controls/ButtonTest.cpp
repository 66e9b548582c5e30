/*
 * Checks how TJorvButton measures its caption, chooses its width and reacts to keys and mouse.
 * Expected widths are computed from the same test font the buttons use, so they hold no fixed text
 * widths. The width tests share a fixture that lends its main form to the layout guide and takes
 * it back afterwards. Key handling is checked through a real dialog, whose result tells which
 * button was clicked.
 */
#include "Controls/Button.h"

#include "ControlsTestSupport.h"
#include "UI/UxGuideIntf.h"

#include <QDialog>
#include <QKeyEvent>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace Jorv::Controls;

namespace {

// The layout metrics measure a main form with the test font.
class ButtonWidthTest : public testing::Test
{
protected:
    // The form gets its font before the guide receives it, and CheckModified comes last, so that
    // the guide sees the form in its final state.
    void SetUp() override
    {
        MainForm.setFont(ControlsTestFont());
        Guide->SetMainForm(&MainForm);
        Guide->CheckModified();
    }
    // The form dies with the fixture, while the guide may live on; without this it would keep a
    // pointer to a destroyed widget.
    void TearDown() override { Guide->SetMainForm(nullptr); }

    static int TextWidth(const QString &text) { return QFontMetrics(ControlsTestFont()).horizontalAdvance(text); }
    // The width of one "R" is the unit in which the expected padding is counted.
    static int R() { return TextWidth(QStringLiteral("R")); }

    QWidget MainForm;
    std::shared_ptr<Jorv::UI::IUxGuide> Guide = Jorv::UI::UxGuide();
};

} // namespace

TEST(ButtonCaptionTest, HotKeyMarkersAreMeasuredAsTheyShow)
{
    // Each pair is a caption and the text it is measured as. A single "&" disappears, a doubled
    // one leaves one "&", and one at the end counts as "_". In "&&&x" the first two give "&" and
    // the third marks the x, leaving "&x". An empty caption measures as a space.
    const std::pair<QString, QString> cases[] = {
        {"&Save", "Save"}, {"A&&B", "A&B"}, {"Yes&", "Yes_"}, {"N&o to All", "No to All"},
        {"&&&x", "&x"}, {"", " "}, {"&", "_"},
    };
    for (const auto &[caption, shown] : cases)
        EXPECT_EQ(TJorvButton::CaptionWithoutHotKeys(caption), shown) << caption.toStdString();
}

TEST_F(ButtonWidthTest, ACommandButtonIsNeverNarrowerThanTheCommandWidth)
{
    // With a command width of zero, the lower bound checked below would prove nothing.
    ASSERT_GT(Guide->GetCommandButtonWidth(), 0);
    TJorvButton button;
    button.setFont(ControlsTestFont());
    button.SetCaption(QStringLiteral("&OK"));
    EXPECT_EQ(button.GetOptimalWidth(), Guide->GetCommandButtonWidth());

    const QString longCaption = QStringLiteral("A caption far longer than any command button");
    button.SetCaption(longCaption);
    // Past the minimum, the caption decides: with a caption of 300 pixels and an "R" of 8, the
    // width is 300 + 3 * 8 + 14 = 338.
    EXPECT_EQ(button.GetOptimalWidth(), TextWidth(longCaption) + 3 * R() + 14);
}

TEST_F(ButtonWidthTest, OtherButtonsFitTheirShownCaption)
{
    // extraRs is the additional padding of the kinds with a drop-down, in widths of "R". With an
    // "R" of 8, a standard button adds 3 * 8 + 14 = 38 pixels to its caption and a drop-down one 5
    // * 8 + 14 = 54.
    struct Case { QString caption; QString shown; TcxButtonKind kind; int extraRs; };
    const Case cases[] = {
        {"OK", "OK", cxbkStandard, 0},
        {"A&&B", "A&B", cxbkStandard, 0},
        {"Yes&", "Yes_", cxbkStandard, 0},
        {"&Options", "Options", cxbkDropDown, 2},
        {"", " ", cxbkDropDownButton, 2},
    };
    for (const Case &c : cases) {
        TJorvButton button;
        button.setFont(ControlsTestFont());
        button.SetCommandButton(false);
        button.SetKind(c.kind);
        button.SetCaption(c.caption);
        EXPECT_EQ(button.GetOptimalWidth(), TextWidth(c.shown) + (3 + c.extraRs) * R() + 14)
            << c.caption.toStdString();
    }
}

TEST_F(ButtonWidthTest, AnAutoWidthButtonFollowsCaptionAndFontOnceItsWindowExists)
{
    QWidget form;
    TJorvButton button(&form);
    button.setFont(ControlsTestFont());
    button.SetCommandButton(false);
    button.SetCaption(QStringLiteral("Short"));
    // The width of 10 is below even the fixed 14 pixels of padding, so any adjustment is sure to
    // show.
    button.setGeometry(7, 9, 10, 23);
    button.SetAutoWidth(true);
    EXPECT_EQ(button.width(), 10) << "no window yet";

    form.show();
    EXPECT_EQ(button.width(), button.GetOptimalWidth());

    button.SetCaption(QStringLiteral("A much longer caption"));
    // Comparing the whole geometry also proves that position and height stay as they were set.
    EXPECT_EQ(button.geometry(), QRect(7, 9, button.GetOptimalWidth(), 23));

    const int before = button.width();
    button.setFont(ControlsTestFont(26));
    EXPECT_GT(button.width(), before);
    EXPECT_EQ(button.width(), button.GetOptimalWidth());
}

namespace {

// Builds a dialog from pairs of role and modal result, sends it one key press and returns the
// dialog's result. Role 1 is the default button, 2 the cancel button, and any other value a plain
// one. A negative focusedIndex puts the focus on a widget that is no button.
int ButtonKeyResult(std::initializer_list<std::pair<int, int>> buttons, int key,
                    int focusedIndex = -1)
{
    QDialog dialog;
    QList<TJorvButton *> made;
    for (const auto &[role, result] : buttons) {
        auto *button = new TJorvButton(&dialog);
        button->SetDefault(role == 1);
        button->SetCancel(role == 2);
        button->SetModalResult(result);
        made << button;
    }
    auto *other = new QWidget(&dialog);
    other->setFocusPolicy(Qt::StrongFocus);
    // Shown before the focus is set, because a QDialog may choose a focus widget of its own when
    // it appears.
    dialog.show();
    (focusedIndex >= 0 ? static_cast<QWidget *>(made[focusedIndex]) : other)->setFocus();
    // -1 stands for a key that clicked nothing; it differs from 0, which a rejected QDialog
    // returns.
    dialog.setResult(-1);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Sent straight to the dialog's focus widget, so the window need not be active. A key that
    // widget ignores travels up to the dialog.
    QApplication::sendEvent(dialog.focusWidget(), &press);
    return dialog.result();
}

// The arrow part of a split button opens its menu; the rest clicks.
TEST(ButtonSplitTest, TheArrowPartOpensTheDropDownMenuAndTheRestClicks)
{
    TJorvButton button;
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    button.SetCaption(QStringLiteral("Vacuum"));
    button.SetKind(cxbkDropDownButton);
    button.SetDropDownMenu(&menu);
    // Sized after caption and kind are set, as both enter into the optimal width.
    button.resize(button.GetOptimalWidth(), 25);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // A click is emitted on release, so both events are sent, at half the button's height of 25.
    const auto press = [&](int x) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(x, 12), button.mapToGlobal(QPointF(x, 12)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(x, 12), button.mapToGlobal(QPointF(x, 12)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &up);
    };
    press(5);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(menu.isVisible());
    // Two pixels from the right edge lies in the arrow part: the menu opens and the click count
    // stays at 1.
    press(button.width() - 2);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

} // namespace

TEST(ButtonKeysTest, EnterAndEscapeClickTheDefaultAndCancelButtons)
{
    constexpr int Default = 1, Cancel = 2, Plain = 0;
    EXPECT_EQ(ButtonKeyResult({{Default, 6}, {Plain, 7}, {Cancel, 2}}, Qt::Key_Return), 6);
    EXPECT_EQ(ButtonKeyResult({{Default, 6}, {Plain, 7}, {Cancel, 2}}, Qt::Key_Escape), 2);
    // Index 1 is the plain button with result 7, which takes Enter ahead of the default one with
    // 6.
    EXPECT_EQ(ButtonKeyResult({{Default, 6}, {Plain, 7}, {Cancel, 2}}, Qt::Key_Return, 1), 7)
        << "a focused button takes Enter";
    // Without a default button Enter does nothing; a result of 3 would mean that the first button
    // had acted as one.
    EXPECT_EQ(ButtonKeyResult({{Plain, 3}, {Plain, 5}}, Qt::Key_Return), -1);
}
