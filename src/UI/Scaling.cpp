/*
 * Turns sizes meant for 96 pixels per inch into sizes for the current screen. The ForDpi functions
 * are plain arithmetic on the value passed in; the screen versions feed them the one cached
 * reading behind ScreenDpi. Proportional scaling ends in MulDiv, which does the rounding.
 */
#include "UI/Scaling.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>
#include <cstdlib>

namespace Jorv::UI {

namespace {

constexpr int ScalingBaseDpi = 96;

// Read once: a later change of the screen's scale is seen only by the next run, so
// that no size computed before the change disagrees with one computed after it.
int screenDpiOnce()
{
    static const int dpi = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // With no primary screen, or a reading of zero, 96 is kept for the rest of the run.
        const int logical = screen ? qRound(screen->logicalDotsPerInchX()) : 0;
        return logical > 0 ? logical : ScalingBaseDpi;
    }();
    return dpi;
}

} // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t product = std::int64_t(a) * b;
    const std::int64_t divisor = c;
    std::int64_t quotient = product / divisor;
    const std::int64_t remainder = product % divisor;
    // The sign comes from the operands because the quotient may be 0: -1 × 1 / 2 leaves remainder
    // -1, and 2 >= 2 steps it to -1.
    if (2 * std::llabs(remainder) >= std::llabs(divisor))
        quotient += ((product < 0) != (divisor < 0)) ? -1 : 1;
    return int(quotient);
}

int ScalePercentForDpi(int dpi)
{
    if (dpi <= ScalingBaseDpi)
        return 100;
    // Adding 23 rounds up: 97 gives 24 / 24 = 1 step, 125 percent; 121 gives 2 steps, 150 percent.
    const int steps = (dpi - ScalingBaseDpi + 23) / 24;
    return steps >= 8 ? 300 : 100 + 25 * steps;
}

int SmallIconSizeForDpi(int dpi)
{
    if (dpi <= 96)
        return 16;
    return dpi <= 120 ? 24 : 32;
}

int LargeIconSizeForDpi(int dpi)
{
    if (dpi <= 96)
        return 24;
    return dpi <= 120 ? 32 : 48;
}

int ScaleByPercent(int value, int percent)
{
    return MulDiv(value, percent, 100);
}

int ResizeBandWidthForDpi(int dpi)
{
    // Follows dpi itself, not the 25-percent steps: 144 gives 4 × 144 / 96 = 6.
    return MulDiv(4, dpi > ScalingBaseDpi ? dpi : ScalingBaseDpi, ScalingBaseDpi);
}

int ScreenDpi()
{
    return screenDpiOnce();
}

int ScreenScalePercent()
{
    return ScalePercentForDpi(ScreenDpi());
}

int ScaleByDpi(int value)
{
    return ScaleByPercent(value, ScreenScalePercent());
}

int SmallIconSize()
{
    return SmallIconSizeForDpi(ScreenDpi());
}

int LargeIconSize()
{
    return LargeIconSizeForDpi(ScreenDpi());
}

} // namespace Jorv::UI
