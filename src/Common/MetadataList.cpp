/*
 * Keeps the open databases: a list of schema models, a second list of their connections, the
 * current selection and the saved layouts. OpenDatabase and AddDatabase fill both lists, and the
 * closing methods empty them again. SetCurrentItem, SetCurrentObject and SetCurrentMetadata call
 * one another until the three references agree, then tell the observers. Refresh handlers, bound
 * by name to a model's events, remember the selected object before a refresh and find it again
 * afterwards. A free observer drops references to destroyed objects. The layouts are also offered
 * as a service, through a factory registered during static initialisation.
 */
#include "Common/MetadataList.h"

#include "Binding/Action.h"
#include "Common/Extensions.h"
#include "Common/Settings.h"
#include "Data/DbCommon/TypeMapping.h"
#include "Data/DbCommon/TypeMappingExt.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "System/JSONSerialization.h"
#include "System/Services.h"
#include "System/SmartReferences.h"

#include <QFileInfo>

#include <memory>

// The list and its connections. Every item of the list is a schema model whose
// Database is a connection of FDatabases; the schema model always goes first, so that
// it never reads a closed or freed connection:
//
//     list.OpenDatabase(u"/data/a.db3"_s, u"a"_s, false, {}, failures);
//     list.CurrentMetadata();        // a's model, the new current database
//     list.CloseCurrentDatabase();   // model freed, then its connection
//
// The selection is three references kept in step: CurrentItem is what the schema tree
// shows selected, CurrentObject the table, view or virtual table it belongs to (a
// column's table, say), CurrentMetadata that object's database. None of them is owned;
// the free observer forgets the current item when it is destroyed.

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteDatabaseExt;
using Jorv::SQLite3::TDLSQLiteMetadata;
using Jorv::System::TJorvCollectionNotification;

namespace {

// The list constructed last, or null; the destructor clears it only if it still names the list
// being destroyed.
TMetadataList *metadataListInstance = nullptr;

// Hands out the existing list as the layout service and creates no object of its own. The list is
// looked up when the service is asked for, so the factory can be registered before any list
// exists.
class TLayoutCacheServiceFactory : public Jorv::System::TServiceFactory
{
public:
    std::shared_ptr<Jorv::System::IInterface> CreateService() const override
    {
        TMetadataList *list = TMetadataList::Instance();
        if (!list)
            return nullptr;
        // The cast goes through ILayoutCache, so that the IInterface handed out is the one
        // belonging to that interface, should the list have more than one.
        Jorv::System::IInterface *cache = static_cast<ILayoutCache *>(list);
        // The deleter does nothing, because the service does not own the list. The pointer is
        // therefore valid only as long as the list lives, however many copies of the shared_ptr
        // exist.
        return std::shared_ptr<Jorv::System::IInterface>(cache, [](Jorv::System::IInterface *) {});
    }

    const Jorv::System::TServiceClass &ClassType() const override
    {
        // Static, because the method returns a reference that must outlive the call.
        static const Jorv::System::TServiceClass cls{QStringLiteral("TMetadataList"),
                                                     {ILayoutCache::IID()}};
        return cls;
    }
};

// Initialising this constant is what performs the registration; its value carries no information.
const bool layoutCacheServiceRegistered = [] {
    Jorv::System::RegisterServiceFactory<TLayoutCacheServiceFactory>();
    return true;
}();

// The file as the system finds it; for a file that does not exist (yet), its absolute
// path.
QString databaseFileIdentity(const QString &fileName)
{
    const QFileInfo info(fileName);
    // canonicalFilePath resolves symbolic links and dot segments, so two paths to one file give
    // one text. It returns an empty string when the file does not exist.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool isObjectOfSchema(const QObject *object)
{
    return qobject_cast<const Jorv::DbCommon::TBaseTableInfo *>(object)
           || qobject_cast<const Jorv::DbCommon::TBaseViewInfo *>(object)
           || qobject_cast<const Jorv::SQLite3::TSQLiteVirtualTableInfo *>(object);
}

bool listsOfSchema(const Jorv::SQLite3::ISQLiteDB &schema, const QObject *list)
{
    // Only addresses are compared, so the candidate may be an object of any class.
    return list == schema.GetTables() || list == schema.GetUserTables() || list == schema.GetViews()
           || list == schema.GetVirtualTables() || list == schema.GetSystemTables()
           || list == schema.GetShadowTables();
}

} // namespace

bool IsMemoryDatabaseName(const QString &fileName)
{
    return fileName.compare(QLatin1String(":memory:"), Qt::CaseInsensitive) == 0;
}

bool SameDatabaseFile(const QString &a, const QString &b)
{
    // Each in-memory database is separate although the names are equal, so two of them never count
    // as the same; an empty name gives no file to compare.
    if (IsMemoryDatabaseName(a) || IsMemoryDatabaseName(b) || a.isEmpty() || b.isEmpty())
        return false;
    return databaseFileIdentity(a) == databaseFileIdentity(b);
}

QString DiagramLayoutKey(const QString &alias)
{
    // The control character sets this key apart from the plain alias, which is a layout key too:
    // for the alias a the key is a, U+0001, erdiagram. DropLayouts removes both keys.
    return alias + QChar(1) + QStringLiteral("erdiagram");
}

std::shared_ptr<ILayoutCache> LayoutCache()
{
    return Jorv::System::AsInterface<ILayoutCache>(Jorv::System::GetService(ILayoutCache::IID()));
}

// --- Construction -------------------------------------------------------------------

TMetadataList::TMetadataList()
{
    metadataListInstance = this;
    Jorv::System::AddFreeObserver(Jorv::System::TNotifyEvent(this, &TMetadataList::ObjectFreed));
    StelvaneSettings().AddObserver(Jorv::System::TPropertyChangedEvent(this, &TMetadataList::SettingsChanged));
}

TMetadataList::~TMetadataList()
{
    // The event given for removal must name the same object and method as in the constructor.
    // Removal comes first, so that neither the settings nor a freed object calls into a list that
    // is half taken down.
    StelvaneSettings().RemoveObserver(Jorv::System::TPropertyChangedEvent(this, &TMetadataList::SettingsChanged));
    Jorv::System::RemoveFreeObserver(Jorv::System::TNotifyEvent(this, &TMetadataList::ObjectFreed));
    if (metadataListInstance == this)
        metadataListInstance = nullptr;
    FLayouts.clear();
    // From here on NotifyPropertyChanged and ObjectFreed return at once, so taking down the models
    // reaches no observer of the selection.
    FDestroying = true;
    FCurrentItem = nullptr;
    FCurrentObject = nullptr;
    FCurrentMetadata = nullptr;
    // Here the connections are freed before the models, the reverse of the other closing paths,
    // which works only because each model is detached from its connection first. HookEvents reads
    // the connection from the model, so it has to run before SetDatabase(nullptr). The unhooking
    // cannot be left to the base destructor, since a virtual call from there no longer reaches
    // this class's Notify.
    for (qsizetype i = 0; i < Count(); ++i) {
        TDLSQLiteMetadata *metadata = Items(i);
        BindMetadata(metadata, false);
        HookEvents(metadata, false);
        metadata->SetDatabase(nullptr);
    }
    FDatabases.Clear();
    // The base frees the schema models.
}

TMetadataList *TMetadataList::Instance()
{
    return metadataListInstance;
}

TDLSQLiteDatabaseExt *TMetadataList::ConnectionOf(const TDLSQLiteMetadata *metadata)
{
    // Null for a missing model, for a model without a connection and for a connection that is not
    // of the extended class.
    return metadata ? qobject_cast<TDLSQLiteDatabaseExt *>(metadata->Database()) : nullptr;
}

// --- Opening and closing ------------------------------------------------------------

TDLSQLiteMetadata *TMetadataList::OpenDatabase(const QString &fileName, const QString &alias,
                                               bool openReadOnly, const QByteArray &encryptionKey,
                                               QStringList &failures)
{
    // A file that is already open is not opened again: its model is selected, and the alias,
    // read-only flag and key of this call are ignored. An in-memory name skips the lookup, so each
    // call creates a new database.
    TDLSQLiteMetadata *metadata = nullptr;
    if (!IsMemoryDatabaseName(fileName))
        metadata = GetMetadata(fileName);
    if (!metadata) {
        TStelvaneSettings &settings = StelvaneSettings();
        // created and model own the two objects until a list takes them, and the two flags record
        // how far that got. connection and metadata are plain pointers that stay usable after
        // release().
        std::unique_ptr<TDLSQLiteDatabaseExt> created;
        std::unique_ptr<TDLSQLiteMetadata> model;
        TDLSQLiteDatabaseExt *connection = nullptr;
        bool modelAdded = false;
        bool connectionAdded = false;
        try {
            created = std::make_unique<TDLSQLiteDatabaseExt>();
            connection = created.get();
            connection->SetSQLite3Driver(&Jorv::SQLite3::SQLite3Driver());
            // SQLite knows the in-memory name only in lower case.
            connection->SetFileName(IsMemoryDatabaseName(fileName) ? QStringLiteral(":memory:") : fileName);
            connection->SetAliasName(alias);
            connection->SetEncryptionKeys(QStringLiteral("main"), encryptionKey);
            connection->SetAutoInstallGenericCollations(settings.AutoInstallGenericCollations());
            model = std::make_unique<TDLSQLiteMetadata>();
            // Bound before the connection opens, so that a refresh raised by opening already
            // reaches the handlers.
            BindMetadata(model.get(), true);
            // SettingsChanged reaches only the connections in FDatabases. This one is not there
            // yet, so it gets its mappings here, before it opens.
            CopyTypeMappings(*connection);
            // The model needs its connection before it is added, because HookEvents sets
            // AfterExecute on the connection that the model has at that moment.
            model->SetDatabase(connection);
            metadata = model.get();
            Add(model.release());
            modelAdded = true;
            FDatabases.Add(created.release());
            connectionAdded = true;
            connection->SetOpenReadOnly(openReadOnly);
            connection->Open();
            // An extension can be loaded only into an open connection, hence the place after
            // Open().
            settings.ExtensionProfiles().Apply(*connection, failures);
            AlphaSort();
            Notify(nullptr, Jorv::System::vnListModified);
        } catch (...) {
            // The rollback applies only if the database is not open: the model leaves first, then
            // the connection. If a later step threw, both stay listed, but the exception still
            // goes to the caller and the current database is not switched.
            if (!connection || !connection->GetConnected()) {
                if (modelAdded)
                    Remove(metadata);
                if (connectionAdded)
                    FDatabases.Remove(connection);
                // What was not handed to a list yet goes with created and model.
            }
            throw;
        }
    }
    // Also reached for a file that was open before; if its database is already current, the call
    // does nothing and the selected item stays.
    SetCurrentMetadata(metadata);
    return metadata;
}

void TMetadataList::CloseCurrentDatabase()
{
    const qsizetype position = IndexOf(FCurrentMetadata);
    if (position < 0)
        return;
    // Read before Delete takes the model away; afterwards FCurrentMetadata may no longer be used
    // for it.
    TDLSQLiteDatabase *connection = FCurrentMetadata->Database();
    Delete(position);
    if (connection)
        FDatabases.Remove(connection);
    if (IsEmpty()) {
        SetCurrentItem(nullptr);
        return;
    }
    // The database above the closed one becomes current, or the one that moves to the top: closing
    // index 2 of three selects index 1, closing index 0 selects the former index 1, now at 0. The
    // limit below acts only if the list lost further items meanwhile.
    qsizetype above = position == 0 ? 0 : position - 1;
    if (above >= Count())
        above = Count() - 1;
    SetCurrentItem(Items(above));
}

void TMetadataList::AddDatabase(TDLSQLiteMetadata *metadata)
{
    if (!metadata)
        return;
    // The call takes the model over, and the unique_ptr frees it should a step before Add throw.
    // Its connection joins FDatabases, so neither of them may have another owner.
    std::unique_ptr<TDLSQLiteMetadata> model(metadata);
    TDLSQLiteDatabase *connection = metadata->Database();
    BindMetadata(metadata, true);
    if (connection)
        CopyTypeMappings(*connection);
    Add(model.release());
    if (connection)
        FDatabases.Add(connection);
    AlphaSort();
    // AlphaSort sends this only when sorting is switched on, so it is sent here in any case.
    Notify(nullptr, Jorv::System::vnListModified);
}

void TMetadataList::DeleteDatabase(qsizetype index)
{
    // Unlike CloseCurrentDatabase, this chooses no new item; a current item that is destroyed with
    // the model is dropped by ObjectFreed. The index must lie between 0 and Count() - 1.
    TDLSQLiteDatabase *connection = Items(index)->Database();
    // The model goes first: it must never read a freed connection.
    Delete(index);
    if (connection)
        FDatabases.Remove(connection);
}

void TMetadataList::CloseAllDatabases()
{
    // The selection is cleared while its objects still exist, so observers can let go of them
    // before the models, and then the connections, are freed.
    SetCurrentItem(nullptr);
    Clear();
    FDatabases.Clear();
}

// --- Lookups ------------------------------------------------------------------------

TDLSQLiteMetadata *TMetadataList::GetMetadata(const QString &fileName) const
{
    return FindAliasByFileName(fileName);
}

TDLSQLiteMetadata *TMetadataList::FindAliasByFileName(const QString &fileName) const
{
    if (IsMemoryDatabaseName(fileName) || fileName.isEmpty())
        return nullptr;
    // Resolved once before the loop, since it asks the file system; each connection compared costs
    // a further query.
    const QString wanted = databaseFileIdentity(fileName);
    for (qsizetype i = 0; i < Count(); ++i) {
        TDLSQLiteMetadata *metadata = Items(i);
        const TDLSQLiteDatabase *connection = metadata->Database();
        if (connection && !IsMemoryDatabaseName(connection->FileName())
            && databaseFileIdentity(connection->FileName()) == wanted)
            return metadata;
    }
    return nullptr;
}

TDLSQLiteMetadata *TMetadataList::FindAlias(const QString &alias) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        // Aliases that differ only in case count as equal, and the first in list order wins.
        if (Items(i)->AliasName().compare(alias, Qt::CaseInsensitive) == 0)
            return Items(i);
    }
    return nullptr;
}

QStringList TMetadataList::Aliases() const
{
    QStringList aliases;
    for (qsizetype i = 0; i < Count(); ++i)
        aliases.append(Items(i)->AliasName());
    return aliases;
}

void TMetadataList::AlphaSort()
{
    // Without sorting the list keeps its order and no notification is sent from here.
    if (!StelvaneSettings().SortDatabases())
        return;
    // Insertion sort by exchanges: stable, and the list has a handful of items.
    BeginUpdate();
    for (qsizetype i = 1; i < Count(); ++i) {
        // From b, C, a: C stays behind b, then a is exchanged with C and with b, which gives a, b,
        // C. The <= 0 stops at equal aliases and so keeps their order.
        for (qsizetype j = i; j > 0; --j) {
            if (Items(j - 1)->AliasName().compare(Items(j)->AliasName(), Qt::CaseInsensitive) <= 0)
                break;
            Exchange(j - 1, j);
        }
    }
    EndUpdate();
    Notify(nullptr, Jorv::System::vnListModified);
}

void TMetadataList::SelectItem(const QString &aliasName, const QString &itemName)
{
    TDLSQLiteMetadata *metadata = FindAlias(aliasName);
    if (!metadata)
        return;
    // An unknown alias or object name leaves the selection as it was.
    Jorv::DbCommon::TMetadataBaseItem *object = nullptr;
    if (metadata->FindObject(itemName, object) && object)
        SetCurrentItem(object);
}

void TMetadataList::GetCurrentItemName(QString &aliasName, QString &itemName) const
{
    // Cleared first, so the caller gets two empty strings when there is no current object with a
    // name.
    aliasName.clear();
    itemName.clear();
    const auto *object = qobject_cast<const Jorv::DbCommon::TMetadataBaseItem *>(FCurrentObject);
    if (!FCurrentMetadata || !object)
        return;
    aliasName = FCurrentMetadata->AliasName();
    itemName = object->Name();
}

// --- Layouts and observers ------------------------------------------------------------

QString TMetadataList::GetLayout(const QString &alias)
{
    // An alias without a stored layout gives an empty string.
    return FLayouts.value(alias);
}

void TMetadataList::SetLayout(const QString &alias, const QString &value)
{
    FLayouts.insert(alias, value);
}

void TMetadataList::NotifyPropertyChanged(QObject *sender, const QString &propertyName)
{
    if (!FDestroying)
        FNotifier.NotifyPropertyChanged(sender, propertyName);
}

void TMetadataList::AddObserver(const Jorv::System::TPropertyChangedEvent &event)
{
    FNotifier.AddObserver(event);
}

void TMetadataList::RemoveObserver(const Jorv::System::TPropertyChangedEvent &event)
{
    FNotifier.RemoveObserver(event);
}

// --- Selection ------------------------------------------------------------------------

void TMetadataList::SetCurrentItem(QObject *value)
{
    if (value == FCurrentItem)
        return;
    // The item is stored first, because SetCurrentMetadata compares its owner with the new
    // database and would otherwise replace the item. When all three change, observers hear of the
    // database, then the object, then the item, and all three references are already set at the
    // first of these calls.
    FCurrentItem = value;
    WatchSelection(value);
    SetCurrentObject(OwningItem(value));
    NotifyPropertyChanged(this, QStringLiteral("CurrentItem"));
}

void TMetadataList::SetCurrentObject(QObject *value)
{
    const bool changed = value != FCurrentObject;
    FCurrentObject = value;
    WatchSelection(value);
    // The object can be null although an item is selected; the database is then derived from the
    // item itself.
    TDLSQLiteMetadata *metadata = OwningMetadata(FCurrentObject);
    if (!metadata)
        metadata = OwningMetadata(FCurrentItem);
    SetCurrentMetadata(metadata);
    if (changed)
        NotifyPropertyChanged(this, QStringLiteral("CurrentObject"));
}

void TMetadataList::SetCurrentMetadata(TDLSQLiteMetadata *value)
{
    if (value == FCurrentMetadata)
        return;
    FCurrentMetadata = value;
    WatchSelection(value);
    // When set directly, as by OpenDatabase, the new database may not be that of the current item;
    // the database itself then becomes the item. That inner call returns to this method with the
    // same value and ends at the comparison above.
    if (OwningMetadata(FCurrentItem) != value)
        SetCurrentItem(value);
    NotifyPropertyChanged(this, QStringLiteral("CurrentMetadata"));
}

void TMetadataList::WatchSelection(QObject *object)
{
    if (object)
        Jorv::System::WatchObjectFor(object, Jorv::System::TNotifyEvent(this, &TMetadataList::ObjectFreed));
}

// The object is being destroyed: only its address may be compared. The object and the
// database are forgotten first, so that nothing below reads them.
void TMetadataList::ObjectFreed(QObject *sender)
{
    if (FDestroying || !sender)
        return;
    if (sender == FCurrentObject)
        FCurrentObject = nullptr;
    if (sender == FCurrentMetadata)
        FCurrentMetadata = nullptr;
    // Losing the current item drops all three references, because SetCurrentItem(nullptr) finds no
    // object and no database. Losing only the object or the database clears just that field.
    if (sender == FCurrentItem)
        SetCurrentItem(nullptr);
}

QObject *TMetadataList::OwningItem(QObject *item) const
{
    if (!item)
        return nullptr;
    // Tested first, so that a table or view answers for itself and the climb does not go past it
    // to its owner.
    if (isObjectOfSchema(item))
        return item;
    // Other items climb from owner to owner, and an item that is its own owner gives null, not
    // endless recursion. Where an owner is a list, the climb goes on in OwnerOfSubList.
    if (auto *cloneable = qobject_cast<Jorv::DbCommon::TCloneableItem *>(item))
        return cloneable->Owner() == item ? nullptr : OwningItem(cloneable->Owner());
    return OwnerOfSubList(item);
}

// A list of a database maps to the database, a list of a table or view to that table or
// view; the last match wins.
QObject *TMetadataList::OwnerOfSubList(const QObject *list) const
{
    // The walk covers every database, table and view without leaving early, so its cost grows with
    // the whole schema.
    QObject *owner = nullptr;
    for (qsizetype i = 0; i < Count(); ++i) {
        TDLSQLiteMetadata *metadata = Items(i);
        if (listsOfSchema(*metadata, list))
            owner = metadata;
        const Jorv::SQLite3::TAttachedDatabases *attached = metadata->AttachedDatabases();
        for (qsizetype a = 0; a < attached->Count(); ++a) {
            // A list of an attached database leads to the model that attaches it, because only
            // that model is an item of this list.
            if (listsOfSchema(*attached->Items(a), list))
                owner = metadata;
        }
        const Jorv::DbCommon::TBaseTableInfoList *tables = metadata->Tables();
        for (qsizetype t = 0; t < tables->Count(); ++t) {
            Jorv::DbCommon::TBaseTableInfo *table = tables->Items(t);
            if (list == table->Fields() || list == table->Indexes() || list == table->Triggers())
                owner = table;
            // Foreign keys are read from the SQLite table class, so the base pointer has to be
            // cast first.
            if (auto *sqliteTable = qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(table);
                sqliteTable && list == sqliteTable->ForeignKeys())
                owner = table;
        }
        const Jorv::DbCommon::TBaseViewInfoList *views = metadata->Views();
        for (qsizetype v = 0; v < views->Count(); ++v) {
            auto *view = qobject_cast<Jorv::SQLite3::TSQLiteViewInfo *>(views->Items(v));
            if (view && (list == view->Fields() || list == view->Triggers()))
                owner = view;
        }
    }
    return owner;
}

TDLSQLiteMetadata *TMetadataList::OwningMetadata(QObject *item) const
{
    // Climbs by Owner() for items and by OwnerOfSubList for lists until a model is reached. The
    // limit of 64 steps ends a ring of owners with null.
    for (int depth = 0; item && depth < 64; ++depth) {
        if (auto *metadata = qobject_cast<TDLSQLiteMetadata *>(item))
            return metadata;
        if (auto *cloneable = qobject_cast<Jorv::DbCommon::TCloneableItem *>(item)) {
            item = cloneable->Owner();
            continue;
        }
        QObject *owner = OwnerOfSubList(item);
        if (owner == item)
            return nullptr;
        item = owner;
    }
    return nullptr;
}

// --- Refreshes ------------------------------------------------------------------------

void TMetadataList::MetadataBeforeRefresh(QObject *)
{
    // A name already present is kept, because EditorAfterApplyChanges stores the new one before it
    // ends the update. After a is renamed to b the saved name is b; replacing it with a would make
    // the later search miss the object.
    if (FSavedItemName.isEmpty()) {
        if (const auto *object = qobject_cast<const Jorv::DbCommon::TMetadataBaseItem *>(FCurrentObject))
            FSavedItemName = object->Name();
    }
    // A whole database's model is not written out to see whether it changed: with
    // thousands of objects that took seconds, and its own Modified flag answers it.
    FCurrentItemJson = FCurrentItem && !qobject_cast<TDLSQLiteMetadata *>(FCurrentItem)
                           ? Jorv::System::ObjectToJSON(FCurrentItem)
                           : QString();
}

void TMetadataList::MetadataAfterRefresh(QObject *sender)
{
    auto *metadata = qobject_cast<TDLSQLiteMetadata *>(sender);
    if (!metadata) {
        FSavedItemName.clear();
        return;
    }
    const bool holdsObjects = metadata->Tables()->Count() > 0 || metadata->VirtualTables()->Count() > 0
                              || metadata->Views()->Count() > 0;
    // Without a change the selection is left alone. A model without tables and views takes the
    // full path below even when it is unmodified.
    if (!metadata->Modified() && holdsObjects) {
        FAfterRefresh(sender);
        FSavedItemName.clear();
        return;
    }
    Notify(metadata, Jorv::System::vnModified);
    // The database itself is the fallback when no name was saved or the object no longer exists.
    QObject *select = metadata;
    if (!FSavedItemName.isEmpty()) {
        Jorv::DbCommon::TMetadataBaseItem *found = nullptr;
        if (metadata->FindObject(FSavedItemName, found) && found)
            select = found;
    }
    // Each begin gets its end on both ways out, also when an observer of the selection throws.
    FOnBeginUIUpdate(this);
    try {
        // SetCurrentItem ignores an item that is already current, so null is set first to make
        // observers look at the new content. For a table this happens only if its JSON text
        // differs from the one taken before the refresh; for the database it always does, since no
        // text was taken.
        if (select == FCurrentItem
            && (select == metadata || Jorv::System::ObjectToJSON(select) != FCurrentItemJson))
            SetCurrentItem(nullptr);
        SetCurrentItem(select);
    } catch (...) {
        FOnEndUIUpdate(this);
        FSavedItemName.clear();
        throw;
    }
    FOnEndUIUpdate(this);
    FAfterRefresh(sender);
    FSavedItemName.clear();
}

void TMetadataList::MetadataRenameAlias(QObject *)
{
    AlphaSort();
    Notify(nullptr, Jorv::System::vnListModified);
}

void TMetadataList::EditorBeforeApplyChanges(QObject *, QObject *, QObject *)
{
    // Holds the model's updates until EditorAfterApplyChanges. Both methods go by the current
    // database, so it must not change in between, or BeginUpdate and EndUpdate would not pair.
    FApplyingChanges = true;
    if (FCurrentMetadata)
        FCurrentMetadata->BeginUpdate();
}

void TMetadataList::EditorAfterApplyChanges(QObject *, QObject *, QObject *target)
{
    // Kept in a local variable, so that the model whose update is ended stays the same whatever
    // happens to the selection meanwhile.
    TDLSQLiteMetadata *metadata = FCurrentMetadata;
    try {
        if (const auto *item = qobject_cast<const Jorv::DbCommon::TMetadataBaseItem *>(target)) {
            QString schema;
            QString name;
            Jorv::Data::SplitQualifiedName(item->Name(), schema, name);
            const auto *table = qobject_cast<const Jorv::DbCommon::TBaseTableInfo *>(target);
            const auto *view = qobject_cast<const Jorv::DbCommon::TBaseViewInfo *>(target);
            // SQLite keeps temporary objects in the schema temp; with that schema in the name, a
            // temporary table t is not mistaken for a t of main.
            if ((table && table->IsTemporary())
                || (view && view->IsTemporary()))
                schema = QStringLiteral("temp");
            FSavedItemName = Jorv::Data::QuoteQualifiedNameIfNeeded(schema, name);
        } else {
            FSavedItemName.clear();
        }
    } catch (...) {
        // The update has to be ended on failure too, or the model would stay held.
        FApplyingChanges = false;
        if (metadata)
            metadata->EndUpdate();
        throw;
    }
    // The flag falls before EndUpdate, so handlers called from there see it as false; the name to
    // select is in place by then as well.
    FApplyingChanges = false;
    if (metadata)
        metadata->EndUpdate();
}

void TMetadataList::DatabaseAfterExecute(QObject *sender, const QString &sql)
{
    FAfterExecute(sender, sql);
}

void TMetadataList::DatabaseChange(QObject *sender)
{
    FOnChange(sender);
}

// --- The list's own notifications ---------------------------------------------------------

void TMetadataList::Notify(QObject *item, TJorvCollectionNotification action)
{
    auto *metadata = qobject_cast<TDLSQLiteMetadata *>(item);
    const bool leaving = action == Jorv::System::vnRemoved || action == Jorv::System::vnExtracted;
    if (leaving && metadata)
        DropLayouts(metadata);
    TJorvObjectList<TDLSQLiteMetadata>::Notify(item, action);
    // Notifications for the whole list, such as vnListModified, are sent without an item, so there
    // is nothing to hook.
    if (!metadata)
        return;
    if (leaving)
        HookEvents(metadata, false);
    else if (action == Jorv::System::vnAdded)
        HookEvents(metadata, true);
}

void TMetadataList::DropLayouts(TDLSQLiteMetadata *metadata)
{
    const QString alias = metadata->AliasName();
    FLayouts.remove(alias);
    FLayouts.remove(DiagramLayoutKey(alias));
}

void TMetadataList::HookEvents(TDLSQLiteMetadata *metadata, bool hook)
{
    // Works on the connection the model has now; one that is set later gets no AfterExecute
    // handler from here.
    TDLSQLiteDatabase *connection = metadata->Database();
    if (hook) {
        if (connection)
            connection->SetAfterExecute(Jorv::SQLite3::TSQLEvent(this, &TMetadataList::DatabaseAfterExecute));
        metadata->SetOnChange(Jorv::System::TNotifyEvent(this, &TMetadataList::DatabaseChange));
    } else {
        if (connection)
            connection->SetAfterExecute({});
        metadata->SetOnChange({});
    }
}

void TMetadataList::BindMetadata(TDLSQLiteMetadata *metadata, bool bind)
{
    // Events and handlers are matched by name at run time, so renaming one of these methods also
    // means changing its string here.
    static const std::pair<const char *, const char *> events[] = {
        {"AfterRefresh", "MetadataAfterRefresh"},
        {"BeforeRefresh", "MetadataBeforeRefresh"},
        {"OnRenameAlias", "MetadataRenameAlias"},
    };
    Jorv::Binding::TActionBinding &binding = Jorv::Binding::ActionBinding();
    // Remove is given the same four arguments as Add, so that it names the very pair that was
    // bound.
    for (const auto &[event, handler] : events) {
        if (bind)
            binding.Add(metadata, QString::fromLatin1(event), this, QString::fromLatin1(handler));
        else
            binding.Remove(metadata, QString::fromLatin1(event), this, QString::fromLatin1(handler));
    }
}

// Every connection maps declared types as the settings say, also after a change.
void TMetadataList::SettingsChanged(QObject *, const QString &propertyName)
{
    if (propertyName != QLatin1String("TypeMappings"))
        return;
    for (qsizetype i = 0; i < FDatabases.Count(); ++i)
        CopyTypeMappings(*FDatabases.Items(i));
}

void TMetadataList::CopyTypeMappings(TDLSQLiteDatabase &connection) const
{
    Jorv::DbCommon::TDLTypeMappings mappings;
    StelvaneSettings().TypeMappings().AssignTo(mappings);
    connection.SetTypeMappings(mappings);
}

} // namespace Stelvane
