#pragma once

#include "System/Platform/Interface.h"

#include <memory>

namespace Stelvane {

class TColumnsCache;
class TDbCache;
class TExtensionListExt;
class TExtensionProfileList;

// The lists that remember databases, columns and extensions across runs. Readers give
// the settings' own lists, which may be changed in place; writers copy the items.
class IStelvaneDbCacheSettings : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{C486D268-AA75-439B-94D6-74246D607EEE}")

    virtual void SetDbCache(const TDbCache &value) = 0;
    virtual TDbCache &DbCache() = 0;
    virtual void SetAutoExtensions(const TExtensionListExt &value) = 0;
    virtual TExtensionListExt &AutoExtensions() = 0;
    virtual TColumnsCache &ColumnsCache() = 0;
    virtual void SetColumnsCache(const TColumnsCache &value) = 0;
    virtual void SetExtensionProfiles(const TExtensionProfileList &value) = 0;
    virtual TExtensionProfileList &ExtensionProfiles() = 0;
};

// The registered service; raises "Service factory not found for " and the identifier
// when nothing serves it.
std::shared_ptr<IStelvaneDbCacheSettings> StelvaneDbCacheSettings();

} // namespace Stelvane
