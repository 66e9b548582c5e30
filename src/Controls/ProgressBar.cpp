/*
 * Keeps a bar's range, floating-point position and marquee state in its own fields and lets
 * Refresh carry them over to QProgressBar after each setter. Position and range therefore survive
 * a marquee run.
 */
#include "Controls/ProgressBar.h"

#include <cmath>

namespace Jorv::Controls {

TJorvProgressBar::TJorvProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
    Refresh();
}

void TJorvProgressBar::SetMin(int value)
{
    FMin = value;
    Refresh();
}

void TJorvProgressBar::SetMax(int value)
{
    FMax = value;
    Refresh();
}

void TJorvProgressBar::SetPosition(double value)
{
    FPosition = value;
    Refresh();
}

void TJorvProgressBar::SetMarquee(bool value)
{
    FMarquee = value;
    Refresh();
}

void TJorvProgressBar::SetPercentText(bool value)
{
    FPercentText = value;
    setTextVisible(value);
    Refresh();
}

QString TJorvProgressBar::text() const
{
    if (!FPercentText || FMarquee || FMax - FMin <= 0)
        return {};
    // With Min 100, Max 300 and Position 150 this is 50 * 100 / 200 = 25%.
    const long percent = std::lround((FPosition - FMin) * 100 / (FMax - FMin));
    return QStringLiteral("%1%").arg(percent);
}

// The bar below counts in whole steps; a range of 0 to 0 is its marquee.
void TJorvProgressBar::Refresh()
{
    if (FMarquee) {
        setRange(0, 0);
    } else {
        // A Max below Min counts as equal to Min, since std::clamp needs ordered bounds.
        setRange(FMin, std::max(FMin, FMax));
        setValue(int(std::lround(std::clamp(FPosition, double(FMin), double(std::max(FMin, FMax))))));
    }
    update();
}

} // namespace Jorv::Controls
