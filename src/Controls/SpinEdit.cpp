/*
 * Uses a QDoubleSpinBox without decimals to cover the full int range and hands its changes to the
 * OnChange event.
 */
#include "Controls/SpinEdit.h"

#include "Controls/Edit.h"

#include <cmath>
#include <limits>

namespace Jorv::Controls {

namespace {

int SpinEditRounded(double value)
{
    // Clamping comes before the cast, because converting an out-of-range double to int is
    // undefined.
    return int(std::clamp(std::round(value), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

} // namespace

TJorvSpinEdit::TJorvSpinEdit(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setDecimals(0);
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // FOnChange is read when the signal arrives, so a handler set later still takes effect.
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] { FOnChange(this); });
}

void TJorvSpinEdit::SetColor(UI::TColor color)
{
    FColor = color;
    ApplyBaseColor(this, color);
}

int TJorvSpinEdit::Min() const
{
    return SpinEditRounded(minimum());
}

int TJorvSpinEdit::Max() const
{
    return SpinEditRounded(maximum());
}

} // namespace Jorv::Controls
