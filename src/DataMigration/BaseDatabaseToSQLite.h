#pragma once

// The registered engine for any database connection into a SQLite database. It
// copies nothing: the engines for particular sources derive from it.

#include "DataMigration/DataMigration.h"

namespace Jorv::DataMigration {

class TBaseDatabaseToSQLite : public TDataMigrationService
{
public:
    static const TDataMigrationServiceClass &Class();

    const QMetaObject *SourceClass() const override { return Class().SourceClass; }
    const QMetaObject *DestClass() const override { return Class().DestClass; }
};

} // namespace Jorv::DataMigration
