#pragma once

#include "System/Platform/Interface.h"

class QObject;

namespace Jorv::UI {

// A layout procedure of one target: lays the target's controls out again.
using TControlAlignProc = void (*)(QObject *target);

// Layout procedures that run once when added and again after every change of the
// layout metrics (the "BaseUnits" announcement of UxGuide()). Each edit form owns one.
class IUxGuideNotify : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{78A4720C-424A-4BB8-A778-4F6A05120F57}")

    // Runs Proc(Target) at once, then keeps the pair; a pair added twice runs twice.
    virtual void Add(QObject *target, TControlAlignProc proc) = 0;
    // Drops every kept pair with this target and procedure.
    virtual void Remove(QObject *target, TControlAlignProc proc) = 0;
};

} // namespace Jorv::UI
