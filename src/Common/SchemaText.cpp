#include "Common/SchemaText.h"

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

namespace Stelvane {

QString GetSchemaText(Jorv::SQLite3::TDLSQLiteMetadata *metadata)
{
    Jorv::SQLite3::TDLSQLiteDatabase *connection = metadata ? metadata->Database() : nullptr;
    if (!connection || !connection->GetConnected())
        return {};
    QString text = QStringLiteral("Database: %1\n").arg(connection->FileName());
    Jorv::SQLite3::TDLSQLDataSet objects;
    objects.SetDatabase(connection);
    objects.SetSQLStr(QStringLiteral("select type, name, sql from sqlite_schema where sql is not null "
                                     "order by case type when 'table' then 0 when 'view' then 1 "
                                     "when 'index' then 2 else 3 end, name"));
    objects.Open();
    for (objects.First(); !objects.Eof(); objects.Next()) {
        text += QStringLiteral("\n%1 %2\n").arg(objects.GetActualDisplayValue(objects.Fields()[0]).toUpper(),
                                               objects.GetActualDisplayValue(objects.Fields()[1]));
        text += objects.GetActualDisplayValue(objects.Fields()[2]) + u'\n';
    }
    return text;
}

} // namespace Stelvane
