// Filling a STRICT plan from the file: the table's STRICT flag, its columns and one
// count per column and kind of value.
//
// Every name read from the file reaches SQL either as a bound value (the pragma
// functions take table and schema as arguments) or quoted always: a column really
// called [x] must be counted as [x], not as x, and a name that looks like SQL must
// never be read as SQL.
//
// Whether a text converts is left to SQLite itself. Comparing x with cast(x as numeric)
// gives x numeric affinity, the same that inserting it into a REAL or INTEGER column
// applies, so the comparison holds exactly for the texts such a column stores as a
// number; an INTEGER column takes them only when the number is also its integer cast,
// which keeps both the fraction and the int64 range out.

#include "Data/SQLite3/StrictConversion.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Query.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/Params.h"
#include <QCoreApplication>

namespace Jorv::SQLite3 {

namespace {

using Data::QuoteIdentifierAlways;
using System::TField;
using System::TFields;

// SQLite refuses result rows of more than 2000 columns by default; each column of the
// table takes nine here, so wide tables are counted in several queries.
constexpr int StrictCensusColumnsPerQuery = 150;

// A query on Database whose ?1 is the table's name and ?2 the schema's.
std::unique_ptr<TDLQuery> StrictPragmaQuery(TDLSQLiteDatabase &Database, const QString &SQL,
                                            const QString &TableName, const QString &DatabaseName)
{
    auto query = std::make_unique<TDLQuery>();
    query->SetDatabase(&Database);
    query->SetSQLText(SQL);
    const auto bind = [&query](const QString &Name, const QString &Value) {
        System::TParam *param = query->ParamByName(Name);
        param->SetDataType(System::ftWideString);
        param->SetValue(System::Variant(Value));
    };
    bind(QStringLiteral("?1"), TableName);
    if (!DatabaseName.isEmpty())
        bind(QStringLiteral("?2"), DatabaseName);
    query->Open();
    return query;
}

// Pragma and census fields come typed by whatever SQLite reported first; read as
// text, they all count.
qint64 StrictCount(const TField *Field)
{
    bool ok = false;
    const qint64 value = Field->AsString().trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

bool ReadAlreadyStrict(TDLSQLiteDatabase &Database, const TStrictTablePlan &Plan)
{
    const QString sql = Plan.DatabaseName().isEmpty()
                            ? QStringLiteral("select strict from pragma_table_list where name = ?1")
                            : QStringLiteral("select strict from pragma_table_list where name = ?1 and schema = ?2");
    const auto query = StrictPragmaQuery(Database, sql, Plan.TableName(), Plan.DatabaseName());
    return !query->Eof() && query->Fields()[0]->AsString().trimmed() == u'1';
}

// Adds the ordinary columns; true when the table has a hidden or generated one.
bool ReadStrictColumns(TDLSQLiteDatabase &Database, TStrictTablePlan &Plan)
{
    const QString sql = Plan.DatabaseName().isEmpty()
                            ? QStringLiteral("select name, type, pk, hidden from pragma_table_xinfo(?1)")
                            : QStringLiteral("select name, type, pk, hidden from pragma_table_xinfo(?1, ?2)");
    const auto query = StrictPragmaQuery(Database, sql, Plan.TableName(), Plan.DatabaseName());
    bool hidden = false;
    for (; !query->Eof(); query->Next()) {
        if (StrictCount(query->FieldByName(QStringLiteral("hidden"))) != 0) {
            hidden = true;
            continue;
        }
        Plan.Columns().Add(new TStrictColumnPlan(query->FieldByName(QStringLiteral("name"))->AsString(),
                                                 query->FieldByName(QStringLiteral("type"))->AsString(),
                                                 StrictCount(query->FieldByName(QStringLiteral("pk"))) > 0));
    }
    return hidden;
}

// The nine counts of one column, in the order of TStrictColumnCounts after Rows.
QString StrictCensusExpressions(const QString &ColumnName)
{
    const QString x = QuoteIdentifierAlways(ColumnName);
    const QString numeric = QStringLiteral("cast(%1 as numeric)").arg(x);
    const QString numericText = QStringLiteral("typeof(%1) = 'text' and %1 = %2").arg(x, numeric);
    const QString counts[] = {
        QStringLiteral("typeof(%1) = 'null'").arg(x),
        QStringLiteral("typeof(%1) = 'integer'").arg(x),
        QStringLiteral("typeof(%1) = 'integer' and (%1 > 9007199254740992 or %1 < -9007199254740992)").arg(x),
        QStringLiteral("typeof(%1) = 'real'").arg(x),
        QStringLiteral("typeof(%1) = 'real' and %1 = cast(%1 as integer)").arg(x),
        QStringLiteral("typeof(%1) = 'text'").arg(x),
        numericText,
        QStringLiteral("%1 and %2 = cast(%2 as integer)").arg(numericText, numeric),
        QStringLiteral("typeof(%1) = 'blob'").arg(x),
    };
    QString sql;
    for (const QString &count : counts)
        sql += QStringLiteral(", coalesce(sum(%1), 0)").arg(count);
    return sql;
}

// Counts the columns First to First + Count - 1 of the plan; answers the row count.
qint64 CountStrictColumns(TDLSQLiteDatabase &Database, TStrictTablePlan &Plan, qsizetype First, qsizetype Count)
{
    QString sql = QStringLiteral("select count(*)");
    for (qsizetype i = First; i < First + Count; ++i)
        sql += StrictCensusExpressions(Plan.Columns()[i]->ColumnName());
    sql += QStringLiteral(" from ");
    if (!Plan.DatabaseName().isEmpty())
        sql += QuoteIdentifierAlways(Plan.DatabaseName()) + u'.';
    sql += QuoteIdentifierAlways(Plan.TableName());

    TDLQuery query;
    query.SetDatabase(&Database);
    query.SetSQLText(sql);
    query.Open();
    const TFields &fields = query.Fields();
    const qint64 rows = StrictCount(fields[0]);
    for (qsizetype i = 0; i < Count; ++i) {
        const int at = int(i) * 9 + 1;
        TStrictColumnCounts counts;
        counts.Rows = rows;
        counts.Nulls = StrictCount(fields[at]);
        counts.Integers = StrictCount(fields[at + 1]);
        counts.BigIntegers = StrictCount(fields[at + 2]);
        counts.Reals = StrictCount(fields[at + 3]);
        counts.WholeReals = StrictCount(fields[at + 4]);
        counts.Texts = StrictCount(fields[at + 5]);
        counts.NumericTexts = StrictCount(fields[at + 6]);
        counts.IntegralTexts = StrictCount(fields[at + 7]);
        counts.Blobs = StrictCount(fields[at + 8]);
        Plan.Columns()[First + i]->SetCounts(counts);
    }
    return rows;
}

} // namespace

std::unique_ptr<TStrictTablePlan> BuildStrictTablePlan(TDLSQLiteDatabase &Database, const QString &DatabaseName,
                                                       const QString &TableName)
{
    auto plan = std::make_unique<TStrictTablePlan>(DatabaseName, TableName);
    // pragma_table_list came with STRICT tables (SQLite 3.37).
    if (!Database.SupportsTableList()) {
        plan->SetStopper(QStringLiteral("The SQLite library in use (%1) has no STRICT tables; "
                                        "load SQLite 3.37 or later to convert tables.")
                             .arg(Database.SQLite3Driver() ? Database.SQLite3Driver()->sqlite3drv_libversion()
                                                           : QStringLiteral("none")));
        return plan;
    }
    plan->SetAlreadyStrict(ReadAlreadyStrict(Database, *plan));
    if (ReadStrictColumns(Database, *plan)) {
        plan->SetStopper(QStringLiteral("This table has generated or hidden columns, which a conversion "
                                        "cannot carry across."));
        return plan;
    }
    if (plan->Columns().Count() == 0) {
        plan->SetStopper(QCoreApplication::translate("Stelvane", "This table has no columns to convert."));
        return plan;
    }
    for (qsizetype first = 0; first < plan->Columns().Count(); first += StrictCensusColumnsPerQuery) {
        const qsizetype count = std::min<qsizetype>(StrictCensusColumnsPerQuery, plan->Columns().Count() - first);
        plan->SetRows(CountStrictColumns(Database, *plan, first, count));
    }
    for (qsizetype i = 0; i < plan->Columns().Count(); ++i)
        plan->Columns()[i]->SetProposed(plan->Columns()[i]->SuggestedType());
    return plan;
}

} // namespace Jorv::SQLite3
