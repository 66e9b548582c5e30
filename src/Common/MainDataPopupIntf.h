#pragma once

#include "System/Platform/Interface.h"

class QMenu;

namespace Stelvane {

// The editing menu of the data page's grid (value editors, set cells, delete, copy and
// paste, find), which the main window serves.
class IStelvaneMainDataPopup : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{EF9CF393-6C7B-4C70-9D7D-A2799AE7A704}")
    // Shows the menu at the mouse cursor.
    virtual void Popup() = 0;
    // The menu, to be a control's popup menu.
    virtual QMenu *GetPopupMenu() = 0;
};

} // namespace Stelvane
