/*
 * Carries out the extension commands on the driver's automatic list, on single connections and on
 * the remembered profiles. Because an extension leaves a connection only when that is closed,
 * removals work by copying the names to keep, reconnecting, and loading the copies again. Commands
 * that reconnect ask TConnectionCloseQuery first, through AllMayClose when every connection is
 * affected; the public reconnect and remove methods leave that question to their caller.
 * OpenWithAutoExtensionRetry uses the same automatic list when a database will not open with it.
 */
#include "Common/ExtensionCommands.h"

#include "Common/ConnectionCloseQuery.h"
#include "Common/DatabaseCommandPrompts.h"
#include "Common/ExtensionOptions.h"
#include "Common/Extensions.h"
#include "Common/MetadataList.h"
#include "Common/Settings.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/DriverHack.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabaseExt;
using Jorv::SQLite3::TSQLiteExtension;

namespace {

// Keeps the current item's names and selects them again at the end of a command,
// however it ends.
class TKeepSelection
{
public:
    explicit TKeepSelection(TMetadataList &list)
        : FList(list)
    {
        // Names are kept rather than pointers, since the command may reconnect the databases
        // before the destructor looks the item up again.
        FList.GetCurrentItemName(FAlias, FItem);
    }
    ~TKeepSelection() { FList.SelectItem(FAlias, FItem); }
    TKeepSelection(const TKeepSelection &) = delete;
    TKeepSelection &operator=(const TKeepSelection &) = delete;

private:
    TMetadataList &FList;
    QString FAlias;
    QString FItem;
};

// Holds copies of the names, so the entries stay usable after the list they came from is reset or
// its connection closed.
struct TExtensionEntry
{
    QString FileName;
    QString EntryPoint;
};

QString extensionCommandText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// An extension file names the same library as another when both lead to one file.
bool sameExtensionFile(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. The plain comparison lets an
    // entry whose library has been deleted still be matched by its stored path.
    if (canonicalA.isEmpty() || canonicalB.isEmpty())
        return a == b;
    return canonicalA == canonicalB;
}

// SQLite's own rule when no entry point is named: "sqlite3_" and the file's base name
// in lower-case letters, without a leading "lib", then "_init".
QString derivedEntryPoint(const QString &fileName)
{
    // Everything from the first dot on goes, then a leading "lib", then whatever is not a letter:
    // "libSpellfix1.so.2" becomes "libSpellfix1", "Spellfix1", "spellfix" and finally
    // "sqlite3_spellfix_init".
    QString base = QFileInfo(fileName).fileName();
    base = base.left(base.indexOf(u'.') < 0 ? base.size() : base.indexOf(u'.'));
    if (base.startsWith(QLatin1String("lib")))
        base = base.mid(3);
    QString letters;
    for (QChar c : base) {
        if (c.isLetter())
            letters.append(c.toLower());
    }
    return QStringLiteral("sqlite3_") + letters + QStringLiteral("_init");
}

std::vector<TExtensionEntry> entriesOf(const Jorv::SQLite3::TExtensionList &list, bool includeAuto)
{
    std::vector<TExtensionEntry> entries;
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const TSQLiteExtension *extension = list.Items(i);
        // With includeAuto false only the connection's own extensions are returned, the ones a
        // reconnection does not bring back by itself.
        if (includeAuto || !extension->Auto())
            entries.push_back({extension->FileName(), extension->EntryPoint()});
    }
    return entries;
}

} // namespace

TExtensionCommands::TExtensionCommands(TMetadataList &list, IDatabaseCommandPrompts &prompts,
                                       TConnectionCloseQuery &closeQuery)
    : FList(list)
    , FPrompts(prompts)
    , FCloseQuery(closeQuery)
{}

// Null when the active driver is not of the kind that manages automatic extensions. RegisterAuto
// reports that as an error, RemoveAutoExtension and SaveAutoExtensions do nothing, and opening a
// database goes on without the retry.
Jorv::SQLite3::TSQLite3DriverHackExtensions *TExtensionCommands::Driver()
{
    return dynamic_cast<Jorv::SQLite3::TSQLite3DriverHackExtensions *>(&Jorv::SQLite3::SQLite3Driver());
}

// Collects the connections first and asks about them together, so that a refusal comes before any
// of them has been closed. List items without a database are left out.
bool TExtensionCommands::AllMayClose() const
{
    TConnectionCloseQuery::TConnections connections;
    for (qsizetype i = 0; i < FList.Count(); ++i) {
        if (Jorv::SQLite3::TDLSQLiteDatabase *connection = FList.Items(i)->Database())
            connections.append(connection);
    }
    return FCloseQuery.CanClose(connections);
}

void TExtensionCommands::RegisterAuto(const QString &fileName, const QString &entryPoint)
{
    auto *driver = Driver();
    if (!driver)
        throw Jorv::System::Exception(extensionCommandText("SQLite Library not loaded"));
    // A named entry point is tried once and its error reaches the caller. Only without a name is
    // there a second guess.
    if (!entryPoint.isEmpty()) {
        driver->sqlite3drv_auto_load_extension(fileName, entryPoint);
        return;
    }
    // The generic name is tried before the one derived from the file name; if both fail, the
    // caller sees the error of the second.
    try {
        driver->sqlite3drv_auto_load_extension(fileName, QStringLiteral("sqlite3_extension_init"));
    } catch (const Jorv::System::Exception &) {
        driver->sqlite3drv_auto_load_extension(fileName, derivedEntryPoint(fileName));
    }
}

void TExtensionCommands::LoadExtensionWithOptions(const QString &fileName, const QString &entryPoint)
{
    TExtensionOptions options;
    // The file name must be set before the entry point, because SetFileName replaces the entry
    // point with its own proposal. An empty entryPoint leaves that proposal in place.
    if (!fileName.isEmpty()) {
        options.SetFileName(fileName);
        if (!entryPoint.isEmpty())
            options.SetEntryPoint(entryPoint);
    }
    if (!FPrompts.EditExtensionOptions(options))
        return;
    const QString file = options.FileName();
    if (!QFileInfo(file).isFile())
        throw Jorv::System::Exception(extensionCommandText("Could not open file: %1.").arg(file));
    // Remembered before loading, so the next file dialog starts in this folder even if the
    // extension turns out not to load.
    StelvaneSettings().SetValues(QStringLiteral("LastExtensionDirectory"),
                                 QDir::toNativeSeparators(QFileInfo(file).absolutePath()) + QDir::separator());
    TKeepSelection keep(FList);
    if (options.Auto()) {
        if (!AllMayClose())
            return;
        // Registering affects only connections opened afterwards, so the open ones are reconnected
        // to run the extension too. The two steps succeed or are undone together.
        try {
            RegisterAuto(file, options.EntryPoint());
            ReconnectAll();
        } catch (...) {
            // The message is taken before the clean-up, and errors of the clean-up are swallowed,
            // so the user reads why the extension failed. RemoveAutoExtension reconnects as well,
            // for the connections that had already reopened with it.
            const QString message = Jorv::System::ExceptionMessage(std::current_exception());
            try {
                RemoveAutoExtension(file, options.EntryPoint().isEmpty() ? QString() : options.EntryPoint());
            } catch (...) {
            }
            throw Jorv::System::Exception(
                extensionCommandText("The extension %1 could not be loaded into every connection, so it has not been "
                   "registered.\n\n%2\n\nYou can load it for a single database instead.")
                    .arg(file, message));
        }
        return;
    }
    TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(FList.CurrentMetadata());
    if (!connection) {
        FPrompts.ShowWarning(extensionCommandText("Only auto extensions are allowed if no database is opened."));
        return;
    }
    // A throw here skips the next step, so an extension that does not load is not remembered for
    // the database file.
    connection->LoadExtension(file, options.EntryPoint());
    if (options.LoadWithDatabase())
        StelvaneSettings().ExtensionProfiles().Remember(connection->FileName(), file, options.EntryPoint());
}

// Without an entry point every registration of the file goes.
void TExtensionCommands::RemoveAutoExtension(const QString &fileName, const QString &entryPoint)
{
    auto *driver = Driver();
    if (!driver)
        return;
    // The reset drops all registrations at once, so the list is copied first and the remaining
    // ones are registered again. With A/x, A/y and B/z registered, removing A with x keeps A/y and
    // B/z; removing A without an entry point keeps only B/z.
    const std::vector<TExtensionEntry> registered = entriesOf(driver->AutoExtensions(), true);
    driver->sqlite3drv_reset_auto_extension();
    for (const TExtensionEntry &entry : registered) {
        const bool removed = sameExtensionFile(entry.FileName, fileName)
                             && (entryPoint.isEmpty()
                                 || entry.EntryPoint.compare(entryPoint, Qt::CaseInsensitive) == 0);
        if (!removed)
            driver->sqlite3drv_auto_load_extension(entry.FileName, entry.EntryPoint);
    }
    ReconnectAll();
}

void TExtensionCommands::UnloadFromDatabase(TDLSQLiteDatabaseExt &connection, const QString &fileName,
                                            const QString &entryPoint)
{
    // Forgotten before anything is reconnected, so the file no longer has this extension in its
    // profile even if a later step throws.
    StelvaneSettings().ExtensionProfiles().Forget(connection.FileName(), fileName, entryPoint);
    std::vector<TExtensionEntry> others;
    for (const TExtensionEntry &entry : entriesOf(connection.Extensions(), true)) {
        // Both file and entry point must match for an entry to go. Unlike in RemoveAutoExtension,
        // an empty entryPoint matches only an entry listed with an empty one.
        if (!sameExtensionFile(entry.FileName, fileName)
            || entry.EntryPoint.compare(entryPoint, Qt::CaseInsensitive) != 0)
            others.push_back(entry);
    }
    // What the library runs by itself comes back through the reconnection.
    std::vector<TExtensionEntry> reload;
    for (const TExtensionEntry &entry : others) {
        // Looked up before the reconnection, while the connection still lists what it had. An
        // entry that is not found counts as not automatic and is loaded again by hand.
        const TSQLiteExtension *listed = connection.Extensions().Find(entry.FileName, entry.EntryPoint);
        if (!listed || !listed->Auto())
            reload.push_back(entry);
    }
    ReconnectKeepingAttached(connection);
    for (const TExtensionEntry &entry : reload)
        connection.LoadExtension(entry.FileName, entry.EntryPoint);
}

void TExtensionCommands::UnloadExtension(const QString &fileName, const QString &entryPoint, bool isAuto)
{
    TKeepSelection keep(FList);
    if (isAuto) {
        // Removing an automatic extension reconnects every database, so all of them must agree to
        // close; for a single database, below, only its own connection is asked.
        if (AllMayClose())
            RemoveAutoExtension(fileName, entryPoint);
        return;
    }
    TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(FList.CurrentMetadata());
    if (connection && FCloseQuery.CanClose({connection}))
        UnloadFromDatabase(*connection, fileName, entryPoint);
}

// Changes only what is remembered for the database file; nothing is loaded into or unloaded from
// the open connection.
void TExtensionCommands::ToggleExtensionForDatabase(const QString &fileName, const QString &entryPoint)
{
    TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(FList.CurrentMetadata());
    if (!connection)
        return;
    TExtensionProfileList &profiles = StelvaneSettings().ExtensionProfiles();
    if (profiles.Contains(connection->FileName(), fileName, entryPoint))
        profiles.Forget(connection->FileName(), fileName, entryPoint);
    else
        profiles.Remember(connection->FileName(), fileName, entryPoint);
}

void TExtensionCommands::ReconnectKeepingAttached(TDLSQLiteDatabaseExt &connection)
{
    // Attached databases belong to the connection and vanish when it closes, so their names and
    // files are read before Close.
    QStringList schemas;
    connection.GetDatabases(schemas);
    QList<std::pair<QString, QString>> attached;
    for (const QString &line : schemas) {
        // Each line is name=file and is cut at the first equals sign, so "log=/d/a=b.db" gives the
        // name "log" and the file "/d/a=b.db".
        const qsizetype equals = line.indexOf(u'=');
        const QString name = equals < 0 ? line : line.left(equals);
        // SQLite provides main and temp on every connection, and neither name can be attached.
        if (name.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
            continue;
        attached.append({name, equals < 0 ? QString() : line.mid(equals + 1)});
    }
    connection.Close();
    connection.Open();
    for (const auto &[name, file] : attached)
        connection.Attach(file, name, QByteArray());
}

void TExtensionCommands::ReconnectWithExtensions(TDLSQLiteDatabaseExt &connection)
{
    // Must be read before the reconnection. The automatic ones are left out because the library
    // runs them again when the connection opens; loading them here too would run them twice.
    const std::vector<TExtensionEntry> own = entriesOf(connection.Extensions(), false);
    ReconnectKeepingAttached(connection);
    for (const TExtensionEntry &entry : own)
        connection.LoadExtension(entry.FileName, entry.EntryPoint);
}

void TExtensionCommands::ReconnectAll()
{
    for (qsizetype i = 0; i < FList.Count(); ++i) {
        if (TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(FList.Items(i)))
            ReconnectWithExtensions(*connection);
    }
}

void TExtensionCommands::OpenWithAutoExtensionRetry(const QString &fileName, const QString &alias,
                                                    bool readOnly, const QByteArray &key,
                                                    QStringList &failures, QStringList &warnings)
{
    auto *driver = Driver();
    // With nothing registered, or the extensions already suspended, a second attempt would meet
    // the same conditions as the first, so one plain open is enough.
    if (!driver || driver->AutoExtensions().Count() == 0 || driver->Suspended()) {
        FList.OpenDatabase(fileName, alias, readOnly, key, failures);
        return;
    }
    const qsizetype failureLines = failures.size();
    std::exception_ptr firstError;
    try {
        FList.OpenDatabase(fileName, alias, readOnly, key, failures);
        return;
    } catch (...) {
        // If the database is in the list despite the error, it did open, and opening it again
        // would not help; the error goes on to the caller.
        if (FList.GetMetadata(fileName))
            throw;
        firstError = std::current_exception();
    }
    // Lines added by the first attempt are taken back, so the retry does not report the same
    // failures twice; lines the caller already had stay.
    while (failures.size() > failureLines)
        failures.removeLast();
    const std::vector<TExtensionEntry> registered = entriesOf(driver->AutoExtensions(), true);
    // Suspended, the library forgets them and the list keeps them for the resume.
    driver->sqlite3drv_suspend_auto_extensions();
    try {
        FList.OpenDatabase(fileName, alias, readOnly, key, failures);
    } catch (...) {
        // The extensions are resumed on this path too, or later connections would open without
        // them. The first error is reported, since the database fails even without extensions.
        driver->sqlite3drv_resume_auto_extensions();
        std::rethrow_exception(firstError);
    }
    driver->sqlite3drv_resume_auto_extensions();
    // Warnings pair the database with each registered extension, because it is not known which one
    // stood in the way. Opening "/d/shop.db" without an alias gives "shop  ->  libfoo.so"; a line
    // already present is not repeated.
    const QString name = alias.isEmpty() ? QFileInfo(fileName).completeBaseName() : alias;
    for (const TExtensionEntry &entry : registered) {
        const QString line = QStringLiteral("%1  ->  %2").arg(name, QFileInfo(entry.FileName).fileName());
        if (!warnings.contains(line))
            warnings.append(line);
    }
}

void TExtensionCommands::SaveAutoExtensions()
{
    if (auto *driver = Driver()) {
        TExtensionListExt copy;
        copy.Assign(driver->AutoExtensions());
        StelvaneSettings().SetAutoExtensions(copy);
    }
}

} // namespace Stelvane
