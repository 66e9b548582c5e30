// CREATE statements for tables read from sources other than SQLite: names, types,
// NOT NULL and the primary key only, in no schema.

#include "Data/SQLite3/SQLGen.h"

#include "Data/DbCommon/BaseMetadata.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesTable.h"

namespace Jorv::SQLite3 {

using Data::QuoteIdentifierAlways;

namespace {

// Serves both the key of a table and the columns of an index, so the two quote a column name and
// carry its sort order in the same way.
std::unique_ptr<TIndexColumn> SQLGenBaseKeyColumn(const DbCommon::TBaseIndexFieldInfo &Field)
{
    return std::make_unique<TIndexColumn>(nullptr, QuoteIdentifierAlways(Field.FieldName()), QString(),
                                          Field.SortOrder());
}

// An empty override falls back on the table's own name. The chosen name is quoted whole and no
// schema is split off it.
QString SQLGenBaseTableName(const DbCommon::TBaseTableInfo &Table, const QString &NameOverride)
{
    return QuoteIdentifierAlways(NameOverride.isEmpty() ? QString(Table.TableName()) : NameOverride);
}

} // namespace

// With ColumnsOnly the result has names and types alone: NOT NULL and the primary key are both
// left out, while the temporary and strict settings still apply.
QString GetBaseCreateTableSQL(const DbCommon::TBaseTableInfo &Table, bool ColumnsOnly, const QString &NameOverride,
                              bool Strict)
{
    TCreateTableStmt statement;
    statement.SetTemporary(Table.IsTemporary());
    statement.SetStrict(Strict);
    statement.SetTableName(SQLGenBaseTableName(Table, NameOverride));
    const DbCommon::TBaseFieldInfoList &fields = *Table.Fields();
    for (qsizetype i = 0; i < fields.Count(); ++i) {
        const DbCommon::TBaseFieldInfo &field = *fields[i];
        auto column = std::make_unique<TColumnDef>();
        column->SetColumnName(QuoteIdentifierAlways(field.FieldName()));
        // The syntax tree holds a type as separate words. Empty parts are dropped, so a doubled
        // space adds no blank word, and an empty type gives an empty list.
        column->TypeName().Names() = field.SQLType().split(u' ', Qt::SkipEmptyParts);
        column->TypeName().SetSize(field.Size());
        column->TypeName().SetPrecision(field.Precision());
        column->TypeName().SetScale(field.Scale());
        if (!ColumnsOnly)
            column->SetNotNull(field.NotNull());
        statement.ColumnDefs().Add(std::move(column));
    }
    if (!ColumnsOnly) {
        // Key columns are added to the table node in index order, which is the order of a
        // composite key. A table without a usable key simply gets none.
        if (const DbCommon::TBaseIndexInfo *key = FindPrimaryKeyIndex(Table)) {
            const DbCommon::TBaseIndexFieldInfoList &keyFields = *key->IndexFields();
            for (qsizetype i = 0; i < keyFields.Count(); ++i)
                statement.PrimaryKeyColumns().Add(SQLGenBaseKeyColumn(*keyFields[i]));
        }
    }
    return statement.GetText();
}

// The first match wins. The result points into the table's own index list, so the caller must
// neither delete it nor keep it longer than that list.
const DbCommon::TBaseIndexInfo *FindPrimaryKeyIndex(const DbCommon::TBaseTableInfo &Table)
{
    const DbCommon::TBaseIndexInfoList &indexes = *Table.Indexes();
    for (qsizetype i = 0; i < indexes.Count(); ++i) {
        const DbCommon::TBaseIndexInfo *index = indexes[i];
        // A primary index without fields is passed over and the search goes on, so a caller that
        // gets an index can count on at least one key column.
        if (index->Options().testFlag(System::ixPrimary) && index->IndexFields()->Count() > 0)
            return index;
    }
    return nullptr;
}

// Only ixUnique decides whether the index is unique; ixPrimary is not looked at here, so an index
// found by FindPrimaryKeyIndex would be written like any other.
QString GetBaseCreateIndexSQL(const DbCommon::TBaseTableInfo &Table, const DbCommon::TBaseIndexInfo &Index,
                              const QString &TableNameOverride)
{
    TCreateIndexStmt statement;
    statement.SetIndexName(QuoteIdentifierAlways(Index.IndexName()));
    statement.SetUnique(Index.Options().testFlag(System::ixUnique));
    statement.SetTableName(SQLGenBaseTableName(Table, TableNameOverride));
    const DbCommon::TBaseIndexFieldInfoList &fields = *Index.IndexFields();
    for (qsizetype i = 0; i < fields.Count(); ++i)
        statement.Columns().Add(SQLGenBaseKeyColumn(*fields[i]));
    return statement.GetText();
}

} // namespace Jorv::SQLite3
