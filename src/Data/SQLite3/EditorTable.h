#pragma once

// The table redesign planner: compares a table as the database holds it with the table
// as the designer wants it and writes the script that turns one into the other. Its
// parts:
//   EditorTable.cpp         the plan: the column mapping, the kind of change, the
//                           rename, index and trigger scripts, the rebuild through a
//                           temporary table with its row copy and foreign-key check;
//   EditorTableAlter.cpp    the change written as ALTER TABLE statements, when a replay
//                           on a copy proves it gives the destination;
//   EditorTableRestore.cpp  the quoting restore after renames, and the checked patches
//                           of the schema table;
//   EditorTableChecks.cpp   the checks a rebuild makes inside its savepoint: no row lost
//                           or rewritten, no parent row lost by a referencing table.

#include "Data/SQLite3/EditorBase.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Async.h"

#include <QFlags>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;
class TSQLiteDependencyMap;

enum TTableChange : quint8 {
    tcNew = 0x01,       // there is no source table
    tcRename = 0x02,    // TableName differs
    tcIndexes = 0x04,   // Indexes differ
    tcTriggers = 0x08,  // Triggers differ
    tcStructure = 0x10, // columns, constraints, table options or the row copy differ
};
Q_DECLARE_FLAGS(TTableChanges, TTableChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTableChanges)

// Set from the application's restructure mode: true never tries ALTER TABLE.
bool AlwaysRebuildTables();
void SetAlwaysRebuildTables(bool Value);

// The savepoint around every design script, and the prefix of the table that holds the
// old rows while a table is rebuilt or renamed by letter case.
QString DesignSavepointName();
QString TemporaryTablePrefix();

// --- Schema-table patches and the quoting restore (EditorTableAlter.cpp,
// EditorTableRestore.cpp)

// The savepoint around the script that puts the configured quoting back after a rename.
QString QuotingRestoreSavepointName();
// The comment that tells the user why that second script follows, as one script item.
QString GetQuotingRestoreComment();
// Appends the writable_schema block that runs the schema-table updates in Patches, or
// nothing when there are none or the library cannot reload its schema inside the
// transaction, which leaves no way to find out whether it reads the patched texts.
// Inside the block SQLite reloads the schema of Schema and reads it once, so that a
// text it rejects fails the script while its savepoint is still open.
void AddWritableSchemaBlock(TDLSQLiteDatabase &Database, QStringList &SQL, const QString &Schema,
                            const QStringList &Patches);
// A new in-memory database on the library of Like, open, to try statements on.
std::unique_ptr<TDLSQLiteDatabase> OpenScratchDatabase(const TDLSQLiteDatabase &Like);
// Whether the library of Database reloads the schema on PRAGMA writable_schema=RESET.
bool SchemaResetReloads(const TDLSQLiteDatabase &Database);

class TSQLiteTableEditor : public TSQLiteBaseEditor
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TSQLiteTableInfo *DestTableInfo READ DestTableInfo WRITE SetDestTableInfo)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteTableInfo *SourceTableInfo READ SourceTableInfo WRITE SetSourceTableInfo)

public:
    Q_INVOKABLE TSQLiteTableEditor();
    ~TSQLiteTableEditor() override;

    // The wanted table. Not owned. Setting it (even to the same table) schedules a
    // recomputation for when the main thread is idle.
    TSQLiteTableInfo *DestTableInfo() const { return FDestTableInfo; }
    void SetDestTableInfo(TSQLiteTableInfo *Value);
    // The table as the database holds it; none for a new table. Not owned.
    TSQLiteTableInfo *SourceTableInfo() const { return FSourceTableInfo; }
    void SetSourceTableInfo(TSQLiteTableInfo *Value);

    // The connection of the schema model that holds the source table, else the one set
    // here (for a source loaded by other means). Not owned. Without one no temporary
    // table can be named, so a source is treated as absent.
    TDLSQLiteDatabase *Database() const;
    void SetDatabase(TDLSQLiteDatabase *Value);

    // Which source column fills which destination column, the row-id pair first.
    const TColumnMappingList &ColumnMapping() const { return FColumnMapping; }
    void ResetColumnMapping();

    TTableChanges ClassifyChanges() const;
    void GetSQL(QStringList &SQL) override;
    void Refresh() override;
    // What the change breaks or rewrites, one line each; empty for none: views and
    // triggers that use a dropped column, foreign keys of other tables that would lose
    // their parent key, stored values a new type changes, and a rebuild that an open
    // transaction keeps from running.
    QString DependencyWarnings();
    // The script to run after the change script; empty until quoting is restored.
    void GetPostApplySQL(QStringList &SQL);
    // The last GetSQL rebuilt the table.
    bool ScriptRebuildsTable() const { return FScriptRebuildsTable; }

    // Recomputes the destination's ChangeScript and ChangeWarnings, and Modified.
    void UpdateChangeScript();

protected:
    // Writes the change as ALTER TABLE statements; false, with nothing appended, when
    // it cannot, and the table is rebuilt.
    virtual bool TryGetAlterSQL(QStringList &SQL);

private:
    void ScheduleUpdate();
    void DetachFromDest();
    void DestFieldRenamed(QObject *Sender, const QString &OldName, const QString &NewName);
    void DestFieldDeleted(QObject *Sender, const QString &FieldName);
    void DestPropertyChanged(QObject *Sender, const QString &PropertyName);
    void ItemFreed(QObject *Sender);

    // The source as the script may use it: none without a connection to name
    // temporary tables on.
    const TSQLiteTableInfo *UsableSource() const;
    bool MappingNamesSourceColumn() const;
    bool MappingIsIncomplete() const;
    bool ConstraintPlacementChanged() const;
    void SetRenameInfo(const QString &From, const QString &To, bool IsTable);

    void AddRenameScript(QStringList &SQL, const QString &Schema);
    void AddIndexAndTriggerScript(QStringList &SQL, TTableChanges Changes);
    void AddRebuildScript(QStringList &SQL, const QString &Schema, const QString &DestName);
    // Gives Built the source's names of the renamed columns and lists the renames that
    // give them their final names, in an order SQLite takes.
    void PrepareBuiltColumns(TSQLiteTableInfo &Built, std::vector<std::pair<QString, QString>> &Renames) const;
    void AddRowCopy(QStringList &SQL, const QString &Schema, const QString &TempName, const QString &TargetName,
                    const TSQLiteTableInfo &Built, const std::vector<std::pair<QString, QString>> &Renames);
    void AddSequenceCarryOver(QStringList &SQL, const QString &Schema, const QString &TempName,
                              const QString &DestName);
    void AddForeignKeyCheck(QStringList &SQL, const QString &Schema, const QString &DestName);
    bool ForeignKeysAddedOrChanged() const;
    TSQLiteDependencyMap *GetDependencyMap();

    // The checks of a rebuild (EditorTableChecks.cpp). Each check stops the script
    // inside its savepoint with a message, through a trigger on a temporary table
    // that goes with the savepoint.
    struct TChildKey
    {
        QString Table;
        QStringList ChildColumns;
        QStringList ParentColumns; // empty: the parent's primary key
    };
    // The foreign keys of the other tables of the source's schema that reference it.
    QList<TChildKey> ReadChildKeys() const;
    // Why the change would leave a foreign key of another table without its parent
    // key, one message each.
    QStringList ParentKeyLosses(const QList<TChildKey> &Keys) const;
    // The conflict clauses of the destination that may skip, replace or rewrite rows.
    QStringList RowDroppingConstraints() const;
    // The values of the source that the destination's column types would store in
    // another form, one line per column.
    QStringList TypeChangeCensus();
    // A rebuild inside an open transaction cannot turn foreign keys off.
    bool RebuildBlockedByTransaction(const QList<TChildKey> &Keys) const;
    QString ChildRowsCondition(const QList<TChildKey> &Keys) const;
    QString TransactionMessage(const QList<TChildKey> &Keys) const;
    void AddCheckTable(QStringList &SQL);
    // Stops the script when RowSource (FROM ... WHERE ...) yields a row. MessageSQL,
    // when set and the library can raise a computed message, is the message's SQL
    // expression over RowSource; otherwise Message is raised as it stands.
    void AddCheck(QStringList &SQL, const QString &RowSource, const QString &Message,
                  const QString &MessageSQL = {});
    void DropCheckTable(QStringList &SQL);
    bool CanRaiseComputedMessages();
    void AddTransactionGuard(QStringList &SQL, const QList<TChildKey> &Keys);
    void AddParentKeyGuard(QStringList &SQL, const QList<TChildKey> &Keys);
    void AddNullReplacementCheck(QStringList &SQL, const QString &Schema, const QString &TempName);
    void AddRowCountCheck(QStringList &SQL, const QString &Schema, const QString &TempName,
                          const QString &BuiltName);
    void AddChildKeyBaseline(QStringList &SQL, const QString &Schema, const QStringList &Tables);
    void AddChildKeyCheck(QStringList &SQL, const QString &Schema, const QStringList &Tables,
                          const QString &ParentName);
    // Stops the script when a view or trigger of the schema no longer compiles.
    // LegacyOff: the script has already switched legacy_alter_table off.
    void AddSchemaCheck(QStringList &SQL, const QString &Schema, bool LegacyOff);

    // The ALTER TABLE path and the quoting restore (EditorTableAlter.cpp,
    // EditorTableRestore.cpp).
    bool BuildAlterStatements(QStringList &Statements, TSQLiteTableInfo &Copy);
    bool AlterCheckConstraints(QStringList &Statements, TSQLiteTableInfo &Copy) const;
    bool CanDropColumn(const QString &Name) const;
    void AddColumnLayoutPatch(QStringList &SQL);
    // Schema or main of the destination's name.
    QString GetSchemaName() const;
    void CapturePreImages();

    TColumnMappingList FColumnMapping;
    QPointer<TSQLiteTableInfo> FDestTableInfo;   // Not owned.
    QPointer<TSQLiteTableInfo> FSourceTableInfo; // Not owned.
    QPointer<TDLSQLiteDatabase> FDatabase;       // Not owned.
    std::shared_ptr<System::IAsync> FAsync;
    QString FAddedColumnDef;
    QString FRenamedFrom;
    QString FRenamedTo;
    bool FRenamedIsTable = false;
    QStringList FPreImageKeys;
    QStringList FPreImageTexts;
    bool FScriptRebuildsTable = false;
    std::unique_ptr<TSQLiteDependencyMap> FDependencyMap; // Owned; none until first needed.
    // The temporary table of the checks of the script being written, and their count.
    QString FCheckTable;
    int FCheckCount = 0;
};

} // namespace Jorv::SQLite3
