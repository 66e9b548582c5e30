/*
 * Describes an engine whose source must be a TBaseDatabase or descendant and whose destination a
 * TDLSQLiteDatabase or descendant.
 */
#include "DataMigration/BaseDatabaseToSQLite.h"

#include "Data/DbCommon/BaseDatabase.h"
#include "Data/SQLite3/Database.h"

namespace Jorv::DataMigration {

const TDataMigrationServiceClass &TBaseDatabaseToSQLite::Class()
{
    // The registry compares addresses, so this one object is the engine's identity.
    static const TDataMigrationServiceClass cls{
        "TBaseDatabaseToSQLite", [] { return std::make_unique<TBaseDatabaseToSQLite>(); },
        &DbCommon::TBaseDatabase::staticMetaObject, &SQLite3::TDLSQLiteDatabase::staticMetaObject};
    return cls;
}

} // namespace Jorv::DataMigration
