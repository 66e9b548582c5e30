#include "Data/DateTime.h"

#include "Data/SQLite3/DataTypesStorage.h"
#include "System/Platform/Exception.h"

#include <cmath>
#include <QCoreApplication>

namespace Jorv::Data {

// The texts in which date-time values are stored and written into SQL. They are built
// digit by digit rather than through a locale's format, so that a user whose regional
// settings write "." between the date parts or a 12-hour clock still writes texts that
// SQLite's date functions read and that sort in time order.

namespace {

QString Padded(int Value, int Width)
{
    return QStringLiteral("%1").arg(Value, Width, 10, QChar(u'0'));
}

QString DateText(const System::TDateTimeParts &P)
{
    return Padded(P.Year, 4) + u'-' + Padded(P.Month, 2) + u'-' + Padded(P.Day, 2);
}

QString TimeText(const System::TDateTimeParts &P)
{
    return Padded(P.Hour, 2) + u':' + Padded(P.Minute, 2) + u':' + Padded(P.Second, 2) + u'.'
           + Padded(P.MilliSecond, 3);
}

} // namespace

QString DateTimeToSQLText(System::TDateTime Value)
{
    const System::TDateTimeParts parts = System::DecodeDateTime(Value);
    return DateText(parts) + u' ' + TimeText(parts);
}

QString DateToSQLText(System::TDateTime Value)
{
    return DateText(System::DecodeDateTime(Value));
}

QString TimeToSQLText(System::TDateTime Value)
{
    return TimeText(System::DecodeDateTime(Value));
}

QString DateTimeToISO8601Text(System::TDateTime Value)
{
    const System::TDateTimeParts parts = System::DecodeDateTime(Value);
    return DateText(parts) + u'T' + TimeText(parts);
}

// --- Numbers of moments ---------------------------------------------------------------

namespace {

constexpr qint64 DateTimeMSecsPerDay = 86'400'000;
constexpr qint64 UnixEpochMSecs = qint64(UnixEpoch) * DateTimeMSecsPerDay;

template <typename TReal>
qint64 RoundedToInt64(TReal Value)
{
    TReal rounded = std::floor(Value);
    const TReal rest = Value - rounded;
    if (rest > TReal(0.5) || (rest == TReal(0.5) && std::fmod(rounded, TReal(2)) != TReal(0)))
        rounded += TReal(1);
    // 2^63 itself is no 64-bit integer; NaN fails both comparisons.
    if (!(rounded >= TReal(-9223372036854775808.0L) && rounded < TReal(9223372036854775808.0L)))
        throw System::EIntOverflow();
    return qint64(rounded);
}

qint64 CheckedAdd(qint64 Left, qint64 Right)
{
    qint64 result = 0;
    if (__builtin_add_overflow(Left, Right, &result))
        throw System::EIntOverflow();
    return result;
}

qint64 CheckedMultiply(qint64 Left, qint64 Right)
{
    qint64 result = 0;
    if (__builtin_mul_overflow(Left, Right, &result))
        throw System::EIntOverflow();
    return result;
}

// Milliseconds since 1899-12-30 00:00, read the way TDateTime counts: the whole part
// is the day, the fraction the time of that day even before 1899-12-30.
qint64 DateTimeToMSecs(System::TDateTime Value)
{
    const double whole = std::trunc(Value);
    const qint64 day = RoundToInt64(whole);
    const qint64 time = RoundToInt64(std::fabs(Value - whole) * double(DateTimeMSecsPerDay));
    return CheckedAdd(CheckedMultiply(day, DateTimeMSecsPerDay), time);
}

System::TDateTime MSecsToDateTime(qint64 MSecs)
{
    qint64 day = MSecs / DateTimeMSecsPerDay;
    qint64 time = MSecs % DateTimeMSecsPerDay;
    if (time < 0) {
        --day;
        time += DateTimeMSecsPerDay;
    }
    const double fraction = double(time) / double(DateTimeMSecsPerDay);
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

} // namespace

qint64 RoundToInt64(double Value)
{
    return RoundedToInt64<long double>(Value);
}

double DateTimeToJulianDay(double Value)
{
    return Value + JulianDayOfDateTimeZero;
}

double JulianDayToDateTime(double Value)
{
    return Value - JulianDayOfDateTimeZero;
}

qint64 DateTimeToTicks(System::TDateTime Value)
{
    // In long double the product keeps the tick for the dates of the calendar.
    const qint64 ticks = RoundedToInt64((long double)Value * (long double)TicksPerDay);
    return CheckedAdd(ticks, TicksOfDateTimeZero);
}

System::TDateTime TicksToDateTime(qint64 Ticks)
{
    qint64 distance = 0;
    if (__builtin_sub_overflow(Ticks, TicksOfDateTimeZero, &distance))
        throw System::EIntOverflow();
    return double((long double)distance / (long double)TicksPerDay);
}

qint64 DateTimeToUnixSeconds(System::TDateTime Value)
{
    // Down to the second, as SQLite's unixepoch() and the moment's own text cut it: a
    // moment half a second before the epoch is -1 s (23:59:59 would be later than it).
    const qint64 milliSeconds = DateTimeToUnixMilliSeconds(Value);
    return milliSeconds / 1000 - (milliSeconds % 1000 < 0 ? 1 : 0);
}

qint64 DateTimeToUnixMilliSeconds(System::TDateTime Value)
{
    qint64 result = 0;
    if (__builtin_sub_overflow(DateTimeToMSecs(Value), UnixEpochMSecs, &result))
        throw System::EIntOverflow();
    return result;
}

qint64 DateTimeToUnixMicroSeconds(System::TDateTime Value)
{
    return CheckedMultiply(DateTimeToUnixMilliSeconds(Value), 1000);
}

System::TDateTime UnixSecondsToDateTime(qint64 Seconds)
{
    return MSecsToDateTime(CheckedAdd(CheckedMultiply(Seconds, 1000), UnixEpochMSecs));
}

System::TDateTime UnixMilliSecondsToDateTime(qint64 MilliSeconds)
{
    return MSecsToDateTime(CheckedAdd(MilliSeconds, UnixEpochMSecs));
}

System::TDateTime UnixMicroSecondsToDateTime(qint64 MicroSeconds)
{
    // Whole milliseconds exactly, the microseconds below them as a fraction of a day,
    // added in the direction the time of day runs (backwards in the number before
    // 1899-12-30).
    qint64 milliSeconds = MicroSeconds / 1000;
    qint64 rest = MicroSeconds % 1000;
    if (rest < 0) {
        --milliSeconds;
        rest += 1000;
    }
    const System::TDateTime base = UnixMilliSecondsToDateTime(milliSeconds);
    const double fraction = double(rest) / 86'400'000'000.0;
    return base >= 0 ? base + fraction : base - fraction;
}

// --- Fields -----------------------------------------------------------------------------

TDLDateTimeField::TDLDateTimeField(QObject *owner)
    : System::TDateTimeField(owner)
{}

bool TDLDateTimeField::ReadDateTime(System::TDateTime &Value) const
{
    return GetValue(Value);
}

int TDLDateTimeField::GetDataSize() const
{
    return DataType() == System::ftDate || DataType() == System::ftTime ? 4 : 8;
}

void TDLDateTimeField::GetText(QString &text, bool) const
{
    System::TDateTime value = 0;
    if (!GetValue(value)) {
        text.clear();
        return;
    }
    switch (DataType()) {
    case System::ftDate: text = DateToSQLText(value); break;
    case System::ftTime: text = TimeToSQLText(value); break;
    default: text = DateTimeToSQLText(value); break;
    }
}

void TDLDateTimeField::SetAsStringValue(const QString &value)
{
    if (value.isEmpty()) {
        Clear();
        return;
    }
    System::TDateTime read = 0;
    if (!SQLite3::TryTextToDateTime(value, SQLite3::SQLiteStorageSettings().NumTimeType, read))
        // Storing 1899-12-30 instead would overwrite the value with one nobody typed.
        throw System::EConvertError(
            QCoreApplication::translate("Stelvane", "'%1' is not a valid date and time for field '%2': write it as "
                           "yyyy-mm-dd hh:nn:ss.zzz, as a part of that, or as a number")
                .arg(value, FieldName()));
    SetAsDateTime(read);
}

TDLDateField::TDLDateField(QObject *owner)
    : TDLDateTimeField(owner)
{
    SetDataType(System::ftDate);
}

TDLTimeField::TDLTimeField(QObject *owner)
    : TDLDateTimeField(owner)
{
    SetDataType(System::ftTime);
}

void RegisterDateTimeFieldClasses()
{
    System::SetDefaultFieldClass(System::ftDateTime, &TDLDateTimeField::staticMetaObject);
    System::SetDefaultFieldClass(System::ftDate, &TDLDateField::staticMetaObject);
    System::SetDefaultFieldClass(System::ftTime, &TDLTimeField::staticMetaObject);
}

} // namespace Jorv::Data
