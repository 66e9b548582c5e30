#pragma once

#include "System/Platform/DateTime.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"

#include <QString>

namespace Jorv::Data {

// Fixed texts of a date-time, whatever the user's regional settings.
QString DateTimeToSQLText(System::TDateTime Value);     // yyyy-mm-dd hh:nn:ss.zzz
QString DateTimeToISO8601Text(System::TDateTime Value); // yyyy-mm-ddThh:nn:ss.zzz
QString DateToSQLText(System::TDateTime Value);         // yyyy-mm-dd
QString TimeToSQLText(System::TDateTime Value);         // hh:nn:ss.zzz

// The numbers other programs store moments as. Julian days and ticks are linear in the
// TDateTime; the Unix forms count from 1970-01-01 00:00:00 in the same time as the
// TDateTime (no time-zone shift).
constexpr double JulianDayOfDateTimeZero = 2415018.5; // 1899-12-30 00:00
constexpr qint64 TicksPerDay = 864'000'000'000;       // 100-nanosecond ticks
constexpr qint64 TicksOfDateTimeZero = 599'264'352'000'000'000; // since 0001-01-01
constexpr System::TDateTime UnixEpoch = 25569;        // 1970-01-01

// Half to the even neighbour (2.5 gives 2, 3.5 gives 4); EIntOverflow outside the
// signed 64-bit range and for what is not a number.
qint64 RoundToInt64(double Value);

double DateTimeToJulianDay(double Value);
double JulianDayToDateTime(double Value);
// Rounded to the tick; EIntOverflow outside the signed 64-bit range.
qint64 DateTimeToTicks(System::TDateTime Value);
// EIntOverflow below -8624107684854775808, where the distance to 1899-12-30 leaves the
// 64-bit range.
System::TDateTime TicksToDateTime(qint64 Ticks);

// Since the epoch, the moment rounded to the millisecond first: seconds rounded down
// (as SQLite's unixepoch() gives them), microseconds the milliseconds times 1000 (the
// stored forms never claim a precision that TDateTime does not give). EIntOverflow
// outside the 64-bit range.
qint64 DateTimeToUnixSeconds(System::TDateTime Value);
qint64 DateTimeToUnixMilliSeconds(System::TDateTime Value);
qint64 DateTimeToUnixMicroSeconds(System::TDateTime Value);
// Exact to the millisecond; EIntOverflow for a count beyond the 64-bit range in
// milliseconds.
System::TDateTime UnixSecondsToDateTime(qint64 Seconds);
// The remainder below a second moves the time back for negative counts: -1500 is
// 1969-12-31 23:59:58.500.
System::TDateTime UnixMilliSecondsToDateTime(qint64 MilliSeconds);
System::TDateTime UnixMicroSecondsToDateTime(qint64 MicroSeconds);

// The date, time and date-time fields of the program's datasets. They show and take
// the fixed texts above, so that a grid cell and its editor hold the text SQLite's date
// functions read, and typed text is read as the storage settings read stored text.
class TDLDateTimeField : public System::TDateTimeField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDLDateTimeField(QObject *owner = nullptr);

    // False when the field is null; Value is then 0.
    bool ReadDateTime(System::TDateTime &Value) const;

protected:
    int GetDataSize() const override;
    void GetText(QString &text, bool displayText) const override;
    // The empty text clears the field. A text that reads as no date or time raises
    // EConvertError and leaves the field as it was.
    void SetAsStringValue(const QString &value) override;
};

class TDLDateField : public TDLDateTimeField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDLDateField(QObject *owner = nullptr);
};

class TDLTimeField : public TDLDateTimeField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDLTimeField(QObject *owner = nullptr);
};

// Makes the three classes the default ones for ftDateTime, ftDate and ftTime of every
// dataset of the process that creates its fields by default. Called once at start-up,
// with the program's other field classes.
void RegisterDateTimeFieldClasses();

} // namespace Jorv::Data
