/*
 * Runs SQL text through the SQLite helper parser and checks the resulting statement list, the
 * reported error codes and the fields of the simple statement nodes. Two tables drive most of it:
 * one pairs a script with its statement count and errors, the other pairs a single statement with
 * a callback that inspects its node. The second table is used twice, once to check the nodes and
 * once to write them back as text, parse that again and, for some commands, run it in real SQLite.
 * Standalone tests cover the error column, very long scripts and reserved words used as names.
 * Each case builds its own parser, so no errors or statements carry over between cases.
 */
#include "QtPrinters.h"

#include "BaseParserTestSupport.h"

#include "SQLiteOracle.h"

#include "Data/SQLite3/SQLClassesHelperParser.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;
using BaseParserTest::ErrorCodes;
using BaseParserTest::First;

namespace {

// --- The statement list and its recovery ------------------------------------------------

struct TListCase
{
    const char *Name;
    QString Text;
    // Counts the statements left in the list after parsing, including those that were kept despite
    // an error.
    int Statements;
    // Expected codes in the order reported; the whole vector is compared, so an extra or repeated
    // error fails the row. Empty means the text must parse cleanly.
    std::vector<int> Errors;
};

void PrintTo(const TListCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserScripts : public testing::TestWithParam<TListCase>
{};

TEST_P(BaseParserScripts, KeepsWhatTheTextAllowsAndReportsTheRest)
{
    // Straight to the grammar: the helper parser skips a text equal to its last one,
    // and a new one's last text is empty.
    TSQLiteHelperParser parser;
    // Assigning the stream and calling Execute avoids the equal-text check. Through SetSQL the
    // EmptyText row would match the new parser's empty last text, nothing would be parsed, and the
    // expected 232 would never be reported.
    parser.SourceStream() = GetParam().Text;
    parser.Execute();
    EXPECT_EQ(parser.SQLList().Count(), GetParam().Statements);
    EXPECT_EQ(ErrorCodes(parser), GetParam().Errors);
    // Success depends on the errors alone, not on the statement count: "SELECT 1;;" keeps its one
    // statement and must still count as unsuccessful.
    EXPECT_EQ(parser.Successful(), GetParam().Errors.empty());
}

const TListCase ListCases[] = {
    {"EmptyText", u""_s, 0, {232}},
    {"OnlySemicolon", u";"_s, 0, {232}},
    {"OneStatementEndedBySemicolon", u"SELECT 1;"_s, 1, {}},
    {"EmptyStatementAfterLast", u"SELECT 1;;"_s, 1, {200}},
    {"MissingSemicolonBetween", u"SELECT 1 SELECT 2"_s, 1, {200}},
    // The leftover text right after an error is not reported again.
    {"WordThatStartsNoStatement", u"frobnicate; SELECT 1"_s, 0, {232}},
    {"ManyStatements", u"BEGIN; SAVEPOINT a; RELEASE a; COMMIT"_s, 4, {}},
    // The statement with the error is still listed, and the next one is read.
    {"ErrorInTheMiddle", u"PRAGMA select = 1; VACUUM"_s, 2, {1}},
    {"DropOfUnknownKind", u"DROP SCHEMA x"_s, 0, {226}},
    {"ExplainOfExplain", u"EXPLAIN EXPLAIN SELECT 1"_s, 1, {225}},
    {"AttachKeyNotALiteral", u"ATTACH 'a.db' AS a KEY 5"_s, 1, {230}},
};

// The row's Name becomes the last part of the test name, so it must be unique within the table and
// hold only letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserScripts, testing::ValuesIn(ListCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(BaseParserScriptsTest, LeftoverTextIsReportedAsAJoinOperator)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(u"SELECT 1 SELECT 2"_s);
    // Fatal on purpose, because the lines below index the first error.
    ASSERT_EQ(parser.ErrorList().size(), 1);
    EXPECT_EQ(TSQLiteBaseParser::ErrorStr(parser.ErrorList()[0].ErrorCode, {}),
              u"invalid join_op"_s);
    // Columns count from 1: "SELECT 1 " takes up nine characters, so the second SELECT starts at
    // column 10.
    EXPECT_EQ(parser.ErrorList()[0].Col, 10);
}

// A dump of many thousands of statements is read by a loop, not one rule call per
// statement, so its length cannot exhaust the stack.
TEST(BaseParserScriptsTest, LongScriptsAreReadWithoutNesting)
{
    QString script;
    // Both %1 markers are replaced by the same number, so each pass adds a matching pair such as
    // "SAVEPOINT s0; RELEASE s0;". 20000 passes make the 40000 statements expected below.
    for (int i = 0; i < 20000; ++i)
        script += u"SAVEPOINT s%1; RELEASE s%1;\n"_s.arg(i);
    TSQLiteHelperParser parser;
    parser.SetSQL(script);
    EXPECT_TRUE(parser.Successful());
    EXPECT_EQ(parser.SQLList().Count(), 40000);
}

// --- The simple statements ------------------------------------------------------------

struct TStmtCase
{
    const char *Name;
    QString Text;
    // Called with the parser after a successful single-statement parse. An ASSERT inside it leaves
    // only the callback, not the test that called it.
    std::function<void(const TSQLiteBaseParser &)> Check;
};

void PrintTo(const TStmtCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserSimpleStatements : public testing::TestWithParam<TStmtCase>
{};

TEST_P(BaseParserSimpleStatements, FillTheirNodes)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(GetParam().Text);
    EXPECT_TRUE(parser.Successful()) << parser.ErrorMessage().toStdString();
    // Stops here when the list does not hold exactly one statement, since the callbacks go on to
    // use the first node.
    ASSERT_EQ(parser.SQLList().Count(), 1);
    GetParam().Check(parser);
}

// SQLite is the judge of what the nodes write back.
TEST_P(BaseParserSimpleStatements, WriteBackWhatSQLiteAccepts)
{
    TSQLiteHelperParser parser;
    parser.SetSQL(GetParam().Text);
    ASSERT_EQ(parser.SQLList().Count(), 1);
    const QString text = parser.SQLList()[0]->GetText();
    TSQLiteHelperParser again;
    again.SetSQL(text);
    EXPECT_TRUE(again.Successful()) << text.toStdString();
    ASSERT_EQ(again.SQLList().Count(), 1);
    // The second output is compared with the first, not with the row's text. Writing back may
    // therefore change the spelling of the source, but it must settle after one pass.
    EXPECT_EQ(again.SQLList()[0]->GetText(), text);

    // What SQLite would reject for want of a schema or a transaction is not asked.
    const TSQLCommand command = parser.SQLList()[0]->SQLCommand();
    if (command == scBegin || command == scPragma || command == scExplain) {
        // Created per row, so a BEGIN run for one row leaves no open transaction in the oracle
        // used for the next. It is given the rewritten text, not the original.
        SQLiteOracle oracle;
        EXPECT_EQ(oracle.Exec(text), std::nullopt) << text.toStdString();
    }
}

// Names and values are expected as written, with their quotes and letter case, and a part that is
// absent reads as an empty string. The encryption key is the exception: it comes back without its
// quotes.
const TStmtCase StmtCases[] = {
    {"ExplainQueryPlan", u"EXPLAIN QUERY PLAN SELECT 1"_s,
     [](const TSQLiteBaseParser &p) {
         auto *explain = First<TExplainStmt>(p);
         ASSERT_TRUE(explain);
         EXPECT_TRUE(explain->QueryPlan());
         // The explained statement is a full node of its own type, nested in the EXPLAIN node; the
         // list itself still counts one statement.
         EXPECT_TRUE(dynamic_cast<TSelectStmt *>(explain->Statement()));
     }},
    {"BeginImmediateTransaction", u"BEGIN IMMEDIATE TRANSACTION"_s,
     [](const TSQLiteBaseParser &p) {
         auto *begin = First<TBeginStmt>(p);
         ASSERT_TRUE(begin);
         EXPECT_EQ(begin->TransactionKind(), u"IMMEDIATE"_s);
         // FullForm records that the optional word was written: TRANSACTION here, DATABASE for
         // ATTACH and DETACH, SAVEPOINT for RELEASE.
         EXPECT_TRUE(begin->FullForm());
     }},
    {"BeginKindAsWritten", u"begin deferred"_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_EQ(First<TBeginStmt>(p)->TransactionKind(), u"deferred"_s);
         EXPECT_FALSE(First<TBeginStmt>(p)->FullForm());
     }},
    {"End", u"END"_s,
     [](const TSQLiteBaseParser &p) {
         ASSERT_TRUE(First<TCommitStmt>(p));
         // END and COMMIT share one node class, so only the command value tells them apart.
         EXPECT_EQ(First<TCommitStmt>(p)->SQLCommand(), scEnd);
     }},
    {"CommitTransaction", u"COMMIT TRANSACTION"_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_EQ(First<TCommitStmt>(p)->SQLCommand(), scCommit);
         EXPECT_TRUE(First<TCommitStmt>(p)->FullForm());
     }},
    {"RollbackToSavepoint", u"ROLLBACK TO sp"_s,
     [](const TSQLiteBaseParser &p) {
         auto *rollback = First<TRollbackStmt>(p);
         EXPECT_EQ(rollback->SavepointName(), u"sp"_s);
         // ROLLBACK has two optional words and keeps a flag for each: FullSavepoint for SAVEPOINT
         // and FullForm for TRANSACTION.
         EXPECT_FALSE(rollback->FullSavepoint());
         EXPECT_FALSE(rollback->FullForm());
     }},
    {"RollbackFullForms", u"ROLLBACK TRANSACTION TO SAVEPOINT sp"_s,
     [](const TSQLiteBaseParser &p) {
         auto *rollback = First<TRollbackStmt>(p);
         EXPECT_TRUE(rollback->FullSavepoint());
         EXPECT_TRUE(rollback->FullForm());
     }},
    {"PlainRollback", u"ROLLBACK"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_EQ(First<TRollbackStmt>(p)->SavepointName(), u""_s); }},
    {"Savepoint", u"SAVEPOINT \"my sp\""_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_EQ(First<TSavepointStmt>(p)->SavepointName(), u"\"my sp\""_s);
     }},
    {"ReleaseSavepoint", u"RELEASE SAVEPOINT sp"_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_TRUE(First<TReleaseStmt>(p)->FullForm());
         EXPECT_EQ(First<TReleaseStmt>(p)->SavepointName(), u"sp"_s);
     }},
    {"PragmaNegativeValue", u"PRAGMA main.cache_size = -2000"_s,
     [](const TSQLiteBaseParser &p) {
         auto *pragma = First<TPragmaStmt>(p);
         EXPECT_EQ(pragma->DatabaseName(), u"main"_s);
         EXPECT_EQ(pragma->PragmaName(), u"cache_size"_s);
         // The sign belongs to the value's text; it is not split off or turned into a number.
         EXPECT_EQ(pragma->Value(), u"-2000"_s);
         // Tells the "= value" spelling from the "(value)" one, which otherwise fill the same
         // Value field.
         EXPECT_FALSE(pragma->UseParen());
     }},
    {"PragmaParenthesisedString", u"PRAGMA table_info('t')"_s,
     [](const TSQLiteBaseParser &p) {
         auto *pragma = First<TPragmaStmt>(p);
         EXPECT_EQ(pragma->DatabaseName(), u""_s);
         EXPECT_EQ(pragma->Value(), u"'t'"_s);
         EXPECT_TRUE(pragma->UseParen());
     }},
    {"PragmaWordValue", u"PRAGMA journal_mode = WAL"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_EQ(First<TPragmaStmt>(p)->Value(), u"WAL"_s); }},
    {"PragmaWithoutValue", u"PRAGMA integrity_check"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_EQ(First<TPragmaStmt>(p)->Value(), u""_s); }},
    {"AttachFullForm", u"ATTACH DATABASE 'a.db' AS a"_s,
     [](const TSQLiteBaseParser &p) {
         auto *attach = First<TAttachStmt>(p);
         EXPECT_TRUE(attach->FullForm());
         EXPECT_EQ(attach->FileName(), u"'a.db'"_s);
         EXPECT_EQ(attach->DatabaseName(), u"a"_s);
         EXPECT_TRUE(attach->EncryptionKey().isEmpty());
     }},
    {"AttachWithKey", u"ATTACH 'a.db' AS a KEY 'secret'"_s,
     [](const TSQLiteBaseParser &p) {
         auto *attach = First<TAttachStmt>(p);
         EXPECT_FALSE(attach->FullForm());
         EXPECT_EQ(attach->EncryptionKey(), QByteArray("secret"));
     }},
    {"AttachExpressionFile", u"ATTACH 'a' || '.db' AS a"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_EQ(First<TAttachStmt>(p)->FileName(), u"'a' || '.db'"_s); }},
    {"Detach", u"DETACH DATABASE a"_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_TRUE(First<TDetachStmt>(p)->FullForm());
         EXPECT_EQ(First<TDetachStmt>(p)->DatabaseName(), u"a"_s);
     }},
    {"VacuumInto", u"VACUUM INTO 'copy.db'"_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_EQ(First<TVacuumStmt>(p)->SchemaName(), u""_s);
         EXPECT_EQ(First<TVacuumStmt>(p)->FileName(), u"'copy.db'"_s);
     }},
    {"VacuumSchema", u"VACUUM main"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_EQ(First<TVacuumStmt>(p)->SchemaName(), u"main"_s); }},
    {"AnalyzeOneName", u"ANALYZE t"_s,
     [](const TSQLiteBaseParser &p) {
         // The grammar cannot tell whether a lone name is a schema or a table, so it lands in
         // DatabaseName and TableName stays empty. Code reading this node must allow for a table
         // name there.
         EXPECT_EQ(First<TAnalyzeStmt>(p)->DatabaseName(), u"t"_s);
         EXPECT_EQ(First<TAnalyzeStmt>(p)->TableName(), u""_s);
     }},
    {"AnalyzeQualified", u"ANALYZE s.t"_s,
     [](const TSQLiteBaseParser &p) {
         EXPECT_EQ(First<TAnalyzeStmt>(p)->DatabaseName(), u"s"_s);
         EXPECT_EQ(First<TAnalyzeStmt>(p)->TableName(), u"t"_s);
     }},
    {"ReindexExpressions", u"REINDEX expressions"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_TRUE(First<TReindexStmt>(p)->Expressions()); }},
    {"ReindexQualified", u"REINDEX s.i"_s,
     [](const TSQLiteBaseParser &p) {
         // Only the bare word EXPRESSIONS sets this flag; a qualified name fills the two name
         // fields instead.
         EXPECT_FALSE(First<TReindexStmt>(p)->Expressions());
         EXPECT_EQ(First<TReindexStmt>(p)->DatabaseName(), u"s"_s);
         EXPECT_EQ(First<TReindexStmt>(p)->ObjectName(), u"i"_s);
     }},
    {"ReindexAlone", u"REINDEX"_s,
     [](const TSQLiteBaseParser &p) {
         // REINDEX with no argument is valid, and both names being empty is how the node shows it.
         EXPECT_EQ(First<TReindexStmt>(p)->ObjectName(), u""_s);
         EXPECT_EQ(First<TReindexStmt>(p)->DatabaseName(), u""_s);
     }},
    {"DropTableIfExists", u"DROP TABLE IF EXISTS s.t"_s,
     [](const TSQLiteBaseParser &p) {
         auto *drop = First<TDropTableStmt>(p);
         ASSERT_TRUE(drop);
         EXPECT_TRUE(drop->IfExists());
         EXPECT_EQ(drop->DatabaseName(), u"s"_s);
         EXPECT_EQ(drop->TableName(), u"t"_s);
     }},
    {"DropIndex", u"DROP INDEX i"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_EQ(First<TDropIndexStmt>(p)->IndexName(), u"i"_s); }},
    {"DropTrigger", u"DROP TRIGGER main.tr"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_EQ(First<TDropTriggerStmt>(p)->TriggerName(), u"tr"_s); }},
    {"DropView", u"DROP VIEW IF EXISTS v"_s,
     [](const TSQLiteBaseParser &p) { EXPECT_EQ(First<TDropViewStmt>(p)->ViewName(), u"v"_s); }},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserSimpleStatements, testing::ValuesIn(StmtCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// A reserved word where a name belongs is reported, and the statement is kept with it.
TEST(BaseParserSimpleStatementsTest, ReservedWordAsNameIsReportedButKept)
{
    for (const QString &text : {u"SAVEPOINT select"_s, u"PRAGMA table = 1"_s}) {
        TSQLiteHelperParser parser;
        parser.SetSQL(text);
        EXPECT_EQ(ErrorCodes(parser), std::vector<int>{1}) << text.toStdString();
        // Ties the bare number 1, also used in the script table, to its message.
        EXPECT_EQ(TSQLiteBaseParser::ErrorStr(1, {}), u"ident expected"_s);
        EXPECT_EQ(parser.SQLList().Count(), 1) << text.toStdString();
    }
}

} // namespace
