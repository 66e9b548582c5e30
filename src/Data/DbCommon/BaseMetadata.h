#pragma once

#include "Data/Identifier.h"
#include "System/Cloneable.h"
#include "System/Collections.h"
#include "System/NotifyProperty.h"
#include "System/Platform/IndexDefs.h"
#include "System/Platform/Method.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace Jorv::DbCommon {

// The schema items of one database, whatever its engine: tables with their columns,
// indexes and triggers, and views. Designers never edit the live model; they clone an
// item, edit the clone and compare it with its source property by property, so every
// published property (Q_PROPERTY with READ and WRITE) is part of what a clone carries
// and of what a comparison looks at. State that is recomputed or belongs to the live
// model (stored SQL, DDL, references, events) is public and travels with neither.

// Sender, old name, new name.
using TRenameEvent = System::TMethod<QObject *, const QString &, const QString &>;
// Sender, the name of the column that went.
using TDeleteEvent = System::TMethod<QObject *, const QString &>;

class TCloneableItem;
class TBaseFieldInfo;
class TBaseIndexFieldInfo;
class TBaseIndexInfo;
class TBaseTriggerInfo;
class TBaseTableInfo;
class TBaseViewInfo;

class TCloneableItemList : public System::TJorvObjectList<TCloneableItem>
{
    Q_OBJECT

public:
    Q_INVOKABLE TCloneableItemList() = default;
    explicit TCloneableItemList(bool ownsObjects)
        : System::TJorvObjectList<TCloneableItem>(ownsObjects)
    {}
};

class TBaseFieldInfoList : public System::TJorvObjectList<TBaseFieldInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TBaseFieldInfoList() = default;
    explicit TBaseFieldInfoList(bool ownsObjects)
        : System::TJorvObjectList<TBaseFieldInfo>(ownsObjects)
    {}
};

class TBaseIndexFieldInfoList : public System::TJorvObjectList<TBaseIndexFieldInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TBaseIndexFieldInfoList() = default;
    explicit TBaseIndexFieldInfoList(bool ownsObjects)
        : System::TJorvObjectList<TBaseIndexFieldInfo>(ownsObjects)
    {}
};

class TBaseIndexInfoList : public System::TJorvObjectList<TBaseIndexInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TBaseIndexInfoList() = default;
    explicit TBaseIndexInfoList(bool ownsObjects)
        : System::TJorvObjectList<TBaseIndexInfo>(ownsObjects)
    {}
};

class TBaseTriggerInfoList : public System::TJorvObjectList<TBaseTriggerInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TBaseTriggerInfoList() = default;
    explicit TBaseTriggerInfoList(bool ownsObjects)
        : System::TJorvObjectList<TBaseTriggerInfo>(ownsObjects)
    {}
};

class TBaseTableInfoList : public System::TJorvObjectList<TBaseTableInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TBaseTableInfoList() = default;
    explicit TBaseTableInfoList(bool ownsObjects)
        : System::TJorvObjectList<TBaseTableInfo>(ownsObjects)
    {}
};

// The system tables of a model; a class of its own so that the schema tree can tell
// the node that shows them from the node of all tables.
class TSystemTableInfoList : public TBaseTableInfoList
{
    Q_OBJECT

public:
    Q_INVOKABLE TSystemTableInfoList() = default;
    explicit TSystemTableInfoList(bool ownsObjects)
        : TBaseTableInfoList(ownsObjects)
    {}
};

class TBaseViewInfoList : public System::TJorvObjectList<TBaseViewInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TBaseViewInfoList() = default;
    explicit TBaseViewInfoList(bool ownsObjects)
        : System::TJorvObjectList<TBaseViewInfo>(ownsObjects)
    {}
};

// --- Items -------------------------------------------------------------------------

// The base of every schema item: the link to the object that holds it, change
// notification, and the last step of cloning.
class TCloneableItem : public System::TNotifyPropertyChanged, public System::ICopyProperties
{
    Q_OBJECT

public:
    Q_INVOKABLE TCloneableItem();
    ~TCloneableItem() override;

    bool AutoRemoveDestroyedObservers() const override { return false; }

    // The table, index, view, column, constraint or model whose list holds the item;
    // kept by the holders' lists. Not owned.
    QObject *Owner() const { return m_owner; }
    void SetOwner(QObject *owner);

    // Takes over Owner of a source item, without notifying.
    void CopyProperties(const QObject *source) override;

protected:
    // Sets a field and announces the property when the value differs.
    template <class T>
    bool SetAndNotify(T &field, const T &value, const QString &propertyName)
    {
        if (field == value)
            return false;
        field = value;
        NotifyPropertyChanged(propertyName);
        return true;
    }

private:
    QObject *m_owner = nullptr; // Not owned.
};

// A named schema object.
class TMetadataBaseItem : public TCloneableItem
{
    Q_OBJECT

public:
    Q_INVOKABLE TMetadataBaseItem();
    ~TMetadataBaseItem() override;

    bool AutoRemoveDestroyedObservers() const override { return true; }

    QString Name() const { return GetName(); }
    // The kind's rank in DDL order: tables 1, views 2, indexes 3, triggers 4.
    int SortOrder() const { return GetSortOrder(); }

    // The objects this one depends on. Not owning; setting it takes the given list's
    // items (the same objects).
    TCloneableItemList *References() const { return &m_references; }
    void SetReferences(const System::TJorvObjectListBase *list);

    // The DDL as last built by RefreshDDL.
    const QString &DDL() const { return m_ddl; }
    void RefreshDDL();

    virtual QString GetName() const;
    virtual int GetSortOrder() const;
    virtual QString BuildDDL() const;
    virtual void Clear();

private:
    void ReferencesChanged(System::TJorvObjectListBase *list, QObject *item,
                           System::TJorvCollectionNotification action);

    mutable TCloneableItemList m_references{false};
    QString m_ddl;
    bool m_announcingReferences = false;
};

class TBaseConstraintInfo : public TCloneableItem
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Data::TIdentString ConstraintName READ ConstraintName WRITE SetConstraintName)

public:
    Q_INVOKABLE TBaseConstraintInfo() = default;

    // The name after CONSTRAINT; empty for an unnamed constraint.
    const Data::TIdentString &ConstraintName() const { return m_constraintName; }
    void SetConstraintName(const Data::TIdentString &name);

private:
    Data::TIdentString m_constraintName;
};

// One column of a table or view.
class TBaseFieldInfo : public TCloneableItem
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Data::TIdentString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(QString SQLType READ SQLType WRITE SetSQLType)
    Q_PROPERTY(QString Size READ Size WRITE SetSize)
    Q_PROPERTY(QString Precision READ Precision WRITE SetPrecision)
    Q_PROPERTY(QString Scale READ Scale WRITE SetScale)
    Q_PROPERTY(bool PKDisplay READ PKDisplay WRITE SetPKDisplay)
    Q_PROPERTY(QString DefaultValue READ DefaultValue WRITE SetDefaultValue)
    Q_PROPERTY(bool NotNull READ NotNull WRITE SetNotNull)

public:
    Q_INVOKABLE TBaseFieldInfo() = default;

    const Data::TIdentString &FieldName() const { return m_fieldName; }
    // A different name is stored, then DoRename runs, then "FieldName" is announced.
    void SetFieldName(const Data::TIdentString &name);
    // The declared type words, as "VARCHAR".
    const QString &SQLType() const { return m_sqlType; }
    void SetSQLType(const QString &value);
    // The first number in the type's parentheses.
    const QString &Size() const { return m_size; }
    void SetSize(const QString &value);
    // Kept, but not part of FullSQLType.
    const QString &Precision() const { return m_precision; }
    void SetPrecision(const QString &value);
    // The second number in the type's parentheses.
    const QString &Scale() const { return m_scale; }
    void SetScale(const QString &value);
    // Whether the column belongs to the primary key, for display; never announced.
    bool PKDisplay() const { return m_pkDisplay; }
    void SetPKDisplay(bool value) { m_pkDisplay = value; }
    const QString &DefaultValue() const { return m_defaultValue; }
    void SetDefaultValue(const QString &value);
    bool NotNull() const { return m_notNull; }
    void SetNotNull(bool value);

    // SQLType, then "(Size)" or "(Size, Scale)" when there is a size.
    QString FullSQLType() const;

    // Raised when FieldName changes; the owning table binds it.
    TRenameEvent OnRename() const { return m_onRename; }
    void SetOnRename(const TRenameEvent &event) { m_onRename = event; }

    virtual void DoRename(const QString &oldName, const QString &newName);

private:
    Data::TIdentString m_fieldName;
    QString m_sqlType;
    QString m_size;
    QString m_precision;
    QString m_scale;
    bool m_pkDisplay = false;
    QString m_defaultValue;
    bool m_notNull = false;
    TRenameEvent m_onRename;
};

// One column of an index.
class TBaseIndexFieldInfo : public TCloneableItem
{
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(QString SortOrder READ SortOrder WRITE SetSortOrder)

public:
    Q_INVOKABLE TBaseIndexFieldInfo() = default;

    const QString &FieldName() const { return m_fieldName; }
    virtual void SetFieldName(const QString &name);
    // "ASC", "DESC" or empty.
    const QString &SortOrder() const { return m_sortOrder; }
    void SetSortOrder(const QString &value);

private:
    QString m_fieldName;
    QString m_sortOrder;
};

class TBaseIndexInfo : public TMetadataBaseItem
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Data::TIdentString IndexName READ IndexName WRITE SetIndexName)
    Q_PROPERTY(Jorv::DbCommon::TBaseIndexFieldInfoList *IndexFields READ IndexFields WRITE SetIndexFields)
    Q_PROPERTY(QString IndexFieldsDisplay READ IndexFieldsDisplay)

public:
    Q_INVOKABLE TBaseIndexInfo();
    ~TBaseIndexInfo() override;

    const Data::TIdentString &IndexName() const { return m_indexName; }
    void SetIndexName(const Data::TIdentString &name);
    // Owned; setting it replaces the columns with clones of the given list's.
    TBaseIndexFieldInfoList *IndexFields() const { return &m_indexFields; }
    void SetIndexFields(const TBaseIndexFieldInfoList *list);
    // The column names, quoted where needed, joined by ", ".
    QString IndexFieldsDisplay() const { return GetIndexFieldsDisplay(); }

    // The stored CREATE INDEX text.
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql) { m_sql = sql; }
    // The model uses ixPrimary and ixUnique; a change announces "Options".
    System::TIndexOptions Options() const { return m_options; }
    void SetOptions(System::TIndexOptions options);
    // "PRIMARY KEY", "UNIQUE" or empty.
    QString OptionsStr() const;

    // A new, unowned index column of the class this index uses.
    virtual TBaseIndexFieldInfo *CreateIndexFieldInfo() const;
    virtual QString GetIndexFieldsDisplay() const;

    QString GetName() const override;
    int GetSortOrder() const override;
    void Clear() override;
    // Owner and Options.
    void CopyProperties(const QObject *source) override;

private:
    void IndexFieldsChanged(System::TJorvObjectListBase *list, QObject *item,
                            System::TJorvCollectionNotification action);

    Data::TIdentString m_indexName;
    mutable TBaseIndexFieldInfoList m_indexFields;
    QString m_sql;
    System::TIndexOptions m_options;
};

class TBaseTriggerInfo : public TMetadataBaseItem
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Data::TIdentString TriggerName READ TriggerName WRITE SetTriggerName)
    Q_PROPERTY(bool IsTemporary READ IsTemporary WRITE SetIsTemporary)

public:
    Q_INVOKABLE TBaseTriggerInfo() = default;

    const Data::TIdentString &TriggerName() const { return m_triggerName; }
    void SetTriggerName(const Data::TIdentString &name);
    bool IsTemporary() const { return m_isTemporary; }
    void SetIsTemporary(bool value);
    // The stored CREATE TRIGGER text.
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql) { m_sql = sql; }

    QString GetName() const override;
    int GetSortOrder() const override;
    void Clear() override;

private:
    Data::TIdentString m_triggerName;
    bool m_isTemporary = false;
    QString m_sql;
};

class TBaseViewInfo : public TMetadataBaseItem
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Data::TIdentString ViewName READ ViewName WRITE SetViewName)
    Q_PROPERTY(bool IsTemporary READ IsTemporary WRITE SetIsTemporary)

public:
    Q_INVOKABLE TBaseViewInfo();
    ~TBaseViewInfo() override;

    // Stored as a table's name is: quoted where needed, qualified outside "main".
    const Data::TIdentString &ViewName() const { return m_viewName; }
    void SetViewName(const Data::TIdentString &name);
    bool IsTemporary() const { return m_isTemporary; }
    void SetIsTemporary(bool value);
    // The stored CREATE VIEW text.
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql) { m_sql = sql; }
    // The result columns. Owned; setting it replaces them with clones of the given
    // list's. Descendants that publish it make it part of clones and comparisons.
    TBaseFieldInfoList *Fields() const { return &m_fields; }
    void SetFields(const TBaseFieldInfoList *list);
    QString FullViewName() const { return GetFullViewName(); }
    QString NativeFullViewName() const { return GetNativeFullViewName(); }

    // Clears the list, then adds every column's name in order.
    void GetFieldNames(QStringList &list) const;

    // A new, unowned column of the class this view uses.
    virtual TBaseFieldInfo *CreateFieldInfo() const;
    virtual QString GetFullViewName() const;
    virtual QString GetNativeFullViewName() const;

    QString GetName() const override;
    int GetSortOrder() const override;
    void Clear() override;

private:
    void FieldsChanged(System::TJorvObjectListBase *list, QObject *item,
                       System::TJorvCollectionNotification action);

    Data::TIdentString m_viewName;
    bool m_isTemporary = false;
    QString m_sql;
    mutable TBaseFieldInfoList m_fields;
};

// A table. Renaming one of its columns renames the index columns that named it;
// removing a column from Fields removes those index columns, and an index left
// without columns goes with them.
class TBaseTableInfo : public TMetadataBaseItem
{
    Q_OBJECT
    Q_PROPERTY(Jorv::DbCommon::TBaseFieldInfoList *Fields READ Fields WRITE SetFields)
    Q_PROPERTY(Jorv::DbCommon::TBaseIndexInfoList *Indexes READ Indexes WRITE SetIndexes)
    Q_PROPERTY(Jorv::Data::TIdentString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(Jorv::DbCommon::TBaseTriggerInfoList *Triggers READ Triggers WRITE SetTriggers)
    Q_PROPERTY(bool IsTemporary READ IsTemporary WRITE SetIsTemporary)

public:
    TBaseTableInfo();
    ~TBaseTableInfo() override;

    // The owned lists; setting one replaces its items with clones of the given list's.
    TBaseFieldInfoList *Fields() const { return &m_fields; }
    void SetFields(const TBaseFieldInfoList *list);
    TBaseIndexInfoList *Indexes() const { return &m_indexes; }
    void SetIndexes(const TBaseIndexInfoList *list);
    TBaseTriggerInfoList *Triggers() const { return &m_triggers; }
    void SetTriggers(const TBaseTriggerInfoList *list);
    // Quoted where needed; a table outside "main" carries its schema and a dot.
    const Data::TIdentString &TableName() const { return m_tableName; }
    void SetTableName(const Data::TIdentString &name);
    bool IsTemporary() const { return m_isTemporary; }
    void SetIsTemporary(bool value);

    QString FullTableName() const { return GetFullTableName(); }
    QString NativeFullTableName() const { return GetNativeFullTableName(); }
    // The stored CREATE TABLE text.
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql) { m_sql = sql; }
    // An internal table of the database engine.
    bool IsSystemTable() const { return m_isSystemTable; }
    void SetIsSystemTable(bool value) { m_isSystemTable = value; }

    // Raised after a column got a new name.
    TRenameEvent OnFieldRename() const { return m_onFieldRename; }
    void SetOnFieldRename(const TRenameEvent &event) { m_onFieldRename = event; }
    // Raised when a column leaves the table.
    TDeleteEvent OnFieldDelete() const { return m_onFieldDelete; }
    void SetOnFieldDelete(const TDeleteEvent &event) { m_onFieldDelete = event; }

    // The first column of that name, letter case and quoting ignored; null when none.
    TBaseFieldInfo *FieldByName(const QString &fieldName) const;
    // Clears the list, then adds every column's name in order.
    void GetFieldNames(QStringList &list) const;

    virtual void DoFieldRename(const QString &oldName, const QString &newName);
    virtual void DoFieldDelete(const QString &fieldName);
    // Bound as OnRename of every column in Fields.
    virtual void FieldRenamed(QObject *sender, const QString &oldName, const QString &newName);
    // Runs while the column is still in Fields, just before it leaves.
    virtual void FieldDeleted(const QString &fieldName);
    // Factories: new, unowned items of the classes the concrete model uses.
    virtual TBaseIndexInfo *CreateIndexInfo() const = 0;
    virtual TBaseFieldInfo *CreateFieldInfo() const;
    virtual TBaseTriggerInfo *CreateTriggerInfo() const;
    virtual QString GetFullTableName() const;
    virtual QString GetNativeFullTableName() const;

    QString GetName() const override;
    int GetSortOrder() const override;
    // Keeps SQL.
    void Clear() override;

private:
    void FieldsChanged(System::TJorvObjectListBase *list, QObject *item,
                       System::TJorvCollectionNotification action);
    void IndexesChanged(System::TJorvObjectListBase *list, QObject *item,
                        System::TJorvCollectionNotification action);
    void TriggersChanged(System::TJorvObjectListBase *list, QObject *item,
                         System::TJorvCollectionNotification action);

    mutable TBaseFieldInfoList m_fields;
    mutable TBaseIndexInfoList m_indexes;
    mutable TBaseTriggerInfoList m_triggers;
    Data::TIdentString m_tableName;
    bool m_isTemporary = false;
    QString m_sql;
    bool m_isSystemTable = false;
    TRenameEvent m_onFieldRename;
    TDeleteEvent m_onFieldDelete;
};

// --- Dependency order --------------------------------------------------------------

// Negative, 0 or positive as the first object sorts before, with or after the second.
using TObjectCompare = std::function<int(const QObject *, const QObject *)>;
// Whether the first object depends on the second.
using TObjectDependsOn = std::function<bool(const QObject *, const QObject *)>;

// Sorts with the comparer, then moves every object behind the objects it depends on.
// False when the order did not settle within 2 × Count passes (circular
// dependencies); the items then keep the order of the last pass.
bool SortObjectListByDependencies(QList<QObject *> &items, const TObjectCompare &compare,
                                  const TObjectDependsOn &dependsOn);

// The same over a list, whose items are rearranged in place.
template <class T>
bool SortObjectListByDependencies(System::TJorvObjectList<T> &list, const TObjectCompare &compare,
                                  const TObjectDependsOn &dependsOn)
{
    QList<QObject *> items;
    for (qsizetype i = 0; i < list.Count(); ++i)
        items.append(list.At(i));
    const bool settled = SortObjectListByDependencies(items, compare, dependsOn);
    list.BeginUpdate();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qsizetype from = list.IndexOf(items.at(i));
        if (from != i)
            list.Exchange(i, from);
    }
    list.EndUpdate();
    return settled;
}

// Items of one class by dequoted name (a to z as capitals), else by SortOrder.
// Objects that are no schema items rank 0 and have no name.
int CompareMetadataItems(const QObject *a, const QObject *b);
// Whether the item's References hold the other.
bool MetadataItemReferences(const QObject *item, const QObject *dependency);

template <class T>
bool SortMetadataItemsByDependency(System::TJorvObjectList<T> &list)
{
    return SortObjectListByDependencies(list, CompareMetadataItems, MetadataItemReferences);
}

// --- The schema model --------------------------------------------------------------

// The schema model of one database, whatever its engine: its tables and views, the
// tables split into user and system tables, lookups by name, and the refresh as a
// fixed sequence of steps that a concrete model fills in.
class TBaseMetadata : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Jorv::DbCommon::TBaseTableInfoList *Tables READ Tables)
    Q_PROPERTY(Jorv::DbCommon::TBaseTableInfoList *UserTables READ UserTables)
    Q_PROPERTY(Jorv::DbCommon::TSystemTableInfoList *SystemTables READ SystemTables)
    Q_PROPERTY(Jorv::DbCommon::TBaseViewInfoList *Views READ Views)
    Q_PROPERTY(bool IncludeSystemTables READ IncludeSystemTables WRITE SetIncludeSystemTables)
    Q_PROPERTY(bool IgnoreRefreshErrors READ IgnoreRefreshErrors WRITE SetIgnoreRefreshErrors)

public:
    Q_INVOKABLE explicit TBaseMetadata(QObject *owner = nullptr);
    ~TBaseMetadata() override;

    // Every table, in load order. Owned.
    TBaseTableInfoList *Tables() const { return &m_tables; }
    // The tables of Tables whose IsSystemTable is false, in Tables order. Not owning.
    TBaseTableInfoList *UserTables() const { return &m_userTables; }
    // The tables of Tables whose IsSystemTable is true, in Tables order. Not owning.
    TSystemTableInfoList *SystemTables() const { return &m_systemTables; }
    // Every view. Owned.
    TBaseViewInfoList *Views() const { return &m_views; }

    // Whether a concrete model reads the system tables' names too.
    bool IncludeSystemTables() const { return m_includeSystemTables; }
    void SetIncludeSystemTables(bool value) { m_includeSystemTables = value; }
    // Whether a concrete model keeps quiet about one object's error during a refresh;
    // the error is collected either way.
    bool IgnoreRefreshErrors() const { return m_ignoreRefreshErrors; }
    void SetIgnoreRefreshErrors(bool value) { m_ignoreRefreshErrors = value; }

    int IndexCount() const;
    // The tables' triggers; views' triggers do not count.
    int TriggerCount() const;

    // The name is compared with each table's qualified with "main" where it has no
    // schema, ignoring letter case and quoting; the first match wins. Null when none.
    bool FindTable(const QString &tableName, TBaseTableInfo *&tableInfo) const;
    bool FindView(const QString &viewName, TBaseViewInfo *&viewInfo) const;
    // Removes the table from Tables and frees it; its former index, -1 when absent.
    qsizetype RemoveTable(TBaseTableInfo *tableInfo);

    // Rebuilds UserTables and SystemTables from Tables.
    virtual void UpdateTableLists();
    // Bring Tables and Views up to date; one line in Errors per object that failed.
    virtual void RefreshTables(QStringList &errors);
    virtual void RefreshViews(QStringList &errors);
    virtual void ReadTableNames(QStringList &list, bool systemTables);
    virtual void ReadViewNames(QStringList &list);
    // New, unowned items of the model's classes; the base makes none.
    virtual TBaseTableInfo *CreateTableInfo();
    virtual TBaseViewInfo *CreateViewInfo();
    // The stored CREATE texts; empty when there are none.
    virtual QString GetTableDDL(const QString &fullName);
    virtual QString GetViewDDL(const QString &fullName);
    virtual QString GetObjectDDL(const QString &ownerName, const QString &objectName);
    virtual QString GetTriggerDDL(const QString &ownerName, const QString &objectName,
                                  bool isTemporary);
    virtual void GetTriggerNames(const QString &tableName, QStringList &triggerNames);
    virtual void GetTemporaryTriggerNames(const QString &tableName, QStringList &triggerNames);
    virtual bool IsSystemTable(const QString &tableName);
    virtual bool IsTemporaryTable(const QString &tableName);
    virtual bool IsTemporaryView(const QString &viewName);
    virtual TBaseFieldInfo *CreateFieldInfo();
    // RefreshTables, UpdateTableLists, RefreshViews.
    virtual void DoRefresh(QStringList &errors);
    // Empties the lists and puts both switches back to their defaults.
    virtual void Clear();
    // Raises one exception listing every error collected.
    virtual void Refresh();
    // A table first, else a view.
    virtual bool FindObject(const QString &objectName, TMetadataBaseItem *&object) const;

private:
    void OwnedListChanged(System::TJorvObjectListBase *list, QObject *item,
                          System::TJorvCollectionNotification action);

    mutable TBaseTableInfoList m_tables;
    mutable TBaseTableInfoList m_userTables{false};
    mutable TSystemTableInfoList m_systemTables{false};
    mutable TBaseViewInfoList m_views;
    bool m_includeSystemTables = false;
    bool m_ignoreRefreshErrors = true;
};

} // namespace Jorv::DbCommon
