/*
 * Turns the chosen schema objects of a SQLite database into SQL statements and row copies, which
 * go to the virtual ExecuteSQL and CopyRecord for a derived engine to carry out. RunTransfer makes
 * up to four passes over the object options: columns-only tables when no dependency order was
 * found, then structure, then table rows, then triggers. The passes share the option index, which
 * keys both the skipped objects and FColumnsOnlyTables, so the list must keep its order and length
 * during a run. The source metadata and the options have to be set, and the options sorted, before
 * RunTransfer starts.
 */
#include "DataMigration/SQLiteToSQLite.h"

#include "DataMigration/DestinationRun.h"

#include "Data/DbCommon/BaseMetadata.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/Query.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Platform/Exception.h"

#include <cassert>
#include <exception>

namespace Jorv::DataMigration {

using SQLite3::TSQLiteTableInfo;
using SQLite3::TSQLiteTriggerInfo;
using SQLite3::TSQLiteViewInfo;
using SQLite3::TSQLiteVirtualTableInfo;

namespace {

// Gives the source object behind an option. The sort callbacks receive plain QObject pointers, so
// the unchecked cast holds only while the sorted list contains nothing but TObjectOption items.
const QObject *OptionSource(const QObject *Option)
{
    return static_cast<const TObjectOption *>(Option)->Source();
}

} // namespace

TSQLiteToSQLite::TSQLiteToSQLite()
{
    // Options() casts to this type without a check, so the replacement has to happen before the
    // options are first used.
    ReplaceOptions(std::make_unique<TSQLiteToSQLiteOptions>());
}

void TSQLiteToSQLite::SetSourceMetadata(SQLite3::TDLSQLiteMetadata *Value)
{
    FSourceMetadata = Value;
    // Keeps the base service's source in step with the model; a null model clears both.
    SetSource(Value ? Value->Database() : nullptr);
}

SQLite3::TDLSQLiteDatabase *TSQLiteToSQLite::SourceDatabase() const
{
    return static_cast<SQLite3::TDLSQLiteDatabase *>(Source());
}

const QMetaObject *TSQLiteToSQLite::SourceClass() const
{
    return &SQLite3::TDLSQLiteDatabase::staticMetaObject;
}

// Clears the object options as well, so objects have to be chosen after this call. PreserveRowID
// is not touched and keeps the value it had.
void TSQLiteToSQLite::InitGlobalOptions()
{
    TSQLiteToSQLiteOptions &options = Options();
    options.SetDropDestination(false);
    options.SetIncludeDBProperties(true);
    options.SetUseTransaction(true);
    options.ObjectOptions().Clear();
    options.SetHideExceptions(false);
    options.SetEmptyDestination(false);
}

void TSQLiteToSQLite::InitDetailOptions()
{
    assert(FSourceMetadata);
    TObjectOptionList &list = Options().ObjectOptions();
    // The list is rebuilt from nothing, so a second call replaces the earlier choice and adds no
    // duplicates.
    list.Clear();
    const auto add = [&list](QObject *Item) {
        auto *option = new TObjectOption;
        option->SetSource(Item);
        list.Add(option);
    };
    DbCommon::TBaseTableInfoList *tables = FSourceMetadata->UserTables();
    for (qsizetype i = 0; i < tables->Count(); ++i)
        add(tables->Items(i));
    SQLite3::TSQLiteVirtualTableInfoList *virtualTables = FSourceMetadata->GetVirtualTables();
    for (qsizetype i = 0; i < virtualTables->Count(); ++i)
        add(virtualTables->Items(i));
    DbCommon::TBaseViewInfoList *views = FSourceMetadata->Views();
    for (qsizetype i = 0; i < views->Count(); ++i)
        add(views->Items(i));
}

// --- The steps ------------------------------------------------------------------------

void TSQLiteToSQLite::RunStep(const char *Label, const QString &Name, const QString &SQL)
{
    // Logged before the statement runs, so that a failing statement is preceded in the log by the
    // step it belongs to.
    DoLog(MigrationText(Label) + QStringLiteral(": ") + Name);
    ExecuteSQL(SQL);
}

void TSQLiteToSQLite::WriteDatabaseProperties()
{
    if (!Options().IncludeDBProperties())
        return;
    SQLite3::TSQLiteDatabaseParams &params = SourceDatabase()->DatabaseParams();
    // SQLite takes a new encoding only while the database is still empty, and a new page size or a
    // switch from no auto-vacuum needs an empty file or a later VACUUM. RunTransfer therefore
    // calls this before it creates the first object.
    ExecuteSQL(SQLite3::GetPragmaIntSQL({}, QStringLiteral("auto_vacuum"), params.AutoVacuum()));
    ExecuteSQL(SQLite3::GetPragmaSQL({}, QStringLiteral("encoding"), params.Encoding()));
    ExecuteSQL(SQLite3::GetPragmaIntSQL({}, QStringLiteral("page_size"), params.PageSize()));
}

// RunTransfer calls this without looking at the option, which is tested here. It also runs for a
// table whose IncludeData is off, which then ends up empty.
void TSQLiteToSQLite::EmptyTable(const TSQLiteTableInfo &Table)
{
    if (!Options().EmptyDestination())
        return;
    RunStep("Empty table", Table.Name(), SQLite3::GetDeleteTableRowsSQL(Table));
}

// In a run without an order a table can come here twice, once in the preliminary pass and once in
// the structure pass.
void TSQLiteToSQLite::DropTable(const TSQLiteTableInfo &Table)
{
    if (!Options().DropDestination())
        return;
    RunStep("Drop table", Table.Name(), SQLite3::GetDropTableSQL(Table));
}

void TSQLiteToSQLite::CreateTable(const TSQLiteTableInfo &Table, bool ColumnsOnly)
{
    RunStep("Create table", Table.Name(), SQLite3::GetCreateTableSQL(Table, ColumnsOnly));
    // Indexes are made for the columns-only form too. SQLite drops them along with that table, so
    // the full definition can create them again under the same names.
    const DbCommon::TBaseIndexInfoList &indexes = *Table.Indexes();
    if (indexes.Count() == 0)
        return;
    DoLog(MigrationText("Create indexes") + QStringLiteral(": ") + Table.Name());
    for (qsizetype i = 0; i < indexes.Count(); ++i)
        ExecuteSQL(SQLite3::GetCreateIndexSQL(Table, *qobject_cast<SQLite3::TSQLiteIndexInfo *>(indexes[i])));
}

void TSQLiteToSQLite::CreateTableTriggers(const TSQLiteTableInfo &Table)
{
    const DbCommon::TBaseTriggerInfoList &triggers = *Table.Triggers();
    if (triggers.Count() == 0)
        return;
    DoLog(MigrationText("Create triggers") + QStringLiteral(": ") + Table.Name());
    for (qsizetype i = 0; i < triggers.Count(); ++i)
        ExecuteSQL(SQLite3::GetCreateTriggerSQL(Table, *qobject_cast<TSQLiteTriggerInfo *>(triggers[i])));
}

void TSQLiteToSQLite::DropView(const TSQLiteViewInfo &View)
{
    if (!Options().DropDestination())
        return;
    RunStep("Drop view", View.Name(), SQLite3::GetDropViewSQL(View));
}

void TSQLiteToSQLite::CreateView(const TSQLiteViewInfo &View)
{
    RunStep("Create view", View.Name(), SQLite3::GetCreateViewSQL(View));
}

void TSQLiteToSQLite::CreateViewTriggers(const TSQLiteViewInfo &View)
{
    const SQLite3::TSQLiteTriggerInfoList &triggers = *View.Triggers();
    if (triggers.Count() == 0)
        return;
    DoLog(MigrationText("Create triggers") + QStringLiteral(": ") + View.Name());
    for (qsizetype i = 0; i < triggers.Count(); ++i)
        ExecuteSQL(SQLite3::GetCreateViewTriggerSQL(View, *triggers[i]));
}

void TSQLiteToSQLite::EmptyVirtualTable(const TSQLiteVirtualTableInfo &Table)
{
    if (!Options().EmptyDestination())
        return;
    RunStep("Empty virtual table", Table.Name(), SQLite3::GetDeleteVirtualTableRowsSQL(Table));
}

void TSQLiteToSQLite::DropVirtualTable(const TSQLiteVirtualTableInfo &Table)
{
    if (!Options().DropDestination())
        return;
    RunStep("Drop virtual table", Table.Name(), SQLite3::GetDropVirtualTableSQL(Table));
}

void TSQLiteToSQLite::CreateVirtualTable(const TSQLiteVirtualTableInfo &Table)
{
    RunStep("Create virtual table", Table.Name(), SQLite3::GetCreateVirtualTableSQL(Table));
}

void TSQLiteToSQLite::DropColumnsOnlyTable(const TSQLiteTableInfo &Table)
{
    // Does not look at DropDestination, because the table was made by this run and is no earlier
    // content of the destination.
    ExecuteSQL(SQLite3::GetDropTableSQL(Table));
}

void TSQLiteToSQLite::CopyData(const QString &SourceName, const QString &DestName)
{
    DoLog(MigrationText("Copy data"));
    SQLite3::TDLSQLiteDatabase &source = *SourceDatabase();
    const QString from = Data::RequoteQualifiedName(SourceName);
    qint64 total = 0;
    {
        SQLite3::TDLQuery count;
        count.SetDatabase(&source);
        count.SetSQLText(QStringLiteral("select count(*) as c from %1").arg(from));
        count.Open();
        bool ok = false;
        // The count serves the progress display only: if it cannot be read as a number, the total
        // becomes 0 and the rows are copied all the same.
        total = count.FieldByName(QStringLiteral("c"))->AsString().toLongLong(&ok);
        if (!ok)
            total = 0;
    }
    // An empty name, because the option is off or the source gave none, leaves the row id out of
    // the select below.
    const QString rowID = Options().PreserveRowID() ? source.GetRowIDFieldName(SourceName) : QString();
    QStringList names;
    source.GetDataFieldNamesFromTable(SourceName, names);
    // The names are raw: a column really called [x] is not the column x.
    for (QString &name : names)
        name = Data::QuoteIdentifierAlways(name);
    // Columns a and b give a list of the two quoted names parted by a comma. If the source reports
    // no names, the asterisk takes whatever the table yields.
    const QString columns = names.isEmpty() ? QStringLiteral("*") : names.join(QStringLiteral(", "));

    qint64 records = 0;
    SQLite3::TDLQuery rows;
    // Runs on the normal and on the error path, so that the last count is reported and a derived
    // engine can release what it keeps for the table. The name must be the one given to
    // CopyRecord, since it may serve as a key.
    const auto finish = [&] {
        DoTableProgress(DestName, records, total);
        EndTableRows(DestName);
    };
    try {
        rows.SetDatabase(&source);
        // With the row id rowid and the columns a and b this reads rowid as rowid, a, b. Without
        // the alias SQLite may name the result column after the INTEGER PRIMARY KEY column that
        // rowid stands for.
        rows.SetSQLText(rowID.isEmpty() ? QStringLiteral("select %1 from %2").arg(columns, from)
                                        : QStringLiteral("select %1 as %1, %2 from %3").arg(rowID, columns, from));
        rows.Open();
        while (!rows.Eof()) {
            CopyRecord(rows, DestName);
            rows.Next();
            ++records;
            // For 250 rows this reports 100 and 200, and finish reports 250.
            if (records % 100 == 0)
                DoTableProgress(DestName, records, total);
            // Polled after each row, so a stop takes effect inside a large table; the rows copied
            // so far are left to the caller to keep or undo.
            if (CheckAborted())
                break;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// --- The run --------------------------------------------------------------------------

bool TSQLiteToSQLite::CheckAborted()
{
    DoCheckAbort(FAborted);
    return FAborted;
}

// Compares and orders by the source objects, not by the options that hold them. The result has to
// reach RunTransfer, which makes its preliminary pass when there is no order.
bool TSQLiteToSQLite::SortObjectOptions()
{
    return DbCommon::SortObjectListByDependencies(
        Options().ObjectOptions(),
        [](const QObject *A, const QObject *B) { return DbCommon::CompareMetadataItems(OptionSource(A), OptionSource(B)); },
        [](const QObject *Item, const QObject *Dependency) {
            // Asks whether the first object refers to the second; with the two swapped, a view
            // would be placed before the tables it reads.
            return DbCommon::MetadataItemReferences(OptionSource(Item), OptionSource(Dependency));
        });
}

QString TSQLiteToSQLite::ObjectName(const QObject *Object) const
{
    // An object that is no metadata item is named by its class, and null gives an empty name, so
    // an error can be reported for either.
    if (auto *item = qobject_cast<const DbCommon::TMetadataBaseItem *>(Object))
        return item->Name();
    return Object ? QString::fromLatin1(Object->metaObject()->className()) : QString();
}

// Brackets one piece of work on one object. A failed step is closed with EndObject(true) before it
// is reported; then HandleObjectError decides whether the run goes on or the error is raised
// again.
template <class TStep>
void TSQLiteToSQLite::RunObjectStep(int Index, const TStep &Step)
{
    BeginObject();
    try {
        Step();
    } catch (...) {
        // Taken before EndObject does its own work, so that the message and the rethrow both use
        // the step's own error.
        const std::exception_ptr error = std::current_exception();
        EndObject(true);
        const QString message = ObjectErrorLine(error);
        if (!HandleObjectError(Index, ObjectName(Options().ObjectOptions().Items(Index)->Dest()), message))
            std::rethrow_exception(error);
        return;
    }
    // Outside the try block, so an error while closing a successful object ends the run and is not
    // handled as the object's own.
    EndObject(false);
}

void TSQLiteToSQLite::RunTransfer(bool Ordered)
{
    TObjectOptionList &list = Options().ObjectOptions();
    const int count = int(list.Count());
    // Skips and columns-only marks are indexes into this run's list; leftovers from an earlier run
    // would hit the wrong objects.
    ResetSkipped(count);
    FColumnsOnlyTables.clear();
    WriteDatabaseProperties();
    DoProgress(0, count);

    // Two objects that refer to each other cannot be ordered. Creating the rowid tables by their
    // columns alone first means that the names exist when the structure pass reaches the
    // definitions using them.
    if (!Ordered) {
        for (int i = 0; i < count && !CheckAborted(); ++i) {
            TObjectOption *option = list.Items(i);
            auto *table = qobject_cast<TSQLiteTableInfo *>(option->Dest());
            if (!table || IsSkipped(i))
                continue;
            // A WITHOUT ROWID table has no form without its key; SQLite takes forward
            // references, so it waits for its full definition in the structure pass.
            if (table->WithoutRowID())
                continue;
            RunObjectStep(i, [&] {
                DropTable(*table);
                if (option->IncludeStructure()) {
                    CreateTable(*table, true);
                    // Marked only once CreateTable has returned, so a table that failed here, for
                    // instance because its name was taken, is not later dropped as this run's own.
                    FColumnsOnlyTables.insert(i);
                }
            });
        }
    }

    for (int i = 0; i < count && !CheckAborted(); ++i) {
        TObjectOption *option = list.Items(i);
        if (IsSkipped(i))
            continue;
        RunObjectStep(i, [&] {
            QObject *object = option->Dest();
            if (auto *table = qobject_cast<TSQLiteTableInfo *>(object)) {
                // With DropDestination on this already removes the columns-only form, which is why
                // the test below then leaves out the second drop.
                DropTable(*table);
                if (option->IncludeStructure()) {
                    // Without an order every table came first without its constraints;
                    // SQLite takes forward references, so the full definition replaces it.
                    if (FColumnsOnlyTables.contains(i) && !Options().DropDestination())
                        DropColumnsOnlyTable(*table);
                    CreateTable(*table, false);
                }
            } else if (auto *virtualTable = qobject_cast<TSQLiteVirtualTableInfo *>(object)) {
                DropVirtualTable(*virtualTable);
                if (option->IncludeStructure())
                    CreateVirtualTable(*virtualTable);
                // Virtual tables are emptied and filled in this pass, since the data pass below
                // handles TSQLiteTableInfo objects only.
                EmptyVirtualTable(*virtualTable);
                if (option->IncludeData())
                    CopyData(ObjectName(option->Source()), virtualTable->Name());
            } else if (auto *view = qobject_cast<TSQLiteViewInfo *>(object)) {
                DropView(*view);
                if (option->IncludeStructure())
                    CreateView(*view);
            }
        });
    }

    for (int i = 0; i < count && !CheckAborted(); ++i) {
        TObjectOption *option = list.Items(i);
        if (IsSkipped(i))
            continue;
        if (auto *table = qobject_cast<TSQLiteTableInfo *>(option->Dest())) {
            RunObjectStep(i, [&] {
                EmptyTable(*table);
                if (option->IncludeData())
                    CopyData(ObjectName(option->Source()), table->Name());
            });
        }
        // Views and virtual tables advance the count too, while a skipped option reports nothing:
        // with five options and the third skipped, the calls are 1, 2, 4 and 5 of 5.
        DoProgress(i + 1, count);
    }

    // Triggers wait until the rows are in, because an existing insert trigger would fire for each
    // copied row and change the data again.
    for (int i = 0; i < count && !CheckAborted(); ++i) {
        TObjectOption *option = list.Items(i);
        if (IsSkipped(i))
            continue;
        RunObjectStep(i, [&] {
            QObject *object = option->Dest();
            if (auto *table = qobject_cast<TSQLiteTableInfo *>(object))
                CreateTableTriggers(*table);
            else if (auto *view = qobject_cast<TSQLiteViewInfo *>(object))
                CreateViewTriggers(*view);
        });
    }
    // Also sent when an abort cut the passes short; an exception leaves it out.
    DoProgress(100, 100);
}

} // namespace Jorv::DataMigration
