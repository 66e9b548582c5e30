#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabaseExt;
class TSQLite3DriverHackExtensions;
} // namespace Jorv::SQLite3

namespace Stelvane {

class IDatabaseCommandPrompts;
class TConnectionCloseQuery;
class TMetadataList;

// Loading and unloading SQLite extensions: as automatic extensions, which the library
// runs on every connection opened afterwards, or into one connection, optionally
// remembered for its database file. SQLite cannot unload an extension from an open
// connection, so unloading reconnects, keeping the attached databases and the other
// extensions. Each command keeps the selection. Main thread only.
class TExtensionCommands
{
public:
    TExtensionCommands(TMetadataList &list, IDatabaseCommandPrompts &prompts,
                       TConnectionCloseQuery &closeQuery);

    // The options dialog, filled with what is given; then the extension is loaded as
    // the user chose.
    void LoadExtensionWithOptions(const QString &fileName, const QString &entryPoint);
    void RemoveAutoExtension(const QString &fileName, const QString &entryPoint);
    void UnloadFromDatabase(Jorv::SQLite3::TDLSQLiteDatabaseExt &connection, const QString &fileName,
                            const QString &entryPoint);
    // Unload of the current extension (auto, or of the current database) and the toggle
    // of whether it loads with the current database file.
    void UnloadExtension(const QString &fileName, const QString &entryPoint, bool isAuto);
    void ToggleExtensionForDatabase(const QString &fileName, const QString &entryPoint);

    // The callers have asked whether the connections may close.
    void ReconnectKeepingAttached(Jorv::SQLite3::TDLSQLiteDatabaseExt &connection);
    void ReconnectWithExtensions(Jorv::SQLite3::TDLSQLiteDatabaseExt &connection);

    // Every open of a database goes through here: when an automatic extension keeps
    // the database from opening, it opens without them, and Warnings names both.
    void OpenWithAutoExtensionRetry(const QString &fileName, const QString &alias, bool readOnly,
                                    const QByteArray &key, QStringList &failures, QStringList &warnings);
    // The settings' AutoExtensions := the driver's list.
    void SaveAutoExtensions();

    static Jorv::SQLite3::TSQLite3DriverHackExtensions *Driver();

private:
    bool AllMayClose() const;
    void ReconnectAll();
    void RegisterAuto(const QString &fileName, const QString &entryPoint);

    TMetadataList &FList;
    IDatabaseCommandPrompts &FPrompts;
    TConnectionCloseQuery &FCloseQuery;
};

} // namespace Stelvane
