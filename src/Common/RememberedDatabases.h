#pragma once

namespace Stelvane {

class IDatabaseCommandPrompts;
class TDatabaseFileCommands;
class TExtensionCommands;
class TMetadataList;

// The open databases kept in the settings' database cache between runs, and across a
// change of the SQLite library: aliases, keys (only when the user allows keys to be
// remembered; the settings file protects them), extensions, attached databases and
// layouts. Saving also drops the columns cache entries of closed databases and dropped
// tables. Main thread only.
class TRememberedDatabases
{
public:
    TRememberedDatabases(TMetadataList &list, IDatabaseCommandPrompts &prompts,
                         TExtensionCommands &extensions, TDatabaseFileCommands &files);

    void SaveOpenDatabases();
    // A missing file is skipped without a word; a failing entry is reported once and
    // the next one follows.
    void RestoreOpenDatabases();

private:
    void PruneColumnsCache();

    TMetadataList &FList;
    IDatabaseCommandPrompts &FPrompts;
    TExtensionCommands &FExtensions;
    TDatabaseFileCommands &FFiles;
};

} // namespace Stelvane
