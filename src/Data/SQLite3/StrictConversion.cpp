// What a census means: the outcome of each STRICT type for a column, the suggested
// type, the reason a table cannot be converted, and the table item changed to STRICT.

#include "Data/SQLite3/StrictConversion.h"

#include "Data/DbCommon/BaseMetadata.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/MetadataTables.h"
#include "System/Rtti.h"
#include "System/Platform/Exception.h"
#include "System/UnicodeTools.h"
#include <QCoreApplication>

namespace Jorv::SQLite3 {

namespace {

// Nothing in the outcome, suggestion, reason or total code catches this, so one count that does
// not fit ends the whole calculation instead of yielding a wrong number.
[[noreturn]] void RaiseStrictCountOverflow()
{
    throw System::EIntOverflow(QCoreApplication::translate("Stelvane", "The value counts of a column are too large to add up."));
}

// Signed overflow is undefined in C++, so the builtin does the sum and reports whether it fitted:
// 9223372036854775807 + 1 raises.
qint64 StrictAdd(qint64 A, qint64 B)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(A, B, &sum))
        RaiseStrictCountOverflow();
    return sum;
}

// Used to take a part out of its whole. Only overflow raises; a result below zero passes through
// (2 - 3 gives -1), so B must count a subset of what A counts.
qint64 StrictDifference(qint64 A, qint64 B)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(A, B, &difference))
        RaiseStrictCountOverflow();
    return difference;
}

} // namespace

QString StrictTypeToSQL(TSQLiteStrictType Type)
{
    switch (Type) {
    case stAny: return QStringLiteral("ANY");
    // STRICT also accepts INT, but only a column declared INTEGER PRIMARY KEY becomes an alias of
    // the rowid.
    case stInt: return QStringLiteral("INTEGER");
    case stReal: return QStringLiteral("REAL");
    case stText: return QStringLiteral("TEXT");
    case stBlob: return QStringLiteral("BLOB");
    case stNone: break;
    }
    // Reached for stNone: the empty string means no type, so a caller has to rule that case out
    // before writing it into a declaration.
    return QString();
}

// --- Columns ---------------------------------------------------------------------------

TStrictColumnPlan::TStrictColumnPlan(const QString &ColumnName, const QString &DeclaredType, bool IsPrimaryKey)
    : FColumnName(ColumnName)
    , FDeclaredType(DeclaredType.trimmed())
    , FAffinity(DeclaredTypeAffinity(FDeclaredType))
    , FIsPrimaryKey(IsPrimaryKey)
{
}

// Works from the counts alone and reads no rows. Nulls are never part of Refused, whatever the
// type; Reason() checks them separately for primary keys.
TStrictOutcome TStrictColumnPlan::OutcomeFor(TSQLiteStrictType Type) const
{
    const TStrictColumnCounts &c = FCounts;
    TStrictOutcome outcome;
    switch (Type) {
    // ANY in a STRICT table stores each value as it comes, so nothing is added to the outcome.
    case stAny:
        break;
    case stInt:
        // With 5 reals of which 3 whole, 4 texts of which 1 integral, and 2 blobs, Refused is 2 +
        // 3 + 2 = 7 and Converted is 3 + 1 = 4.
        outcome.Refused = StrictAdd(StrictAdd(StrictDifference(c.Reals, c.WholeReals),
                                              StrictDifference(c.Texts, c.IntegralTexts)),
                                    c.Blobs);
        outcome.Converted = StrictAdd(c.WholeReals, c.IntegralTexts);
        break;
    case stReal:
        outcome.Refused = StrictAdd(StrictDifference(c.Texts, c.NumericTexts), c.Blobs);
        // Big integers are taken out here because they are reported as Damaged, so no integer
        // counts twice: 10 integers with 2 big ones and 3 numeric texts give 11 converted and 2
        // damaged.
        outcome.Converted = StrictAdd(StrictDifference(c.Integers, c.BigIntegers), c.NumericTexts);
        outcome.Damaged = c.BigIntegers;
        break;
    case stText:
        outcome.Refused = c.Blobs;
        outcome.Converted = StrictAdd(c.Integers, c.Reals);
        break;
    case stBlob:
        // A STRICT BLOB column converts nothing, so whatever is neither null nor blob is refused:
        // 10 rows with 2 nulls and 3 blobs leave 5.
        outcome.Refused = StrictDifference(StrictDifference(c.Rows, c.Nulls), c.Blobs);
        break;
    case stNone:
        outcome.Refused = StrictDifference(c.Rows, c.Nulls);
        break;
    }
    return outcome;
}

// The declared type decides first, and the affinity only where that gives no STRICT type. Blob and
// numeric affinity suggest nothing by themselves.
TSQLiteStrictType TStrictColumnPlan::SuggestedType() const
{
    TSQLiteStrictType type = DeclaredTypeToStrictType(FDeclaredType);
    if (type == stNone) {
        switch (FAffinity) {
        case afText: type = stText; break;
        case afInteger: type = stInt; break;
        case afReal: type = stReal; break;
        case afBlob:
        case afNumeric: break;
        }
    }
    // A specific type is suggested only when its outcome is empty; otherwise the answer is ANY, so
    // this never returns stNone.
    return type != stNone && OutcomeFor(type).IsEmpty() ? type : stAny;
}

// --- Tables ----------------------------------------------------------------------------

TStrictTablePlan::TStrictTablePlan(const QString &DatabaseName, const QString &TableName)
    : FDatabaseName(DatabaseName)
    , FTableName(TableName)
{
}

// An empty result means that nothing stands in the way. Only the first obstacle is given, in
// column order; converted and damaged values are not obstacles here.
QString TStrictTablePlan::Reason() const
{
    if (!FStopper.isEmpty())
        return FStopper;
    if (FAlreadyStrict)
        return QCoreApplication::translate("Stelvane", "This table is already STRICT.");
    for (qsizetype i = 0; i < FColumns.Count(); ++i) {
        const TStrictColumnPlan &column = *FColumns[i];
        // A STRICT table needs a type for every column, whatever the values.
        if (column.Proposed() == stNone)
            return QStringLiteral("%1 has no STRICT type; choose ANY, INTEGER, REAL, TEXT or BLOB.")
                .arg(column.ColumnName());
        const TStrictOutcome outcome = column.Outcome();
        if (outcome.Refused > 0)
            return QStringLiteral("%1 holds %2 value(s) that %3 would refuse.")
                .arg(column.ColumnName())
                .arg(outcome.Refused)
                .arg(StrictTypeToSQL(column.Proposed()));
        // OutcomeFor() leaves nulls out of Refused, so without this test a key column with nulls
        // would pass.
        if (column.IsPrimaryKey() && column.Counts().Nulls > 0)
            return QStringLiteral("%1 is part of the primary key and holds %2 null(s); a primary key cannot "
                                  "be null in a STRICT table.")
                .arg(column.ColumnName())
                .arg(column.Counts().Nulls);
    }
    return QString();
}

// Adds up values column by column: a row with converted values in two columns counts twice.
qint64 TStrictTablePlan::ConvertedRows() const
{
    qint64 total = 0;
    for (qsizetype i = 0; i < FColumns.Count(); ++i)
        total = StrictAdd(total, FColumns[i]->Outcome().Converted);
    return total;
}

qint64 TStrictTablePlan::DamagedRows() const
{
    qint64 total = 0;
    for (qsizetype i = 0; i < FColumns.Count(); ++i)
        total = StrictAdd(total, FColumns[i]->Outcome().Damaged);
    return total;
}

// --- The table item --------------------------------------------------------------------

TSQLiteTableInfo *FindStrictTableInfo(const DbCommon::TBaseTableInfoList &Tables, const TStrictTablePlan &Plan)
{
    const QString schema = Data::SchemaOrMain(Plan.DatabaseName());
    for (qsizetype i = 0; i < Tables.Count(); ++i) {
        auto *table = qobject_cast<TSQLiteTableInfo *>(Tables[i]);
        // The cast gives null for an item of another class, which is passed over.
        if (!table)
            continue;
        // Items carry their names as SQL (quoted where needed, qualified outside
        // main); the plan carries the raw name the file stores.
        QString tableSchema;
        QString tableName;
        Data::SplitQualifiedName(table->TableName(), tableSchema, tableName);
        // The temporary flag overrides any schema in the name, so a temporary table is not
        // mistaken for one of the same name in main.
        if (table->IsTemporary())
            tableSchema = QStringLiteral("temp");
        if (System::SameTextFast(Data::SchemaOrMain(tableSchema), schema)
            && System::SameTextFast(tableName, Plan.TableName()))
            return table;
    }
    return nullptr;
}

// Changes Table in place and takes the plan as given without asking Reason(): a column still at
// stNone would get an empty type.
void ApplyStrictPlan(TSQLiteTableInfo &Table, const TStrictTablePlan &Plan)
{
    Table.SetStrict(true);
    for (qsizetype c = 0; c < Plan.Columns().Count(); ++c) {
        const TStrictColumnPlan &column = *Plan.Columns()[c];
        // By the raw name: a column called [x] is not the column x.
        for (qsizetype f = 0; f < Table.Fields()->Count(); ++f) {
            DbCommon::TBaseFieldInfo *field = Table.Fields()->Items(f);
            if (!System::SameTextFast(field->FieldName(), column.ColumnName()))
                continue;
            field->SetSQLType(StrictTypeToSQL(column.Proposed()));
            // STRICT allows only the bare type name, so a length or precision left from the old
            // declaration would make the new one invalid.
            field->SetSize(QString());
            field->SetPrecision(QString());
            field->SetScale(QString());
            break;
        }
    }
}

// Returns false, with SQL untouched, when the list has no item for the plan's table.
bool GetStrictConversionSQL(TDLSQLiteDatabase &Database, const DbCommon::TBaseTableInfoList &Tables,
                            const TStrictTablePlan &Plan, QStringList &SQL)
{
    TSQLiteTableInfo *source = FindStrictTableInfo(Tables, Plan);
    if (!source)
        return false;
    // The plan is applied to a copy, so the listed item keeps its old definition and the editor
    // has two states to compare.
    const std::unique_ptr<TSQLiteTableInfo> dest(System::CloneObject(source));
    ApplyStrictPlan(*dest, Plan);
    // Declared after the copy, so it stops observing the copy before the copy goes.
    TSQLiteTableEditor editor;
    editor.SetDatabase(&Database);
    editor.SetSourceTableInfo(source);
    editor.SetDestTableInfo(dest.get());
    // STRICT is no ALTER TABLE form, so this is always the rebuild with a row copy.
    editor.GetSQL(SQL);
    return true;
}

} // namespace Jorv::SQLite3
