/*
 * Parses CREATE and ALTER statements with TSQLiteHelperParser and checks the result from three
 * sides: the fields of the tree's nodes, the first error of a faulty text, and the text the tree
 * writes back, run in SQLite. Each side has a table of cases and one test body that runs them. In
 * the round trip a script goes to one database directly and to another through the parser and
 * GetText, then the schemas, the outcomes of probe statements and the stored SQL are compared. Two
 * single tests at the end of their sections cover an unclosed argument list and a temporary
 * trigger as SQLite stores it.
 */
#include "QtPrinters.h"

#include "BaseParserTestSupport.h"

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/SQLClassesHelperParser.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesTable.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;
using BaseParserTest::First;
using SQLClassesTest::Describe;
using SQLClassesTest::Exec;
using SQLClassesTest::Lines;
using SQLClassesTest::TTestDatabase;
using SQLClassesTest::Value;

namespace {

// The first statement must be a CREATE TABLE with more than Index columns, counted from 0. The
// checks rely on the test body having asserted a successful parse before they run.
TColumnDef *Column(const TSQLiteBaseParser &Parser, qsizetype Index)
{
    return First<TCreateTableStmt>(Parser)->ColumnDefs()[Index];
}

// --- What the rules fill --------------------------------------------------------------------

struct TNodeCase
{
    // Ends up in the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char *Name;
    QString Text;
    // Returns nothing, as the ASSERT macros inside the checks require. A failed ASSERT leaves only
    // the check, which is enough because nothing follows the call in the test body.
    std::function<void(const TSQLiteBaseParser &)> Check;
};

void PrintTo(const TNodeCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserSchemaNodes : public testing::TestWithParam<TNodeCase>
{};

TEST_P(BaseParserSchemaNodes, FillTheirNodes)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(GetParam().Text);
    // An ASSERT, since the checks go straight to nodes and list entries that a failed parse may
    // not have made.
    ASSERT_TRUE(parser.Successful()) << parser.ErrorMessage().toStdString();
    ASSERT_EQ(parser.SQLList().Count(), 1);
    GetParam().Check(parser);
}

// Keywords and names are expected as the script spells them, such as desc in small letters or a
// name with its quotes. Expressions are different: their text is written anew from the tree, with
// names in brackets, so a * 2 comes back as [a] * 2.
const TNodeCase NodeCases[] = {
    {"ColumnConstraints",
     u"CREATE TABLE t(a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT NOT NULL DEFAULT 'x' COLLATE NOCASE, "
     "c REFERENCES p(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED)"_s,
     [](const TSQLiteBaseParser &p) {
         const TColumnDef *a = Column(p, 0);
         EXPECT_TRUE(a->PrimaryKey());
         EXPECT_TRUE(a->PrimaryKeyAutoincrement());
         EXPECT_EQ(a->TypeName().Names(), QStringList{u"INTEGER"_s});
         const TColumnDef *b = Column(p, 1);
         EXPECT_TRUE(b->NotNull());
         EXPECT_FALSE(b->Null());
         // The value is the literal as SQL text, its quotes included, and not the string it stands
         // for.
         EXPECT_EQ(b->DefaultValue(), QVariant(u"'x'"_s));
         EXPECT_EQ(b->CollateValue(), u"NOCASE"_s);
         const TColumnDef *c = Column(p, 2);
         // A column may go without a type; REFERENCES directly after the name has to start a
         // constraint and not be taken for a type name.
         EXPECT_TRUE(c->TypeName().Names().isEmpty());
         ASSERT_EQ(c->ForeignKeys().Count(), 1);
         const TForeignKeyClause *clause = c->ForeignKeys()[0]->ForeignKeyClause();
         EXPECT_EQ(clause->ParentTable(), u"p"_s);
         EXPECT_EQ(clause->ParentColumns(), QStringList{u"id"_s});
         EXPECT_EQ(clause->OnDeleteAction(), u"CASCADE"_s);
         EXPECT_EQ(clause->Deferrable(), u"DEFERRABLE"_s);
         EXPECT_EQ(clause->Initially(), u"DEFERRED"_s);
     }},
    {"DefaultValues",
     u"CREATE TABLE t(a DEFAULT -1, b DEFAULT TRUE, c DEFAULT (1 + 2), d DEFAULT current_timestamp, "
     "e DEFAULT x'0F', f DEFAULT +1.5, g DEFAULT [w], h DEFAULT first, i DEFAULT FALSE, j)"_s,
     [](const TSQLiteBaseParser &p) {
         // The sign belongs to the value, and the number stays text: the variant holds the string
         // "-1", not an integer.
         EXPECT_EQ(Column(p, 0)->DefaultValue(), QVariant(u"-1"_s));
         // TRUE and FALSE are the exception to defaults kept as text: they become a bool in the
         // variant.
         EXPECT_EQ(Column(p, 1)->DefaultValue(), QVariant(true));
         // The parentheses are part of the value here, while a generated column's expression is
         // kept without them.
         EXPECT_EQ(Column(p, 2)->DefaultValue(), QVariant(u"(1 + 2)"_s));
         // The script has this word in small letters, yet it comes back in capitals, unlike the
         // names and keywords that keep their case.
         EXPECT_EQ(Column(p, 3)->DefaultValue(), QVariant(u"CURRENT_TIMESTAMP"_s));
         EXPECT_EQ(Column(p, 4)->DefaultValue(), QVariant(u"x'0F'"_s));
         EXPECT_EQ(Column(p, 5)->DefaultValue(), QVariant(u"+1.5"_s));
         EXPECT_EQ(Column(p, 6)->DefaultValue(), QVariant(u"[w]"_s));
         // A word that is no reserved word is a default, as SQLite takes it.
         EXPECT_EQ(Column(p, 7)->DefaultValue(), QVariant(u"first"_s));
         EXPECT_EQ(Column(p, 8)->DefaultValue(), QVariant(false));
         // An invalid variant means that the column has no DEFAULT. The column before it, with
         // DEFAULT FALSE, shows the difference: its variant is valid and holds false.
         EXPECT_FALSE(Column(p, 9)->DefaultValue().isValid());
     }},
    {"GeneratedColumns", u"CREATE TABLE t(a, b GENERATED ALWAYS AS (a * 2) stored, c AS (a * 2))"_s,
     [](const TSQLiteBaseParser &p) {
         // GENERATED ALWAYS may be left out, as column c does, and the expression must come out
         // the same.
         EXPECT_EQ(Column(p, 1)->GeneratedExpr(), u"[a] * 2"_s);
         EXPECT_EQ(Column(p, 1)->GeneratedStorage(), u"stored"_s);
         EXPECT_EQ(Column(p, 2)->GeneratedExpr(), u"[a] * 2"_s);
         // No storage word was written, and the node says so instead of filling in the one SQLite
         // would assume.
         EXPECT_EQ(Column(p, 2)->GeneratedStorage(), u""_s);
     }},
    {"LaterConstraintReplacesChecksAccumulate",
     u"CREATE TABLE t(a CONSTRAINT u1 UNIQUE ON CONFLICT FAIL CONSTRAINT c1 CHECK (a > 0) UNIQUE "
     "CHECK (a < 9) COLLATE x COLLATE y)"_s,
     [](const TSQLiteBaseParser &p) {
         const TColumnDef *a = Column(p, 0);
         // The second UNIQUE replaces the first as a whole. It has neither name nor conflict
         // clause, so u1 and FAIL must be gone and not linger from the earlier one.
         EXPECT_EQ(a->UniqueConstraintName(), u""_s);
         EXPECT_EQ(a->UniqueConflictClause(), u""_s);
         // CHECK constraints add up, while for COLLATE the later one wins. The name c1 has to stay
         // with the first of the two.
         ASSERT_EQ(a->CheckConstraints().Count(), 2);
         EXPECT_EQ(a->CheckConstraints()[0]->ConstraintName(), u"c1"_s);
         EXPECT_EQ(a->CollateValue(), u"y"_s);
     }},
    {"PrimaryKeyColumnParts", u"CREATE TABLE t(a CONSTRAINT k PRIMARY KEY desc ON CONFLICT replace, b NULL)"_s,
     [](const TSQLiteBaseParser &p) {
         const TColumnDef *a = Column(p, 0);
         EXPECT_EQ(a->PrimaryKeyConstraintName(), u"k"_s);
         EXPECT_EQ(a->PrimaryKeyOrderDir(), u"desc"_s);
         EXPECT_EQ(a->PrimaryKeyConflictClause(), u"replace"_s);
         EXPECT_FALSE(a->PrimaryKeyAutoincrement());
         // NULL written out sets a flag of its own. It is not just the absence of NOT NULL, which
         // would leave both flags false.
         EXPECT_TRUE(Column(p, 1)->Null());
         EXPECT_FALSE(Column(p, 1)->NotNull());
     }},
    {"TypeWithSizes", u"CREATE TABLE t(a UNSIGNED BIG INT, b DECIMAL(10, -2) NOT NULL)"_s,
     [](const TSQLiteBaseParser &p) {
         // A type name may be several words, kept as a list in the order written. The sizes are
         // strings, so the sign in -2 survives.
         EXPECT_EQ(Column(p, 0)->TypeName().Names(), (QStringList{u"UNSIGNED"_s, u"BIG"_s, u"INT"_s}));
         EXPECT_EQ(Column(p, 1)->TypeName().Size(), u"10"_s);
         EXPECT_EQ(Column(p, 1)->TypeName().Scale(), u"-2"_s);
     }},
    {"TablePrimaryKey", u"CREATE TABLE t(a, b, CONSTRAINT pk PRIMARY KEY (a DESC, b) ON CONFLICT REPLACE)"_s,
     [](const TSQLiteBaseParser &p) {
         auto *table = First<TCreateTableStmt>(p);
         EXPECT_EQ(table->PrimaryKeyConstraintName(), u"pk"_s);
         ASSERT_EQ(table->PrimaryKeyColumns().Count(), 2);
         EXPECT_EQ(table->PrimaryKeyColumns()[0]->ColumnName(), u"a"_s);
         EXPECT_EQ(table->PrimaryKeyColumns()[0]->OrderDir(), u"DESC"_s);
         EXPECT_EQ(table->PrimaryKeyConflictClause(), u"REPLACE"_s);
         // AUTOINCREMENT sits inside the parentheses of a table key; the next case has it there
         // and expects true.
         EXPECT_FALSE(table->PrimaryKeyAutoincrement());
     }},
    {"TablePrimaryKeyAutoincrement", u"CREATE TABLE t(id INTEGER, PRIMARY KEY (id AUTOINCREMENT))"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_TRUE(First<TCreateTableStmt>(p)->PrimaryKeyAutoincrement()); }},
    {"TableConstraintsWithoutCommasThenAColumn",
     u"CREATE TABLE t(a, UNIQUE (a) CHECK (a > 0) ON CONFLICT ABORT CONSTRAINT f FOREIGN KEY (a, b) "
     "REFERENCES p, b)"_s,
     [](const TSQLiteBaseParser &p) {
         auto *table = First<TCreateTableStmt>(p);
         // The list of constraints is followed by one more column, b. It must count as a column
         // although UNIQUE, CHECK and FOREIGN KEY came before it.
         EXPECT_EQ(table->ColumnDefs().Count(), 2);
         EXPECT_EQ(table->UniqueConstraints().Count(), 1);
         ASSERT_EQ(table->CheckConstraints().Count(), 1);
         // ON CONFLICT after the CHECK belongs to that check and not to the UNIQUE in front of it,
         // which no comma separates.
         EXPECT_EQ(table->CheckConstraints()[0]->ConflictClause(), u"ABORT"_s);
         ASSERT_EQ(table->ForeignKeys().Count(), 1);
         EXPECT_EQ(table->ForeignKeys()[0]->ConstraintName(), u"f"_s);
         EXPECT_EQ(table->ForeignKeys()[0]->Columns(), (QStringList{u"a"_s, u"b"_s}));
         // REFERENCES p without a column list leaves the parent columns empty; the tree does not
         // look up the parent's key.
         EXPECT_TRUE(table->ForeignKeys()[0]->ForeignKeyClause()->ParentColumns().isEmpty());
     }},
    {"ForeignKeyRules",
     u"CREATE TABLE t(a REFERENCES p ON UPDATE SET NULL ON DELETE SET DEFAULT MATCH simple ON DELETE "
     "NO ACTION NOT DEFERRABLE INITIALLY IMMEDIATE NOT NULL)"_s,
     [](const TSQLiteBaseParser &p) {
         const TForeignKeyClause *clause = Column(p, 0)->ForeignKeys()[0]->ForeignKeyClause();
         // An action of two words comes back as one string with a blank between them.
         EXPECT_EQ(clause->OnUpdateAction(), u"SET NULL"_s);
         // ON DELETE is given twice, first SET DEFAULT and then NO ACTION. The later rule wins.
         EXPECT_EQ(clause->OnDeleteAction(), u"NO ACTION"_s);
         EXPECT_EQ(clause->MatchIdentifier(), u"simple"_s);
         EXPECT_EQ(clause->Deferrable(), u"NOT DEFERRABLE"_s);
         EXPECT_EQ(clause->Initially(), u"IMMEDIATE"_s);
         // NOT starts both NOT DEFERRABLE and NOT NULL. The word behind it decides whether it goes
         // on with the foreign key or begins a new constraint of the column.
         EXPECT_TRUE(Column(p, 0)->NotNull());
     }},
    // SQLite reads ON INSERT and ignores it; so does the grammar.
    {"ForeignKeyOnInsert", u"CREATE TABLE t(a REFERENCES p ON INSERT RESTRICT ON DELETE CASCADE NOT NULL)"_s,
     [](const TSQLiteBaseParser &p) {
         const TForeignKeyClause *clause = Column(p, 0)->ForeignKeys()[0]->ForeignKeyClause();
         EXPECT_EQ(clause->OnDeleteAction(), u"CASCADE"_s);
         // RESTRICT was meant for ON INSERT and must not turn up under another event.
         EXPECT_EQ(clause->OnUpdateAction(), u""_s);
         EXPECT_TRUE(Column(p, 0)->NotNull());
     }},
    {"DeferrableClauseAfterOtherConstraints",
     u"CREATE TABLE t(a REFERENCES p NOT NULL DEFERRABLE INITIALLY DEFERRED, b INT NOT DEFERRABLE)"_s,
     [](const TSQLiteBaseParser &p) {
         const TForeignKeyClause *clause = Column(p, 0)->ForeignKeys()[0]->ForeignKeyClause();
         // NOT NULL stands between the REFERENCES clause and DEFERRABLE, and the deferrable part
         // still has to reach the clause before it.
         EXPECT_EQ(clause->Deferrable(), u"DEFERRABLE"_s);
         EXPECT_EQ(clause->Initially(), u"DEFERRED"_s);
         EXPECT_TRUE(Column(p, 0)->NotNull());
         // NOT DEFERRABLE without a foreign key in front is accepted and creates none.
         EXPECT_TRUE(Column(p, 1)->ForeignKeys().IsEmpty());
     }},
    {"TableOptions", u"CREATE TEMP TABLE IF NOT EXISTS s.t(a) WITHOUT ROWID, STRICT"_s,
     [](const TSQLiteBaseParser &p) {
         auto *table = First<TCreateTableStmt>(p);
         EXPECT_TRUE(table->WithoutRowid());
         EXPECT_TRUE(table->Strict());
         // TEMP and TEMPORARY are separate flags, and only the one for the word in the script is
         // set. The view and trigger cases below check the same.
         EXPECT_TRUE(table->Temp());
         EXPECT_FALSE(table->Temporary());
         EXPECT_TRUE(table->IfNotExists());
         EXPECT_EQ(table->DatabaseName(), u"s"_s);
         EXPECT_EQ(table->TableName(), u"t"_s);
     }},
    {"QuotedNamesKeepTheirQuotes", u"CREATE TABLE \"my t\"([a b] \"my type\", 'c', `d`)"_s,
     [](const TSQLiteBaseParser &p) {
         // Whatever the quoting, the name keeps it: double quotes, brackets, back quotes and even
         // the single quotes of 'c'. Comparing such names with bare ones takes unquoting first.
         EXPECT_EQ(First<TCreateTableStmt>(p)->TableName(), u"\"my t\""_s);
         EXPECT_EQ(Column(p, 0)->ColumnName(), u"[a b]"_s);
         EXPECT_EQ(Column(p, 0)->TypeName().Names(), QStringList{u"\"my type\""_s});
         EXPECT_EQ(Column(p, 1)->ColumnName(), u"'c'"_s);
         EXPECT_EQ(Column(p, 2)->ColumnName(), u"`d`"_s);
     }},
    {"TableAsSelect", u"CREATE TABLE t AS SELECT 1"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_NE(First<TCreateTableStmt>(p)->AsSelectStmt(), nullptr); }},
    {"Index", u"CREATE UNIQUE INDEX IF NOT EXISTS s.i ON t(lower(a) COLLATE NOCASE, b DESC) WHERE b > 0"_s,
     [](const TSQLiteBaseParser &p) {
         auto *index = First<TCreateIndexStmt>(p);
         EXPECT_TRUE(index->Unique());
         EXPECT_TRUE(index->IfNotExists());
         EXPECT_EQ(index->DatabaseName(), u"s"_s);
         EXPECT_EQ(index->IndexName(), u"i"_s);
         EXPECT_EQ(index->TableName(), u"t"_s);
         ASSERT_EQ(index->Columns().Count(), 2);
         // A COLLATE behind an expression becomes part of the expression, so the text ends with it
         // and the column's own Collation stays empty.
         EXPECT_TRUE(index->Columns()[0]->ExprText().endsWith(u"COLLATE [NOCASE]"_s));
         EXPECT_EQ(index->Columns()[0]->Collation(), u""_s);
         EXPECT_EQ(index->Columns()[1]->ColumnName(), u"b"_s);
         EXPECT_EQ(index->Columns()[1]->OrderDir(), u"DESC"_s);
         // Only the condition, without the word WHERE, in the tree's own spelling.
         EXPECT_EQ(index->Where()->GetText(), u"[b] > 0"_s);
     }},
    {"TempView", u"CREATE TEMP VIEW IF NOT EXISTS v(x, y) AS SELECT 1, 2"_s,
     [](const TSQLiteBaseParser &p) {
         auto *view = First<TCreateViewStmt>(p);
         EXPECT_TRUE(view->Temp());
         EXPECT_FALSE(view->Temporary());
         EXPECT_EQ(view->Columns(), (QStringList{u"x"_s, u"y"_s}));
         EXPECT_NE(view->SelectStmt(), nullptr);
     }},
    {"TemporaryTriggerWithEmptyBody", u"CREATE TEMPORARY TRIGGER IF NOT EXISTS tr AFTER INSERT ON t BEGIN END"_s,
     [](const TSQLiteBaseParser &p) {
         auto *trigger = First<TCreateTriggerStmt>(p);
         EXPECT_TRUE(trigger->Temporary());
         EXPECT_FALSE(trigger->Temp());
         EXPECT_TRUE(trigger->IfNotExists());
         EXPECT_EQ(trigger->WhenClause(), u"AFTER"_s);
         EXPECT_EQ(trigger->DatabaseEvent(), u"INSERT"_s);
         // BEGIN directly followed by END is fine for the parser and gives an empty list.
         EXPECT_TRUE(trigger->Statements().IsEmpty());
     }},
    {"TriggerUpdateOfColumns",
     u"CREATE TRIGGER s.tr before update of a, b ON t for each row WHEN new.a > 0 BEGIN SELECT 1; END"_s,
     [](const TSQLiteBaseParser &p) {
         auto *trigger = First<TCreateTriggerStmt>(p);
         EXPECT_EQ(trigger->DatabaseName(), u"s"_s);
         EXPECT_EQ(trigger->TriggerName(), u"tr"_s);
         EXPECT_EQ(trigger->WhenClause(), u"before"_s);
         // The event keeps the word OF and its case; the columns behind it are in a list of their
         // own.
         EXPECT_EQ(trigger->DatabaseEvent(), u"update of"_s);
         EXPECT_EQ(trigger->Columns(), (QStringList{u"a"_s, u"b"_s}));
         EXPECT_EQ(trigger->TriggerAction(), u"for each row"_s);
         // Both parts of new.a are put in brackets, one by one.
         EXPECT_EQ(trigger->WhenExpression()->GetText(), u"[new].[a] > 0"_s);
         EXPECT_EQ(trigger->Statements().Count(), 1);
     }},
    {"TriggerInsteadOf", u"CREATE TRIGGER tr INSTEAD OF DELETE ON v BEGIN DELETE FROM t; SELECT 1; END"_s,
     [](const TSQLiteBaseParser &p) {
         auto *trigger = First<TCreateTriggerStmt>(p);
         EXPECT_EQ(trigger->WhenClause(), u"INSTEAD OF"_s);
         EXPECT_EQ(trigger->DatabaseEvent(), u"DELETE"_s);
         EXPECT_EQ(trigger->Statements().Count(), 2);
     }},
    {"TriggerWithoutTimeOrEventForEachStatement", u"CREATE TRIGGER tr ON t FOR EACH STATEMENT BEGIN END"_s,
     [](const TSQLiteBaseParser &p) {
         auto *trigger = First<TCreateTriggerStmt>(p);
         // A trigger may leave out its time and its event. The fields are then empty, with no
         // default put in their place.
         EXPECT_EQ(trigger->WhenClause(), u""_s);
         EXPECT_EQ(trigger->DatabaseEvent(), u""_s);
         EXPECT_EQ(trigger->TriggerAction(), u"FOR EACH STATEMENT"_s);
     }},
    // How SQLite stores a temporary trigger on a main table.
    {"TriggerOnQualifiedTable", u"CREATE TRIGGER tr AFTER INSERT ON main.t BEGIN END"_s,
     [](const TSQLiteBaseParser &p) {
         auto *trigger = First<TCreateTriggerStmt>(p);
         // Two schemas can appear in a trigger: the one before its own name, missing here, and the
         // one before its table, which is main. They must not be mixed up.
         EXPECT_EQ(trigger->DatabaseName(), u""_s);
         EXPECT_EQ(trigger->TableDatabaseName(), u"main"_s);
         EXPECT_EQ(trigger->TableName(), u"t"_s);
     }},
    {"VirtualTableArguments",
     u"CREATE VIRTUAL TABLE IF NOT EXISTS s.v USING fts5(a, b UNINDEXED, tokenize = 'porter ascii')"_s,
     [](const TSQLiteBaseParser &p) {
         auto *table = First<TCreateVirtualTableStmt>(p);
         EXPECT_TRUE(table->IfNotExists());
         EXPECT_EQ(table->DatabaseName(), u"s"_s);
         EXPECT_EQ(table->TableName(), u"v"_s);
         EXPECT_EQ(table->ModuleName(), u"fts5"_s);
         // Module arguments are not parsed as SQL. They are kept as text and split at the commas,
         // with the blanks around them dropped.
         EXPECT_EQ(table->Arguments(),
                   (QStringList{u"a"_s, u"b UNINDEXED"_s, u"tokenize = 'porter ascii'"_s}));
     }},
    {"VirtualTableEmptyArguments", u"CREATE VIRTUAL TABLE v USING fts5()"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_EQ(First<TCreateVirtualTableStmt>(p)->Arguments(), QStringList{u""_s}); }},
    {"VirtualTableWithoutArguments", u"CREATE VIRTUAL TABLE v USING m"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_TRUE(First<TCreateVirtualTableStmt>(p)->Arguments().isEmpty()); }},
    // Tokens keep the spacing they had: rtree reads "+name" as an auxiliary column.
    {"VirtualTableNestedArguments", u"CREATE VIRTUAL TABLE v USING m(x(1, 2), +name,  tokenize=\"a b\")"_s,
     [](const TSQLiteBaseParser &p) {
         // The comma in x(1, 2) lies inside inner parentheses and doesn't split, so there are
         // three arguments and not four.
         EXPECT_EQ(First<TCreateVirtualTableStmt>(p)->Arguments(),
                   (QStringList{u"x(1, 2)"_s, u"+name"_s, u"tokenize=\"a b\""_s}));
     }},
    {"AlterRenameColumn", u"ALTER TABLE s.t RENAME COLUMN a TO b"_s,
     [](const TSQLiteBaseParser &p) {
         auto *alter = First<TAlterTableStmt>(p);
         EXPECT_EQ(alter->DatabaseName(), u"s"_s);
         EXPECT_EQ(alter->TableName(), u"t"_s);
         // IsRename holds for renaming a column as well as a table. Which one it is shows in the
         // names filled: OldColumnName and NewColumnName here, NewTableName in the next case.
         EXPECT_TRUE(alter->IsRename());
         EXPECT_TRUE(alter->UseColumn());
         EXPECT_EQ(alter->OldColumnName(), u"a"_s);
         EXPECT_EQ(alter->NewColumnName(), u"b"_s);
     }},
    {"AlterRenameTable", u"ALTER TABLE t RENAME TO u"_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_TRUE(First<TAlterTableStmt>(p)->IsRename());
         EXPECT_EQ(First<TAlterTableStmt>(p)->NewTableName(), u"u"_s);
     }},
    {"AlterAddColumn", u"ALTER TABLE t ADD c INT NOT NULL DEFAULT 0"_s,
     [](const TSQLiteBaseParser &p) {
         auto *alter = First<TAlterTableStmt>(p);
         EXPECT_TRUE(alter->IsAddColumn());
         // UseColumn tells whether the optional word COLUMN was written, not whether the statement
         // is about a column.
         EXPECT_FALSE(alter->UseColumn());
         ASSERT_NE(alter->ColumnDef(), nullptr);
         EXPECT_TRUE(alter->ColumnDef()->NotNull());
     }},
    {"AlterAddConstraint", u"ALTER TABLE t ADD CONSTRAINT c CHECK (x > 0) ON CONFLICT FAIL"_s,
     [](const TSQLiteBaseParser &p) {
         auto *alter = First<TAlterTableStmt>(p);
         EXPECT_TRUE(alter->IsAddConstraint());
         EXPECT_FALSE(alter->IsAddColumn());
         // ADD CONSTRAINT makes no column definition, so code that reads ColumnDef has to ask
         // IsAddColumn first.
         EXPECT_EQ(alter->ColumnDef(), nullptr);
         EXPECT_EQ(alter->AddCheckConstraint()->ConstraintName(), u"c"_s);
         EXPECT_EQ(alter->AddCheckConstraint()->ConflictClause(), u"FAIL"_s);
     }},
    {"AlterDropColumn", u"ALTER TABLE t DROP COLUMN c"_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_TRUE(First<TAlterTableStmt>(p)->IsDropColumn());
         EXPECT_TRUE(First<TAlterTableStmt>(p)->UseColumn());
         EXPECT_EQ(First<TAlterTableStmt>(p)->ColumnName(), u"c"_s);
     }},
    {"AlterDropConstraint", u"ALTER TABLE t DROP CONSTRAINT c"_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_TRUE(First<TAlterTableStmt>(p)->IsDropConstraint());
         EXPECT_EQ(First<TAlterTableStmt>(p)->ConstraintName(), u"c"_s);
     }},
    {"AlterSetNotNull", u"ALTER TABLE t ALTER COLUMN c SET NOT NULL ON CONFLICT IGNORE"_s,
     [](const TSQLiteBaseParser &p) {
         auto *alter = First<TAlterTableStmt>(p);
         EXPECT_TRUE(alter->IsSetNotNull());
         EXPECT_TRUE(alter->UseColumn());
         EXPECT_EQ(alter->ColumnName(), u"c"_s);
         EXPECT_EQ(alter->NotNullConflictClause(), u"IGNORE"_s);
     }},
    {"AlterDropNotNull", u"ALTER TABLE t ALTER c DROP NOT NULL"_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_TRUE(First<TAlterTableStmt>(p)->IsDropNotNull());
         // The same rule as for ADD: ALTER c without the word COLUMN leaves the flag false.
         EXPECT_FALSE(First<TAlterTableStmt>(p)->UseColumn());
     }},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserSchemaNodes, testing::ValuesIn(NodeCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// --- Errors -----------------------------------------------------------------------------------

struct TSchemaErrorCase
{
    const char *Name;
    QString Text;
    // The message expected for the first entry of the error list. Later entries are not compared,
    // as one fault may lead to others.
    QString FirstError;
    // How many statements the tree must still hold after the error. One is usual, because a
    // statement that has begun is kept with what was read of it.
    int Statements = 1;
};

void PrintTo(const TSchemaErrorCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserSchemaErrors : public testing::TestWithParam<TSchemaErrorCase>
{};

TEST_P(BaseParserSchemaErrors, ReportTheFirstProblemAndKeepTheStatement)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(GetParam().Text);
    EXPECT_FALSE(parser.Successful());
    // Has to stop the test, since the next check reads the first entry.
    ASSERT_FALSE(parser.ErrorList().isEmpty());
    // Built from the error code alone, with an empty second argument, so the comparison covers the
    // kind of error and the rule it names.
    EXPECT_EQ(TSQLiteBaseParser::ErrorStr(parser.ErrorList()[0].ErrorCode, {}), GetParam().FirstError);
    EXPECT_EQ(parser.SQLList().Count(), GetParam().Statements);
}

// The rule named is the innermost one that failed: ON DELETE SET x reports foreign_key_rule and
// not the column constraint around it. The first two rows expect no statement, because the word
// after CREATE or CREATE TEMP did not settle what is being created. An index takes its table
// without a schema, so in s.t the parser wants "(" right after s.
const TSchemaErrorCase SchemaErrorCases[] = {
    {"TempIndex", u"CREATE TEMP INDEX i ON t(a)"_s, u"invalid create_stmt"_s, 0},
    {"CreateOfUnknownKind", u"CREATE SCHEMA s"_s, u"invalid create_stmt"_s, 0},
    {"TableWithoutDefinition", u"CREATE TABLE t"_s, u"invalid create_table_stmt"_s},
    {"ThirdTableOption", u"CREATE TABLE t(a) STRICT, WITHOUT ROWID, x"_s, u"invalid create_table_stmt"_s},
    {"ConstraintNameWithoutConstraint", u"CREATE TABLE t(a INT CONSTRAINT c)"_s, u"invalid column_constraint"_s},
    {"TableConstraintNameAlone", u"CREATE TABLE t(a, CONSTRAINT c)"_s, u"invalid table_constraint"_s},
    {"DefaultOfReservedWord", u"CREATE TABLE t(a DEFAULT select)"_s, u"invalid column_constraint"_s},
    {"ConflictWithoutAction", u"CREATE TABLE t(a UNIQUE ON CONFLICT x)"_s, u"invalid conflict_clause"_s},
    {"RuleForNoEvent", u"CREATE TABLE t(a REFERENCES p ON x CASCADE)"_s, u"invalid foreign_key_rule"_s},
    {"SetWithoutNullOrDefault", u"CREATE TABLE t(a REFERENCES p ON DELETE SET x)"_s, u"invalid foreign_key_rule"_s},
    {"RuleWithoutAction", u"CREATE TABLE t(a REFERENCES p ON DELETE x)"_s, u"invalid foreign_key_rule"_s},
    {"InitiallyWithoutMode", u"CREATE TABLE t(a REFERENCES p DEFERRABLE INITIALLY x)"_s,
     u"invalid deferrable_clause"_s},
    {"UnclosedColumns", u"CREATE TABLE t(a, b"_s, u"\")\" expected"_s},
    {"ForEachNeitherRowNorStatement", u"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH x BEGIN END"_s,
     u"invalid create_trigger_stmt"_s},
    {"BodyStatementWithoutSemicolon", u"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1 END"_s,
     u"\";\" expected"_s},
    {"UnclosedModuleArguments", u"CREATE VIRTUAL TABLE v USING m(a, (b"_s, u"\")\" expected"_s},
    {"AlterOfUnknownKind", u"ALTER TABLE t VACUUM"_s, u"invalid alter_table_stmt"_s},
    {"AlterColumnWithoutChange", u"ALTER TABLE t ALTER COLUMN c x"_s, u"invalid alter_table_stmt"_s},
    {"IndexOnQualifiedTable", u"CREATE INDEX i ON s.t(a)"_s, u"\"(\" expected"_s},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserSchemaErrors, testing::ValuesIn(SchemaErrorCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(BaseParserSchemaTest, UnclosedModuleArgumentsEndAtTheEndOfTheText)
{
    TSQLiteHelperParser parser;
    // The text ends inside the inner parentheses. Collecting the arguments must stop at the end of
    // the text and keep what it has, the unfinished "(b" included.
    parser.SetSQL(u"CREATE VIRTUAL TABLE v USING m(a, (b"_s);
    ASSERT_NE(First<TCreateVirtualTableStmt>(parser), nullptr);
    EXPECT_EQ(First<TCreateVirtualTableStmt>(parser)->Arguments(), (QStringList{u"a"_s, u"(b"_s}));
}

// --- Round trips through SQLite -----------------------------------------------------------------

QStringList StoredSQL(const TTestDatabase &Db)
{
    QStringList texts;
    // SQLite stores NULL as the sql of the indexes it makes for UNIQUE and PRIMARY KEY, so those
    // rows are left out. Temporary objects are listed in a schema table of their own, which the
    // second half reads.
    for (const auto &row : Db.Rows(u"SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL UNION ALL "_s
                                   "SELECT sql FROM sqlite_temp_schema WHERE sql IS NOT NULL"_s))
        texts << Value(row[0]);
    return texts;
}

// What the probes give, run on both databases, then every table's rows.
QStringList Outcomes(const TTestDatabase &Db, const QStringList &Probes)
{
    QStringList lines;
    // The probes run in order on one connection and build on each other: an INSERT sets up what a
    // later SELECT or UPDATE finds, and BEGIN lasts until COMMIT or ROLLBACK.
    for (const QString &probe : Probes) {
        // A probe may fail, and its error then becomes part of the line to compare. Only the part
        // before the first colon is kept: "CHECK constraint failed: c > 0" is cut to "CHECK
        // constraint failed".
        QString error;
        const QStringList rows = Lines(Db.Rows(probe, &error));
        // SQLite names a failed CHECK by its text, which is the tree's own in one of them.
        lines << probe + u" -> "_s + rows.join(u"; "_s) + u' ' + error.section(u':', 0, 0);
    }
    // Leaves out SQLite's internal tables such as sqlite_sequence. Sorting by name gives both
    // databases the same order of lines.
    for (const auto &table : Db.Rows(u"SELECT name FROM sqlite_schema WHERE type = 'table' "_s
                                     "AND name NOT LIKE 'sqlite%' ORDER BY name"_s)) {
        // The name is put in quotes because one of the scripts creates a table with a blank in its
        // name.
        QStringList rows = Lines(Db.Rows(u"SELECT * FROM \"%1\""_s.arg(Value(table[0]))));
        // Without ORDER BY the order of rows is not guaranteed, so they are sorted before they are
        // joined.
        rows.sort();
        lines << Value(table[0]) + u": "_s + rows.join(u"; "_s);
    }
    return lines;
}

struct TRoundTripCase
{
    const char *Name;
    // Has to be valid for SQLite as well as for the parser, since the test runs it as it stands.
    QString Script;
    // May be left out. The test then compares the schemas and the rows of the tables only.
    QStringList Probes = {};
};

void PrintTo(const TRoundTripCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserSchemaRoundTrip : public testing::TestWithParam<TRoundTripCase>
{};

// The script runs in one database and the tree's text of each of its statements in
// another; SQLite must see the same schema in both, and everything it stored must
// parse again.
TEST_P(BaseParserSchemaRoundTrip, SQLiteSeesTheSameSchema)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(GetParam().Script);
    ASSERT_TRUE(parser.Successful()) << parser.ErrorMessage().toStdString();

    const TTestDatabase original(QString{});
    // SQLite has to accept the script itself; otherwise a difference further down would say
    // nothing about the tree.
    ASSERT_EQ(Exec(original, GetParam().Script), QString());
    const TTestDatabase regenerated(QString{});
    // Run one at a time and in the order of the script, as later statements need the tables of
    // earlier ones and ALTER changes them.
    for (const auto &statement : parser.SQLList()) {
        const QString text = statement->GetText();
        ASSERT_EQ(Exec(regenerated, text), QString()) << text.toStdString();
    }
    // Compared before the probes run, since these write to both databases.
    EXPECT_EQ(Describe(regenerated), Describe(original));
    EXPECT_EQ(Outcomes(regenerated, GetParam().Probes), Outcomes(original, GetParam().Probes));

    // SQLite keeps the text of a CREATE largely as it was given. The first database therefore
    // holds the script's spelling and the second the tree's, and the parser must read both.
    for (const TTestDatabase *db : {&original, &regenerated}) {
        for (const QString &stored : StoredSQL(*db)) {
            TSQLiteHelperParser again;
            again.SetSQL(stored);
            ASSERT_TRUE(again.Successful()) << stored.toStdString() << "\n"
                                            << again.ErrorMessage().toStdString();
            ASSERT_EQ(again.SQLList().Count(), 1);
            // Its text is the tree's own: parsed once more it comes out the same.
            const QString written = again.SQLList()[0]->GetText();
            TSQLiteHelperParser twice;
            twice.SetSQL(written);
            ASSERT_TRUE(twice.Successful()) << written.toStdString();
            // Compared with the first text written and not with the stored one, whose spelling may
            // differ: a * 2 in a script is [a] * 2 from the tree on. From then on nothing may
            // change.
            EXPECT_EQ(twice.SQLList()[0]->GetText(), written);
        }
    }
}

// The probes are chosen so that a lost clause changes their outcome. In the first case b = 'b'
// finds the row with 'B' only while COLLATE NOCASE is there, and the NULL for b is skipped without
// an error only because of ON CONFLICT IGNORE. A new clause needs a probe of this kind if the
// schema alone doesn't show it. The scripts with virtual tables need an SQLite that has fts4, fts5
// and rtree.
const TRoundTripCase RoundTripCases[] = {
    {"EveryColumnConstraint",
     u"CREATE TABLE p(id INTEGER PRIMARY KEY, code TEXT UNIQUE);"
     "CREATE TABLE t(a INTEGER CONSTRAINT pk PRIMARY KEY DESC ON CONFLICT ROLLBACK,"
     " b TEXT CONSTRAINT nn NOT NULL ON CONFLICT IGNORE DEFAULT 'x' COLLATE NOCASE,"
     " c INT NULL CONSTRAINT u UNIQUE ON CONFLICT REPLACE CHECK (c > 0) CONSTRAINT ck CHECK (c < 100),"
     " d REFERENCES p(id), e VARCHAR(10) DEFAULT (1 + 2), f DECIMAL(10, 2) DEFAULT -1.5,"
     " g BOOLEAN DEFAULT TRUE, h DEFAULT CURRENT_TIMESTAMP, i BLOB DEFAULT x'00ff', j DEFAULT NULL,"
     " k DEFAULT first, l UNSIGNED BIG INT CONSTRAINT cl COLLATE RTRIM, m DEFAULT +7)"_s,
     {u"INSERT INTO t(a, b, c, d, h) VALUES (1, 'B', 5, NULL, 0)"_s,
      u"INSERT INTO t(a, b, c, h) VALUES (2, NULL, 5, 0)"_s, u"INSERT INTO t(a, b, c, h) VALUES (3, 'y', 0, 0)"_s,
      u"INSERT INTO t(a, b, c, h) VALUES (1, 'z', 6, 0)"_s,
      u"SELECT a, b, c, e, f, g, i, j, k, m FROM t WHERE b = 'b'"_s}},
    {"Autoincrement", u"CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v);"
                      "CREATE TABLE u(id INTEGER, w, PRIMARY KEY(id AUTOINCREMENT))"_s,
     {u"INSERT INTO t(v) VALUES (1)"_s, u"INSERT INTO u(w) VALUES (1)"_s}},
    {"TableConstraints",
     u"CREATE TABLE p(a, b, PRIMARY KEY(a, b));"
     "CREATE TABLE t(x, y, z, w INT, CONSTRAINT pk PRIMARY KEY (x DESC, y) ON CONFLICT REPLACE,"
     " UNIQUE (y COLLATE NOCASE, z) ON CONFLICT IGNORE CHECK (x <> y) ON CONFLICT FAIL"
     " CONSTRAINT fk FOREIGN KEY (y, z) REFERENCES p(a, b) ON DELETE CASCADE, UNIQUE (w))"_s,
     {u"INSERT INTO t VALUES (1, 2, 3, 4)"_s, u"INSERT INTO t VALUES (1, 1, 3, 5)"_s,
      u"INSERT INTO t VALUES (9, 'Y', 3, 6)"_s, u"INSERT INTO t VALUES (1, 2, 8, 7)"_s}},
    {"ForeignKeyRules",
     u"CREATE TABLE p(id PRIMARY KEY, k UNIQUE, UNIQUE (id, k));"
     "CREATE TABLE c(a REFERENCES p(id) ON DELETE SET NULL ON UPDATE SET DEFAULT,"
     " b REFERENCES p ON DELETE RESTRICT ON UPDATE NO ACTION MATCH SIMPLE NOT DEFERRABLE,"
     " c REFERENCES p(k) ON UPDATE CASCADE DEFERRABLE INITIALLY IMMEDIATE,"
     " d REFERENCES p ON INSERT SET NULL NOT NULL DEFAULT 0 DEFERRABLE INITIALLY DEFERRED,"
     " FOREIGN KEY (a, b) REFERENCES p(id, k) DEFERRABLE INITIALLY DEFERRED,"
     " CONSTRAINT named FOREIGN KEY (c) REFERENCES p NOT DEFERRABLE INITIALLY DEFERRED)"_s,
     // Deferred keys fail at COMMIT, the others at once.
     {u"PRAGMA foreign_keys = ON"_s, u"INSERT INTO p VALUES (1, 10)"_s, u"BEGIN"_s,
      u"INSERT INTO c(d) VALUES (99)"_s, u"COMMIT"_s, u"ROLLBACK"_s, u"BEGIN"_s,
      u"INSERT INTO c(a, d) VALUES (99, 1)"_s, u"INSERT INTO c(a, b, d) VALUES (1, 10, 1)"_s,
      u"INSERT INTO c(c, d) VALUES (10, 1)"_s, u"COMMIT"_s, u"UPDATE p SET k = 11"_s,
      u"DELETE FROM p"_s}},
    {"GeneratedColumns",
     u"CREATE TABLE t(a INT, b INT GENERATED ALWAYS AS (a * 2) STORED, c AS (a + b) VIRTUAL,"
     " d TEXT CONSTRAINT g AS (upper(b)), e AS (CASE WHEN a > 1 THEN 'big' ELSE 'small' END))"_s,
     {u"INSERT INTO t(a) VALUES (1), (4)"_s, u"SELECT * FROM t"_s}},
    {"StrictAndWithoutRowid",
     u"CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT, c ANY) STRICT, WITHOUT ROWID;"
     "CREATE TABLE u(k TEXT PRIMARY KEY, v) WITHOUT ROWID; CREATE TABLE s(x INT) STRICT"_s,
     {u"INSERT INTO s VALUES ('abc')"_s, u"INSERT INTO t VALUES (1, 2, 3)"_s}},
    {"NamesAndSchemas",
     u"CREATE TABLE IF NOT EXISTS main.\"my table\"([a b] INT, `c` TEXT, 'd' VARCHAR(+10), key, action,"
     " \"select\" INT, rowid_ INT, [ \"x\" ]);"
     "CREATE TEMP TABLE tt(a); CREATE TEMPORARY TABLE temp.tu(a);"
     "CREATE INDEX IF NOT EXISTS main.[my index] ON \"my table\"(\"select\");"_s},
    {"Indexes",
     u"CREATE TABLE t(a, b, c);"
     "CREATE UNIQUE INDEX i1 ON t(a COLLATE NOCASE DESC, b);"
     "CREATE INDEX i2 ON t(lower(a) COLLATE NOCASE, b + c DESC) WHERE c > 0 AND b IS NOT NULL;"
     "CREATE INDEX i3 ON t(c) WHERE c IN (1, 2);"
     "CREATE INDEX i4 ON t(a ASC, c COLLATE BINARY);"_s,
     {u"INSERT INTO t VALUES ('A', 1, 1)"_s, u"INSERT INTO t VALUES ('a', 1, 2)"_s}},
    {"ConstraintsWithoutCommas",
     u"CREATE TABLE t(a, b, UNIQUE (a) CHECK (a > 0) PRIMARY KEY (b) CONSTRAINT c CHECK (b <> 'x'))"_s,
     {u"INSERT INTO t VALUES (0, 1)"_s, u"INSERT INTO t VALUES (1, 'x')"_s, u"INSERT INTO t VALUES (1, 2)"_s}},
    {"Views",
     u"CREATE TABLE t(a, b);"
     "CREATE VIEW v(x, y) AS SELECT a, b FROM t;"
     "CREATE TEMP VIEW tv AS SELECT a FROM t WHERE b > 0;"
     "CREATE VIEW IF NOT EXISTS w AS WITH c AS (SELECT 1 AS n) SELECT n FROM c;"_s,
     {u"INSERT INTO t VALUES (1, 2)"_s, u"SELECT * FROM v"_s, u"SELECT * FROM tv"_s, u"SELECT * FROM w"_s}},
    {"TableAsSelect", u"CREATE TABLE s(a INT, b TEXT); CREATE TABLE t AS SELECT a, b AS c FROM s"_s},
    {"Triggers",
     u"CREATE TABLE t(a, b); CREATE TABLE log(m); CREATE VIEW v AS SELECT a, b FROM t;"
     "CREATE TRIGGER t1 BEFORE INSERT ON t BEGIN INSERT INTO log VALUES ('before insert ' || new.a); END;"
     "CREATE TRIGGER t2 AFTER UPDATE OF a, b ON t FOR EACH ROW WHEN new.a > 0"
     " BEGIN UPDATE log SET m = m || '!' WHERE m = old.a; DELETE FROM log WHERE m IS NULL; END;"
     "CREATE TRIGGER t3 AFTER DELETE ON t BEGIN SELECT RAISE(IGNORE); END;"
     "CREATE TRIGGER t4 INSTEAD OF INSERT ON v BEGIN INSERT INTO t VALUES (new.a, new.b); END;"
     "CREATE TRIGGER t5 BEFORE UPDATE ON t BEGIN"
     " SELECT CASE WHEN new.a < 0 THEN RAISE(ABORT, 'negative') END; END;"
     "CREATE TEMP TRIGGER t6 AFTER INSERT ON main.t BEGIN INSERT INTO log VALUES ('temp'); END;"
     "CREATE TRIGGER temp.t7 AFTER DELETE ON main.t BEGIN INSERT INTO log VALUES ('deleted'); END;"
     "CREATE TRIGGER IF NOT EXISTS t8 INSERT ON t BEGIN REPLACE INTO log VALUES (new.b); END;"_s,
     {u"INSERT INTO t VALUES (1, 2)"_s, u"INSERT INTO log VALUES (5)"_s, u"UPDATE t SET a = 5"_s,
      u"UPDATE t SET a = -1"_s, u"INSERT INTO v VALUES (7, 8)"_s, u"DELETE FROM t WHERE a = 7"_s}},
    {"VirtualTables",
     u"CREATE VIRTUAL TABLE f USING fts5(a, b UNINDEXED, tokenize = 'porter ascii');"
     "CREATE VIRTUAL TABLE IF NOT EXISTS main.r USING rtree(id, minX, maxX, +name);"
     "CREATE VIRTUAL TABLE f4 USING fts4(x, y, tokenize=porter);"
     "CREATE VIRTUAL TABLE f5 USING fts5(a, prefix = '2 3', columnsize=0, detail = none)"_s,
     {u"INSERT INTO f VALUES ('running fast', 'x')"_s, u"SELECT b FROM f WHERE f MATCH 'run'"_s,
      u"INSERT INTO r VALUES (1, 0, 5, 'box')"_s, u"SELECT name FROM r WHERE minX < 1"_s,
      u"INSERT INTO f4 VALUES ('jumping', 'y')"_s, u"SELECT y FROM f4 WHERE f4 MATCH 'jump'"_s}},
    {"AlterTable",
     u"CREATE TABLE t(a INTEGER, b TEXT, c, g); CREATE TABLE u(x PRIMARY KEY);"
     "ALTER TABLE t RENAME COLUMN a TO a2; ALTER TABLE t RENAME b TO b2;"
     "ALTER TABLE main.t ADD COLUMN d INT DEFAULT 0 NOT NULL; ALTER TABLE t ADD e TEXT COLLATE NOCASE REFERENCES u(x);"
     "ALTER TABLE t DROP COLUMN c; ALTER TABLE t DROP g; ALTER TABLE u RENAME TO u2"_s,
     {u"INSERT INTO t(a2, b2) VALUES (1, 'x')"_s}},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserSchemaRoundTrip, testing::ValuesIn(RoundTripCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// SQLite keeps a temporary trigger on a main table in the temp schema and stores it
// without TEMP, its table qualified; the text written back must make the same trigger.
TEST(BaseParserSchemaTest, TemporaryTriggerOnAMainTableAsSQLiteStoresIt)
{
    // Shared by the three databases of this test, so that the trigger finds the same tables in
    // each of them.
    const QString tables = u"CREATE TABLE t(a); CREATE TABLE log(a);"_s;
    const TTestDatabase source(tables + u"CREATE TEMP TRIGGER trg1 AFTER INSERT ON main.t "
                                        "BEGIN INSERT INTO log VALUES (new.a); END;"_s);
    const auto stored = source.Rows(u"SELECT sql FROM sqlite_temp_master WHERE name = 'trg1'"_s);
    ASSERT_EQ(stored.size(), 1u);
    // The test rests on SQLite keeping the qualified table in the stored text. If it did not, the
    // rest would check another case, so it stops here.
    ASSERT_TRUE(Value(stored[0][0]).contains(u"ON main.t"_s)) << Value(stored[0][0]).toStdString();

    TSQLiteHelperParser parser;
    parser.SetSQL(Value(stored[0][0]));
    ASSERT_TRUE(parser.Successful()) << parser.ErrorMessage().toStdString();
    auto *trigger = First<TCreateTriggerStmt>(parser);
    ASSERT_NE(trigger, nullptr);
    // The stored main belongs to the table and must not be read as the schema of the trigger.
    EXPECT_EQ(trigger->DatabaseName(), u""_s);
    EXPECT_EQ(trigger->TableDatabaseName(), u"main"_s);
    const QString text = trigger->GetText();
    // The schema must be written back with the table, in the brackets the tree puts around names.
    EXPECT_TRUE(text.contains(u"ON [main].[t]"_s)) << text.toStdString();

    const TTestDatabase target(tables);
    ASSERT_EQ(Exec(target, text), QString()) << text.toStdString();
    // Creating the trigger is not enough; it has to fire. The 5 inserted into t must then be found
    // in log.
    ASSERT_EQ(Exec(target, u"INSERT INTO t VALUES (5)"_s), QString());
    EXPECT_EQ(Lines(target.Rows(u"SELECT a FROM log"_s)), QStringList{u"1:5"_s});

    // Made temporary again, it keeps the schema on its table.
    trigger->SetTemp(true);
    // A database of its own, because the target already has a trigger of this name. SetTemp
    // changed the node in place, so GetText now writes the statement as a temporary one.
    const TTestDatabase temporary(tables);
    ASSERT_EQ(Exec(temporary, trigger->GetText()), QString()) << trigger->GetText().toStdString();
    // Looked up in the temp schema: a trigger made in main would run as well but would not be
    // counted here.
    EXPECT_EQ(Lines(temporary.Rows(u"SELECT count(*) FROM sqlite_temp_master WHERE name = 'trg1'"_s)),
              QStringList{u"1:1"_s});
}

} // namespace
