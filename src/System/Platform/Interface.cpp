/*
 * Formats a QUuid as braced text with upper-case hex digits.
 */
#include "System/Platform/Interface.h"

namespace Jorv::System {

QString GuidToString(const QUuid &id)
{
    return id.toString(QUuid::WithBraces).toUpper();
}

} // namespace Jorv::System
