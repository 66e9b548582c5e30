#pragma once

namespace Jorv::System {

// A moment as the design counts it: whole days since 1899-12-30 before the point, the
// time of day as the fraction of a day after it. Before 1899-12-30 the whole part
// counts backwards while the fraction still counts forwards from midnight, so -1.25
// is 1899-12-29 06:00.
using TDateTime = double;

struct TDateTimeParts
{
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int MilliSecond = 0;
};

// The calendar covers the years 1 to 9999 (proleptic Gregorian).
TDateTime EncodeDateTime(const TDateTimeParts &Parts);
// Rounded to the millisecond; a value outside the calendar, or not a number, gives
// the nearest end of it (1899-12-30 for not a number).
TDateTimeParts DecodeDateTime(TDateTime Value);

} // namespace Jorv::System
