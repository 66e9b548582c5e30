#pragma once

// Copies chosen tables of a database read through ODBC into an open SQLite database in
// one pass: each table is created with the column types of a chosen style, gets its
// indexes and its rows, on the destination connection with its foreign keys off for
// the run and, when asked, the run and each table inside savepoints.

#include "DataMigration/BaseDatabaseToSQLite.h"
#include "DataMigration/Options.h"

#include "Data/SQLite3/Table.h"

#include <QString>

#include <vector>

namespace Jorv::ADO {
class TADODatabase;
class TADOMetadata;
class TADOTableInfo;
} // namespace Jorv::ADO

namespace Jorv::DbCommon {
class TBaseTableInfo;
}

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Jorv::DataMigration {

class TADOToSQLiteDbOptions : public TDataMigrationOptions
{
    Q_OBJECT
    Q_PROPERTY(bool DropDestination READ DropDestination WRITE SetDropDestination)
    Q_PROPERTY(bool UseTransaction READ UseTransaction WRITE SetUseTransaction)
    Q_PROPERTY(bool HideExceptions READ HideExceptions WRITE SetHideExceptions)
    Q_PROPERTY(bool RemoveDBOPrefix READ RemoveDBOPrefix WRITE SetRemoveDBOPrefix)
    Q_PROPERTY(bool IncludeConstraints READ IncludeConstraints WRITE SetIncludeConstraints)
    Q_PROPERTY(bool EmptyDestination READ EmptyDestination WRITE SetEmptyDestination)
    Q_PROPERTY(bool PrefixIndexName READ PrefixIndexName WRITE SetPrefixIndexName)
    Q_PROPERTY(Jorv::SQLite3::ColumnTypeStyles::TDLColumnTypeStyle ColumnTypeStyle READ ColumnTypeStyle
                   WRITE SetColumnTypeStyle)

public:
    Q_INVOKABLE TADOToSQLiteDbOptions() = default;

    bool DropDestination() const { return FDropDestination; }
    void SetDropDestination(bool Value) { FDropDestination = Value; }
    // The whole transfer inside the savepoint "stelvane_data_transfer".
    bool UseTransaction() const { return FUseTransaction; }
    void SetUseTransaction(bool Value) { FUseTransaction = Value; }
    // The tables to transfer, in the order of the run.
    TObjectOptionList &ObjectOptions() { return FObjectOptions; }
    // The error that ends a run reaches only OnTransferError, not the caller.
    bool HideExceptions() const { return FHideExceptions; }
    void SetHideExceptions(bool Value) { FHideExceptions = Value; }
    // A leading "DBO." of a table's name, in any letter case, is dropped at the
    // destination.
    bool RemoveDBOPrefix() const { return FRemoveDBOPrefix; }
    void SetRemoveDBOPrefix(bool Value) { FRemoveDBOPrefix = Value; }
    // NOT NULL and the primary key; without them the key's index is a plain index.
    bool IncludeConstraints() const { return FIncludeConstraints; }
    void SetIncludeConstraints(bool Value) { FIncludeConstraints = Value; }
    bool EmptyDestination() const { return FEmptyDestination; }
    void SetEmptyDestination(bool Value) { FEmptyDestination = Value; }
    // Each index is named after its table: table name, "_", index name.
    bool PrefixIndexName() const { return FPrefixIndexName; }
    void SetPrefixIndexName(bool Value) { FPrefixIndexName = Value; }
    SQLite3::TDLColumnTypeStyle ColumnTypeStyle() const { return FColumnTypeStyle; }
    void SetColumnTypeStyle(SQLite3::TDLColumnTypeStyle Value) { FColumnTypeStyle = Value; }

private:
    bool FDropDestination = false;
    bool FUseTransaction = false;
    TObjectOptionList FObjectOptions;
    bool FHideExceptions = false;
    bool FRemoveDBOPrefix = false;
    bool FIncludeConstraints = false;
    bool FEmptyDestination = false;
    bool FPrefixIndexName = false;
    SQLite3::TDLColumnTypeStyle FColumnTypeStyle = SQLite3::ctsDescriptiveSized;
};

// What a column declared before its type was adapted to the style.
struct TSavedColumnType
{
    QString SQLType;
    QString Size;
    QString Precision;
    QString Scale;
};
using TSavedColumnTypes = std::vector<TSavedColumnType>;

class TADOToSQLiteDb : public TBaseDatabaseToSQLite
{
public:
    TADOToSQLiteDb();

    static const TDataMigrationServiceClass &Class();

    TADOToSQLiteDbOptions &Options() const
    {
        return static_cast<TADOToSQLiteDbOptions &>(TDataMigrationService::Options());
    }
    ADO::TADOMetadata *SourceMetadata() const { return FSourceMetadata; }
    // Also makes the model's database the source.
    void SetSourceMetadata(ADO::TADOMetadata *Value);
    ADO::TADODatabase *SourceDatabase() const;
    SQLite3::TDLSQLiteDatabase *DestDatabase() const;
    void SetDestDatabase(SQLite3::TDLSQLiteDatabase *Value);

    const QMetaObject *SourceClass() const override { return Class().SourceClass; }
    const QMetaObject *DestClass() const override { return Class().DestClass; }
    void InitGlobalOptions() override;
    // One option per table of the source model, in its order.
    void InitDetailOptions() override;
    void Execute() override;

    // The destination's raw name of a source table: its name, without a leading
    // "DBO." when RemoveDBOPrefix asks for it.
    QString AdjustTableName(const DbCommon::TBaseTableInfo &Table) const;

protected:
    void BeginObject() override;
    void EndObject(bool Failed) override;

    virtual void ExecuteSQL(const QString &SQL);
    virtual void CreateTable(DbCommon::TBaseTableInfo &Table, bool ColumnsOnly);
    // Rows of the source table (schema and name as SQL) into the destination table
    // (a raw name).
    virtual void CopyData(const QString &SourceName, const QString &DestName);

    bool Aborted() const { return FAborted; }

private:
    void RunTransfer();
    bool CheckAborted();
    TSavedColumnTypes AdaptColumnTypes(DbCommon::TBaseTableInfo &Table) const;
    static void RestoreColumnTypes(DbCommon::TBaseTableInfo &Table, const TSavedColumnTypes &Saved);

    ADO::TADOMetadata *FSourceMetadata = nullptr; // Not owned.
    bool FAborted = false;
};

} // namespace Jorv::DataMigration
