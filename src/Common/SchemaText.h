#pragma once

// The plain-text schema report of a database: its file, then every object with its
// SQL. A thin form of the report that the maintenance work gives in full.

#include <QString>

namespace Jorv::SQLite3 {
class TDLSQLiteMetadata;
}

namespace Stelvane {

// Empty without a model or an open connection.
QString GetSchemaText(Jorv::SQLite3::TDLSQLiteMetadata *metadata);

} // namespace Stelvane
