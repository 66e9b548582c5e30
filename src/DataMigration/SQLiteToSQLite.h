#pragma once

// Copies chosen schema objects of an open SQLite database, with or without their
// rows: tables with their indexes and triggers, views with their triggers, virtual
// tables, optionally after the database properties. It decides what is done and in
// which order; every step that touches the destination is virtual, so that one
// engine writes into another database (SQLiteToSQLiteDb.h) or into a script
// (SQLiteToSQLiteScript.h).

#include "DataMigration/DataMigration.h"
#include "DataMigration/Options.h"

#include <QSet>

namespace Jorv::Data {
class TDLDataSet;
}

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
class TDLSQLiteMetadata;
class TSQLiteTableInfo;
class TSQLiteViewInfo;
class TSQLiteVirtualTableInfo;
} // namespace Jorv::SQLite3

namespace Jorv::DataMigration {

class TSQLiteToSQLiteOptions : public TDataMigrationOptions
{
    Q_OBJECT
    Q_PROPERTY(bool DropDestination READ DropDestination WRITE SetDropDestination)
    Q_PROPERTY(bool IncludeDBProperties READ IncludeDBProperties WRITE SetIncludeDBProperties)
    Q_PROPERTY(bool UseTransaction READ UseTransaction WRITE SetUseTransaction)
    Q_PROPERTY(bool HideExceptions READ HideExceptions WRITE SetHideExceptions)
    Q_PROPERTY(bool PreserveRowID READ PreserveRowID WRITE SetPreserveRowID)
    Q_PROPERTY(bool EmptyDestination READ EmptyDestination WRITE SetEmptyDestination)

public:
    Q_INVOKABLE TSQLiteToSQLiteOptions() = default;

    bool DropDestination() const { return FDropDestination; }
    void SetDropDestination(bool Value) { FDropDestination = Value; }
    bool IncludeDBProperties() const { return FIncludeDBProperties; }
    void SetIncludeDBProperties(bool Value) { FIncludeDBProperties = Value; }
    // The whole transfer inside the savepoint "stelvane_data_transfer".
    bool UseTransaction() const { return FUseTransaction; }
    void SetUseTransaction(bool Value) { FUseTransaction = Value; }
    // The objects to transfer, in the order of the run.
    TObjectOptionList &ObjectOptions() { return FObjectOptions; }
    // The error that ends a run reaches only OnTransferError, not the caller.
    bool HideExceptions() const { return FHideExceptions; }
    void SetHideExceptions(bool Value) { FHideExceptions = Value; }
    bool PreserveRowID() const { return FPreserveRowID; }
    void SetPreserveRowID(bool Value) { FPreserveRowID = Value; }
    bool EmptyDestination() const { return FEmptyDestination; }
    void SetEmptyDestination(bool Value) { FEmptyDestination = Value; }

private:
    bool FDropDestination = false;
    bool FIncludeDBProperties = false;
    bool FUseTransaction = false;
    TObjectOptionList FObjectOptions;
    bool FHideExceptions = false;
    bool FPreserveRowID = true;
    bool FEmptyDestination = false;
};

class TSQLiteToSQLite : public TDataMigrationService
{
public:
    TSQLiteToSQLite();

    TSQLiteToSQLiteOptions &Options() const { return static_cast<TSQLiteToSQLiteOptions &>(TDataMigrationService::Options()); }
    SQLite3::TDLSQLiteMetadata *SourceMetadata() const { return FSourceMetadata; }
    // Also makes the model's connection the source.
    void SetSourceMetadata(SQLite3::TDLSQLiteMetadata *Value);
    SQLite3::TDLSQLiteDatabase *SourceDatabase() const;

    const QMetaObject *SourceClass() const override;
    void InitGlobalOptions() override;
    // One option per user table, then virtual table, then view of the source model.
    void InitDetailOptions() override;

protected:
    virtual void ExecuteSQL(const QString &SQL) { (void)SQL; }
    virtual void CopyRecord(Data::TDLDataSet &DataSet, const QString &TableName)
    {
        (void)DataSet;
        (void)TableName;
    }
    virtual void WriteDatabaseProperties();
    virtual void EmptyTable(const SQLite3::TSQLiteTableInfo &Table);
    virtual void DropTable(const SQLite3::TSQLiteTableInfo &Table);
    virtual void CreateTable(const SQLite3::TSQLiteTableInfo &Table, bool ColumnsOnly);
    virtual void CreateTableTriggers(const SQLite3::TSQLiteTableInfo &Table);
    virtual void DropView(const SQLite3::TSQLiteViewInfo &View);
    virtual void CreateView(const SQLite3::TSQLiteViewInfo &View);
    virtual void CreateViewTriggers(const SQLite3::TSQLiteViewInfo &View);
    virtual void EmptyVirtualTable(const SQLite3::TSQLiteVirtualTableInfo &Table);
    virtual void DropVirtualTable(const SQLite3::TSQLiteVirtualTableInfo &Table);
    virtual void CreateVirtualTable(const SQLite3::TSQLiteVirtualTableInfo &Table);
    virtual void CopyData(const QString &SourceName, const QString &DestName);
    // Drops the still empty columns-only form that this run made of the table, for
    // its full definition.
    virtual void DropColumnsOnlyTable(const SQLite3::TSQLiteTableInfo &Table);
    // Called when CopyData has read the last row of a table, or left it early.
    virtual void EndTableRows(const QString &DestName) { (void)DestName; }

    // The dependency order of the object options; false when there is none (circular
    // references).
    bool SortObjectOptions();
    void RunTransfer(bool Ordered);
    bool Aborted() const { return FAborted; }
    void ClearAborted() { FAborted = false; }
    // Polls OnCheckAbort; true once a stop was asked for.
    bool CheckAborted();

private:
    // Runs Step for option Index between BeginObject and EndObject; an error is the
    // object's. False when the object failed and was skipped.
    template <class TStep>
    void RunObjectStep(int Index, const TStep &Step);
    QString ObjectName(const QObject *Object) const;
    // The log line of a step, the label and the object's name, and its statement.
    void RunStep(const char *Label, const QString &Name, const QString &SQL);

    SQLite3::TDLSQLiteMetadata *FSourceMetadata = nullptr; // Not owned.
    bool FAborted = false;
    // Tables this run made columns-only in its preliminary pass: still empty, they
    // are dropped again for their full definition.
    QSet<int> FColumnsOnlyTables;
};

} // namespace Jorv::DataMigration
