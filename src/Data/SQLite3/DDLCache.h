#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;
class TDatabaseDDL;
class TDDLInternalCache;

// One row of a schema table, classified. Names are in their SQL form, bare where SQLite
// reads them bare (the "Name form"); DatabaseName is the schema as the connection names
// it. Items are made and owned by the snapshot that read them.
class TDDLItem
{
    Q_GADGET
    Q_PROPERTY(QString DatabaseName READ DatabaseName)
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString ItemType READ ItemType)
    Q_PROPERTY(QString TableName READ TableName)
    Q_PROPERTY(QString SQL READ SQL)
    Q_PROPERTY(bool IsVirtual READ IsVirtual)
    Q_PROPERTY(QString ModuleName READ ModuleName)
    Q_PROPERTY(QString ModuleArguments READ ModuleArguments)
    Q_PROPERTY(bool IsFtsShadow READ IsFtsShadow)
    Q_PROPERTY(bool IsRtreeShadow READ IsRtreeShadow)
    Q_PROPERTY(bool IsShadow READ IsShadow)
    Q_PROPERTY(bool IsSystem READ IsSystem)
    Q_PROPERTY(QString FullName READ FullName)
    Q_PROPERTY(QString ShortName READ ShortName)

public:
    TDDLItem(TDatabaseDDL *Schema, const QString &Name, const QString &ItemType,
             const QString &TableName, const QString &SQL);

    const QString &DatabaseName() const { return FDatabaseName; }
    const QString &Name() const { return FName; }
    // The name as the schema table stores it, without quotes.
    const QString &RawName() const { return FRawName; }
    // "table", "view", "index" or "trigger", as SQLite stores it.
    const QString &ItemType() const { return FItemType; }
    const QString &TableName() const { return FTableName; }
    // Empty where SQLite stores none (automatic indexes).
    const QString &SQL() const { return FSQL; }
    bool IsVirtual() const { return FIsVirtual; }
    // Dequoted.
    const QString &ModuleName() const { return FModuleName; }
    // One argument a line, lines joined by CR LF.
    const QString &ModuleArguments() const { return FModuleArguments; }
    // Set only where the shadow tables were told by their names.
    bool IsFtsShadow() const { return FIsFtsShadow; }
    bool IsRtreeShadow() const { return FIsRtreeShadow; }
    bool IsShadow() const { return FIsShadow; }
    bool IsSystem() const { return FIsSystem; }
    // Tables and views: schema.name; indexes and triggers: Name.
    const QString &FullName() const { return FFullName; }
    // Tables and views of main: Name; of any other schema: FullName.
    const QString &ShortName() const { return FShortName; }
    // Tables: their indexes; tables and views: their triggers. Not owned.
    const QList<TDDLItem *> &Indexes() const { return FIndexes; }
    const QList<TDDLItem *> &Triggers() const { return FTriggers; }
    // The schema that holds the item. Not owned.
    TDatabaseDDL *Schema() const { return FSchema; }

    bool IsTable() const;
    bool IsView() const;
    bool IsIndex() const;
    bool IsTrigger() const;

    // Whether the object is unchanged since Source was read: same text, schema, shadow
    // state, and equal indexes and triggers in the same order.
    bool Equals(const TDDLItem &Source) const;

private:
    friend class TDDLInternalCache;
    friend class TDatabaseDDL;
    friend class TDDLCache;

    TDatabaseDDL *FSchema;
    QString FDatabaseName;
    QString FName;
    QString FItemType;
    QString FTableName;
    QString FSQL;
    // The columns as SQLite stores them, to tell an unchanged row by.
    QString FRawName;
    QString FRawTableName;
    // The item's own key and, for indexes and triggers, those of the objects they may
    // belong to, made once and kept by the items that carry the row over.
    QString FKey;
    QString FOwnerTableKey;
    QString FOwnerViewKey;
    // Everything but the owner lists and the shadow flags follows from the row, the
    // schema's name and the quote characters.
    bool FClassified = false;
    // In the schema's rows.
    qsizetype FPosition = 0;
    bool FIsVirtual = false;
    QString FModuleName;
    QString FModuleArguments;
    bool FIsFtsShadow = false;
    bool FIsRtreeShadow = false;
    bool FIsShadow = false;
    bool FIsSystem = false;
    QString FFullName;
    QString FShortName;
    QList<TDDLItem *> FIndexes;
    QList<TDDLItem *> FTriggers;
};

// A name of a list with the item it names.
struct TDDLName
{
    QString Name;
    TDDLItem *Item = nullptr; // Not owned.
};
using TDDLNameList = QList<TDDLName>;

// The rows of one schema, in the schema table's order, each under the key
// "<type>|<name>" with A to Z in lower case.
class TDatabaseDDL
{
public:
    TDatabaseDDL(TDDLInternalCache *Cache, const QString &DatabaseName);
    TDatabaseDDL(const TDatabaseDDL &) = delete;
    TDatabaseDDL &operator=(const TDatabaseDDL &) = delete;

    const QString &DatabaseName() const { return FDatabaseName; }
    // The snapshot that holds the schema. Not owned.
    TDDLInternalCache *Cache() const { return FCache; }

    // Raises when the schema already holds an item of the same type and name.
    void Add(const QString &ItemName, std::unique_ptr<TDDLItem> Item);
    bool TryGetValue(const QString &ItemType, const QString &ItemName, TDDLItem *&Item) const;
    // Null when there is none.
    TDDLItem *GetItem(const QString &ItemType, const QString &ItemName) const;
    // Replaces the item of that type and name in its place, or appends it.
    void SetItem(const QString &ItemType, const QString &ItemName, std::unique_ptr<TDDLItem> Item);

    const std::vector<std::unique_ptr<TDDLItem>> &Items() const { return FItems; }

private:
    friend class TDDLInternalCache;
    friend class TDDLCache;

    // Under the key the item holds.
    void AddKeyed(std::unique_ptr<TDDLItem> Item);

    TDDLInternalCache *FCache;
    QString FDatabaseName;
    std::vector<std::unique_ptr<TDDLItem>> FItems;
    QHash<QString, TDDLItem *> FByKey; // Not owned: the items of FItems.
};

// One snapshot of every schema of a connection, in the connection's order.
class TDDLInternalCache
{
public:
    TDDLInternalCache() = default;
    TDDLInternalCache(const TDDLInternalCache &) = delete;
    TDDLInternalCache &operator=(const TDDLInternalCache &) = delete;

    void Clear();
    // Reads every schema table of the connection; empty while it is closed. An item of
    // Previous whose row is unchanged lends its texts to the new item instead of having
    // them read, quoted and classified again; Previous itself is left as it is.
    void Refresh(TDLSQLiteDatabase *Database, const TDDLInternalCache *Previous = nullptr);
    // Moves every schema of Source here, leaving Source empty.
    void TakeSchemasFrom(TDDLInternalCache &Source);

    const std::vector<std::unique_ptr<TDatabaseDDL>> &Schemas() const { return FSchemas; }
    // By the schema's name, dequoted, main when empty, A to Z folded; null when absent.
    TDatabaseDDL *Schema(const QString &DatabaseName) const;
    // Rows read by the last refresh, each schema's own schema table counted as one.
    int TotalObjectCount() const { return FTotalObjectCount; }

    // Name in the Name form.
    TDDLItem *FindItem(const QString &ItemType, const QString &DatabaseName,
                       const QString &Name) const;
    // FullName as SQL, schema.name or name alone (main).
    TDDLItem *FindItem(const QString &ItemType, const QString &FullName) const;
    // The item of the same type, schema and name as Item, which may be of another
    // snapshot.
    TDDLItem *FindItemLike(const TDDLItem &Item) const;

    TDDLItem *GetTableDDL(const QString &FullName) const;
    TDDLItem *GetTableDDL(const QString &DatabaseName, const QString &TableName) const;
    TDDLItem *GetViewDDL(const QString &FullName) const;
    TDDLItem *GetViewDDL(const QString &DatabaseName, const QString &ViewName) const;

    // The lists append. Those of one schema give Name, those of all ShortName.
    void GetTableNames(const QString &DatabaseName, TDDLNameList &List, bool IncludeSystemTables,
                       bool IncludeShadowTables) const;
    void GetViewNames(const QString &DatabaseName, TDDLNameList &List) const;
    void GetVirtualTableNames(const QString &DatabaseName, TDDLNameList &List) const;
    void GetTableNames(TDDLNameList &List, bool IncludeSystemTables) const;
    void GetViewNames(TDDLNameList &List) const;
    void GetVirtualTableNames(TDDLNameList &List) const;

private:
    friend class TDDLCache;

    void ReadSchemaTable(TDLSQLiteDatabase &Database, const QString &SchemaName,
                         TDatabaseDDL &Schema, const TDatabaseDDL *Previous);
    void AddSchemaTableItem(TDatabaseDDL &Schema, const QString &SchemaTable);
    // A new item of Schema with the row of Source and what follows from it.
    static std::unique_ptr<TDDLItem> CarriedOver(TDatabaseDDL &Schema, const TDDLItem &Source);
    void Classify(TDDLItem &Item);
    void ClassifyTable(TDDLItem &Item);
    void AttachIndex(TDDLItem &Item);
    void AttachTrigger(TDDLItem &Item);
    void MarkShadowTables(TDLSQLiteDatabase &Database, TDatabaseDDL &Schema);
    void DetectShadowByName(TDDLItem &Item);

    std::vector<std::unique_ptr<TDatabaseDDL>> FSchemas;
    QHash<QString, TDatabaseDDL *> FByName; // Not owned: the schemas of FSchemas.
    int FTotalObjectCount = 0;
    // The quote characters the names were made with.
    int FQuoteChars = -1;
};

// Tables, virtual tables and views by lower-cased ShortName, in the order they were
// found. Not owning.
class TDDLItemMap
{
public:
    void Clear();
    void Set(const QString &ShortName, TDDLItem *Item);
    // Null when absent.
    TDDLItem *Value(const QString &ShortName) const;
    bool Contains(const QString &ShortName) const;
    qsizetype Count() const { return FItems.size(); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    const QList<TDDLItem *> &Items() const { return FItems; }

private:
    QList<TDDLItem *> FItems;
    QHash<QString, qsizetype> FIndexByKey;
};

// The schema model's view of its connection's schema tables: the snapshot read by the
// last refresh, the one before, and what changed between the two. Main thread only.
class TDDLCache
{
public:
    TDDLCache() = default;
    TDDLCache(const TDDLCache &) = delete;
    TDDLCache &operator=(const TDDLCache &) = delete;

    void Clear();
    // Reads a new snapshot and compares it with the one before. When it fails, the
    // snapshot before stays the current one and nothing is listed as changed.
    void Refresh(TDLSQLiteDatabase *Database);

    // Valid until the next Refresh or Clear; Deleted holds items of the snapshot before.
    const TDDLItemMap &Added() const { return FAdded; }
    const TDDLItemMap &Modified() const { return FModified; }
    const TDDLItemMap &Deleted() const { return FDeleted; }
    const TDDLInternalCache &Current() const { return FCurrent; }

    TDDLItem *GetTableDDL(const QString &FullName) const { return FCurrent.GetTableDDL(FullName); }
    TDDLItem *GetTableDDL(const QString &DatabaseName, const QString &TableName) const
    {
        return FCurrent.GetTableDDL(DatabaseName, TableName);
    }
    TDDLItem *GetViewDDL(const QString &FullName) const { return FCurrent.GetViewDDL(FullName); }
    TDDLItem *GetViewDDL(const QString &DatabaseName, const QString &ViewName) const
    {
        return FCurrent.GetViewDDL(DatabaseName, ViewName);
    }
    void GetTableNames(const QString &DatabaseName, TDDLNameList &List, bool IncludeSystemTables,
                       bool IncludeShadowTables) const
    {
        FCurrent.GetTableNames(DatabaseName, List, IncludeSystemTables, IncludeShadowTables);
    }
    void GetViewNames(const QString &DatabaseName, TDDLNameList &List) const
    {
        FCurrent.GetViewNames(DatabaseName, List);
    }
    void GetVirtualTableNames(const QString &DatabaseName, TDDLNameList &List) const
    {
        FCurrent.GetVirtualTableNames(DatabaseName, List);
    }
    void GetTableNames(TDDLNameList &List, bool IncludeSystemTables) const
    {
        FCurrent.GetTableNames(List, IncludeSystemTables);
    }
    void GetViewNames(TDDLNameList &List) const { FCurrent.GetViewNames(List); }
    void GetVirtualTableNames(TDDLNameList &List) const { FCurrent.GetVirtualTableNames(List); }

private:
    void Compare();

    TDDLInternalCache FPrevious;
    TDDLInternalCache FCurrent;
    TDDLItemMap FAdded;
    TDDLItemMap FModified;
    TDDLItemMap FDeleted;
};

} // namespace Jorv::SQLite3
