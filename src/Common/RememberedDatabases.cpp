/*
 * Writes the open databases into the settings' cache and later opens them again from it. Saving
 * walks the metadata list and turns each connection into one cache entry, with its attached files
 * as child entries, then drops column entries that no longer match an open object. Restoring takes
 * the entries in order: layouts, the main file, manually loaded extensions, then attachments. Keys
 * travel as SQL literal text and become bytes again just before use. Both directions work on the
 * same shared list, so a save has to run while the databases are still open.
 */
#include "Common/RememberedDatabases.h"

#include "Common/DatabaseCommandPrompts.h"
#include "Common/DatabaseFileCommands.h"
#include "Common/ExtensionCommands.h"
#include "Common/MetadataList.h"
#include "Common/Settings.h"
#include "Data/QuoteTools.h"
#include "Data/SQLLiterals.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace Stelvane {

namespace {

// An empty result means that the user does not let keys be remembered; the entry is still saved,
// only without its key.
QString rememberedKey(const Jorv::SQLite3::TDLSQLiteDatabase &connection, const QString &schema)
{
    if (!StelvaneSettings().RememberEncryptionKeys())
        return {};
    return Jorv::Data::BytesToBlobLiteral(connection.GetEncryptionKeys(schema));
}

// SQLite compares schema names without regard to case, so "MAIN" has to match too.
bool isMainOrTemp(const QString &schema)
{
    return schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0
           || schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0;
}

} // namespace

TRememberedDatabases::TRememberedDatabases(TMetadataList &list, IDatabaseCommandPrompts &prompts,
                                           TExtensionCommands &extensions, TDatabaseFileCommands &files)
    : FList(list)
    , FPrompts(prompts)
    , FExtensions(extensions)
    , FFiles(files)
{}

// The cache is rebuilt from nothing, so it mirrors the list at this moment: called with no
// database open, it empties the cache, and the pruning then drops the column entries as well.
void TRememberedDatabases::SaveOpenDatabases()
{
    TDbCache &cache = StelvaneSettings().DbCache();
    cache.BeginUpdate();
    try {
        cache.Clear();
        for (qsizetype i = 0; i < FList.Count(); ++i) {
            Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(FList.Items(i));
            if (!connection)
                continue;
            // Held by a unique_ptr until the cache takes it, so an exception while it is being
            // filled does not leak it.
            auto item = std::make_unique<TDbCacheItem>();
            item->SetFileName(connection->FileName());
            item->SetAliasName(connection->AliasName());
            item->SetEncryptionKey(rememberedKey(*connection, QStringLiteral("main")));
            item->SetExtensions(connection->Extensions());
            item->SetLayout(FList.GetLayout(connection->AliasName()));
            item->SetDiagramLayout(FList.GetLayout(DiagramLayoutKey(connection->AliasName())));
            for (const auto &[schema, file] : connection->GetSchemaFiles()) {
                // The main file is already the entry itself, and temp belongs to the connection,
                // so neither can be attached again on restore.
                if (isMainOrTemp(schema))
                    continue;
                auto *attached = new TDbItem;
                attached->SetAliasName(schema);
                attached->SetFileName(file);
                attached->SetEncryptionKey(rememberedKey(*connection, schema));
                item->DbItems()->Add(attached);
            }
            cache.Add(item.release());
        }
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the failing path too, or the cache would stay in its
        // update state.
        cache.EndUpdate();
        throw;
    }
    cache.EndUpdate();
    PruneColumnsCache();
}

void TRememberedDatabases::PruneColumnsCache()
{
    TColumnsCache &columns = StelvaneSettings().ColumnsCache();
    // Runs backwards because Delete shifts the later entries down: with three entries, deleting
    // index 1 moves the last one to index 1, but it was already checked as index 2.
    for (qsizetype i = columns.Count() - 1; i >= 0; --i) {
        const TColumnsCacheItem *entry = columns.Items(i);
        Jorv::SQLite3::TDLSQLiteMetadata *metadata = FList.FindAlias(entry->AliasName());
        Jorv::DbCommon::TMetadataBaseItem *object = nullptr;
        if (!metadata || !metadata->FindObject(entry->TableName(), object) || !object)
            columns.Delete(i);
    }
}

void TRememberedDatabases::RestoreOpenDatabases()
{
    // A copy, so that changes to the settings' cache while databases open cannot disturb this
    // loop.
    TDbCache entries;
    entries.CopyFrom(StelvaneSettings().DbCache());
    QStringList failures;
    QStringList warnings;
    for (qsizetype i = 0; i < entries.Count(); ++i) {
        const TDbCacheItem *entry = entries.Items(i);
        const QString fileName = entry->FileName();
        if (!IsMemoryDatabaseName(fileName) && !QFileInfo::exists(fileName))
            continue;
        try {
            FList.SetLayout(entry->AliasName(), entry->Layout());
            FList.SetLayout(DiagramLayoutKey(entry->AliasName()), entry->DiagramLayout());
            const QByteArray key = Jorv::Data::SQLValueTextToBytes(entry->EncryptionKey());
            try {
                FExtensions.OpenWithAutoExtensionRetry(fileName, entry->AliasName(), entry->OpenReadOnly(), key,
                                                       failures, warnings);
            } catch (const Jorv::SQLite3::ESQLiteException &error) {
                // Only SQLite's "not a database" result, which a missing or wrong key also gives,
                // leads to a second try, made without the remembered key. Any other error goes to
                // the outer handler, as does this one when encryption is not supported.
                if (error.GetParam(QStringLiteral("ErrorCode")) != QString::number(Jorv::SQLite3::SQLiteNotADB)
                    || !FFiles.SupportsEncryption())
                    throw;
                FFiles.OpenDatabase(fileName, entry->AliasName(), entry->OpenReadOnly());
            }
            Jorv::SQLite3::TDLSQLiteMetadata *current = FList.CurrentMetadata();
            Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(current);
            // A cancelled key question leaves another database current, or none.
            const bool opened = connection
                                && (IsMemoryDatabaseName(fileName)
                                        ? connection->AliasName() == entry->AliasName()
                                        : SameDatabaseFile(connection->FileName(), fileName));
            if (!opened)
                continue;
            const Jorv::SQLite3::TExtensionList *extensions = entry->Extensions();
            for (qsizetype e = 0; e < extensions->Count(); ++e) {
                const Jorv::SQLite3::TSQLiteExtension *extension = extensions->Items(e);
                if (extension->Auto())
                    continue;
                // Caught for each extension, so one that fails does not keep the remaining
                // extensions or the attached databases from being loaded.
                try {
                    connection->LoadExtension(extension->FileName(), extension->EntryPoint());
                } catch (...) {
                    FPrompts.ShowError(Jorv::System::ExceptionMessage(std::current_exception()));
                }
            }
            const TDbItemList *attached = entry->DbItems();
            for (qsizetype a = 0; a < attached->Count(); ++a) {
                // A failed attach leaves this loop for the outer handler: the entry's remaining
                // attachments are skipped, while the main database stays open.
                const TDbItem *item = attached->Items(a);
                // The alias is the schema's raw name; Attach takes it as SQL.
                connection->Attach(item->FileName(), Jorv::Data::QuoteIdentifierAlways(item->AliasName()),
                                   Jorv::Data::SQLValueTextToBytes(item->EncryptionKey()));
            }
        } catch (...) {
            FPrompts.ShowError(Jorv::System::ExceptionMessage(std::current_exception()));
        }
    }
    // Both lists collect over all entries, so the user gets at most one message of each kind
    // rather than one per database.
    if (!failures.isEmpty())
        FPrompts.ShowWarning(QCoreApplication::translate("Stelvane", "These extensions could not be loaded with the database:")
                             + QStringLiteral("\n\n") + failures.join(u'\n'));
    if (!warnings.isEmpty())
        FPrompts.ShowWarning(QCoreApplication::translate(
                                 "Stelvane", "Databases opened without the extensions that could not initialise on them:")
                             + QStringLiteral("\n\n") + warnings.join(u'\n'));
}

} // namespace Stelvane
