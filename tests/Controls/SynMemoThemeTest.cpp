/*
 * Checks that a memo copies the current editor theme into its paper, text, edge and gutter
 * colours. The theme is process-wide state set through SetEditorTheme, where a null pointer brings
 * back the default look. One memo is made while the test theme is set, another under the default
 * and then told of the change by a style event, and both must pass the same check.
 */
#include "Controls/SynMemo.h"

#include "UI/EditorThemes.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

using namespace Jorv::Controls;
using namespace Jorv::UI;

namespace {

// Nine distinct colours, so that a colour taken from the wrong answer shows.
class SynMemoThemeDistinct : public IEditorTheme
{
public:
    TColor GetColor() override { return 0x102030; }
    TColor GetFontColor() override { return 0xF0E0D0; }
    TColor GetGutterColor() override { return 0x405060; }
    TColor GetGutterFontColor() override { return 0xA0B0C0; }
    TColor GetGutterBorderColor() override { return 0x010203; }
    TColor GetRightEdgeColor() override { return 0x0A0B0C; }
    bool GetGutterGradient() override { return false; }
    TColor GetGutterGradientEndColor() override { return 0x111111; }
    TColor GetGutterGradientStartColor() override { return 0x222222; }
};

// Puts the default theme back however the test's scope is left, so that later tests in the process
// do not inherit the test colours.
struct SynMemoThemeRestore
{
    ~SynMemoThemeRestore() { SetEditorTheme(nullptr); }
};

} // namespace

TEST(SynMemoThemeTest, TheMemoTakesEveryColourOfTheCurrentThemeWhenMadeAndWhenTheLookChanges)
{
    SynMemoThemeRestore restore;
    SetEditorTheme(std::make_shared<SynMemoThemeDistinct>());
    const auto check = [](TJorvSynMemo &memo) {
        EXPECT_EQ(memo.paper(), ToQColor(0x102030));
        EXPECT_EQ(memo.color(), ToQColor(0xF0E0D0));
        EXPECT_EQ(memo.edgeColor(), ToQColor(0x0A0B0C));
        EXPECT_EQ(memo.Gutter().Color, 0x405060u);
        EXPECT_EQ(memo.Gutter().FontColor, 0xA0B0C0u);
        EXPECT_EQ(memo.Gutter().BorderColor, 0x010203u);
        EXPECT_FALSE(memo.Gutter().Gradient);
        EXPECT_EQ(memo.Gutter().GradientStartColor, 0x222222u);
        EXPECT_EQ(memo.Gutter().GradientEndColor, 0x111111u);
    };
    TJorvSynMemo made;
    check(made);

    SetEditorTheme(nullptr);
    TJorvSynMemo plain;
    EXPECT_EQ(plain.paper(), ToQColor(clWindow));
    EXPECT_TRUE(plain.Gutter().Gradient);
    EXPECT_EQ(plain.Gutter().GradientStartColor, clWindow);
    SetEditorTheme(std::make_shared<SynMemoThemeDistinct>());
    QEvent styleChange(QEvent::StyleChange);
    // sendEvent delivers the event before it returns, so the colours can be compared at once.
    QCoreApplication::sendEvent(&plain, &styleChange);
    check(plain);
}
