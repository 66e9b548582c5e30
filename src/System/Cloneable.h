#pragma once

#include "System/Platform/Interface.h"

#include <QObject>

namespace Jorv::System {

// Implemented by objects that carry more than their reflected properties: copying an
// object's properties ends by handing it the source, so it can copy the rest.
class ICopyProperties : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{D19524F9-EC10-4C0F-871C-0AE9AE8A1412}")
    virtual void CopyProperties(const QObject *source) = 0;
};

} // namespace Jorv::System
