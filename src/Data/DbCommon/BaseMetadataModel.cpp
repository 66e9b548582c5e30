// The base schema model and the dependency order of schema items.

#include "Data/DbCommon/BaseMetadata.h"

#include "Data/QuoteTools.h"
#include "System/Platform/Exception.h"

#include <algorithm>

namespace Jorv::DbCommon {

using System::TJorvCollectionNotification;
using System::TJorvObjectListBase;

// --- Dependency order --------------------------------------------------------------

namespace {

// Letters a to z count as capitals, everything else by its code unit.
int baseMetadataCompareNames(const QString &a, const QString &b)
{
    // Folding to capitals decides where the characters between Z and a fall: "orders" sorts before
    // "order_id", because at index 5 S (83) is less than the underscore (95).
    const qsizetype count = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Equal up to the shorter length, so the shorter name comes first: "item" before "items".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

bool SortObjectListByDependencies(QList<QObject *> &items, const TObjectCompare &compare,
                                  const TObjectDependsOn &dependsOn)
{
    // Nothing to order is an order that settled.
    if (items.isEmpty())
        return true;
    // The sort is stable, so objects that compare equal keep their incoming order. This is only
    // the starting order; the passes below override it wherever a dependency demands.
    std::stable_sort(items.begin(), items.end(),
                     [&](const QObject *a, const QObject *b) { return compare(a, b) < 0; });
    // Mutual dependencies would swap places forever, so the passes are capped. With A and B
    // depending on each other the cap is 4: each pass swaps them, the fourth ends the loop, and
    // the result is false.
    const qsizetype cap = 2 * items.size();
    qsizetype passes = 0;
    bool moved = false;
    do {
        moved = false;
        const qsizetype count = items.size();
        for (qsizetype p = 0; p < count; ++p) {
            for (qsizetype q = p + 1; q < count; ++q) {
                if (dependsOn(items.at(p), items.at(q))) {
                    // Since q is greater than p, taking the dependency out leaves index p valid,
                    // and what stood at p moves to p + 1. The new object at p has not been checked
                    // against those already passed, so another pass must follow. If A depends on C
                    // and C on B, [A, B, C] becomes [C, A, B], then [B, C, A], and the third pass
                    // moves nothing.
                    QObject *dependency = items.takeAt(q);
                    items.insert(p, dependency);
                    moved = true;
                }
            }
        }
        ++passes;
    } while (moved && passes < cap);
    return passes < cap;
}

int CompareMetadataItems(const QObject *a, const QObject *b)
{
    const auto *itemA = qobject_cast<const TMetadataBaseItem *>(a);
    const auto *itemB = qobject_cast<const TMetadataBaseItem *>(b);
    // Only objects of exactly the same class compare by name; a class and its descendant compare
    // by rank. Two non-schema objects of one class both have empty names and so tie.
    if (a && b && a->metaObject() == b->metaObject()) {
        const QString nameA = itemA ? Data::DequoteIdentifier(itemA->Name()) : QString();
        const QString nameB = itemB ? Data::DequoteIdentifier(itemB->Name()) : QString();
        return baseMetadataCompareNames(nameA, nameB);
    }
    const int orderA = itemA ? itemA->SortOrder() : 0;
    const int orderB = itemB ? itemB->SortOrder() : 0;
    return orderA < orderB ? -1 : (orderA > orderB ? 1 : 0);
}

// Only direct references count; chains are resolved by the repeated passes of the sort. An object
// that is no schema item depends on nothing.
bool MetadataItemReferences(const QObject *item, const QObject *dependency)
{
    const auto *metadataItem = qobject_cast<const TMetadataBaseItem *>(item);
    return metadataItem && dependency && metadataItem->References()->IndexOf(dependency) >= 0;
}

// --- TBaseMetadata -----------------------------------------------------------------

TBaseMetadata::TBaseMetadata(QObject *owner)
    : QObject(owner)
{
    m_tables.AddObserver({this, &TBaseMetadata::OwnedListChanged});
    m_views.AddObserver({this, &TBaseMetadata::OwnedListChanged});
}

TBaseMetadata::~TBaseMetadata()
{
    // Members are destroyed in reverse order of declaration, so Tables outlives both derived
    // lists. The observers must be gone by then, or a late notification would make
    // OwnedListChanged touch destroyed lists.
    m_tables.RemoveObserver({this, &TBaseMetadata::OwnedListChanged});
    m_views.RemoveObserver({this, &TBaseMetadata::OwnedListChanged});
    // The derived lists point into Tables; they go first.
    m_userTables.Clear();
    m_systemTables.Clear();
}

// Counted afresh on each call, system tables included.
int TBaseMetadata::IndexCount() const
{
    int count = 0;
    for (qsizetype i = 0; i < m_tables.Count(); ++i)
        count += int(m_tables.Items(i)->Indexes()->Count());
    return count;
}

int TBaseMetadata::TriggerCount() const
{
    int count = 0;
    for (qsizetype i = 0; i < m_tables.Count(); ++i)
        count += int(m_tables.Items(i)->Triggers()->Count());
    return count;
}

bool TBaseMetadata::FindTable(const QString &tableName, TBaseTableInfo *&tableInfo) const
{
    // An unqualified name means the main schema on both sides: "orders" finds a table stored as
    // "orders" or "main.orders", but not "temp.orders".
    const QString wanted = Data::QualifyWithMainSchema(tableName);
    for (qsizetype i = 0; i < m_tables.Count(); ++i) {
        TBaseTableInfo *table = m_tables.Items(i);
        if (Data::SameQualifiedName(Data::QualifyWithMainSchema(table->TableName()), wanted,
                                    false)) {
            tableInfo = table;
            return true;
        }
    }
    // The output is written on failure too, so a pointer the caller held there before does not
    // survive.
    tableInfo = nullptr;
    return false;
}

bool TBaseMetadata::FindView(const QString &viewName, TBaseViewInfo *&viewInfo) const
{
    const QString wanted = Data::QualifyWithMainSchema(viewName);
    for (qsizetype i = 0; i < m_views.Count(); ++i) {
        TBaseViewInfo *view = m_views.Items(i);
        if (Data::SameQualifiedName(Data::QualifyWithMainSchema(view->ViewName()), wanted,
                                    false)) {
            viewInfo = view;
            return true;
        }
    }
    viewInfo = nullptr;
    return false;
}

// Removal notifies OwnedListChanged, which also takes the table out of UserTables or SystemTables,
// so no UpdateTableLists is needed afterwards.
qsizetype TBaseMetadata::RemoveTable(TBaseTableInfo *tableInfo)
{
    return m_tables.Remove(tableInfo);
}

// Must run after tables are added or their IsSystemTable flag changes, since OwnedListChanged
// handles only departures. The split reads the flag stored on each table, not the model's
// IsSystemTable lookup by name.
void TBaseMetadata::UpdateTableLists()
{
    m_userTables.BeginUpdate();
    m_systemTables.BeginUpdate();
    m_userTables.Clear();
    m_systemTables.Clear();
    for (qsizetype i = 0; i < m_tables.Count(); ++i) {
        TBaseTableInfo *table = m_tables.Items(i);
        if (table->IsSystemTable())
            m_systemTables.Add(table);
        else
            m_userTables.Add(table);
    }
    m_systemTables.EndUpdate();
    m_userTables.EndUpdate();
}

void TBaseMetadata::RefreshTables(QStringList &) {}

void TBaseMetadata::RefreshViews(QStringList &) {}

// Leaves the given list untouched, whereas the base GetTriggerNames empties it.
void TBaseMetadata::ReadTableNames(QStringList &, bool) {}

void TBaseMetadata::ReadViewNames(QStringList &) {}

TBaseTableInfo *TBaseMetadata::CreateTableInfo()
{
    return nullptr;
}

TBaseViewInfo *TBaseMetadata::CreateViewInfo()
{
    return nullptr;
}

QString TBaseMetadata::GetTableDDL(const QString &)
{
    return {};
}

QString TBaseMetadata::GetViewDDL(const QString &)
{
    return {};
}

QString TBaseMetadata::GetObjectDDL(const QString &, const QString &)
{
    return {};
}

QString TBaseMetadata::GetTriggerDDL(const QString &, const QString &, bool)
{
    return {};
}

void TBaseMetadata::GetTriggerNames(const QString &, QStringList &triggerNames)
{
    triggerNames.clear();
}

void TBaseMetadata::GetTemporaryTriggerNames(const QString &, QStringList &triggerNames)
{
    triggerNames.clear();
}

bool TBaseMetadata::IsSystemTable(const QString &)
{
    return false;
}

bool TBaseMetadata::IsTemporaryTable(const QString &)
{
    return false;
}

bool TBaseMetadata::IsTemporaryView(const QString &)
{
    return false;
}

TBaseFieldInfo *TBaseMetadata::CreateFieldInfo()
{
    return new TBaseFieldInfo;
}

// Views are refreshed last, when Tables and its split lists are already current. Collected errors
// do not stop the sequence, but an exception from one step skips the rest.
void TBaseMetadata::DoRefresh(QStringList &errors)
{
    RefreshTables(errors);
    UpdateTableLists();
    RefreshViews(errors);
}

// The derived lists are emptied first so that they never point at tables being freed. A caller
// that had set IncludeSystemTables must set it again afterwards.
void TBaseMetadata::Clear()
{
    m_userTables.Clear();
    m_systemTables.Clear();
    m_tables.Clear();
    m_views.Clear();
    m_ignoreRefreshErrors = true;
    m_includeSystemTables = false;
}

// The exception comes only after DoRefresh has finished, so whatever was loaded stays in the
// model. IgnoreRefreshErrors is not consulted here: any line in the list raises, even an empty
// one, because its line break makes the text non-empty.
void TBaseMetadata::Refresh()
{
    QStringList errors;
    DoRefresh(errors);
    QString text;
    for (const QString &error : errors)
        text += error + QStringLiteral("\r\n");
    if (!text.isEmpty()) {
        throw System::Exception(
            QStringLiteral("The following errors were encountered while refreshing schema: ")
            + QStringLiteral("\r\n\r\n") + text);
    }
}

bool TBaseMetadata::FindObject(const QString &objectName, TMetadataBaseItem *&object) const
{
    TBaseTableInfo *table = nullptr;
    if (FindTable(objectName, table)) {
        object = table;
        return true;
    }
    TBaseViewInfo *view = nullptr;
    const bool found = FindView(objectName, view);
    // FindView has set the view to null on failure, so the caller gets null when neither lookup
    // matches.
    object = view;
    return found;
}

void TBaseMetadata::OwnedListChanged(TJorvObjectListBase *list, QObject *item,
                                     TJorvCollectionNotification action)
{
    auto *cloneable = qobject_cast<TCloneableItem *>(item);
    if (!cloneable)
        return;
    // Owner follows membership of Tables and Views; other notifications leave it alone.
    if (action == System::vnAdded) {
        cloneable->SetOwner(this);
    } else if (action == System::vnRemoved || action == System::vnExtracted) {
        cloneable->SetOwner(nullptr);
        // The derived lists must not keep pointing at a table that leaves the model.
        if (list == &m_tables) {
            // UpdateTableLists puts a table in just one of the two lists, so one of these calls
            // normally finds nothing.
            m_userTables.TJorvObjectListBase::Remove(item);
            m_systemTables.TJorvObjectListBase::Remove(item);
        }
    }
}

} // namespace Jorv::DbCommon
