#include "Common/DatabaseCommands.h"

#include "Common/MetadataList.h"
#include "Common/Settings.h"

namespace Stelvane {

TDatabaseCommands::TDatabaseCommands(TMetadataList &list, std::unique_ptr<IDatabaseCommandPrompts> prompts)
    : FPrompts(prompts ? std::move(prompts) : std::make_unique<TDatabaseCommandPrompts>())
    , FCloseQuery(*FPrompts)
    , FExtensions(list, *FPrompts, FCloseQuery)
    , FFiles(list, *FPrompts, FExtensions, FCloseQuery)
    , FRemembered(list, *FPrompts, FExtensions, FFiles)
{}

TDatabaseCommands::~TDatabaseCommands() = default;

void TDatabaseCommands::AfterFirstShow(const QStringList &commandLine)
{
    FExtensions.RegisterSavedAutoExtensions();
    if (StelvaneSettings().RememberOpenDatabases())
        FRemembered.RestoreOpenDatabases();
    FFiles.OpenFromParameters(commandLine);
}

void TDatabaseCommands::BeforeDestroy()
{
    FExtensions.SaveAutoExtensions();
    if (StelvaneSettings().RememberOpenDatabases())
        FRemembered.SaveOpenDatabases();
}

} // namespace Stelvane
