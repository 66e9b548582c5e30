#pragma once

#include "System/Platform/Interface.h"

class QMenu;

namespace Stelvane {

// The popup menus of the main window that views show on their own controls: the data
// page's grid menu, the text menu of editors and the menu of other grids. The main
// window serves them while it exists.

class IStelvaneMainDataPopup : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{9B3C1E52-6A0F-4D87-B21E-5C4F7A1D3E60}")
    // Shows the menu at the mouse cursor.
    virtual void Popup() = 0;
    virtual QMenu *GetPopupMenu() = 0;
};

class IStelvaneTextPopup : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{4E8D2A71-0C3B-4F95-A6E2-8B1D7C5F9A24}")
    virtual void Popup() = 0;
};

class IStelvaneDataPopup : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{C7A14F03-9E2D-4B68-8F51-2D6B3E0A7C95}")
    virtual void Popup() = 0;
    virtual QMenu *GetPopupMenu() = 0;
};

} // namespace Stelvane
