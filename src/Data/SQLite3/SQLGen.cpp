#include "Data/SQLite3/SQLGen.h"

#include "Data/SQLite3/SQLClassesTable.h"

namespace Jorv::SQLite3 {

TColumnMapping::TColumnMapping(const QString &SourceField, const QString &DestField, bool IsRowID)
    : FIsRowID(IsRowID)
    , FSourceField(SourceField)
    , FDestField(DestField)
{}

// Bodies follow once the schema items land.
QString GetCreateTableSQL(const TSQLiteTableInfo &, bool) { return {}; }
std::unique_ptr<TColumnDef> CreateColumnDef(const TSQLiteTableInfo &, const TSQLiteFieldInfo &, bool)
{
    return std::make_unique<TColumnDef>();
}
QString GetColumnDefSQL(const TSQLiteTableInfo &, const TSQLiteFieldInfo &) { return {}; }
QString GetCreateIndexSQL(const TSQLiteTableInfo &, const TSQLiteIndexInfo &) { return {}; }
QString GetCreateTriggerSQLFor(const QString &, const TSQLiteTriggerInfo &) { return {}; }
QString GetCreateTriggerSQL(const TSQLiteTableInfo &, const TSQLiteTriggerInfo &) { return {}; }
QString GetCreateViewTriggerSQL(const TSQLiteViewInfo &, const TSQLiteTriggerInfo &) { return {}; }
QString GetCreateViewSQL(const TSQLiteViewInfo &) { return {}; }
QString GetCreateVirtualTableSQL(const TSQLiteVirtualTableInfo &) { return {}; }
QString GetBaseCreateTableSQL(const DbCommon::TBaseTableInfo &, bool, const QString &, bool) { return {}; }
const DbCommon::TBaseIndexInfo *FindPrimaryKeyIndex(const DbCommon::TBaseTableInfo &) { return nullptr; }
QString GetBaseCreateIndexSQL(const DbCommon::TBaseTableInfo &, const DbCommon::TBaseIndexInfo &, const QString &)
{
    return {};
}
QString GetDeleteFromSQL(const QString &, const QString &) { return {}; }
QString GetDeleteTableRowsSQL(const TSQLiteTableInfo &) { return {}; }
QString GetDeleteVirtualTableRowsSQL(const TSQLiteVirtualTableInfo &) { return {}; }
QString GetDropTableSQLByName(const QString &, const QString &) { return {}; }
QString GetDropTableSQL(const TSQLiteTableInfo &) { return {}; }
QString GetDropVirtualTableSQL(const TSQLiteVirtualTableInfo &) { return {}; }
QString GetDropIndexSQL(const TSQLiteTableInfo &, const TSQLiteIndexInfo &) { return {}; }
QString GetDropTriggerSQLIn(const QString &, const TSQLiteTriggerInfo &) { return {}; }
QString GetDropTriggerSQL(const TSQLiteTableInfo &, const TSQLiteTriggerInfo &) { return {}; }
QString GetDropViewSQL(const TSQLiteViewInfo &) { return {}; }
QString GetRenameTableSQLByName(const QString &, const QString &) { return {}; }
QString GetRenameTableSQL(const TSQLiteTableInfo &, const QString &) { return {}; }
QString GetRenameVirtualTableSQL(const TSQLiteVirtualTableInfo &, const QString &) { return {}; }
QString GetAddColumnSQL(const TSQLiteTableInfo &, const TSQLiteFieldInfo &) { return {}; }
QString GetBeginSQL() { return {}; }
QString GetCommitSQL() { return {}; }
QString GetSavepointSQL(const QString &) { return {}; }
QString GetRollbackToSQL(const QString &) { return {}; }
QString GetReleaseSQL(const QString &) { return {}; }
QString GetPragmaSQL(const QString &, const QString &, const QString &) { return {}; }
QString GetPragmaIntSQL(const QString &, const QString &, qint64) { return {}; }
QString GetTableScript(const TSQLiteTableInfo &) { return {}; }
QString GetViewScript(const TSQLiteViewInfo &) { return {}; }
QString GetAlterTablePrefix(const TSQLiteTableInfo &) { return {}; }
QString GetDropColumnSQL(const TSQLiteTableInfo &, const QString &) { return {}; }
QString GetRenameColumnSQL(const TSQLiteTableInfo &, const QString &, const QString &) { return {}; }
QString GetAlterColumnNotNullSQL(const TSQLiteTableInfo &, const QString &, bool, const QString &) { return {}; }
QString GetAddCheckConstraintSQL(const TSQLiteTableInfo &, const TSQLiteCheckConstraintInfo &) { return {}; }
QString GetDropConstraintSQL(const TSQLiteTableInfo &, const QString &) { return {}; }
QString GetInsertSelectSQL(const QString &, const QString &, const TColumnMappingList &) { return {}; }
QString GetSchemaTableSQLName(const QString &) { return {}; }
QString GetSchemaRowWhereSQL(const QString &, const QString &) { return {}; }
QString GetUpdateSchemaSQL(const QString &, const QString &, const QString &, const QString &) { return {}; }
QString DoubleQuoteIdentifier(const QString &Name) { return u'"' + Name + u'"'; }
bool IsParsableSQL(const QString &) { return false; }
bool InsertColumnIntoCreateSQL(const QString &, const QString &, QString &NewText)
{
    NewText.clear();
    return false;
}
bool RestoreIdentifierQuoting(const QString &, const QString &, const QString &, const QString &, QString &Restored)
{
    Restored.clear();
    return false;
}
qsizetype MatchRenamedIdentifier(const QString &, qsizetype, const QString &) { return 0; }
bool IsIdentifierChar(QChar) { return false; }

} // namespace Jorv::SQLite3
