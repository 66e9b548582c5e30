#pragma once

// Converting tables to STRICT tables.

#include "Data/SQLite3/ValueInfo.h"

#include <QString>

namespace Jorv::SQLite3 {

// The type word a STRICT table accepts for the type; empty for stNone.
QString StrictTypeToSQL(TSQLiteStrictType Type);

} // namespace Jorv::SQLite3
