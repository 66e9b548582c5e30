/*
 * Checks the date-time functions by building values from parts, reading them from text and writing
 * them as text. Expected values mostly come from DateAt, so the encoding test is the ground that
 * the reading and writing tests stand on. A value counts days from 1899-12-30 and holds the time
 * as a fraction of a day, which a few cases pin as plain numbers. Reading and writing calls are
 * handed their format settings, so the machine's locale does not decide those results.
 */
#include "QtPrinters.h"

#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

// Left-out time parts mean midnight, so a bare date gives a whole number.
TDateTime DateAt(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                 int msec = 0)
{
    return EncodeDateTime({year, month, day, hour, minute, second, msec});
}

// The settings a dataset's filter reads its dates and times with.
TFormatSettings FilterSettings()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    s.DateSeparator = u'-';
    s.ShortTimeFormat = QStringLiteral("hh:mm:ss.zzz");
    s.TimeSeparator = u':';
    s.DecimalSeparator = u'.';
    return s;
}

TEST(PlatformDateTimeTest, EncodingChecksTheCalendarAndTheClock)
{
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, value));
    EXPECT_EQ(value, DateAt(2024, 2, 29));
    EXPECT_TRUE(TryEncodeDate(1, 1, 1, value));
    EXPECT_TRUE(TryEncodeDate(9999, 12, 31, value));
    EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, value));
    // A time alone falls on day zero, 1899-12-30.
    EXPECT_EQ(value, DateAt(1899, 12, 30, 23, 59, 59, 999));
    // Each row breaks one rule. 1900 divides by 100 but not by 400, so it has no 29 February, and
    // years 0 and 10000 lie just outside the range 1 to 9999.
    const struct
    {
        int year, month, day;
    } badDates[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {2024, 13, 1},
                    {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const auto &d : badDates) {
        EXPECT_FALSE(TryEncodeDate(d.year, d.month, d.day, value))
            << d.year << "-" << d.month << "-" << d.day;
        // The throwing form must refuse the same input as the Try form.
        EXPECT_THROW(EncodeDate(d.year, d.month, d.day), EConvertError);
    }
    const struct
    {
        int hour, minute, second, msec;
    } badTimes[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto &t : badTimes) {
        EXPECT_FALSE(TryEncodeTime(t.hour, t.minute, t.second, t.msec, value))
            << t.hour << ":" << t.minute;
        EXPECT_THROW(EncodeTime(t.hour, t.minute, t.second, t.msec), EConvertError);
    }
}

TEST(PlatformDateTimeTest, ReadingWithTheFiltersSettings)
{
    const TFormatSettings s = FilterSettings();
    // Before day zero the time is taken away from the day number: 1899-12-29 is -1, and 06:00
    // makes it -1.25, not -0.75.
    const struct
    {
        const char *text;
        TDateTime value;
    } cases[] = {
        {"2024-01-31", DateAt(2024, 1, 31)},
        {" 2024-01-31  10:30 ", DateAt(2024, 1, 31, 10, 30)},
        {"2024-1-5 7:05:09", DateAt(2024, 1, 5, 7, 5, 9)},
        {"2024-01-31 10:30:45.5", DateAt(2024, 1, 31, 10, 30, 45, 500)},
        {"1899-12-29 06:00", -1.25},
        {"10:30", DateAt(1899, 12, 30, 10, 30)},
        {"12:00 AM", 0},
        {"12:30 pm", DateAt(1899, 12, 30, 12, 30)},
        {"11:59:59 PM", DateAt(1899, 12, 30, 23, 59, 59)},
    };
    for (const auto &c : cases) {
        // No case expects -7, so a call that reports success without storing a result is caught.
        TDateTime value = -7;
        EXPECT_TRUE(TryStrToDateTime(QString::fromLatin1(c.text), value, s)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // Refused here are impossible days and hours, a foreign separator, a missing blank between
    // date and time, an hour without minutes, hour 13 with PM, and trailing text.
    for (const char *text :
         {"2024-02-30", "24:00", "31.01.2024", "2024-01-31T10:30", "2024-01-3110:30", "2024-01",
          "13:00 PM", "10:30 xyz", "", "abc", "2024-01-31 10"}) {
        TDateTime value = 0;
        EXPECT_FALSE(TryStrToDateTime(QString::fromLatin1(text), value, s)) << text;
    }
    EXPECT_THROW(StrToDateTime(QStringLiteral("31.01.2024"), s), EConvertError);
    // The single-part readers refuse text that holds the other part.
    EXPECT_THROW(StrToDate(QStringLiteral("2024-01-31 10:30"), s), EConvertError);
    EXPECT_THROW(StrToTime(QStringLiteral("2024-01-31"), s), EConvertError);
    EXPECT_EQ(StrToDate(QStringLiteral("2024-01-31"), s), DateAt(2024, 1, 31));
    // Six hours are 6/24 = 0.25, which a double holds exactly, so plain equality works.
    EXPECT_EQ(StrToTime(QStringLiteral("06:00"), s), 0.25);
}

TEST(PlatformDateTimeTest, DateOrderAndTwoDigitYears)
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DateSeparator = u'.';
    s.ShortDateFormat = QStringLiteral("dd.mm.yy");
    EXPECT_EQ(StrToDate(QStringLiteral("31.01.2024"), s), DateAt(2024, 1, 31));
    s.TwoDigitYearCenturyWindow = 0;
    // A window of 0 puts the year in the current century: in 2024, 2024 / 100 * 100 is 2000 and
    // "99" reads as 2099.
    const int century = QDate::currentDate().year() / 100 * 100;
    EXPECT_EQ(StrToDate(QStringLiteral("31.01.99"), s), DateAt(century + 99, 1, 31));
    // With a window of 50 a two-digit year lies within 50 years before this one and 49
    // after it.
    s.TwoDigitYearCenturyWindow = 50;
    const int first = QDate::currentDate().year() - 50;
    // Both ends of the window are tried. In 2024 they are 1974 and 2073, so 74 must go back and 73
    // forward.
    for (const int twoDigits : {first % 100, (first + 99) % 100}) {
        const int year = twoDigits == first % 100 ? first : first + 99;
        EXPECT_EQ(StrToDate(QStringLiteral("01.02.%1").arg(twoDigits, 2, 10, QChar(u'0')), s),
                  DateAt(year, 2, 1))
            << twoDigits;
    }
    // Four digits are taken literally: "0010" is the year 10 and is not moved by the window.
    EXPECT_EQ(StrToDate(QStringLiteral("01.02.0010"), s), DateAt(10, 2, 1));
    s.DateSeparator = u'/';
    s.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    EXPECT_EQ(StrToDate(QStringLiteral("01/31/2024"), s), DateAt(2024, 1, 31));
}

TEST(PlatformDateTimeTest, Writing)
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DateSeparator = u'.';
    s.TimeSeparator = u'.';
    // Single-digit parts show whether a format pads: 45 milliseconds give "045" for zzz but "45"
    // for z.
    const TDateTime value = DateAt(2024, 3, 5, 14, 7, 9, 45);
    // The letters mm mean minutes after an hour and the month elsewhere. A marker such as am/pm
    // turns hour 14 into 2 even though it comes later in the format, and quoted text is copied
    // unchanged.
    const struct
    {
        const char *format;
        const char *text;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14.07.09.045"},
        {"YYYY-MM-DD HH:NN:SS.ZZZ", "2024-03-05 14.07.09.045"},
        {"yyyy/m/d h:n:s.z", "2024.3.5 14.7.9.45"},
        {"hh:mm", "14.07"},
        {"mm", "03"},
        {"yy ddd mmm", "24 Tue Mar"},
        {"dddd d mmmm", "Tuesday 5 March"},
        {"h:nn am/pm", "2.07 pm"},
        {"h:nn A/P", "2.07 P"},
        {"hh ampm", "02 PM"},
        {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
        {"c", "03.05.2024 14.07.09"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.format), value, s),
                  QString::fromLatin1(c.text))
            << c.format;
    // At midnight the time is left out.
    EXPECT_EQ(DateTimeToStr(DateAt(2024, 3, 5), s), QStringLiteral("03.05.2024"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn am/pm"), DateAt(2024, 3, 5, 0, 30), s),
              QStringLiteral("12.30 am"));
    // The fraction of a negative value still counts forward from midnight: -1.25 is day -1 at
    // 06:00.
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), -1.25, s),
              QStringLiteral("1899-12-29 06.00"));
}

} // namespace
