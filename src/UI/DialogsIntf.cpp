/*
 * Fetches the option dialog from the registered services at each call, keeping no copy.
 */
#include "UI/DialogsIntf.h"

#include "System/Services.h"

namespace Jorv::UI {

std::shared_ptr<IOptionDialog> GetOptionDialog()
{
    return System::GetService<IOptionDialog>();
}

} // namespace Jorv::UI
