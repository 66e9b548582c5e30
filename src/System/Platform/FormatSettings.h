#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

#include <array>

namespace Jorv::System {

// How numbers, money and dates are written and read: the separators, the date and time
// formats (in the letters FormatDateTime reads: yyyy, mm, dd, hh, nn, ss, zzz, ampm, "/"
// and ":" for the separators) and the currency layout.
struct TFormatSettings
{
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $", "$" standing for CurrencyString.
    quint8 CurrencyFormat = 0;
    // 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
    // 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
    quint8 NegCurrFormat = 0;
    quint8 CurrencyDecimals = 2;
    QString CurrencyString;
    QChar ThousandSeparator = u',';
    QChar DecimalSeparator = u'.';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    // January first.
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    // Sunday first.
    std::array<QString, 7> ShortDayNames;
    std::array<QString, 7> LongDayNames;
    // A two-digit year is read within the hundred years that begin this many years
    // before the current one; 0 reads it in the current century.
    int TwoDigitYearCenturyWindow = 50;

    // The same on every machine: "." and ",", mm/dd/yyyy, hh:nn:ss, English names.
    static const TFormatSettings &Invariant();
    // Those of the default locale (QLocale(), the system's unless changed). The
    // reference stays valid on this thread until the default locale changes.
    static const TFormatSettings &User();
    static TFormatSettings FromLocale(const QLocale &locale);
};

} // namespace Jorv::System
