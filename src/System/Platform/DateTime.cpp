#include "System/Platform/DateTime.h"

#include <QDate>

#include <cmath>

namespace Jorv::System {

// The day count runs through QDate's Julian day numbers, which follow the proleptic
// Gregorian calendar as TDateTime does. Decoding rounds to the millisecond rather
// than cutting off: 12:00:00.123 is not exactly representable and lies a hair below,
// so cutting off would write .122. A time that rounds up to midnight moves to the
// next day instead of reading 24:00:00.000.

namespace {

constexpr qint64 MSecsPerDay = 86'400'000;
constexpr qint64 JulianDayOfZero = 2'415'019; // 1899-12-30

qint64 FirstDay()
{
    return QDate(1, 1, 1).toJulianDay() - JulianDayOfZero;
}

qint64 LastDay()
{
    return QDate(9999, 12, 31).toJulianDay() - JulianDayOfZero;
}

} // namespace

TDateTime EncodeDateTime(const TDateTimeParts &Parts)
{
    const qint64 day = QDate(Parts.Year, Parts.Month, Parts.Day).toJulianDay() - JulianDayOfZero;
    const double time = double(((qint64(Parts.Hour) * 60 + Parts.Minute) * 60 + Parts.Second) * 1000
                               + Parts.MilliSecond)
                        / double(MSecsPerDay);
    return day >= 0 ? double(day) + time : double(day) - time;
}

TDateTimeParts DecodeDateTime(TDateTime Value)
{
    if (std::isnan(Value))
        return {};
    qint64 day = 0;
    qint64 msecs = 0;
    if (Value <= double(FirstDay() - 1)) {
        day = FirstDay();
    } else if (Value >= double(LastDay() + 1)) {
        day = LastDay();
        msecs = MSecsPerDay - 1;
    } else {
        const double whole = std::trunc(Value);
        day = qint64(whole);
        msecs = std::llround(std::fabs(Value - whole) * double(MSecsPerDay));
        if (msecs >= MSecsPerDay) {
            msecs -= MSecsPerDay;
            ++day;
        }
        if (day > LastDay()) {
            day = LastDay();
            msecs = MSecsPerDay - 1;
        }
    }
    TDateTimeParts parts;
    const QDate date = QDate::fromJulianDay(day + JulianDayOfZero);
    parts.Year = date.year();
    parts.Month = date.month();
    parts.Day = date.day();
    parts.Hour = int(msecs / 3'600'000);
    parts.Minute = int(msecs / 60'000 % 60);
    parts.Second = int(msecs / 1000 % 60);
    parts.MilliSecond = int(msecs % 1000);
    return parts;
}

} // namespace Jorv::System
