#pragma once

#include "System/Platform/Interface.h"

#include <memory>

class QMenu;

namespace Stelvane {

// The read-only menu of grids other than the data page's (database check and search,
// extension catalogue, log), which the main window serves.
class IStelvaneDataPopup : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{2C3A88CB-7084-4ABC-8733-599D9D6A84B8}")
    // Shows the menu at the mouse cursor.
    virtual void Popup() = 0;
    // The menu, to be a control's popup menu.
    virtual QMenu *GetPopupMenu() = 0;
};

// The registered service; null when nothing serves it.
std::shared_ptr<IStelvaneDataPopup> StelvaneDataPopup();

} // namespace Stelvane
