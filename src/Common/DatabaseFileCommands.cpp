/*
 * Opens, creates, attaches, detaches, closes and renames databases for the user. Every way of
 * opening ends in OpenCore, which settles the alias, opens through the extension commands, and
 * then records the file as recent and shows what failed to load. The key loops sit around OpenCore
 * and Attach and are driven by exceptions: a failed try throws, and the handler decides between
 * another key and passing the error on. A cancelled question ends a command quietly, without an
 * error. Commands on the current database fetch it from the list at each call, so nothing about it
 * is stored here.
 */
#include "Common/DatabaseFileCommands.h"

#include "Common/ConnectionCloseQuery.h"
#include "Common/DatabaseCommandPrompts.h"
#include "Common/ExtensionCommands.h"
#include "Common/MetadataList.h"
#include "Common/SelectAttachedDatabase.h"
#include "Common/Settings.h"
#include "Common/StartUp.h"
#include "Common/Tools.h"
#include "Data/QuoteTools.h"
#include "Data/SQLLiterals.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"
#include "System/Platform/Exception.h"
#include "System/StelvaneFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// The key rule in its three forms:
//   Open (the dialog):  no key; on any error the default key, then the question while
//                       the file answers "encrypted or not a database" (code 26).
//   OpenDatabase (recent, command line, drops, reopening): no key, then the default
//                       key; code 26 on that asks, and each typed key is followed by
//                       the default key again before the next question.
//   Attach:             as Open, when the library can key an attached schema.
// Only code 26 leads to a question; every other error reaches the caller.

namespace Stelvane {

using Jorv::SQLite3::ESQLiteException;

namespace {

QString fileCommandText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// The error carries its code as text, hence the comparison of strings.
bool isEncryptedOrNoDatabase(const ESQLiteException &error)
{
    return error.GetParam(QStringLiteral("ErrorCode")) == QString::number(Jorv::SQLite3::SQLiteNotADB);
}

// Converted by the same function as a typed key in AskKey, so the same text gives the same bytes
// whether it comes from the settings or the question.
QByteArray defaultKey()
{
    return Jorv::Data::SQLValueTextToBytes(StelvaneSettings().DefaultEncryptionKey());
}

QStringList attachedSchemaNames(const Jorv::SQLite3::TDLSQLiteDatabase &connection)
{
    QStringList names;
    connection.GetDatabaseNames(names);
    return names;
}

} // namespace

TDatabaseFileCommands::TDatabaseFileCommands(TMetadataList &list, IDatabaseCommandPrompts &prompts,
                                             TExtensionCommands &extensions,
                                             TConnectionCloseQuery &closeQuery)
    : FList(list)
    , FPrompts(prompts)
    , FExtensions(extensions)
    , FCloseQuery(closeQuery)
{}

bool TDatabaseFileCommands::SupportsEncryption() const
{
    // DriverLoaded stands first so that the library is asked about its features only once it is
    // loaded.
    const Jorv::SQLite3::TSQLite3Driver &driver = Jorv::SQLite3::SQLite3Driver();
    return driver.DriverLoaded()
           && (driver.sqlite3drv_supports_encryption() || driver.sqlite3drv_supports_encryption_v2());
}

// The narrower test, used before keying an attached schema; a library that passes only
// SupportsEncryption can still have a key tried when a file is opened.
bool TDatabaseFileCommands::SupportsEncryptionV2() const
{
    const Jorv::SQLite3::TSQLite3Driver &driver = Jorv::SQLite3::SQLite3Driver();
    return driver.DriverLoaded() && driver.sqlite3drv_supports_encryption_v2();
}

// --- Aliases ------------------------------------------------------------------------

QString TDatabaseFileCommands::MakeDefaultAlias(const QString &fileName, const QStringList &names)
{
    QString base;
    if (IsMemoryDatabaseName(fileName)) {
        base = QStringLiteral("memory");
    } else {
        const QString name = QFileInfo(fileName).fileName();
        // Only the last extension goes: "sales.2024.db3" gives "sales.2024". A name whose only dot
        // comes first, such as ".db3", is kept whole, since cutting there would leave an empty
        // alias.
        const qsizetype dot = name.lastIndexOf(u'.');
        base = dot > 0 ? name.left(dot) : name;
    }
    const auto inUse = [&names](const QString &candidate) {
        for (const QString &name : names) {
            if (Jorv::Data::SameIdentifier(name, candidate))
                return true;
        }
        return false;
    };
    if (!inUse(base))
        return base;
    // Numbers start at 1 and the first free one wins: with "orders" and "orders(1)" in use, a file
    // orders.db3 gets "orders(2)".
    for (int number = 1;; ++number) {
        const QString candidate = QStringLiteral("%1(%2)").arg(base).arg(number);
        if (!inUse(candidate))
            return candidate;
    }
}

bool TDatabaseFileCommands::ChooseAlias(const QString &fileName, QString &alias, const QStringList &names)
{
    const QString proposal = MakeDefaultAlias(fileName, names);
    // With this setting on, no question is asked and the call cannot be cancelled.
    if (StelvaneSettings().UseDefaultAlias()) {
        alias = proposal;
        return true;
    }
    // Edited as a copy, so that on a cancel the caller's alias stays as it was.
    QString chosen = proposal;
    if (!FPrompts.ChooseAlias(names, proposal, chosen))
        return false;
    alias = chosen;
    return true;
}

// --- Opening ------------------------------------------------------------------------

void TDatabaseFileCommands::OpenDatabaseCore(const QString &fileName, const QString &alias, bool readOnly,
                                             const QByteArray &key)
{
    // OpenCore writes the chosen alias back, so it needs a variable of its own here. Its result is
    // dropped: a cancelled alias question simply ends the command.
    QString chosen = alias;
    OpenCore(fileName, chosen, readOnly, key);
}

// Alias comes back as chosen, so that a second try with another key asks no more.
bool TDatabaseFileCommands::OpenCore(const QString &fileName, QString &alias, bool readOnly,
                                     const QByteArray &key)
{
    const QStringList aliases = FList.Aliases();
    // The alias is asked for only when none is given and the list has no metadata for the file.
    // Memory databases are asked about each time, because a name like ":memory:" does not tell one
    // from another.
    if (alias.isEmpty() && (IsMemoryDatabaseName(fileName) || !FList.GetMetadata(fileName))) {
        if (!ChooseAlias(fileName, alias, aliases))
            return false;
    }
    QStringList failures;
    QStringList warnings;
    // Has to throw when the open fails: the key loops rely on it, and it keeps a file that did not
    // open out of the recent list and its reports off the screen.
    FExtensions.OpenWithAutoExtensionRetry(fileName, alias, readOnly, key, failures, warnings);
    AddToRecent(fileName);
    ShowOpenReports(failures, warnings);
    return true;
}

// Returns false on a cancel and leaves key untouched. With retry set, a warning that the last key
// did not fit comes before the question.
bool TDatabaseFileCommands::AskKey(const QString &fileName, QByteArray &key, bool retry)
{
    FPrompts.CloseSplash();
    if (retry)
        FPrompts.ShowWarning(fileCommandText("The key did not open %1: it is not the key of this file. "
                                             "Enter the key again.")
                                 .arg(QFileInfo(fileName).fileName()));
    QString text;
    if (!FPrompts.AskEncryptionKey(fileCommandText("File is encrypted or not a database") + QStringLiteral(": ")
                                       + QFileInfo(fileName).fileName(),
                                   fileCommandText("Enter Encryption Key"), text))
        return false;
    key = Jorv::Data::SQLValueTextToBytes(text);
    return true;
}

void TDatabaseFileCommands::OpenDatabase(const QString &fileName, const QString &alias, bool readOnly)
{
    // Kept across all tries: once the user has picked an alias, OpenCore finds it filled and does
    // not ask again when the next key is tried.
    QString chosen = alias;
    QByteArray key;
    bool asked = false;
    // Each round tries key, then the default key. In the first round key is empty; later it holds
    // what the user typed. For a file locked with a key other than the default, round one fails
    // twice and asks, and round two opens with the typed key. A false from OpenCore means that the
    // alias question was cancelled, which ends the loop at once.
    for (;;) {
        try {
            if (!OpenCore(fileName, chosen, readOnly, key))
                return;
            return;
        } catch (...) {
        }
        // The first failure is swallowed whatever its cause, so the error of this second try is
        // the one that is judged and, if need be, reaches the caller.
        try {
            if (!OpenCore(fileName, chosen, readOnly, defaultKey()))
                return;
            return;
        } catch (const ESQLiteException &error) {
            // Asking for a key makes sense only if the library could use it; otherwise the error
            // goes on to the caller. Exceptions of other types are not caught here at all.
            if (!isEncryptedOrNoDatabase(error) || !SupportsEncryption())
                throw;
        }
        if (!AskKey(fileName, key, asked))
            return;
        // Set after the first question, so the "did not open" warning appears only once a typed
        // key has failed.
        asked = true;
    }
}

void TDatabaseFileCommands::OpenDatabaseCommand()
{
    QString fileName;
    if (!ChooseFile(true, fileName))
        return;
    QString alias;
    try {
        // A cancelled alias question returns false without throwing, so the command ends here too
        // and no key is tried.
        OpenCore(fileName, alias, false, {});
        return;
    } catch (...) {
        // Without encryption support another key cannot help, so the first error is passed on as
        // it is.
        if (!SupportsEncryption())
            throw;
    }
    // The loop starts with the default key, and a typed key then takes its place. Unlike in
    // OpenDatabase, the default key is not tried again after each answer.
    QByteArray key = defaultKey();
    bool asked = false;
    for (;;) {
        try {
            OpenCore(fileName, alias, false, key);
            return;
        } catch (const ESQLiteException &error) {
            if (!isEncryptedOrNoDatabase(error))
                throw;
        }
        if (!AskKey(fileName, key, asked))
            return;
        asked = true;
    }
}

void TDatabaseFileCommands::NewDatabase()
{
    QString fileName;
    if (!ChooseFile(false, fileName))
        return;
    // Refused before the file is touched, because opening it for writing below would truncate it.
    if (QFileInfo::exists(fileName))
        throw Jorv::System::Exception(fileCommandText("File already exists:") + u' ' + fileName);
    // Creating the empty file first lets a bad path or missing rights be reported with the
    // system's own reason. SQLite accepts a file of zero bytes as a new, empty database.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Jorv::System::Exception(fileCommandText("Cannot create file %1: %2").arg(fileName, file.errorString()));
    file.close();
    OpenDatabaseCore(fileName, QString(), false, {});
}

void TDatabaseFileCommands::NewMemoryDatabase()
{
    OpenDatabaseCore(QStringLiteral(":memory:"), QString(), false, {});
}

QString TDatabaseFileCommands::DemoDatabaseFileName()
{
    // The parts are simply joined, so the folder has to end with a separator.
    return Jorv::System::GetCommonDataFolder() + QStringLiteral("Data/dbdemos.db3");
}

void TDatabaseFileCommands::OpenDemoDatabase()
{
    OpenDatabaseCore(DemoDatabaseFileName(), QString(), false, {});
}

void TDatabaseFileCommands::OpenRecentDatabase(const QString &fileName)
{
    // A memory database has no file to look for, so only real file names are checked.
    if (!IsMemoryDatabaseName(fileName) && !QFileInfo::exists(fileName)) {
        FPrompts.ShowWarning(fileCommandText("File not found") + QStringLiteral(":\n\n") + fileName);
        return;
    }
    try {
        OpenDatabase(fileName, QString(), false);
    } catch (...) {
        // Reached when OpenDatabase gave up with an error, not when the user cancelled. With a
        // default key set, one last open is made with it, starting again from an empty alias; an
        // error from that try replaces the first one.
        if (StelvaneSettings().DefaultEncryptionKey().isEmpty())
            throw;
        OpenDatabaseCore(fileName, QString(), false, defaultKey());
    }
}

void TDatabaseFileCommands::OpenFromParameters(const QStringList &parameters)
{
    // Acts only on a single parameter that names an existing file; a folder, a missing file or
    // several parameters are ignored without a message.
    if (parameters.size() != 1 || !QFileInfo(parameters.first()).isFile())
        return;
    const QString fileName = parameters.first();
    try {
        // A file that is already open is made current instead of being opened a second time.
        if (Jorv::SQLite3::TDLSQLiteMetadata *open = FList.FindAliasByFileName(fileName))
            FList.SetCurrentMetadata(open);
        else
            OpenDatabase(fileName, QString(), false);
    } catch (...) {
        // Errors stop here and are shown, so the caller gets no exception from a file that will
        // not open.
        FPrompts.ShowError(Jorv::System::ExceptionMessage(std::current_exception()));
    }
}

void TDatabaseFileCommands::DropFile(const QString &fileName)
{
    // Scripts are sorted out first and handed to the OpenSQLScriptFile callback; if none is set,
    // the drop does nothing. Files that are neither script nor database are ignored.
    if (IsSQLScriptFile(fileName)) {
        if (OpenSQLScriptFile)
            OpenSQLScriptFile(fileName);
        return;
    }
    if (!IsDatabaseFile(fileName))
        return;
    // Shift attaches only if the current entry has a connection to attach to; otherwise the file
    // is opened as usual.
    if (FPrompts.ShiftHeld() && TMetadataList::ConnectionOf(FList.CurrentMetadata()))
        AttachDatabase(fileName);
    else
        OpenDatabase(fileName, QString(), false);
}

// --- Attaching and detaching ----------------------------------------------------------

void TDatabaseFileCommands::AttachDatabaseCommand()
{
    // Checked before the file dialog, so the user is not asked for a file that could not be
    // attached to anything.
    if (!TMetadataList::ConnectionOf(FList.CurrentMetadata()))
        return;
    QString fileName;
    if (ChooseFile(true, fileName))
        AttachDatabase(fileName);
}

void TDatabaseFileCommands::AttachDatabase(const QString &fileName)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(FList.CurrentMetadata());
    if (!connection)
        return;
    QString alias;
    // The alias has to be free among this connection's schemas, whereas OpenCore compares with the
    // aliases of the open databases.
    if (!ChooseAlias(fileName, alias, attachedSchemaNames(*connection)))
        return;
    AttachWithKeyRule(*connection, fileName, alias);
}

void TDatabaseFileCommands::AttachWithKeyRule(Jorv::SQLite3::TDLSQLiteDatabase &connection,
                                              const QString &fileName, const QString &alias)
{
    try {
        connection.Attach(fileName, alias, QByteArray());
        return;
    } catch (...) {
        // Any error of the try without a key leads on to the default key, provided the library can
        // key an attached schema; if it cannot, that error is passed on.
        if (!SupportsEncryptionV2())
            throw;
    }
    QByteArray key = defaultKey();
    bool asked = false;
    // The alias was settled by the caller, so only the key changes between tries. Cancelling the
    // key question leaves the database unattached and raises no error.
    for (;;) {
        try {
            connection.Attach(fileName, alias, key);
            return;
        } catch (const ESQLiteException &error) {
            if (!isEncryptedOrNoDatabase(error))
                throw;
        }
        if (!AskKey(fileName, key, asked))
            return;
        asked = true;
    }
}

void TDatabaseFileCommands::DetachDatabaseCommand()
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(FList.CurrentMetadata());
    if (!connection)
        return;
    QString alias;
    // An empty alias can come back when there was nothing to select, and is not passed on. Quoting
    // is needed because aliases made here may hold characters that a bare SQL name cannot, as in
    // "sales(1)" or "sales.2024".
    if (FPrompts.ChooseAttachedDatabase(AttachedDatabaseAliases(attachedSchemaNames(*connection)), alias)
        && !alias.isEmpty())
        connection->Detach(Jorv::Data::QuoteIdentifierAlways(alias)); // a raw schema name
}

// --- Closing and renaming -------------------------------------------------------------

void TDatabaseFileCommands::CloseDatabase()
{
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = FList.CurrentMetadata();
    if (!metadata)
        return;
    if (Jorv::SQLite3::TDLSQLiteDatabase *connection = metadata->Database()) {
        // Comes before any change, so a refusal leaves both the database and its cached columns in
        // place. An entry without a connection skips the query and is just closed.
        if (!FCloseQuery.CanClose({connection}))
            return;
        // The cache goes by alias; left in place, these entries could be taken for those of a
        // later database with the same alias.
        StelvaneSettings().ColumnsCache().ClearAlias(metadata->AliasName());
    }
    FList.CloseCurrentDatabase();
}

void TDatabaseFileCommands::CloseAllDatabases()
{
    // All connections go into a single query, so the answer holds for all of them: one refusal
    // keeps every database open. Entries without a connection are left out of the query but are
    // closed with the rest.
    TConnectionCloseQuery::TConnections connections;
    for (qsizetype i = 0; i < FList.Count(); ++i) {
        if (Jorv::SQLite3::TDLSQLiteDatabase *connection = FList.Items(i)->Database())
            connections.append(connection);
    }
    if (!FCloseQuery.CanClose(connections))
        return;
    StelvaneSettings().ColumnsCache().Clear();
    FList.CloseAllDatabases();
}

void TDatabaseFileCommands::RenameAlias()
{
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = FList.CurrentMetadata();
    if (!metadata || !metadata->Database())
        return;
    const QString old = metadata->AliasName();
    QString alias = old;
    // The current alias is both proposal and default; accepting it unchanged counts as no rename.
    if (!FPrompts.ChooseAlias(FList.Aliases(), old, alias) || alias == old)
        return;
    // The cached columns move to the new alias together with the connection; otherwise they would
    // stay filed under a name no longer in use.
    StelvaneSettings().ColumnsCache().RenameAlias(old, alias);
    metadata->Database()->SetAliasName(alias);
    if (StatusTextsChanged)
        StatusTextsChanged();
}

// --- Helpers ------------------------------------------------------------------------

bool TDatabaseFileCommands::ChooseFile(bool mustExist, QString &fileName)
{
    TStelvaneSettings &settings = StelvaneSettings();
    TDatabaseFileDialogRequest request;
    request.DefaultExt = DefaultDatabaseExt();
    request.Filter = DatabaseFileFilter();
    // One remembered folder serves opening, creating and attaching alike.
    request.InitialDir = settings.GetValues(QStringLiteral("LastDatabaseFolder"));
    if (mustExist)
        request.Options = Jorv::UI::ofFileMustExist;
    else
        request.IsSaveDialog = true;
    if (!FPrompts.ChooseDatabaseFile(request, fileName))
        return false;
    // Saved only after a file was chosen, so a cancelled dialog does not change the remembered
    // folder.
    settings.SetValues(QStringLiteral("LastDatabaseFolder"), QFileInfo(fileName).absolutePath() + QDir::separator());
    return true;
}

void TDatabaseFileCommands::AddToRecent(const QString &fileName)
{
    TStelvaneSettings &settings = StelvaneSettings();
    QStringList recent = settings.RecentDatabases();
    // Works on a copy of the stored list, which takes effect only when it is set again below.
    AddRecentItem(fileName, recent);
    settings.SetRecentDatabases(recent);
}

void TDatabaseFileCommands::ShowOpenReports(const QStringList &failures, const QStringList &warnings)
{
    // The database is already open at this point, so both reports are only warnings. Each is shown
    // only if it has entries, so an open without trouble shows no box.
    if (!failures.isEmpty())
        FPrompts.ShowWarning(fileCommandText("These extensions could not be loaded with the database:") + QStringLiteral("\n\n")
                             + failures.join(u'\n'));
    if (!warnings.isEmpty())
        FPrompts.ShowWarning(fileCommandText("Databases opened without the extensions that could not initialise on them:")
                             + QStringLiteral("\n\n") + warnings.join(u'\n'));
}

} // namespace Stelvane
