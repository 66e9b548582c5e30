/*
 * Checks the SQL text printed for hand-built SELECT and WITH trees against exact expected strings,
 * and checks how a WHERE setter treats the node it already holds. Small factories assemble the
 * common trees, and captureless lambdas in a case table extend them with the one feature each case
 * is about. The table then goes to a suite macro as a whole. Nodes are passed on through
 * std::unique_ptr, so a builder finishes a part before moving it into its parent, or reaches it
 * afterwards through the parent's accessors. Blanks and line breaks in the expected strings count
 * as part of the result.
 */
#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/SQLClassesSelect.h"

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;
using namespace SQLClassesTest;

namespace {

// Makes a new source at each call, because the tree that receives it takes ownership. Two
// statements can therefore not share one.
std::unique_ptr<TJoinSource> FromT()
{
    return From(Table(QStringLiteral("t")));
}

std::unique_ptr<TSelectStmt> SelectAFromT()
{
    return Select(Core({QStringLiteral("a")}, FromT()));
}

// Fills all four parts of the clause, so it suits only cases with both a limit and an offset.
// Limit and Offset are the connecting words themselves, held as text: passing "," as Offset gives
// the comma form, with 5 and 10 printing as LIMIT 5, a line break, then ", 10".
std::unique_ptr<TSelectStmt> WithLimit(const char *Limit, const char *LimitExpr, const char *Offset,
                                       const char *OffsetExpr)
{
    auto statement = SelectAFromT();
    statement->SetLimit(QString::fromUtf8(Limit));
    statement->SetLimitExpr(Expr(QString::fromUtf8(LimitExpr)));
    statement->SetOffset(QString::fromUtf8(Offset));
    statement->SetOffsetExpr(Expr(QString::fromUtf8(OffsetExpr)));
    return statement;
}

// SELECT t.x FROM t <JoinOp> t2 [constraint]
std::unique_ptr<TSelectStmt> Joined(const char *JoinOp, std::unique_ptr<TJoinConstraint> Constraint)
{
    // The source stays in a local until the join has been added, since Core takes it over by move.
    auto from = FromT();
    from->Joins().AddNew(QString::fromUtf8(JoinOp), Table(QStringLiteral("t2")), std::move(Constraint));
    return Select(Core({QStringLiteral("t.x")}, std::move(from)));
}

// Shared by the two parenthesised join cases, so that the class wrapping the join is the only
// difference between their trees.
std::unique_ptr<TJoinSource> TLeftJoinT2()
{
    auto join = FromT();
    join->Joins().AddNew(QStringLiteral("LEFT JOIN"), Table(QStringLiteral("t2")), On(QStringLiteral("t2.a = t.a")));
    return join;
}

// Takes any kind of single source, which lets table, subquery, nested join and function cases
// share one path into the FROM clause.
std::unique_ptr<TSelectStmt> SelectFrom(const QString &Column, std::unique_ptr<TSingleSource> Source)
{
    return Select(Core({Column}, From(std::move(Source))));
}

std::unique_ptr<TCte> Cte(const char *Name, std::unique_ptr<TSQLStmt> Query)
{
    // The table name node has to be installed before the name is set, because the name is written
    // through the accessor to the node the CTE now holds.
    auto cte = std::make_unique<TCte>();
    cte->SetCteTableName(std::make_unique<TCteTableName>());
    cte->CteTableName()->SetTableName(QString::fromUtf8(Name));
    cte->SetSelectStmt(std::move(Query));
    return cte;
}

// Definition includes its own parentheses, as in "(ORDER BY a)". It is appended as tokens, and the
// expected text shows the names inside it bracketed like those in other expressions.
std::unique_ptr<TWindowDefn> Window(const char *Name, const char *Definition)
{
    auto window = std::make_unique<TWindowDefn>();
    window->SetName(QString::fromUtf8(Name));
    AppendTokens(*window, QString::fromUtf8(Definition));
    return window;
}

// After name and builder comes the expected text. The next string, where given, is the same SQL
// with lower-case keywords, and the one after it uses four blanks per nesting level instead of
// two. The builders return different node types, and the three that return a bare core, column or
// join constraint rather than a statement are the ones marked TCheck::None.
const TGoldenCase SelectCases[] = {
    {"OneColumnOnTheSelectLine", [] { return SelectAFromT(); }, "SELECT [a]\nFROM   [t]"},
    {"SeveralColumnsOnLinesOfTheirOwn",
     [] { return Select(Core({QStringLiteral("a"), QStringLiteral("b")}, FromT())); },
     "SELECT \n       [a], \n       [b]\nFROM   [t]"},
    {"AllWidensTheColumnList",
     [] {
         // Two or more columns each get their own line, indented by the width of the head. "SELECT
         // ALL " is 11 characters, so the columns start after 11 blanks, against 7 for plain
         // "SELECT ".
         auto core = Core({QStringLiteral("a"), QStringLiteral("b")}, FromT());
         core->SetAll(true);
         return Select(std::move(core));
     },
     "SELECT ALL \n           [a], \n           [b]\nFROM   [t]"},
    {"DistinctWidensTheColumnList",
     [] {
         // "SELECT DISTINCT " is 16 characters wide, hence the 16 blanks before each column.
         auto core = Core({QStringLiteral("a"), QStringLiteral("b")}, FromT());
         core->SetDistinct(true);
         return Select(std::move(core));
     },
     "SELECT DISTINCT \n                [a], \n                [b]\nFROM   [t]"},
    {"NoColumnsWritesTheHeadAlone", [] { return std::make_unique<TSelectCore>(); }, "SELECT ", nullptr,
     nullptr, nullptr, TCheck::None},
    {"MultiLineColumnIsAligned",
     [] { return Select(Core({QStringLiteral("a"), LongCondition}, FromT())); },
     "SELECT \n       [a], \n       [col_one] = 1\n         AND [col_two] = 2\n         OR [col_three] = 3\n"
     "         AND [col_four] = 4\nFROM   [t]"},
    {"WhereIsAligned",
     [] {
         // The condition breaks before each AND and OR. Continuation lines get 9 blanks: 7 for the
         // width of "WHERE  " and 2 more to set them off from the first term.
         auto statement = SelectAFromT();
         statement->SelectCore()->SetWhere(Expr(LongCondition));
         return statement;
     },
     "SELECT [a]\nFROM   [t]\nWHERE  [col_one] = 1\n         AND [col_two] = 2\n         OR [col_three] = 3\n"
     "         AND [col_four] = 4"},
    {"SubqueryInWhereIsAligned",
     [] {
         auto statement = SelectAFromT();
         // The expression is built in three steps whose order is the printed order: the tokens up
         // to the open parenthesis, the subquery as an item of its own, then the closing
         // parenthesis. The subquery's FROM lands under the start of the condition, 7 blanks in,
         // and not under its own SELECT.
         auto where = Expr(QStringLiteral("a IN ("));
         where->Items().Add(Select(Core({QStringLiteral("a")}, From(Table(QStringLiteral("t2"))))));
         AppendTokens(*where, QStringLiteral(")"));
         statement->SelectCore()->SetWhere(std::move(where));
         return statement;
     },
     "SELECT [a]\nFROM   [t]\nWHERE  [a] IN (SELECT [a]\n       FROM   [t2])"},
    {"GroupByOneTerm",
     [] {
         auto core = Core({QStringLiteral("a"), QStringLiteral("count(*)")}, FromT());
         // A single term stays on the GROUP BY line; from two terms on, each gets its own line
         // behind 10 blanks, the width of "GROUP  BY ".
         core->GroupByTerms().Add(Expr(QStringLiteral("a")));
         return Select(std::move(core));
     },
     "SELECT \n       [a], \n       COUNT (*)\nFROM   [t]\nGROUP  BY [a]"},
    {"GroupBySeveralTermsWithHaving",
     [] {
         auto core = Core({QStringLiteral("a"), QStringLiteral("count(*)")}, FromT());
         core->GroupByTerms().Add(Expr(QStringLiteral("a")));
         core->GroupByTerms().Add(Expr(QStringLiteral("b")));
         core->SetHaving(Expr(QStringLiteral("count(*) > 1")));
         return Select(std::move(core));
     },
     "SELECT \n       [a], \n       COUNT (*)\nFROM   [t]\nGROUP  BY\n          [a], \n          [b]\n"
     "HAVING COUNT (*) > 1"},
    {"HavingWithoutGroupByIsKept",
     [] {
         auto core = Core({QStringLiteral("count(*)")}, FromT());
         // HAVING is printed although the core has no grouping terms, so the two clauses must be
         // written independently of each other.
         core->SetHaving(Expr(QStringLiteral("count(*) > 0")));
         return Select(std::move(core));
     },
     "SELECT COUNT (*)\nFROM   [t]\nHAVING COUNT (*) > 0"},
    {"OrderBySeveralTerms",
     [] {
         auto statement = SelectAFromT();
         // The direction is stored text and keeps its case: DESC stays upper case even in the
         // lower-case variant. Ordering terms are separated by a comma and a line break, without
         // the blank that follows the comma between columns or grouping terms.
         statement->OrderingTerms().Add(Term(QStringLiteral("a"), QStringLiteral("DESC")));
         statement->OrderingTerms().Add(Term(QStringLiteral("b")));
         return statement;
     },
     "SELECT [a]\nFROM   [t]\nORDER  BY\n          [a] DESC,\n          [b]",
     "select [a]\nfrom   [t]\norder  by\n          [a] DESC,\n          [b]"},
    {"OrderingTermWithCollationAndNulls",
     [] {
         auto statement = Select(Core({QStringLiteral("name")}, FromT()));
         auto term = Term(QStringLiteral("name"), QStringLiteral("ASC"));
         term->SetCollate(QStringLiteral("nocase"));
         // Unlike the direction, the nulls order follows the keyword case: "last" prints as NULLS
         // LAST, or as nulls last in the lower-case variant, while ASC stays as given.
         term->SetNullsOrder(QStringLiteral("last"));
         statement->OrderingTerms().Add(std::move(term));
         return statement;
     },
     "SELECT [name]\nFROM   [t]\nORDER  BY [name] COLLATE [nocase] ASC NULLS LAST",
     "select [name]\nfrom   [t]\norder  by [name] collate [nocase] ASC nulls last"},
    {"ValuesRowsHideTheRestOfTheCore",
     [] {
         // The column, source and condition are set on purpose: once the core has value rows, none
         // of them may show up in the text.
         auto core = Core({QStringLiteral("a")}, FromT());
         core->SetWhere(Expr(QStringLiteral("a = 1")));
         core->Values().AddNew()->Add(Expr(QStringLiteral("1")));
         core->Values()[0]->Add(Expr(QStringLiteral("'a'")));
         core->Values().AddNew()->Add(Expr(QStringLiteral("2")));
         core->Values()[1]->Add(Expr(QStringLiteral("'b'")));
         return Select(std::move(core));
     },
     "VALUES (1, 'a'), \n       (2, 'b')"},
    {"CompoundAfterValues",
     [] {
         auto values = std::make_unique<TSelectCore>();
         values->Values().AddNew()->Add(Expr(QStringLiteral("1")));
         values->Values().AddNew()->Add(Expr(QStringLiteral("2")));
         auto statement = Select(std::move(values));
         // The first core is a VALUES list here and the second an ordinary SELECT, so each core of
         // a compound chooses its form by itself.
         statement->CompoundSelectCores().AddNew(QStringLiteral("UNION"), Core({QStringLiteral("a")}, FromT()));
         return statement;
     },
     "VALUES (1), \n       (2)\nUNION\nSELECT [a]\nFROM   [t]"},
    {"UnionAllOrderedByPosition",
     [] {
         auto statement = SelectAFromT();
         statement->CompoundSelectCores().AddNew(QStringLiteral("union all"),
                                                 Core({QStringLiteral("a")}, From(Table(QStringLiteral("t2")))));
         // The ordering term belongs to the statement, not to a core, so it is printed once after
         // the last compound part. The operator was given as "union all" and comes out in upper
         // case.
         statement->OrderingTerms().Add(Term(QStringLiteral("1")));
         return statement;
     },
     "SELECT [a]\nFROM   [t]\nUNION ALL\nSELECT [a]\nFROM   [t2]\nORDER  BY 1"},
    {"LimitAndOffset", [] { return WithLimit("LIMIT", "10", "OFFSET", "5"); },
     "SELECT [a]\nFROM   [t]\nLIMIT 10\nOFFSET 5", "select [a]\nfrom   [t]\nLIMIT 10\nOFFSET 5"},
    {"LimitCommaForm", [] { return WithLimit("LIMIT", "5", ",", "10"); }, "SELECT [a]\nFROM   [t]\nLIMIT 5\n, 10",
     "select [a]\nfrom   [t]\nLIMIT 5\n, 10"},
    {"LowerCaseLimitStaysLower", [] { return WithLimit("limit", "3", "offset", "1"); },
     "SELECT [a]\nFROM   [t]\nlimit 3\noffset 1"},
    {"LimitAlone",
     [] {
         // Built by hand because WithLimit would also set an offset. With none set, the text ends
         // after the limit expression.
         auto statement = SelectAFromT();
         statement->SetLimit(QStringLiteral("LIMIT"));
         statement->SetLimitExpr(Expr(QStringLiteral("1 + 2")));
         return statement;
     },
     "SELECT [a]\nFROM   [t]\nLIMIT 1 + 2", "select [a]\nfrom   [t]\nLIMIT 1 + 2"},
    {"ResultAliasAsIsAlwaysUpperCase",
     [] {
         auto core = std::make_unique<TSelectCore>();
         // The last argument decides whether AS is written before the alias. In the lower-case
         // variant the AS of a result column stays upper case, while the AS of the table alias
         // becomes lower case.
         core->Columns().Add(Column(QStringLiteral("a"), QStringLiteral("x"), true));
         core->Columns().Add(Column(QStringLiteral("b"), QStringLiteral("y"), false));
         core->SetJoinSource(From(Table(QStringLiteral("t"), QStringLiteral("s"), true)));
         return Select(std::move(core));
     },
     "SELECT \n       [a] AS [x], \n       [b] [y]\nFROM   [t] AS [s]",
     "select \n       [a] AS [x], \n       [b] [y]\nfrom   [t] as [s]"},
    {"StarAndNamedColumns",
     [] {
         auto core = std::make_unique<TSelectCore>();
         // The star flag gives "*" alone, "[t].*" with a table name; a column name without the
         // flag gives "[t].[a]".
         core->Columns().AddNew()->SetAll(true);
         TResultColumn *tableStar = core->Columns().AddNew();
         tableStar->SetTableName(QStringLiteral("t"));
         tableStar->SetAll(true);
         TResultColumn *named = core->Columns().AddNew();
         named->SetTableName(QStringLiteral("t"));
         named->SetColumnName(QStringLiteral("a"));
         core->SetJoinSource(FromT());
         return Select(std::move(core));
     },
     "SELECT \n       *, \n       [t].*, \n       [t].[a]\nFROM   [t]"},
    {"SchemaQualifiedStarColumn",
     [] {
         auto column = std::make_unique<TResultColumn>();
         column->SetDatabaseName(QStringLiteral("main"));
         column->SetTableName(QStringLiteral("t"));
         column->SetAll(true);
         return column;
     },
     "[main].[t].*", nullptr, nullptr, nullptr, TCheck::None},
    {"CommaJoinPutsTheNextTableOnANewLine", [] { return Joined(",", nullptr); },
     "SELECT [t].[x]\nFROM   [t],\n       [t2]"},
    {"LeftJoinOnANewLine", [] { return Joined("LEFT JOIN", On(QStringLiteral("t2.a = t.a"))); },
     "SELECT [t].[x]\nFROM   [t]\n       LEFT JOIN [t2] ON [t2].[a] = [t].[a]"},
    {"LowerCaseOnIsAnOnConstraint",
     [] {
         auto constraint = On(QStringLiteral("t2.a = t.a"));
         // The kind is set in lower case to show that it is matched regardless of case: the
         // condition is still printed after ON, not treated as a column list.
         constraint->SetKind(QStringLiteral("on"));
         return Joined("inner join", std::move(constraint));
     },
     "SELECT [t].[x]\nFROM   [t]\n       INNER JOIN [t2] ON [t2].[a] = [t].[a]"},
    {"LongOnConditionContinuesUnderTheJoin",
     [] {
         // Four terms are enough to break the condition, whereas the single comparison in the
         // other joins stays on one line. Continuations get 12 blanks, 5 more than the join
         // itself.
         return Joined("LEFT JOIN",
                       On(QStringLiteral("t2.a = t.a AND t2.b = t.b AND t2.c = t.c AND t.name IS NOT NULL")));
     },
     "SELECT [t].[x]\nFROM   [t]\n       LEFT JOIN [t2] ON [t2].[a] = [t].[a]\n            AND [t2].[b] = [t].[b]\n"
     "            AND [t2].[c] = [t].[c]\n            AND [t].[name] IS NOT NULL"},
    {"JoinUsingColumns",
     [] {
         auto constraint = std::make_unique<TJoinConstraint>();
         constraint->SetKind(QStringLiteral("USING"));
         constraint->Columns() << QStringLiteral("a") << QStringLiteral("b");
         return Joined("JOIN", std::move(constraint));
     },
     "SELECT [t].[x]\nFROM   [t]\n       JOIN [t2] USING([a], [b])"},
    {"UsingWithoutColumns",
     [] {
         auto constraint = std::make_unique<TJoinConstraint>();
         // With no columns the constraint prints the bare keyword, without an empty pair of
         // parentheses.
         constraint->SetKind(QStringLiteral("USING"));
         return constraint;
     },
     "USING", nullptr, nullptr, nullptr, TCheck::None},
    {"SubquerySourceLinesUpAfterItsParenthesis",
     [] {
         auto source = std::make_unique<TSingleSourceSelect>();
         // The inner FROM sits 8 blanks in, 7 for "FROM   " and 1 for the parenthesis; the inner
         // columns add the 7 of "SELECT " and reach 15. The alias of this kind of source is
         // printed without brackets, unlike a table alias.
         source->SetSelectStmt(Select(Core({QStringLiteral("a"), QStringLiteral("b")}, FromT())));
         source->SetSelectAlias(QStringLiteral("s"));
         source->SetUseAs(true);
         return SelectFrom(QStringLiteral("s.a"), std::move(source));
     },
     "SELECT [s].[a]\nFROM   (SELECT \n               [a], \n               [b]\n        FROM   [t]) AS s"},
    {"ParenthesisedJoinSource",
     [] {
         auto source = std::make_unique<TSingleSourceSelect>();
         source->SetJoinSource(TLeftJoinT2());
         return SelectFrom(QStringLiteral("t.x"), std::move(source));
     },
     "SELECT [t].[x]\nFROM   ([t]\n        LEFT JOIN [t2] ON [t2].[a] = [t].[a])"},
    {"JoinSourceHeldWithoutAlias",
     [] {
         // The same join as in the case before, held by the other class: its LEFT JOIN is indented
         // by 7 blanks instead of 8, so the parenthesis is not counted.
         auto source = std::make_unique<TSingleSourceJoin>();
         source->SetJoinSource(TLeftJoinT2());
         return SelectFrom(QStringLiteral("t.x"), std::move(source));
     },
     "SELECT [t].[x]\nFROM   ([t]\n       LEFT JOIN [t2] ON [t2].[a] = [t].[a])"},
    {"NotIndexedEndsWithABlank",
     [] {
         auto table = Table(QStringLiteral("t"));
         // The expected text ends in a blank after INDEXED, which an editor that trims strings
         // would break.
         table->SetNotIndexed(true);
         return SelectFrom(QStringLiteral("a"), std::move(table));
     },
     "SELECT [a]\nFROM   [t] NOT INDEXED "},
    {"IndexedByNameAsStored",
     [] {
         auto table = Table(QStringLiteral("t"));
         // The index name is written as stored, without the brackets that table and column names
         // get.
         table->SetIndexedBy(QStringLiteral("i"));
         auto statement = SelectFrom(QStringLiteral("a"), std::move(table));
         statement->SelectCore()->SetWhere(Expr(QStringLiteral("a = 1")));
         return statement;
     },
     "SELECT [a]\nFROM   [t] INDEXED BY i\nWHERE  [a] = 1"},
    {"SchemaQualifiedTableWithAlias",
     [] {
         auto table = Table(QStringLiteral("t"), QStringLiteral("s"));
         table->SetDatabaseName(QStringLiteral("main"));
         return SelectFrom(QStringLiteral("s.a"), std::move(table));
     },
     "SELECT [s].[a]\nFROM   [main].[t] [s]"},
    {"TableValuedFunction",
     [] {
         auto function = std::make_unique<TSingleSourceFunction>();
         function->SetExpr(Expr(QStringLiteral("json_each('[1,2]')")));
         function->SetFunctionAlias(QStringLiteral("j"));
         function->SetUseAs(true);
         return SelectFrom(QStringLiteral("j.value"), std::move(function));
     },
     "SELECT [j].[value]\nFROM   JSON_EACH ('[1,2]') AS j"},
    {"NamedWindowsMatchTheirReferences",
     [] {
         auto statement = Select(Core({QStringLiteral("sum(a) OVER w")}, FromT()));
         // Further windows go on lines of their own behind 7 blanks, the width of "WINDOW ", after
         // a comma and a blank.
         statement->SelectCore()->WindowDefns().Add(Window("w", "(PARTITION BY b ORDER BY c)"));
         statement->SelectCore()->WindowDefns().Add(Window("w2", "(ORDER BY a)"));
         return statement;
     },
     "SELECT SUM ([a]) OVER [w]\nFROM   [t]\nWINDOW [w] AS (PARTITION BY [b] ORDER BY [c]), \n"
     "       [w2] AS (ORDER BY [a])"},
    {"CommonTableExpression",
     [] {
         auto with = std::make_unique<TWithStmt>();
         with->Ctes().Add(Cte("c", SelectAFromT()));
         // The column list is added through the name node that Cte created, and appears in
         // parentheses after the name.
         with->Ctes()[0]->CteTableName()->Columns() << QStringLiteral("x");
         with->SetMainStmt(SelectFrom(QStringLiteral("x"), Table(QStringLiteral("c"))));
         return with;
     },
     "WITH\n  [c]([x]) AS(\n    SELECT [a]\n    FROM   [t]\n  )\nSELECT [x]\nFROM   [c]", nullptr,
     "WITH\n    [c]([x]) AS(\n        SELECT [a]\n        FROM   [t]\n    )\nSELECT [x]\nFROM   [c]"},
    {"RecursiveWithMaterializedTables",
     [] {
         auto with = std::make_unique<TWithStmt>();
         with->SetRecursive(true);
         auto first = SelectAFromT();
         first->SelectCore()->SetWhere(Expr(LongCondition));
         // Add hands back the stored CTE, so the flag can be set after ownership has moved. The
         // flags for the two forms are separate; with neither set, as in the case before, plain AS
         // is printed. The nested condition continues after 13 blanks: 4 for the body, 7 for
         // "WHERE  " and 2 more, or 17 with the wider nesting.
         with->Ctes().Add(Cte("c", std::move(first)))->SetMaterialized(true);
         with->Ctes().Add(Cte("d", SelectFrom(QStringLiteral("a"), Table(QStringLiteral("c")))))
             ->SetNotMaterialized(true);
         with->SetMainStmt(SelectFrom(QStringLiteral("a"), Table(QStringLiteral("d"))));
         return with;
     },
     "WITH RECURSIVE\n  [c] AS MATERIALIZED(\n    SELECT [a]\n    FROM   [t]\n    WHERE  [col_one] = 1\n"
     "             AND [col_two] = 2\n             OR [col_three] = 3\n             AND [col_four] = 4\n  ),\n"
     "  [d] AS NOT MATERIALIZED(\n    SELECT [a]\n    FROM   [c]\n  )\nSELECT [a]\nFROM   [d]",
     nullptr,
     "WITH RECURSIVE\n    [c] AS MATERIALIZED(\n        SELECT [a]\n        FROM   [t]\n        WHERE  [col_one] = 1\n"
     "                 AND [col_two] = 2\n                 OR [col_three] = 3\n                 AND [col_four] = 4\n"
     "    ),\n    [d] AS NOT MATERIALIZED(\n        SELECT [a]\n        FROM   [c]\n    )\nSELECT [a]\nFROM   [d]"},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesSelectGoldenTest, SelectCases);

// ---------------------------------------------------------------------------------------
// Replacing children.

TEST(SQLClassesSelectOwnershipTest, HandingBackTheHeldNodeKeepsIt)
{
    TSelectCore core;
    core.SetWhere(Expr(QStringLiteral("a = 1")));
    TExpr *where = core.Where();
    // For the length of the call, the argument and the core both own the same node. A setter that
    // merely move-assigned its unique_ptr would delete the old node, which is also the new one,
    // and keep a dangling pointer; it has to recognise the node it already holds.
    core.SetWhere(std::unique_ptr<TExpr>(where));
    // ASSERT stops the test here if the pointer differs, before the next line reads through it.
    ASSERT_EQ(core.Where(), where);
    EXPECT_EQ(core.Where()->Text(), QStringLiteral("[a] = 1"));

    // After the self-assignment, ordinary replacement must still work, and a null argument must
    // empty the slot.
    core.SetWhere(Expr(QStringLiteral("b = 2")));
    EXPECT_EQ(core.Where()->Text(), QStringLiteral("[b] = 2"));
    core.SetWhere(nullptr);
    EXPECT_EQ(core.Where(), nullptr);
}

} // namespace
