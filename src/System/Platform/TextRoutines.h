#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace Jorv::System {

// The lower case of A to Z; every other character unchanged.
constexpr QChar AsciiLower(QChar C)
{
    return (C >= u'A' && C <= u'Z') ? QChar(char16_t(C.unicode() + (u'a' - u'A'))) : C;
}

// The value of a hexadecimal digit (0 to 9, a to f, A to F), or -1 for any other
// character.
constexpr int HexDigitOf(QChar C)
{
    const char16_t c = C.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// S with A to Z made lower case; every other character unchanged.
QString LowerCase(const QString &S);

// Ordinal comparison of the UTF-16 units with A to Z folded to lower case: negative
// when A sorts first, zero when equal, positive when B sorts first.
int CompareText(const QString &A, const QString &B);

// S without the blanks and control characters (up to U+0020) at either end.
QString Trim(const QString &S);

// S as an SQL string literal: between single quotes, each single quote inside doubled.
QString QuotedStr(const QString &S);

// The items joined by commas, as the platform's string list writes its comma text: an
// item holding a blank, a comma or a double quote goes between double quotes with each
// double quote inside doubled, so that the text splits back into the same items.
QString CommaText(const QStringList &Items);

} // namespace Jorv::System
