// The statements that write one row of a dataset back to its table, and the re-reading
// of that row after a post.

#include "Data/SQLite3/Database.h"

#include "Data/DataSet.h"
#include "Data/DataSetUtils.h"
#include "Data/DbCommon/Intf.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <memory>
#include <QCoreApplication>

namespace Jorv::SQLite3 {

using System::TField;
using System::TParam;
using System::TParams;

namespace {

// The text types that get a fallback: where SupportsDataType refuses one of them, the update and
// insert code below sends the value as plain string text instead.
bool RowEditingIsWideText(System::TFieldType Type)
{
    return Type == System::ftWideString || Type == System::ftWideMemo;
}

// Appends to Dest and leaves what it already holds in front. Values meet their "?" by position, so
// the order of the calls must follow the order of the placeholders in the SQL.
void RowEditingCopyParams(const TParams &Source, TParams &Dest)
{
    for (int i = 0; i < Source.Count(); ++i)
        Dest.AddParam()->Assign(*Source[i]);
}

// A key that is the table's rowid matches one row at most; any other key (a primary
// key that takes NULLs, the columns of a view) may match several.
bool RowEditingKeyIsRowID(TDLSQLiteDatabase &Db, Data::TDLDataSet *DataSet, const QString &TableName)
{
    // A key of two or more columns, or none at all, never counts as the rowid, even if one of its
    // columns is the rowid. The caller then takes the longer, counted way.
    QStringList origins;
    Data::SplitIdentifierList(DataSet->OriginKeyFieldNames(), origins, u';');
    if (origins.size() != 1)
        return false;
    // The rowid check and the alias column work with bare names, while key lists hold quoted ones,
    // so the quotes come off first. Both forms of a rowid count: an implicit name such as rowid,
    // and the INTEGER PRIMARY KEY column that stands for it.
    const QString origin = Data::DequoteIdentifier(origins.first());
    return Db.IsRowIDField(TableName, origin)
           || Data::SameObjectName(origin, Db.GetRowIDAliasColumn(TableName));
}

// Columns must arrive quoted, since they go into the text as they are. Columns a and b give "(a,
// b) values(?, ?)". The three texts are filled in by one arg call, so a "%1" inside a name is not
// taken for a placeholder.
QString RowEditingInsertSQL(const QString &TableName, const QStringList &Columns)
{
    return QStringLiteral("insert into %1(%2) values(%3)")
        .arg(Data::RequoteQualifiedName(TableName), Columns.join(QStringLiteral(", ")),
             QStringList(Columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

} // namespace

// --- The key clause ---------------------------------------------------------------------

QString TDLSQLiteDatabase::GetKeyWhereClause(Data::TDLDataSet *DataSet, TParams &Params)
{
    // Params may already hold values from the caller, so the parameter of key column k is found at
    // first + k, not at k.
    const int first = Params.Count();
    // The old values are used because the row in the table still carries them: a user who changes
    // key 5 to 7 needs "where key = 5" for the update to find it.
    AddFieldOldValueParams(DataSet, DataSet->KeyFieldNames(), Params);
    QStringList origins;
    Data::SplitIdentifierList(DataSet->OriginKeyFieldNames(), origins, u';');
    QString clause;
    // KeyFieldNames and OriginKeyFieldNames must list the same columns in the same order, as value
    // k is tied to column k. For a key a;b whose b is NULL the result is "where a = ? and b is ?".
    // Without key columns the clause stays empty, which callers must check before they run
    // anything.
    for (int k = 0; k < origins.size(); ++k) {
        clause += k == 0 ? QStringLiteral("where ") : QStringLiteral(" and ");
        clause += Data::QuoteIdentifierAlways(origins.at(k));
        // "= NULL" is never true: a NULL key finds its row only through "is".
        const bool isNull = first + k < Params.Count() && Params[first + k]->IsNull();
        clause += isNull ? QStringLiteral(" is ?") : QStringLiteral(" = ?");
    }
    return clause;
}

// For a caller that binds the key values itself. The old values are still read, because they
// decide between "=" and "is", and are then dropped.
QString TDLSQLiteDatabase::GetKeyWhereClause(Data::TDLDataSet *DataSet)
{
    TParams params;
    return GetKeyWhereClause(DataSet, params);
}

// --- UPDATE and DELETE ------------------------------------------------------------------

QString TDLSQLiteDatabase::RowNotFoundMessage()
{
    return QCoreApplication::translate(
        "Stelvane", "No row was updated: the row no longer exists or its key changed.");
}

QString TDLSQLiteDatabase::KeyMatchesManyRowsMessage(qint64 Rows)
{
    return QCoreApplication::translate(
               "Stelvane", "No row was updated: the row's key matches %1 rows of the table. "
                           "Give the table a primary key or a rowid that tells its rows apart.")
        .arg(Rows);
}

// Statement must end in the Where clause, because a further condition may be appended with "and".
// Params holds the values for the whole Statement in placeholder order, its key values included;
// KeyParams holds those of Where alone. Returns quietly when the edit stands, and throws
// otherwise.
void TDLSQLiteDatabase::ExecuteOneRowEdit(Data::TDLDataSet *DataSet, const QString &TableName,
                                          const QString &Statement, const QString &Where,
                                          const TParams &Params, const TParams &KeyParams)
{
    // Another connection may have deleted the row or changed its key meanwhile, and a
    // key that is not the rowid may match several rows: the edit stands for one row, so
    // it either changes exactly that one or nothing, and says which. The count runs in
    // the same statement as the change, so no other connection comes between them.
    const bool unique = RowEditingKeyIsRowID(*this, DataSet, TableName);
    QString sql = Statement;
    TParams params;
    RowEditingCopyParams(Params, params);
    // The text becomes, for example, "delete from t where a = ? and (select count(*) from t where
    // a = ?) = 1". Where now occurs twice, so its values are added a second time at the end. If
    // two rows share the key, the count is 2 and neither is touched.
    if (!unique) {
        sql += QStringLiteral(" and (select count(*) from %1 %2) = 1")
                   .arg(Data::RequoteQualifiedName(TableName), Where);
        RowEditingCopyParams(KeyParams, params);
    }
    // A running total says something only as a difference, so it has to be read before the
    // statement runs.
    const qint64 changesBefore = GetTotalChanges();
    Execute(sql, params);
    const qint64 changed = GetChanges();
    if (changed == 1)
        return;
    // SQLite counts no change for a view itself: its INSTEAD OF trigger writes the
    // tables, and what the trigger wrote is all there is to go by.
    const bool view = changed == 0 && ViewExists(TableName);
    // A total that grew means the trigger wrote something, which is accepted as the edit of the
    // row.
    if (view && GetTotalChanges() > changesBefore)
        return;
    // Nothing was changed, and this second look only finds out why. A rowid key needs no count: it
    // cannot match several rows, so the row is gone. For another key, 3 matching rows lead to the
    // message that names the 3.
    const qint64 matching = unique ? 0 : CountKeyRows(TableName, Where, KeyParams);
    if (matching > 1)
        throw System::Exception(KeyMatchesManyRowsMessage(matching));
    // The trigger ran for the one row and chose to write nothing.
    if (view && matching == 1)
        return;
    throw System::Exception(RowNotFoundMessage());
}

// Takes the same clause and values as the edit, so it counts the rows the edit would have met.
// Gives 0 when there is no statement or no result row, which the caller reads as a missing row.
qint64 TDLSQLiteDatabase::CountKeyRows(const QString &TableName, const QString &Where,
                                       const TParams &KeyParams)
{
    TSQLiteSQLHandle handle(QStringLiteral("select count(*) from %1 %2")
                                .arg(Data::RequoteQualifiedName(TableName), Where),
                            this);
    Prepare(handle);
    BindParams(&handle, KeyParams);
    sqlite3_stmt *statement = handle.Handle();
    if (!statement || FSQLite3Driver->sqlite3_step(statement) != SQLiteRow)
        return 0;
    return FSQLite3Driver->sqlite3_column_int64(statement, 0);
}

void TDLSQLiteDatabase::PerformUpdate(Data::TDLDataSet *DataSet, const QString &TableName)
{
    // The key values are kept apart from the new ones, since their placeholders come after those
    // of the set list and ExecuteOneRowEdit may need them once more by themselves.
    TParams keyParams;
    const QString where = GetKeyWhereClause(DataSet, keyParams);
    // Without a where clause the update would reach every row of the table, so a dataset without
    // key columns is refused here.
    if (where.isEmpty())
        throw System::Exception(QCoreApplication::translate("Stelvane", "Cannot update a read-only dataset"));
    Data::TDLRecData *record = Data::GetActiveRecData(DataSet);
    if (!record)
        return;
    QString sql = QStringLiteral("update %1 set ").arg(Data::RequoteQualifiedName(TableName));
    TParams params;
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField *field = DataSet->Fields()[i];
        // Only changed fields are written, so columns the user left alone keep whatever another
        // connection stored in them meanwhile. Calculated and lookup fields have no column to
        // write to.
        if (field->FieldKind() != System::fkData || !record->GetModified(field))
            continue;
        // The parameter count doubles as the test for the first column: no comma goes before it.
        if (params.Count() > 0)
            sql += QStringLiteral(", ");
        sql += Data::QuoteIdentifierAlways(GetFieldOrigin(field)) + QStringLiteral(" = ?");
        TParam *param = params.AddParam();
        AssignFieldValueToParam(field, param);
        // The NULL test matters: taking a NULL field as a string would store text where NULL was
        // meant.
        if (!SupportsDataType(field->DataType()) && !param->IsNull()
            && RowEditingIsWideText(field->DataType()))
            param->SetValue(field->AsString());
    }
    // With no changed field the set list is empty, and "update t set where ..." would be a syntax
    // error, so no statement is run and this is not treated as a failure.
    if (params.Count() == 0)
        return;
    // Clause and key values are added last, in step: "set a = ?, b = ? where id = ?" takes a, b
    // and then id.
    sql += u' ' + where;
    RowEditingCopyParams(keyParams, params);
    ExecuteOneRowEdit(DataSet, TableName, sql, where, params, keyParams);
}

void TDLSQLiteDatabase::PerformDelete(Data::TDLDataSet *DataSet, const QString &TableName)
{
    // A delete has no placeholders but those of its key, so the same list serves as both the
    // statement's parameters and the key's.
    TParams params;
    const QString where = GetKeyWhereClause(DataSet, params);
    // The same refusal as in PerformUpdate; a delete without a where clause would empty the table.
    if (where.isEmpty())
        throw System::Exception(QCoreApplication::translate("Stelvane", "Cannot update a read-only dataset"));
    ExecuteOneRowEdit(DataSet, TableName,
                      QStringLiteral("delete from %1 %2").arg(Data::RequoteQualifiedName(TableName), where),
                      where, params, params);
}

// --- INSERT -----------------------------------------------------------------------------

void TDLSQLiteDatabase::PerformInsert(Data::TDLDataSet *DataSet, const QString &TableName)
{
    // The cast gives null for any other kind of dataset, and InsertNulls then counts as false.
    const auto *sqlDataSet = qobject_cast<TDLSQLDataSet *>(DataSet);
    InsertCurrentRecord(DataSet, TableName, sqlDataSet && sqlDataSet->InsertNulls());
}

void TDLSQLiteDatabase::InsertCurrentRecord(Data::TDLDataSet *DataSet, const QString &TableName,
                                            bool InsertNulls)
{
    // Without an active record the loop below does not run, no column is gathered and the call
    // ends in the "empty record" exception.
    Data::TDLRecData *record = Data::GetActiveRecData(DataSet);
    const bool editing = DataSet->State() == System::dsEdit
                         || DataSet->State() == System::dsInsert;
    QStringList columns;
    TParams params;
    for (int i = 0; i < DataSet->FieldCount() && record; ++i) {
        TField *field = DataSet->Fields()[i];
        // A browsed row may hold only part of a large value.
        if (!editing)
            DataSet->RequestFullData(field);
        if (field->ReadOnly() || field->FieldKind() != System::fkData)
            continue;
        // A column left out of an insert takes its default from the table, while an explicit NULL
        // would override that default. Fields without data are therefore skipped unless
        // InsertNulls asks for them.
        if (!InsertNulls && !record->GetHasData(field))
            continue;
        // Parameter and column are appended in the same pass, and the skips come before both, so
        // "?" number n belongs to column number n. The column takes its name in the table, which
        // may differ from the field's name.
        AssignInsertValueToParam(*this, field, params.AddParam());
        columns.append(Data::QuoteIdentifierAlways(GetFieldOrigin(field)));
    }
    if (columns.isEmpty())
        throw System::Exception(QCoreApplication::translate("Stelvane", "Could not insert empty record"));
    Execute(RowEditingInsertSQL(TableName, columns), params);
}

void TDLSQLiteDatabase::InsertCurrentRecord(System::TDataSet *DataSet, const QString &TableName,
                                            bool, const QString &SkipField)
{
    // The copy tools insert what the source row holds, NULLs and read-only fields too.
    QStringList columns;
    // Here the field names themselves serve as column names, so the target table must have columns
    // called like the source fields. The unnamed flag has no influence.
    TParams params;
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField *field = DataSet->Fields()[i];
        if (field->FieldKind() != System::fkData)
            continue;
        // An empty SkipField leaves nothing out; otherwise the one field of that name, in any
        // case, is dropped, and the table fills that column itself.
        if (!SkipField.isEmpty() && field->FieldName().compare(SkipField, Qt::CaseInsensitive) == 0)
            continue;
        AssignInsertValueToParam(*this, field, params.AddParam());
        columns.append(Data::QuoteIdentifierAlways(field->FieldName()));
    }
    if (columns.isEmpty())
        throw System::Exception(QCoreApplication::translate("Stelvane", "Could not insert empty record"));
    Execute(RowEditingInsertSQL(TableName, columns), params);
}

void TDLSQLiteDatabase::InsertCurrentRecord(DbCommon::IJorvDataSet *DataSet,
                                            const QString &TableName, bool)
{
    // This variant takes each field the interface hands out, without asking for its kind. A
    // missing field is passed over before a parameter is added, which keeps columns and values in
    // step.
    QStringList columns;
    TParams params;
    for (int i = 0; i < DataSet->GetFieldCount(); ++i) {
        const std::shared_ptr<DbCommon::IJorvField> field = DataSet->GetFields(i);
        if (!field)
            continue;
        AssignInsertValueToParam(*this, *field, params.AddParam());
        columns.append(Data::QuoteIdentifierAlways(field->GetFieldName()));
    }
    if (columns.isEmpty())
        throw System::Exception(QCoreApplication::translate("Stelvane", "Could not insert empty record"));
    Execute(RowEditingInsertSQL(TableName, columns), params);
}

void TDLSQLiteDatabase::InsertDataSet(Data::TDLDataSet *DataSet, const QString &TableName,
                                      bool InsertNulls, const QString &SkipField)
{
    // Walks the dataset's own cursor from the first row and leaves it at the end; a caller that
    // needs the old position must restore it. The loop opens no transaction itself, and an
    // exception from one row ends the copy there.
    DataSet->First();
    while (!DataSet->Eof()) {
        InsertCurrentRecord(static_cast<System::TDataSet *>(DataSet), TableName, InsertNulls,
                            SkipField);
        DataSet->Next();
    }
}

// --- Reading the row again --------------------------------------------------------------

bool TDLSQLiteDatabase::RefreshCurrentRecord(Data::TDLDataSet *DataSet, const QString &TableName)
{
    // Returns true when the row was read, and also when there is nothing to read or no key to find
    // it by. False means there is no active record or the row was not found; the active record is
    // then left as it was.
    QStringList columns;
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        const TField *field = DataSet->Fields()[i];
        // Each column is selected under the name of its field, such as column id as ID_1, because
        // the results are matched to fields by name further down.
        if (field->FieldKind() == System::fkData)
            columns.append(Data::QuoteIdentifierAlways(GetFieldOrigin(field)) + u' '
                           + Data::QuoteIdentifierAlways(field->FieldName()));
    }
    if (columns.isEmpty())
        return true;
    const QString keyFields = DataSet->KeyFieldNames();
    // A rowid is never NULL, so "= ?" is enough for it. For other keys only the text of the clause
    // is taken, as the values bound below are the current ones and not the old ones.
    const QString where = IsRowIDField(TableName, keyFields)
                              ? QStringLiteral("where ") + Data::QuoteIdentifier(keyFields)
                                    + QStringLiteral(" = ?")
                              : GetKeyWhereClause(DataSet);
    if (where.isEmpty())
        return true;
    Data::TDLRecData *active = Data::GetActiveRecData(DataSet);
    if (!active)
        return false;

    TParams params;
    // The new row's rowid is the last one inserted, also when its INTEGER PRIMARY KEY
    // column, left empty, took it.
    const QString originKey = DataSet->OriginKeyFieldNames();
    // Both names of a rowid key are tested, the implicit one and the INTEGER PRIMARY KEY column.
    // The field may still be empty after an insert, so the database is asked for the value
    // instead.
    if (DataSet->State() == System::dsInsert && !originKey.isEmpty()
        && (Data::SameObjectName(originKey, GetRowIDFieldName(TableName))
            || Data::SameObjectName(originKey, GetRowIDAliasColumn(TableName)))) {
        TParam *param = params.AddParam();
        param->SetDataType(System::ftLargeint);
        param->SetValue(System::Variant(GetLastInsertRowID()));
    } else {
        // An edited key finds the row under its new value.
        AddFieldValueParams(DataSet, keyFields, params);
    }

    const QString sql = QStringLiteral("select %1 from %2 ")
                            .arg(columns.join(QStringLiteral(", ")),
                                 Data::RequoteQualifiedName(TableName))
                        + where;
    TSQLiteSQLHandle handle(sql, this);
    Prepare(handle);
    BindParams(&handle, params);
    sqlite3_stmt *statement = handle.Handle();
    if (!statement || FSQLite3Driver->sqlite3_step(statement) != SQLiteRow)
        return false;

    // Each column carries its field's name; the row is read into a record of its own
    // and only the fields read are copied, so calculated fields and the row number of
    // the active record stay.
    std::unique_ptr<Data::TDLRecData> fresh(DataSet->NewRecData());
    QList<TField *> loaded;
    const int count = FSQLite3Driver->sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const auto *name
            = static_cast<const char16_t *>(FSQLite3Driver->sqlite3_column_name16(statement, i));
        // A result column without a name or a matching field is passed over, and the active record
        // keeps its value there.
        TField *field = name ? DataSet->FindField(QString::fromUtf16(name)) : nullptr;
        if (!field)
            continue;
        LoadColumn(statement, i, field, fresh.get(), false);
        loaded.append(field);
    }
    // Copying starts only after the whole row has been loaded, so an exception while loading
    // leaves the active record without a mix of old and new values.
    for (TField *field : std::as_const(loaded))
        active->CopyField(*fresh, field, field);
    DataSet->RememberPostedKeyValues();
    return true;
}

void AssignInsertValueToParam(const TDLSQLiteDatabase &Db, TField *Field, TParam *Param)
{
    // The parameter has to be filled first, because the tests after it look at the parameter's
    // type and value, not at the field's. A NULL skips the conversion and stays NULL.
    AssignFieldValueToParam(Field, Param);
    if (!Db.SupportsDataType(Param->DataType()) && !Param->IsNull()
        && RowEditingIsWideText(Param->DataType())) {
        Param->SetDataType(System::ftString);
        Param->SetValue(Field->AsString());
    }
}

void AssignInsertValueToParam(const TDLSQLiteDatabase &Db, const DbCommon::IJorvField &Field, TParam *Param)
{
    // The interface field has its type and value carried over by hand. After that the same text
    // fallback applies, with the text made from the value the parameter already holds.
    Param->SetDataType(Field.GetDataType());
    Param->SetValue(Field.GetAsVariant());
    if (!Db.SupportsDataType(Param->DataType()) && !Param->IsNull() && RowEditingIsWideText(Param->DataType())) {
        Param->SetDataType(System::ftString);
        Param->SetValue(Data::VariantToTextOrEmpty(Param->Value()));
    }
}

} // namespace Jorv::SQLite3
