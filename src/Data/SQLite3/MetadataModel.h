#pragma once

// The schema model of one SQLite connection: the schema items of MetadataTables.h and
// MetadataObjects.h loaded from the stored CREATE texts that the DDL cache reads, kept
// current after every statement by reloading only the objects that changed, and the
// loaders that turn one stored text into its item.

#include "Data/DbCommon/BaseMetadata.h"
#include "Data/SQLite3/DDLCache.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "System/Platform/Interface.h"
#include "System/Platform/Method.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

namespace Jorv::SQLite3 {

class TSQLiteTableInfoList : public System::TJorvObjectList<TSQLiteTableInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteTableInfoList() = default;
    explicit TSQLiteTableInfoList(bool ownsObjects)
        : System::TJorvObjectList<TSQLiteTableInfo>(ownsObjects)
    {}
};

class TSQLiteVirtualTableInfoList : public System::TJorvObjectList<TSQLiteVirtualTableInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteVirtualTableInfoList() = default;
    explicit TSQLiteVirtualTableInfoList(bool ownsObjects)
        : System::TJorvObjectList<TSQLiteVirtualTableInfo>(ownsObjects)
    {}
};

// The six lists of a model, or of one schema of it. Not reference counted: the
// objects live as long as their owners keep them.
class ISQLiteDB : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{3E26B6F8-8408-40EC-8F46-56E442EA2230}")
    virtual DbCommon::TBaseTableInfoList *GetTables() const = 0;
    virtual DbCommon::TBaseTableInfoList *GetUserTables() const = 0;
    virtual DbCommon::TSystemTableInfoList *GetSystemTables() const = 0;
    virtual DbCommon::TBaseViewInfoList *GetViews() const = 0;
    virtual TSQLiteVirtualTableInfoList *GetVirtualTables() const = 0;
    virtual TSQLiteTableInfoList *GetShadowTables() const = 0;
};

// One schema of the connection (main, temp, an attached name) with the model's objects
// that belong to it. Its lists only refer to the model's objects.
class TAttachedDatabase : public DbCommon::TCloneableItem, public ISQLiteDB
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(Jorv::DbCommon::TBaseTableInfoList *Tables READ GetTables)
    Q_PROPERTY(Jorv::DbCommon::TBaseTableInfoList *UserTables READ GetUserTables)
    Q_PROPERTY(Jorv::DbCommon::TSystemTableInfoList *SystemTables READ GetSystemTables)
    Q_PROPERTY(Jorv::DbCommon::TBaseViewInfoList *Views READ GetViews)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteVirtualTableInfoList *VirtualTables READ GetVirtualTables)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteTableInfoList *ShadowTables READ GetShadowTables)

public:
    Q_INVOKABLE TAttachedDatabase() = default;

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value);

    DbCommon::TBaseTableInfoList *GetTables() const override { return &FTables; }
    DbCommon::TBaseTableInfoList *GetUserTables() const override { return &FUserTables; }
    DbCommon::TSystemTableInfoList *GetSystemTables() const override { return &FSystemTables; }
    DbCommon::TBaseViewInfoList *GetViews() const override { return &FViews; }
    TSQLiteVirtualTableInfoList *GetVirtualTables() const override { return &FVirtualTables; }
    TSQLiteTableInfoList *GetShadowTables() const override { return &FShadowTables; }

private:
    QString FDatabaseName;
    mutable DbCommon::TBaseTableInfoList FTables{false};
    mutable DbCommon::TBaseTableInfoList FUserTables{false};
    mutable DbCommon::TSystemTableInfoList FSystemTables{false};
    mutable DbCommon::TBaseViewInfoList FViews{false};
    mutable TSQLiteVirtualTableInfoList FVirtualTables{false};
    mutable TSQLiteTableInfoList FShadowTables{false};
};

class TAttachedDatabases : public System::TJorvObjectList<TAttachedDatabase>
{
    Q_OBJECT

public:
    Q_INVOKABLE TAttachedDatabases() = default;
};

// The schema model of one connection. It follows the connection through four events
// bound by name: it refreshes when the connection opens, clears itself before it
// closes, refreshes when a change signal shows a new schema version, and passes data
// changes and alias renames on. A refresh reloads only the tables, views and virtual
// tables that the DDL cache reports as added, modified or deleted; every other object
// keeps its instance, so views and bindings that hold one stay valid. Main thread only.
class TDLSQLiteMetadata : public DbCommon::TBaseMetadata, public ISQLiteDB
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteDatabase *Database READ Database WRITE SetDatabase)
    Q_PROPERTY(QString AliasName READ AliasName)
    Q_PROPERTY(int Status READ StatusValue)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteVirtualTableInfoList *VirtualTables READ GetVirtualTables)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteTableInfoList *ShadowTables READ GetShadowTables)
    Q_PROPERTY(QString DDL READ DDL)
    Q_PROPERTY(Jorv::System::TNotifyEvent AfterRefresh READ AfterRefresh WRITE SetAfterRefresh)
    Q_PROPERTY(Jorv::System::TNotifyEvent BeforeRefresh READ BeforeRefresh WRITE SetBeforeRefresh)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnRenameAlias READ OnRenameAlias WRITE SetOnRenameAlias)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(bool Modified READ Modified)
    Q_PROPERTY(Jorv::SQLite3::TAttachedDatabases *AttachedDatabases READ AttachedDatabases)

public:
    Q_INVOKABLE explicit TDLSQLiteMetadata(QObject *AOwner = nullptr);
    ~TDLSQLiteMetadata() override;

    TDLSQLiteDatabase *Database() const { return FDatabase; }
    // Unbinds the connection before, clears the model, binds the new one.
    void SetDatabase(TDLSQLiteDatabase *Value);
    // Empty without a connection.
    QString AliasName() const;
    // dsUnavailable without a connection.
    TDatabaseStatus Status() const;
    int StatusValue() const { return int(Status()); }
    // Owned.
    TSQLiteVirtualTableInfoList *VirtualTables() const { return &FVirtualTables; }
    // The tables of Tables that are shadow tables of a virtual table. Not owning.
    TSQLiteTableInfoList *ShadowTables() const { return &FShadowTables; }
    // The whole schema as SQL, rebuilt by every refresh that found a change.
    const QString &DDL() const { return FDDL; }
    // The last refresh found an object added, modified or deleted.
    bool Modified() const { return FModified; }
    TAttachedDatabases *AttachedDatabases() const { return &FAttachedDatabases; }
    const TDDLCache &DDLCache() const { return FDDLCache; }

    System::TNotifyEvent AfterRefresh() const { return FAfterRefresh; }
    void SetAfterRefresh(const System::TNotifyEvent &Value) { FAfterRefresh = Value; }
    System::TNotifyEvent BeforeRefresh() const { return FBeforeRefresh; }
    void SetBeforeRefresh(const System::TNotifyEvent &Value) { FBeforeRefresh = Value; }
    System::TNotifyEvent OnRenameAlias() const { return FOnRenameAlias; }
    void SetOnRenameAlias(const System::TNotifyEvent &Value) { FOnRenameAlias = Value; }
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &Value) { FOnChange = Value; }

    DbCommon::TBaseTableInfoList *GetTables() const override { return Tables(); }
    DbCommon::TBaseTableInfoList *GetUserTables() const override { return UserTables(); }
    DbCommon::TSystemTableInfoList *GetSystemTables() const override { return SystemTables(); }
    DbCommon::TBaseViewInfoList *GetViews() const override { return Views(); }
    TSQLiteVirtualTableInfoList *GetVirtualTables() const override { return &FVirtualTables; }
    TSQLiteTableInfoList *GetShadowTables() const override { return &FShadowTables; }

    // Hold refreshes and change events back; the outermost EndUpdate catches up on
    // them. Calls nest; an EndUpdate too many is ignored.
    void BeginUpdate();
    void EndUpdate();

    // The names of one schema from the DDL cache, appended.
    void GetTableNames(const QString &DatabaseName, TDDLNameList &TableNames,
                       bool IncludeSystemTables, bool IncludeShadowTables) const;
    void GetViewNames(const QString &DatabaseName, TDDLNameList &ViewNames) const;
    void GetVirtualTableNames(const QString &DatabaseName, TDDLNameList &ViewNames) const;

    // The foreign keys of other tables that point at the table, or at one of its
    // columns when FieldName is not empty: one line a key, the child table's name, the
    // key as the line's object.
    struct TReference
    {
        QString TableName;
        TSQLiteForeignKeyInfo *ForeignKey = nullptr; // Not owned.
    };
    void GetReferences(const QString &TableName, const QString &FieldName,
                       QList<TReference> &List) const;
    void GetReferences(const DbCommon::TBaseTableInfo *TableInfo, const QString &FieldName,
                       QList<TReference> &List) const;
    int GetReferenceCount(const QString &TableName, const QString &FieldName) const;

    // The first virtual table of that name, schema main where it names none.
    TSQLiteVirtualTableInfo *FindVirtualTable(const QString &Name) const;

    // --- The steps of the base model ---------------------------------------------------

    void UpdateTableLists() override;
    void RefreshTables(QStringList &Errors) override;
    void RefreshViews(QStringList &Errors) override;
    // Not supported: the tables come from the DDL cache.
    void ReadTableNames(QStringList &List, bool SystemTables) override;
    void ReadViewNames(QStringList &List) override;
    DbCommon::TBaseTableInfo *CreateTableInfo() override;
    DbCommon::TBaseViewInfo *CreateViewInfo() override;
    QString GetTableDDL(const QString &FullName) override;
    QString GetViewDDL(const QString &FullName) override;
    QString GetObjectDDL(const QString &OwnerName, const QString &ObjectName) override;
    QString GetTriggerDDL(const QString &OwnerName, const QString &ObjectName,
                          bool IsTemporary) override;
    void GetTriggerNames(const QString &TableName, QStringList &TriggerNames) override;
    void GetTemporaryTriggerNames(const QString &TableName, QStringList &TriggerNames) override;
    bool IsSystemTable(const QString &TableName) override;
    bool IsTemporaryTable(const QString &TableName) override;
    bool IsTemporaryView(const QString &ViewName) override;
    DbCommon::TBaseFieldInfo *CreateFieldInfo() override;
    void DoRefresh(QStringList &Errors) override;
    void Clear() override;
    void Refresh() override;
    bool FindObject(const QString &ObjectName, DbCommon::TMetadataBaseItem *&Object) const override;

    virtual void DoAfterRefresh();
    virtual void DoBeforeRefresh();
    virtual void DoRenameAlias();
    virtual void RefreshVirtualTables(QStringList &Errors);

    void DoChange();

    // --- Bound by name to the connection's events --------------------------------------

    Q_INVOKABLE void DatabaseAfterConnect(QObject *Sender);
    Q_INVOKABLE void DatabaseBeforeDisconnect(QObject *Sender);
    Q_INVOKABLE void DatabaseRenameAlias(QObject *Sender);
    Q_INVOKABLE void DatabaseChange(QObject *Sender);

private:
    void BindDatabase(bool Bind);
    void DatabaseDestroyed();
    bool SchemaVersionMoved() const;
    void CatchUpOnChanges();
    void ResolveImplicitParentKeys();
    void RefreshAttachedDatabases();
    void RefreshReferences();
    QString BuildSchemaDDL() const;
    void ReadColumns(const QString &Name, DbCommon::TBaseFieldInfoList &List);
    void LoadTableInfo(TSQLiteTableInfo &Table, const TDDLItem &Item);
    void LoadViewInfo(TSQLiteViewInfo &View, const TDDLItem &Item);
    void LoadVirtualTableInfo(TSQLiteVirtualTableInfo &Table, const TDDLItem &Item);
    void CollectRefreshError(QStringList &Errors);
    void ModelListChanged(System::TJorvObjectListBase *List, QObject *Item,
                              System::TJorvCollectionNotification Action);

    TDLSQLiteDatabase *FDatabase = nullptr; // Not owned.
    QMetaObject::Connection FDatabaseDestroyed;
    TDDLCache FDDLCache;
    mutable TSQLiteVirtualTableInfoList FVirtualTables;
    mutable TSQLiteTableInfoList FShadowTables{false};
    mutable TAttachedDatabases FAttachedDatabases;
    QString FDDL;
    bool FModified = false;
    int FLockCount = 0;
    // The connection's SchemaVersion as the last refresh saw it.
    QString FSchemaSnapshot;
    System::TNotifyEvent FAfterRefresh;
    System::TNotifyEvent FBeforeRefresh;
    System::TNotifyEvent FOnRenameAlias;
    System::TNotifyEvent FOnChange;
};

// --- Items from stored CREATE texts ----------------------------------------------------

// Columns, keys and constraints of the table from its SQL; raises when the text is not
// a CREATE TABLE statement with column definitions.
void ParseTableDDL(TSQLiteTableInfo &Table);
// The index of a stored CREATE INDEX text, under its name.
void LoadIndexInfo(TSQLiteIndexInfo &Index, const QString &IndexName, const QString &SQL);
// The trigger of a stored CREATE TRIGGER text; an empty text leaves the trigger bare.
void LoadTriggerInfo(TSQLiteTriggerInfo &Trigger, const QString &TriggerName, bool IsTemporary,
                     const QString &SQL);
// AsClause and Columns of the view from its SQL.
void ParseViewDDL(TSQLiteViewInfo &View);

} // namespace Jorv::SQLite3
