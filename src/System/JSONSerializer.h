#pragma once

#include "System/Platform/Interface.h"
#include "System/Platform/JSON.h"

namespace Jorv::System {

// An object that writes and reads its own stored content in place of its reflected
// properties and list items.
class IJSONObjectSerializer : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{B7141623-5B07-4650-BF58-342F1C68D6AC}")
    virtual TJSONValue ToJSON() const = 0;
    // Receives what ToJSON gave when the object was written.
    virtual void FromJSON(const TJSONValue &content) = 0;
};

} // namespace Jorv::System
