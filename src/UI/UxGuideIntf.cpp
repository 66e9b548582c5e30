#include "UI/UxGuideIntf.h"

#include "System/Services.h"

namespace Jorv::UI {

std::shared_ptr<IUxGuide> UxGuide()
{
    return System::GetService<IUxGuide>();
}

} // namespace Jorv::UI
