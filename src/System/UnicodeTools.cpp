#include "System/UnicodeTools.h"

#include "System/Platform/TextRoutines.h"

namespace Jorv::System {

// The equality behind every lookup of a schema object by name, so it is kept cheap:
// strings of different length are unequal before any character is looked at, and no
// lower-case copy is made. Folding only A to Z matches how SQLite itself compares
// names, so "Ä" and "ä" stay two different names here as they are in a database.
bool SameTextFast(const QString &A, const QString &B)
{
    const qsizetype length = A.size();
    if (length != B.size())
        return false;
    const QChar *a = A.constData();
    const QChar *b = B.constData();
    for (qsizetype i = 0; i < length; ++i) {
        if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace Jorv::System
