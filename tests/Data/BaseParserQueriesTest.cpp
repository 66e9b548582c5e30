/*
 * Feeds SQL texts to TSQLiteHelperParser and checks what comes out: the nodes that queries and
 * data changes fill, the error codes for malformed ones, and the stop at the nesting limit on a
 * small stack. The work is driven by three tables of cases, each bound to its own parameterised
 * fixture, with a few plain tests for partly read statements. A shape case is used twice: its
 * lambda inspects the parsed tree, then the tree is written to text, parsed again and held against
 * a real SQLite database. That database is built on first use and shared, so data changes are only
 * prepared on it and never run.
 */
#include "QtPrinters.h"

#include "BaseParserTestSupport.h"

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/SQLClassesDataChange.h"
#include "Data/SQLite3/SQLClassesHelperParser.h"
#include "Data/SQLite3/SQLClassesSelect.h"

#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;
using BaseParserTest::ErrorCodes;
using BaseParserTest::First;

namespace {

// Gives null both for a null node and for a node of another type, so calls can be nested and
// tested once at the end. The result points into the parser's tree and is not owned by the caller.
template <class T>
T *As(const TSQLBase *Node)
{
    // dynamic_cast cannot remove const, so it is taken off first; this lets one helper serve const
    // and non-const nodes.
    return dynamic_cast<T *>(const_cast<TSQLBase *>(Node));
}

// A missing node yields an empty string, so a comparison with expected text fails as a normal
// expectation instead of dereferencing null.
QString TextOrEmpty(const TSQLBase *Node)
{
    return Node ? Node->GetText() : QString();
}

// What the written statements are prepared on: the tables and the index the cases name,
// and a schema s beside main.
SQLClassesTest::TTestDatabase &QueryDatabase()
{
    // Being a function-local static, the database is created at the first call and lives until the
    // process ends, so a change made by one test would be seen by all later ones. The UNIQUE on
    // s.t(a) is what lets SQLite prepare the upsert with the conflict target (a), and index i
    // serves the INDEXED BY cases.
    static SQLClassesTest::TTestDatabase database(QStringLiteral(
        "CREATE TABLE t(a, b, c, d, id, x);"
        "CREATE TABLE u(id, a, b);"
        "CREATE TABLE w(id, v);"
        "CREATE INDEX i ON t(a);"
        "ATTACH ':memory:' AS s;"
        "CREATE TABLE s.t(a UNIQUE, b, c, d);"
        "INSERT INTO t VALUES (1, 'x', 2.5, NULL, 1, 0), (2, 'y', NULL, x'01', 2, 1), (3, 'x', 0, 4, 2, 7);"
        "INSERT INTO u VALUES (1, 1, 'x'), (2, 5, 'y');"
        "INSERT INTO w VALUES (2, 'v');"));
    return database;
}

// --- What the rules fill ----------------------------------------------------------------

struct TShapeCase
{
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its table.
    const char *Name;
    QString Text;
    // Returns void because the ASSERT macros leave the function with a plain return. They end the
    // lambda only, which is enough here as nothing follows the call.
    std::function<void(const TSQLStmt &)> Check;
    bool SQLiteTakesIt = true; // whether SQLite prepares the text (and so its written form)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const TShapeCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserQueryShapes : public testing::TestWithParam<TShapeCase>
{};

TEST_P(BaseParserQueryShapes, FillTheirNodes)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(GetParam().Text);
    EXPECT_TRUE(parser.Successful()) << parser.ErrorMessage().toStdString();
    // Fatal, because the next line dereferences the first entry. The parse result above is only an
    // expectation, so the tree is still inspected when errors were reported.
    ASSERT_EQ(parser.SQLList().Count(), 1);
    GetParam().Check(*parser.SQLList()[0]);
}

// The written text reads back as the same text, and SQLite takes it where it takes the
// original.
TEST_P(BaseParserQueryShapes, WriteBackWhatSQLiteAccepts)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(GetParam().Text);
    ASSERT_EQ(parser.SQLList().Count(), 1);
    const QString text = parser.SQLList()[0]->GetText();
    // A second parser leaves the first one's statements in place; they are looked at again further
    // down.
    TSQLiteHelperParser again;
    again.SetSQL(text);
    EXPECT_TRUE(again.Successful()) << text.toStdString();
    ASSERT_EQ(again.SQLList().Count(), 1);
    // The written form is compared with its own second writing, not with the original, because
    // writing normalises the text: a becomes [a] and count(*) becomes COUNT (*).
    EXPECT_EQ(again.SQLList()[0]->GetText(), text);

    // Only HavingWithoutGroupByOrAggregate leaves here; its text has still been through the parser
    // twice.
    if (!GetParam().SQLiteTakesIt)
        return;
    // An empty string means that SQLite prepared the text. Trying the original first tells a
    // mistake in the case or in the tables from a mistake in the writing.
    ASSERT_EQ(QueryDatabase().PrepareError(GetParam().Text), QString()) << "the case itself";
    EXPECT_EQ(QueryDatabase().PrepareError(text), QString()) << text.toStdString();

    // A query written back asks the same; a data change would alter the fixture.
    const auto *with = As<TWithStmt>(parser.SQLList()[0]);
    // For a WITH statement the kind is decided by the statement it leads: the CTEs before a DELETE
    // stop here, while the recursive CTE before a SELECT goes on to be run.
    if (!As<TSelectStmt>(with ? with->MainStmt() : parser.SQLList()[0]))
        return;
    QString originalError;
    QString writtenError;
    // Each run reports into its own string, so a query that fails while running passes only if the
    // written form fails with the same message.
    const auto originalRows = QueryDatabase().Rows(GetParam().Text, &originalError);
    EXPECT_EQ(QueryDatabase().Rows(text, &writtenError), originalRows) << text.toStdString();
    EXPECT_EQ(writtenError, originalError);
}

// Gives the first core of a SELECT, or of a bare VALUES, which is parsed as a TSelectStmt too. The
// further cores of a compound are reached through CompoundSelectCores.
TSelectCore *CoreOf(const TSQLStmt &Stmt)
{
    const auto *select = As<TSelectStmt>(&Stmt);
    return select ? select->SelectCore() : nullptr;
}

// Gives the leftmost item of the FROM clause, or null without one. For t JOIN u that is t, while u
// is found in Joins().
TSingleSource *FirstSource(const TSQLStmt &Stmt)
{
    TSelectCore *core = CoreOf(Stmt);
    return core && core->JoinSource() ? core->JoinSource()->SingleSource() : nullptr;
}

// The texts may name only what QueryDatabase creates or what SQLite has built in, because each one
// not marked false is also prepared there.
const TShapeCase ShapeCases[] = {
    {"ResultColumnsAndTheirAliases", u"SELECT a AS x, b y, t.*, * FROM t"_s,
     [](const TSQLStmt &s) {
         TSelectCore *core = CoreOf(s);
         ASSERT_TRUE(core);
         ASSERT_EQ(core->Columns().Count(), 4);
         const TResultColumn *a = core->Columns()[0];
         // Column names are written back in brackets, whereas the alias strings checked next are
         // held without any.
         EXPECT_EQ(TextOrEmpty(a->Expr()), u"[a]"_s);
         EXPECT_EQ(a->ColumnAlias(), u"x"_s);
         EXPECT_TRUE(a->UseAs());
         EXPECT_EQ(core->Columns()[1]->ColumnAlias(), u"y"_s);
         EXPECT_FALSE(core->Columns()[1]->UseAs());
         // Both stars set All and are told apart by the table name: t for t.*, and empty for the
         // bare star.
         EXPECT_EQ(core->Columns()[2]->TableName(), u"t"_s);
         EXPECT_TRUE(core->Columns()[2]->All());
         EXPECT_EQ(core->Columns()[2]->Expr(), nullptr);
         EXPECT_TRUE(core->Columns()[3]->All());
         EXPECT_EQ(core->Columns()[3]->TableName(), QString());
     }},
    {"ListedWordsAreNoAliases", u"SELECT a FROM t LEFT JOIN w USING (id) WHERE x"_s,
     [](const TSQLStmt &s) {
         TSelectCore *core = CoreOf(s);
         ASSERT_TRUE(core && core->JoinSource());
         // FROM stands after a, and LEFT after t, just where an alias without AS could stand, as y
         // does in the case above. Taken as an alias, LEFT would also be lost from the join
         // operator checked below.
         EXPECT_EQ(core->Columns()[0]->ColumnAlias(), QString());
         EXPECT_EQ(As<TSingleSourceTable>(core->JoinSource()->SingleSource())->TableAlias(), QString());
         ASSERT_EQ(core->JoinSource()->Joins().Count(), 1);
         const TJoinItem *join = core->JoinSource()->Joins()[0];
         EXPECT_EQ(join->JoinOp(), u"LEFT JOIN"_s);
         ASSERT_TRUE(join->JoinConstraint());
         EXPECT_EQ(join->JoinConstraint()->Kind(), u"USING"_s);
         EXPECT_EQ(join->JoinConstraint()->Columns(), QStringList{u"id"_s});
         EXPECT_TRUE(core->Where());
     }},
    {"JoinOperatorsAsWritten",
     u"SELECT * FROM t natural  JOIN u, w CROSS JOIN u AS u2 LEFT OUTER JOIN w w2 ON w2.id = u2.id"_s,
     [](const TSQLStmt &s) {
         const TJoinSource *from = CoreOf(s)->JoinSource();
         ASSERT_EQ(from->Joins().Count(), 4);
         // The operator keeps its case but not its spacing: two blanks were written between the
         // words and one comes back.
         EXPECT_EQ(from->Joins()[0]->JoinOp(), u"natural JOIN"_s);
         // A comma counts as a join operator, so this FROM clause with five sources has four join
         // items.
         EXPECT_EQ(from->Joins()[1]->JoinOp(), u","_s);
         EXPECT_EQ(from->Joins()[2]->JoinOp(), u"CROSS JOIN"_s);
         EXPECT_EQ(from->Joins()[3]->JoinOp(), u"LEFT OUTER JOIN"_s);
         EXPECT_EQ(from->Joins()[0]->JoinConstraint(), nullptr);
         // The constraint hangs on the join it follows, here the last one; a join without one has
         // null, as the check above shows.
         const TJoinConstraint *on = from->Joins()[3]->JoinConstraint();
         ASSERT_TRUE(on);
         EXPECT_EQ(on->Kind(), u"ON"_s);
         EXPECT_EQ(TextOrEmpty(on->Expr()), u"[w2].[id] = [u2].[id]"_s);
         EXPECT_EQ(As<TSingleSourceTable>(from->Joins()[3]->SingleSource())->TableAlias(), u"w2"_s);
     }},
    {"TableAliasAndIndexedBy", u"SELECT * FROM t AS x INDEXED BY i"_s,
     [](const TSQLStmt &s) {
         const auto *table = As<TSingleSourceTable>(FirstSource(s));
         ASSERT_TRUE(table);
         EXPECT_EQ(table->TableAlias(), u"x"_s);
         EXPECT_TRUE(table->UseAs());
         EXPECT_EQ(table->IndexedBy(), u"i"_s);
         EXPECT_FALSE(table->NotIndexed());
     }},
    {"NotIndexed", u"SELECT * FROM main.t NOT INDEXED"_s,
     [](const TSQLStmt &s) {
         const auto *table = As<TSingleSourceTable>(FirstSource(s));
         ASSERT_TRUE(table);
         EXPECT_EQ(table->DatabaseName(), u"main"_s);
         EXPECT_EQ(table->TableName(), u"t"_s);
         EXPECT_TRUE(table->NotIndexed());
     }},
    {"TableValuedFunction", u"SELECT * FROM json_each('[1, 2]') s"_s,
     [](const TSQLStmt &s) {
         const auto *function = As<TSingleSourceFunction>(FirstSource(s));
         ASSERT_TRUE(function);
         // The function name is written in upper case with a blank before the parenthesis, and the
         // alias is kept apart from the expression.
         EXPECT_EQ(TextOrEmpty(function->Expr()), u"JSON_EACH ('[1, 2]')"_s);
         EXPECT_EQ(function->FunctionAlias(), u"s"_s);
         EXPECT_FALSE(function->UseAs());
         EXPECT_EQ(function->DatabaseName(), QString());
     }},
    {"SchemaTableValuedFunction", u"SELECT * FROM main.json_each('[1]') AS j"_s,
     [](const TSQLStmt &s) {
         const auto *function = As<TSingleSourceFunction>(FirstSource(s));
         ASSERT_TRUE(function);
         // The schema is held beside the call in DatabaseName; without a schema, as in the case
         // above, it is empty.
         EXPECT_EQ(function->DatabaseName(), u"main"_s);
         EXPECT_EQ(function->FunctionAlias(), u"j"_s);
         EXPECT_TRUE(function->UseAs());
     }},
    {"SubqueryWithAlias", u"SELECT * FROM (SELECT 1) AS q"_s,
     [](const TSQLStmt &s) {
         const auto *select = As<TSingleSourceSelect>(FirstSource(s));
         ASSERT_TRUE(select);
         // A parenthesised source is one node type with two alternatives: a query fills SelectStmt
         // and leaves JoinSource null, and a join, as in the next case, does the reverse.
         EXPECT_TRUE(As<TSelectStmt>(select->SelectStmt()));
         EXPECT_EQ(select->JoinSource(), nullptr);
         EXPECT_EQ(select->SelectAlias(), u"q"_s);
         EXPECT_TRUE(select->UseAs());
     }},
    {"ParenthesisedJoin", u"SELECT * FROM (t JOIN u)"_s,
     [](const TSQLStmt &s) {
         const auto *select = As<TSingleSourceSelect>(FirstSource(s));
         ASSERT_TRUE(select && select->JoinSource());
         EXPECT_EQ(select->SelectStmt(), nullptr);
         EXPECT_EQ(select->JoinSource()->Joins().Count(), 1);
     }},
    {"DoublyParenthesisedJoin", u"SELECT * FROM ((t JOIN u))"_s,
     [](const TSQLStmt &s) {
         const auto *outer = As<TSingleSourceSelect>(FirstSource(s));
         ASSERT_TRUE(outer && outer->JoinSource());
         // Each pair of parentheses makes its own node. The outer join source has the inner
         // parentheses as its first source, and t JOIN u is found only one level further in.
         const auto *inner = As<TSingleSourceSelect>(outer->JoinSource()->SingleSource());
         ASSERT_TRUE(inner && inner->JoinSource());
         EXPECT_EQ(inner->JoinSource()->Joins().Count(), 1);
     }},
    {"CompoundWithOrderLimitAndOffset", u"SELECT 1 UNION ALL SELECT 2 ORDER BY 1 LIMIT 5 OFFSET 2"_s,
     [](const TSQLStmt &s) {
         const auto *select = As<TSelectStmt>(&s);
         ASSERT_TRUE(select);
         // The first SELECT is the statement's own core, so two SELECTs give one compound entry.
         // ORDER BY, LIMIT and OFFSET belong to the whole statement and not to the last core.
         ASSERT_EQ(select->CompoundSelectCores().Count(), 1);
         EXPECT_EQ(select->CompoundSelectCores()[0]->CompoundOperator(), u"UNION ALL"_s);
         EXPECT_TRUE(select->CompoundSelectCores()[0]->SelectCore());
         EXPECT_EQ(select->OrderingTerms().Count(), 1);
         EXPECT_EQ(select->Limit(), u"LIMIT"_s);
         EXPECT_EQ(TextOrEmpty(select->LimitExpr()), u"5"_s);
         EXPECT_EQ(select->Offset(), u"OFFSET"_s);
         EXPECT_EQ(TextOrEmpty(select->OffsetExpr()), u"2"_s);
     }},
    {"EveryCompoundOperator", u"SELECT 1 union SELECT 2 INTERSECT SELECT 3 EXCEPT VALUES (4)"_s,
     [](const TSQLStmt &s) {
         const auto &compounds = As<TSelectStmt>(&s)->CompoundSelectCores();
         ASSERT_EQ(compounds.Count(), 3);
         // Operators are held as written, so code that compares them has to ignore case.
         EXPECT_EQ(compounds[0]->CompoundOperator(), u"union"_s);
         EXPECT_EQ(compounds[1]->CompoundOperator(), u"INTERSECT"_s);
         EXPECT_EQ(compounds[2]->CompoundOperator(), u"EXCEPT"_s);
         EXPECT_EQ(compounds[2]->SelectCore()->Values().Count(), 1);
     }},
    {"LimitCommaFormKeepsTheWrittenOrder", u"SELECT a FROM t LIMIT 2, 5"_s,
     [](const TSQLStmt &s) {
         const auto *select = As<TSelectStmt>(&s);
         // In SQLite LIMIT 2, 5 skips two rows and returns at most five, so LimitExpr holds the
         // number to skip here and OffsetExpr the row count. Code that uses these values must look
         // first whether Offset() is a comma or the word OFFSET.
         EXPECT_EQ(TextOrEmpty(select->LimitExpr()), u"2"_s);
         EXPECT_EQ(select->Offset(), u","_s);
         EXPECT_EQ(TextOrEmpty(select->OffsetExpr()), u"5"_s);
     }},
    {"ValuesRows", u"VALUES (1, 2), (3, 4)"_s,
     [](const TSQLStmt &s) {
         TSelectCore *core = CoreOf(s);
         ASSERT_TRUE(core);
         ASSERT_EQ(core->Values().Count(), 2);
         // Each row is a list of its own, so the outer count gives the rows and the inner one the
         // values in a row.
         EXPECT_EQ(core->Values()[0]->Count(), 2);
         EXPECT_EQ(core->Values()[1]->Count(), 2);
         EXPECT_EQ(core->Columns().Count(), 0);
     }},
    {"DistinctGroupByHaving", u"SELECT DISTINCT a, count(*) FROM t GROUP BY a, b HAVING count(*) > 1"_s,
     [](const TSQLStmt &s) {
         TSelectCore *core = CoreOf(s);
         EXPECT_TRUE(core->Distinct());
         EXPECT_FALSE(core->All());
         EXPECT_EQ(core->GroupByTerms().Count(), 2);
         EXPECT_EQ(TextOrEmpty(core->Having()), u"COUNT (*) > 1"_s);
     }},
    // SQLite treats the whole result as one group.
    {"HavingWithoutGroupBy", u"SELECT count(*) FROM t HAVING count(*) > 0"_s,
     [](const TSQLStmt &s) {
         TSelectCore *core = CoreOf(s);
         EXPECT_EQ(core->GroupByTerms().Count(), 0);
         EXPECT_EQ(TextOrEmpty(core->Having()), u"COUNT (*) > 0"_s);
     }},
    // SQLite rejects it only for want of an aggregate, which is no matter of syntax.
    {"HavingWithoutGroupByOrAggregate", u"SELECT x FROM t HAVING x > 0"_s,
     [](const TSQLStmt &s) { EXPECT_EQ(TextOrEmpty(CoreOf(s)->Having()), u"[x] > 0"_s); }, false},
    {"NamedWindows", u"SELECT sum(a) OVER w FROM t WINDOW w AS (ORDER BY a), \"v\" AS (w)"_s,
     [](const TSQLStmt &s) {
         const auto &windows = CoreOf(s)->WindowDefns();
         ASSERT_EQ(windows.Count(), 2);
         EXPECT_EQ(windows[0]->Name(), u"w"_s);
         // A quoted window name keeps its quotes, unlike the unquoted w before it, so the two
         // spellings of one name are not equal as strings.
         EXPECT_EQ(windows[1]->Name(), u"\"v\""_s);
     }},
    {"SubqueriesInExpressions",
     u"SELECT (SELECT 1), EXISTS (SELECT 1 FROM u), a IN (WITH c AS (SELECT 1) SELECT * FROM c) FROM t"_s,
     [](const TSQLStmt &s) { EXPECT_EQ(CoreOf(s)->Columns().Count(), 3); }},
    {"RecursiveNotMaterializedCte", u"WITH RECURSIVE c(n) AS NOT MATERIALIZED (SELECT 1) SELECT n FROM c"_s,
     [](const TSQLStmt &s) {
         const auto *with = As<TWithStmt>(&s);
         ASSERT_TRUE(with);
         EXPECT_TRUE(with->Recursive());
         ASSERT_EQ(with->Ctes().Count(), 1);
         const TCte *cte = with->Ctes()[0];
         EXPECT_EQ(cte->CteTableName()->TableName(), u"c"_s);
         EXPECT_EQ(cte->CteTableName()->Columns(), QStringList{u"n"_s});
         // The hint is held in two separate flags, and NOT MATERIALIZED must not set the other one
         // as well.
         EXPECT_TRUE(cte->NotMaterialized());
         EXPECT_FALSE(cte->Materialized());
         EXPECT_TRUE(As<TSelectStmt>(cte->SelectStmt()));
         EXPECT_TRUE(As<TSelectStmt>(with->MainStmt()));
     }},
    {"CtesBeforeADelete", u"WITH c AS (SELECT 1), d AS MATERIALIZED (VALUES (2)) DELETE FROM t"_s,
     [](const TSQLStmt &s) {
         const auto *with = As<TWithStmt>(&s);
         ASSERT_EQ(with->Ctes().Count(), 2);
         EXPECT_FALSE(with->Recursive());
         EXPECT_TRUE(with->Ctes()[1]->Materialized());
         EXPECT_TRUE(As<TDeleteStmt>(with->MainStmt()));
     }},
    {"CteBeforeAnInsert", u"WITH c AS (SELECT 1) INSERT INTO t (a) SELECT * FROM c"_s,
     [](const TSQLStmt &s) { EXPECT_TRUE(As<TInsertStmt>(As<TWithStmt>(&s)->MainStmt())); }},
    {"CteBeforeAnUpdate", u"WITH c AS (SELECT 1) UPDATE t SET a = (SELECT * FROM c)"_s,
     [](const TSQLStmt &s) { EXPECT_TRUE(As<TUpdateStmt>(As<TWithStmt>(&s)->MainStmt())); }},
    {"InsertWithEverything",
     u"INSERT OR IGNORE INTO s.t AS x (a, b) VALUES (1, 2) ON CONFLICT (a) WHERE a > 0 DO UPDATE SET "
     "b = excluded.b, (c, d) = (1, 2) WHERE b < 5 ON CONFLICT DO NOTHING RETURNING *"_s,
     [](const TSQLStmt &s) {
         const auto *insert = As<TInsertStmt>(&s);
         ASSERT_TRUE(insert);
         EXPECT_EQ(insert->InsertKind(), u"INSERT OR IGNORE"_s);
         EXPECT_EQ(insert->DatabaseName(), u"s"_s);
         EXPECT_EQ(insert->TableName(), u"t"_s);
         EXPECT_EQ(insert->Alias(), u"x"_s);
         EXPECT_EQ(insert->Columns(), (QStringList{u"a"_s, u"b"_s}));
         EXPECT_FALSE(insert->DefaultValues());
         // The VALUES list of an INSERT is not a special case: it is held as a TSelectStmt, like a
         // SELECT in that place.
         EXPECT_TRUE(As<TSelectStmt>(insert->SelectStmt()));
         ASSERT_EQ(insert->UpsertClauses().Count(), 2);
         const TUpsertClause *update = insert->UpsertClauses()[0];
         ASSERT_TRUE(update->IndexedColumns());
         ASSERT_EQ(update->IndexedColumns()->Count(), 1);
         EXPECT_EQ((*update->IndexedColumns())[0]->ColumnName(), u"a"_s);
         // An upsert clause can have two WHERE parts. The one after the conflict target lands
         // here, and the one after the SET list, b < 5, in UpdateWhereExpr.
         EXPECT_EQ(TextOrEmpty(update->ConflictWhereExpr()), u"[a] > 0"_s);
         EXPECT_FALSE(update->Nothing());
         ASSERT_TRUE(update->UpdateList());
         // The assignment (c, d) = (1, 2) is one entry with two columns, so three assigned columns
         // give two entries.
         ASSERT_EQ(update->UpdateList()->Count(), 2);
         EXPECT_FALSE((*update->UpdateList())[0]->UseColumnList());
         EXPECT_TRUE((*update->UpdateList())[1]->UseColumnList());
         EXPECT_EQ((*update->UpdateList())[1]->Columns(), (QStringList{u"c"_s, u"d"_s}));
         EXPECT_EQ(TextOrEmpty(update->UpdateWhereExpr()), u"[b] < 5"_s);
         const TUpsertClause *nothing = insert->UpsertClauses()[1];
         EXPECT_TRUE(nothing->Nothing());
         // A conflict clause without a target has a null column list, not an empty one, so it must
         // be tested before it is dereferenced.
         EXPECT_EQ(nothing->IndexedColumns(), nullptr);
         EXPECT_EQ(nothing->UpdateList(), nullptr);
         ASSERT_TRUE(insert->ReturningClause());
         ASSERT_EQ(insert->ReturningClause()->ReturningTerms().Count(), 1);
         EXPECT_TRUE(insert->ReturningClause()->ReturningTerms()[0]->All());
     }},
    {"ReplaceDefaultValues", u"REPLACE INTO t DEFAULT VALUES"_s,
     [](const TSQLStmt &s) {
         const auto *insert = As<TInsertStmt>(&s);
         ASSERT_TRUE(insert);
         EXPECT_EQ(insert->InsertKind(), u"REPLACE"_s);
         EXPECT_TRUE(insert->DefaultValues());
         EXPECT_EQ(insert->SelectStmt(), nullptr);
     }},
    {"InsertFromASelect", u"insert or rollback into t select * from t where a is null"_s,
     [](const TSQLStmt &s) {
         const auto *insert = As<TInsertStmt>(&s);
         EXPECT_EQ(insert->InsertKind(), u"insert or rollback"_s);
         EXPECT_TRUE(As<TSelectStmt>(insert->SelectStmt()));
     }},
    {"UpdateWithEverything",
     u"UPDATE OR REPLACE t AS x SET a = 1 FROM w WHERE x.id = w.id RETURNING a AS r ORDER BY a LIMIT 1"_s,
     [](const TSQLStmt &s) {
         // SQLite takes ORDER BY and LIMIT on UPDATE and DELETE only when built with
         // SQLITE_ENABLE_UPDATE_DELETE_LIMIT, so the cases with these clauses need such a build to
         // be prepared.
         const auto *update = As<TUpdateStmt>(&s);
         ASSERT_TRUE(update);
         EXPECT_EQ(update->UpdateKind(), u"UPDATE OR REPLACE"_s);
         ASSERT_TRUE(update->QualifiedTableName());
         EXPECT_EQ(update->QualifiedTableName()->TableName(), u"t"_s);
         EXPECT_EQ(update->QualifiedTableName()->Alias(), u"x"_s);
         ASSERT_EQ(update->UpdateList().Count(), 1);
         EXPECT_EQ(update->UpdateList()[0]->Columns(), QStringList{u"a"_s});
         // The join source holds only the FROM part, w; the table being changed is in
         // QualifiedTableName.
         EXPECT_TRUE(update->JoinSource());
         EXPECT_TRUE(update->WhereExpression());
         ASSERT_TRUE(update->ReturningClause());
         const TReturningTerm *term = update->ReturningClause()->ReturningTerms()[0];
         EXPECT_EQ(term->ColumnAlias(), u"r"_s);
         EXPECT_TRUE(term->UseAs());
         EXPECT_EQ(update->OrderingTerms().Count(), 1);
         EXPECT_EQ(update->Limit(), u"LIMIT"_s);
         EXPECT_EQ(TextOrEmpty(update->LimitExpr()), u"1"_s);
     }},
    {"UpdateLimitWithOffset", u"UPDATE main.t INDEXED BY i SET (a, b) = (1, 2) LIMIT 2 OFFSET 3"_s,
     [](const TSQLStmt &s) {
         const auto *update = As<TUpdateStmt>(&s);
         EXPECT_EQ(update->QualifiedTableName()->DatabaseName(), u"main"_s);
         EXPECT_EQ(update->QualifiedTableName()->IndexedBy(), u"i"_s);
         EXPECT_TRUE(update->UpdateList()[0]->UseColumnList());
         EXPECT_EQ(update->Offset(), u"OFFSET"_s);
         EXPECT_EQ(TextOrEmpty(update->OffsetExpr()), u"3"_s);
     }},
    {"DeleteWithABareReturningAlias", u"DELETE FROM t WHERE a = 1 RETURNING a b ORDER BY a LIMIT 10"_s,
     [](const TSQLStmt &s) {
         const auto *deleteStmt = As<TDeleteStmt>(&s);
         ASSERT_TRUE(deleteStmt && deleteStmt->ReturningClause());
         const TReturningTerm *term = deleteStmt->ReturningClause()->ReturningTerms()[0];
         EXPECT_EQ(term->ColumnAlias(), u"b"_s);
         // The bare b is an alias and the ORDER after it is not; the ordering term counted below
         // shows that the clause was still read.
         EXPECT_FALSE(term->UseAs());
         EXPECT_EQ(deleteStmt->OrderingTerms().Count(), 1);
         EXPECT_EQ(TextOrEmpty(deleteStmt->LimitExpr()), u"10"_s);
     }},
    {"ReturningTermBeforeOrderTakesNoAlias", u"DELETE FROM t RETURNING a, b + 1 ORDER BY a LIMIT 1"_s,
     [](const TSQLStmt &s) {
         const auto &terms = As<TDeleteStmt>(&s)->ReturningClause()->ReturningTerms();
         ASSERT_EQ(terms.Count(), 2);
         // ORDER directly follows an expression here, where a bare alias could stand. Were it
         // taken as one, BY would be left over and the ordering term below would be missing.
         EXPECT_EQ(terms[1]->ColumnAlias(), QString());
         EXPECT_EQ(As<TDeleteStmt>(&s)->OrderingTerms().Count(), 1);
     }},
    {"DeleteNotIndexedWithAlias", u"DELETE FROM s.t AS q NOT INDEXED WHERE q.a = 1"_s,
     [](const TSQLStmt &s) {
         const TQualifiedTableName *table = As<TDeleteStmt>(&s)->QualifiedTableName();
         EXPECT_EQ(table->DatabaseName(), u"s"_s);
         EXPECT_EQ(table->Alias(), u"q"_s);
         EXPECT_TRUE(table->NotIndexed());
     }},
};

// The lambda names each instance after its case, giving for example
// BaseParser/BaseParserQueryShapes.FillTheirNodes/NotIndexed, instead of a running number that
// shifts when cases are inserted.
INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserQueryShapes, testing::ValuesIn(ShapeCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// --- Errors ------------------------------------------------------------------------------

struct TQueryErrorCase
{
    const char *Name;
    QString Text;
    // The codes in the order they are reported, and all of them: a follow-up error that is not
    // listed here fails the case.
    std::vector<int> Errors;
};

void PrintTo(const TQueryErrorCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserQueryErrors : public testing::TestWithParam<TQueryErrorCase>
{};

TEST_P(BaseParserQueryErrors, AreReportedAndTheStatementKept)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(GetParam().Text);
    EXPECT_EQ(ErrorCodes(parser), GetParam().Errors);
    EXPECT_EQ(parser.SQLList().Count(), 1);
}

// A missing fixed word is reported under its own symbol, as symFROM for DELETE t. Code 1 is a
// missing identifier, whose message the test after this table checks. One text can give more than
// one code, as the join word after a parenthesis does.
const TQueryErrorCase QueryErrorCases[] = {
    // The FROM clause is still read as one.
    {"NoResultColumn", u"SELECT FROM t"_s, {1}},
    {"NoCoreAfterACompoundOperator", u"SELECT 1 UNION 2"_s, {196}},
    {"NaturalWithoutJoin", u"SELECT * FROM t NATURAL u"_s, {199}},
    {"EmptyParentheses", u"SELECT * FROM ()"_s, {1}},
    {"JoinWordAfterAParenthesis", u"SELECT * FROM (LEFT JOIN u)"_s, {1, 200}},
    {"InsertOrWithoutConflictWord", u"INSERT OR x INTO t VALUES (1)"_s, {223}},
    {"UpdateOrWithoutConflictWord", u"UPDATE OR x t SET a = 1"_s, {222}},
    {"WithBeforeAStatementItCannotLead", u"WITH c AS (SELECT 1) DROP TABLE t"_s, {221}},
    {"UpsertWithoutAction", u"INSERT INTO t VALUES (1) ON CONFLICT DO x"_s, {207}},
    {"DeleteWithoutFrom", u"DELETE t"_s, {symFROM}},
    {"AliasOfAQualifiedTableNeedsAs", u"UPDATE t x SET a = 1"_s, {symSET}},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserQueryErrors, testing::ValuesIn(QueryErrorCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(BaseParserQueryErrorsTest, MissingColumnIsCalledAnIdentifier)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(u"SELECT FROM t"_s);
    ASSERT_FALSE(parser.ErrorList().isEmpty());
    EXPECT_EQ(TSQLiteBaseParser::ErrorStr(parser.ErrorList()[0].ErrorCode, {}), u"ident expected"_s);
    ASSERT_TRUE(First<TSelectStmt>(parser));
    // FROM must not be used up as the name of the missing column, or there would be no source
    // here.
    EXPECT_TRUE(First<TSelectStmt>(parser)->SelectCore()->JoinSource());
}

// A rule that fails keeps what it had read, and its statement is listed.
TEST(BaseParserQueryErrorsTest, FailedStatementsKeepWhatWasRead)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(u"SELECT a, b FROM t WHERE a = (1"_s);
    EXPECT_FALSE(parser.Successful());
    const auto *select = First<TSelectStmt>(parser);
    ASSERT_TRUE(select && select->SelectCore());
    EXPECT_EQ(select->SelectCore()->Columns().Count(), 2);
    EXPECT_TRUE(select->SelectCore()->JoinSource());
    // The condition is kept although its parenthesis is never closed.
    EXPECT_TRUE(select->SelectCore()->Where());

    // The same parser is used again, and nodes of the previous text are not touched after this
    // point.
    parser.SetSQL(u"INSERT INTO t (a, b) VALUES (1, "_s);
    EXPECT_FALSE(parser.Successful());
    const auto *insert = First<TInsertStmt>(parser);
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->Columns(), (QStringList{u"a"_s, u"b"_s}));
    ASSERT_TRUE(As<TSelectStmt>(insert->SelectStmt()));
    // The row that breaks off after its comma still counts as a row.
    EXPECT_EQ(As<TSelectStmt>(insert->SelectStmt())->SelectCore()->Values().Count(), 1);

    parser.SetSQL(u"WITH c AS (SELECT 1), d AS (SELECT"_s);
    EXPECT_FALSE(parser.Successful());
    const auto *with = First<TWithStmt>(parser);
    ASSERT_TRUE(with);
    // The second CTE is listed although its query ends right after SELECT; the main statement was
    // never reached and stays null.
    EXPECT_EQ(with->Ctes().Count(), 2);
    EXPECT_EQ(with->MainStmt(), nullptr);

    parser.SetSQL(u"UPDATE t SET a = 1, b = WHERE"_s);
    EXPECT_FALSE(parser.Successful());
    const auto *update = First<TUpdateStmt>(parser);
    ASSERT_TRUE(update);
    // The assignment to b has no value but is kept as an entry.
    EXPECT_EQ(update->UpdateList().Count(), 2);
}

// --- Deep nesting ------------------------------------------------------------------------

// Runs Work on a thread with a stack of this size, so that the test sees what a small
// stack allows rather than what the test runner's thread happens to have.
void RunOnStack(uint StackBytes, const std::function<void()> &Work)
{
    // QThread::create leaves the thread object to the caller, hence the unique_ptr.
    std::unique_ptr<QThread> thread(QThread::create(Work));
    // Has to come before start, since the size is applied when the thread is created.
    thread->setStackSize(StackBytes);
    thread->start();
    // Destroying a QThread that still runs aborts the program, and Work refers to locals of the
    // caller. After the wait those locals can be read without a lock.
    thread->wait();
}

// The sanitizers' frames are several times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint ParserStack = 8u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// GCC announces the sanitizers by the macros tested above and Clang through __has_feature. This
// test is nested because a preprocessor without __has_feature could not parse it in one condition
// with the rest. 8u << 20 is 8 MiB.
constexpr uint ParserStack = 8u << 20;
#else
// 1u << 20 is 1048576 bytes, or 1 MiB.
constexpr uint ParserStack = 1u << 20;
#endif
#else
constexpr uint ParserStack = 1u << 20;
#endif

// A text is Head, then Open repeated, Inner, and Close repeated as often. With the scalar
// subqueries a depth of 2 gives SELECT (SELECT (SELECT 1)). Close must balance the parentheses of
// Open.
struct TQueryNestingCase
{
    const char *Name;
    QString Head;
    QString Open;
    QString Inner;
    QString Close;
};

void PrintTo(const TQueryNestingCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserNestedQueries : public testing::TestWithParam<TQueryNestingCase>
{};

TEST_P(BaseParserNestedQueries, StopAtTheDepthLimitOnASmallStack)
{
    const TQueryNestingCase &nesting = GetParam();
    const auto text = [&nesting](int Depth) {
        // The trailing statement shows whether parsing went on after the nested one.
        return nesting.Head + nesting.Open.repeated(Depth) + nesting.Inner
               + nesting.Close.repeated(Depth) + u"; SELECT 2"_s;
    };
    // The results are collected in locals and checked after the thread has ended. Their starting
    // values all fail the expectations, so work that never ran cannot pass.
    std::vector<int> deepErrors;
    qsizetype deepStatements = -1;
    bool shallowParsed = false;
    qsizetype shallowStatements = -1;
    bool shallowWrittenBackAlike = false;
    RunOnStack(ParserStack, [&] {
        // The parser lives inside the thread's function, so the nested tree is also destroyed on
        // the small stack.
        TSQLiteHelperParser parser;
        parser.SetSQL(text(5000));
        deepErrors = ErrorCodes(parser);
        deepStatements = parser.SQLList().Count();

        // A level of the mixed kind passes four guarded rules; 100 stay below the limit.
        parser.SetSQL(text(100));
        shallowParsed = parser.Successful();
        shallowStatements = parser.SQLList().Count();
        // Leaves only the lambda and guards the access to the first entry; the zero count then
        // fails the expectation below.
        if (shallowStatements == 0)
            return;
        const QString written = parser.SQLList()[0]->GetText();
        TSQLiteHelperParser again;
        again.SetSQL(written);
        // One statement is expected here and not two, because only the first was written out,
        // without the SELECT 2 behind it.
        shallowWrittenBackAlike = again.Successful() && again.SQLList().Count() == 1
                                  && again.SQLList()[0]->GetText() == written;
    });
    // Just one error: the thousands of levels left open must not add errors of their own while the
    // rules return.
    EXPECT_EQ(deepErrors, std::vector<int>{ExprTooDeepError});
    // The nested statement is kept, but SELECT 2 is not read after the limit was hit; at depth 100
    // both are listed.
    EXPECT_EQ(deepStatements, 1);
    EXPECT_TRUE(shallowParsed);
    EXPECT_EQ(shallowStatements, 2);
    EXPECT_TRUE(shallowWrittenBackAlike);
}

// These texts are only parsed and never prepared by SQLite. WithsLeadingWiths has an empty Close
// because each WITH leads the next one, so it nests without open parentheses; the mixed kind opens
// three parentheses a level and closes three.
const TQueryNestingCase QueryNestingCases[] = {
    {"ScalarSubqueries", u"SELECT "_s, u"(SELECT "_s, u"1"_s, u")"_s},
    {"InSubqueries", u"SELECT "_s, u"1 IN (SELECT "_s, u"1"_s, u")"_s},
    {"ExistsSubqueries", u"SELECT "_s, u"EXISTS (SELECT "_s, u"1"_s, u")"_s},
    {"FromSubqueries", u"SELECT * FROM "_s, u"(SELECT * FROM "_s, u"t"_s, u")"_s},
    {"ParenthesisedSources", u"SELECT * FROM "_s, u"("_s, u"t"_s, u")"_s},
    {"NestedJoins", u"SELECT * FROM "_s, u"t JOIN ("_s, u"t"_s, u")"_s},
    {"CommonTableExpressions", u""_s, u"WITH c AS ("_s, u"SELECT 1"_s, u") SELECT 1"_s},
    {"WithsLeadingWiths", u""_s, u"WITH c AS (SELECT 1) "_s, u"SELECT 1"_s, u""_s},
    {"MixedSubqueries", u"INSERT INTO t (a) SELECT "_s, u"(SELECT * FROM (VALUES ("_s, u"1"_s, u")))"_s},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserNestedQueries, testing::ValuesIn(QueryNestingCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
