// The columns of a prepared statement as the connection's datasets see them: one record
// per column with a name unique within the result and the field type of its declared
// type, and the field definitions made from those records. The type-name operations
// forward to the connection's type mappings.

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"

#include <QCollator>

#include <algorithm>
#include <QCoreApplication>

namespace Jorv::SQLite3 {

namespace {

// The collator GetFieldRecs passes in ignores case, so "Id" and "ID" count as the same name and
// cannot both stand in one result.
bool SameFieldNameByLocale(const QCollator &Collator, const QString &A, const QString &B)
{
    return Collator.compare(A, B) == 0;
}

// SQLite answers null where a column has no such text, as the declared type of an expression; that
// becomes an empty string here. The text is copied up to its terminating zero, because the
// library's own buffer does not outlive the statement.
QString FieldDefsColumnText(const void *Text)
{
    return Text ? QString::fromUtf16(static_cast<const char16_t *>(Text)) : QString();
}

// The types whose definitions keep the column's size.
bool KeepsSize(System::TFieldType DataType)
{
    using namespace System::FieldTypes;
    switch (DataType) {
    case ftString:
    case ftBCD:
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftWideString:
    case ftADT:
    case ftArray:
    case ftFMTBcd:
    case ftWideMemo:
        return true;
    // ftGuid ends here too: InitializeFieldDefs gives it a fixed size before it asks this
    // function.
    default:
        return false;
    }
}

} // namespace

// --- Field definitions -----------------------------------------------------------------

TSQLiteFieldDef::TSQLiteFieldDef(System::TFieldDefs *Owner)
    : System::TFieldDef(Owner)
{}

TSQLiteFieldDef::TSQLiteFieldDef(System::TFieldDefs *Owner, const QString &Name,
                                 System::TFieldType DataType, int Size, bool Required, int FieldNo)
    : System::TFieldDef(Owner, Name, DataType, Size, Required, FieldNo)
{}

// InitializeFieldDefs casts the items of this collection to TSQLiteFieldDef without a check, so
// whatever is made here must be that class or derive from it.
std::unique_ptr<System::TFieldDef> TSQLiteFieldDefs::CreateItem()
{
    return std::make_unique<TSQLiteFieldDef>(this);
}

// --- Column records --------------------------------------------------------------------

void TDLSQLiteDatabase::GetFieldRecs(System::TDataSet *DataSet, TSQLHandle &SQLHandle,
                                     TFieldRecordArray &Fields)
{
    auto *handle = dynamic_cast<TSQLiteSQLHandle *>(&SQLHandle);
    if (!handle)
        throw System::EInvalidCast(
            QCoreApplication::translate("Stelvane", "GetFieldRecs needs a statement handle made by the SQLite connection"));
    sqlite3_stmt *stmt = handle->Handle();
    // A handle without a statement counts as zero columns: Fields ends empty and none of the loops
    // below touches the null statement.
    const int count = stmt ? FSQLite3Driver->sqlite3_column_count(stmt) : 0;

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Clearing before the resize builds each record anew. The loop does not reset Generated,
    // SQLType or Precision, so values left in the caller's array would otherwise survive.
    Fields.clear();
    Fields.resize(count);
    for (int i = 0; i < count; ++i) {
        TFieldRecord &record = Fields[i];
        record.Size = 0;
        // The type and size set here remain for a column without a declared type, such as an
        // expression. InitializeFieldDefs then turns this wide string of size 0 into a wide memo.
        record.DataType = System::ftWideString;
        record.Required = false;
        record.DefaultValue.clear();
        record.FullSQLType = FieldDefsColumnText(FSQLite3Driver->sqlite3_column_decltype16(stmt, i));
        record.OriginalFieldName = FieldDefsColumnText(FSQLite3Driver->sqlite3_column_name16(stmt, i));
        QString candidate = record.OriginalFieldName;
        // The suffix is put on the original name each time, not on the last candidate, and only
        // earlier columns are compared. With columns a, a_1 and a, the third finds "a" taken, then
        // "a_1" at k = 1, and becomes "a_2" at k = 2.
        for (int k = 1;; ++k) {
            const bool taken = std::any_of(Fields.cbegin(), Fields.cbegin() + i,
                                           [&](const TFieldRecord &Earlier) {
                                               return SameFieldNameByLocale(collator, Earlier.FieldName,
                                                                            candidate);
                                           });
            if (!taken)
                break;
            candidate = QStringLiteral("%1_%2").arg(record.OriginalFieldName).arg(k);
        }
        record.FieldName = candidate;
    }

    // A table dataset marks what the table's column list does not show (generated
    // columns, the rowid) so that it is not written.
    if (const auto *table = dynamic_cast<const IDLTable *>(DataSet)) {
        TFieldRecordArray columns;
        GetFields(table->GetTableName(), columns);
        for (TFieldRecord &record : Fields) {
            const auto column = std::find_if(columns.cbegin(), columns.cend(),
                                             [&](const TFieldRecord &Column) {
                                                 // The comparison is exact, case included, and uses
                                                 // the name made unique above, so a renamed duplicate
                                                 // is looked up under its suffixed name.
                                                 return Column.FieldName == record.FieldName;
                                             });
            if (column != columns.cend())
                record.Required = column->Required;
            else
                record.Generated = true;
        }
    } else if (stmt && FSQLite3Driver->sqlite3drv_supports_column_metadata()) {
        // Statements read without a dataset come here as well, since the cast of a null dataset
        // gives null. Without column metadata in the library, Required stays false.
        MarkNotNullColumns(*handle, Fields);
    }

    // This needs a pass of its own after the names are settled, because FindField looks for a
    // field by the unique name.
    for (TFieldRecord &record : Fields) {
        record.Scale = -1;
        // A field made before the dataset opened keeps its own type.
        if (const System::TField *field = DataSet ? DataSet->FindField(record.FieldName) : nullptr) {
            record.DataType = field->DataType();
            record.Size = field->Size();
            if (const auto *floatField = qobject_cast<const System::TFloatField *>(field))
                record.Precision = floatField->Precision();
            if (const auto *scaled = dynamic_cast<const IDLScaledField *>(field))
                record.Scale = scaled->GetScale();
            // Skipping the rest keeps the declared type from overwriting what the field has set;
            // SQLType therefore stays empty for such a column.
            continue;
        }
        if (!record.FullSQLType.isEmpty()) {
            SQLStrToDataType(record.FullSQLType, record.DataType, record.Size, record.Scale);
            QString size;
            QString scale;
            // The second reading is only for the bare type name; its size and scale texts are
            // dropped.
            SQLStrToDataType(record.FullSQLType, record.SQLType, size, scale);
        }
        record.Precision = record.Size;
    }
}

// The first loop finds the single source table and the second copies Required from that table's
// columns. Each early return leaves Required as GetFieldRecs set it, which is false.
void TDLSQLiteDatabase::MarkNotNullColumns(TSQLiteSQLHandle &SQLHandle, TFieldRecordArray &Fields)
{
    // A column is required when it shows a NOT NULL column of the one table the result
    // reads: with two tables an outer join may give NULL where the table holds none.
    sqlite3_stmt *stmt = SQLHandle.Handle();
    QString schema;
    QString table;
    QStringList origins;
    for (int i = 0; i < Fields.size(); ++i) {
        // The driver may lack this function. Schema names are then empty, and tables are told
        // apart by table name alone.
        const QString columnSchema = FieldDefsColumnText(
            FSQLite3Driver->sqlite3_column_database_name16 ? FSQLite3Driver->sqlite3_column_database_name16(stmt, i)
                                                           : nullptr);
        const QString columnTable = FieldDefsColumnText(FSQLite3Driver->sqlite3_column_table_name16(stmt, i));
        // The origin is stored before the column can be skipped, so that origins keeps the same
        // indexes as Fields.
        origins.append(FieldDefsColumnText(FSQLite3Driver->sqlite3_column_origin_name16(stmt, i)));
        // An expression has no source table and does not count as a second one.
        if (columnTable.isEmpty())
            continue;
        if (!table.isEmpty() && (table != columnTable || schema != columnSchema))
            return;
        schema = columnSchema;
        table = columnTable;
    }
    if (table.isEmpty())
        return;
    TFieldRecordArray columns;
    GetFields(Data::QuoteRawQualifiedName(schema, table), columns);
    for (int i = 0; i < Fields.size(); ++i) {
        if (origins.at(i).isEmpty())
            continue;
        for (const TFieldRecord &column : std::as_const(columns)) {
            // Matching by origin name finds the column behind an alias: for "select Name as Title"
            // it is Name that is looked up, not Title.
            if (column.FieldName.compare(origins.at(i), Qt::CaseInsensitive) == 0) {
                Fields[i].Required = column.Required;
                break;
            }
        }
    }
}

// The statement is prepared but not stepped, so no row is read. With no dataset given, types come
// from the declarations alone.
void TDLSQLiteDatabase::GetFieldsFromSQL(const QString &SQL, TFieldRecordArray &Fields)
{
    CheckConnected();
    const std::unique_ptr<TSQLHandle> handle = CreateSQLHandle(SQL);
    Prepare(*handle);
    GetFieldRecs(nullptr, *handle, Fields);
}

void TDLSQLiteDatabase::InitializeFieldDefs(TSQLHandle &SQLHandle, System::TDataSet &DataSet)
{
    System::TFieldDefs &defs = DataSet.FieldDefs();
    // Checked before Clear, so a dataset with other definitions keeps them when this raises.
    if (!dynamic_cast<TSQLiteFieldDefs *>(&defs))
        throw System::EInvalidCast(QCoreApplication::translate("Stelvane", "The dataset's field definitions are not TSQLiteFieldDefs: give the dataset "
            "TSQLiteFieldDefs when it is made"));
    defs.Clear();
    TFieldRecordArray records;
    // Passing the dataset lets the fields it already has decide the type and size of their
    // columns.
    GetFieldRecs(&DataSet, SQLHandle, records);
    for (const TFieldRecord &record : std::as_const(records)) {
        auto &def = static_cast<TSQLiteFieldDef &>(*defs.AddFieldDef());
        def.SetName(record.FieldName);
        def.SetDataType(record.DataType);
        int size = 0;
        if (record.DataType == System::ftGuid)
            size = 38;
        else if (KeepsSize(record.DataType))
            size = record.Size;
        def.SetSize(size);
        // A string without a size has no limit: it is edited as a memo.
        if (size == 0 && def.DataType() == System::ftString)
            def.SetDataType(System::ftMemo);
        else if (size == 0 && def.DataType() == System::ftWideString)
            def.SetDataType(System::ftWideMemo);
        // For a column typed by its declaration the precision equals the declared size, so that
        // number is still kept here when the size above was set to 0.
        def.SetPrecision(record.Precision);
        def.SetScale(record.Scale);
        def.SetRequired(record.Required);
        def.SetOriginalFieldName(record.OriginalFieldName);
        def.SetFullSQLType(record.FullSQLType);
        def.SetSQLType(record.SQLType);
        def.SetDefaultValue(record.DefaultValue);
        if (record.Generated)
            def.SetAttributes(def.Attributes() | System::faReadonly);
    }
}

// --- Type names ------------------------------------------------------------------------

void TDLSQLiteDatabase::SQLStrToDataType(const QString &DeclaredType, QString &DataType,
                                         QString &Size, QString &Scale) const
{
    // Emptied first so that nothing from an earlier call remains in a part the declaration does
    // not give.
    DataType.clear();
    Size.clear();
    Scale.clear();
    DbCommon::TDLTypeMappings::SQLStrToDataType(DeclaredType, DataType, Size, Scale);
}

void TDLSQLiteDatabase::SQLStrToDataType(const QString &DeclaredType, System::TFieldType &DataType,
                                         QString &Size, QString &Scale) const
{
    Size.clear();
    Scale.clear();
    FTypeMappings.SQLStrToDataType(DeclaredType, DataType, Size, Scale);
}

// Unlike the overloads with text sizes, this one clears nothing beforehand. GetFieldRecs sets
// type, size and scale to ftWideString, 0 and -1 before it calls.
void TDLSQLiteDatabase::SQLStrToDataType(const QString &DeclaredType, System::TFieldType &DataType,
                                         int &Size, int &Scale) const
{
    FTypeMappings.SQLStrToDataType(DeclaredType, DataType, Size, Scale);
}

QString TDLSQLiteDatabase::DataTypeToSQLStr(System::TFieldType DataType, bool Legacy) const
{
    return FTypeMappings.DataTypeToSQLStr(DataType, Legacy);
}

QString TDLSQLiteDatabase::DataTypeToSQLStr(System::TFieldType DataType, int Size, int Scale) const
{
    return FTypeMappings.DataTypeToSQLStr(DataType, Size, Scale);
}

} // namespace Jorv::SQLite3
