#include "Data/SQLite3/KeysetAnalysis.h"

#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/CursorPager.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/KeysetPager.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "Data/SQLite3/TinyParser.h"

#include <algorithm>

// Seeking with "key >= ?" and stepping on from there gives each row once only when
// the key is unique and integer in every row: the rowid (or its INTEGER PRIMARY KEY
// alias) of one rowid table, read once per row. So a text qualifies only when it reads
// one table, in the order of that key, with no LIMIT of its own, and when SQLite's
// planner answers the seek with one SEARCH on that table. Every window of a text that
// qualifies is read through a text that orders by the key, so the rows come in key
// order whichever index SQLite would answer the text itself from; a text whose rows
// have an order of their own (its ORDER BY, or that of a view it reads) qualifies only
// when that order is the key's. Anything else is paged by stepping; the reason says
// why, so that a user who wonders why a far jump is slow can be told.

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

// The text before a statement's own ORDER BY, and its one term when that term is a
// bare column name with an optional direction. The statement is a simple select
// without LIMIT, so an ORDER BY outside parentheses is its own and runs to the end.
bool SplitOwnOrderTerm(const QString &Text, QString &Base, QString &Column, bool &Descending)
{
    TTokenizer tokens;
    tokens.SetText(Text);
    const qsizetype count = tokens.TokenCount();
    int depth = 0;
    qsizetype order = -1;
    for (qsizetype i = 0; i + 1 < count; ++i) {
        const TToken *token = tokens.Tokens(i);
        if (token->FTokenType == ttOpenParen)
            ++depth;
        else if (token->FTokenType == ttCloseParen)
            --depth;
        else if (depth == 0 && token->IsPlainKeyword(QStringLiteral("order"))
                 && tokens.Tokens(i + 1)->IsPlainKeyword(QStringLiteral("by")))
            order = i;
    }
    if (order < 0 || order + 2 >= count)
        return false;
    const TToken *name = tokens.Tokens(order + 2);
    if (name->FTokenType != ttUnknown)
        return false;
    qsizetype next = order + 3;
    Descending = false;
    if (next < count && (tokens.Tokens(next)->IsPlainKeyword(QStringLiteral("asc"))
                         || tokens.Tokens(next)->IsPlainKeyword(QStringLiteral("desc")))) {
        Descending = tokens.Tokens(next)->IsPlainKeyword(QStringLiteral("desc"));
        ++next;
    }
    // A rowid is never NULL, so where the NULLs would go does not matter.
    if (next + 1 < count && tokens.Tokens(next)->IsPlainKeyword(QStringLiteral("nulls"))
        && (tokens.Tokens(next + 1)->IsPlainKeyword(QStringLiteral("first"))
            || tokens.Tokens(next + 1)->IsPlainKeyword(QStringLiteral("last"))))
        next += 2;
    if (next != count)
        return false;
    Column = Data::DequoteIdentifier(name->FValue);
    Base = Text.left(tokens.Tokens(order)->FStartPos - 1).trimmed();
    return !Column.isEmpty() && !Base.isEmpty();
}

// What a plan's details say about how it reads.
struct TKeysetPlanShape
{
    int Scans = 0;    // "SCAN" lines: a table or index read from one end
    int Searches = 0; // "SEARCH" lines: a table or index entered at a key
    bool Sorts = false; // a temporary B-tree, a co-routine or a materialized subquery
};

TKeysetPlanShape ShapeOfPlan(const QStringList &Details)
{
    TKeysetPlanShape shape;
    for (const QString &detail : Details) {
        const QString upper = detail.toUpper();
        if (upper.contains(QStringLiteral("CO-ROUTINE")) || upper.contains(QStringLiteral("TEMP B-TREE"))
            || upper.contains(QStringLiteral("MATERIALIZE")))
            shape.Sorts = true;
        if (upper.contains(QStringLiteral("SEARCH")))
            ++shape.Searches;
        else if (upper.contains(QStringLiteral("SCAN ")))
            ++shape.Scans;
    }
    return shape;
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
    FKeyedBase = TrimSQLText(Statement());
    FOwnOrderColumn.clear();
    FOwnOrderDescending = false;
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
            // The statement's own order may name the rowid under another of the names
            // the result shows it by ("select rowid as rowid, id ... order by id"): the
            // pager seeks on the one the order names.
            if (!FOwnOrderColumn.isEmpty() && !KeysetSameName(FOwnOrderColumn, name)) {
                QString unused;
                const int ordered = FindKeyColumn(stmt, FOwnOrderColumn, unused);
                if (ordered >= 0 && IsRowIDSource(stmt, ordered))
                    FKeyColumn = FOwnOrderColumn;
            }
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
    if (!FOwnOrderColumn.isEmpty()) {
        // The statement's own order must be the key's, in the direction the pager reads.
        const bool sameKey = KeysetSameName(FOwnOrderColumn, FKeyColumn);
        if (!sameKey || (FExplicitKey && FOwnOrderDescending != FKeyDescending)) {
            FKeysetReason = FExplicitKey
                                ? QStringLiteral("the statement orders its rows otherwise than by [%1] %2")
                                      .arg(FKeyColumn, FKeyDescending ? QStringLiteral("desc")
                                                                      : QStringLiteral("asc"))
                                : QStringLiteral("the statement has an ORDER BY the pager was not told about");
            return;
        }
        FKeyDescending = FOwnOrderDescending;
    } else if (!FExplicitKey) {
        FKeyDescending = false;
    }
    FKeyIndex = index;
    const TKeysetSQL texts(FKeyedBase, FKeyColumn, FKeyDescending);
    FSeekSQL = texts.Seek();
    FKeyBeforeSQL = texts.KeyBefore();
    FKeyLastSQL = texts.KeyLast();
    QString plan;
    if (!PlanSeeksOnKey(FSeekSQL, plan, reason)) {
        if (!reason.isEmpty())
            FKeysetReason = reason;
        else if (!plan.isEmpty())
            FKeysetReason = QStringLiteral("the planner will not seek on the key (") + plan + u')';
        else
            FKeysetReason = QStringLiteral("the key predicate will not attach to this statement");
        return;
    }
    // The other texts windows come from must read the one table in key order too: a
    // sort of its own would cost a pass over every row at each step back or to the end.
    QString otherPlan;
    if (!PlanSeeksOnKey(FKeyBeforeSQL, otherPlan, reason)
        || !PlanReadsInKeyOrder(FKeyLastSQL, otherPlan)) {
        FKeysetReason = QStringLiteral("the planner will not read the key in order (") + otherPlan
                        + u')';
        return;
    }
    FKeysetAvailable = true;
    FKeysetReason = QStringLiteral("plan: ") + plan;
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
    if (select->OrderingTerms().Count() > 0) {
        // Only an order by one column can be the key's; which column the key is, is
        // known once the result is prepared.
        QString base;
        if (select->OrderingTerms().Count() != 1
            || !SplitOwnOrderTerm(FKeyedBase, base, FOwnOrderColumn, FOwnOrderDescending)) {
            FOwnOrderColumn.clear();
            Reason = QStringLiteral("the statement has an ORDER BY the pager was not told about");
            return false;
        }
        FKeyedBase = base;
    }
    const TSingleSourceTable *source = core && core->JoinSource()
                                           ? dynamic_cast<const TSingleSourceTable *>(
                                                 core->JoinSource()->SingleSource())
                                           : nullptr;
    if (source && !source->TableName().isEmpty()) {
        QString view = source->TableName();
        bool ordered = true;
        try {
            ordered = ViewOrdersItsRows(source->DatabaseName(), source->TableName(), 0, view);
        } catch (const std::exception &) {
            // A schema that cannot be read is no ground to seek on.
        }
        if (ordered) {
            Reason = QStringLiteral("the view [%1] gives its rows an order of its own").arg(view);
            return false;
        }
    }
    return true;
}

bool TKeysetCursorPager::ViewOrdersItsRows(const QString &Schema, const QString &Name, int Depth,
                                           QString &View)
{
    // SQLite looks for a name without a schema in temp, then main, then the attached
    // schemas in the order they were attached.
    QStringList schemas;
    if (!Schema.isEmpty()) {
        schemas.append(Data::DequoteIdentifier(Schema));
    } else {
        const std::shared_ptr<Data::IRecordSet> list
            = Database()->GetRecordSet(QStringLiteral("pragma database_list"));
        for (int row = 0; row < list->RecordCount(); ++row)
            schemas.append(list->GetValueByName(row, QStringLiteral("name")));
        const qsizetype temp = schemas.indexOf(QStringLiteral("temp"));
        if (temp > 0)
            schemas.move(temp, 0);
    }
    const QString name = Data::DequoteIdentifier(Name);
    for (const QString &schema : std::as_const(schemas)) {
        // Asked as the dataset asked before it came here, so that the connection's kept
        // answers serve: in a schema of thousands of tables each new question reads
        // the whole schema table.
        const QString qualified = Data::QuoteRawQualifiedName(schema, name);
        if (Database()->TableExists(qualified))
            return false;
        if (!Database()->ViewExists(qualified))
            continue;
        View = name;
        // A view that cannot be read through is taken to order its rows: the stepping
        // pager shows them as SQLite gives them in any case.
        const auto parser = TSQLiteParser::GetParser(Database()->GetObjectDDL(QString(), qualified));
        const auto *create = dynamic_cast<const TCreateViewStmt *>(parser->GetMainStmt());
        const auto *select = create ? dynamic_cast<const TSelectStmt *>(create->SelectStmt())
                                    : nullptr;
        if (!select || Depth >= 16 || select->OrderingTerms().Count() > 0)
            return true;
        const TSelectCore *core = select->SelectCore();
        const TSingleSourceTable *source
            = core && core->JoinSource() && core->JoinSource()->Joins().Count() == 0
                  ? dynamic_cast<const TSingleSourceTable *>(core->JoinSource()->SingleSource())
                  : nullptr;
        if (!source || source->TableName().isEmpty())
            return false;
        // A view's own schema is where its names are looked for first.
        return ViewOrdersItsRows(source->DatabaseName().isEmpty() && schema != QStringLiteral("temp")
                                     ? schema
                                     : source->DatabaseName(),
                                 source->TableName(), Depth + 1, View);
    }
    return false;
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
        if (IsRowIDSource(Stmt, i))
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

bool TKeysetCursorPager::IsRowIDSource(sqlite3_stmt *Stmt, int Column)
{
    const TKeysetColumnSource source = KeysetSourceOf(Driver(), Stmt, Column);
    if (source.Table.isEmpty() || source.Column.isEmpty())
        return false;
    // The table of that name in the column's own schema: a temp table or an attached
    // one may share the name of a table in main.
    const QString schema = source.Schema.isEmpty() ? QStringLiteral("main") : source.Schema;
    const QString table = Data::QuoteRawQualifiedName(schema, source.Table);
    TDLSQLiteDatabase &database = *Database();
    // SQLite names the rowid "rowid" as the origin of every name it goes by; a table
    // whose own column takes that name shows that column instead.
    if (database.IsRowIDField(table, source.Column))
        return true;
    const QString alias = database.GetRowIDAliasColumn(table);
    return !alias.isEmpty() && KeysetSameName(alias, source.Column);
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

bool TKeysetCursorPager::ReadPlan(const QString &SQL, QStringList &Details)
{
    Details.clear();
    sqlite3_stmt *stmt = nullptr;
    try {
        stmt = PrepareCursor(TKeysetSQL::Plan(SQL));
    } catch (const std::exception &) {
        return false;
    }
    const TSQLite3Driver &driver = Driver();
    // The plan's rows are no rows of the result: stepped outside the statistics.
    while (driver.sqlite3_step(stmt) == SQLiteRow) {
        const void *text = driver.sqlite3_column_text16(stmt, 3);
        Details.append(text ? QString::fromUtf16(static_cast<const char16_t *>(text),
                                                 driver.sqlite3_column_bytes16(stmt, 3) / 2)
                            : QString());
    }
    FinalizeCursor(stmt);
    return true;
}

bool TKeysetCursorPager::PlanSeeksOnKey(const QString &SeekSQL, QString &Plan, QString &Reason)
{
    Plan.clear();
    Reason.clear();
    QStringList details;
    if (!ReadPlan(SeekSQL, details))
        return false;
    Plan = details.join(QStringLiteral(" | "));
    const TKeysetPlanShape shape = ShapeOfPlan(details);
    if (shape.Sorts || shape.Scans > 0)
        return false;
    // A second table searched per row of the first repeats the key of the first, even
    // when no column of the second is shown.
    if (shape.Searches > 1) {
        Reason = QStringLiteral("the statement reads more than one table");
        return false;
    }
    return shape.Searches == 1;
}

bool TKeysetCursorPager::PlanReadsInKeyOrder(const QString &SQL, QString &Plan)
{
    QStringList details;
    if (!ReadPlan(SQL, details))
        return false;
    Plan = details.join(QStringLiteral(" | "));
    const TKeysetPlanShape shape = ShapeOfPlan(details);
    return !shape.Sorts && shape.Scans + shape.Searches == 1;
}

} // namespace Jorv::SQLite3
