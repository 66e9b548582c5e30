#include "Data/DateTime.h"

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

} // namespace Jorv::Data
