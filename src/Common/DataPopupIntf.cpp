/*
 * Looks up the grids' read-only menu service by its interface.
 */
#include "Common/DataPopupIntf.h"

#include "System/Services.h"

namespace Stelvane {

std::shared_ptr<IStelvaneDataPopup> StelvaneDataPopup()
{
    return Jorv::System::FindService<IStelvaneDataPopup>();
}

} // namespace Stelvane
