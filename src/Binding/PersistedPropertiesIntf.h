#pragma once

#include "System/Platform/Interface.h"

#include <QStringList>

#include <memory>

namespace Jorv::Binding {

// The Name=Value lines that views keep between runs, served by the settings object.
class IPersistedProperties : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{6DF9189A-F474-4132-B69C-AABDA03A3DBF}")
    virtual QStringList StoredProperties() const = 0;
    virtual void SetStoredProperties(const QStringList &lines) = 0;
};

// The registered service, or null when no factory serves it.
std::shared_ptr<IPersistedProperties> GetPersistedProperties();

} // namespace Jorv::Binding
