#pragma once

#include "Common/ConnectionCloseQuery.h"
#include "Common/DatabaseCommandPrompts.h"
#include "Common/DatabaseFileCommands.h"
#include "Common/ExtensionCommands.h"
#include "Common/RememberedDatabases.h"

#include <memory>

namespace Stelvane {

class TMetadataList;

// The database, extension and remembered-database commands of the main view model,
// made together over its open-database list and one set of prompts (the program's
// dialogs unless a test gives its own). Declaration order is construction order.
class TDatabaseCommands
{
public:
    explicit TDatabaseCommands(TMetadataList &list,
                               std::unique_ptr<IDatabaseCommandPrompts> prompts = nullptr);
    ~TDatabaseCommands();
    TDatabaseCommands(const TDatabaseCommands &) = delete;
    TDatabaseCommands &operator=(const TDatabaseCommands &) = delete;

    IDatabaseCommandPrompts &Prompts() { return *FPrompts; }
    TConnectionCloseQuery &CloseQuery() { return FCloseQuery; }
    TExtensionCommands &Extensions() { return FExtensions; }
    TDatabaseFileCommands &Files() { return FFiles; }
    TRememberedDatabases &Remembered() { return FRemembered; }

private:
    std::unique_ptr<IDatabaseCommandPrompts> FPrompts;
    TConnectionCloseQuery FCloseQuery;
    TExtensionCommands FExtensions;
    TDatabaseFileCommands FFiles;
    TRememberedDatabases FRemembered;
};

} // namespace Stelvane
