#pragma once

#include <QtGlobal>

#include <compare>

namespace Jorv::System {

// A money amount held as a whole number of ten-thousandths, so that amounts add and
// compare exactly where a double would round.
struct TCurrency
{
    static constexpr qint64 Scale = 10'000;

    qint64 Scaled = 0;

    static constexpr TCurrency FromScaled(qint64 scaled) { return TCurrency{scaled}; }
    constexpr double ToDouble() const { return double(Scaled) / double(Scale); }

    friend constexpr auto operator<=>(TCurrency, TCurrency) = default;
};

} // namespace Jorv::System
