#pragma once

#include <QString>

namespace Jorv::System {

// Equality folding only the letters A to Z; every other character compares exactly.
bool SameTextFast(const QString &A, const QString &B);

// Whether Text holds Word (lower-case ASCII) where QStringView::contains with
// Qt::CaseInsensitive finds it, at a fraction of its cost: characters below 0x80 fold
// by arithmetic, and only the others go through the Unicode tables.
bool ContainsAsciiWordNoCase(QStringView Text, QLatin1StringView Word);

// Equality without regard to case by the rules of the user's locale (the default
// QLocale), as a person reading a list of names would judge it.
bool SameTextByLocale(const QString &A, const QString &B);

} // namespace Jorv::System
