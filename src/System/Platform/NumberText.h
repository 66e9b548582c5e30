#pragma once

#include "System/Platform/Currency.h"
#include "System/Platform/FormatSettings.h"

#include <QString>

namespace Jorv::System {

enum TFloatFormat : quint8 {
    // Fixed-point or scientific, whichever is shorter, with trailing zeros dropped;
    // the digit count is the least number of exponent digits (0 to 4).
    ffGeneral,
    // Fixed-point with the digit count of decimals (0 to 18).
    ffFixed,
    // Fixed-point with thousand separators, the digit count of decimals and the
    // settings' currency string and layout.
    ffCurrency,
};

// Every writer gives "NAN", "INF" and "-INF" for what is not a finite number, and
// the variants without settings use TFormatSettings::User().

// The general format with 15 significant digits: 0.0001 "0.0001", 0.00001 "1E-5",
// 1e20 "1E20".
QString FloatToStr(double value, const TFormatSettings &settings);
QString FloatToStr(double value);

// Precision (1 to 17) is the number of significant digits of the general format; the
// fixed and currency formats write a value with more digits before the point than that
// in the general format too.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &settings);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);

// A format of up to three sections separated by ";": for positive values, negative
// values (written without a sign) and zero; an empty section stands for the first.
// In a section "0" is a digit always written, "#" a digit written when there is one,
// the first "." the decimal separator, a "," anywhere groups thousands, "E+", "E-",
// "e+" or "e-" followed by zeros the exponent with that many digits at least (with
// "+" its sign always, with "-" only when negative); quoted texts and every other
// character are written as they stand. An empty format is the general format.
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings);
QString FormatFloat(const QString &format, double value);

// The general format with the four decimals the amount has at most: 1.5 "1.5".
QString CurrToStr(TCurrency value, const TFormatSettings &settings);
QString CurrToStr(TCurrency value);

// An optional sign, digits with at most one decimal separator of the settings, an
// optional exponent ("e" or "E", an optional sign, digits), blanks around; no thousand
// separators. A value beyond the range of a double is refused, one too small for it
// reads as zero. StrToFloat raises EConvertError where TryStrToFloat answers false.
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings);
bool TryStrToFloat(const QString &text, double &value);
double StrToFloat(const QString &text, const TFormatSettings &settings);
double StrToFloat(const QString &text);

// Leading blanks, an optional sign and decimal digits within the signed 64-bit range,
// or hexadecimal digits after "$", "x", "X", "0x" or "0X" (up to 16 digits, taken as
// the 64 bits of the value: $FFFFFFFFFFFFFFFF is -1). Nothing may follow the digits.
// StrToInt64 raises EConvertError where TryStrToInt64 answers false.
bool TryStrToInt64(const QString &text, qint64 &value);
qint64 StrToInt64(const QString &text);

} // namespace Jorv::System
