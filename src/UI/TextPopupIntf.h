#pragma once

#include "System/Platform/Interface.h"

#include <memory>

namespace Jorv::UI {

// The application's text popup menu (cut, copy, paste and the like), which the shell
// registers.
class IJorvTextPopup : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{684F671C-B0E8-4751-9787-B1EC573C0EE5}")

    // Shows the menu at the mouse cursor.
    virtual void Popup() = 0;
};

// The registered popup; null when nothing serves it.
std::shared_ptr<IJorvTextPopup> JorvTextPopup();

} // namespace Jorv::UI
