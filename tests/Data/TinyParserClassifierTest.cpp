/*
 * Checks how TSQLParser classifies SQL: the label of a token, the section it stands in, the
 * command of the text, and the place of tokens in the source. A test gives a text to SetText and
 * then reads tokens or the command back. Two tables drive most of the work: describeClassified
 * turns the tokens into strings, one list per text, and a parameterised test compares that list
 * with the expected one. The plain tests after them cover what a list of strings can't show, such
 * as start positions, unfinished statements and a parser used for several texts in turn.
 */
#include "QtPrinters.h"

#include "Data/SQLite3/TinyParser.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

// A label without its "st" prefix.
QString labelName(TSQLTokenType label)
{
    // The cut goes by length and does not look for "st": stSelect becomes "Select". The "?" that
    // SQLTokenTypeName returns for a value without a name is shorter than the cut, so it becomes
    // an empty label.
    return QString(SQLTokenTypeName(label)).mid(2);
}

// Each token as "text:label"; with Sections, as "text@section".
QStringList describeClassified(TSQLParser &parser, bool Sections)
{
    QStringList result;
    for (qsizetype i = 0; i < parser.TokenCount(); ++i) {
        const Jorv::SQLite3::TSQLToken *t = parser.Tokens(i);
        // The separator differs between the two forms, so a list of labels can't match a list of
        // sections by accident. The token text comes first and is kept as it is, so a parameter
        // such as :p gives ":p:Param", where only the last colon is the separator.
        result << t->FValue + (Sections ? u'@' + labelName(t->FSection)
                                        : u':' + labelName(t->FSQLToken));
    }
    return result;
}

// One SQL text with the command and the complete token list expected for it. The list must name
// punctuation too, because the test compares it as a whole.
struct LabelCase
{
    // Becomes the last part of the test's name in GoogleTest, so it must be unique within the
    // table, not empty, and made of letters, digits or underscores, without spaces or dashes.
    const char *name;
    QString text;
    // The command of the whole text, which need not be its first token: a text that opens with
    // WITH expects stSelect here.
    TSQLTokenType command;
    QStringList tokens;  // "text:label"
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as LabelCase. Without it a failure would print the raw bytes of the structure in
// place of the case name.
void PrintTo(const LabelCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds no state of its own. The parser is made inside the test body, so nothing carries over from
// one case to the next.
class ClassifierLabelTest : public testing::TestWithParam<LabelCase>
{};

// Both checks are EXPECT, so a wrong token list does not hide a wrong command in the same case.
TEST_P(ClassifierLabelTest, LabelsEveryToken)
{
    TSQLParser parser;
    parser.SetText(GetParam().text);
    // Comparing complete lists also catches a missing, additional or wrongly merged token, not
    // just a wrong label.
    EXPECT_EQ(describeClassified(parser, false), GetParam().tokens);
    // The command is compared by name and not by enumerator, so a failure shows a readable word
    // such as "Select" where the bare value would print as a number.
    EXPECT_EQ(labelName(parser.SQLCommand()), labelName(GetParam().command));
}

// Token text keeps the case of the source, and phrases such as ORDER BY or IF NOT EXISTS are one
// token. A name's label depends on its surroundings: in main.t.c the parts become DatabaseName,
// TableName and FieldName, while in FROM tab t the second word is a TableAlias. An arithmetic
// operator marks both neighbours, so a + b gives two Expression labels, but a like b marks only
// the left one and leaves b a FieldName. Unknown is a real expectation too, as for a bare name
// after WHERE. A changed rule usually touches several rows.
const LabelCase labelCases[] = {
    {"Empty", u""_s, stUnknown, {}},
    {"SelectWithQualifiedTable",
     u"SELECT a, b FROM main.t WHERE x = 1"_s,
     stSelect,
     {u"SELECT:Select"_s, u"a:FieldName"_s, u",:Comma"_s, u"b:FieldName"_s, u"FROM:From"_s,
      u"main:DatabaseName"_s, u".:Dot"_s, u"t:TableName"_s, u"WHERE:Where"_s, u"x:Unknown"_s,
      u"=:Predicate"_s, u"1:Number"_s}},
    {"OperandsInTheSelectList",
     u"select a + b from t"_s,
     stSelect,
     {u"select:Select"_s, u"a:Expression"_s, u"+:Operator"_s, u"b:Expression"_s,
      u"from:From"_s, u"t:TableName"_s}},
    {"OperandBeforeAKeywordOperator",
     u"select a like b, c from t"_s,
     stSelect,
     {u"select:Select"_s, u"a:Expression"_s, u"like:Like"_s, u"b:FieldName"_s, u",:Comma"_s,
      u"c:FieldName"_s, u"from:From"_s, u"t:TableName"_s}},
    {"QualifiedColumnsAndAliases",
     u"SELECT t.a, b AS x, c y FROM tab t"_s,
     stSelect,
     {u"SELECT:Select"_s, u"t:TableName"_s, u".:Dot"_s, u"a:FieldName"_s, u",:Comma"_s,
      u"b:FieldName"_s, u"AS:As"_s, u"x:FieldAlias"_s, u",:Comma"_s, u"c:FieldName"_s,
      u"y:FieldAlias"_s, u"FROM:From"_s, u"tab:TableName"_s, u"t:TableAlias"_s}},
    {"ThreePartName",
     u"SELECT main.t.c FROM t"_s,
     stSelect,
     {u"SELECT:Select"_s, u"main:DatabaseName"_s, u".:Dot"_s, u"t:TableName"_s, u".:Dot"_s,
      u"c:FieldName"_s, u"FROM:From"_s, u"t:TableName"_s}},
    {"JoinedTableWithAlias",
     u"SELECT * FROM a JOIN main.b c"_s,
     stSelect,
     {u"SELECT:Select"_s, u"*:AllFields"_s, u"FROM:From"_s, u"a:TableName"_s,
      u"JOIN:Join"_s, u"main:DatabaseName"_s, u".:Dot"_s, u"b:TableName"_s,
      u"c:TableAlias"_s}},
    {"OrderByColumns",
     u"SELECT a FROM t ORDER BY t.b, c DESC"_s,
     stSelect,
     {u"SELECT:Select"_s, u"a:FieldName"_s, u"FROM:From"_s, u"t:TableName"_s,
      u"ORDER BY:OrderBy"_s, u"t:TableName"_s, u".:Dot"_s, u"b:FieldName"_s, u",:Comma"_s,
      u"c:FieldName"_s, u"DESC:Descending"_s}},
    {"QuotedKeywordIsAName",
     u"select [select] from t"_s,
     stSelect,
     {u"select:Select"_s, u"[select]:FieldName"_s, u"from:From"_s, u"t:TableName"_s}},
    {"InnerFromKeepsTheSection",
     u"SELECT (SELECT x FROM y) FROM z"_s,
     stSelect,
     {u"SELECT:Select"_s, u"(:OpenParen"_s, u"SELECT:Select"_s, u"x:FieldName"_s,
      u"FROM:From"_s, u"y:TableName"_s, u"):CloseParen"_s, u"FROM:From"_s,
      u"z:TableName"_s}},
    {"WithTakesTheFirstCommand",
     u"WITH c AS (SELECT 1) SELECT * FROM c"_s,
     stSelect,
     {u"WITH:With"_s, u"c:Unknown"_s, u"AS:As"_s, u"(:OpenParen"_s, u"SELECT:Select"_s,
      u"1:Number"_s, u"):CloseParen"_s, u"SELECT:Select"_s, u"*:AllFields"_s,
      u"FROM:From"_s, u"c:TableName"_s}},
    {"ExplainIsTheCommand",
     u"EXPLAIN QUERY PLAN SELECT 1"_s,
     stExplain,
     {u"EXPLAIN:Explain"_s, u"QUERY PLAN:QueryPlan"_s, u"SELECT:Select"_s, u"1:Number"_s}},
    {"CreateTable",
     u"CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name TEXT)"_s,
     stCreateTable,
     {u"CREATE TABLE:CreateTable"_s, u"IF NOT EXISTS:IfNotExists"_s, u"t:TableName"_s,
      u"(:OpenParen"_s, u"id:FieldName"_s, u"INTEGER:FieldType"_s,
      u"PRIMARY KEY:PrimaryKey"_s, u",:Comma"_s, u"name:FieldName"_s, u"TEXT:FieldType"_s,
      u"):CloseParen"_s}},
    {"KeywordAsColumnName",
     u"create temp table t (key TEXT, \"check\" INT)"_s,
     stCreateTable,
     {u"create temp table:CreateTable"_s, u"t:TableName"_s, u"(:OpenParen"_s,
      u"key:FieldName"_s, u"TEXT:FieldType"_s, u",:Comma"_s, u"\"check\":FieldName"_s,
      u"INT:FieldType"_s, u"):CloseParen"_s}},
    {"KeywordAfterCreateTableIsTheName",
     u"CREATE TABLE select (a)"_s,
     stCreateTable,
     {u"CREATE TABLE:CreateTable"_s, u"select:TableName"_s, u"(:OpenParen"_s,
      u"a:FieldName"_s, u"):CloseParen"_s}},
    {"ColumnReferencesAndConflictClause",
     u"CREATE TABLE t (a INT UNIQUE ON CONFLICT REPLACE REFERENCES p (x, y) "
     "ON DELETE SET NULL ON UPDATE CASCADE DEFAULT 0)"_s,
     stCreateTable,
     {u"CREATE TABLE:CreateTable"_s, u"t:TableName"_s, u"(:OpenParen"_s, u"a:FieldName"_s,
      u"INT:FieldType"_s, u"UNIQUE:Unique"_s, u"ON CONFLICT:OnConflict"_s,
      u"REPLACE:OnConflictClause"_s, u"REFERENCES:References"_s, u"p:ParentTableName"_s,
      u"(:OpenParen"_s, u"x:ParentFieldName"_s, u",:Comma"_s, u"y:ParentFieldName"_s,
      u"):CloseParen"_s, u"ON DELETE:OnDelete"_s, u"SET NULL:OnDeleteAction"_s,
      u"ON UPDATE:OnUpdate"_s, u"CASCADE:OnUpdateAction"_s, u"DEFAULT:Default"_s,
      u"0:Number"_s, u"):CloseParen"_s}},
    {"TableConstraintsKeepTheirKeywords",
     u"CREATE TABLE t (a, b, CONSTRAINT pk PRIMARY KEY (a, b), UNIQUE (b), "
     "CHECK (a), FOREIGN KEY (a, b) REFERENCES q (z))"_s,
     stCreateTable,
     {u"CREATE TABLE:CreateTable"_s, u"t:TableName"_s, u"(:OpenParen"_s, u"a:FieldName"_s,
      u",:Comma"_s, u"b:FieldName"_s, u",:Comma"_s, u"CONSTRAINT:Constraint"_s,
      u"pk:ConstraintName"_s, u"PRIMARY KEY:PrimaryKey"_s, u"(:OpenParen"_s,
      u"a:PrimaryKeyFieldName"_s, u",:Comma"_s, u"b:PrimaryKeyFieldName"_s,
      u"):CloseParen"_s, u",:Comma"_s, u"UNIQUE:Unique"_s, u"(:OpenParen"_s,
      u"b:UniqueFieldName"_s, u"):CloseParen"_s, u",:Comma"_s, u"CHECK:Check"_s,
      u"(:OpenParen"_s, u"a:FieldName"_s, u"):CloseParen"_s, u",:Comma"_s,
      u"FOREIGN KEY:ForeignKey"_s, u"(:OpenParen"_s, u"a:ChildFieldName"_s, u",:Comma"_s,
      u"b:ChildFieldName"_s, u"):CloseParen"_s, u"REFERENCES:References"_s,
      u"q:ParentTableName"_s, u"(:OpenParen"_s, u"z:ParentFieldName"_s, u"):CloseParen"_s,
      u"):CloseParen"_s}},
    {"VirtualTableModule",
     u"CREATE VIRTUAL TABLE main.v USING fts5(body)"_s,
     stCreateVirtualTable,
     {u"CREATE VIRTUAL TABLE:CreateVirtualTable"_s, u"main:DatabaseName"_s, u".:Dot"_s,
      u"v:TableName"_s, u"USING:Using"_s, u"fts5:ModuleName"_s, u"(:OpenParen"_s,
      u"body:Unknown"_s, u"):CloseParen"_s}},
    {"CreateIndex",
     u"CREATE UNIQUE INDEX IF NOT EXISTS main.i ON t (a, b COLLATE nocase)"_s,
     stCreateIndex,
     {u"CREATE UNIQUE INDEX:CreateIndex"_s, u"IF NOT EXISTS:IfNotExists"_s,
      u"main:DatabaseName"_s, u".:Dot"_s, u"i:IndexName"_s, u"ON:On"_s, u"t:TableName"_s,
      u"(:OpenParen"_s, u"a:FieldName"_s, u",:Comma"_s, u"b:FieldName"_s,
      u"COLLATE:Collate"_s, u"nocase:CollateOption"_s, u"):CloseParen"_s}},
    {"CreateTrigger",
     u"CREATE TRIGGER tr AFTER UPDATE OF a, b ON main.t BEGIN SELECT 1; END"_s,
     stCreateTrigger,
     {u"CREATE TRIGGER:CreateTrigger"_s, u"tr:TriggerName"_s, u"AFTER:After"_s,
      u"UPDATE OF:UpdateOf"_s, u"a:FieldName"_s, u",:Comma"_s, u"b:FieldName"_s,
      u"ON:On"_s, u"main:DatabaseName"_s, u".:Dot"_s, u"t:TableName"_s, u"BEGIN:Begin"_s,
      u"SELECT:Select"_s, u"1:Number"_s, u";:Semicolon"_s, u"END:End"_s}},
    {"CreateView",
     u"CREATE TEMP VIEW IF NOT EXISTS main.v AS SELECT a FROM t"_s,
     stCreateView,
     {u"CREATE TEMP VIEW:CreateView"_s, u"IF NOT EXISTS:IfNotExists"_s,
      u"main:DatabaseName"_s, u".:Dot"_s, u"v:ViewName"_s, u"AS:As"_s, u"SELECT:Select"_s,
      u"a:Unknown"_s, u"FROM:From"_s, u"t:TableName"_s}},
    {"CreateViewWithoutSchema",
     u"CREATE VIEW v AS SELECT 1"_s,
     stCreateView,
     {u"CREATE VIEW:CreateView"_s, u"v:ViewName"_s, u"AS:As"_s, u"SELECT:Select"_s,
      u"1:Number"_s}},
    {"InsertColumns",
     u"INSERT INTO t (a, b) VALUES (1, 2)"_s,
     stInsert,
     {u"INSERT:Insert"_s, u"INTO:Into"_s, u"t:TableName"_s, u"(:OpenParen"_s,
      u"a:FieldName"_s, u",:Comma"_s, u"b:FieldName"_s, u"):CloseParen"_s,
      u"VALUES:Values"_s, u"(:OpenParen"_s, u"1:Number"_s, u",:Comma"_s, u"2:Number"_s,
      u"):CloseParen"_s}},
    {"InsertOrReplaceStaysAnInsert",
     u"INSERT OR REPLACE INTO main.t (a) VALUES (x) RETURNING a, b"_s,
     stInsert,
     {u"INSERT:Insert"_s, u"OR:Or"_s, u"REPLACE:Replace"_s, u"INTO:Into"_s,
      u"main:DatabaseName"_s, u".:Dot"_s, u"t:TableName"_s, u"(:OpenParen"_s,
      u"a:FieldName"_s, u"):CloseParen"_s, u"VALUES:Values"_s, u"(:OpenParen"_s,
      u"x:Value"_s, u"):CloseParen"_s, u"RETURNING:Returning"_s, u"a:FieldName"_s,
      u",:Comma"_s, u"b:FieldName"_s}},
    {"ReplaceInto",
     u"REPLACE INTO main.t (a, b) VALUES (x, y)"_s,
     stReplace,
     {u"REPLACE:Replace"_s, u"INTO:Into"_s, u"main:DatabaseName"_s, u".:Dot"_s,
      u"t:TableName"_s, u"(:OpenParen"_s, u"a:FieldName"_s, u",:Comma"_s, u"b:FieldName"_s,
      u"):CloseParen"_s, u"VALUES:Values"_s, u"(:OpenParen"_s, u"x:Value"_s, u",:Comma"_s,
      u"y:Value"_s, u"):CloseParen"_s}},
    {"Update",
     u"UPDATE main.t SET a = 1, b = 2 WHERE c = 3"_s,
     stUpdate,
     {u"UPDATE:Update"_s, u"main:DatabaseName"_s, u".:Dot"_s, u"t:TableName"_s,
      u"SET:Set"_s, u"a:FieldName"_s, u"=:Predicate"_s, u"1:Number"_s, u",:Comma"_s,
      u"b:FieldName"_s, u"=:Predicate"_s, u"2:Number"_s, u"WHERE:Where"_s, u"c:Unknown"_s,
      u"=:Predicate"_s, u"3:Number"_s}},
    {"DeleteWithIndexedBy",
     u"DELETE FROM t INDEXED BY i WHERE a = :p"_s,
     stDelete,
     {u"DELETE:Delete"_s, u"FROM:From"_s, u"t:TableName"_s, u"INDEXED BY:IndexedBy"_s,
      u"i:IndexName"_s, u"WHERE:Where"_s, u"a:Unknown"_s, u"=:Predicate"_s, u":p:Param"_s}},
    {"DropTableIfExists",
     u"DROP TABLE IF EXISTS t"_s,
     stDropTable,
     {u"DROP TABLE:DropTable"_s, u"IF EXISTS:IfExists"_s, u"t:TableName"_s}},
    {"DropQualifiedIndex",
     u"DROP INDEX main.i"_s,
     stDropIndex,
     {u"DROP INDEX:DropIndex"_s, u"main:DatabaseName"_s, u".:Dot"_s, u"i:IndexName"_s}},
    {"AlterTableRename",
     u"ALTER TABLE main.t RENAME TO u"_s,
     stAlterTable,
     {u"ALTER TABLE:AlterTable"_s, u"main:DatabaseName"_s, u".:Dot"_s, u"t:TableName"_s,
      u"RENAME TO:RenameTo"_s, u"u:TableName"_s}},
    {"AlterTableAddColumn",
     u"ALTER TABLE t ADD COLUMN c TEXT"_s,
     stAlterTable,
     {u"ALTER TABLE:AlterTable"_s, u"t:TableName"_s, u"ADD COLUMN:AddColumn"_s,
      u"c:FieldName"_s, u"TEXT:Unknown"_s}},
    {"AnalyzeQualifiedTable",
     u"ANALYZE main.t"_s,
     stAnalyze,
     {u"ANALYZE:Analyze"_s, u"main:DatabaseName"_s, u".:Dot"_s, u"t:TableName"_s}},
    {"AnalyzeOneName", u"ANALYZE aux"_s, stAnalyze,
     {u"ANALYZE:Analyze"_s, u"aux:DatabaseName"_s}},
    {"PragmaName", u"PRAGMA foreign_keys"_s, stPragma,
     {u"PRAGMA:Pragma"_s, u"foreign_keys:PragmaName"_s}},
    {"Attach",
     u"ATTACH 'x.db' AS aux"_s,
     stAttach,
     {u"ATTACH:Attach"_s, u"'x.db':FileName"_s, u"AS:As"_s, u"aux:DatabaseName"_s}},
    {"AttachDatabase",
     u"ATTACH DATABASE 'x.db' AS aux"_s,
     stAttach,
     {u"ATTACH:Attach"_s, u"DATABASE:Database"_s, u"'x.db':FileName"_s, u"AS:As"_s,
      u"aux:DatabaseName"_s}},
    {"DetachDatabase", u"DETACH DATABASE aux"_s, stDetach,
     {u"DETACH DATABASE:Detach"_s, u"aux:DatabaseName"_s}},
    {"SavepointNames",
     u"ROLLBACK TO SAVEPOINT sp"_s,
     stRollback,
     {u"ROLLBACK:Rollback"_s, u"TO:To"_s, u"SAVEPOINT:Savepoint"_s, u"sp:SavepointName"_s}},
    {"ReleaseName", u"RELEASE sp"_s, stRelease, {u"RELEASE:Release"_s, u"sp:SavepointName"_s}},
    // While the file name is typed, its quote is still open and it is a plain word.
    {"ExtensionFileBeingTyped",
     u"SELECT load_extension('ext"_s,
     stSelect,
     {u"SELECT:Select"_s, u"load_extension:LoadExtension"_s, u"(:OpenParen"_s,
      u"'ext:FileName"_s}},
    {"QuotedFileNameAndEntryPoint",
     u"SELECT load_extension('ext.so', 'init')"_s,
     stSelect,
     {u"SELECT:Select"_s, u"load_extension:LoadExtension"_s, u"(:OpenParen"_s,
      u"'ext.so':FileName"_s, u",:Comma"_s, u"'init':EntryPoint"_s, u"):CloseParen"_s}},
    {"LiteralInTheSelectListIsNoColumn",
     u"SELECT 'a', b FROM t"_s,
     stSelect,
     {u"SELECT:Select"_s, u"'a':Literal"_s, u",:Comma"_s, u"b:FieldName"_s, u"FROM:From"_s,
      u"t:TableName"_s}},
    {"JoinConditionNamesTablesAndColumns",
     u"SELECT * FROM t JOIN u ON t.id = u.tid"_s,
     stSelect,
     {u"SELECT:Select"_s, u"*:AllFields"_s, u"FROM:From"_s, u"t:TableName"_s,
      u"JOIN:Join"_s, u"u:TableName"_s, u"ON:On"_s, u"t:TableName"_s, u".:Dot"_s,
      u"id:FieldName"_s, u"=:Predicate"_s, u"u:TableName"_s, u".:Dot"_s,
      u"tid:FieldName"_s}},
    {"JoinConditionWithABareColumn",
     u"SELECT * FROM t LEFT JOIN u ON id = tid"_s,
     stSelect,
     {u"SELECT:Select"_s, u"*:AllFields"_s, u"FROM:From"_s, u"t:TableName"_s,
      u"LEFT:Left"_s, u"JOIN:Join"_s, u"u:TableName"_s, u"ON:On"_s, u"id:FieldName"_s,
      u"=:Predicate"_s, u"tid:Unknown"_s}},
    {"UpdateAssignmentsNameColumns",
     u"UPDATE t SET a = b, c = t.d WHERE e = 1"_s,
     stUpdate,
     {u"UPDATE:Update"_s, u"t:TableName"_s, u"SET:Set"_s, u"a:FieldName"_s,
      u"=:Predicate"_s, u"b:FieldName"_s, u",:Comma"_s, u"c:FieldName"_s, u"=:Predicate"_s,
      u"t:TableName"_s, u".:Dot"_s, u"d:FieldName"_s, u"WHERE:Where"_s, u"e:Unknown"_s,
      u"=:Predicate"_s, u"1:Number"_s}},
    {"ValuesInEveryRow",
     u"INSERT INTO t VALUES ('a', 1, x), (2, 'b') ON CONFLICT (k) DO NOTHING"_s,
     stInsert,
     {u"INSERT:Insert"_s, u"INTO:Into"_s, u"t:TableName"_s, u"VALUES:Values"_s,
      u"(:OpenParen"_s, u"'a':Value"_s, u",:Comma"_s, u"1:Number"_s, u",:Comma"_s,
      u"x:Value"_s, u"):CloseParen"_s, u",:Comma"_s, u"(:OpenParen"_s, u"2:Number"_s,
      u",:Comma"_s, u"'b':Value"_s, u"):CloseParen"_s, u"ON CONFLICT:OnConflict"_s,
      u"(:OpenParen"_s, u"k:Unknown"_s, u"):CloseParen"_s, u"DO:Do"_s,
      u"NOTHING:Nothing"_s}},
    {"VirtualTableIfNotExists",
     u"CREATE VIRTUAL TABLE IF NOT EXISTS v USING fts5(body)"_s,
     stCreateVirtualTable,
     {u"CREATE VIRTUAL TABLE:CreateVirtualTable"_s, u"IF NOT EXISTS:IfNotExists"_s,
      u"v:TableName"_s, u"USING:Using"_s, u"fts5:ModuleName"_s, u"(:OpenParen"_s,
      u"body:Unknown"_s, u"):CloseParen"_s}},
    {"QualifiedVirtualTableIfNotExists",
     u"CREATE VIRTUAL TABLE IF NOT EXISTS main.v USING rtree"_s,
     stCreateVirtualTable,
     {u"CREATE VIRTUAL TABLE:CreateVirtualTable"_s, u"IF NOT EXISTS:IfNotExists"_s,
      u"main:DatabaseName"_s, u".:Dot"_s, u"v:TableName"_s, u"USING:Using"_s,
      u"rtree:ModuleName"_s}},
    {"StrayCloseParenLeavesTheRestLabelled",
     u"SELECT a) FROM t WHERE x"_s,
     stSelect,
     {u"SELECT:Select"_s, u"a:FieldName"_s, u"):CloseParen"_s, u"FROM:From"_s,
      u"t:TableName"_s, u"WHERE:Where"_s, u"x:Unknown"_s}},
    {"KeywordsMatchWithoutCase",
     u"Select Distinct a From t Group By a"_s,
     stSelect,
     {u"Select:Select"_s, u"Distinct:Distinct"_s, u"a:FieldName"_s, u"From:From"_s,
      u"t:TableName"_s, u"Group By:GroupBy"_s, u"a:FieldName"_s}},
};

// The lambda uses the case name as the suffix, giving names such as
// Classifier/ClassifierLabelTest.LabelsEveryToken/ThreePartName. Without it the cases would be
// numbered, and a row put in the middle would rename those after it.
INSTANTIATE_TEST_SUITE_P(Classifier, ClassifierLabelTest, testing::ValuesIn(labelCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One SQL text with the section expected for each of its tokens. The labels are left out here, so
// a change of labels alone does not disturb these rows.
struct SectionCase
{
    // Used as a test name in the same way as in LabelCase, with the same limits on its characters.
    const char *name;
    QString text;
    QStringList tokens;  // "text@section"
};

void PrintTo(const SectionCase &c, std::ostream *os)
{
    *os << c.name;
}

// A fixture of its own is needed because TestWithParam is tied to one parameter type, and the
// section cases have another structure than the label cases.
class ClassifierSectionTest : public testing::TestWithParam<SectionCase>
{};

// Passing true to describeClassified selects FSection, so this checks the clause a token belongs
// to and says nothing about the token's own label.
TEST_P(ClassifierSectionTest, TracksTheClause)
{
    TSQLParser parser;
    parser.SetText(GetParam().text);
    EXPECT_EQ(describeClassified(parser, true), GetParam().tokens);
}

// A keyword that opens a section already belongs to it, hence FROM@From. Not all clause words open
// one: HAVING stays in GroupBy and LIMIT in OrderBy. Inside parentheses the section of the outer
// query holds, so in SELECT (SELECT x FROM y) FROM z the inner FROM is still Select and only the
// last FROM starts From. For the same reason a WITH body stays Unknown until the SELECT after it.
// A surplus closing parenthesis must not upset this: after f(a)) the next FROM still opens its
// section.
const SectionCase sectionCases[] = {
    {"NoSectionKeyword", u"PRAGMA x"_s, {u"PRAGMA@Unknown"_s, u"x@Unknown"_s}},
    {"SelectClauses",
     u"SELECT a FROM t WHERE x GROUP BY a HAVING c ORDER BY a LIMIT 1"_s,
     {u"SELECT@Select"_s, u"a@Select"_s, u"FROM@From"_s, u"t@From"_s, u"WHERE@Where"_s,
      u"x@Where"_s, u"GROUP BY@GroupBy"_s, u"a@GroupBy"_s, u"HAVING@GroupBy"_s,
      u"c@GroupBy"_s, u"ORDER BY@OrderBy"_s, u"a@OrderBy"_s, u"LIMIT@OrderBy"_s,
      u"1@OrderBy"_s}},
    {"SubqueryInTheSelectList",
     u"SELECT (SELECT x FROM y) FROM z"_s,
     {u"SELECT@Select"_s, u"(@Select"_s, u"SELECT@Select"_s, u"x@Select"_s,
      u"FROM@Select"_s, u"y@Select"_s, u")@Select"_s, u"FROM@From"_s, u"z@From"_s}},
    {"SubqueryInWhere",
     u"SELECT a FROM t WHERE b IN (SELECT c FROM u WHERE (d)) ORDER BY a"_s,
     {u"SELECT@Select"_s, u"a@Select"_s, u"FROM@From"_s, u"t@From"_s, u"WHERE@Where"_s,
      u"b@Where"_s, u"IN@Where"_s, u"(@Where"_s, u"SELECT@Where"_s, u"c@Where"_s,
      u"FROM@Where"_s, u"u@Where"_s, u"WHERE@Where"_s, u"(@Where"_s, u"d@Where"_s,
      u")@Where"_s, u")@Where"_s, u"ORDER BY@OrderBy"_s, u"a@OrderBy"_s}},
    {"CommonTableExpressionBeforeTheQuery",
     u"WITH c AS (SELECT a FROM t) SELECT b FROM c"_s,
     {u"WITH@Unknown"_s, u"c@Unknown"_s, u"AS@Unknown"_s, u"(@Unknown"_s,
      u"SELECT@Unknown"_s, u"a@Unknown"_s, u"FROM@Unknown"_s, u"t@Unknown"_s,
      u")@Unknown"_s, u"SELECT@Select"_s, u"b@Select"_s, u"FROM@From"_s, u"c@From"_s}},
    {"JoinAndOn",
     u"SELECT * FROM t JOIN u ON x = y"_s,
     {u"SELECT@Select"_s, u"*@Select"_s, u"FROM@From"_s, u"t@From"_s, u"JOIN@Join"_s,
      u"u@Join"_s, u"ON@On"_s, u"x@On"_s, u"=@On"_s, u"y@On"_s}},
    {"StrayCloseParenEndsNoClause",
     u"SELECT f(a)) FROM t WHERE x"_s,
     {u"SELECT@Select"_s, u"f@Select"_s, u"(@Select"_s, u"a@Select"_s, u")@Select"_s,
      u")@Select"_s, u"FROM@From"_s, u"t@From"_s, u"WHERE@Where"_s, u"x@Where"_s}},
    {"InsertValuesReturning",
     u"INSERT INTO t (a) VALUES (1) RETURNING a"_s,
     {u"INSERT@Insert"_s, u"INTO@Insert"_s, u"t@Insert"_s, u"(@Insert"_s, u"a@Insert"_s,
      u")@Insert"_s, u"VALUES@Values"_s, u"(@Values"_s, u"1@Values"_s, u")@Values"_s,
      u"RETURNING@Returning"_s, u"a@Returning"_s}},
};

// Section cases share the prefix Classifier with the label cases. The names stay distinct because
// the fixture's name is part of them, so both tables may use the same case name.
INSTANTIATE_TEST_SUITE_P(Classifier, ClassifierSectionTest, testing::ValuesIn(sectionCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A token merged from several words has a value that differs from its source text once a comment
// stands between the words. The value is for reading, while the start and size are what finds the
// token in the source.
TEST(ClassifierTest, MergedTokenSpansItsSourceText)
{
    TSQLParser parser;
    parser.SetText(u"CREATE /* x */ table t"_s);
    // ASSERT stops the test here on a wrong count, because the lines below read tokens 0 and 1.
    ASSERT_EQ(parser.TokenCount(), 2);
    const Jorv::SQLite3::TSQLToken *merged = parser.Tokens(0);
    // The words are joined by one space, the comment is dropped, and each word keeps its own case.
    EXPECT_EQ(merged->FValue, u"CREATE table"_s);
    EXPECT_EQ(merged->FStartPos, 1);
    // CREATE takes positions 1 to 6, the comment 8 to 14 and table 16 to 20, so the span is 20
    // units although the value has only 12. Code that marks the token in the text must use this
    // size and not the length of FValue.
    EXPECT_EQ(merged->FSize, 20);
    // The span of the merged token ends at 20 and the blank is at 21. Merging must not shift the
    // positions of the tokens that follow.
    EXPECT_EQ(parser.Tokens(1)->FStartPos, 22);
}

// While a statement is typed, every prefix of it is classified: tokens stay in order,
// apart and inside the text, whatever half-written merge or dotted name ends it.
TEST(ClassifierTest, EveryPrefixOfAStatementClassifies)
{
    // The texts are chosen for where a cut can fall: within phrases such as IF NOT EXISTS or ON
    // DELETE SET NULL, after either dot of a.b.c, inside an open quote, and around the semicolon
    // between two statements.
    const QString statements[] = {
        u"CREATE TABLE IF NOT EXISTS main.t (a INT CONSTRAINT pk PRIMARY KEY, "
        "b REFERENCES p(x) ON DELETE SET NULL)"_s,
        u"SELECT a.b.c, 'x' FROM t INDEXED BY i WHERE x IS NOT NULL ORDER BY 1"_s,
        u"ATTACH DATABASE 'f.db' AS aux; DETACH DATABASE aux"_s,
    };
    for (const QString &statement : statements) {
        // The bound is inclusive so that the complete statement is tested as well. Length 0 gives
        // an empty text, which is expected to pass without trouble.
        for (qsizetype length = 0; length <= statement.size(); ++length) {
            const QString text = statement.left(length);
            // Each prefix gets a new parser, so a failure depends on that prefix alone and not on
            // the text classified before it.
            TSQLParser parser;
            parser.SetText(text);
            // The first position after the previous token. Positions count from one, so the start
            // value 1 also demands that the first token does not begin before the text.
            qint32 end = 1;
            for (qsizetype i = 0; i < parser.TokenCount(); ++i) {
                const Jorv::SQLite3::TSQLToken *t = parser.Tokens(i);
                // Equality is allowed because tokens may touch: in a.b the word ends before
                // position 2 and the dot starts there. A smaller start would mean an overlap or a
                // wrong order. The message shows the prefix that failed.
                ASSERT_GE(t->FStartPos, end) << text.toStdString();
                end = t->FStartPos + t->FSize;
                // The end is exclusive and counts from one, so a token that reaches the end of the
                // text gives size + 1. For the text "SE" a single token starts at 1 with size 2
                // and ends at 3.
                ASSERT_LE(end, text.size() + 1) << text.toStdString();
            }
        }
    }
}

// A subquery's clauses do not change the section, but the ON of its join still starts
// a condition, and the ON of CREATE INDEX and of a trigger's head still names a table.
TEST(ClassifierTest, TellsTheOnOfAJoinFromTheOnOfAHead)
{
    // Only the token after ON matters here, so a case holds that one label and not a list of all
    // tokens.
    struct Case
    {
        QString text;
        // Expected for the token directly after an ON. It applies to each ON found in the text, so
        // a text with several would need the same answer for all of them.
        TSQLTokenType afterOn;
    };
    // After a join's ON a bare name is a column and a name before a dot is a table, so x = 1
    // expects stFieldName and a.x expects stTableName. After the ON of an index or trigger head a
    // bare name is the table itself. The CREATE VIEW case shows that the command alone can't
    // decide: it begins with CREATE, yet its ON belongs to a join.
    const Case cases[] = {
        {u"SELECT (SELECT 1 FROM a JOIN b ON a.x = 1) FROM c"_s, stTableName},
        {u"SELECT * FROM c WHERE y IN (SELECT x FROM a, b JOIN d ON x = 1)"_s, stFieldName},
        {u"CREATE VIEW v AS SELECT * FROM a JOIN b ON b.x = a.x"_s, stTableName},
        {u"CREATE INDEX i ON t (a)"_s, stTableName},
        {u"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END"_s, stTableName},
        {u"CREATE TRIGGER tr AFTER DELETE ON t BEGIN SELECT 1; END"_s, stTableName},
    };
    for (const Case &c : cases) {
        TSQLParser parser;
        parser.SetText(c.text);
        // Without this flag a text whose ON lost its label would run through the loop with no
        // check made, and the test would pass.
        bool found = false;
        // The loop stops one token early because the body reads token i + 1.
        for (qsizetype i = 0; i + 1 < parser.TokenCount(); ++i) {
            // Selects by label and not by text, so the ON inside a merged token such as ON DELETE,
            // which has a label of its own, would not count.
            if (parser.Tokens(i)->FSQLToken != stOn)
                continue;
            found = true;
            EXPECT_EQ(labelName(parser.Tokens(i + 1)->FSQLToken), labelName(c.afterOn))
                << c.text.toStdString();
        }
        EXPECT_TRUE(found) << c.text.toStdString();
    }
}

// Uses one parser for three texts in a row, since a command kept from the text before would only
// show when the parser is used again.
TEST(ClassifierTest, CommandFollowsANewText)
{
    TSQLParser parser;
    parser.SetText(u"SELECT 1"_s);
    // The command is asked for straight after SetText, with no token read first, so SQLCommand
    // must bring the classification up to date by itself.
    EXPECT_EQ(parser.SQLCommand(), stSelect);
    parser.SetText(u"VACUUM"_s);
    EXPECT_EQ(parser.SQLCommand(), stVacuum);
    // An empty text has no token that could set a command. Coming after VACUUM, it shows that the
    // old command is cleared and not just overwritten by the next one.
    parser.SetText(QString());
    EXPECT_EQ(parser.SQLCommand(), stUnknown);
    EXPECT_EQ(parser.TokenCount(), 0);
}

// labelName cuts two characters from these names, so the tests above depend on the "st" prefix
// being part of them. The rest is spelled like the enumerator, with its capitals and underscores.
TEST(ClassifierTest, LabelNames)
{
    EXPECT_EQ(SQLTokenTypeName(stUnknown), "stUnknown"_L1);
    EXPECT_EQ(SQLTokenTypeName(stCURRENT_TIMESTAMP), "stCURRENT_TIMESTAMP"_L1);
    EXPECT_EQ(SQLTokenTypeName(stStored), "stStored"_L1);
    // A value without a name must give a printable "?" and not fail, so that a label can always be
    // shown in a message.
    EXPECT_EQ(SQLTokenTypeName(static_cast<TSQLTokenType>(237)), "?"_L1);
}

} // namespace
