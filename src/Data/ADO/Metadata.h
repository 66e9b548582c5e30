#pragma once

// The schema model of a database reached through ODBC: its tables with their columns,
// each already carrying a SQLite declared type, and their indexes, read from the
// driver's catalogue functions (SQLTables, SQLColumns, SQLStatistics and
// SQLPrimaryKeys). It has no views.

#include "Data/DbCommon/BaseMetadata.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace Jorv::DbCommon {
class TDLTypeMappings;
}

namespace Jorv::ADO {

class TADOConnection;
class TADODatabase;
class TADOMetadata;

class TADOIndexInfo : public DbCommon::TBaseIndexInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TADOIndexInfo() = default;
};

// A table of the source. TableName is the raw name, after the raw schema and "."
// when the source reports a schema; TableSchema is that schema alone.
class TADOTableInfo : public DbCommon::TBaseTableInfo
{
    Q_OBJECT
    Q_PROPERTY(QString TableSchema READ TableSchema WRITE SetTableSchema)

public:
    Q_INVOKABLE TADOTableInfo() = default;

    const QString &TableSchema() const { return FTableSchema; }
    void SetTableSchema(const QString &Value) { FTableSchema = Value; }
    // Not owned; null for a copy.
    TADOMetadata *Metadata() const { return FMetadata; }
    void SetMetadata(TADOMetadata *Value) { FMetadata = Value; }

    // The name without the schema.
    QString ObjectName() const;
    // Schema and name as SQL, each quoted always: what the database's table reads take.
    QString SourceTableName() const;

    // Reads the columns into Fields, then the indexes into Indexes.
    void RefreshSchema();

    DbCommon::TBaseIndexInfo *CreateIndexInfo() const override { return new TADOIndexInfo; }

private:
    void RefreshColumns();
    void RefreshIndexes();

    QString FTableSchema;
    TADOMetadata *FMetadata = nullptr;
};

struct TADOItem
{
    QString Schema;
    QString Name;
};

// The tables a source reports, in its order.
class TADOList
{
public:
    void AddItem(const QString &Schema, const QString &Name) { FItems.push_back({Schema, Name}); }
    const TADOItem &GetItem(int Index) const { return FItems.at(size_t(Index)); }
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }
    // Schema and name both equal, letter case ignored under the user's locale; null
    // when none.
    const TADOItem *FindItem(const QString &Schema, const QString &Name) const;

private:
    std::vector<TADOItem> FItems;
};

// The tables of the connection's catalogue whose type is "TABLE", and "SYSTEM TABLE"
// too when asked; never views.
void GetTableNames(TADOConnection &Connection, TADOList &List, bool IncludeSystemTables);

class TADOMetadata : public DbCommon::TBaseMetadata
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TADOMetadata(QObject *Owner = nullptr);
    ~TADOMetadata() override;

    // The mapping of field types to declared types the columns get; not owned, and
    // needed before tables are read.
    const DbCommon::TDLTypeMappings *TypeMappings() const { return FTypeMappings; }
    void SetTypeMappings(const DbCommon::TDLTypeMappings *Value) { FTypeMappings = Value; }
    // Not owned. Another database disconnects the model from the current one first.
    TADODatabase *Database() const { return FDatabase; }
    void SetDatabase(TADODatabase *Value);
    // Empties the tables and views and closes the database.
    void Disconnect();

    DbCommon::TBaseTableInfo *CreateTableInfo() override;
    // Drops the tables the source no longer reports, refreshes the ones it still has
    // and adds the new ones, in the source's order.
    void RefreshTables(QStringList &Errors) override;
    void RefreshViews(QStringList &Errors) override { (void)Errors; }

private:
    const DbCommon::TDLTypeMappings *FTypeMappings = nullptr;
    TADODatabase *FDatabase = nullptr;
};

} // namespace Jorv::ADO
