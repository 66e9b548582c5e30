#pragma once

// The find commands of the main window (find, find next, find previous, replace) act on
// the focused control through a target that a registered provider makes for it.

#include "System/Platform/Interface.h"

#include <memory>

class QWidget;

namespace Stelvane {

class IFindTarget : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{B21C4E77-3A6D-4F19-95C8-2D7E0A5B4416}")

    // True: the find commands use this target even where the current grid could be
    // searched; false: a searchable grid goes first.
    virtual bool TakesPrecedence() = 0;
    virtual bool FindEnabled() = 0;
    virtual bool FindNextEnabled() = 0;
    virtual bool FindPrevEnabled() = 0;
    virtual bool ReplaceEnabled() = 0;
    virtual void Find() = 0;
    virtual void FindNext() = 0;
    virtual void FindPrev() = 0;
    virtual void Replace() = 0;
};

using TFindTargetProvider = std::shared_ptr<IFindTarget> (*)(QWidget *control);

// Appends a provider; a null one is ignored.
void RegisterFindTargetProvider(TFindTargetProvider provider);
// The first provider's answer, in registration order; null for no control or when
// no provider knows it.
std::shared_ptr<IFindTarget> GetFindTarget(QWidget *control);

} // namespace Stelvane
