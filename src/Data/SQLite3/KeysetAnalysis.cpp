#include "Data/SQLite3/KeysetAnalysis.h"

#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/CursorPager.h"
#include "Data/SQLite3/KeysetPager.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLClassesSelect.h"

#include <algorithm>

// Seeking with "key >= ?" and stepping on from there gives each row once only when
// the key is unique and integer in every row: the rowid (or its INTEGER PRIMARY KEY
// alias) of one rowid table, read once per row. So a text qualifies only when it reads
// one table, in the order of that key, with no LIMIT of its own, and when SQLite's
// planner answers the seek with one SEARCH on that table. Anything else is paged by
// stepping; the reason says why, so that a user who wonders why a far jump is slow can
// be told.

namespace Jorv::SQLite3 {

namespace {
QString KeysetText16(const void *Text)
{
    return Text ? QString::fromUtf16(static_cast<const char16_t *>(Text)) : QString();
}

bool KeysetSameName(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

bool IsRowIDName(const QString &Name)
{
    return KeysetSameName(Name, QStringLiteral("rowid")) || KeysetSameName(Name, QStringLiteral("_rowid_"))
           || KeysetSameName(Name, QStringLiteral("oid"));
}

// Where a result column comes from, as SQLite's column metadata tells it.
struct TKeysetColumnSource
{
    QString Schema;
    QString Table;
    QString Column;

    bool SameAs(const TKeysetColumnSource &Other) const
    {
        return KeysetSameName(Schema, Other.Schema) && KeysetSameName(Table, Other.Table)
               && KeysetSameName(Column, Other.Column);
    }
};

TKeysetColumnSource KeysetSourceOf(const TSQLite3Driver &Driver, sqlite3_stmt *Stmt, int Column)
{
    return {KeysetText16(Driver.sqlite3_column_database_name16
                             ? Driver.sqlite3_column_database_name16(Stmt, Column)
                             : nullptr),
            KeysetText16(Driver.sqlite3_column_table_name16(Stmt, Column)),
            KeysetText16(Driver.sqlite3_column_origin_name16(Stmt, Column))};
}
} // namespace

// --- The texts -------------------------------------------------------------------------

TKeysetSQL::TKeysetSQL(const QString &Base, const QString &KeyColumn, bool Descending)
    : FBase(TrimSQLText(Base)),
      FKey(BracketQuote(KeyColumn)),
      FOrder(Descending ? QStringLiteral("desc") : QStringLiteral("asc")),
      FReverse(Descending ? QStringLiteral("asc") : QStringLiteral("desc")),
      FFrom(Descending ? QStringLiteral("<=") : QStringLiteral(">=")),
      FBefore(Descending ? QStringLiteral(">") : QStringLiteral("<"))
{
}

QString TKeysetSQL::Seek() const
{
    return QStringLiteral("select * from (%1) where %2 order by %3 limit ?")
        .arg(FBase, FKey + u' ' + FFrom + QStringLiteral(" ?"), FKey + u' ' + FOrder);
}

QString TKeysetSQL::KeyBefore() const
{
    return QStringLiteral("select %1 from (%2) where %1 %3 ? order by %1 %4 limit ?")
        .arg(FKey, FBase, FBefore, FReverse);
}

QString TKeysetSQL::KeyLast() const
{
    return QStringLiteral("select %1 from (%2) order by %1 %3 limit ?").arg(FKey, FBase, FReverse);
}

QString TKeysetSQL::Ladder() const
{
    return QStringLiteral("select %1 from (%2) order by %1 %3").arg(FKey, FBase, FOrder);
}

QString TKeysetSQL::OrderedScan() const
{
    return QStringLiteral("select * from (%1) order by %2 %3").arg(FBase, FKey, FOrder);
}

QString TKeysetSQL::Min() const
{
    return QStringLiteral("select min(%1) from (%2)").arg(FKey, FBase);
}

QString TKeysetSQL::Max() const
{
    return QStringLiteral("select max(%1) from (%2)").arg(FKey, FBase);
}

QString TKeysetSQL::Count(bool NamesKey) const
{
    if (NamesKey)
        return QStringLiteral("select count(*) from (%1) where %2 is not null").arg(FBase, FKey);
    return QStringLiteral("select count(*) from (%1)").arg(FBase);
}

QString TKeysetSQL::RowOfKey() const
{
    return QStringLiteral("select count(*) from (%1) where %2 %3 ?").arg(FBase, FKey, FBefore);
}

QString TKeysetSQL::Plan(const QString &SeekSQL)
{
    return QStringLiteral("explain query plan ") + SeekSQL;
}

int TrailingParamIndex(const TSQLite3Driver &Driver, sqlite3_stmt *Stmt, int N)
{
    return std::max(1, Driver.sqlite3_bind_parameter_count(Stmt) - N + 1);
}

// --- The analysis ----------------------------------------------------------------------

void TKeysetCursorPager::AnalyseKeyset()
{
    FKeysetAvailable = false;
    FKeysetReason.clear();
    FKeyIndex = -1;
    FSeekSQL.clear();
    FKeyBeforeSQL.clear();
    FKeyLastSQL.clear();
    QString reason;
    if (!CheckKeysetShape(reason)) {
        FKeysetReason = reason;
        return;
    }
    sqlite3_stmt *stmt = PrepareCursor(Statement());
    SetColumnCount(Driver().sqlite3_column_count(stmt));
    int index = -1;
    try {
        if (!FExplicitKey) {
            FKeyColumn.clear();
            QString name;
            if (!FindRowIDColumn(stmt, name, index, reason)) {
                FKeysetReason = reason;
                FinalizeCursor(stmt);
                return;
            }
            FKeyColumn = name;
        }
        index = FindKeyColumn(stmt, FKeyColumn, reason);
    } catch (...) {
        FinalizeCursor(stmt);
        throw;
    }
    FinalizeCursor(stmt);
    if (index < 0) {
        FKeysetReason = reason;
        return;
    }
    FKeyIndex = index;
    const TKeysetSQL texts(Statement(), FKeyColumn, FKeyDescending);
    FSeekSQL = texts.Seek();
    FKeyBeforeSQL = texts.KeyBefore();
    FKeyLastSQL = texts.KeyLast();
    QString plan;
    if (PlanSeeksOnKey(FSeekSQL, plan, reason)) {
        FKeysetAvailable = true;
        FKeysetReason = QStringLiteral("plan: ") + plan;
    } else if (!reason.isEmpty()) {
        FKeysetReason = reason;
    } else if (!plan.isEmpty()) {
        FKeysetReason = QStringLiteral("the planner will not seek on the key (") + plan + u')';
    } else {
        FKeysetReason = QStringLiteral("the key predicate will not attach to this statement");
    }
}

bool TKeysetCursorPager::CheckKeysetShape(QString &Reason)
{
    FSelectsRows = false;
    const auto parser = TSQLiteParser::GetParser(TrimSQLText(Statement()));
    if (!parser->Successful()) {
        Reason = QStringLiteral("the statement is not one the parser recognises");
        return false;
    }
    if (!parser->IsSimpleSelect()) {
        Reason = QStringLiteral(
            "not a simple select (compound, DISTINCT, GROUP BY, subselect or computed column)");
        return false;
    }
    const auto *select = dynamic_cast<const TSelectStmt *>(parser->GetMainStmt());
    if (!select) {
        Reason = QStringLiteral("not a select");
        return false;
    }
    const TSelectCore *core = select->SelectCore();
    FSelectsRows = core && core->Where();
    if (select->CompoundSelectCores().Count() > 0) {
        Reason = QStringLiteral("the statement is a compound select");
        return false;
    }
    if (core && core->JoinSource() && core->JoinSource()->Joins().Count() > 0) {
        Reason = QStringLiteral("the statement joins more than one table");
        return false;
    }
    if (!select->Limit().trimmed().isEmpty() || select->LimitExpr()) {
        Reason = QStringLiteral("the statement carries its own LIMIT");
        return false;
    }
    if (select->OrderingTerms().Count() > 0 && !FExplicitKey) {
        Reason = QStringLiteral("the statement has an ORDER BY the pager was not told about");
        return false;
    }
    return true;
}

bool TKeysetCursorPager::FindRowIDColumn(sqlite3_stmt *Stmt, QString &Name, int &Index,
                                         QString &Reason)
{
    const TSQLite3Driver &driver = Driver();
    if (!driver.sqlite3drv_supports_column_metadata()) {
        Reason = QStringLiteral("the library exports no column metadata");
        return false;
    }
    const int columns = driver.sqlite3_column_count(Stmt);
    if (columns == 0) {
        Reason = QStringLiteral("the statement returns no columns");
        return false;
    }
    QString table;
    for (int i = 0; i < columns; ++i) {
        const QString columnTable = KeysetText16(driver.sqlite3_column_table_name16(Stmt, i));
        if (columnTable.isEmpty())
            continue;
        if (table.isEmpty()) {
            table = columnTable;
        } else if (!KeysetSameName(table, columnTable)) {
            Reason = QStringLiteral("the statement draws on more than one table");
            return false;
        }
    }
    if (table.isEmpty()) {
        Reason = QStringLiteral("no column traces back to a table");
        return false;
    }
    Index = -1;
    for (int i = 0; i < columns && Index < 0; ++i) {
        if (IsRowIDName(KeysetText16(driver.sqlite3_column_origin_name16(Stmt, i)))
            && !KeysetText16(driver.sqlite3_column_table_name16(Stmt, i)).isEmpty())
            Index = i;
    }
    for (int i = 0; i < columns && Index < 0; ++i) {
        const TKeysetColumnSource source = KeysetSourceOf(driver, Stmt, i);
        if (IsIntegerPrimaryKey(source.Schema, source.Table, source.Column))
            Index = i;
    }
    if (Index < 0) {
        Reason = QStringLiteral("no rowid or INTEGER PRIMARY KEY column in the result");
        return false;
    }
    Name = KeysetText16(driver.sqlite3_column_name16(Stmt, Index));
    if (Name.isEmpty()) {
        Reason = QStringLiteral("the key column has no name to refer to it by");
        return false;
    }
    return true;
}

bool TKeysetCursorPager::IsIntegerPrimaryKey(const QString &Schema, const QString &Table,
                                             const QString &Column)
{
    if (Table.isEmpty())
        return false;
    TDLSQLiteDatabase &database = *Database();
    const QString schema = Schema.isEmpty() ? QStringLiteral("main") : Schema;
    // The table of that name in the column's own schema: a temp table or an attached
    // one may share the name of a table in main.
    if (database.IsWithoutRowID(Data::QuoteIdentifier(schema) + u'.' + Data::QuoteIdentifier(Table)))
        return false;
    const std::shared_ptr<Data::IRecordSet> info = database.GetRecordSet(
        QStringLiteral("pragma %1.table_info(%2)").arg(BracketQuote(schema), BracketQuote(Table)));
    int keyColumns = 0;
    bool matches = false;
    for (int row = 0; row < info->RecordCount(); ++row) {
        if (info->GetValueByName(row, QStringLiteral("pk")).toLongLong() <= 0)
            continue;
        ++keyColumns;
        matches = KeysetSameName(info->GetValueByName(row, QStringLiteral("name")), Column)
                  && KeysetSameName(info->GetValueByName(row, QStringLiteral("type")).trimmed(),
                                    QStringLiteral("INTEGER"));
    }
    return keyColumns == 1 && matches;
}

bool TKeysetCursorPager::IsRowIDSource(sqlite3_stmt *Stmt, int Column)
{
    const TKeysetColumnSource source = KeysetSourceOf(Driver(), Stmt, Column);
    if (source.Table.isEmpty())
        return false;
    if (IsRowIDName(source.Column))
        return true;
    return IsIntegerPrimaryKey(source.Schema, source.Table, source.Column);
}

int TKeysetCursorPager::FindKeyColumn(sqlite3_stmt *Stmt, const QString &Name, QString &Reason)
{
    const TSQLite3Driver &driver = Driver();
    const bool metadata = driver.sqlite3drv_supports_column_metadata();
    const int columns = driver.sqlite3_column_count(Stmt);
    int first = -1;
    TKeysetColumnSource firstSource;
    for (int i = 0; i < columns; ++i) {
        if (!KeysetSameName(KeysetText16(driver.sqlite3_column_name16(Stmt, i)), Name))
            continue;
        const TKeysetColumnSource source = metadata ? KeysetSourceOf(driver, Stmt, i)
                                                    : TKeysetColumnSource();
        if (first < 0) {
            first = i;
            firstSource = source;
        } else if (!source.SameAs(firstSource)) {
            Reason = QStringLiteral(
                         "the name [%1] appears more than once in the result and refers to "
                         "different columns")
                         .arg(Name);
            return -1;
        }
    }
    if (first < 0) {
        Reason = QStringLiteral("[%1] is not one of the result columns").arg(Name);
        return -1;
    }
    // A named key is read as an integer and sought with ">=": a key that is not the
    // rowid would skip or repeat rows.
    if (FExplicitKey && !metadata) {
        Reason = QStringLiteral("the library exports no column metadata to show that [%1] is a "
                                "rowid key")
                     .arg(Name);
        return -1;
    }
    if (FExplicitKey && !IsRowIDSource(Stmt, first)) {
        Reason = QStringLiteral("[%1] is not the rowid or INTEGER PRIMARY KEY of a rowid table")
                     .arg(Name);
        return -1;
    }
    return first;
}

bool TKeysetCursorPager::PlanSeeksOnKey(const QString &SeekSQL, QString &Plan, QString &Reason)
{
    Plan.clear();
    Reason.clear();
    sqlite3_stmt *stmt = nullptr;
    try {
        stmt = PrepareCursor(TKeysetSQL::Plan(SeekSQL));
    } catch (const std::exception &) {
        return false;
    }
    const TSQLite3Driver &driver = Driver();
    int searches = 0;
    bool seeks = false;
    QStringList details;
    for (;;) {
        // The plan's rows are no rows of the result: stepped outside the statistics.
        if (driver.sqlite3_step(stmt) != 100) // SQLITE_ROW
            break;
        const void *text = driver.sqlite3_column_text16(stmt, 3);
        const QString detail = text ? QString::fromUtf16(static_cast<const char16_t *>(text),
                                                         driver.sqlite3_column_bytes16(stmt, 3) / 2)
                                    : QString();
        details.append(detail);
        const QString upper = detail.toUpper();
        if (upper.contains(QStringLiteral("SCAN ")) || upper.contains(QStringLiteral("CO-ROUTINE"))
            || upper.contains(QStringLiteral("TEMP B-TREE"))
            || upper.contains(QStringLiteral("MATERIALIZE"))) {
            seeks = false;
            searches = 0;
            break;
        }
        if (upper.contains(QStringLiteral("SEARCH"))) {
            // A second table searched per row of the first repeats the key of the
            // first, even when no column of the second is shown.
            if (++searches > 1) {
                Reason = QStringLiteral("the statement reads more than one table");
                seeks = false;
                break;
            }
            seeks = true;
        }
    }
    FinalizeCursor(stmt);
    Plan = details.join(QStringLiteral(" | "));
    return seeks && Reason.isEmpty();
}

} // namespace Jorv::SQLite3
