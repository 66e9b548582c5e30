#pragma once

#include "System/Platform/Interface.h"

class QMenu;

namespace Stelvane {

// The menu of grids other than the data page's, which the main window serves.
class IStelvaneDataPopup : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{2C3A88CB-7084-4ABC-8733-599D9D6A84B8}")
    // Shows the menu at the mouse cursor.
    virtual void Popup() = 0;
    virtual QMenu *GetPopupMenu() = 0;
};

} // namespace Stelvane
