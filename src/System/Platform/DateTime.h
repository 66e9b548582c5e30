#pragma once

#include "System/Platform/FormatSettings.h"

#include <QString>

class QDateTime;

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
// The local time now, to the millisecond.
TDateTime Now();
// The local time of an instant, to the millisecond.
TDateTime LocalDateTime(const QDateTime &Instant);

// The day of a valid date (years 1 to 9999) and the time of a valid time of day (hours
// 0 to 23, minutes and seconds 0 to 59, milliseconds 0 to 999). The Try forms answer
// false for anything else, the others raise EConvertError.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Value);
bool TryEncodeTime(int Hour, int Minute, int Second, int MilliSecond, TDateTime &Value);
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond);

// Reading a date, a time, or a date followed by blanks and a time. A date is three
// numbers separated by the settings' date separator, in the order of year, month and
// day in their short date format; a year of one or two digits is placed by the century
// window. A time is hours and minutes separated by the time separator, then optionally
// seconds and, after the decimal separator, a fraction of a second (read to the
// millisecond), then optionally the AM or PM text. Blanks around are allowed. The
// Try forms answer false for a text that is no such date or time, or names none that
// exists; the others raise EConvertError. The forms without settings use
// TFormatSettings::User().
bool TryStrToDateTime(const QString &Text, TDateTime &Value, const TFormatSettings &Settings);
bool TryStrToDate(const QString &Text, TDateTime &Value, const TFormatSettings &Settings);
bool TryStrToTime(const QString &Text, TDateTime &Value, const TFormatSettings &Settings);
TDateTime StrToDateTime(const QString &Text, const TFormatSettings &Settings);
TDateTime StrToDateTime(const QString &Text);
TDateTime StrToDate(const QString &Text, const TFormatSettings &Settings);
TDateTime StrToDate(const QString &Text);
TDateTime StrToTime(const QString &Text, const TFormatSettings &Settings);
TDateTime StrToTime(const QString &Text);

// Writing by a format, its letters taken without regard to case: d, dd the day, ddd,
// dddd its short and long name, ddddd and dddddd the short and long date format; m, mm
// the month (the minute right after an hour), mmm, mmmm its short and long name; yy,
// yyyy the year; h, hh the hour (1 to 12 when the format holds am/pm, a/p or ampm); n,
// nn the minute; s, ss the second; z, zzz the millisecond; t, tt the short and long time
// format; c the short date format and, unless the time is midnight, a blank and the long
// time format; am/pm and a/p the day half in the case written, ampm the settings' texts;
// "/" and ":" the date and time separators. Quoted texts and other characters stand as
// they are.
QString FormatDateTime(const QString &Format, TDateTime Value, const TFormatSettings &Settings);
QString FormatDateTime(const QString &Format, TDateTime Value);
// FormatDateTime of "c".
QString DateTimeToStr(TDateTime Value, const TFormatSettings &Settings);
QString DateTimeToStr(TDateTime Value);

} // namespace Jorv::System
