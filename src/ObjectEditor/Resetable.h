#pragma once

#include "System/Platform/Interface.h"

namespace Jorv::ObjectEditor {

// An object that can put its properties back to their defaults; the Reset button of an
// edit form offers it for such objects.
class IResetable : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{A3B19CCC-6324-4066-AD69-2586659AECA8}")

    virtual void Reset() = 0;
};

} // namespace Jorv::ObjectEditor
