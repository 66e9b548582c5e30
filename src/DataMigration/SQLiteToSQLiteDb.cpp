/*
 * Carries out the transfer directly on another open SQLite connection. Schema statements run at
 * once, while rows go through prepared inserts: CopyRecord prepares one at a table's first row,
 * keeps it in FInserts and steps it per row until EndTableRows finalizes it. These statements
 * belong to the destination connection, which must stay open while FInserts holds any. They are
 * therefore released before a failed object or the run is closed, and at the latest on
 * destruction.
 */
#include "DataMigration/SQLiteToSQLiteDb.h"

#include "Data/SQLite3/DriverCodes.h"
#include "DataMigration/DestinationRun.h"

#include "Data/DataSet.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

namespace Jorv::DataMigration {

namespace {

// Used for both the column list and the parameters of an insert, which keeps the two equal in
// number and order. With different tests, values would land in the wrong columns.
bool IsInsertedField(const System::TField *Field)
{
    return !Field->ReadOnly() && Field->FieldKind() == System::fkData;
}

} // namespace

TSQLiteToSQLiteDb::~TSQLiteToSQLiteDb()
{
    FinalizeInserts();
}

const TDataMigrationServiceClass &TSQLiteToSQLiteDb::Class()
{
    static const TDataMigrationServiceClass cls{
        "TSQLiteToSQLiteDb", [] { return std::make_unique<TSQLiteToSQLiteDb>(); },
        &SQLite3::TDLSQLiteDatabase::staticMetaObject, &SQLite3::TDLSQLiteDatabase::staticMetaObject};
    return cls;
}

void TSQLiteToSQLiteDb::PasteObjects(SQLite3::TDLSQLiteMetadata &Source, SQLite3::TDLSQLiteDatabase &Dest,
                                     const QList<QObject *> &Objects)
{
    TSQLiteToSQLiteDb engine;
    // Leaves HideExceptions off, so a failed paste raises its error to the caller. It must come
    // first, as the settings below override some of its defaults.
    engine.InitGlobalOptions();
    TSQLiteToSQLiteOptions &options = engine.Options();
    options.SetEmptyDestination(false);
    options.SetDropDestination(false);
    options.SetIncludeDBProperties(false);
    options.SetUseTransaction(true);
    options.SetPreserveRowID(true);
    engine.SetSourceMetadata(&Source);
    engine.SetDestDatabase(&Dest);
    for (QObject *object : Objects) {
        auto *option = new TObjectOption;
        option->SetSource(object);
        options.ObjectOptions().Add(option);
    }
    engine.Execute();
}

SQLite3::TDLSQLiteDatabase *TSQLiteToSQLiteDb::DestDatabase() const
{
    return static_cast<SQLite3::TDLSQLiteDatabase *>(Dest());
}

void TSQLiteToSQLiteDb::SetDestDatabase(SQLite3::TDLSQLiteDatabase *Value)
{
    SetDest(Value);
}

void TSQLiteToSQLiteDb::BeginObject()
{
    // A savepoint per object is needed only when the run may go on after a failure. EndObject
    // tests the same option, so the two stay paired.
    if (Options().ContinueOnError())
        BeginObjectSavepoint(*DestDatabase());
}

void TSQLiteToSQLiteDb::EndObject(bool Failed)
{
    if (!Options().ContinueOnError())
        return;
    // Dropping all inserts costs later objects nothing but a new prepare, since CopyRecord
    // prepares again when it finds no statement.
    if (Failed)
        FinalizeInserts();
    EndObjectSavepoint(*DestDatabase(), Failed);
}

void TSQLiteToSQLiteDb::ExecuteSQL(const QString &SQL)
{
    DestDatabase()->Execute(SQL);
}

void TSQLiteToSQLiteDb::CopyRecord(Data::TDLDataSet &DataSet, const QString &TableName)
{
    SQLite3::TDLSQLiteDatabase &db = *DestDatabase();
    // The lookup adds an empty entry for a new table; its null Statement shows that the insert is
    // yet to be prepared.
    TInsertStatement &insert = FInserts[TableName];
    if (!insert.Statement) {
        QStringList columns;
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            const System::TField *field = DataSet.Fields()[i];
            if (IsInsertedField(field))
                columns.append(Data::QuoteIdentifierAlways(SQLite3::GetFieldOrigin(field)));
        }
        if (columns.isEmpty()) {
            // Takes out the empty entry that the lookup above has just added.
            FInserts.remove(TableName);
            throw System::Exception(MigrationText("Could not insert empty record"));
        }
        // Table t with the columns a and b gives insert into t(a, b) values(?, ?), with the column
        // names quoted.
        insert.SQL = QStringLiteral("insert into %1(%2) values(%3)")
                         .arg(Data::RequoteQualifiedName(TableName), columns.join(QStringLiteral(", ")),
                              QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        db.PrepareChecked(insert.SQL, insert.Statement);
    }
    System::TParams params;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        System::TField *field = DataSet.Fields()[i];
        // A browsed row may hold only part of a large value.
        DataSet.RequestFullData(field);
        if (IsInsertedField(field))
            SQLite3::AssignInsertValueToParam(db, field, params.AddParam());
    }
    db.BindParamsToStatement(insert.Statement, &params, insert.SQL);
    SQLite3::TSQLite3Driver &driver = *db.SQLite3Driver();
    const int code = driver.sqlite3_step(insert.Statement);
    if (code != SQLite3::SQLiteDone && code != SQLite3::SQLiteRow) {
        // Reset first, so that the statement is not left in mid-step if CheckResult raises the
        // error.
        driver.sqlite3_reset(insert.Statement);
        db.CheckResult(code, insert.SQL);
    }
    // SQLite refuses new bindings on a statement that was stepped and not reset, so the next row
    // depends on this.
    driver.sqlite3_reset(insert.Statement);
}

void TSQLiteToSQLiteDb::EndTableRows(const QString &DestName)
{
    const auto found = FInserts.find(DestName);
    // A table without rows has no entry, as the insert is prepared at the first row.
    if (found == FInserts.end())
        return;
    if (found->Statement)
        DestDatabase()->SQLite3Driver()->sqlite3_finalize(found->Statement);
    FInserts.erase(found);
}

void TSQLiteToSQLiteDb::FinalizeInserts()
{
    for (TInsertStatement &insert : FInserts)
        if (insert.Statement && DestDatabase())
            DestDatabase()->SQLite3Driver()->sqlite3_finalize(insert.Statement);
    // Leaves nothing to finalize twice when the destructor calls this again after Execute.
    FInserts.clear();
}

void TSQLiteToSQLiteDb::Execute()
{
    // Sorting stands outside ReportRunError, so an error raised here reaches the caller even with
    // HideExceptions on.
    const bool ordered = SortObjectOptions();
    ClearAborted();
    ReportRunError(Options().HideExceptions(), [&] {
        RunOnDestination(
            *DestDatabase(), Options().UseTransaction(),
            [&] {
                // The inserts are finalized on both ways out while still inside RunOnDestination,
                // before it ends its own work on the connection.
                try {
                    RunTransfer(ordered);
                } catch (...) {
                    FinalizeInserts();
                    throw;
                }
                FinalizeInserts();
            },
            [this] { return Aborted(); });
        LogSkippedSummary();
        DoTransferComplete();
    });
}

} // namespace Jorv::DataMigration
