#include "Data/SQLite3/StrictConversion.h"

namespace Jorv::SQLite3 {

QString StrictTypeToSQL(TSQLiteStrictType Type)
{
    switch (Type) {
    case stAny: return QStringLiteral("ANY");
    case stInt: return QStringLiteral("INTEGER");
    case stReal: return QStringLiteral("REAL");
    case stText: return QStringLiteral("TEXT");
    case stBlob: return QStringLiteral("BLOB");
    case stNone: break;
    }
    return QString();
}

} // namespace Jorv::SQLite3
