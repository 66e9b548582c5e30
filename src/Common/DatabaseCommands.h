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

    // What the main view model does once its window has shown: the saved automatic
    // extensions registered, the remembered databases reopened when the setting says
    // so, then the command-line file.
    void AfterFirstShow(const QStringList &commandLine);
    // What it does when it goes: the automatic extensions are always stored, the open
    // databases only when the setting says so.
    void BeforeDestroy();

private:
    std::unique_ptr<IDatabaseCommandPrompts> FPrompts;
    TConnectionCloseQuery FCloseQuery;
    TExtensionCommands FExtensions;
    TDatabaseFileCommands FFiles;
    TRememberedDatabases FRemembered;
};

} // namespace Stelvane
