#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

class IDatabaseCommandPrompts;
class TConnectionCloseQuery;
class TExtensionCommands;
class TMetadataList;

// The commands that bring databases into the program and take them out: new, in-memory,
// open, demo, recent, command line, dropped files, attach, detach, close, close all and
// rename alias. They share one way of opening a file (OpenDatabaseCore), of choosing an
// alias and of asking for a key: an encrypted file is tried with the setting
// DefaultEncryptionKey first, then the user is asked until the key fits or the question
// is cancelled. A cancelled question ends a command silently. Main thread only.
class TDatabaseFileCommands
{
public:
    TDatabaseFileCommands(TMetadataList &list, IDatabaseCommandPrompts &prompts,
                          TExtensionCommands &extensions, TConnectionCloseQuery &closeQuery);

    // Read from the loaded library.
    bool SupportsEncryption() const;
    bool SupportsEncryptionV2() const;

    void OpenDatabaseCore(const QString &fileName, const QString &alias, bool readOnly, const QByteArray &key);
    // OpenDatabaseCore with the default key and the key question.
    void OpenDatabase(const QString &fileName, const QString &alias, bool readOnly);
    void AttachDatabase(const QString &fileName);

    void NewDatabase();
    void NewMemoryDatabase();
    void OpenDatabaseCommand();
    void OpenDemoDatabase();
    void OpenRecentDatabase(const QString &fileName);
    // Only a single argument naming an existing file opens anything; errors are shown.
    void OpenFromParameters(const QStringList &parameters);
    // A script opens in an SQL tab; a database file is attached with Shift held, else
    // opened; anything else is ignored.
    void DropFile(const QString &fileName);
    void AttachDatabaseCommand();
    void DetachDatabaseCommand();
    void CloseDatabase();
    void CloseAllDatabases();
    void RenameAlias();

    // The file's name without folder and last extension ("memory" for ":memory:"), made
    // unique against Names by "(1)", "(2)" ...; names compare as SQL identifiers.
    static QString MakeDefaultAlias(const QString &fileName, const QStringList &names);
    // False when the user cancelled.
    bool ChooseAlias(const QString &fileName, QString &alias, const QStringList &names);
    // The common data folder's "Data/dbdemos.db3".
    static QString DemoDatabaseFileName();

    // Set by the main view model: opens a script file in an SQL tab; announces that
    // the database and file status texts must be rebuilt.
    std::function<void(const QString &)> OpenSQLScriptFile;
    std::function<void()> StatusTextsChanged;

private:
    bool ChooseFile(bool mustExist, QString &fileName);
    // The key prompt; Retry says that the key typed last did not open the file, which
    // the user is told before being asked again.
    bool AskKey(const QString &fileName, QByteArray &key, bool retry);
    bool OpenCore(const QString &fileName, QString &alias, bool readOnly, const QByteArray &key);
    void AttachWithKeyRule(Jorv::SQLite3::TDLSQLiteDatabase &connection, const QString &fileName,
                           const QString &alias);
    void AddToRecent(const QString &fileName);
    void ShowOpenReports(const QStringList &failures, const QStringList &warnings);

    TMetadataList &FList;
    IDatabaseCommandPrompts &FPrompts;
    TExtensionCommands &FExtensions;
    TConnectionCloseQuery &FCloseQuery;
};

} // namespace Stelvane
