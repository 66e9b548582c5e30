/*
 * Holds an in-memory model of a database schema: tables and views at the top, columns, indexes and
 * triggers below them. Holders observe their owning lists to set and clear the Owner link of
 * items, and tables, views and indexes also announce the changed list as a property. A table hooks
 * the rename event of its columns, so that renaming or removing a column carries through to its
 * indexes. The metadata root refreshes tables, then the derived table lists, then views. The free
 * functions order objects by kind and name and move dependencies forward.
 */
#include "Data/DbCommon/BaseMetadata.h"

#include "Data/QuoteTools.h"
#include "System/Platform/Exception.h"

#include <algorithm>
#include <QCoreApplication>

namespace Jorv::DbCommon {

using System::TJorvCollectionNotification;
using System::TJorvObjectListBase;

namespace {

// Column names in the propagation are compared as plain text, with only A to Z folded,
// as SQLite folds identifiers; quotes are not removed.
bool baseMetadataSameText(const QString &a, const QString &b)
{
    // The folding swaps one code unit for one, so texts of different length can never be equal.
    // "Id" matches "ID", while "ä" and "Ä" stay different.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// The holder of an owning list keeps the Owner links of the list's items.
void baseMetadataFollowOwner(QObject *holder, QObject *item, TJorvCollectionNotification action)
{
    auto *cloneable = qobject_cast<TCloneableItem *>(item);
    if (!cloneable)
        return;
    if (action == System::vnAdded)
        cloneable->SetOwner(holder);
    else if (action == System::vnRemoved || action == System::vnExtracted)
        cloneable->SetOwner(nullptr);
}

bool baseMetadataItemAction(TJorvCollectionNotification action)
{
    return action != System::vnBeginUpdate && action != System::vnEndUpdate;
}

} // namespace

// --- TCloneableItem ----------------------------------------------------------------

TCloneableItem::TCloneableItem()
{
    Data::RegisterIdentifierType();
}

TCloneableItem::~TCloneableItem() = default;

// Sets a link only and leaves the QObject parent alone. The holder of a list calls this when an
// item enters or leaves; setting the same owner again announces nothing.
void TCloneableItem::SetOwner(QObject *owner)
{
    if (m_owner == owner)
        return;
    m_owner = owner;
    NotifyPropertyChanged(QStringLiteral("Owner"));
}

// Writes m_owner directly, so unlike SetOwner a copy announces no change of owner. A source of
// another class leaves the owner as it is.
void TCloneableItem::CopyProperties(const QObject *source)
{
    if (const auto *item = qobject_cast<const TCloneableItem *>(source))
        m_owner = item->m_owner;
}

// --- TMetadataBaseItem -------------------------------------------------------------

TMetadataBaseItem::TMetadataBaseItem()
{
    m_references.AddObserver({this, &TMetadataBaseItem::ReferencesChanged});
}

TMetadataBaseItem::~TMetadataBaseItem()
{
    m_references.RemoveObserver({this, &TMetadataBaseItem::ReferencesChanged});
}

void TMetadataBaseItem::SetReferences(const TJorvObjectListBase *list)
{
    // The same objects whatever the given list owns: references never own.
    m_references.BeginUpdate();
    m_references.Clear();
    if (list) {
        for (qsizetype i = 0; i < list->Count(); ++i)
            m_references.TJorvObjectListBase::Add(list->At(i));
    }
    m_references.EndUpdate();
}

// m_ddl is a snapshot of the last call: a later change to the item shows in it only after another
// RefreshDDL. BuildDDL supplies the text; the one here gives none.
void TMetadataBaseItem::RefreshDDL()
{
    m_ddl = BuildDDL();
}

QString TMetadataBaseItem::GetName() const
{
    return {};
}

// The rank that CompareMetadataItems uses between items of different classes: tables give 1, views
// 2, indexes 3 and triggers 4, so an item without a rank of its own comes before them.
int TMetadataBaseItem::GetSortOrder() const
{
    return 0;
}

QString TMetadataBaseItem::BuildDDL() const
{
    return {};
}

void TMetadataBaseItem::Clear()
{
    m_references.Clear();
}

void TMetadataBaseItem::ReferencesChanged(TJorvObjectListBase *, QObject *,
                                          TJorvCollectionNotification)
{
    // An observer that edits the references while it hears of them would otherwise be
    // told again inside its own call.
    if (m_announcingReferences)
        return;
    m_announcingReferences = true;
    try {
        NotifyPropertyChanged(QStringLiteral("References"));
    } catch (...) {
        // Without this reset a throwing observer would leave the flag set, and later changes to
        // the references would go unannounced.
        m_announcingReferences = false;
        throw;
    }
    m_announcingReferences = false;
}

// --- TBaseConstraintInfo -----------------------------------------------------------

void TBaseConstraintInfo::SetConstraintName(const Data::TIdentString &name)
{
    SetAndNotify(m_constraintName, name, QStringLiteral("ConstraintName"));
}

// --- TBaseFieldInfo ----------------------------------------------------------------

void TBaseFieldInfo::SetFieldName(const Data::TIdentString &name)
{
    if (m_fieldName == name)
        return;
    // The old name is kept for DoRename, because a listener has to find what still carries it. In
    // a table the event leads to FieldRenamed, so the index columns are changed before FieldName
    // is announced.
    const QString oldName = m_fieldName;
    m_fieldName = name;
    DoRename(oldName, name);
    NotifyPropertyChanged(QStringLiteral("FieldName"));
}

void TBaseFieldInfo::SetSQLType(const QString &value)
{
    SetAndNotify(m_sqlType, value, QStringLiteral("SQLType"));
}

void TBaseFieldInfo::SetSize(const QString &value)
{
    SetAndNotify(m_size, value, QStringLiteral("Size"));
}

void TBaseFieldInfo::SetPrecision(const QString &value)
{
    SetAndNotify(m_precision, value, QStringLiteral("Precision"));
}

void TBaseFieldInfo::SetScale(const QString &value)
{
    SetAndNotify(m_scale, value, QStringLiteral("Scale"));
}

void TBaseFieldInfo::SetDefaultValue(const QString &value)
{
    SetAndNotify(m_defaultValue, value, QStringLiteral("DefaultValue"));
}

void TBaseFieldInfo::SetNotNull(bool value)
{
    SetAndNotify(m_notNull, value, QStringLiteral("NotNull"));
}

QString TBaseFieldInfo::FullSQLType() const
{
    // A scale without a size is left out, and the precision takes no part. DECIMAL with size 10
    // and scale 2 gives "DECIMAL(10, 2)", with the size alone "DECIMAL(10)".
    if (m_size.isEmpty())
        return m_sqlType;
    QString result = m_sqlType + u'(' + m_size;
    if (!m_scale.isEmpty())
        result += QStringLiteral(", ") + m_scale;
    return result + u')';
}

void TBaseFieldInfo::DoRename(const QString &oldName, const QString &newName)
{
    m_onRename(this, oldName, newName);
}

// --- TBaseIndexFieldInfo -----------------------------------------------------------

void TBaseIndexFieldInfo::SetFieldName(const QString &name)
{
    SetAndNotify(m_fieldName, name, QStringLiteral("FieldName"));
}

void TBaseIndexFieldInfo::SetSortOrder(const QString &value)
{
    SetAndNotify(m_sortOrder, value, QStringLiteral("SortOrder"));
}

// --- TBaseIndexInfo ----------------------------------------------------------------

TBaseIndexInfo::TBaseIndexInfo()
{
    m_indexFields.AddObserver({this, &TBaseIndexInfo::IndexFieldsChanged});
}

TBaseIndexInfo::~TBaseIndexInfo()
{
    // Members are destroyed after this body, so without unhooking here a notification from the
    // dying list would reach an index already half gone.
    m_indexFields.RemoveObserver({this, &TBaseIndexInfo::IndexFieldsChanged});
}

void TBaseIndexInfo::SetIndexName(const Data::TIdentString &name)
{
    SetAndNotify(m_indexName, name, QStringLiteral("IndexName"));
}

void TBaseIndexInfo::SetIndexFields(const TBaseIndexFieldInfoList *list)
{
    if (list)
        m_indexFields.CopyFrom(*list);
    else
        m_indexFields.Clear();
}

void TBaseIndexInfo::SetOptions(System::TIndexOptions options)
{
    SetAndNotify(m_options, options, QStringLiteral("Options"));
}

QString TBaseIndexInfo::OptionsStr() const
{
    // The primary key flag wins when both are set, so an index with ixPrimary and ixUnique reads
    // PRIMARY KEY. With neither flag the text is empty.
    if (m_options.testFlag(System::ixPrimary))
        return QStringLiteral("PRIMARY KEY");
    if (m_options.testFlag(System::ixUnique))
        return QStringLiteral("UNIQUE");
    return {};
}

TBaseIndexFieldInfo *TBaseIndexInfo::CreateIndexFieldInfo() const
{
    return new TBaseIndexFieldInfo;
}

QString TBaseIndexInfo::GetIndexFieldsDisplay() const
{
    QStringList names;
    for (qsizetype i = 0; i < m_indexFields.Count(); ++i)
        names.append(Data::QuoteIdentifierIfNeeded(m_indexFields.Items(i)->FieldName()));
    return names.join(QStringLiteral(", "));
}

QString TBaseIndexInfo::GetName() const
{
    return m_indexName;
}

int TBaseIndexInfo::GetSortOrder() const
{
    return 3;
}

void TBaseIndexInfo::Clear()
{
    TMetadataBaseItem::Clear();
    m_indexFields.Clear();
    SetIndexName({});
    SetOptions({});
    m_sql.clear();
}

void TBaseIndexInfo::CopyProperties(const QObject *source)
{
    TMetadataBaseItem::CopyProperties(source);
    if (const auto *index = qobject_cast<const TBaseIndexInfo *>(source))
        SetOptions(index->Options());
}

void TBaseIndexInfo::IndexFieldsChanged(TJorvObjectListBase *, QObject *item,
                                        TJorvCollectionNotification action)
{
    baseMetadataFollowOwner(this, item, action);
    // The display text is built from the columns, so a change of the list changes both properties.
    // Both are announced for every action, the begin and end of a bulk update included.
    NotifyPropertyChanged(QStringLiteral("IndexFields"));
    NotifyPropertyChanged(QStringLiteral("IndexFieldsDisplay"));
}

// --- TBaseTriggerInfo --------------------------------------------------------------

void TBaseTriggerInfo::SetTriggerName(const Data::TIdentString &name)
{
    SetAndNotify(m_triggerName, name, QStringLiteral("TriggerName"));
}

void TBaseTriggerInfo::SetIsTemporary(bool value)
{
    SetAndNotify(m_isTemporary, value, QStringLiteral("IsTemporary"));
}

QString TBaseTriggerInfo::GetName() const
{
    return m_triggerName;
}

int TBaseTriggerInfo::GetSortOrder() const
{
    return 4;
}

void TBaseTriggerInfo::Clear()
{
    TMetadataBaseItem::Clear();
    m_sql.clear();
    SetTriggerName({});
    SetIsTemporary(false);
}

// --- TBaseViewInfo -----------------------------------------------------------------

TBaseViewInfo::TBaseViewInfo()
{
    m_fields.AddObserver({this, &TBaseViewInfo::FieldsChanged});
}

TBaseViewInfo::~TBaseViewInfo()
{
    m_fields.RemoveObserver({this, &TBaseViewInfo::FieldsChanged});
}

void TBaseViewInfo::SetViewName(const Data::TIdentString &name)
{
    SetAndNotify(m_viewName, name, QStringLiteral("ViewName"));
}

void TBaseViewInfo::SetIsTemporary(bool value)
{
    SetAndNotify(m_isTemporary, value, QStringLiteral("IsTemporary"));
}

void TBaseViewInfo::SetFields(const TBaseFieldInfoList *list)
{
    if (list)
        m_fields.CopyFrom(*list);
    else
        m_fields.Clear();
}

void TBaseViewInfo::GetFieldNames(QStringList &list) const
{
    list.clear();
    for (qsizetype i = 0; i < m_fields.Count(); ++i)
        list.append(m_fields.Items(i)->FieldName());
}

TBaseFieldInfo *TBaseViewInfo::CreateFieldInfo() const
{
    return new TBaseFieldInfo;
}

QString TBaseViewInfo::GetFullViewName() const
{
    return m_viewName;
}

QString TBaseViewInfo::GetNativeFullViewName() const
{
    return m_viewName;
}

QString TBaseViewInfo::GetName() const
{
    return m_viewName;
}

int TBaseViewInfo::GetSortOrder() const
{
    return 2;
}

void TBaseViewInfo::Clear()
{
    TMetadataBaseItem::Clear();
    m_sql.clear();
    SetViewName({});
    m_fields.Clear();
    SetIsTemporary(false);
}

void TBaseViewInfo::FieldsChanged(TJorvObjectListBase *, QObject *item,
                                  TJorvCollectionNotification action)
{
    baseMetadataFollowOwner(this, item, action);
    NotifyPropertyChanged(QStringLiteral("Fields"));
}

// --- TBaseTableInfo ----------------------------------------------------------------

TBaseTableInfo::TBaseTableInfo()
{
    m_fields.AddObserver({this, &TBaseTableInfo::FieldsChanged});
    m_indexes.AddObserver({this, &TBaseTableInfo::IndexesChanged});
    m_triggers.AddObserver({this, &TBaseTableInfo::TriggersChanged});
}

TBaseTableInfo::~TBaseTableInfo()
{
    // Freeing the columns must not edit the indexes on the way out.
    m_fields.RemoveObserver({this, &TBaseTableInfo::FieldsChanged});
    m_indexes.RemoveObserver({this, &TBaseTableInfo::IndexesChanged});
    m_triggers.RemoveObserver({this, &TBaseTableInfo::TriggersChanged});
}

// When both are replaced, set the fields before the indexes: a column that leaves m_fields on the
// way also takes its entries out of the indexes through FieldDeleted.
void TBaseTableInfo::SetFields(const TBaseFieldInfoList *list)
{
    if (list)
        m_fields.CopyFrom(*list);
    else
        m_fields.Clear();
}

void TBaseTableInfo::SetIndexes(const TBaseIndexInfoList *list)
{
    if (list)
        m_indexes.CopyFrom(*list);
    else
        m_indexes.Clear();
}

void TBaseTableInfo::SetTriggers(const TBaseTriggerInfoList *list)
{
    if (list)
        m_triggers.CopyFrom(*list);
    else
        m_triggers.Clear();
}

void TBaseTableInfo::SetTableName(const Data::TIdentString &name)
{
    SetAndNotify(m_tableName, name, QStringLiteral("TableName"));
}

void TBaseTableInfo::SetIsTemporary(bool value)
{
    SetAndNotify(m_isTemporary, value, QStringLiteral("IsTemporary"));
}

// Gives the first column that matches as an identifier, or null when there is none. The rename and
// delete steps below compare plain text instead, so a name found here need not match an index
// column there.
TBaseFieldInfo *TBaseTableInfo::FieldByName(const QString &fieldName) const
{
    for (qsizetype i = 0; i < m_fields.Count(); ++i) {
        TBaseFieldInfo *field = m_fields.Items(i);
        if (Data::SameIdentifier(field->FieldName(), fieldName))
            return field;
    }
    return nullptr;
}

void TBaseTableInfo::GetFieldNames(QStringList &list) const
{
    list.clear();
    for (qsizetype i = 0; i < m_fields.Count(); ++i)
        list.append(m_fields.Items(i)->FieldName());
}

void TBaseTableInfo::DoFieldRename(const QString &oldName, const QString &newName)
{
    m_onFieldRename(this, oldName, newName);
}

void TBaseTableInfo::DoFieldDelete(const QString &fieldName)
{
    m_onFieldDelete(this, fieldName);
}

// Reached from SetFieldName through the OnRename hook that FieldsChanged sets. Renaming the column
// id to code also turns an index column stored as ID into code.
void TBaseTableInfo::FieldRenamed(QObject *, const QString &oldName, const QString &newName)
{
    // The table's own event goes out first, so its handlers still see the indexes with the old
    // name.
    DoFieldRename(oldName, newName);
    for (qsizetype i = 0; i < m_indexes.Count(); ++i) {
        const TBaseIndexFieldInfoList *columns = m_indexes.Items(i)->IndexFields();
        for (qsizetype j = 0; j < columns->Count(); ++j) {
            TBaseIndexFieldInfo *column = columns->Items(j);
            if (baseMetadataSameText(column->FieldName(), oldName))
                column->SetFieldName(newName);
        }
    }
}

void TBaseTableInfo::FieldDeleted(const QString &fieldName)
{
    DoFieldDelete(fieldName);
    // Both loops run backwards, because a deletion moves the later entries down by one and a
    // forward loop would skip an entry. An index on a and b keeps b when a goes; when b goes too,
    // the index is deleted whole.
    for (qsizetype i = m_indexes.Count() - 1; i >= 0; --i) {
        TBaseIndexFieldInfoList *columns = m_indexes.Items(i)->IndexFields();
        for (qsizetype j = columns->Count() - 1; j >= 0; --j) {
            if (baseMetadataSameText(columns->Items(j)->FieldName(), fieldName))
                columns->Delete(j);
        }
        // An index without columns cannot be written, whatever emptied it.
        if (columns->IsEmpty())
            m_indexes.Delete(i);
    }
}

TBaseFieldInfo *TBaseTableInfo::CreateFieldInfo() const
{
    return new TBaseFieldInfo;
}

TBaseTriggerInfo *TBaseTableInfo::CreateTriggerInfo() const
{
    return new TBaseTriggerInfo;
}

QString TBaseTableInfo::GetFullTableName() const
{
    return m_tableName;
}

QString TBaseTableInfo::GetNativeFullTableName() const
{
    return m_tableName;
}

QString TBaseTableInfo::GetName() const
{
    return m_tableName;
}

int TBaseTableInfo::GetSortOrder() const
{
    return 1;
}

void TBaseTableInfo::Clear()
{
    TMetadataBaseItem::Clear();
    SetTableName({});
    m_fields.Clear();
    m_indexes.Clear();
    m_triggers.Clear();
    // Written directly: a metadata root that lists this table moves it between its user and system
    // lists only at the next UpdateTableLists.
    m_isSystemTable = false;
    SetIsTemporary(false);
}

void TBaseTableInfo::FieldsChanged(TJorvObjectListBase *, QObject *item,
                                   TJorvCollectionNotification action)
{
    if (auto *field = qobject_cast<TBaseFieldInfo *>(item)) {
        if (action == System::vnAdded) {
            field->SetOwner(this);
            field->SetOnRename({this, &TBaseTableInfo::FieldRenamed});
        } else if (action == System::vnRemoved || action == System::vnExtracted) {
            field->SetOwner(nullptr);
            // Unhooked before the clean-up, so that a column outside the table can no longer
            // rename index columns. Its name is read on the next line, so a removed item must
            // still exist while this notification runs.
            field->SetOnRename({});
            FieldDeleted(field->FieldName());
        }
    }
    NotifyPropertyChanged(QStringLiteral("Fields"));
}

void TBaseTableInfo::IndexesChanged(TJorvObjectListBase *, QObject *item,
                                    TJorvCollectionNotification action)
{
    baseMetadataFollowOwner(this, item, action);
    // Unlike Fields, this property is not announced for the begin and end of a bulk update.
    if (baseMetadataItemAction(action))
        NotifyPropertyChanged(QStringLiteral("Indexes"));
}

void TBaseTableInfo::TriggersChanged(TJorvObjectListBase *, QObject *item,
                                     TJorvCollectionNotification action)
{
    baseMetadataFollowOwner(this, item, action);
    if (baseMetadataItemAction(action))
        NotifyPropertyChanged(QStringLiteral("Triggers"));
}

// --- Dependency order --------------------------------------------------------------

namespace {

// Letters a to z count as capitals, everything else by its code unit.
int baseMetadataCompareNames(const QString &a, const QString &b)
{
    // The common length is compared first; if it is equal, the shorter name comes first, as item
    // before items. Because letters count as capitals, the underscore (95) sorts after Z (90), so
    // ab comes before a_.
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
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

// Sorts by compare, then moves each dependency in front of the item that needs it, pass after
// pass, until a pass moves nothing. The result is false when the cap of passes was reached, as
// happens with a cycle; the items are then still all there, in the order of the last pass.
bool SortObjectListByDependencies(QList<QObject *> &items, const TObjectCompare &compare,
                                  const TObjectDependsOn &dependsOn)
{
    // Nothing to order is an order that settled.
    if (items.isEmpty())
        return true;
    std::stable_sort(items.begin(), items.end(),
                     [&](const QObject *a, const QObject *b) { return compare(a, b) < 0; });
    // Two objects that depend on each other swap on every pass; for them the cap is 4 passes, and
    // the result is false. A view standing before the table it needs settles in 2: one pass moves
    // the table, the next finds nothing to do.
    const qsizetype cap = 2 * items.size();
    qsizetype passes = 0;
    bool moved = false;
    do {
        moved = false;
        const qsizetype count = items.size();
        for (qsizetype p = 0; p < count; ++p) {
            for (qsizetype q = p + 1; q < count; ++q) {
                // After a move the dependency stands at p, so the rest of the inner loop tests
                // what the dependency itself needs and pulls that forward as well. With A needing
                // B and B needing C, the order A, B, C becomes B, A, C and then C, B, A within one
                // pass.
                if (dependsOn(items.at(p), items.at(q))) {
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
    // The class must be exactly the same: a subclass and its base count as different kinds and are
    // ranked by SortOrder.
    if (a && b && a->metaObject() == b->metaObject()) {
        // Quotes are taken off first, so that a quoted name sorts among the plain ones and not
        // ahead of them by its quote character.
        const QString nameA = itemA ? Data::DequoteIdentifier(itemA->Name()) : QString();
        const QString nameB = itemB ? Data::DequoteIdentifier(itemB->Name()) : QString();
        return baseMetadataCompareNames(nameA, nameB);
    }
    const int orderA = itemA ? itemA->SortOrder() : 0;
    const int orderB = itemB ? itemB->SortOrder() : 0;
    return orderA < orderB ? -1 : (orderA > orderB ? 1 : 0);
}

// Only the References list is asked, so it must be filled before sorting. Null on either side, or
// an item outside the metadata classes, counts as no dependency.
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
    m_tables.RemoveObserver({this, &TBaseMetadata::OwnedListChanged});
    m_views.RemoveObserver({this, &TBaseMetadata::OwnedListChanged});
    // The derived lists point into Tables; they go first.
    m_userTables.Clear();
    m_systemTables.Clear();
}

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
    // The wanted name and the stored one pass through the same function, so they are compared in
    // one form. The first match wins, and tableInfo is written in both outcomes: the table, or
    // null when nothing matches.
    const QString wanted = Data::QualifyWithMainSchema(tableName);
    for (qsizetype i = 0; i < m_tables.Count(); ++i) {
        TBaseTableInfo *table = m_tables.Items(i);
        if (Data::SameQualifiedName(Data::QualifyWithMainSchema(table->TableName()), wanted,
                                    false)) {
            tableInfo = table;
            return true;
        }
    }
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

qsizetype TBaseMetadata::RemoveTable(TBaseTableInfo *tableInfo)
{
    return m_tables.Remove(tableInfo);
}

// Rebuilds both lists from m_tables by each table's system flag. Call it after tables were added
// or flags changed: OwnedListChanged takes leaving tables out but puts no new ones in.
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

void TBaseMetadata::ReadTableNames(QStringList &, bool) {}

void TBaseMetadata::ReadViewNames(QStringList &) {}

// Null here, unlike CreateFieldInfo below, so a caller that may hold the plain base must check the
// result.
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

void TBaseMetadata::DoRefresh(QStringList &errors)
{
    RefreshTables(errors);
    // Has to come after RefreshTables, whose tables it divides; RefreshViews then runs with the
    // table lists already in place.
    UpdateTableLists();
    RefreshViews(errors);
}

void TBaseMetadata::Clear()
{
    // The derived lists go before m_tables, so that they do not hold pointers to tables already
    // gone.
    m_userTables.Clear();
    m_systemTables.Clear();
    m_tables.Clear();
    m_views.Clear();
    // Both options are reset together with the content; a caller that wants other values has to
    // set them again after Clear.
    m_ignoreRefreshErrors = true;
    m_includeSystemTables = false;
}

void TBaseMetadata::Refresh()
{
    QStringList errors;
    DoRefresh(errors);
    QString text;
    for (const QString &error : errors)
        text += error + QStringLiteral("\r\n");
    if (!text.isEmpty()) {
        // Thrown only after all steps of the refresh have run, so the model keeps what they could
        // read.
        throw System::Exception(
            QCoreApplication::translate("Stelvane", "The following errors were encountered while refreshing schema: ")
            + QStringLiteral("\r\n\r\n") + text);
    }
}

bool TBaseMetadata::FindObject(const QString &objectName, TMetadataBaseItem *&object) const
{
    TBaseTableInfo *table = nullptr;
    // Tables are asked first, so a table wins over a view of the same name. When neither is found,
    // FindView has set view to null and object becomes null too.
    if (FindTable(objectName, table)) {
        object = table;
        return true;
    }
    TBaseViewInfo *view = nullptr;
    const bool found = FindView(objectName, view);
    object = view;
    return found;
}

void TBaseMetadata::OwnedListChanged(TJorvObjectListBase *list, QObject *item,
                                     TJorvCollectionNotification action)
{
    auto *cloneable = qobject_cast<TCloneableItem *>(item);
    if (!cloneable)
        return;
    if (action == System::vnAdded) {
        cloneable->SetOwner(this);
    } else if (action == System::vnRemoved || action == System::vnExtracted) {
        cloneable->SetOwner(nullptr);
        // The derived lists must not keep pointing at a table that leaves the model.
        if (list == &m_tables) {
            // The item comes as a plain QObject, so the base list's Remove is named. Both lists
            // are tried, because the system flag may have changed since the last UpdateTableLists.
            m_userTables.TJorvObjectListBase::Remove(item);
            m_systemTables.TJorvObjectListBase::Remove(item);
        }
    }
}

} // namespace Jorv::DbCommon
