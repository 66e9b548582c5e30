/*
 * Recognises TMethod instantiations by the 22-character prefix of their registered type name.
 */
#include "System/Platform/Method.h"

namespace Jorv::System {

bool IsMethodType(QMetaType type)
{
    // The name may be null for an invalid type.
    const char *name = type.name();
    return name && std::strncmp(name, "Jorv::System::TMethod<", 22) == 0;
}

} // namespace Jorv::System
