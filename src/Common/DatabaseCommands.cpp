/*
 * Builds the command objects over one list and one set of prompts; each takes references to
 * members declared before it, so that order matters.
 */
#include "Common/DatabaseCommands.h"

#include "Common/MetadataList.h"

namespace Stelvane {

TDatabaseCommands::TDatabaseCommands(TMetadataList &list, std::unique_ptr<IDatabaseCommandPrompts> prompts)
    : FPrompts(prompts ? std::move(prompts) : std::make_unique<TDatabaseCommandPrompts>())
    , FCloseQuery(*FPrompts)
    , FExtensions(list, *FPrompts, FCloseQuery)
    , FFiles(list, *FPrompts, FExtensions, FCloseQuery)
    , FRemembered(list, *FPrompts, FExtensions, FFiles)
{}

TDatabaseCommands::~TDatabaseCommands() = default;

} // namespace Stelvane
