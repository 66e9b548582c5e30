/*
 * Turns a registration's text encoding into the name shown for it and compares functions and
 * collations by name for sorting.
 */
#include "Common/SQLite3/ExtensionItems.h"

#include "Data/SQLite3/DriverCodes.h"

namespace Stelvane {

QString TextRepToEncodingName(int textRep)
{
    switch (textRep) {
    case Jorv::SQLite3::SQLiteUTF8:
        return QStringLiteral("UTF-8");
    case Jorv::SQLite3::SQLiteUTF16LE:
        return QStringLiteral("UTF16-LE");
    case Jorv::SQLite3::SQLiteUTF16BE:
        return QStringLiteral("UTF16-BE");
    case Jorv::SQLite3::SQLiteUTF16:
        return QStringLiteral("UTF-16");
    case Jorv::SQLite3::SQLiteAny:
        return QStringLiteral("ANY");
    // The cases compare the whole value, not its encoding bits: UTF-8 with the deterministic flag
    // is 1 + 2048 = 2049, which matches none of them.
    default:
        return {};
    }
}

int CompareFunctionNames(const TSQLiteFunction *a, const TSQLiteFunction *b)
{
    return a->Name().compare(b->Name(), Qt::CaseSensitive);
}

int CompareCollationNames(const TSQLiteCollation *a, const TSQLiteCollation *b)
{
    return a->Name().compare(b->Name(), Qt::CaseSensitive);
}

} // namespace Stelvane
