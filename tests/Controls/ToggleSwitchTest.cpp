/*
 * Checks the toggle switch's geometry, colours and natural width. Most checks call static
 * functions with fixed sizes and colours, so the numbers can be worked out by hand; the rest read
 * them from a live control.
 */
#include "Controls/ToggleSwitch.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace Jorv::Controls;

TEST(ToggleSwitchTest, ASixteenPixelFontGivesATwentyNineBySixteenTrackWithInsetTwo)
{
    const QFont font = ControlsTestFontOfHeight(16);
    ASSERT_EQ(QFontMetrics(font).height(), 16);
    // Both sizes are 1.8 times as wide as high: 16 gives 28.8, rounded to 29, and 10 gives 18.
    EXPECT_EQ(TJorvToggleSwitch::SwitchSize(font), QSize(29, 16));
    EXPECT_EQ(TJorvToggleSwitch::ThumbInset(16), 2);
    EXPECT_EQ(TJorvToggleSwitch::SwitchSizeInCell(font, 10), QSize(18, 10));

    const QRect track(0, 0, 29, 16);
    // The thumb's side is 16 - 2 * 2 = 12. It starts at 2 when off and at 29 - 2 - 12 = 15 when
    // on; the partial state lies halfway, 8.5 cut to 8.
    EXPECT_EQ(TJorvToggleSwitch::ThumbRect(track, Qt::Unchecked), QRect(2, 2, 12, 12));
    EXPECT_EQ(TJorvToggleSwitch::ThumbRect(track, Qt::Checked), QRect(15, 2, 12, 12));
    EXPECT_EQ(TJorvToggleSwitch::ThumbRect(track, Qt::PartiallyChecked), QRect(8, 2, 12, 12));
    EXPECT_EQ(TJorvToggleSwitch::ThumbInset(4), 1);
}

TEST(ToggleSwitchTest, TheTrackIsBlueWhenOnAndBlendsTowardTheControlColourWhenDisabled)
{
    TJorvToggleSwitch toggle;
    toggle.setChecked(true);
    EXPECT_EQ(toggle.TrackColor(), Jorv::UI::RGBColor(53, 132, 228));
    // The first colour weighs 70 percent: red 140, green 70 + 15 = 85, blue 76.5 rounded to 77.
    EXPECT_EQ(TJorvToggleSwitch::BlendColors(Jorv::UI::RGBColor(200, 100, 0),
                                             Jorv::UI::RGBColor(0, 50, 255), 70),
              Jorv::UI::RGBColor(140, 85, 77));
    EXPECT_EQ(TJorvToggleSwitch::BlendColors(Jorv::UI::clWhite, Jorv::UI::clWhite, 45), Jorv::UI::clWhite);
    toggle.setEnabled(false);
    EXPECT_NE(toggle.TrackColor(), Jorv::UI::RGBColor(53, 132, 228));
}

TEST(ToggleSwitchTest, TheNaturalWidthHoldsTheCaptionOnlyWhenThereIsOne)
{
    TJorvToggleSwitch toggle;
    toggle.setFont(ControlsTestFont());
    const int bare = toggle.NaturalWidth();
    EXPECT_GE(bare, TJorvToggleSwitch::SwitchSize(toggle.font()).width());
    toggle.setText(QStringLiteral("Enabled"));
    // The strict comparison demands some space besides the track and the caption.
    EXPECT_GT(toggle.NaturalWidth(), bare + QFontMetrics(toggle.font()).horizontalAdvance("Enabled"));
}
