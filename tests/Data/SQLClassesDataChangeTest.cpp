/*
 * Builds DELETE, UPDATE and INSERT statements as object trees, then checks the text they write and
 * what SQLite does with it. Small helpers assemble the trees from C strings, and the case tables
 * hold lambdas that call them, so a statement is built anew when a test asks for one. The golden
 * tables compare exact text under several styles; upserts have a test and a database of their own.
 * The run cases execute their text on a newly filled stock table and compare the returned rows,
 * the change count and the table afterwards.
 */
#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/SQLClassesDataChange.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Jorv::SQLite3;
using namespace SQLClassesTest;

namespace {

std::unique_ptr<TQualifiedTableName> Target(const char *Name)
{
    auto target = std::make_unique<TQualifiedTableName>();
    target->SetTableName(QString::fromUtf8(Name));
    return target;
}

// A null Where leaves the statement without a WHERE clause, which is different from passing an
// empty string: that would still go through Expr.
std::unique_ptr<TDeleteStmt> Delete(const char *Table, const char *Where = nullptr)
{
    auto statement = std::make_unique<TDeleteStmt>();
    statement->SetQualifiedTableName(Target(Table));
    if (Where)
        statement->SetWhereExpression(Expr(QString::fromUtf8(Where)));
    return statement;
}

// Makes the plain form, one column and one value. Cases that need a column list build their
// TUpdateItem by hand.
std::unique_ptr<TUpdateItem> Assign(const char *Column, const char *Value)
{
    auto item = std::make_unique<TUpdateItem>();
    item->Columns() << QString::fromUtf8(Column);
    item->Values().Add(Expr(QString::fromUtf8(Value)));
    return item;
}

// The pairs become assignments in the order given. An empty Set leaves the update list empty, for
// callers that add items of their own.
std::unique_ptr<TUpdateStmt> Update(const char *Table, std::initializer_list<std::pair<const char *, const char *>> Set,
                                    const char *Where = nullptr)
{
    auto statement = std::make_unique<TUpdateStmt>();
    statement->SetQualifiedTableName(Target(Table));
    for (const auto &[column, value] : Set)
        statement->UpdateList().Add(Assign(column, value));
    if (Where)
        statement->SetWhereExpression(Expr(QString::fromUtf8(Where)));
    return statement;
}

// Limit and Offset are the words to write, not the amounts, so "LIMIT", "limit" or "," can be
// passed as they should appear; the amounts come as expressions. It is a template because deletes
// and updates take the same setters but lay the result out differently. Without OffsetExpr no
// offset expression is set.
template <class Stmt>
void SetLimit(Stmt &Statement, const char *Limit, const char *LimitExpr, const char *Offset = "",
              const char *OffsetExpr = nullptr)
{
    Statement.SetLimit(QString::fromUtf8(Limit));
    Statement.SetLimitExpr(Expr(QString::fromUtf8(LimitExpr)));
    Statement.SetOffset(QString::fromUtf8(Offset));
    if (OffsetExpr)
        Statement.SetOffsetExpr(Expr(QString::fromUtf8(OffsetExpr)));
}

// VALUES (..), (..): each row's values as SQL.
std::unique_ptr<TSelectStmt> Values(std::initializer_list<std::initializer_list<const char *>> Rows)
{
    auto core = std::make_unique<TSelectCore>();
    for (const auto &row : Rows) {
        // One expression list per row, so {{"1"}, {"2"}} becomes VALUES (1), (2) and not VALUES
        // (1, 2).
        auto *values = core->Values().AddNew();
        for (const char *value : row)
            values->Add(Expr(QString::fromUtf8(value)));
    }
    return Select(std::move(core));
}

// Takes over Rows, which may be null when the caller goes on to ask for DEFAULT VALUES. An empty
// Columns leaves out the column list.
std::unique_ptr<TInsertStmt> Insert(const char *Table, const QStringList &Columns, std::unique_ptr<TSQLStmt> Rows)
{
    auto statement = std::make_unique<TInsertStmt>();
    statement->SetTableName(QString::fromUtf8(Table));
    statement->Columns() = Columns;
    statement->SetSelectStmt(std::move(Rows));
    return statement;
}

// RETURNING: "*" or expressions, each optionally followed by " AS alias" or " alias".
std::unique_ptr<TReturningClause> Returning(std::initializer_list<const char *> Terms)
{
    auto clause = std::make_unique<TReturningClause>();
    for (const char *text : Terms) {
        auto *term = clause->ReturningTerms().AddNew();
        // Splits at every blank, so a term's expression must not contain one: "upper(item) AS
        // gone" works, "a + b" would be taken for three parts.
        const QStringList parts = QString::fromUtf8(text).split(u' ');
        if (parts[0] == u"*") {
            term->SetAll(true);
            continue;
        }
        term->SetExpr(Expr(parts[0]));
        // Three parts mean that AS was written, as in "b AS c"; two, as in "x y", give an alias
        // without the word. With a single part no alias is set.
        term->SetUseAs(parts.size() == 3);
        if (parts.size() > 1)
            term->SetColumnAlias(parts.last());
    }
    return clause;
}

// The one Collation is applied to each column of the target; the default empty text writes no
// COLLATE.
std::unique_ptr<TIndexColumnList> ConflictTarget(std::initializer_list<const char *> Columns,
                                                 const char *Collation = "")
{
    auto target = std::make_unique<TIndexColumnList>();
    for (const char *column : Columns)
        target->AddNew(nullptr, QString::fromUtf8(column), QString::fromUtf8(Collation));
    return target;
}

// A null Target stands for ON CONFLICT without columns. An empty list is written the same way,
// which the last upsert case relies on.
std::unique_ptr<TUpsertClause> DoNothing(std::unique_ptr<TIndexColumnList> Target)
{
    auto upsert = std::make_unique<TUpsertClause>();
    upsert->SetIndexedColumns(std::move(Target));
    upsert->SetNothing(true);
    return upsert;
}

// The clause takes over a whole assignment list, so one is built here first, whereas an update
// statement already has a list to add to. A null Target is allowed here too.
std::unique_ptr<TUpsertClause> DoUpdate(std::unique_ptr<TIndexColumnList> Target,
                                        std::initializer_list<std::pair<const char *, const char *>> Set)
{
    auto upsert = std::make_unique<TUpsertClause>();
    upsert->SetIndexedColumns(std::move(Target));
    auto assignments = std::make_unique<TUpdateItemList>();
    for (const auto &[column, value] : Set)
        assignments->Add(Assign(column, value));
    upsert->SetUpdateList(std::move(assignments));
    return upsert;
}

// ---------------------------------------------------------------------------------------
// Texts in every style; SQLite prepares each.

const TGoldenCase DeleteCases[] = {
    {"WhereFourLines", [] { return Delete("t", "a = 1"); }, "DELETE FROM\n  [t]\nWHERE\n  [a] = 1", nullptr,
     "DELETE FROM\n    [t]\nWHERE\n    [a] = 1"},
    {"LongWhereWrapsWithTwoBlanks", [] { return Delete("t", LongCondition.toUtf8().constData()); },
     "DELETE FROM\n  [t]\nWHERE\n  [col_one] = 1\n  AND [col_two] = 2\n  OR [col_three] = 3\n  AND [col_four] = 4", nullptr,
     "DELETE FROM\n    [t]\nWHERE\n    [col_one] = 1\n  AND [col_two] = 2\n  OR [col_three] = 3\n  AND [col_four] = 4"},
    {"OrderByLimitOffsetOnOneLine",
     [] {
         auto statement = Delete("t");
         statement->OrderingTerms().Add(Term(QStringLiteral("a")));
         // The limit words are written as passed in, so the lower-case texts change ORDER BY to
         // order by but keep LIMIT 10 OFFSET 5.
         SetLimit(*statement, "LIMIT", "10", "OFFSET", "5");
         return statement;
     },
     "DELETE FROM\n  [t]\nORDER BY [a]\nLIMIT 10 OFFSET 5", "delete from\n  [t]\norder by [a]\nLIMIT 10 OFFSET 5",
     "DELETE FROM\n    [t]\nORDER BY [a]\nLIMIT 10 OFFSET 5", "delete from\n    [t]\norder by [a]\nLIMIT 10 OFFSET 5"},
    {"LimitWordsAsWrittenAndTheCommaForm",
     [] {
         auto statement = Delete("t");
         // With a comma SQLite reads the first number as the offset: LIMIT 10 , 5 skips ten rows
         // and takes five. The writer just puts the parts in the order they were set.
         SetLimit(*statement, "limit", "10", ",", "5");
         return statement;
     },
     "DELETE FROM\n  [t]\nlimit 10 , 5", nullptr, "DELETE FROM\n    [t]\nlimit 10 , 5"},
    {"ReturningBeforeOrderByAndLimit",
     [] {
         auto statement = Delete("t", "a > 1");
         statement->SetReturningClause(Returning({"*"}));
         statement->OrderingTerms().Add(Term(QStringLiteral("a")));
         // A second ordering term moves the terms to lines of their own; a single one, as in the
         // cases above, stays on the line of ORDER BY.
         statement->OrderingTerms().Add(Term(QStringLiteral("b"), QStringLiteral("DESC")));
         SetLimit(*statement, "LIMIT", "1");
         return statement;
     },
     "DELETE FROM\n  [t]\nWHERE\n  [a] > 1\nRETURNING *\nORDER BY\n  [a], \n  [b] DESC\nLIMIT 1",
     "delete from\n  [t]\nwhere\n  [a] > 1\nreturning *\norder by\n  [a], \n  [b] DESC\nLIMIT 1",
     "DELETE FROM\n    [t]\nWHERE\n    [a] > 1\nRETURNING *\nORDER BY\n    [a], \n    [b] DESC\nLIMIT 1",
     "delete from\n    [t]\nwhere\n    [a] > 1\nreturning *\norder by\n    [a], \n    [b] DESC\nLIMIT 1"},
    {"QualifiedAliasedNotIndexedEndsWithABlank",
     [] {
         auto statement = Delete("t");
         auto target = Target("t");
         target->SetDatabaseName(QStringLiteral("main"));
         target->SetAlias(QStringLiteral("x"));
         // NOT INDEXED is followed by a blank that ends the text. It belongs to the expected
         // strings, so trimming them would break the case.
         target->SetNotIndexed(true);
         statement->SetQualifiedTableName(std::move(target));
         return statement;
     },
     "DELETE FROM\n  [main].[t] AS [x] NOT INDEXED ", nullptr, "DELETE FROM\n    [main].[t] AS [x] NOT INDEXED "},
    {"IndexedByAsWritten",
     [] {
         auto statement = Delete("t", "a = 1");
         // The index name is written without brackets, unlike the table and column names. SQLite
         // refuses to prepare INDEXED BY with an index that does not exist, so i has to be one on
         // t.
         statement->QualifiedTableName()->SetIndexedBy(QStringLiteral("i"));
         return statement;
     },
     "DELETE FROM\n  [t] INDEXED BY i\nWHERE\n  [a] = 1", nullptr, "DELETE FROM\n    [t] INDEXED BY i\nWHERE\n    [a] = 1"},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesDeleteGoldenTest, DeleteCases);

const TGoldenCase UpdateCases[] = {
    {"EachAssignmentOnItsLine", [] { return Update("t", {{"a", "1"}, {"b", "2"}}); },
     "UPDATE\n  [t]\nSET\n  [a] = 1, \n  [b] = 2", nullptr, "UPDATE\n    [t]\nSET\n    [a] = 1, \n    [b] = 2"},
    {"ColumnListAssignment",
     [] {
         auto statement = Update("t", {});
         auto item = std::make_unique<TUpdateItem>();
         // The flag puts the columns in parentheses. They share one value, the row value (1, 2),
         // which is a single expression and not two entries in Values.
         item->SetUseColumnList(true);
         item->Columns() << QStringLiteral("a") << QStringLiteral("b");
         item->Values().Add(Expr(QStringLiteral("(1, 2)")));
         statement->UpdateList().Add(std::move(item));
         return statement;
     },
     "UPDATE\n  [t]\nSET\n  ([a], [b]) = (1, 2)", nullptr, "UPDATE\n    [t]\nSET\n    ([a], [b]) = (1, 2)"},
    {"OrReplaceFromWhereReturning",
     [] {
         auto statement = Update("t", {{"a", "t2.b"}}, "t2.a = t.a");
         // The kind holds the opening words in full, UPDATE included, not just the conflict part.
         statement->SetUpdateKind(QStringLiteral("UPDATE OR REPLACE"));
         statement->SetJoinSource(From(Table(QStringLiteral("t2"))));
         // Covers the three forms a term can take: no alias, an alias with AS and one without.
         // Terms after the first start at the margin, with no indent at either tab width.
         statement->SetReturningClause(Returning({"a", "b AS c", "x y"}));
         return statement;
     },
     "UPDATE OR REPLACE\n  [t]\nSET\n  [a] = [t2].[b]\nFROM\n  [t2]\nWHERE\n  [t2].[a] = [t].[a]\nRETURNING [a], \n[b] AS "
     "[c], \n[x] [y]",
     nullptr,
     "UPDATE OR REPLACE\n    [t]\nSET\n    [a] = [t2].[b]\nFROM\n    [t2]\nWHERE\n    [t2].[a] = [t].[a]\nRETURNING [a], "
     "\n[b] AS [c], \n[x] [y]"},
    {"LimitAndOffsetOnTwoLines",
     [] {
         auto statement = Update("t", {{"a", "1"}});
         statement->OrderingTerms().Add(Term(QStringLiteral("a")));
         // The same call as in the delete case, but an update gives OFFSET a line of its own.
         SetLimit(*statement, "LIMIT", "10", "OFFSET", "5");
         return statement;
     },
     "UPDATE\n  [t]\nSET\n  [a] = 1\nORDER BY [a]\nLIMIT 10\nOFFSET 5",
     "update\n  [t]\nset\n  [a] = 1\norder by [a]\nLIMIT 10\nOFFSET 5",
     "UPDATE\n    [t]\nSET\n    [a] = 1\nORDER BY [a]\nLIMIT 10\nOFFSET 5",
     "update\n    [t]\nset\n    [a] = 1\norder by [a]\nLIMIT 10\nOFFSET 5"},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesUpdateGoldenTest, UpdateCases);

// A single column stays inside its parentheses on one line, while several get a line each. Further
// VALUES rows start after seven blanks at both tab widths, so that padding does not grow with the
// indent.
const TGoldenCase InsertCases[] = {
    {"DefaultValues",
     [] {
         // There is no row source here; the flag set next makes the statement write DEFAULT VALUES
         // in its place.
         auto statement = Insert("t", {}, nullptr);
         statement->SetDefaultValues(true);
         return statement;
     },
     "INSERT INTO [t]\n  DEFAULT VALUES", nullptr, "INSERT INTO [t]\n    DEFAULT VALUES"},
    {"OrReplaceWithoutColumns",
     [] {
         auto statement = Insert("t2", {}, Values({{"1", "2", "3"}}));
         // Given in lower case but expected in upper: the insert kind follows the keyword case of
         // the style, unlike the words of a LIMIT.
         statement->SetInsertKind(QStringLiteral("insert or replace"));
         return statement;
     },
     "INSERT OR REPLACE INTO [t2]\n  VALUES (1, 2, 3)", nullptr, "INSERT OR REPLACE INTO [t2]\n    VALUES (1, 2, 3)"},
    {"OneColumnDirectlyInParentheses", [] { return Insert("t", {QStringLiteral("a")}, Values({{"1"}, {"2"}})); },
     "INSERT INTO [t]\n  ([a])\n  VALUES (1), \n       (2)", nullptr, "INSERT INTO [t]\n    ([a])\n    VALUES (1), \n       (2)"},
    {"SeveralColumnsEachOnALine",
     [] { return Insert("t", {QStringLiteral("a"), QStringLiteral("b")}, Values({{"1", "2"}})); },
     "INSERT INTO [t]\n  (\n  [a], \n  [b])\n  VALUES (1, 2)", nullptr,
     "INSERT INTO [t]\n    (\n    [a], \n    [b])\n    VALUES (1, 2)"},
    {"SchemaAliasAndReturning",
     [] {
         auto statement = Insert("t2", {}, Values({{"1", "2", "3"}}));
         statement->SetDatabaseName(QStringLiteral("main"));
         statement->SetAlias(QStringLiteral("n"));
         statement->SetReturningClause(Returning({"a", "b AS c"}));
         return statement;
     },
     "INSERT INTO [main].[t2] AS [n]\n  VALUES (1, 2, 3)\nRETURNING [a], \n[b] AS [c]", nullptr,
     "INSERT INTO [main].[t2] AS [n]\n    VALUES (1, 2, 3)\nRETURNING [a], \n[b] AS [c]"},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesInsertGoldenTest, InsertCases);

// An ON CONFLICT target must match a unique index, which the shared fixture does not
// have: these texts are prepared on a fixture of their own.
TTestDatabase &UpsertDatabase()
{
    // Index ua has the collation that the first case names in its target. Index uab is partial, so
    // a target (a, b) matches it only together with WHERE b > 0. The static object is created on
    // the first call and then shared by all the upsert tests.
    static TTestDatabase database(QStringLiteral("CREATE TABLE u(a TEXT, b, c, x);"
                                                 "CREATE UNIQUE INDEX ua ON u(a COLLATE NOCASE);"
                                                 "CREATE UNIQUE INDEX uab ON u(a, b) WHERE b > 0;"));
    return database;
}

// These cases carry TCheck::None because table u exists in UpsertDatabase alone; the test below
// prepares their texts there instead.
const TGoldenCase UpsertCases[] = {
    {"TargetWithCollationDoNothing",
     [] {
         auto statement = Insert("u", {QStringLiteral("a")}, Values({{"1"}}));
         statement->UpsertClauses().Add(DoNothing(ConflictTarget({"a"}, "nocase")));
         return statement;
     },
     "INSERT INTO [u]\n  ([a])\n  VALUES (1)\nON CONFLICT\n  ([a] COLLATE [nocase])\nDO NOTHING", nullptr,
     "INSERT INTO [u]\n    ([a])\n    VALUES (1)\nON CONFLICT\n    ([a] COLLATE [nocase])\nDO NOTHING", nullptr,
     TCheck::None},
    {"NoTargetDoUpdateExcluded",
     [] {
         auto statement = Insert("u", {QStringLiteral("a")}, Values({{"1"}}));
         // Here excluded means the row that the insert tried to add. SQLite accepts DO UPDATE
         // without a target only in the last ON CONFLICT clause.
         statement->UpsertClauses().Add(DoUpdate(nullptr, {{"x", "excluded.x"}}));
         return statement;
     },
     "INSERT INTO [u]\n  ([a])\n  VALUES (1)\nON CONFLICT\nDO\nUPDATE SET\n  [x] = [excluded].[x]", nullptr,
     "INSERT INTO [u]\n    ([a])\n    VALUES (1)\nON CONFLICT\nDO\nUPDATE SET\n    [x] = [excluded].[x]", nullptr,
     TCheck::None},
    {"TargetWhereAndUpdateWhereThenASecondClause",
     [] {
         auto statement = Insert("u", {QStringLiteral("a")}, Values({{"1"}}));
         auto upsert = DoUpdate(ConflictTarget({"a", "b"}), {{"x", "1"}, {"c", "2"}});
         // Part of the conflict target: it has to agree with the condition of the partial index
         // uab, or SQLite finds no matching constraint. The condition set next is a different one
         // and decides whether a conflicting row gets updated.
         upsert->SetConflictWhereExpr(Expr(QStringLiteral("b > 0")));
         upsert->SetUpdateWhereExpr(Expr(QStringLiteral("x IS NULL")));
         statement->UpsertClauses().Add(std::move(upsert));
         // A clause without a target must stay the last one, so adding another after it would make
         // the text invalid for SQLite.
         statement->UpsertClauses().Add(DoNothing(std::make_unique<TIndexColumnList>()));
         return statement;
     },
     "INSERT INTO [u]\n  ([a])\n  VALUES (1)\nON CONFLICT\n  ([a], \n  [b])\nWHERE \n  [b] > 0\nDO\nUPDATE SET\n  [x] = 1, "
     "\n  [c] = 2\nWHERE\n  [x] IS NULL\nON CONFLICT\nDO NOTHING",
     nullptr,
     "INSERT INTO [u]\n    ([a])\n    VALUES (1)\nON CONFLICT\n    ([a], \n    [b])\nWHERE \n    [b] > 0\nDO\nUPDATE "
     "SET\n    [x] = 1, \n    [c] = 2\nWHERE\n    [x] IS NULL\nON CONFLICT\nDO NOTHING",
     nullptr, TCheck::None},
};

class SQLClassesUpsertGoldenTest : public testing::TestWithParam<std::tuple<TGoldenCase, TGoldenStyle>>
{};

// Runs once for each pair of case and style. The text is first compared with the expected one,
// then written again and handed to SQLite.
TEST_P(SQLClassesUpsertGoldenTest, WritesItsTextAndSQLiteTakesIt)
{
    const auto &[goldenCase, style] = GetParam();
    CheckGolden(goldenCase, style);
    // Not referred to again, but it has to live until Text() has run: Text() takes no style
    // argument, and the object sets the style for the text prepared below.
    TSQLStyle styleInUse(style.KeywordCase, style.TabWidth);
    // EXPLAIN makes SQLite compile the statement in full, resolving names and conflict targets,
    // without the result ever being able to change rows in the shared database.
    const QString sql = QStringLiteral("EXPLAIN ") + goldenCase.Build()->Text();
    EXPECT_EQ(UpsertDatabase().PrepareError(sql), QString()) << sql.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, SQLClassesUpsertGoldenTest,
                         testing::Combine(testing::ValuesIn(UpsertCases), testing::ValuesIn(GoldenStyles)), GoldenName);

// ---------------------------------------------------------------------------------------
// A plain assignment has exactly one column.

TEST(SQLClassesUpdateItemTest, PlainFormNeedsOneColumnAndAValue)
{
    // Two columns without SetUseColumnList: the plain form has no way to write them, so Text()
    // must throw instead of dropping one.
    auto twoColumns = Assign("a", "1");
    twoColumns->Columns() << QStringLiteral("b");
    EXPECT_THROW(twoColumns->Text(), Jorv::System::Exception);

    // The reverse case has its column but an empty value list, and the error expected is the
    // list's own type.
    TUpdateItem noValue;
    noValue.Columns() << QStringLiteral("a");
    EXPECT_THROW(noValue.Text(), Jorv::System::EListError);
}

// ---------------------------------------------------------------------------------------
// Generated statements run on a fixture: the rows they return, the rows they change.

struct TRunCase
{
    const char *Name;
    // A function and not a finished statement, because GoogleTest copies the cases and a
    // unique_ptr cannot be copied.
    std::function<std::unique_ptr<TSQLStmt>()> Build;
    const char *Returned; // the returned rows, sorted, values joined by "|"
    // As sqlite3_changes counts them: inserted, updated and deleted rows, but not those skipped by
    // DO NOTHING.
    int Changes;
    const char *StockAfter; // item|qty of every row of stock, by item
};

// GoogleTest finds this by argument type and prints the name in its messages in place of the raw
// bytes of the struct.
void PrintTo(const TRunCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

// The primary key on item is what the upsert cases conflict with. Pear has no delivery and kiwi
// has no stock, so a join of the two tables must leave both out. Changing a row here shifts the
// expected results of several cases.
const char *const StockFixture = R"(
CREATE TABLE stock(item TEXT PRIMARY KEY, qty INTEGER NOT NULL, price REAL);
INSERT INTO stock VALUES ('apple', 5, 1.5), ('pear', 2, 2.0), ('plum', 0, 3.0);
CREATE TABLE delivery(item TEXT, n INTEGER);
INSERT INTO delivery VALUES ('apple', 3), ('plum', 4), ('kiwi', 9);
)";

const TRunCase RunCases[] = {
    {"InsertUpsertAddsToTheExistingRow",
     [] {
         auto statement = Insert("stock", {QStringLiteral("item"), QStringLiteral("qty")},
                                 Values({{"'apple'", "3"}, {"'fig'", "7"}}));
         // An unqualified qty is the stored value and excluded.qty the new one: apple has 5 and
         // gets 3, giving 8. Fig has no conflict and goes in with 7, so both rows count as
         // changes.
         statement->UpsertClauses().Add(DoUpdate(ConflictTarget({"item"}), {{"qty", "qty + excluded.qty"}}));
         statement->SetReturningClause(Returning({"item", "qty"}));
         return statement;
     },
     "apple|8; fig|7", 2, "apple|8; fig|7; pear|2; plum|0"},
    {"InsertDoNothingReturnsOnlyTheNewRow",
     [] {
         auto statement = Insert("stock", {QStringLiteral("item"), QStringLiteral("qty")},
                                 Values({{"'pear'", "1"}, {"'lime'", "1"}}));
         // Pear is already there and is skipped, so it is neither returned nor counted. Lime gets
         // no price, and that NULL shows up as the empty text after the last bar in "lime|1|".
         statement->UpsertClauses().Add(DoNothing(nullptr));
         statement->SetReturningClause(Returning({"*"}));
         return statement;
     },
     "lime|1|", 1, "apple|5; lime|1; pear|2; plum|0"},
    {"UpdateFromAnotherTable",
     [] {
         // Apple becomes 5 + 3 = 8 and plum 0 + 4 = 4. The target table keeps its own name in the
         // condition because only delivery has an alias.
         auto statement = Update("stock", {{"qty", "qty + d.n"}}, "d.item = stock.item");
         statement->SetJoinSource(From(Table(QStringLiteral("delivery"), QStringLiteral("d"), true)));
         statement->SetReturningClause(Returning({"item", "qty AS now"}));
         return statement;
     },
     "apple|8; plum|4", 2, "apple|8; pear|2; plum|4"},
    {"UpdateOrderedAndLimited",
     [] {
         auto statement = Update("stock", {{"qty", "qty + 10"}});
         statement->SetReturningClause(Returning({"item", "qty"}));
         // Descending order makes the limit of 2 pick plum and pear, leaving apple at 5. SQLite
         // takes ORDER BY and LIMIT on an update or delete only when built with
         // SQLITE_ENABLE_UPDATE_DELETE_LIMIT.
         statement->OrderingTerms().Add(Term(QStringLiteral("item"), QStringLiteral("DESC")));
         SetLimit(*statement, "LIMIT", "2");
         return statement;
     },
     "pear|12; plum|10", 2, "apple|5; pear|12; plum|10"},
    {"DeleteWhereReturning",
     [] {
         // Matches pear with 2 and plum with 0; apple with 5 stays.
         auto statement = Delete("stock", "qty < 3");
         statement->SetReturningClause(Returning({"item"}));
         return statement;
     },
     "pear; plum", 2, "apple|5"},
    {"DeleteLimitOffset",
     [] {
         auto statement = Delete("stock");
         statement->SetReturningClause(Returning({"upper(item) AS gone"}));
         statement->OrderingTerms().Add(Term(QStringLiteral("item")));
         // Ordered by item the rows are apple, pear, plum; skipping one and taking one deletes
         // pear, which RETURNING gives in upper case.
         SetLimit(*statement, "LIMIT", "1", "OFFSET", "1");
         return statement;
     },
     "PEAR", 1, "apple|5; plum|0"},
};

// Each row's values, untagged and joined by "|", the rows sorted and joined by "; ".
QString RowsText(std::vector<std::vector<QString>> Rows)
{
    QStringList lines;
    for (const auto &row : Rows) {
        QStringList values;
        for (const QString &value : row)
            values << value.mid(2); // past the storage-class tag
        lines << values.join(u'|');
    }
    // SQLite promises no order for RETURNING rows, not even with ORDER BY in the statement, so
    // both sides are compared sorted. For the stock table this means by item, the first value of
    // each line.
    lines.sort();
    return lines.join(QStringLiteral("; "));
}

class SQLClassesDataChangeRunTest : public testing::TestWithParam<TRunCase>
{};

TEST_P(SQLClassesDataChangeRunTest, ReturnsAndChangesTheExpectedRows)
{
    const TRunCase &c = GetParam();
    // A database per case, so that no case sees rows changed by another.
    TTestDatabase database(QString::fromUtf8(StockFixture));
    const QString sql = c.Build()->Text();
    QString error;
    const auto returned = database.Rows(sql, &error);
    // Stops here if the statement failed, since the comparisons below would then only add noise.
    ASSERT_EQ(error, QString()) << sql.toStdString();
    EXPECT_EQ(RowsText(returned), QString::fromUtf8(c.Returned)) << sql.toStdString();
    // Counts the latest data change on this connection alone, so the three rows inserted by the
    // fixture do not add to it. The SELECT below would not alter the count either.
    EXPECT_EQ(sqlite3_changes(database.Handle()), c.Changes);
    EXPECT_EQ(RowsText(database.Rows(QStringLiteral("SELECT item, qty FROM stock"))), QString::fromUtf8(c.StockAfter));
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(, SQLClassesDataChangeRunTest, testing::ValuesIn(RunCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
