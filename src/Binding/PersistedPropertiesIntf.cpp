/*
 * Looks the persisted-properties service up afresh on each call, keeping no pointer.
 */
#include "Binding/PersistedPropertiesIntf.h"

#include "System/Services.h"

namespace Jorv::Binding {

std::shared_ptr<IPersistedProperties> GetPersistedProperties()
{
    return System::FindService<IPersistedProperties>();
}

} // namespace Jorv::Binding
