/*
 * Fetches the two settings interfaces from the service registry on each call; nothing is cached
 * here.
 */
#include "System/Services.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/SettingsIntfVcl.h"

namespace Jorv::UI {

std::shared_ptr<IUISettings> UISettings()
{
    return System::GetService<IUISettings>();
}

std::shared_ptr<IKeyValueSettings> KeyValueSettings()
{
    return System::GetService<IKeyValueSettings>();
}

} // namespace Jorv::UI
