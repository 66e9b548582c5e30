#pragma once

// The data transfer wizard as the main view model reaches it: a service looked up by
// its interface, given the open databases and shown modally.

#include "System/Platform/Interface.h"

namespace Stelvane {

class TMetadataList;

class IDataTransferWizard : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{D0B31B99-9541-4550-8962-D9705C91F4A5}")

    virtual TMetadataList *GetMetadataList() = 0;
    // Set before Execute; not owned.
    virtual void SetMetadataList(TMetadataList *value) = 0;
    // Shows the wizard modally and returns when it closes; reports nothing back. The same
    // object may be executed again and shows its pages as they were left.
    virtual void Execute() = 0;
};

} // namespace Stelvane
