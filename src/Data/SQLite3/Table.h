#pragma once

// The SQL dataset over one table of the connection: it writes its own select from the
// table name, the order, a master link, a filter, a limit and an offset, and can
// create, empty and drop the table.

#include "Data/SQLite3/SQLDataSet.h"
#include "Data/SQLite3/ValueInfo.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/IndexDefs.h"
#include "System/Platform/Params.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Jorv::SQLite3 {

namespace ColumnTypeStyles {
Q_NAMESPACE
// How CreateTable writes the column types.
enum TDLColumnTypeStyle : quint8 {
    ctsDescriptiveSized, // type names with size, precision and scale
    ctsDescriptive,      // type names only
    ctsStrictTypes,      // the STRICT type words, ANY columns without a type
    ctsStrictTable,      // the STRICT type words, and the table is STRICT
};
Q_ENUM_NS(TDLColumnTypeStyle)
} // namespace ColumnTypeStyles
using ColumnTypeStyles::TDLColumnTypeStyle;
using enum ColumnTypeStyles::TDLColumnTypeStyle;

// The STRICT column type a field of the type is created with; dates, times and GUIDs
// by how the process stores them.
TSQLiteStrictType FieldTypeToStrictType(System::TFieldType DataType);

class TDLTable : public TDLSQLDataSet
{
    Q_OBJECT
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(QString MasterFields READ MasterFields WRITE SetMasterFields)
    Q_PROPERTY(Jorv::System::TDataSource *MasterSource READ MasterSource WRITE SetMasterSource)
    Q_PROPERTY(bool DefaultIndex READ DefaultIndex WRITE SetDefaultIndex)
    Q_PROPERTY(bool Exists READ Exists)
    Q_PROPERTY(QString IndexName READ IndexName WRITE SetIndexName)
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)
    Q_PROPERTY(QString DescFields READ DescFields WRITE SetDescFields)
    Q_PROPERTY(bool StoreDefs READ StoreDefs WRITE SetStoreDefs)
    Q_PROPERTY(int Limit READ Limit WRITE SetLimit)
    Q_PROPERTY(int Offset READ Offset WRITE SetOffset)
    Q_PROPERTY(bool ShowRowID READ ShowRowID WRITE SetShowRowID)
    Q_PROPERTY(bool IsWithoutRowID READ IsWithoutRowID WRITE SetIsWithoutRowID)
    Q_PROPERTY(bool IsStrict READ IsStrict WRITE SetIsStrict)
    Q_PROPERTY(Jorv::SQLite3::ColumnTypeStyles::TDLColumnTypeStyle ColumnTypeStyle
                   READ ColumnTypeStyle WRITE SetColumnTypeStyle)

public:
    Q_INVOKABLE explicit TDLTable(QObject *AOwner = nullptr);
    ~TDLTable() override;

    // ---- properties
    const QString &TableName() const { return FTableName; }
    // Refused while open.
    void SetTableName(const QString &Value);
    QString MasterFields() const { return FMasterLink->FieldNames(); }
    void SetMasterFields(const QString &Value);
    System::TDataSource *MasterSource() const { return FMasterLink->DataSource(); }
    // "Circular reference" for a source whose dataset follows this table.
    void SetMasterSource(System::TDataSource *Value);
    bool DefaultIndex() const { return FDefaultIndex; }
    void SetDefaultIndex(bool Value) { FDefaultIndex = Value; }
    // Open, or the connection has the table.
    bool Exists();
    QString IndexName() const { return FFieldsIndex ? QString() : FIndexName; }
    void SetIndexName(const QString &Value) { SetIndex(Value, false); }
    QString IndexFieldNames() const { return FFieldsIndex ? FIndexName : QString(); }
    void SetIndexFieldNames(const QString &Value) { SetIndex(Value, !Value.isEmpty()); }
    const QString &DescFields() const { return FDescFields; }
    void SetDescFields(const QString &Value);
    System::TIndexDefs &IndexDefs() { return FIndexDefs; }
    void SetIndexDefs(const System::TIndexDefs &Value);
    bool StoreDefs() const { return FStoreDefs; }
    void SetStoreDefs(bool Value) { FStoreDefs = Value; }
    int Limit() const { return FLimit; }
    void SetLimit(int Value);
    int Offset() const { return FOffset; }
    void SetOffset(int Value);
    bool ShowRowID() const { return FShowRowID; }
    void SetShowRowID(bool Value);
    bool IsWithoutRowID() const { return FIsWithoutRowID; }
    void SetIsWithoutRowID(bool Value) { FIsWithoutRowID = Value; }
    bool IsStrict() const { return FIsStrict; }
    void SetIsStrict(bool Value) { FIsStrict = Value; }
    TDLColumnTypeStyle ColumnTypeStyle() const { return FColumnTypeStyle; }
    void SetColumnTypeStyle(TDLColumnTypeStyle Value) { FColumnTypeStyle = Value; }

    // ---- the table itself
    // The table from the field and index definitions (made from the fields when there
    // are none); refused while open.
    void CreateTable();
    void DeleteTable();
    void EmptyTable();

    // ---- order fields and the master link
    int IndexFieldCount();
    // The Index-th order field; "Index field missing" beyond the last.
    System::TField *GetIndexField(int Index);
    void SetIndexField(int Index, System::TField *Value);
    void GetIndexNames(QStringList &List);
    void GetDetailLinkFields(QList<System::TField *> &MasterFields,
                             QList<System::TField *> &DetailFields);
    System::TDataSource *GetDataSource() const override { return MasterSource(); }

    // ---- new virtual operation
    // SQLStr and the current SQL become the table select with order, filter and limit.
    virtual void BuildTableSQL();

    // ---- overrides of the SQL dataset
    // The master's values of the current select, bound in the order the select names
    // them; null without a master condition.
    System::TParams *GetPagerParams() override;
    void BindStatementParams(TSQLHandle &SQLHandle) override;
    QString GetBaseSQL() override;

protected:
    void Initialize() override;
    bool GetServerFilter() override;
    void AfterCreateFields() override;
    void InternalInitFieldDefs() override;
    void InternalOpen() override;
    void InternalClose() override;
    void DoOnNewRecord() override;

private:
    void SetIndex(const QString &Name, bool FieldsMode);
    void SplitLinkFields();
    // The definitions from the connection; the primary index's fields with them.
    void UpdateIndexDefs();
    void NoteIndexDefs();
    // Params receives the master's values the condition binds.
    QString BuildTableSelect(bool WithOrder, bool WithFilter, System::TParams &Params);
    QStringList SelectedFieldNames();
    QString MasterWhereClause(System::TParams &Params);
    QString OrderList();
    QStringList OrderFieldNames();
    // The type words of a new column; Size, Precision and Scale only when sized.
    QString ColumnType(const System::TFieldDef &Def, QString &Size, QString &Precision,
                       QString &Scale) const;
    void MakeFieldDefsFromFields();
    void MasterChanged(QObject *Sender);
    void MasterDisabled(QObject *Sender);
    void ReopenForMaster();

    QString FTableName;
    System::TIndexDefs FIndexDefs;
    bool FIndexDefsUpdated = false;
    bool FFieldsIndex = false;
    QString FIndexName;
    bool FDefaultIndex = true;
    std::unique_ptr<System::TMasterDataLink> FMasterLink;
    QStringList FMasterFieldsList;
    QStringList FDetailFieldsList;
    bool FStoreDefs = false;
    QString FPrimaryIndexFields;
    qint32 FOffset = 0;
    qint32 FLimit = -1;
    QString FDescFields;
    bool FShowRowID = false;
    bool FIsWithoutRowID = false;
    bool FIsStrict = false;
    TDLColumnTypeStyle FColumnTypeStyle = ctsDescriptiveSized;
    // The master's values the current select binds; empty without a master condition.
    System::TParams FMasterParams;
};

} // namespace Jorv::SQLite3
