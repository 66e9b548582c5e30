#pragma once

#include <QString>

namespace Jorv::System {

// Equality folding only the letters A to Z; every other character compares exactly.
bool SameTextFast(const QString &A, const QString &B);

} // namespace Jorv::System
