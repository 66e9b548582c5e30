#pragma once

// The plain-text schema report of a database: facts about its file, then every table,
// view and virtual table with its fields, indexes, triggers and constraints, each
// framed by a start and an end line. Read-only text for the user; names are quoted in
// the configured style.

#include <QString>

namespace Jorv::SQLite3 {
class TDLSQLiteMetadata;
}

namespace Stelvane {

// Empty without a model or an open connection. Reports its progress through the
// progress service, once per object. Main thread only.
QString GetSchemaText(Jorv::SQLite3::TDLSQLiteMetadata *metadata);

} // namespace Stelvane
