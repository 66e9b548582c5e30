/*
 * Converts between TDateTime values, calendar parts and text. Reading goes through
 * TDateTimeReader, which turns text into a day number and milliseconds for Combined to join into
 * one double; writing goes through TDateTimeWriter, which decodes the value once and then walks
 * the format letter by letter. Both directions share one day count, an offset from Julian days,
 * and one millisecond scale. The Try functions do the checking and set their result only on
 * success, while the raising ones wrap them and throw EConvertError.
 */
#include "System/Platform/DateTime.h"

#include "System/Platform/Exception.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <optional>
#include <QCoreApplication>

namespace Jorv::System {

// The day count runs through QDate's Julian day numbers, which follow the proleptic
// Gregorian calendar as TDateTime does. Decoding rounds to the millisecond rather
// than cutting off: 12:00:00.123 is not exactly representable and lies a hair below,
// so cutting off would write .122. A time that rounds up to midnight moves to the
// next day instead of reading 24:00:00.000.

namespace {

constexpr qint64 MSecsPerDay = 86'400'000;
// Subtracted from a Julian day to give the whole part of a TDateTime: 1900-01-01 is Julian day
// 2415021 and so becomes 2.
constexpr qint64 JulianDayOfZero = 2'415'019; // 1899-12-30

// The lowest day number of the calendar: 1721426 - 2415019 = -693593.
qint64 FirstDay()
{
    return QDate(1, 1, 1).toJulianDay() - JulianDayOfZero;
}

// The highest day number of the calendar: 5373484 - 2415019 = 2958465.
qint64 LastDay()
{
    return QDate(9999, 12, 31).toJulianDay() - JulianDayOfZero;
}

// A day number and a time of day as TDateTime counts them (see EncodeDateTime).
TDateTime Combined(qint64 day, qint64 msecs)
{
    // ScanTime can hand over a full 86400000 when a fraction rounds up. The carry has to come
    // before the sign is chosen below: day -1 then becomes day 0 at midnight, 0.0, where
    // subtracting a whole day would give -2.0.
    if (msecs >= MSecsPerDay) {
        msecs -= MSecsPerDay;
        ++day;
    }
    const double time = double(msecs) / double(MSecsPerDay);
    // Below day 0 the time is subtracted, because only the size of the fraction counts forwards
    // from midnight: day -1 with 21600000 ms gives -1 - 0.25 = -1.25.
    return day >= 0 ? double(day) + time : double(day) - time;
}

// --- reading ----------------------------------------------------------------------------

// Reads one text from the start; every Scan moves on only when it succeeds.
class TDateTimeReader
{
public:
    // Text and settings are held by reference, so both must outlive the reader.
    TDateTimeReader(const QString &text, const TFormatSettings &settings)
        : m_text(text), m_settings(settings)
    {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    qsizetype Pos() const { return m_pos; }
    void SetPos(qsizetype pos) { m_pos = pos; }

    // Whether any blank was skipped.
    bool SkipBlanks()
    {
        const qsizetype from = m_pos;
        while (!AtEnd() && m_text[m_pos] == u' ')
            ++m_pos;
        return m_pos > from;
    }

    // Reads three numbers with the date separator between them, assigns them by DateOrder and lets
    // TryEncodeDate reject days that do not exist. On failure the position is back at the start,
    // which lets TryStrToDateTime try the same text as a time.
    std::optional<qint64> ScanDate()
    {
        const qsizetype from = m_pos;
        int numbers[3] = {};
        int digits[3] = {};
        for (int i = 0; i < 3; ++i) {
            if (i > 0 && !ScanChar(m_settings.DateSeparator))
                return Fail(from);
            if (!ScanNumber(numbers[i], digits[i]))
                return Fail(from);
        }
        int year = 0, month = 0, day = 0, yearDigits = 0;
        switch (DateOrder().unicode()) {
        case u'y':
            year = numbers[0], month = numbers[1], day = numbers[2], yearDigits = digits[0];
            break;
        case u'd':
            day = numbers[0], month = numbers[1], year = numbers[2], yearDigits = digits[2];
            break;
        default:
            month = numbers[0], day = numbers[1], year = numbers[2], yearDigits = digits[2];
            break;
        }
        // The number of digits written decides, not the value: "24" is placed in a century by
        // FullYear, while "0024" stays the year 24.
        if (yearDigits <= 2)
            year = FullYear(year);
        TDateTime value = 0;
        if (!TryEncodeDate(year, month, day, value))
            return Fail(from);
        // TryEncodeDate gives a whole number here, so the conversion loses nothing.
        return qint64(value);
    }

    // The milliseconds since midnight; 86400000 when a fraction rounds up to midnight.
    std::optional<qint64> ScanTime()
    {
        const qsizetype from = m_pos;
        int hour = 0, minute = 0, second = 0, unused = 0;
        qint64 fraction = 0;
        if (!ScanNumber(hour, unused) || !ScanChar(m_settings.TimeSeparator)
            || !ScanNumber(minute, unused))
            return Fail(from);
        // Seconds may be left out, but once the second separator is read they must follow, so
        // "12:30:" fails. A fraction is accepted only after seconds.
        if (ScanChar(m_settings.TimeSeparator)) {
            if (!ScanNumber(second, unused))
                return Fail(from);
            if (ScanChar(m_settings.DecimalSeparator) && !ScanFraction(fraction))
                return Fail(from);
        }
        // The blanks before a missing AM or PM text are given back, so the time ends right after
        // its last digit.
        const qsizetype beforeHalf = m_pos;
        SkipBlanks();
        if (const std::optional<bool> pm = ScanDayHalf()) {
            if (hour < 1 || hour > 12)
                return Fail(from);
            // The remainder turns 12 into 0 before the half day is added: 12 AM is hour 0, 12 PM
            // is 12 and 1 PM is 13. Hour 0 or 13 with a day half was refused above.
            hour = hour % 12 + (*pm ? 12 : 0);
        } else {
            m_pos = beforeHalf;
        }
        // Encoded only for the range check; the result is dropped. The milliseconds are passed as
        // 0 because a rounded fraction can be 1000, which TryEncodeTime refuses.
        TDateTime time = 0;
        if (!TryEncodeTime(hour, minute, second, 0, time))
            return Fail(from);
        // For "23:59:59.9996" the fraction is 1000, giving 86399000 + 1000 = 86400000, which
        // Combined carries into the next day.
        return ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + fraction;
    }

private:
    // Puts the position back to where the scan began and gives the empty result, so that a failed
    // date or time leaves the reader unmoved.
    std::nullopt_t Fail(qsizetype from)
    {
        m_pos = from;
        return std::nullopt;
    }

    bool ScanChar(QChar c)
    {
        if (AtEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    // Decimal digits; too many to be a part of a date or time fail.
    bool ScanNumber(int &value, int &digits)
    {
        value = 0;
        digits = 0;
        while (!AtEnd() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
            // Nine digits reach at most 999999999, which fits an int, so the sum below cannot
            // overflow. Leading zeros count towards the limit. The position is not restored here;
            // ScanDate and ScanTime do that through Fail.
            if (++digits > 9)
                return false;
            value = value * 10 + (m_text[m_pos].unicode() - u'0');
            ++m_pos;
        }
        return digits > 0;
    }

    // The digits after the decimal separator as milliseconds, rounded half up.
    bool ScanFraction(qint64 &msecs)
    {
        int digits = 0;
        qint64 tenths = 0; // four digits: milliseconds and one more to round by
        while (!AtEnd() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
            // Digits after the fourth are passed over but not used, so any length is accepted
            // without overflow: "12349" counts as 1234 and gives 123 ms.
            if (digits < 4)
                tenths = tenths * 10 + (m_text[m_pos].unicode() - u'0');
            ++digits;
            ++m_pos;
        }
        // Short fractions are filled up with zeros: "5" becomes 5000 and so 500 ms, not 5.
        for (int i = digits; i < 4; ++i)
            tenths *= 10;
        // 1235 gives 1240 / 10 = 124. 9996 gives 1000, a whole second that the caller must be able
        // to carry.
        msecs = (tenths + 5) / 10;
        return digits > 0;
    }

    // True for PM, false for AM; the settings' texts or the English ones.
    std::optional<bool> ScanDayHalf()
    {
        const QStringView rest = QStringView(m_text).mid(m_pos);
        const struct
        {
            QString text;
            bool pm;
        } halves[] = {{m_settings.TimeAMString, false},
                      {m_settings.TimePMString, true},
                      {QStringLiteral("AM"), false},
                      {QStringLiteral("PM"), true}};
        // The settings' texts are tried before the English ones, and the first match wins. An
        // empty text has to be skipped, since any text starts with it and would then read as that
        // day half.
        for (const auto &half : halves) {
            if (!half.text.isEmpty() && rest.startsWith(half.text, Qt::CaseInsensitive)) {
                m_pos += half.text.size();
                return half.pm;
            }
        }
        return std::nullopt;
    }

    // The first of d, m and y in the short date format; month first when there is none.
    QChar DateOrder() const
    {
        for (const QChar c : m_settings.ShortDateFormat) {
            const QChar lower = c.toLower();
            if (lower == u'd' || lower == u'm' || lower == u'y')
                return lower;
        }
        return u'm';
    }

    // Places a short year in the current century, then moves it by one century if it falls outside
    // the hundred years that begin at current - window. In 2030 with a window of 50 the range is
    // 1980 to 2079, so 79 gives 2079 and 80 gives 1980. A window of 0 or less keeps the current
    // century.
    int FullYear(int year) const
    {
        const int current = QDate::currentDate().year();
        const int window = m_settings.TwoDigitYearCenturyWindow;
        constexpr int YearsPerCentury{100};
        year += current - current % YearsPerCentury;
        if (window > 0 && year < current - window)
            year += YearsPerCentury;
        else if (window > 0 && year > current - window + YearsPerCentury - 1)
            year -= YearsPerCentury;
        return year;
    }

    const QString &m_text;
    const TFormatSettings &m_settings;
    qsizetype m_pos = 0;
};

// --- writing ----------------------------------------------------------------------------

class TDateTimeWriter
{
public:
    // The value is decoded once, so nested formats work from the same rounded moment and date and
    // time cannot disagree around midnight.
    TDateTimeWriter(TDateTime value, const TFormatSettings &settings)
        : m_parts(DecodeDateTime(value)), m_settings(settings)
    {}

    // Walks the format from left to right, handling a quoted text, a day half token, a run of one
    // letter or a single character at each step. The letters c, t and long runs of d call it again
    // with a format from the settings, one level deeper.
    QString Write(const QString &format, int depth = 0) const
    {
        QString out;
        // Found in advance because the hour usually stands before its am/pm. It holds for this
        // format alone: a nested format decides for itself.
        const bool twelveHours = HasDayHalf(format);
        bool afterHour = false;
        qsizetype i = 0;
        while (i < format.size()) {
            const QChar c = format[i];
            const QChar lower = c.toLower();
            if (c == u'"' || c == u'\'') {
                const qsizetype end = format.indexOf(c, i + 1);
                // A quote that is never closed takes in the rest of the format; i then passes the
                // end and the loop stops.
                const qsizetype stop = end < 0 ? format.size() : end;
                out += QStringView(format).mid(i + 1, stop - i - 1);
                i = stop + 1;
                continue;
            }
            if (lower == u'a') {
                if (const qsizetype length = DayHalfLength(format, i)) {
                    out += DayHalf(QStringView(format).mid(i, length));
                    i += length;
                } else {
                    out += c;
                    ++i;
                }
                continue;
            }
            const qsizetype run = RunLength(format, i);
            // Formats from the settings may name each other or themselves. From the second level
            // on such letters write nothing, which ends the recursion.
            const bool nested = depth < 2;
            switch (lower.unicode()) {
            case u'c':
                if (nested) {
                    out += Write(m_settings.ShortDateFormat, depth + 1);
                    // Tests the rounded parts, so a value less than half a millisecond after
                    // midnight is written as a date alone.
                    if (m_parts.Hour || m_parts.Minute || m_parts.Second || m_parts.MilliSecond)
                        out += u' ' + Write(m_settings.LongTimeFormat, depth + 1);
                }
                // Takes a single letter, not the run, so "cc" writes the date and time twice.
                i += 1;
                afterHour = false;
                continue;
            case u'd':
                if (run == 1 || run == 2)
                    out += Number(m_parts.Day, int(run));
                else if (run == 3)
                    out += m_settings.ShortDayNames[DayOfWeek()];
                else if (run == 4)
                    out += m_settings.LongDayNames[DayOfWeek()];
                else if (nested)
                    out += Write(run == 5 ? m_settings.ShortDateFormat : m_settings.LongDateFormat,
                                 depth + 1);
                break;
            case u'm':
                // In "hh:mm" the m means minutes because an hour was the last letter field
                // written. Separators, quoted texts and am/pm do not clear the flag; any other
                // field does, so in "hh:mm mm" the second mm is the month.
                if (afterHour)
                    out += Number(m_parts.Minute, run >= 2 ? 2 : 1);
                else if (run <= 2)
                    out += Number(m_parts.Month, int(run));
                else if (run == 3)
                    out += m_settings.ShortMonthNames[m_parts.Month - 1];
                else
                    out += m_settings.LongMonthNames[m_parts.Month - 1];
                break;
            case u'y':
                // One or two letters give the last two digits, 2005 as "05"; three or more give at
                // least four, the year 7 as "0007".
                out += run <= 2 ? Number(m_parts.Year % 100, 2) : Number(m_parts.Year, 4);
                break;
            case u'h': {
                int hour = m_parts.Hour;
                // On the twelve-hour clock both 0 and 12 are written as 12, and 13 becomes 1.
                if (twelveHours)
                    hour = hour % 12 == 0 ? 12 : hour % 12;
                out += Number(hour, run >= 2 ? 2 : 1);
                i += run;
                afterHour = true;
                continue;
            }
            case u'n':
                out += Number(m_parts.Minute, run >= 2 ? 2 : 1);
                break;
            case u's':
                out += Number(m_parts.Second, run >= 2 ? 2 : 1);
                break;
            case u'z':
                // A single z is not padded, so 5 ms reads "5"; from two letters on it reads "005",
                // as needed after a decimal separator.
                out += Number(m_parts.MilliSecond, run >= 2 ? 3 : 1);
                break;
            case u't':
                if (nested)
                    out += Write(run == 1 ? m_settings.ShortTimeFormat : m_settings.LongTimeFormat,
                                 depth + 1);
                break;
            case u'/':
                out += m_settings.DateSeparator;
                ++i;
                continue;
            case u':':
                out += m_settings.TimeSeparator;
                ++i;
                continue;
            default:
                out += c;
                ++i;
                continue;
            }
            i += run;
            afterHour = false;
        }
        return out;
    }

private:
    // Counts equal letters without regard to case, so "Mm" is one run of two. The result is at
    // least 1, which keeps Write moving forward.
    static qsizetype RunLength(const QString &format, qsizetype from)
    {
        const QChar lower = format[from].toLower();
        qsizetype run = 1;
        while (from + run < format.size() && format[from + run].toLower() == lower)
            ++run;
        return run;
    }

    // The length of am/pm, a/p or ampm at a position, or 0.
    static qsizetype DayHalfLength(const QString &format, qsizetype at)
    {
        const QStringView rest = QStringView(format).mid(at);
        if (rest.startsWith(u"am/pm", Qt::CaseInsensitive))
            return 5;
        if (rest.startsWith(u"ampm", Qt::CaseInsensitive))
            return 4;
        if (rest.startsWith(u"a/p", Qt::CaseInsensitive))
            return 3;
        return 0;
    }

    // Looks for a day half token outside quotes, by the same quoting rule as Write; if the two
    // differed, a quoted "am/pm" would switch the hours to twelve. A null quote means the position
    // is outside quoted text.
    static bool HasDayHalf(const QString &format)
    {
        QChar quote;
        for (qsizetype i = 0; i < format.size(); ++i) {
            const QChar c = format[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (DayHalfLength(format, i) > 0) {
                return true;
            }
        }
        return false;
    }

    QString DayHalf(QStringView token) const
    {
        const bool pm = m_parts.Hour >= 12;
        // Only ampm has four characters, so the length identifies it; the other two tokens contain
        // a slash.
        if (token.size() == 4)
            return pm ? m_settings.TimePMString : m_settings.TimeAMString;
        // am/pm or a/p: the letters before or after the slash, as written.
        const qsizetype slash = token.indexOf(u'/');
        return (pm ? token.mid(slash + 1) : token.left(slash)).toString();
    }

    // Sunday 0 to Saturday 6.
    int DayOfWeek() const
    {
        // QDate counts Monday as 1 to Sunday as 7; the remainder moves Sunday to 0, where the day
        // name lists begin.
        return QDate(m_parts.Year, m_parts.Month, m_parts.Day).dayOfWeek() % 7;
    }

    // The width is a minimum: shorter numbers get leading zeros, longer ones are not cut, so 12
    // with width 1 stays "12".
    static QString Number(int value, int width)
    {
        return QString::number(value).rightJustified(width, u'0');
    }

    TDateTimeParts m_parts;
    const TFormatSettings &m_settings;
};

} // namespace

// Takes the parts as they are, without range checks, so the caller must pass an existing date and
// time of day. TryEncodeDate and TryEncodeTime are the checked way for numbers from outside.
TDateTime EncodeDateTime(const TDateTimeParts &Parts)
{
    const qint64 day = QDate(Parts.Year, Parts.Month, Parts.Day).toJulianDay() - JulianDayOfZero;
    const double time = double(((qint64(Parts.Hour) * 60 + Parts.Minute) * 60 + Parts.Second) * 1000
                               + Parts.MilliSecond)
                        / double(MSecsPerDay);
    return day >= 0 ? double(day) + time : double(day) - time;
}

TDateTime Now()
{
    return LocalDateTime(QDateTime::currentDateTime());
}

// The result carries no time zone: when clocks are set back, two instants an hour apart can give
// the same value.
TDateTime LocalDateTime(const QDateTime &Instant)
{
    const QDateTime local = Instant.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return EncodeDateTime({date.year(), date.month(), date.day(), time.hour(), time.minute(),
                           time.second(), time.msec()});
}

TDateTimeParts DecodeDateTime(TDateTime Value)
{
    // Not a number fails every comparison below and would reach the conversion to an integer, so
    // it leaves here with the default parts.
    if (std::isnan(Value))
        return {};
    qint64 day = 0;
    qint64 msecs = 0;
    // The bound is one day below the first, since values between -693594 and -693593 still belong
    // to the first day: -693593.5 is its noon. Infinite values end in this branch or the next.
    if (Value <= double(FirstDay() - 1)) {
        day = FirstDay();
    } else if (Value >= double(LastDay() + 1)) {
        day = LastDay();
        msecs = MSecsPerDay - 1;
    } else {
        // Cutting towards zero and taking the size of the remainder undoes the sign rule of
        // Combined: -1.25 gives day -1 and 0.25 of a day, 06:00.
        const double whole = std::trunc(Value);
        day = qint64(whole);
        msecs = std::llround(std::fabs(Value - whole) * double(MSecsPerDay));
        // Rounding can fill the day. The next day is one higher for negative days too, as day
        // numbers rise with time: just above -2, day -1 rolls over to day 0.
        if (msecs >= MSecsPerDay) {
            msecs -= MSecsPerDay;
            ++day;
        }
        // The last day can roll over as well; it is held at 23:59:59.999 so that the year stays
        // within 9999.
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

// QDate knows years outside 1 to 9999, so the year needs its own check; isValid covers month
// lengths and leap years. Value is left untouched on failure.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Value)
{
    if (Year < 1 || Year > 9999 || !QDate::isValid(Year, Month, Day))
        return false;
    Value = double(QDate(Year, Month, Day).toJulianDay() - JulianDayOfZero);
    return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int MilliSecond, TDateTime &Value)
{
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59
        || MilliSecond < 0 || MilliSecond > 999)
        return false;
    // The parts are within range, so the sum stays below a full day and the result below 1: 18:00
    // is 64800000 / 86400000 = 0.75.
    Value = Combined(0, ((qint64(Hour) * 60 + Minute) * 60 + Second) * 1000 + MilliSecond);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime value = 0;
    // The message repeats the numbers as passed, padded with zeros, such as 2023-02-30.
    if (!TryEncodeDate(Year, Month, Day, value))
        throw EConvertError(QCoreApplication::translate("Stelvane", "%1-%2-%3 is no date of the years 1 to 9999")
                                .arg(Year)
                                .arg(Month, 2, 10, QChar(u'0'))
                                .arg(Day, 2, 10, QChar(u'0')));
    return value;
}

TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond)
{
    TDateTime value = 0;
    if (!TryEncodeTime(Hour, Minute, Second, MilliSecond, value))
        throw EConvertError(QCoreApplication::translate("Stelvane", "%1:%2:%3.%4 is no time of day")
                                .arg(Hour, 2, 10, QChar(u'0'))
                                .arg(Minute, 2, 10, QChar(u'0'))
                                .arg(Second, 2, 10, QChar(u'0'))
                                .arg(MilliSecond, 3, 10, QChar(u'0')));
    return value;
}

bool TryStrToDateTime(const QString &Text, TDateTime &Value, const TFormatSettings &Settings)
{
    TDateTimeReader reader(Text, Settings);
    reader.SkipBlanks();
    qint64 day = 0;
    qint64 msecs = 0;
    // A date is tried first. If that fails the reader stands where it began, and the whole text
    // may still be a time alone, which then falls on day 0.
    if (const std::optional<qint64> date = reader.ScanDate()) {
        day = *date;
        const bool blank = reader.SkipBlanks();
        if (!reader.AtEnd()) {
            // A time must be set off from the date by a blank; anything directly after the date
            // fails. Blanks with nothing behind them are accepted, and the time stays midnight.
            const std::optional<qint64> time = blank ? reader.ScanTime() : std::nullopt;
            if (!time)
                return false;
            msecs = *time;
        }
    } else if (const std::optional<qint64> time = reader.ScanTime()) {
        msecs = *time;
    } else {
        return false;
    }
    reader.SkipBlanks();
    // Whatever is left over makes the whole text invalid, and Value keeps what it held.
    if (!reader.AtEnd())
        return false;
    Value = Combined(day, msecs);
    return true;
}

bool TryStrToDate(const QString &Text, TDateTime &Value, const TFormatSettings &Settings)
{
    TDateTimeReader reader(Text, Settings);
    reader.SkipBlanks();
    const std::optional<qint64> date = reader.ScanDate();
    reader.SkipBlanks();
    if (!date || !reader.AtEnd())
        return false;
    Value = double(*date);
    return true;
}

bool TryStrToTime(const QString &Text, TDateTime &Value, const TFormatSettings &Settings)
{
    TDateTimeReader reader(Text, Settings);
    reader.SkipBlanks();
    const std::optional<qint64> time = reader.ScanTime();
    reader.SkipBlanks();
    if (!time || !reader.AtEnd())
        return false;
    // A time that rounds up to midnight, such as 23:59:59.9996, gives 1.0, since Combined carries
    // it to the next day.
    Value = Combined(0, *time);
    return true;
}

namespace {

// Runs one of the Try functions and turns its false into an EConvertError. The function is passed
// by name, so its type can be deduced only while that name has a single overload.
template <typename Reader>
TDateTime ReadOrRaise(Reader read, const QString &text, const TFormatSettings &settings,
                      const char16_t *what)
{
    TDateTime value = 0;
    // Both texts go in with one call of arg, which replaces the markers in a single pass, so a
    // "%2" inside the user's text is not taken for a marker.
    if (!read(text, value, settings))
        throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid %2").arg(text, QStringView(what)));
    return value;
}

} // namespace

TDateTime StrToDateTime(const QString &Text, const TFormatSettings &Settings)
{
    return ReadOrRaise(TryStrToDateTime, Text, Settings, u"date and time");
}

TDateTime StrToDateTime(const QString &Text)
{
    return StrToDateTime(Text, TFormatSettings::User());
}

TDateTime StrToDate(const QString &Text, const TFormatSettings &Settings)
{
    return ReadOrRaise(TryStrToDate, Text, Settings, u"date");
}

TDateTime StrToDate(const QString &Text)
{
    return StrToDate(Text, TFormatSettings::User());
}

TDateTime StrToTime(const QString &Text, const TFormatSettings &Settings)
{
    return ReadOrRaise(TryStrToTime, Text, Settings, u"time");
}

TDateTime StrToTime(const QString &Text)
{
    return StrToTime(Text, TFormatSettings::User());
}

QString FormatDateTime(const QString &Format, TDateTime Value, const TFormatSettings &Settings)
{
    return TDateTimeWriter(Value, Settings).Write(Format);
}

QString FormatDateTime(const QString &Format, TDateTime Value)
{
    return FormatDateTime(Format, Value, TFormatSettings::User());
}

QString DateTimeToStr(TDateTime Value, const TFormatSettings &Settings)
{
    // The single letter c leaves the layout to the settings' short date and long time formats.
    return FormatDateTime(QStringLiteral("c"), Value, Settings);
}

QString DateTimeToStr(TDateTime Value)
{
    return DateTimeToStr(Value, TFormatSettings::User());
}

} // namespace Jorv::System
