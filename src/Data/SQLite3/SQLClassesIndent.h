#pragma once

#include "Data/SQLite3/SQLClasses.h"

namespace Jorv::SQLite3 {

// IndentText for SQL: the line breaks inside quoted literals and names stay as they
// are, unindented, so that indenting a text never changes what it means.
QString IndentSQLText(const QString &Text, qint32 N, bool IndentFirst);

// A multi-line child text after what is already on the line: its further lines start
// under its first character.
void AppendAlignedSQL(TSQLBuilder &Builder, const QString &ChildText);

} // namespace Jorv::SQLite3
