/*
 * Presents a list of SQLite schema models as a tree of databases, object lists, objects and their
 * details. KindOf sorts an item by its class, and texts, icons and children are chosen from that
 * kind; the options that shape the tree are read at each call. Two caches sit beside the models:
 * FCounts, filled by RecordCount and read by ObjectText, and FBusy, the busy state last reported
 * for a connection. ListChanged passes on the list's notifications and prunes the caches.
 * HoldBegins and CheckBusy report changes of the busy state, with repeated checks running only
 * while needed.
 */
#include "Common/TreeViewAdapterSQLiteMetadata.h"

#include "Common/MetadataList.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Exception.h"
#include "UI/FormPlacement.h"

#include <QSet>
#include <QWidget>

#include <array>

using namespace Jorv;
using Jorv::DbCommon::TBaseFieldInfo;
using Jorv::DbCommon::TBaseFieldInfoList;
using Jorv::DbCommon::TBaseIndexInfo;
using Jorv::DbCommon::TBaseIndexInfoList;
using Jorv::DbCommon::TBaseTableInfo;
using Jorv::DbCommon::TBaseTableInfoList;
using Jorv::DbCommon::TBaseTriggerInfo;
using Jorv::DbCommon::TBaseTriggerInfoList;
using Jorv::DbCommon::TBaseViewInfo;
using Jorv::DbCommon::TBaseViewInfoList;
using Jorv::DbCommon::TMetadataBaseItem;
using Jorv::DbCommon::TSystemTableInfoList;
using Jorv::SQLite3::ISQLiteDB;
using Jorv::SQLite3::TAttachedDatabase;
using Jorv::SQLite3::TAttachedDatabases;
using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteMetadata;
using Jorv::SQLite3::TSQLiteTableInfoList;
using Jorv::SQLite3::TSQLiteTriggerInfoList;
using Jorv::SQLite3::TSQLiteViewInfo;
using Jorv::SQLite3::TSQLiteVirtualTableInfo;
using Jorv::SQLite3::TSQLiteVirtualTableInfoList;

namespace Stelvane {

namespace {

constexpr quint32 BusyCheckIntervalMs = 500;

// The kinds of item the tree shows; the order of the tests matters where one list
// class derives from another.
enum class TTreeItemKind {
    None,
    DatabaseList,
    Database,
    Attached,
    UserTables,
    VirtualTables,
    Views,
    SystemTables,
    ShadowTables,
    Table,
    View,
    VirtualTable,
    Columns,
    Indexes,
    Triggers,
    Column,
    Index,
    Trigger,
};

// Gives None for null and for a class it does not list; such an item has no text, no icon and no
// children. A new kind has to be added here and then in the switches of GetText, GetName,
// GetIconName, GetItem and GetItemCount, where it would otherwise fall to the default.
TTreeItemKind KindOf(QObject *item)
{
    if (!item)
        return TTreeItemKind::None;
    if (qobject_cast<TMetadataList *>(item))
        return TTreeItemKind::DatabaseList;
    if (qobject_cast<TDLSQLiteMetadata *>(item))
        return TTreeItemKind::Database;
    if (qobject_cast<TAttachedDatabase *>(item))
        return TTreeItemKind::Attached;
    // qobject_cast also accepts derived classes, so the general TBaseTableInfoList is the last of
    // these three tests; put first, it would take a list derived from it for the user tables. A
    // TSQLiteTableInfoList that is no system list counts as the shadow tables.
    if (qobject_cast<TSystemTableInfoList *>(item))
        return TTreeItemKind::SystemTables;
    if (qobject_cast<TSQLiteTableInfoList *>(item))
        return TTreeItemKind::ShadowTables;
    if (qobject_cast<TBaseTableInfoList *>(item))
        return TTreeItemKind::UserTables;
    if (qobject_cast<TSQLiteVirtualTableInfoList *>(item))
        return TTreeItemKind::VirtualTables;
    if (qobject_cast<TBaseViewInfoList *>(item))
        return TTreeItemKind::Views;
    if (qobject_cast<TBaseFieldInfoList *>(item))
        return TTreeItemKind::Columns;
    if (qobject_cast<TBaseIndexInfoList *>(item))
        return TTreeItemKind::Indexes;
    if (qobject_cast<TBaseTriggerInfoList *>(item) || qobject_cast<TSQLiteTriggerInfoList *>(item))
        return TTreeItemKind::Triggers;
    if (qobject_cast<TBaseTableInfo *>(item))
        return TTreeItemKind::Table;
    if (qobject_cast<TBaseViewInfo *>(item))
        return TTreeItemKind::View;
    if (qobject_cast<TSQLiteVirtualTableInfo *>(item))
        return TTreeItemKind::VirtualTable;
    if (qobject_cast<TBaseFieldInfo *>(item))
        return TTreeItemKind::Column;
    if (qobject_cast<TBaseIndexInfo *>(item))
        return TTreeItemKind::Index;
    if (qobject_cast<TBaseTriggerInfo *>(item))
        return TTreeItemKind::Trigger;
    return TTreeItemKind::None;
}

// The lists of an object set in the order they are shown; hidden ones are null.
std::array<System::TJorvObjectListBase *, 5> ObjectSetLists(const ISQLiteDB &db, bool systemTables,
                                                           bool shadowTables)
{
    // GetItem and GetItemCount both walk this array, which keeps positions and counts in step. A
    // hidden list stays as a null slot, so both have to skip nulls.
    return {db.GetUserTables(), db.GetVirtualTables(), db.GetViews(),
            systemTables ? db.GetSystemTables() : nullptr,
            shadowTables ? db.GetShadowTables() : nullptr};
}

bool IsMainFormMinimized()
{
    const QWidget *form = UI::ApplicationMainForm();
    return form && form->isMinimized();
}

} // namespace

TTreeViewAdapterSQLiteMetadata::TTreeViewAdapterSQLiteMetadata()
    : FAsync(System::NewAsync())
    , FIsMinimized(&IsMainFormMinimized)
{
    FRecordCounter.SetOnRecordCount(
        TRecordCountEvent(this, &TTreeViewAdapterSQLiteMetadata::RecordCount));
    // The hook is shared by all connections and holds one handler, so a second adapter takes it
    // over from the first.
    TDLSQLiteDatabase::SetHoldBeginHook(
        SQLite3::THoldBeginEvent(this, &TTreeViewAdapterSQLiteMetadata::HoldBegins));
}

TTreeViewAdapterSQLiteMetadata::~TTreeViewAdapterSQLiteMetadata()
{
    // The hook is cleared only while it is still this adapter's own; one that another adapter has
    // set since stays in place.
    const SQLite3::THoldBeginEvent own(this, &TTreeViewAdapterSQLiteMetadata::HoldBegins);
    if (TDLSQLiteDatabase::HoldBeginHook() == own)
        TDLSQLiteDatabase::SetHoldBeginHook({});
    // The tasks are stopped before the members they use go, since BusyTick and CheckBusy may be
    // repeating or queued for this object. SetMetadataList then takes it off the list's observers.
    FAsync->StopAllTasks();
    FAsync.reset();
    FCounts.clear();
    FBusy.clear();
    SetMetadataList(nullptr);
}

void TTreeViewAdapterSQLiteMetadata::SetIsMinimized(std::function<bool()> Value)
{
    // An empty function brings back the default test instead of being stored, because calling an
    // empty std::function throws and the busy checks call it without asking.
    FIsMinimized = Value ? std::move(Value) : std::function<bool()>(&IsMainFormMinimized);
}

// --- Options ---------------------------------------------------------------------------

void TTreeViewAdapterSQLiteMetadata::SetMetadataList(TMetadataList *Value)
{
    if (FMetadataList == Value)
        return;
    // An observer is recognised by its object and method, so this fresh event equals the one added
    // earlier and can remove it. The removal has to come before FMetadataList is overwritten.
    const System::TJorvCollectionNotifyEvent observer(this,
                                                      &TTreeViewAdapterSQLiteMetadata::ListChanged);
    if (FMetadataList)
        FMetadataList->RemoveObserver(observer);
    FMetadataList = Value;
    FRecordCounter.SetMetadataList(Value);
    if (FMetadataList)
        FMetadataList->AddObserver(observer);
    NotifyPropertyChanged(QStringLiteral("MetadataList"));
}

// The common path of the plain options: nothing happens when the value stays the same, else it is
// stored and then signalled. Name has to be the property that belongs to Field, as listeners are
// told only that. The tree's shape is not cached here, so the next GetItem already follows the new
// value.
void TTreeViewAdapterSQLiteMetadata::SetOption(bool &Field, bool Value, const char *Name)
{
    if (Field == Value)
        return;
    Field = Value;
    NotifyPropertyChanged(QString::fromLatin1(Name));
}

void TTreeViewAdapterSQLiteMetadata::SetShowObjectDetails(bool Value)
{
    SetOption(FShowObjectDetails, Value, "ShowObjectDetails");
}

void TTreeViewAdapterSQLiteMetadata::SetGroupObjectsByType(bool Value)
{
    SetOption(FGroupObjectsByType, Value, "GroupObjectsByType");
}

void TTreeViewAdapterSQLiteMetadata::SetGroupObjectsByAttached(bool Value)
{
    SetOption(FGroupObjectsByAttached, Value, "GroupObjectsByAttached");
}

void TTreeViewAdapterSQLiteMetadata::SetShowSystemTables(bool Value)
{
    SetOption(FShowSystemTables, Value, "ShowSystemTables");
}

void TTreeViewAdapterSQLiteMetadata::SetShowShadowTables(bool Value)
{
    SetOption(FShowShadowTables, Value, "ShowShadowTables");
}

void TTreeViewAdapterSQLiteMetadata::SetShowRecordCounts(bool Value)
{
    if (FShowRecordCounts == Value)
        return;
    FShowRecordCounts = Value;
    FRecordCounter.SetEnabled(Value);
    if (!Value) {
        // The counts go before the text changes are signalled, since ObjectText reads FCounts and
        // would still add the old numbers. Switching on signals no object here: each count arrives
        // through RecordCount, which refreshes its item.
        FCounts.clear();
        if (FMetadataList) {
            for (qsizetype i = 0; i < FMetadataList->Count(); ++i) {
                TDLSQLiteMetadata *metadata = FMetadataList->Items(i);
                for (qsizetype t = 0; t < metadata->Tables()->Count(); ++t)
                    DoTextChange(metadata->Tables()->Items(t));
                for (qsizetype v = 0; v < metadata->Views()->Count(); ++v)
                    DoTextChange(metadata->Views()->Items(v));
                for (qsizetype v = 0; v < metadata->VirtualTables()->Count(); ++v)
                    DoTextChange(metadata->VirtualTables()->Items(v));
            }
        }
    }
    NotifyPropertyChanged(QStringLiteral("ShowRecordCounts"));
}

// --- The tree --------------------------------------------------------------------------

QObject *TTreeViewAdapterSQLiteMetadata::GetRoot()
{
    return FMetadataList;
}

void TTreeViewAdapterSQLiteMetadata::SetRoot(QObject *value)
{
    auto *list = qobject_cast<TMetadataList *>(value);
    if (value && !list)
        throw System::EInvalidCast();
    FMetadataList = list;
    NotifyPropertyChanged(QStringLiteral("Root"));
}

QString TTreeViewAdapterSQLiteMetadata::CountKey(const QString &AliasName, const QString &ObjectName)
{
    // The null character keeps the two parts apart: without it, alias "a" with object "bc" and
    // alias "ab" with object "c" would share the key "abc".
    return AliasName + QChar(u'\0') + ObjectName;
}

// Builds the label from the dequoted name and, when a count is known, adds it: 12 rows in "my
// table" give my table (12). The count is looked up by the name as the model holds it, because
// RecordCount is given that form. The static_cast needs a TMetadataBaseItem and does not check it;
// GetText calls this for tables, views and virtual tables only.
QString TTreeViewAdapterSQLiteMetadata::ObjectText(QObject *item, const QString &name) const
{
    QString text = Data::DequoteIdentifier(name);
    const auto *object = static_cast<TMetadataBaseItem *>(item);
    if (const auto *metadata = qobject_cast<TDLSQLiteMetadata *>(object->Owner())) {
        const auto it = FCounts.constFind(CountKey(metadata->AliasName(), name));
        if (it != FCounts.constEnd())
            text = QStringLiteral("%1 (%2)").arg(text).arg(*it);
    }
    return text;
}

// List captions are translated here, while GetName gives them untranslated, so that a name does
// not change with the language. Columns, indexes and triggers have no case of their own and take
// their text from GetName.
QString TTreeViewAdapterSQLiteMetadata::GetText(QObject *item)
{
    switch (KindOf(item)) {
    case TTreeItemKind::Database: return static_cast<TDLSQLiteMetadata *>(item)->AliasName();
    case TTreeItemKind::Attached: return static_cast<TAttachedDatabase *>(item)->DatabaseName();
    case TTreeItemKind::UserTables: return tr("Tables");
    case TTreeItemKind::VirtualTables: return tr("Virtual Tables");
    case TTreeItemKind::Views: return tr("Views");
    case TTreeItemKind::SystemTables: return tr("System Tables");
    case TTreeItemKind::ShadowTables: return tr("Shadow Tables");
    case TTreeItemKind::Columns: return tr("Columns");
    case TTreeItemKind::Indexes: return tr("Indexes");
    case TTreeItemKind::Triggers: return tr("Triggers");
    case TTreeItemKind::Table:
    case TTreeItemKind::View:
    case TTreeItemKind::VirtualTable:
        return ObjectText(item, static_cast<TMetadataBaseItem *>(item)->Name());
    default: return GetName(item);
    }
}

QString TTreeViewAdapterSQLiteMetadata::GetName(QObject *item)
{
    switch (KindOf(item)) {
    case TTreeItemKind::Database: return static_cast<TDLSQLiteMetadata *>(item)->AliasName();
    case TTreeItemKind::Attached: return static_cast<TAttachedDatabase *>(item)->DatabaseName();
    case TTreeItemKind::UserTables: return QStringLiteral("Tables");
    case TTreeItemKind::VirtualTables: return QStringLiteral("Virtual Tables");
    case TTreeItemKind::Views: return QStringLiteral("Views");
    case TTreeItemKind::SystemTables: return QStringLiteral("System Tables");
    case TTreeItemKind::ShadowTables: return QStringLiteral("Shadow Tables");
    case TTreeItemKind::Columns: return QStringLiteral("Columns");
    case TTreeItemKind::Indexes: return QStringLiteral("Indexes");
    case TTreeItemKind::Triggers: return QStringLiteral("Triggers");
    case TTreeItemKind::Table:
    case TTreeItemKind::View:
    case TTreeItemKind::VirtualTable:
        return static_cast<TMetadataBaseItem *>(item)->Name();
    case TTreeItemKind::Column: {
        const auto *field = static_cast<TBaseFieldInfo *>(item);
        // Both parts go in with one arg call, so a "%2" inside a column name is not taken for a
        // placeholder.
        return QStringLiteral("%1: %2").arg(Data::QuoteIdentifier(field->FieldName()),
                                            field->FullSQLType());
    }
    case TTreeItemKind::Index:
    case TTreeItemKind::Trigger:
        return Data::QuoteIdentifier(static_cast<TMetadataBaseItem *>(item)->Name());
    default: return {};
    }
}

QString TTreeViewAdapterSQLiteMetadata::GetIconName(QObject *item)
{
    switch (KindOf(item)) {
    case TTreeItemKind::Database: {
        const auto *metadata = static_cast<TDLSQLiteMetadata *>(item);
        const TDLSQLiteDatabase *database = metadata->Database();
        // The state comes from the connection itself and not from FBusy, which only decides when
        // the item is reported as changed.
        if (!database || metadata->Status() != SQLite3::dsConnected)
            return QStringLiteral("pngDatabaseAccessError");
        return database->Busy() ? QStringLiteral("pngDatabaseBusy")
                                : QStringLiteral("pngDatabaseConnected");
    }
    case TTreeItemKind::Attached: return QStringLiteral("pngFileAttach");
    case TTreeItemKind::UserTables: return QStringLiteral("pngTables");
    case TTreeItemKind::VirtualTables: return QStringLiteral("pngVirtualTables");
    case TTreeItemKind::Views: return QStringLiteral("pngViews");
    case TTreeItemKind::SystemTables:
    case TTreeItemKind::ShadowTables: return QStringLiteral("pngTables");
    case TTreeItemKind::Table: return QStringLiteral("pngTable");
    case TTreeItemKind::View: return QStringLiteral("pngView");
    case TTreeItemKind::VirtualTable: return QStringLiteral("pngVirtualTable");
    case TTreeItemKind::Columns:
    case TTreeItemKind::Column: return QStringLiteral("pngColumns");
    case TTreeItemKind::Indexes:
    case TTreeItemKind::Index: return QStringLiteral("pngIndexes");
    case TTreeItemKind::Triggers:
    case TTreeItemKind::Trigger: return QStringLiteral("pngTrigger");
    default: return {};
    }
}

// An object set is walked list by list, so that an item is found without building
// the whole sequence: a database of ten thousand tables asks this once a node.
QObject *TTreeViewAdapterSQLiteMetadata::GetItem(QObject *parent, int index)
{
    if (index < 0)
        return nullptr;
    const auto fromObjectSet = [&](const ISQLiteDB *db) -> QObject * {
        if (!db)
            return nullptr;
        const auto lists = ObjectSetLists(*db, FShowSystemTables, FShowShadowTables);
        // What is left of the index after the lists already passed. Without grouping, index 4 over
        // 3 user tables and 2 virtual tables leaves 1 after the first list and gives the second
        // virtual table.
        qsizetype rest = index;
        for (System::TJorvObjectListBase *list : lists) {
            if (!list)
                continue;
            // Grouped, each shown list takes one position, even an empty one. With system tables
            // hidden and shadow tables shown, index 3 is the shadow table list, since 0, 1 and 2
            // are user tables, virtual tables and views.
            if (FGroupObjectsByType) {
                if (rest == 0)
                    return list;
                --rest;
            } else {
                if (rest < list->Count())
                    return list->At(rest);
                rest -= list->Count();
            }
        }
        return nullptr;
    };
    switch (KindOf(parent)) {
    case TTreeItemKind::Database: {
        auto *metadata = static_cast<TDLSQLiteMetadata *>(parent);
        // With this option the level below a database is its attached databases, each showing an
        // object set of its own; without it the database itself supplies the set.
        if (FGroupObjectsByAttached) {
            TAttachedDatabases *attached = metadata->AttachedDatabases();
            return index < attached->Count() ? attached->At(index) : nullptr;
        }
        return fromObjectSet(metadata);
    }
    case TTreeItemKind::Attached: return fromObjectSet(static_cast<TAttachedDatabase *>(parent));
    case TTreeItemKind::Table: {
        if (!FShowObjectDetails)
            return nullptr;
        auto *table = static_cast<TBaseTableInfo *>(parent);
        switch (index) {
        case 0: return table->Fields();
        case 1: return table->Indexes();
        case 2: return table->Triggers();
        default: return nullptr;
        }
    }
    case TTreeItemKind::View: {
        if (!FShowObjectDetails)
            return nullptr;
        // Triggers are offered only for a TSQLiteViewInfo; a view of another class has its fields
        // alone. GetItemCount makes the same distinction with 2 or 1.
        auto *view = qobject_cast<TSQLiteViewInfo *>(parent);
        if (index == 0)
            return static_cast<TBaseViewInfo *>(parent)->Fields();
        if (index == 1 && view)
            return view->Triggers();
        return nullptr;
    }
    case TTreeItemKind::DatabaseList:
    case TTreeItemKind::UserTables:
    case TTreeItemKind::VirtualTables:
    case TTreeItemKind::Views:
    case TTreeItemKind::SystemTables:
    case TTreeItemKind::ShadowTables:
    case TTreeItemKind::Columns:
    case TTreeItemKind::Indexes:
    case TTreeItemKind::Triggers: {
        // This cast is unchecked and relies on the kinds above all being TJorvObjectListBase
        // lists; a case for anything else would lead to undefined behaviour.
        auto *list = static_cast<System::TJorvObjectListBase *>(parent);
        return index < list->Count() ? list->At(index) : nullptr;
    }
    default: return nullptr;
    }
}

// Has to agree with GetItem, so a change to the children of one kind belongs in both. With
// grouping, an object set counts 3 to 5, depending on the system and shadow options; without it, 3
// user tables, 2 virtual tables and 1 view count 6. Virtual tables have no children even when
// details are shown.
int TTreeViewAdapterSQLiteMetadata::GetItemCount(QObject *parent)
{
    const auto objectSetCount = [&](const ISQLiteDB *db) {
        if (!db)
            return 0;
        qsizetype count = 0;
        for (System::TJorvObjectListBase *list : ObjectSetLists(*db, FShowSystemTables, FShowShadowTables))
            if (list)
                count += FGroupObjectsByType ? 1 : list->Count();
        return int(count);
    };
    switch (KindOf(parent)) {
    case TTreeItemKind::Database: {
        auto *metadata = static_cast<TDLSQLiteMetadata *>(parent);
        if (FGroupObjectsByAttached)
            return int(metadata->AttachedDatabases()->Count());
        return objectSetCount(metadata);
    }
    case TTreeItemKind::Attached: return objectSetCount(static_cast<TAttachedDatabase *>(parent));
    case TTreeItemKind::Table: return FShowObjectDetails ? 3 : 0;
    case TTreeItemKind::View: return FShowObjectDetails ? (qobject_cast<TSQLiteViewInfo *>(parent) ? 2 : 1) : 0;
    case TTreeItemKind::DatabaseList:
    case TTreeItemKind::UserTables:
    case TTreeItemKind::VirtualTables:
    case TTreeItemKind::Views:
    case TTreeItemKind::SystemTables:
    case TTreeItemKind::ShadowTables:
    case TTreeItemKind::Columns:
    case TTreeItemKind::Indexes:
    case TTreeItemKind::Triggers:
        return int(static_cast<System::TJorvObjectListBase *>(parent)->Count());
    default: return 0;
    }
}

// --- Following the list ----------------------------------------------------------------

void TTreeViewAdapterSQLiteMetadata::ListChanged(System::TJorvObjectListBase *, QObject *Item,
                                                 System::TJorvCollectionNotification Action)
{
    NotifyObservers(Item, Action);
    const bool leaving = Action == System::vnRemoved || Action == System::vnExtracted;
    // The busy mark is keyed by pointer, so it must not outlive its model: a new model at the same
    // address would inherit it.
    if (leaving && Item)
        FBusy.remove(qobject_cast<TDLSQLiteMetadata *>(Item));
    // Changes inside a model can drop or rename objects, so these actions prune as well, with no
    // leaving item.
    if (leaving || Action == System::vnModified || Action == System::vnListModified
        || Action == System::vnEndUpdate)
        Prune(leaving ? Item : nullptr);
}

// The list reports a removal while the item is still in it: that item counts as gone.
void TTreeViewAdapterSQLiteMetadata::Prune(QObject *Leaving)
{
    if (!FMetadataList) {
        FBusy.clear();
        return;
    }
    if (FShowRecordCounts && !FCounts.isEmpty()) {
        // Collects the keys still in use, then erases the counts outside that set in one pass.
        // After a table is renamed from A to B there is no key for A, so its count goes, and B
        // shows none until the counter reports it.
        QSet<QString> keys;
        for (qsizetype i = 0; i < FMetadataList->Count(); ++i) {
            TDLSQLiteMetadata *metadata = FMetadataList->Items(i);
            if (metadata == Leaving)
                continue;
            const QString alias = metadata->AliasName();
            for (qsizetype t = 0; t < metadata->Tables()->Count(); ++t)
                keys.insert(CountKey(alias, metadata->Tables()->Items(t)->Name()));
            for (qsizetype v = 0; v < metadata->Views()->Count(); ++v)
                keys.insert(CountKey(alias, metadata->Views()->Items(v)->Name()));
            for (qsizetype v = 0; v < metadata->VirtualTables()->Count(); ++v)
                keys.insert(CountKey(alias, metadata->VirtualTables()->Items(v)->Name()));
        }
        for (auto it = FCounts.begin(); it != FCounts.end();)
            it = keys.contains(it.key()) ? std::next(it) : FCounts.erase(it);
    }
    // The keys are compared as pointers and not followed, because a model that is no longer listed
    // may already be destroyed.
    for (auto it = FBusy.begin(); it != FBusy.end();) {
        const auto *metadata = it.key();
        const bool listed = metadata != Leaving
                            && FMetadataList->IndexOf(static_cast<const QObject *>(metadata)) >= 0;
        it = listed ? std::next(it) : FBusy.erase(it);
    }
}

// --- Busy marks ------------------------------------------------------------------------

void TTreeViewAdapterSQLiteMetadata::FireTextChange(QObject *item)
{
    // A listener's exception ends here, so that CheckBusy still reaches the remaining connections.
    try {
        DoTextChange(item);
    } catch (...) {
    }
}

// Every connection becomes busy through a hold, which starts the checks; they go on
// only while a connection stays busy (or the window is minimised and cannot tell), so
// an idle program is not woken for them.
void TTreeViewAdapterSQLiteMetadata::ArmBusyChecks()
{
    // The flag allows one repeating task at a time, however often a check asks for it. FAsync is
    // null once the destructor has let it go.
    if (FBusyChecksArmed || !FAsync)
        return;
    FBusyChecksArmed = true;
    FAsync->DoEvery(System::TThreadBoolMethod(this, &TTreeViewAdapterSQLiteMetadata::BusyTick),
                    BusyCheckIntervalMs, nullptr);
}

// The return value keeps the repetition going or ends it. The flag has to be cleared together with
// returning false, otherwise ArmBusyChecks would count on a task that no longer runs and could not
// start another.
bool TTreeViewAdapterSQLiteMetadata::BusyTick()
{
    CheckBusy();
    if (FAnyBusy || FIsMinimized())
        return true;
    FBusyChecksArmed = false;
    return false;
}

void TTreeViewAdapterSQLiteMetadata::CheckBusy()
{
    if (!FMetadataList)
        return;
    if (FIsMinimized()) {
        // Looked at once the window is back.
        ArmBusyChecks();
        return;
    }
    bool anyBusy = false;
    for (qsizetype i = 0; i < FMetadataList->Count(); ++i) {
        TDLSQLiteMetadata *metadata = FMetadataList->Items(i);
        const TDLSQLiteDatabase *database = metadata->Database();
        if (!database)
            continue;
        const bool busy = database->Busy();
        anyBusy = anyBusy || busy;
        // A connection seen for the first time has no entry and is reported even when idle; after
        // that only a change is. A stored true with an idle connection reports the item once, and
        // the icon is chosen anew.
        const auto it = FBusy.constFind(metadata);
        if (it != FBusy.constEnd() && *it == busy)
            continue;
        FBusy.insert(metadata, busy);
        FireTextChange(metadata);
    }
    FAnyBusy = anyBusy;
    if (anyBusy)
        ArmBusyChecks();
}

// The main thread is about to be blocked: the busy icon is painted now, since the
// next message loop turn comes only after the work.
void TTreeViewAdapterSQLiteMetadata::HoldBegins(TDLSQLiteDatabase *Database)
{
    if (!FMetadataList)
        return;
    for (qsizetype i = 0; i < FMetadataList->Count(); ++i) {
        TDLSQLiteMetadata *metadata = FMetadataList->Items(i);
        if (metadata->Database() != Database)
            continue;
        if (FBusy.value(metadata, false))
            return;
        // The later CheckBusy depends on this entry: it finds true stored and the connection idle,
        // sees the difference and has the busy icon replaced. With false left here it would see no
        // change, and the painted icon would stay.
        FBusy.insert(metadata, true);
        try {
            DoPaintNow(metadata);
        } catch (...) {
        }
        // The work runs on this thread, so the first turn of the loop comes after it: the
        // mark goes as soon as the work is done, not at the next periodic check.
        FAsync->DoLater(System::TThreadMethod(this, &TTreeViewAdapterSQLiteMetadata::CheckBusy),
                        System::toIfNotQueued, nullptr);
        return;
    }
}

// --- Counts ----------------------------------------------------------------------------

void TTreeViewAdapterSQLiteMetadata::RecordCount(QObject *, const QString &AliasName,
                                                 const QString &ObjectName, qint64 Count)
{
    // Stored before the text change is signalled, because ObjectText reads the count from here.
    FCounts.insert(CountKey(AliasName, ObjectName), Count);
    if (!FMetadataList)
        return;
    TDLSQLiteMetadata *metadata = FMetadataList->FindAlias(AliasName);
    if (!metadata)
        return;
    // The counter reports every object by the name the model gave it, so an exact match
    // finds it without the model's parsing search, which costs a requote per object
    // and would make a pass over thousands of tables quadratic.
    const auto exact = [&](System::TJorvObjectListBase *list) -> QObject * {
        for (qsizetype i = 0; i < list->Count(); ++i)
            if (static_cast<TMetadataBaseItem *>(list->At(i))->Name() == ObjectName)
                return list->At(i);
        return nullptr;
    };
    QObject *found = exact(metadata->Tables());
    if (!found)
        found = exact(metadata->Views());
    if (!found)
        found = exact(metadata->VirtualTables());
    if (!found) {
        // Reached only when no name matches character for character, so the costlier search is
        // paid for this one object alone.
        TMetadataBaseItem *object = nullptr;
        if (metadata->FindObject(ObjectName, object))
            found = object;
    }
    if (found)
        DoTextChange(found);
}

} // namespace Stelvane
