#include "Data/SQLite3/EditorTable.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/ValueInfo.h"


// What a rebuild checks before it lets its savepoint go. A copy of the rows must
// neither lose nor rewrite a row, and no table that references the rebuilt one may
// lose its parent rows or its parent key. A script runs in one call, so a check cannot
// hand rows back: a trigger on a temporary table turns the first finding into an error
// that stops the script inside the savepoint, and the table goes with the savepoint
// either way.
//
// Inside an open transaction SQLite keeps foreign keys on whatever the script says, so
// dropping the old table would run the ON DELETE actions of every table that
// references it; such a rebuild is refused before it changes anything.

namespace Jorv::SQLite3 {

using Data::QuoteIdentifierAlways;
using Data::SameIdentifier;

namespace {

QString ChecksItem(const QString &Statement)
{
    return Statement + QStringLiteral(";\r\n");
}

QString ChecksLiteral(const QString &Text)
{
    return u'\'' + QString(Text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Text that printf takes as it stands.
QString ChecksFormatText(const QString &Text)
{
    return QString(Text).replace(u'%', QStringLiteral("%%"));
}

QString ChecksNamePart(const QString &QualifiedName)
{
    QString schema;
    QString name;
    Data::SplitQualifiedName(QualifiedName, schema, name);
    return name;
}

QString ChecksSchema(const QString &QualifiedName)
{
    QString schema;
    QString name;
    Data::SplitQualifiedName(QualifiedName, schema, name);
    return Data::SchemaOrMain(schema);
}

bool ChecksSameColumns(const QStringList &A, const QStringList &B)
{
    if (A.size() != B.size() || A.isEmpty())
        return false;
    for (const QString &name : A)
        if (!Data::ContainsIdentifier(B, name))
            return false;
    return true;
}

QStringList ChecksPrimaryKey(const TSQLiteTableInfo &Table)
{
    QStringList names;
    for (qsizetype i = 0; i < Table.PrimaryKeyColumns()->Count(); ++i)
        names << Table.PrimaryKeyColumns()->Items(i)->FieldName();
    return names;
}

// SQLite's own test of a parent key: the primary key, or a UNIQUE constraint or a
// full UNIQUE index on exactly these columns.
bool ChecksHasUniqueKey(const TSQLiteTableInfo &Table, const QStringList &Columns)
{
    if (ChecksSameColumns(ChecksPrimaryKey(Table), Columns))
        return true;
    for (qsizetype i = 0; i < Table.UniqueConstraints()->Count(); ++i) {
        QStringList names;
        const auto *fields = Table.UniqueConstraints()->Items(i)->Fields();
        for (qsizetype k = 0; k < fields->Count(); ++k)
            names << fields->Items(k)->FieldName();
        if (ChecksSameColumns(names, Columns))
            return true;
    }
    if (Columns.size() == 1) {
        const auto *field = qobject_cast<const TSQLiteFieldInfo *>(Table.FieldByName(Columns.first()));
        if (field && field->Unique())
            return true;
    }
    for (qsizetype i = 0; i < Table.Indexes()->Count(); ++i) {
        const auto &index = *static_cast<const TSQLiteIndexInfo *>(Table.Indexes()->At(i));
        if (!index.Options().testFlag(System::ixUnique) || !index.Where().trimmed().isEmpty())
            continue;
        QStringList names;
        bool plain = true;
        for (qsizetype k = 0; k < index.IndexFields()->Count(); ++k) {
            const auto *field = index.IndexFields()->At(k);
            if (!field->property("Expression").toString().isEmpty())
                plain = false;
            names << field->property("FieldName").toString();
        }
        if (plain && ChecksSameColumns(names, Columns))
            return true;
    }
    return false;
}

bool ChecksDropsRows(const QString &Clause)
{
    const QString clause = Clause.trimmed();
    return clause.compare(QStringLiteral("IGNORE"), Qt::CaseInsensitive) == 0
           || clause.compare(QStringLiteral("REPLACE"), Qt::CaseInsensitive) == 0;
}

QString ChecksClauseText(const QString &Clause)
{
    return QStringLiteral(" ON CONFLICT ") + Clause.trimmed().toUpper();
}

} // namespace

// --- What the schema around the table says ------------------------------------------

QList<TSQLiteTableEditor::TChildKey> TSQLiteTableEditor::ReadChildKeys() const
{
    QList<TChildKey> keys;
    const TSQLiteTableInfo *source = FSourceTableInfo.data();
    TDLSQLiteDatabase *database = Database();
    if (!source || !database || !database->GetConnected())
        return keys;
    const QString schema = ChecksSchema(source->TableName());
    const QString table = ChecksNamePart(source->TableName());
    // A table that references itself goes with the rebuild; only the others are its
    // children here.
    const QString sql =
        QStringLiteral("SELECT m.name || char(1) || k.id || char(1) || coalesce(k.\"from\", '') || char(1) || "
                       "coalesce(k.\"to\", '') FROM %1.sqlite_master AS m, pragma_foreign_key_list(m.name, %2) AS k "
                       "WHERE m.type = 'table' AND k.\"table\" = %3 COLLATE NOCASE AND m.name <> %3 COLLATE NOCASE "
                       "ORDER BY m.name, k.id, k.seq")
            .arg(QuoteIdentifierAlways(schema), ChecksLiteral(schema), ChecksLiteral(table));
    QStringList rows;
    try {
        database->GetValues(sql, rows);
    } catch (const std::exception &) {
        // A schema SQLite cannot read is left to the script itself to fail on.
        return keys;
    }
    QString lastKey;
    for (const QString &row : std::as_const(rows)) {
        const QStringList parts = row.split(QChar(1));
        if (parts.size() != 4)
            continue;
        const QString key = parts.at(0) + QChar(1) + parts.at(1);
        if (key != lastKey) {
            keys.append({parts.at(0), {}, {}});
            lastKey = key;
        }
        keys.last().ChildColumns << parts.at(2);
        if (!parts.at(3).isEmpty())
            keys.last().ParentColumns << parts.at(3);
    }
    return keys;
}

QStringList TSQLiteTableEditor::ParentKeyLosses(const QList<TChildKey> &Keys) const
{
    QStringList losses;
    const TSQLiteTableInfo *source = UsableSource();
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (!source || !dest)
        return losses;
    const QString table = ChecksNamePart(source->TableName());
    for (const TChildKey &key : Keys) {
        const QStringList sourceColumns = key.ParentColumns.isEmpty() ? ChecksPrimaryKey(*source) : key.ParentColumns;
        // A key that has no parent key now is not this change's doing.
        if (sourceColumns.isEmpty() || !ChecksHasUniqueKey(*source, sourceColumns))
            continue;
        QStringList destColumns;
        QStringList dropped;
        for (const QString &column : sourceColumns) {
            QString mapped;
            for (qsizetype i = 0; i < FColumnMapping.Count() && mapped.isEmpty(); ++i) {
                const TColumnMapping *pair = FColumnMapping.Items(i);
                if (!pair->IsRowID() && SameIdentifier(pair->SourceField(), column))
                    mapped = pair->DestField();
            }
            if (mapped.isEmpty())
                dropped << column;
            destColumns << mapped;
        }
        if (!dropped.isEmpty()) {
            losses << QStringLiteral("Column %1 of table %2 is the parent key of a foreign key of table %3, which "
                                     "dropping it would break.")
                          .arg(dropped.join(QStringLiteral(", ")), table, key.Table);
            continue;
        }
        const bool keeps = key.ParentColumns.isEmpty() ? ChecksSameColumns(ChecksPrimaryKey(*dest), destColumns)
                                                       : ChecksHasUniqueKey(*dest, destColumns);
        if (!keeps)
            losses << QStringLiteral("The foreign key of table %1 needs the primary key or a UNIQUE constraint on "
                                     "%2 of table %3, which this change removes.")
                          .arg(key.Table, destColumns.join(QStringLiteral(", ")), table);
    }
    return losses;
}

QStringList TSQLiteTableEditor::RowDroppingConstraints() const
{
    QStringList constraints;
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (!dest)
        return constraints;
    if (ChecksDropsRows(dest->PrimaryKeyConflictClause()))
        constraints << QStringLiteral("PRIMARY KEY") + ChecksClauseText(dest->PrimaryKeyConflictClause());
    for (qsizetype i = 0; i < dest->Fields()->Count(); ++i) {
        const auto &field = *static_cast<const TSQLiteFieldInfo *>(dest->Fields()->At(i));
        if (field.NotNull() && ChecksDropsRows(field.NotNullConflictClause()))
            constraints << QStringLiteral("NOT NULL") + ChecksClauseText(field.NotNullConflictClause())
                               + QStringLiteral(" of column ") + field.FieldName();
        if (field.Unique() && ChecksDropsRows(field.UniqueConflictClause()))
            constraints << QStringLiteral("UNIQUE") + ChecksClauseText(field.UniqueConflictClause())
                               + QStringLiteral(" of column ") + field.FieldName();
    }
    for (qsizetype i = 0; i < dest->UniqueConstraints()->Count(); ++i) {
        const TSQLiteUniqueConstraintInfo &unique = *dest->UniqueConstraints()->Items(i);
        if (!ChecksDropsRows(unique.ConflictClause()))
            continue;
        QStringList names;
        for (qsizetype k = 0; k < unique.Fields()->Count(); ++k)
            names << unique.Fields()->Items(k)->FieldName();
        constraints << QStringLiteral("UNIQUE (%1)").arg(names.join(QStringLiteral(", ")))
                           + ChecksClauseText(unique.ConflictClause());
    }
    return constraints;
}

QStringList TSQLiteTableEditor::TypeChangeCensus()
{
    QStringList lines;
    const TSQLiteTableInfo *source = UsableSource();
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    TDLSQLiteDatabase *database = Database();
    if (!source || !dest || !database || !database->GetConnected())
        return lines;
    const QString table = QuoteIdentifierAlways(ChecksSchema(source->TableName())) + u'.'
                          + QuoteIdentifierAlways(ChecksNamePart(source->TableName()));
    for (qsizetype i = 0; i < FColumnMapping.Count(); ++i) {
        const TColumnMapping *pair = FColumnMapping.Items(i);
        if (pair->IsRowID())
            continue;
        const auto *from = qobject_cast<const TSQLiteFieldInfo *>(source->FieldByName(pair->SourceField()));
        const auto *to = qobject_cast<const TSQLiteFieldInfo *>(dest->FieldByName(pair->DestField()));
        if (!from || !to || !to->GeneratedExpr().isEmpty() || !from->GeneratedExpr().isEmpty())
            continue;
        const TSQLiteAffinity was = DeclaredTypeAffinity(from->FullSQLType());
        const TSQLiteAffinity becomes = DeclaredTypeAffinity(to->FullSQLType());
        if (was == becomes || (was == afInteger && becomes == afNumeric) || (was == afNumeric && becomes == afInteger))
            continue;
        // SQLite decides what the copy stores: comparing a value with its cast applies
        // the cast's affinity to the value, so the test holds exactly for the values
        // the new column would store in another form.
        const QString x = QuoteIdentifierAlways(from->FieldName());
        const QString numericText = QStringLiteral("(typeof(%1) = 'text' AND %1 = cast(%1 AS NUMERIC))").arg(x);
        QString condition;
        QString changed;
        switch (becomes) {
        case afText:
            condition = QStringLiteral("typeof(%1) IN ('integer', 'real')").arg(x);
            changed = QStringLiteral("quote(cast(%1 AS TEXT))").arg(x);
            break;
        case afNumeric:
        case afInteger:
            condition = numericText
                        + QStringLiteral(" OR (typeof(%1) = 'real' AND %1 = cast(%1 AS INTEGER) "
                                         "AND abs(%1) < 9.2e18)")
                              .arg(x);
            changed = QStringLiteral("quote(cast(%1 AS NUMERIC))").arg(x);
            break;
        case afReal:
            condition = QStringLiteral("typeof(%1) = 'integer' OR ").arg(x) + numericText;
            changed = QStringLiteral("quote(cast(%1 AS REAL))").arg(x);
            break;
        case afBlob:
            continue;
        }
        try {
            const QString count = database->GetStringValue(
                QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, condition));
            if (count.trimmed().toLongLong() == 0)
                continue;
            const QString example = database->GetStringValue(
                QStringLiteral("SELECT cast(%1 AS TEXT) || char(1) || %2 FROM %3 WHERE %4 LIMIT 1")
                    .arg(x, changed, table, condition));
            const QStringList parts = example.split(QChar(1));
            lines << QStringLiteral("%1 values of %2 will change (for example '%3' becomes %4)")
                         .arg(count.trimmed(), from->FieldName(), parts.value(0), parts.value(1));
        } catch (const std::exception &) {
            // A table SQLite cannot read now (a collation, a module) gets no census;
            // the rebuild would fail on it just the same.
        }
    }
    return lines;
}

bool TSQLiteTableEditor::RebuildBlockedByTransaction(const QList<TChildKey> &Keys) const
{
    TDLSQLiteDatabase *database = Database();
    if (Keys.isEmpty() || !database || !database->GetConnected() || !database->GetInTransaction())
        return false;
    try {
        if (database->GetStringValue(QStringLiteral("PRAGMA foreign_keys")).trimmed() != u'1')
            return false;
        return database->GetStringValue(QStringLiteral("SELECT ") + ChildRowsCondition(Keys)).trimmed() == u'1';
    } catch (const std::exception &) {
        return true;
    }
}

// True where a referring table holds a row: dropping the old table runs the ON DELETE
// actions of those rows only, so empty referrers let the rebuild go ahead.
QString TSQLiteTableEditor::ChildRowsCondition(const QList<TChildKey> &Keys) const
{
    const QString schema = QuoteIdentifierAlways(
        ChecksSchema(FSourceTableInfo ? QString(FSourceTableInfo->TableName()) : QString()));
    QStringList children, tests;
    for (const TChildKey &key : Keys)
        if (!Data::ContainsIdentifier(children, key.Table)) {
            children << key.Table;
            tests << QStringLiteral("EXISTS (SELECT 1 FROM %1.%2)").arg(schema, QuoteIdentifierAlways(key.Table));
        }
    return QStringLiteral("(") + tests.join(QStringLiteral(" OR ")) + u')';
}

QString TSQLiteTableEditor::TransactionMessage(const QList<TChildKey> &Keys) const
{
    QStringList children;
    for (const TChildKey &key : Keys)
        if (!Data::ContainsIdentifier(children, key.Table))
            children << key.Table;
    return QStringLiteral("Table %1 cannot be rebuilt while a transaction is open: SQLite keeps foreign keys on "
                          "inside a transaction, so dropping the old table would run the ON DELETE actions of the "
                          "tables that reference it (%2). Commit or roll back the open transaction first, then "
                          "apply the change again. Nothing has been changed.")
        .arg(ChecksNamePart(FSourceTableInfo ? QString(FSourceTableInfo->TableName()) : QString()),
             children.join(QStringLiteral(", ")));
}

// --- The checks in the script ---------------------------------------------------------

bool TSQLiteTableEditor::CanRaiseComputedMessages()
{
    // Older libraries take a string literal alone as the message of RAISE.
    TDLSQLiteDatabase *database = Database();
    return database && database->GetConnected()
           && !database->IsUnsupportedSyntax(QStringLiteral("SELECT RAISE(ABORT, 'a' || 'b')"));
}

void TSQLiteTableEditor::AddCheckTable(QStringList &SQL)
{
    FCheckCount = 0;
    FCheckTable = Database()->GetUniqueTableName(QStringLiteral("temp"), QStringLiteral("_stelvane_check_"));
    SQL << ChecksItem(QStringLiteral("CREATE TEMP TABLE %1 (v, m, n)").arg(QuoteIdentifierAlways(FCheckTable)));
}

void TSQLiteTableEditor::AddCheck(QStringList &SQL, const QString &RowSource, const QString &Message,
                                  const QString &MessageSQL)
{
    const int number = ++FCheckCount;
    const bool computed = !MessageSQL.isEmpty() && CanRaiseComputedMessages();
    const QString table = QStringLiteral("temp.") + QuoteIdentifierAlways(FCheckTable);
    SQL << ChecksItem(QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE INSERT ON %2 WHEN new.v = %3 BEGIN "
                                     "SELECT RAISE(ABORT, %4); END")
                          .arg(QuoteIdentifierAlways(FCheckTable + QStringLiteral("_") + QString::number(number)),
                               QuoteIdentifierAlways(FCheckTable))
                          .arg(number)
                          .arg(computed ? QStringLiteral("new.m") : ChecksLiteral(Message)));
    SQL << ChecksItem(QStringLiteral("INSERT INTO %1 (v, m) SELECT %2, %3 %4")
                          .arg(table)
                          .arg(number)
                          .arg(computed ? MessageSQL : QStringLiteral("NULL"), RowSource));
}

void TSQLiteTableEditor::DropCheckTable(QStringList &SQL)
{
    SQL << ChecksItem(QStringLiteral("DROP TABLE temp.") + QuoteIdentifierAlways(FCheckTable));
}

void TSQLiteTableEditor::AddTransactionGuard(QStringList &SQL, const QList<TChildKey> &Keys)
{
    if (Keys.isEmpty())
        return;
    // The script may run later than it was written, or in the shell: the test is made
    // when it runs. Outside a transaction the PRAGMA before the savepoint turned the
    // keys off.
    AddCheck(SQL, QStringLiteral("FROM pragma_foreign_keys WHERE foreign_keys AND ") + ChildRowsCondition(Keys),
             TransactionMessage(Keys));
}

void TSQLiteTableEditor::AddParentKeyGuard(QStringList &SQL, const QList<TChildKey> &Keys)
{
    const QStringList losses = ParentKeyLosses(Keys);
    if (losses.isEmpty())
        return;
    AddCheck(SQL, QStringLiteral("WHERE 1"),
             losses.join(u' ')
                 + QStringLiteral(" The change was not applied: change or drop that foreign key first, or keep its "
                                  "parent key. Nothing has been changed."));
}

void TSQLiteTableEditor::AddNullReplacementCheck(QStringList &SQL, const QString &Schema, const QString &TempName)
{
    const TSQLiteTableInfo &dest = *FDestTableInfo;
    const QString table = ChecksNamePart(dest.TableName());
    for (qsizetype i = 0; i < FColumnMapping.Count(); ++i) {
        const TColumnMapping *pair = FColumnMapping.Items(i);
        if (pair->IsRowID())
            continue;
        const auto *field = qobject_cast<const TSQLiteFieldInfo *>(dest.FieldByName(pair->DestField()));
        if (!field || !field->NotNull()
            || field->NotNullConflictClause().trimmed().compare(QStringLiteral("REPLACE"), Qt::CaseInsensitive) != 0)
            continue;
        // REPLACE keeps the row and writes the default in place of the NULL; the row
        // count cannot show that.
        const QString format = QStringLiteral("The change would replace NULL with the default of column %1 in %2 "
                                              "rows of table %3 through NOT NULL ON CONFLICT REPLACE, so it was "
                                              "not applied. Fill in those values, or choose another conflict "
                                              "clause, then try again.");
        AddCheck(SQL,
                 QStringLiteral("FROM (SELECT count(*) AS n FROM %1.%2 WHERE %3 IS NULL) AS c WHERE c.n > 0")
                     .arg(QuoteIdentifierAlways(Schema), QuoteIdentifierAlways(TempName),
                          QuoteIdentifierAlways(pair->SourceField())),
                 format.arg(field->FieldName(), QStringLiteral("some"), table),
                 QStringLiteral("printf(%1, c.n)")
                     .arg(ChecksLiteral(ChecksFormatText(format.arg(field->FieldName(), QStringLiteral("\x01"), table))
                                            .replace(QChar(1), QStringLiteral("%d")))));
    }
}

void TSQLiteTableEditor::AddRowCountCheck(QStringList &SQL, const QString &Schema, const QString &TempName,
                                          const QString &BuiltName)
{
    const QStringList constraints = RowDroppingConstraints();
    const QString table = ChecksNamePart(FDestTableInfo->TableName());
    const QString through = constraints.isEmpty() ? QStringLiteral("its constraints")
                                                  : constraints.join(QStringLiteral(", "));
    const QString format = QStringLiteral("The change would drop %1 of the %2 rows of table %3 through %4, so it "
                                          "was not applied. Correct or remove the rows that break it, or choose "
                                          "another conflict clause, then try again.");
    AddCheck(SQL,
             QStringLiteral("FROM (SELECT count(*) AS n FROM %1.%2) AS o, (SELECT count(*) AS n FROM %1.%3) AS d "
                            "WHERE o.n <> d.n")
                 .arg(QuoteIdentifierAlways(Schema), QuoteIdentifierAlways(TempName), QuoteIdentifierAlways(BuiltName)),
             format.arg(QStringLiteral("some"), QStringLiteral("all"), table, through),
             QStringLiteral("printf(%1, o.n - d.n, o.n)")
                 .arg(ChecksLiteral(ChecksFormatText(format.arg(QStringLiteral("\x01"), QStringLiteral("\x01"), table,
                                                                through))
                                        .replace(QChar(1), QStringLiteral("%d")))));
}

void TSQLiteTableEditor::AddSchemaCheck(QStringList &SQL, const QString &Schema, bool LegacyOff)
{
    // The rebuilt table leaves the views and triggers that use it on the new one, with
    // columns it may no longer have. SQLite checks every view and trigger of the schema
    // (and of temp) when a column is renamed, as its own DROP COLUMN does: a rename in
    // a table of no use to anyone makes that check, which stops the script with the
    // name of the first object that fails. Only with legacy_alter_table off does it
    // say which.
    if (!LegacyOff)
        SQL << ChecksItem(GetPragmaSQL(Schema, QStringLiteral("legacy_alter_table"), QStringLiteral("off")));
    const QString table = QuoteIdentifierAlways(Schema) + u'.'
                          + QuoteIdentifierAlways(Database()->GetUniqueTableName(
                              Schema, QStringLiteral("_stelvane_schema_check_")));
    SQL << ChecksItem(QStringLiteral("CREATE TABLE %1 (v)").arg(table));
    SQL << ChecksItem(QStringLiteral("ALTER TABLE %1 RENAME COLUMN v TO w").arg(table));
    SQL << ChecksItem(QStringLiteral("DROP TABLE %1").arg(table));
}

void TSQLiteTableEditor::AddChildKeyBaseline(QStringList &SQL, const QString &Schema, const QStringList &Tables)
{
    const QString table = QStringLiteral("temp.") + QuoteIdentifierAlways(FCheckTable);
    for (const QString &child : Tables)
        SQL << ChecksItem(QStringLiteral("INSERT INTO %1 (v, m, n) SELECT 0, %2, count(*) FROM "
                                         "pragma_foreign_key_check(%2, %3)")
                              .arg(table, ChecksLiteral(child), ChecksLiteral(Schema)));
}

void TSQLiteTableEditor::AddChildKeyCheck(QStringList &SQL, const QString &Schema, const QStringList &Tables,
                                          const QString &ParentName)
{
    const QString table = QStringLiteral("temp.") + QuoteIdentifierAlways(FCheckTable);
    const QString sourceName = ChecksNamePart(FSourceTableInfo->TableName());
    for (const QString &child : Tables)
        // The table itself was counted under its old name.
        AddCheck(SQL,
                 QStringLiteral("FROM (SELECT count(*) AS n FROM pragma_foreign_key_check(%1, %2)) AS a "
                                "WHERE a.n > (SELECT n FROM %3 WHERE v = 0 AND m = %4)")
                     .arg(ChecksLiteral(SameIdentifier(child, sourceName) ? ParentName : child), ChecksLiteral(Schema),
                          table, ChecksLiteral(child)),
                 QStringLiteral("Rows of table %1 would lose their parent rows in table %2, so the change was not "
                                "applied. Correct the rows that PRAGMA foreign_key_check lists, or the design, then "
                                "try again.")
                     .arg(child, ParentName));
}

} // namespace Jorv::SQLite3
