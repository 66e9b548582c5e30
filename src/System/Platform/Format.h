#pragma once

#include "System/Platform/FormatSettings.h"

#include <QString>
#include <QVariantList>

namespace Jorv::System {

// The formatter of the program's texts with arguments, in the run-time library's
// forms: "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and
// precision are digits or "*" (taken from the next argument, an integer), and type is
// one of (letter case ignored):
//   s  a text (QString, QChar, char, QByteArray as UTF-8); precision cuts it
//   d  a signed integer; precision is the least number of digits, padded with zeros
//   u  the same, unsigned (a negative 32-bit value counts from 2^32, a 64-bit one
//      from 2^64)
//   x  the same in upper-case hexadecimal
//   e  a float as "-d.ddd…E+ddd"; precision is the number of digits (15)
//   f  a float with precision decimals (2)
//   g  a float, fixed or scientific, whichever is shorter; precision digits (15)
//   n  as f, with thousand separators
//   m  money in the settings' currency layout; precision decimals (CurrencyDecimals)
//   p  a pointer (void *, QObject *, nullptr) as 16 upper-case hexadecimal digits
// and "%%" writes "%". An index chooses the argument; the next form without one takes
// the argument after it. Width pads with blanks on the left ("-": on the right); a
// negative width from "*" pads on the right. Arguments left over are ignored.
//
// Each form takes only the argument kinds listed: a float is no "%d", an integer no
// "%s" or "%f". A form that names no argument, an argument that does not fit its form
// and a format that does not read as these forms raise EConvertError, whose message
// names the format. Floats use TFormatSettings::User() unless settings are given.
QString Format(const QString &format, const QVariantList &args);
QString Format(const QString &format, const QVariantList &args,
               const TFormatSettings &settings);

// The same, answering false (and leaving result as it was) where Format raises.
bool TryFormat(const QString &format, const QVariantList &args, QString &result);
bool TryFormat(const QString &format, const QVariantList &args, QString &result,
               const TFormatSettings &settings);

// A user text with arguments: the English text is translated through the installed
// translators (context "Stelvane"), then formatted. A translation whose forms do not
// fit the arguments shows the English text formatted instead, so a faulty language
// file never reads arguments that are not there. Raises EConvertError only when the
// English text itself does not fit.
QString FormatTranslated(const char *english, const QVariantList &args);

} // namespace Jorv::System
