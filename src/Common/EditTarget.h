#pragma once

// The text commands of the main window (cut, copy, paste, select all, delete) act on
// whatever control has the focus through a target that a registered provider makes for it.

#include "System/Platform/Interface.h"

#include <memory>

class QWidget;

namespace Stelvane {

class IEditTarget : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{6A3F2D41-9C7E-4B58-A0D2-7E1B4C935F86}")

    virtual void CopyText() = 0;
    virtual void CutText() = 0;
    virtual void PasteText() = 0;
    virtual void SelectAllText() = 0;
    virtual void DeleteText() = 0;
};

// Recognises the controls of one class; null for any other control.
using TEditTargetProvider = std::shared_ptr<IEditTarget> (*)(QWidget *control);

// Appends a provider; a null one is ignored.
void RegisterEditTargetProvider(TEditTargetProvider provider);
// The first provider's answer, in registration order; null for no control or when
// no provider knows it.
std::shared_ptr<IEditTarget> GetEditTarget(QWidget *control);

} // namespace Stelvane
