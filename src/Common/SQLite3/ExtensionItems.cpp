#include "Common/SQLite3/ExtensionItems.h"

namespace Stelvane {

QString TextRepToEncodingName(int textRep)
{
    switch (textRep) {
    case 1:
        return QStringLiteral("UTF-8");
    case 2:
        return QStringLiteral("UTF16-LE");
    case 3:
        return QStringLiteral("UTF16-BE");
    case 4:
        return QStringLiteral("UTF-16");
    case 5:
        return QStringLiteral("ANY");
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
