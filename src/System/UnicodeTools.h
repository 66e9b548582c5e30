#pragma once

#include <QString>

namespace Jorv::System {

// Equality folding only the letters A to Z; every other character compares exactly.
bool SameTextFast(const QString &A, const QString &B);

// Equality without regard to case by the rules of the user's locale (the default
// QLocale), as a person reading a list of names would judge it.
bool SameTextByLocale(const QString &A, const QString &B);

} // namespace Jorv::System
