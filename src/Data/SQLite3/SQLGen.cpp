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
QString GetDeleteTableRowsSQL(const TSQLiteTableInfo &) { return {}; }
QString GetDeleteVirtualTableRowsSQL(const TSQLiteVirtualTableInfo &) { return {}; }
QString GetDropTableSQL(const TSQLiteTableInfo &) { return {}; }
QString GetDropVirtualTableSQL(const TSQLiteVirtualTableInfo &) { return {}; }
QString GetDropIndexSQL(const TSQLiteTableInfo &, const TSQLiteIndexInfo &) { return {}; }
QString GetDropTriggerSQLIn(const QString &, const TSQLiteTriggerInfo &) { return {}; }
QString GetDropTriggerSQL(const TSQLiteTableInfo &, const TSQLiteTriggerInfo &) { return {}; }
QString GetDropViewSQL(const TSQLiteViewInfo &) { return {}; }
QString GetRenameTableSQL(const TSQLiteTableInfo &, const QString &) { return {}; }
QString GetRenameVirtualTableSQL(const TSQLiteVirtualTableInfo &, const QString &) { return {}; }
QString GetAddColumnSQL(const TSQLiteTableInfo &, const TSQLiteFieldInfo &) { return {}; }
QString GetTableScript(const TSQLiteTableInfo &) { return {}; }
QString GetViewScript(const TSQLiteViewInfo &) { return {}; }
QString GetAlterTablePrefix(const TSQLiteTableInfo &) { return {}; }
QString GetDropColumnSQL(const TSQLiteTableInfo &, const QString &) { return {}; }
QString GetRenameColumnSQL(const TSQLiteTableInfo &, const QString &, const QString &) { return {}; }
QString GetAlterColumnNotNullSQL(const TSQLiteTableInfo &, const QString &, bool, const QString &) { return {}; }
QString GetAddCheckConstraintSQL(const TSQLiteTableInfo &, const TSQLiteCheckConstraintInfo &) { return {}; }
QString GetDropConstraintSQL(const TSQLiteTableInfo &, const QString &) { return {}; }

} // namespace Jorv::SQLite3
