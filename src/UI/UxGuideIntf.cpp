/*
 * Looks up the layout metrics service, calling its registration first each time.
 */
#include "UI/UxGuideIntf.h"

#include "System/Services.h"
#include "UI/UxGuideVcl.h"

namespace Jorv::UI {

std::shared_ptr<IUxGuide> UxGuide()
{
    RegisterUxGuideService();
    return System::GetService<IUxGuide>();
}

} // namespace Jorv::UI
