#pragma once

#include "System/Platform/Interface.h"
#include "System/Services.h"

#include <QStringList>

#include <memory>

namespace Jorv::System {
class TDataSet;
}

namespace Jorv::UI {

// Lets the user pair the fields of one dataset with those of another.
class IMapFields : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{93EE93E7-4874-41FA-9D6C-2FC0BF14BE38}")

    // True when the user accepted: the two lists then hold the paired field names, line
    // by line; on cancel both are emptied.
    virtual bool DataMapFields(System::TDataSet *sourceDataSet, System::TDataSet *destDataSet,
                               QStringList &sourceFields, QStringList &destFields,
                               const QString &prompt) = 0;
};

// The registered field-mapping service. Raises "Service factory not found for " and the
// identifier when no factory serves it (the field-mapping dialog registers one).
inline std::shared_ptr<IMapFields> GetMapFieldsService()
{
    return System::GetService<IMapFields>();
}

} // namespace Jorv::UI
