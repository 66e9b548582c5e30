/*
 * Turns a design change into column, constraint, index and rename statements inside one savepoint,
 * or answers false and leaves the caller's list as it was. TryGetAlterSQL drives the work:
 * BuildAlterStatements and then AlterCheckConstraints append statements and make the same step on
 * one in-memory copy of the source, so list and copy must stay in step. BuildAlterStatements also
 * leaves the definition of a lone added column, or the names of a lone rename, in members that
 * TryGetAlterSQL reads afterwards for the layout patch and the quoting restore.
 */
#include "Data/SQLite3/EditorTable.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "System/Rtti.h"

// A design change written as ALTER TABLE statements. The statements are replayed on a
// copy of the source; only when the copy then writes exactly the destination's script,
// and the loaded library knows every statement, is the change taken this way. Anything
// else is left to the rebuild, which can do every change.

namespace Jorv::SQLite3 {

using Data::SameIdentifier;

namespace {

struct TAlterRename
{
    QString OldName;
    QString NewName;
    // Set once the rename is written, so that later passes over the list skip it.
    bool Done = false;
};

// Index must be in range, and the cast relies on the list holding TSQLiteFieldInfo objects.
TSQLiteFieldInfo *AlterField(const TSQLiteTableInfo &Table, qsizetype Index)
{
    return static_cast<TSQLiteFieldInfo *>(Table.Fields()->At(Index));
}

qsizetype AlterFieldIndex(const TSQLiteTableInfo &Table, const QString &Name)
{
    for (qsizetype i = 0; i < Table.Fields()->Count(); ++i)
        if (SameIdentifier(AlterField(Table, i)->FieldName(), Name))
            return i;
    return -1;
}

QString AlterNamePart(const QString &QualifiedName)
{
    QString schema;
    QString name;
    Data::SplitQualifiedName(QualifiedName, schema, name);
    return name;
}

// The name stands in the text as a word of its own, in any letter case.
bool AlterContainsWord(const QString &Text, const QString &Name)
{
    // An empty name would be found at every position, so it is answered before the search.
    if (Name.isEmpty())
        return false;
    for (qsizetype at = Text.indexOf(Name, 0, Qt::CaseInsensitive); at >= 0;
         at = Text.indexOf(Name, at + 1, Qt::CaseInsensitive)) {
        // Both neighbours must be outside an identifier. For "id" in "paid > 0 AND id < 9" the hit
        // at 2 fails because of the "a" before it, and the one at 13 counts. Quoted strings are
        // searched too, so a hit may be no column at all; for the callers that costs a rebuild,
        // not a wrong script.
        const qsizetype end = at + Name.size();
        if ((at == 0 || !IsIdentifierChar(Text[at - 1])) && (end >= Text.size() || !IsIdentifierChar(Text[end])))
            return true;
    }
    return false;
}

// The destination name the mapping gives a source column; empty when it maps nowhere.
QString AlterMappedName(const TColumnMappingList &Mapping, const QString &SourceName)
{
    for (qsizetype i = 0; i < Mapping.Count(); ++i) {
        const TColumnMapping *pair = Mapping.Items(i);
        if (!pair->IsRowID() && SameIdentifier(pair->SourceField(), SourceName))
            return pair->DestField();
    }
    return {};
}

bool AlterIsMappedTarget(const TColumnMappingList &Mapping, const QString &DestName)
{
    for (qsizetype i = 0; i < Mapping.Count(); ++i) {
        const TColumnMapping *pair = Mapping.Items(i);
        if (!pair->IsRowID() && SameIdentifier(pair->DestField(), DestName))
            return true;
    }
    return false;
}

bool AlterIsPrimaryKeyColumn(const TSQLiteTableInfo &Table, const QString &Name)
{
    for (qsizetype i = 0; i < Table.PrimaryKeyColumns()->Count(); ++i)
        if (SameIdentifier(Table.PrimaryKeyColumns()->Items(i)->FieldName(), Name))
            return true;
    return false;
}

// A default that ADD COLUMN refuses: one that is not constant.
bool AlterDefaultNeedsRebuild(const QString &Default)
{
    const QString value = Default.trimmed();
    if (value.isEmpty())
        return false;
    // Any parenthesis counts, even one inside a string literal such as 'n/a (old)'. Such a default
    // goes to the rebuild although ADD COLUMN would take it.
    if (value.contains(u'('))
        return true;
    for (const char *word : {"CURRENT_TIME", "CURRENT_DATE", "CURRENT_TIMESTAMP"})
        if (value.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Why SQLite would refuse to add the column, or the copy could not be told from the
// destination: true when ADD COLUMN cannot add it.
bool AlterCannotAddColumn(const TSQLiteTableInfo &Dest, const TSQLiteFieldInfo &Field)
{
    const QString name = Field.FieldName();
    const QString value = Field.DefaultValue().trimmed();
    // SQLite adds no PRIMARY KEY, UNIQUE or stored generated column. Virtual generated columns,
    // which it could add, are left to the rebuild as well.
    if (Field.Unique() || AlterIsPrimaryKeyColumn(Dest, name) || !Field.GeneratedExpr().isEmpty())
        return true;
    // Existing rows would have no value to put in the column.
    if (Field.NotNull() && value.isEmpty())
        return true;
    // With foreign keys enforced, SQLite takes a new REFERENCES column only if its default is
    // NULL. The test here does not depend on whether they are enforced. Keys written as table
    // constraints are passed over.
    for (qsizetype i = 0; i < Dest.ForeignKeys()->Count(); ++i) {
        const TSQLiteForeignKeyInfo *key = Dest.ForeignKeys()->Items(i);
        if (!key->IsTableConstraint() && !key->ChildKey().isEmpty() && SameIdentifier(key->ChildKey().first(), name)
            && !value.isEmpty() && value.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) != 0)
            return true;
    }
    return AlterDefaultNeedsRebuild(value);
}

// The name is compared as an identifier but the expression exactly, so a check whose expression
// was edited has no counterpart on either side: it is dropped under its name and added again.
const TSQLiteCheckConstraintInfo *AlterCounterpart(const TSQLiteCheckConstraintInfoList &Checks,
                                                   const TSQLiteCheckConstraintInfo &Check)
{
    for (qsizetype i = 0; i < Checks.Count(); ++i) {
        const TSQLiteCheckConstraintInfo *other = Checks.Items(i);
        if (SameIdentifier(other->ConstraintName(), Check.ConstraintName()) && other->Expression() == Check.Expression())
            return other;
    }
    return nullptr;
}

QString AlterItem(const QString &Statement)
{
    return Statement + QStringLiteral(";\r\n");
}

} // namespace

bool TSQLiteTableEditor::TryGetAlterSQL(QStringList &SQL)
{
    // These members outlive the call, so what an earlier run left must not reach this script.
    FAddedColumnDef.clear();
    FRenamedTo.clear();
    FRenamedFrom.clear();
    const TSQLiteTableInfo *source = FSourceTableInfo.data();
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    TDLSQLiteDatabase *database = Database();
    if (!source || !dest || !database || !database->GetConnected())
        return false;

    // The replay renames and deletes fields of the clone. With its handlers cleared, those steps
    // notify nobody.
    std::unique_ptr<TSQLiteTableInfo> copy(System::CloneObject(source));
    copy->SetOnFieldRename({});
    copy->SetOnFieldDelete({});
    QStringList statements;

    const bool renamesTable = !Data::SameQualifiedName(source->TableName(), dest->TableName(), false);
    // SQLite takes a rename by letter case alone for no change.
    if (!renamesTable && source->TableName() != dest->TableName())
        return false;
    if (!BuildAlterStatements(statements, *copy) || !AlterCheckConstraints(statements, *copy))
        return false;
    // The table rename comes last because all statements before it address the table by its source
    // name.
    if (renamesTable) {
        statements << GetRenameTableSQLByName(source->TableName(), dest->TableName());
        copy->SetTableName(dest->TableName());
    }
    // A difference that no step here writes, such as a changed column type on its own, leaves the
    // list empty.
    if (statements.isEmpty())
        return false;
    // Catches whatever the statements cannot express, column order included. ADD COLUMN appends,
    // so for a source (a, c) and a destination (a, b, c) the copy ends as (a, c, b), the scripts
    // differ and the table is rebuilt.
    if (GetTableScript(*copy) != GetTableScript(*dest))
        return false;
    for (const QString &statement : std::as_const(statements))
        if (database->IsUnsupportedSyntax(statement))
            return false;

    // Nothing is appended to SQL before this point, which keeps the promise that false leaves it
    // unchanged.
    const QString schema = GetSchemaName();
    // With legacy_alter_table on, SQLite would rename the table without rewriting the references
    // to it in triggers and views.
    if (renamesTable)
        SQL << AlterItem(GetPragmaSQL(schema, QStringLiteral("legacy_alter_table"), QStringLiteral("off")));
    SQL << AlterItem(GetSavepointSQL(DesignSavepointName()));
    for (const QString &statement : std::as_const(statements))
        SQL << AlterItem(statement);
    // The count is taken again because check constraints or a table rename may have joined the one
    // statement BuildAlterStatements saw. The layout patch is made from the source's text plus one
    // column, so it would undo the stored result of any second statement.
    if (statements.size() == 1) {
        if (!FAddedColumnDef.isEmpty())
            AddColumnLayoutPatch(SQL);
        if (!FRenamedTo.isEmpty() && Data::RestoreQuotingStyle())
            CapturePreImages();
    }
    SQL << AlterItem(GetReleaseSQL(DesignSavepointName()));
    if (!FPreImageKeys.isEmpty())
        SQL << GetQuotingRestoreComment();
    return true;
}

// The order of the steps matters: indexes go before the columns they name, drops free names for
// renames, NOT NULL changes and additions use the final names, and indexes return last. False may
// leave Statements and Copy half changed; the caller then discards both.
bool TSQLiteTableEditor::BuildAlterStatements(QStringList &Statements, TSQLiteTableInfo &Copy)
{
    const TSQLiteTableInfo &source = *FSourceTableInfo;
    const TSQLiteTableInfo &dest = *FDestTableInfo;

    QStringList dropped;
    std::vector<TAlterRename> renames;
    for (qsizetype i = 0; i < source.Fields()->Count(); ++i) {
        const QString name = AlterField(source, i)->FieldName();
        const QString mapped = AlterMappedName(FColumnMapping, name);
        // The mapping decides, not the name. A source column that maps nowhere is dropped even if
        // the destination has a column of that name, which is then added as a new, separate one.
        if (mapped.isEmpty()) {
            dropped << name;
            continue;
        }
        if (AlterFieldIndex(dest, mapped) < 0)
            return false;
        if (mapped != name)
            renames.push_back({name, mapped});
    }
    // All drops are checked before the first statement is written.
    for (const QString &name : std::as_const(dropped))
        if (!CanDropColumn(name))
            return false;

    // SQLite refuses to drop a column an index names; the index goes first and comes
    // back when the design keeps it.
    QStringList droppedIndexes;
    for (qsizetype i = 0; i < source.Indexes()->Count(); ++i) {
        const auto &index = *static_cast<const TSQLiteIndexInfo *>(source.Indexes()->At(i));
        bool namesDropped = false;
        for (qsizetype k = 0; k < index.IndexFields()->Count() && !namesDropped; ++k)
            for (const QString &name : std::as_const(dropped))
                if (SameIdentifier(index.IndexFields()->Items(k)->FieldName(), name))
                    namesDropped = true;
        if (namesDropped) {
            Statements << GetDropIndexSQL(source, index);
            droppedIndexes << index.IndexName();
        }
    }
    for (const QString &name : std::as_const(dropped)) {
        const qsizetype at = AlterFieldIndex(Copy, name);
        if (at < 0)
            return false;
        Statements << GetDropColumnSQL(source, name);
        Copy.Fields()->Delete(at);
    }

    // A rename whose new name another column still holds waits for that one to move.
    qsizetype pending = qsizetype(renames.size());
    // For a to b and b to c, the first pass skips a because b is taken and writes b to c; the
    // second writes a to b. A swap of a and b gets nowhere in its first pass and goes to the
    // rebuild.
    while (pending > 0) {
        qsizetype done = 0;
        for (TAlterRename &rename : renames) {
            if (rename.Done)
                continue;
            const qsizetype at = AlterFieldIndex(Copy, rename.OldName);
            if (at < 0)
                return false;
            const qsizetype holder = AlterFieldIndex(Copy, rename.NewName);
            // A holder equal to the column itself is a rename by letter case, such as id to ID,
            // and goes ahead.
            if (holder >= 0 && holder != at)
                continue;
            Statements << GetRenameColumnSQL(source, rename.OldName, rename.NewName);
            AlterField(Copy, at)->SetFieldName(rename.NewName);
            rename.Done = true;
            ++done;
        }
        if (done == 0)
            return false;
        pending -= done;
    }

    for (qsizetype i = 0; i < dest.Fields()->Count(); ++i) {
        const TSQLiteFieldInfo &wanted = *AlterField(dest, i);
        const qsizetype at = AlterFieldIndex(Copy, wanted.FieldName());
        // Columns not in the copy yet are the ones added below, and their definition carries its
        // own NOT NULL.
        if (at < 0)
            continue;
        TSQLiteFieldInfo &column = *AlterField(Copy, at);
        if (column.NotNull() == wanted.NotNull() && column.NotNullConflictClause() == wanted.NotNullConflictClause())
            continue;
        Statements << GetAlterColumnNotNullSQL(source, wanted.FieldName(), wanted.NotNull(),
                                               wanted.NotNullConflictClause());
        column.SetNotNull(wanted.NotNull());
        column.SetNotNullConflictClause(wanted.NotNullConflictClause());
    }

    for (qsizetype i = 0; i < dest.Fields()->Count(); ++i) {
        const TSQLiteFieldInfo &wanted = *AlterField(dest, i);
        // A mapped column already exists in the table, under its final name by now.
        if (AlterIsMappedTarget(FColumnMapping, wanted.FieldName()))
            continue;
        if (AlterCannotAddColumn(dest, wanted))
            return false;
        Statements << GetAddColumnSQL(source, wanted);
        Copy.Fields()->Add(System::CloneObject(&wanted));
    }

    // Uses the destination's definition, which may name renamed or added columns. An index the
    // design no longer has stays dropped.
    for (qsizetype i = 0; i < dest.Indexes()->Count(); ++i) {
        const auto &index = *static_cast<const TSQLiteIndexInfo *>(dest.Indexes()->At(i));
        if (Data::ContainsIdentifier(droppedIndexes, index.IndexName()))
            Statements << GetCreateIndexSQL(source, index);
    }

    // With one statement, no drop, no rename and one more column than before, that statement must
    // be the ADD COLUMN. Taking the last field as the new one holds because the script comparison
    // in TryGetAlterSQL lets an added column stand only at the end.
    if (Statements.size() == 1) {
        if (dropped.isEmpty() && renames.empty() && dest.Fields()->Count() == source.Fields()->Count() + 1)
            FAddedColumnDef = GetColumnDefSQL(dest, *AlterField(dest, dest.Fields()->Count() - 1));
        if (renames.size() == 1) {
            FRenamedFrom = renames.front().OldName;
            FRenamedTo = renames.front().NewName;
        }
    }
    return true;
}

// Errs towards false, since a refusal only means a rebuild. A plain index on the column is no
// obstacle, because BuildAlterStatements drops that index first; a partial index's WHERE or an
// indexed expression that mentions it is.
bool TSQLiteTableEditor::CanDropColumn(const QString &Name) const
{
    const TSQLiteTableInfo &source = *FSourceTableInfo;
    if (AlterIsPrimaryKeyColumn(source, Name))
        return false;
    for (qsizetype i = 0; i < source.UniqueConstraints()->Count(); ++i) {
        const auto *fields = source.UniqueConstraints()->Items(i)->Fields();
        for (qsizetype k = 0; k < fields->Count(); ++k)
            if (SameIdentifier(fields->At(k)->property("FieldName").toString(), Name))
                return false;
    }
    for (qsizetype i = 0; i < source.ForeignKeys()->Count(); ++i)
        if (Data::ContainsIdentifier(source.ForeignKeys()->Items(i)->ChildKey(), Name))
            return false;
    for (qsizetype i = 0; i < source.Indexes()->Count(); ++i) {
        const auto &index = *static_cast<const TSQLiteIndexInfo *>(source.Indexes()->At(i));
        if (AlterContainsWord(index.Where(), Name))
            return false;
        // An index on an expression is not dropped with the column's own indexes.
        for (qsizetype k = 0; k < index.IndexFields()->Count(); ++k)
            if (AlterContainsWord(index.IndexFields()->At(k)->property("Expression").toString(), Name))
                return false;
    }
    for (qsizetype i = 0; i < source.CheckConstraints()->Count(); ++i)
        if (AlterContainsWord(source.CheckConstraints()->Items(i)->Expression(), Name))
            return false;
    for (qsizetype i = 0; i < source.Fields()->Count(); ++i) {
        const TSQLiteFieldInfo &field = *AlterField(source, i);
        if (SameIdentifier(field.FieldName(), Name)) {
            if (field.Unique())
                return false;
            // The column's own checks and generated expression go away with it, so only those of
            // the other columns are searched.
            continue;
        }
        if (AlterContainsWord(field.GeneratedExpr(), Name))
            return false;
        for (qsizetype k = 0; k < field.CheckConstraints()->Count(); ++k)
            if (AlterContainsWord(field.CheckConstraints()->Items(k)->Expression(), Name))
                return false;
    }
    for (qsizetype i = 0; i < source.Triggers()->Count(); ++i) {
        const auto &trigger = *static_cast<const TSQLiteTriggerInfo *>(source.Triggers()->At(i));
        if (Data::ContainsIdentifier(trigger.Columns(), Name) || AlterContainsWord(trigger.SQL(), Name)
            || AlterContainsWord(trigger.TriggerBody(), Name) || AlterContainsWord(trigger.WhenExpression(), Name))
            return false;
    }
    return true;
}

// Drops are written before additions, so an edited check can return under the name it had.
// Compares source with destination and changes only Copy.
bool TSQLiteTableEditor::AlterCheckConstraints(QStringList &Statements, TSQLiteTableInfo &Copy) const
{
    const TSQLiteTableInfo &source = *FSourceTableInfo;
    const TSQLiteTableInfo &dest = *FDestTableInfo;
    for (qsizetype i = source.CheckConstraints()->Count() - 1; i >= 0; --i) {
        const TSQLiteCheckConstraintInfo &check = *source.CheckConstraints()->Items(i);
        if (AlterCounterpart(*dest.CheckConstraints(), check))
            continue;
        // Only a named constraint can be dropped by ALTER TABLE.
        if (check.ConstraintName().isEmpty())
            return false;
        Statements << GetDropConstraintSQL(source, check.ConstraintName());
        for (qsizetype k = 0; k < Copy.CheckConstraints()->Count(); ++k)
            if (SameIdentifier(Copy.CheckConstraints()->Items(k)->ConstraintName(), check.ConstraintName())) {
                Copy.CheckConstraints()->Delete(k);
                break;
            }
    }
    for (qsizetype i = 0; i < dest.CheckConstraints()->Count(); ++i) {
        const TSQLiteCheckConstraintInfo &check = *dest.CheckConstraints()->Items(i);
        if (AlterCounterpart(*source.CheckConstraints(), check))
            continue;
        Statements << GetAddCheckConstraintSQL(source, check);
        Copy.CheckConstraints()->Add(System::CloneObject(&check));
    }
    return true;
}

// The stored text with the new column on a line of its own, when the text gives the
// column a line of its own and SQLite reads the patched text as the table that ADD
// COLUMN leaves: same columns, types, defaults, keys, in the same places. A text that
// reads otherwise would make every row read wrong, so it is left out.
void TSQLiteTableEditor::AddColumnLayoutPatch(QStringList &SQL)
{
    const TSQLiteTableInfo *source = FSourceTableInfo.data();
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    TDLSQLiteDatabase *database = Database();
    if (!source || !dest || !database)
        return;
    QString patched;
    if (!InsertColumnIntoCreateSQL(source->SQL(), FAddedColumnDef, patched))
        return;
    const QString table = AlterNamePart(source->TableName());
    const QString quoted = Data::QuoteIdentifierAlways(table);
    // One string per column, compared as a list. The char(1) separators keep neighbouring values
    // from running together, and quote() turns a missing default into the text NULL, where a plain
    // NULL would make the whole string NULL. The cid puts the column's position into the
    // comparison.
    const QString describe = QStringLiteral("SELECT cid || char(1) || name || char(1) || type || char(1) || \"notnull\" "
                                            "|| char(1) || quote(dflt_value) || char(1) || pk || char(1) || hidden "
                                            "FROM pragma_table_xinfo('%1')")
                                 .arg(QString(table).replace(u'\'', QStringLiteral("''")));
    QStringList altered;
    QStringList rewritten;
    try {
        const auto scratch = OpenScratchDatabase(*database);
        scratch->Execute(source->SQL());
        scratch->Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted, FAddedColumnDef));
        scratch->GetValues(describe, altered);
        // The patched text creates a table of the same name, so the altered one has to go first.
        scratch->Execute(QStringLiteral("DROP TABLE %1").arg(quoted));
        scratch->Execute(patched);
        scratch->GetValues(describe, rewritten);
    } catch (const std::exception &) {
        // A text that needs what only the user's database has (a collation, a
        // function) cannot be checked here, so it keeps SQLite's own layout.
        return;
    }
    // An empty description means the table was not found under this name, and two empty lists
    // would otherwise pass as equal.
    if (altered.isEmpty() || altered != rewritten)
        return;
    const QString schema = GetSchemaName();
    // Lands between the ADD COLUMN and the release of the savepoint, so a failure here can still
    // be rolled back together with the new column.
    AddWritableSchemaBlock(*database, SQL, schema,
                           {GetUpdateSchemaSQL(schema, QStringLiteral("table"), table, patched)});
}

} // namespace Jorv::SQLite3
