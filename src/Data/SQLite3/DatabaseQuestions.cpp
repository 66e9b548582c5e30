#include "Data/SQLite3/Database.h"

namespace Jorv::SQLite3 {

void TDLSQLiteDatabase::DataSetStatementRan(const QString &SQL)
{
    if (SQL.toLower().contains(QStringLiteral("icu_load_collation")))
        FOnRoutinesChanged(this);
}

} // namespace Jorv::SQLite3
