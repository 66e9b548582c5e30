#pragma once

#include <QChar>
#include <QString>

namespace Jorv::System {

// The lower case of A to Z; every other character unchanged.
constexpr QChar AsciiLower(QChar C)
{
    return (C >= u'A' && C <= u'Z') ? QChar(char16_t(C.unicode() + (u'a' - u'A'))) : C;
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

} // namespace Jorv::System
