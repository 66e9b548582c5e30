#pragma once

#include "System/Platform/Interface.h"

#include <memory>

namespace Jorv::UI {

// The application's text popup menu (cut, copy, paste and the like), which the shell
// registers.
class IJorvTextPopup : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{6B0E3D57-2C4A-4F0B-9E61-3A8D5C1F7B24}")

    // Shows the menu at the mouse cursor.
    virtual void Popup() = 0;
};

// The registered popup; null when nothing serves it.
std::shared_ptr<IJorvTextPopup> JorvTextPopup();

} // namespace Jorv::UI
