#include "UI/Scaling.h"

#include <gtest/gtest.h>

namespace Jorv::UI {
namespace {

struct ScalingDpiCase
{
    int Dpi;
    int Percent;
    int SmallIcon;
    int LargeIcon;
    int ResizeBand;
};

TEST(ScalingTest, DpiClassesGiveScaleIconSizesAndResizeBand)
{
    const ScalingDpiCase cases[] = {
        {72, 100, 16, 24, 4},   {96, 100, 16, 24, 4},   {97, 125, 24, 32, 4},
        {120, 125, 24, 32, 5},  {121, 150, 32, 48, 5},  {144, 150, 32, 48, 6},
        {145, 175, 32, 48, 6},  {192, 200, 32, 48, 8},  {264, 275, 32, 48, 11},
        {265, 300, 32, 48, 11}, {288, 300, 32, 48, 12}, {480, 300, 32, 48, 20},
    };
    for (const ScalingDpiCase &c : cases) {
        SCOPED_TRACE(c.Dpi);
        EXPECT_EQ(ScalePercentForDpi(c.Dpi), c.Percent);
        EXPECT_EQ(SmallIconSizeForDpi(c.Dpi), c.SmallIcon);
        EXPECT_EQ(LargeIconSizeForDpi(c.Dpi), c.LargeIcon);
        EXPECT_EQ(ResizeBandWidthForDpi(c.Dpi), c.ResizeBand);
    }
}

TEST(ScalingTest, ScalingRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(ScaleByPercent(10, 125), 13);
    EXPECT_EQ(ScaleByPercent(-10, 125), -13);
    EXPECT_EQ(ScaleByPercent(9, 125), 11);   // 11.25
    EXPECT_EQ(ScaleByPercent(100, 175), 175);
    EXPECT_EQ(MulDiv(7, 3, -2), -11);        // -10.5
    EXPECT_EQ(MulDiv(1 << 30, 8, 16), 1 << 29); // no overflow on the way
    EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

TEST(ScalingTest, TheOffscreenScreenIsReadAtNinetySixPixelsPerInch)
{
    // Qt's logical pixels: the test platform reports the base density, so nothing of
    // the program is scaled a second time on top of Qt's own scaling.
    EXPECT_EQ(ScreenDpi(), 96);
    EXPECT_EQ(ScreenScalePercent(), 100);
    EXPECT_EQ(ScaleByDpi(10), 10);
    EXPECT_EQ(SmallIconSize(), 16);
    EXPECT_EQ(LargeIconSize(), 24);
}

} // namespace
} // namespace Jorv::UI
