/*
 * Copies tables from an ADO database into a SQLite one, following a list of object options.
 * Execute starts the run, and RunTransfer takes one table at a time through drop, create, empty
 * and copy, each step only if its option asks for it. CreateTable rewrites column types and index
 * names in the source metadata while it builds the SQL, then puts the old ones back. FAborted
 * holds the request to stop, shared by the loop over tables, the loop over rows and the wrapper
 * around the run.
 */
#include "DataMigration/ADOToSQLiteDb.h"

#include "Data/SQLite3/DriverCodes.h"
#include "DataMigration/DestinationRun.h"

#include "Data/ADO/Database.h"
#include "Data/ADO/Metadata.h"
#include "Data/DbCommon/BaseMetadata.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLGen.h"
#include "Data/SQLite3/StrictConversion.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Params.h"

#include <cassert>
#include <exception>

namespace Jorv::DataMigration {

namespace {

bool IsDateOrTimeType(System::TFieldType DataType)
{
    return DataType == System::ftDate || DataType == System::ftTime || DataType == System::ftDateTime
           || DataType == System::ftTimeStamp;
}

} // namespace

TADOToSQLiteDb::TADOToSQLiteDb()
{
    ReplaceOptions(std::make_unique<TADOToSQLiteDbOptions>());
}

const TDataMigrationServiceClass &TADOToSQLiteDb::Class()
{
    static const TDataMigrationServiceClass cls{
        "TADOToSQLiteDb", [] { return std::make_unique<TADOToSQLiteDb>(); }, &ADO::TADODatabase::staticMetaObject,
        &SQLite3::TDLSQLiteDatabase::staticMetaObject};
    return cls;
}

void TADOToSQLiteDb::SetSourceMetadata(ADO::TADOMetadata *Value)
{
    FSourceMetadata = Value;
    SetSource(Value ? Value->Database() : nullptr);
}

ADO::TADODatabase *TADOToSQLiteDb::SourceDatabase() const
{
    return static_cast<ADO::TADODatabase *>(Source());
}

SQLite3::TDLSQLiteDatabase *TADOToSQLiteDb::DestDatabase() const
{
    return static_cast<SQLite3::TDLSQLiteDatabase *>(Dest());
}

void TADOToSQLiteDb::SetDestDatabase(SQLite3::TDLSQLiteDatabase *Value)
{
    SetDest(Value);
}

// Other options that the run reads, such as ColumnTypeStyle, ContinueOnError and RemoveDBOPrefix,
// are not set here.
void TADOToSQLiteDb::InitGlobalOptions()
{
    TADOToSQLiteDbOptions &options = Options();
    options.SetDropDestination(false);
    options.SetUseTransaction(true);
    options.ObjectOptions().Clear();
    options.SetHideExceptions(false);
    options.SetEmptyDestination(false);
}

// Needs the source metadata to be set. Any choices made per table are lost, as the list is filled
// anew in the order of the metadata.
void TADOToSQLiteDb::InitDetailOptions()
{
    assert(FSourceMetadata);
    TObjectOptionList &list = Options().ObjectOptions();
    list.Clear();
    const DbCommon::TBaseTableInfoList &tables = *FSourceMetadata->Tables();
    for (qsizetype i = 0; i < tables.Count(); ++i) {
        auto *option = new TObjectOption;
        option->SetSource(tables[i]);
        list.Add(option);
    }
}

QString TADOToSQLiteDb::AdjustTableName(const DbCommon::TBaseTableInfo &Table) const
{
    QString name = Table.TableName();
    if (Options().RemoveDBOPrefix() && name.toUpper().startsWith(QStringLiteral("DBO.")))
        name = name.mid(4);
    return name;
}

// Pairs with one EndObject per table. Both test the same option, so it must not change in between.
void TADOToSQLiteDb::BeginObject()
{
    if (Options().ContinueOnError())
        BeginObjectSavepoint(*DestDatabase());
}

void TADOToSQLiteDb::EndObject(bool Failed)
{
    if (Options().ContinueOnError())
        EndObjectSavepoint(*DestDatabase(), Failed);
}

void TADOToSQLiteDb::ExecuteSQL(const QString &SQL)
{
    DestDatabase()->Execute(SQL);
}

bool TADOToSQLiteDb::CheckAborted()
{
    DoCheckAbort(FAborted);
    return FAborted;
}

void TADOToSQLiteDb::Execute()
{
    FAborted = false;
    ReportRunError(Options().HideExceptions(), [&] {
        // The abort flag goes in as a function because it is set only while RunTransfer runs; a
        // value taken here would still be false.
        RunOnDestination(*DestDatabase(), Options().UseTransaction(), [&] { RunTransfer(); },
                         [this] { return FAborted; });
        LogSkippedSummary();
        DoTransferComplete();
    });
}

void TADOToSQLiteDb::RunTransfer()
{
    TObjectOptionList &list = Options().ObjectOptions();
    const int count = int(list.Count());
    ResetSkipped(count);
    for (int i = 0; i < count; ++i) {
        DoProgress(i, count);
        if (CheckAborted())
            break;
        TObjectOption *option = list.Items(i);
        auto *table = qobject_cast<ADO::TADOTableInfo *>(option->Dest());
        if (!table)
            continue;
        // Dest describes the table to create, Source names the one to read rows from. Without an
        // ADO source the table's own source name serves for both.
        const auto *source = qobject_cast<const ADO::TADOTableInfo *>(option->Source());
        BeginObject();
        try {
            const QString destName = AdjustTableName(*table);
            if (Options().DropDestination()) {
                DoLog(MigrationText("Drop table") + QStringLiteral(": ") + table->TableName());
                ExecuteSQL(SQLite3::GetDropTableSQLByName({}, destName));
            }
            if (option->IncludeStructure())
                CreateTable(*table, !Options().IncludeConstraints());
            if (Options().EmptyDestination()) {
                DoLog(MigrationText("Empty table") + QStringLiteral(": ") + table->TableName());
                ExecuteSQL(SQLite3::GetDeleteFromSQL({}, destName));
            }
            if (option->IncludeData())
                CopyData(source ? source->SourceTableName() : table->SourceTableName(), destName);
        } catch (...) {
            // Held before EndObject runs, because the log line and the rethrow both need the
            // original error. The savepoint is ended before the error is handled or leaves, and
            // the continue below keeps EndObject(false) from ending it a second time.
            const std::exception_ptr error = std::current_exception();
            EndObject(true);
            if (!HandleObjectError(i, table->TableName(), ObjectErrorLine(error)))
                std::rethrow_exception(error);
            continue;
        }
        EndObject(false);
    }
    DoProgress(count, count);
}

// Changes the metadata's fields in place and returns what they held, in field order, for
// RestoreColumnTypes. With ctsDescriptive a varchar of size 50 becomes plain varchar;
// ctsDescriptiveSized keeps the size.
TSavedColumnTypes TADOToSQLiteDb::AdaptColumnTypes(DbCommon::TBaseTableInfo &Table) const
{
    const SQLite3::TDLColumnTypeStyle style = Options().ColumnTypeStyle();
    const DbCommon::TDLTypeMappings &mappings = DestDatabase()->TypeMappings();
    TSavedColumnTypes saved;
    DbCommon::TBaseFieldInfoList &fields = *Table.Fields();
    for (qsizetype i = 0; i < fields.Count(); ++i) {
        DbCommon::TBaseFieldInfo &field = *fields[i];
        saved.push_back({field.SQLType(), field.Size(), field.Precision(), field.Scale()});
        switch (style) {
        case SQLite3::ctsDescriptiveSized: {
            System::TFieldType dataType = System::ftUnknown;
            QString size;
            QString scale;
            mappings.SQLStrToDataType(field.SQLType(), dataType, size, scale);
            if (dataType == System::ftFloat)
                field.SetSQLType(mappings.DataTypeToSQLStr(System::ftFloat, true));
            break;
        }
        case SQLite3::ctsDescriptive: break;
        case SQLite3::ctsStrictTypes:
        case SQLite3::ctsStrictTable: {
            System::TFieldType dataType = System::ftUnknown;
            QString size;
            QString scale;
            // Reads the full type, so it has to run before size, precision and scale are cleared
            // below.
            mappings.SQLStrToDataType(field.FullSQLType(), dataType, size, scale);
            const SQLite3::TSQLiteStrictType strict
                = IsDateOrTimeType(dataType) ? SQLite3::stText : SQLite3::FieldTypeToStrictType(dataType);
            // In an ordinary SQLite table a column declared ANY has NUMERIC affinity and would
            // turn the text 007 into the number 7; without a type the value stays as it is. A
            // STRICT table demands a type for each column and accepts ANY.
            field.SetSQLType(style == SQLite3::ctsStrictTypes && strict == SQLite3::stAny
                                 ? QString()
                                 : SQLite3::StrictTypeToSQL(strict));
            break;
        }
        }
        // A STRICT table refuses a type with a size, such as TEXT(50).
        if (style != SQLite3::ctsDescriptiveSized) {
            field.SetSize({});
            field.SetPrecision({});
            field.SetScale({});
        }
    }
    return saved;
}

// Matches by position, so the field list must keep its order between saving and restoring.
void TADOToSQLiteDb::RestoreColumnTypes(DbCommon::TBaseTableInfo &Table, const TSavedColumnTypes &Saved)
{
    DbCommon::TBaseFieldInfoList &fields = *Table.Fields();
    for (qsizetype i = 0; i < fields.Count() && size_t(i) < Saved.size(); ++i) {
        DbCommon::TBaseFieldInfo &field = *fields[i];
        const TSavedColumnType &type = Saved[size_t(i)];
        field.SetSQLType(type.SQLType);
        field.SetSize(type.Size);
        field.SetPrecision(type.Precision);
        field.SetScale(type.Scale);
    }
}

void TADOToSQLiteDb::CreateTable(DbCommon::TBaseTableInfo &Table, bool ColumnsOnly)
{
    const QString tableName = AdjustTableName(Table);
    DoLog(MigrationText("Create table") + QStringLiteral(": ") + Table.TableName());
    const TSavedColumnTypes saved = AdaptColumnTypes(Table);
    // The types go back on success and on failure, or the next run would adapt types that were
    // already adapted.
    try {
        ExecuteSQL(SQLite3::GetBaseCreateTableSQL(Table, ColumnsOnly, tableName,
                                                   Options().ColumnTypeStyle() == SQLite3::ctsStrictTable));
    } catch (...) {
        RestoreColumnTypes(Table, saved);
        throw;
    }
    RestoreColumnTypes(Table, saved);

    // With constraints the primary key belongs to the table itself and its index is left out; with
    // columns only, that index is created like the others.
    const DbCommon::TBaseIndexInfo *primary = ColumnsOnly ? nullptr : SQLite3::FindPrimaryKeyIndex(Table);
    QList<DbCommon::TBaseIndexInfo *> indexes;
    for (qsizetype i = 0; i < Table.Indexes()->Count(); ++i)
        if ((*Table.Indexes())[i] != primary)
            indexes << (*Table.Indexes())[i];
    if (indexes.isEmpty())
        return;
    DoLog(MigrationText("Create indexes") + QStringLiteral(": ") + Table.TableName());
    for (DbCommon::TBaseIndexInfo *index : indexes) {
        // Index names are shared by a whole SQLite database, so two tables that both have IX_Name
        // would clash; with the prefix, Orders gets Orders_IX_Name. The metadata gets its own name
        // back whether or not the statement succeeds.
        const Data::TIdentString ownName = index->IndexName();
        // SQLite keeps names that begin with "sqlite_" to itself, and its ODBC driver
        // reports the indexes of keys and UNIQUE constraints under such names: those
        // get the table's prefix too, or no such index could be created.
        if (Options().PrefixIndexName() || ownName.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive))
            index->SetIndexName(tableName + u'_' + ownName);
        try {
            ExecuteSQL(SQLite3::GetBaseCreateIndexSQL(Table, *index, tableName));
        } catch (...) {
            index->SetIndexName(ownName);
            throw;
        }
        index->SetIndexName(ownName);
    }
}

void TADOToSQLiteDb::CopyData(const QString &SourceName, const QString &DestName)
{
    DoLog(MigrationText("Copy data"));
    ADO::TADODatabase &source = *SourceDatabase();
    SQLite3::TDLSQLiteDatabase &dest = *DestDatabase();
    // Counted in 64 bits: a source table may hold more rows than 32 bits count.
    const qint64 total = source.GetRecordCount(SourceName);
    qint64 records = 0;
    // The insert that InsertCurrentRecord runs for each row, prepared once for the
    // table: every column of the row, NULLs included, bound as parameters.
    QString insertSQL;
    // Stays null until the first row arrives, so an empty table prepares nothing and finish has
    // nothing to finalize.
    sqlite3_stmt *insert = nullptr;
    SQLite3::TSQLite3Driver &driver = *dest.SQLite3Driver();
    // Runs after success, abort and failure alike. Passing records as the total too closes the
    // progress at what was copied: stopping at 200 of 1000 rows reports 200 of 200.
    const auto finish = [&] {
        if (insert)
            driver.sqlite3_finalize(insert);
        insert = nullptr;
        DoTableProgress(DestName, records, records);
    };
    try {
        const std::shared_ptr<DbCommon::IJorvDataSet> rows = source.OpenTableIntf(SourceName);
        while (!rows->Eof()) {
            // Values are bound by position, so this loop and the one that builds the column list
            // must walk the fields in the same order.
            System::TParams params;
            for (int i = 0; i < rows->GetFieldCount(); ++i)
                SQLite3::AssignInsertValueToParam(dest, *rows->GetFields(i), params.AddParam());
            if (!insert) {
                QStringList columns;
                for (int i = 0; i < rows->GetFieldCount(); ++i)
                    columns << Data::QuoteIdentifierAlways(rows->GetFields(i)->GetFieldName());
                if (columns.isEmpty())
                    throw System::Exception(MigrationText("Could not insert empty record"));
                // The arg call with three texts fills the places in one pass, so a %2 inside a
                // table name is not taken for a place.
                insertSQL = QStringLiteral("insert into %1(%2) values(%3)")
                                .arg(Data::QuoteIdentifierAlways(DestName), columns.join(QStringLiteral(", ")),
                                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
                dest.PrepareChecked(insertSQL, insert);
            }
            dest.BindParamsToStatement(insert, &params, insertSQL);
            // The result is kept so that the reset can come before the check: SQLite refuses to
            // bind the next row's values to a statement that was stepped but not reset.
            const int code = driver.sqlite3_step(insert);
            driver.sqlite3_reset(insert);
            if (code != SQLite3::SQLiteDone && code != SQLite3::SQLiteRow)
                dest.CheckResult(code, insertSQL);
            rows->Next();
            ++records;
            // An abort leaves the loop normally, so the rows inserted so far are not undone here;
            // RunTransfer asks again before it starts another table.
            if (records % 100 == 0) {
                DoTableProgress(DestName, records, total);
                if (CheckAborted())
                    break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace Jorv::DataMigration
