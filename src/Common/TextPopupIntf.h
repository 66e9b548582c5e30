#pragma once

#include "System/Platform/Interface.h"

namespace Stelvane {

// The text menu of editors (cut, copy, paste and the like) that the main window serves.
class IStelvaneTextPopup : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{D7483327-3AC9-4ABC-8550-DE434DA99E50}")
    // Shows the menu at the mouse cursor.
    virtual void Popup() = 0;
};

} // namespace Stelvane
