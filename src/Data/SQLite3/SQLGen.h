#pragma once

// SQL text from the schema items. The functions keep no state and run nothing: most
// fill a statement node and return its text, so keyword case, quoting and layout are
// those of the syntax tree. Names of the items are raw names (as the file stores
// them); each one is quoted here, whatever it looks like. By file:
//   SQLGen.cpp            the statements built from the schema items, ALTER TABLE of
//                         one column or constraint;
//   SQLGenStatements.cpp  the statements made from names alone: transactions, pragmas,
//                         a table given by name, row copies, the schema table;
//   SQLGenTextTools.cpp   texts edited in place: column insertion, the quoting restore;
//   SQLGenBase.cpp        the database-neutral writers, for tables read from sources
//                         other than SQLite.

#include "System/Collections.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Jorv::DbCommon {
class TBaseTableInfo;
class TBaseIndexInfo;
} // namespace Jorv::DbCommon

namespace Jorv::SQLite3 {

class TColumnDef;
class TSQLiteTableInfo;
class TSQLiteFieldInfo;
class TSQLiteIndexInfo;
class TSQLiteTriggerInfo;
class TSQLiteViewInfo;
class TSQLiteVirtualTableInfo;
class TSQLiteCheckConstraintInfo;

// One source-to-destination column pair of a row copy; a list of them gives the column
// order of INSERT..SELECT.
class TColumnMapping : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsRowID READ IsRowID WRITE SetIsRowID)
    Q_PROPERTY(QString SourceField READ SourceField WRITE SetSourceField)
    Q_PROPERTY(QString DestField READ DestField WRITE SetDestField)

public:
    Q_INVOKABLE TColumnMapping() = default;
    TColumnMapping(const QString &SourceField, const QString &DestField, bool IsRowID = false);

    bool IsRowID() const { return FIsRowID; }
    void SetIsRowID(bool Value) { FIsRowID = Value; }
    const QString &SourceField() const { return FSourceField; }
    void SetSourceField(const QString &Value) { FSourceField = Value; }
    const QString &DestField() const { return FDestField; }
    void SetDestField(const QString &Value) { FDestField = Value; }

private:
    bool FIsRowID = false;
    QString FSourceField;
    QString FDestField;
};

using TColumnMappingList = System::TJorvObjectList<TColumnMapping>;

// --- Statements from the items ---------------------------------------------------------

QString GetCreateTableSQL(const TSQLiteTableInfo &Table, bool ColumnsOnly = false);
// Bare: name and type only, no constraint. The caller owns the node.
std::unique_ptr<TColumnDef> CreateColumnDef(const TSQLiteTableInfo &Table, const TSQLiteFieldInfo &Field,
                                            bool Bare = false);
QString GetColumnDefSQL(const TSQLiteTableInfo &Table, const TSQLiteFieldInfo &Field);
QString GetCreateIndexSQL(const TSQLiteTableInfo &Table, const TSQLiteIndexInfo &Index);
// ObjectName is the (possibly qualified) name of the table or view the trigger is on.
QString GetCreateTriggerSQLFor(const QString &ObjectName, const TSQLiteTriggerInfo &Trigger);
QString GetCreateTriggerSQL(const TSQLiteTableInfo &Table, const TSQLiteTriggerInfo &Trigger);
QString GetCreateViewTriggerSQL(const TSQLiteViewInfo &View, const TSQLiteTriggerInfo &Trigger);
QString GetCreateViewSQL(const TSQLiteViewInfo &View);
QString GetCreateVirtualTableSQL(const TSQLiteVirtualTableInfo &Table);

// Tables read from sources other than SQLite. An empty NameOverride keeps the table's name.
QString GetBaseCreateTableSQL(const DbCommon::TBaseTableInfo &Table, bool ColumnsOnly,
                              const QString &NameOverride = {}, bool Strict = false);
const DbCommon::TBaseIndexInfo *FindPrimaryKeyIndex(const DbCommon::TBaseTableInfo &Table);
QString GetBaseCreateIndexSQL(const DbCommon::TBaseTableInfo &Table, const DbCommon::TBaseIndexInfo &Index,
                              const QString &TableNameOverride = {});

QString GetDeleteFromSQL(const QString &Schema, const QString &TableName);
QString GetDeleteTableRowsSQL(const TSQLiteTableInfo &Table);
QString GetDeleteVirtualTableRowsSQL(const TSQLiteVirtualTableInfo &Table);

QString GetDropTableSQLByName(const QString &Schema, const QString &TableName);
QString GetDropTableSQL(const TSQLiteTableInfo &Table);
QString GetDropVirtualTableSQL(const TSQLiteVirtualTableInfo &Table);
QString GetDropIndexSQL(const TSQLiteTableInfo &Table, const TSQLiteIndexInfo &Index);
// A temporary trigger lives in temp whatever the schema of its table; it is dropped there.
QString GetDropTriggerSQLIn(const QString &Schema, const TSQLiteTriggerInfo &Trigger);
QString GetDropTriggerSQL(const TSQLiteTableInfo &Table, const TSQLiteTriggerInfo &Trigger);
QString GetDropViewSQL(const TSQLiteViewInfo &View);

// Either name may be qualified; the schema is taken from the old one.
QString GetRenameTableSQLByName(const QString &OldName, const QString &NewName);
QString GetRenameTableSQL(const TSQLiteTableInfo &Table, const QString &NewName);
QString GetRenameVirtualTableSQL(const TSQLiteVirtualTableInfo &Table, const QString &NewName);
QString GetAddColumnSQL(const TSQLiteTableInfo &Table, const TSQLiteFieldInfo &Field);

QString GetBeginSQL();
QString GetCommitSQL();
QString GetSavepointSQL(const QString &SavepointName);
QString GetRollbackToSQL(const QString &SavepointName);
QString GetReleaseSQL(const QString &SavepointName);
// An empty schema writes no prefix.
QString GetPragmaSQL(const QString &Schema, const QString &PragmaName, const QString &Value);
QString GetPragmaIntSQL(const QString &Schema, const QString &PragmaName, qint64 Value);

// The CREATE TABLE text, then every index and trigger, each statement ended by ";" and
// the next one after an empty line.
QString GetTableScript(const TSQLiteTableInfo &Table);
QString GetViewScript(const TSQLiteViewInfo &View);

// --- ALTER TABLE of one column or constraint -------------------------------------------

// "ALTER TABLE " and the table's schema (main when it has none) and name.
QString GetAlterTablePrefix(const TSQLiteTableInfo &Table);
QString GetDropColumnSQL(const TSQLiteTableInfo &Table, const QString &ColumnName);
QString GetRenameColumnSQL(const TSQLiteTableInfo &Table, const QString &OldName, const QString &NewName);
QString GetAlterColumnNotNullSQL(const TSQLiteTableInfo &Table, const QString &ColumnName, bool NotNull,
                                 const QString &ConflictClause = {});
QString GetAddCheckConstraintSQL(const TSQLiteTableInfo &Table, const TSQLiteCheckConstraintInfo &Check);
QString GetDropConstraintSQL(const TSQLiteTableInfo &Table, const QString &ConstraintName);

// --- Row copies and the schema table ---------------------------------------------------

QString GetInsertSelectSQL(const QString &SourceTableName, const QString &DestTableName,
                           const TColumnMappingList &Mappings);
// sqlite_temp_master for temp, else the schema's (main when empty) sqlite_master.
QString GetSchemaTableSQLName(const QString &Schema);
QString GetSchemaRowWhereSQL(const QString &ObjectType, const QString &ObjectName);
QString GetUpdateSchemaSQL(const QString &Schema, const QString &ObjectType, const QString &ObjectName,
                           const QString &NewSQL);
// The form in which SQLite writes a name it substitutes when renaming: in double quotes,
// nothing doubled inside.
QString DoubleQuoteIdentifier(const QString &Name);

// --- Text tools of the redesign --------------------------------------------------------

bool IsParsableSQL(const QString &Text);
// Adds ColumnDef as a new last column of a CREATE TABLE text on a line of its own, in
// the layout of the last column. False, and NewText empty, when the text has no column
// on a line of its own or the result does not parse.
bool InsertColumnIntoCreateSQL(const QString &CreateSQL, const QString &ColumnDef, QString &NewText);
// Puts the configured quoting back where SQLite wrote NewName in double quotes when it
// renamed OldName; Before is the object's text before the rename, After the text after.
// False, and Restored empty, when the places cannot be told for sure.
bool RestoreIdentifierQuoting(const QString &Before, const QString &After, const QString &OldName,
                              const QString &NewName, QString &Restored);
// The length of Name standing at the 1-based Position of Text, quoted or bare; 0 when
// it does not stand there.
qsizetype MatchRenamedIdentifier(const QString &Text, qsizetype Position, const QString &Name);
bool IsIdentifierChar(QChar C);

} // namespace Jorv::SQLite3
