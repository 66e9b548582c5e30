/*
 * Thin wrappers over IndentText that indent SQL by a fixed number of blanks or to the builder's
 * current column.
 */
#include "Data/SQLite3/SQLClassesIndent.h"

#include "Data/SQLite3/SQLClassesLayout.h"

namespace Jorv::SQLite3 {

QString IndentSQLText(const QString &Text, qint32 N, bool IndentFirst)
{
    return IndentText(Text, N, IndentFirst);
}

void AppendAlignedSQL(TSQLBuilder &Builder, const QString &ChildText)
{
    Builder.Append(IndentText(ChildText, Builder.CurrentCol(), false));
}

} // namespace Jorv::SQLite3
