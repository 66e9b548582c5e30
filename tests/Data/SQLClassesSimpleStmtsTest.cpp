#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/SQLClassesSimpleStmts.h"

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;
using namespace SQLClassesTest;

namespace {

// Works for any node type with SetSavepointName, which lets ROLLBACK TO, SAVEPOINT and RELEASE
// share it. The name goes in bare and comes out bracketed: sp is written as [sp].
template <class Stmt>
std::unique_ptr<Stmt> Savepoint(const char *Name)
{
    auto statement = std::make_unique<Stmt>();
    statement->SetSavepointName(QString::fromUtf8(Name));
    return statement;
}

// The parameters go by position, not by meaning. A lone name is stored as the database name, so
// Analyze("t", "") gives ANALYZE [t] although t is a table; with two names the first is the schema
// and the second the table.
std::unique_ptr<TAnalyzeStmt> Analyze(const char *First, const char *Second)
{
    auto statement = std::make_unique<TAnalyzeStmt>();
    statement->SetDatabaseName(QString::fromUtf8(First));
    statement->SetTableName(QString::fromUtf8(Second));
    return statement;
}

// Into is SQL text with its own quotes, not a bare path: "'copy.db'" comes out unchanged after
// INTO. Schema is a bare name and gets brackets. An empty string for either leaves that part out.
std::unique_ptr<TVacuumStmt> Vacuum(const char *Schema, const char *Into)
{
    auto statement = std::make_unique<TVacuumStmt>();
    statement->SetSchemaName(QString::fromUtf8(Schema));
    statement->SetFileName(QString::fromUtf8(Into));
    return statement;
}

std::unique_ptr<TPragmaStmt> Pragma(const char *Schema, const char *Name, const QString &Value,
                                    bool UseParen = false)
{
    auto statement = std::make_unique<TPragmaStmt>();
    statement->SetDatabaseName(QString::fromUtf8(Schema));
    statement->SetPragmaName(QString::fromUtf8(Name));
    statement->SetValue(Value);
    statement->SetUseParen(UseParen);
    return statement;
}

// A null Key skips the setter altogether, so the node has no KEY clause. A given Key is SQL text,
// so a string literal brings its own quotes, as the file name does.
std::unique_ptr<TAttachStmt> Attach(const char *Key)
{
    auto statement = std::make_unique<TAttachStmt>();
    statement->SetFileName(QStringLiteral("'a.db'"));
    statement->SetDatabaseName(QStringLiteral("aux"));
    if (Key)
        statement->SetEncryptionKey(QString::fromUtf8(Key));
    return statement;
}

// Each DROP node has a differently named setter for its object, so the caller passes that setter
// as a member pointer. An empty Schema writes the name alone, without a leading dot.
template <class Stmt>
std::unique_ptr<Stmt> Drop(const char *Schema, const char *Name, bool IfExists,
                           void (Stmt::*SetName)(const QString &))
{
    auto statement = std::make_unique<Stmt>();
    statement->SetDatabaseName(QString::fromUtf8(Schema));
    (statement.get()->*SetName)(QString::fromUtf8(Name));
    statement->SetIfExists(IfExists);
    return statement;
}

// Each row holds a case name, a builder and the expected text. The rows that end in TCheck::None
// have text that SQLite is not expected to prepare, such as an EXPLAIN with nothing after it.
const TGoldenCase SimpleStmtCases[] = {
    {"Begin", [] { return std::make_unique<TBeginStmt>(); }, "BEGIN"},
    {"BeginImmediate",
     [] {
         auto statement = std::make_unique<TBeginStmt>();
         statement->SetTransactionKind(QStringLiteral("IMMEDIATE"));
         return statement;
     },
     "BEGIN IMMEDIATE"},
    {"BeginImmediateTransactionAsTyped",
     [] {
         auto statement = std::make_unique<TBeginStmt>();
         // A lower-case kind is still written as a keyword: immediate becomes IMMEDIATE.
         statement->SetTransactionKind(QStringLiteral("immediate"));
         statement->SetFullForm(true);
         return statement;
     },
     "BEGIN IMMEDIATE TRANSACTION"},
    {"Commit", [] { return std::make_unique<TCommitStmt>(); }, "COMMIT"},
    {"EndTransaction",
     [] {
         auto statement = std::make_unique<TCommitStmt>();
         // COMMIT and END share one node class; the command set here picks the word.
         statement->SetSQLCommand(scEnd);
         statement->SetFullForm(true);
         return statement;
     },
     "END TRANSACTION"},
    {"PlainRollbackEndsWithABlank", [] { return std::make_unique<TRollbackStmt>(); }, "ROLLBACK "},
    {"RollbackToSavepoint", [] { return Savepoint<TRollbackStmt>("sp"); }, "ROLLBACK TO [sp]"},
    {"RollbackWithEveryWord",
     [] {
         auto statement = Savepoint<TRollbackStmt>("sp");
         statement->SetFullForm(true);
         // Two flags govern two optional words: the full form adds TRANSACTION and the full
         // savepoint adds SAVEPOINT. In RELEASE, which has no TRANSACTION word, the full form adds
         // SAVEPOINT instead.
         statement->SetFullSavepoint(true);
         return statement;
     },
     "ROLLBACK TRANSACTION TO SAVEPOINT [sp]"},
    {"Savepoint", [] { return Savepoint<TSavepointStmt>("sp"); }, "SAVEPOINT [sp]"},
    {"Release", [] { return Savepoint<TReleaseStmt>("sp"); }, "RELEASE [sp]"},
    {"ReleaseSavepoint",
     [] {
         auto statement = Savepoint<TReleaseStmt>("sp");
         statement->SetFullForm(true);
         return statement;
     },
     "RELEASE SAVEPOINT [sp]"},
    {"AnalyzeEverything", [] { return Analyze("", ""); }, "ANALYZE"},
    {"AnalyzeTable", [] { return Analyze("t", ""); }, "ANALYZE [t]"},
    {"AnalyzeQualifiedTable", [] { return Analyze("main", "t"); }, "ANALYZE [main].[t]"},
    {"Vacuum", [] { return Vacuum("", ""); }, "VACUUM"},
    {"VacuumIntoKeepsTheFileText", [] { return Vacuum("", "'copy.db'"); }, "VACUUM INTO 'copy.db'"},
    {"VacuumSchemaInto", [] { return Vacuum("main", "'copy.db'"); }, "VACUUM [main] INTO 'copy.db'"},
    {"Reindex", [] { return std::make_unique<TReindexStmt>(); }, "REINDEX"},
    {"ReindexQualifiedIndex",
     [] {
         auto statement = std::make_unique<TReindexStmt>();
         statement->SetDatabaseName(QStringLiteral("main"));
         statement->SetObjectName(QStringLiteral("i"));
         return statement;
     },
     "REINDEX [main].[i]"},
    // Older SQLite libraries, such as the one the tests run on, do not know this form.
    {"ReindexExpressionsIgnoresTheName",
     [] {
         auto statement = std::make_unique<TReindexStmt>();
         // The name is set on purpose so that the case shows it being dropped: EXPRESSIONS takes
         // precedence and [i] does not appear in the text.
         statement->SetObjectName(QStringLiteral("i"));
         statement->SetExpressions(true);
         return statement;
     },
     "REINDEX EXPRESSIONS", nullptr, nullptr, nullptr, TCheck::None},
    {"DropTableIfExistsQualified",
     [] { return Drop<TDropTableStmt>("main", "t", true, &TDropTableStmt::SetTableName); },
     "DROP TABLE IF EXISTS [main].[t]"},
    {"DropIndexWithoutSchemaHasNoDot",
     [] { return Drop<TDropIndexStmt>("", "i", false, &TDropIndexStmt::SetIndexName); }, "DROP INDEX [i]"},
    {"DropTrigger", [] { return Drop<TDropTriggerStmt>("", "tr", false, &TDropTriggerStmt::SetTriggerName); },
     "DROP TRIGGER [tr]"},
    {"DropViewIfExists", [] { return Drop<TDropViewStmt>("main", "v", true, &TDropViewStmt::SetViewName); },
     "DROP VIEW IF EXISTS [main].[v]"},
    {"PragmaKeepsAWordValue", [] { return Pragma("", "journal_mode", QStringLiteral("wal")); },
     "PRAGMA journal_mode = wal"},
    {"PragmaSchemaQuotedNameAndParenthesisedValueNot",
     [] { return Pragma("main", "table_info", QStringLiteral("t"), true); }, "PRAGMA [main].table_info(t)"},
    {"PragmaOnlyRead", [] { return Pragma("", "foreign_keys", QString()); }, "PRAGMA foreign_keys"},
    {"Attach", [] { return Attach(nullptr); }, "ATTACH 'a.db' AS [aux]"},
    {"AttachDatabaseKeyNotShown",
     [] {
         // The text shows '***' for any key, so a reader of the SQL learns that there is a key but
         // not its value or length.
         auto statement = Attach("'secret'");
         statement->SetFullForm(true);
         return statement;
     },
     "ATTACH DATABASE 'a.db' AS [aux] KEY '***'"},
    {"Detach",
     [] {
         auto statement = std::make_unique<TDetachStmt>();
         statement->SetDatabaseName(QStringLiteral("aux"));
         return statement;
     },
     "DETACH [aux]"},
    {"DetachDatabase",
     [] {
         auto statement = std::make_unique<TDetachStmt>();
         statement->SetDatabaseName(QStringLiteral("aux"));
         statement->SetFullForm(true);
         return statement;
     },
     "DETACH DATABASE [aux]"},
    {"ExplainQueryPlan",
     [] {
         auto statement = std::make_unique<TExplainStmt>();
         statement->SetQueryPlan(true);
         // The inner SELECT keeps its own line layout after the prefix, hence the line break
         // before FROM in the expected text.
         statement->SetStatement(Select(Core({QStringLiteral("a")}, From(Table(QStringLiteral("t"))))));
         return statement;
     },
     "EXPLAIN QUERY PLAN SELECT [a]\nFROM   [t]"},
    {"ExplainWithoutStatement", [] { return std::make_unique<TExplainStmt>(); }, "EXPLAIN ", nullptr, nullptr,
     nullptr, TCheck::None},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesSimpleStmtGoldenTest, SimpleStmtCases);

// ---------------------------------------------------------------------------------------
// PRAGMA values: one token SQLite reads as a value, or a string literal.

struct PragmaValueCase
{
    const char *name;
    const char *pragma;
    QString value;
    // Expected text of the value alone, as it stands after " = "; the test adds the front part
    // itself.
    QString written;
    bool sqliteTakesIt = true;
};

// GoogleTest finds this by argument type and prints the case name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const PragmaValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class SQLClassesPragmaValueTest : public testing::TestWithParam<PragmaValueCase>
{};

// Checks the exact text first, then that SQLite can compile it. The value must stay a single token
// or literal: if part of it were read as further SQL, the expected text would not match.
TEST_P(SQLClassesPragmaValueTest, IsWrittenAsOneValueSQLiteTakes)
{
    const PragmaValueCase &c = GetParam();
    const QString text = Pragma("", c.pragma, c.value)->Text();
    EXPECT_EQ(text, QStringLiteral("PRAGMA ") + QString::fromUtf8(c.pragma) + QStringLiteral(" = ") + c.written);
    if (c.sqliteTakesIt) {
        // An empty error string means that the statement was prepared without complaint.
        EXPECT_EQ(GoldenDatabase().PrepareError(QStringLiteral("EXPLAIN ") + text), QString());
    }
}

// Words, signed integers, 0x numbers and complete quoted tokens stay bare. Other values become a
// string literal with inner quotes doubled: it's turns into 'it''s'. A number past
// 9223372036854775807 is quoted too, and a token followed by more text, such as 'a'; DROP TABLE t;
// --, is quoted as a whole.
INSTANTIATE_TEST_SUITE_P(
    , SQLClassesPragmaValueTest,
    testing::Values(
        PragmaValueCase{"Word", "journal_mode", "wal", "wal"},
        PragmaValueCase{"NegativeNumber", "cache_size", "-2000", "-2000"},
        PragmaValueCase{"Number", "user_version", "7", "7"},
        PragmaValueCase{"PlusSign", "user_version", "+7", "+7"},
        PragmaValueCase{"HexNumber", "user_version", "0x1F", "0x1F"},
        PragmaValueCase{"DollarHexIsAParameterToSQLite", "user_version", "$1F", "'$1F'"},
        PragmaValueCase{"NumberBeyond64Bits", "user_version", "99999999999999999999", "'99999999999999999999'"},
        PragmaValueCase{"TwoWords", "user_version", "x y", "'x y'"},
        PragmaValueCase{"Real", "user_version", "1.5", "'1.5'"},
        PragmaValueCase{"QuoteInside", "user_version", "it's", "'it''s'"},
        PragmaValueCase{"CallLike", "user_version", "table_info(t)", "'table_info(t)'"},
        PragmaValueCase{"QuotedText", "user_version", "'abc'", "'abc'"},
        PragmaValueCase{"QuotedName", "user_version", "\"abc\"", "\"abc\""},
        // SQLite's PRAGMA takes no blob literal; the value is still one token.
        PragmaValueCase{"BlobLiteral", "user_version", "x'00ff'", "x'00ff'", false},
        PragmaValueCase{"BadBlobLiteral", "user_version", "x'0g'", "'x''0g'''"},
        PragmaValueCase{"QuoteThenMoreStatements", "user_version", "'a'; DROP TABLE t; --",
                        "'''a''; DROP TABLE t; --'"},
        PragmaValueCase{"BlobThenMoreStatements", "user_version", "x'00'; DROP TABLE t",
                        "'x''00''; DROP TABLE t'"}),
    [](const testing::TestParamInfo<PragmaValueCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Keys stay out of statement texts.

TEST(SQLClassesKeyTest, AttachKeyFromEveryFormIsHeldAsBytes)
{
    // A blob literal is decoded, with hex digits in either letter case, so x'0a0B' becomes the two
    // bytes 0a and 0b. A quoted string loses its quotes, and a bare word is taken as it is.
    EXPECT_EQ(Attach("x'0a0B'")->EncryptionKey(), QByteArray("\x0a\x0b", 2));
    EXPECT_EQ(Attach("'secret'")->EncryptionKey(), QByteArray("secret"));
    EXPECT_EQ(Attach("plain")->EncryptionKey(), QByteArray("plain"));

    auto statement = Attach("'secret'");
    // Three hex digits do not make whole bytes, so the setter throws. The old key must survive the
    // failed call, which the next line checks.
    EXPECT_THROW(statement->SetEncryptionKey(QStringLiteral("x'abc'")), Jorv::System::Exception);
    EXPECT_EQ(statement->EncryptionKey(), QByteArray("secret"));
}

TEST(SQLClassesKeyTest, AttachTextShowsNoKeyAndTheConnectionTextBindsIt)
{
    auto statement = Attach("'secret'");
    // This statement is really executed below, so the file is placed in the test database's folder
    // rather than at the relative path a.db.
    statement->SetFileName(QStringLiteral("'") + GoldenDatabase().FolderPath() + QStringLiteral("/keyed.db'"));
    EXPECT_FALSE(statement->Text().contains(QStringLiteral("secret")));
    // The key must not show up in hex either, whatever the letter case of the digits.
    EXPECT_FALSE(statement->Text().contains(QStringLiteral("736563726574"), Qt::CaseInsensitive));

    // This is the text for a real connection: a ? stands where the key belongs, so the caller has
    // to bind EncryptionKey() before stepping.
    const QString connectionText = statement->GetTextWithKeyParameter();
    EXPECT_TRUE(connectionText.endsWith(QStringLiteral(" AS [aux] KEY ?")));
    EXPECT_FALSE(connectionText.contains(QStringLiteral("secret")));

    TTestDatabase database{QString()};
    sqlite3_stmt *attach = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database.Handle(), connectionText.toUtf8().constData(), -1, &attach, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(database.Handle());
    const QByteArray &key = statement->EncryptionKey();
    // Parameter 1 is the ? after KEY. The explicit size lets a key contain zero bytes, and
    // SQLITE_TRANSIENT makes SQLite take its own copy.
    sqlite3_bind_blob(attach, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(attach), SQLITE_DONE) << sqlite3_errmsg(database.Handle());
    sqlite3_finalize(attach);
    // Finding aux in the database list proves that the ATTACH took effect, not merely that it
    // compiled.
    EXPECT_EQ(database.Rows(QStringLiteral("SELECT name FROM pragma_database_list WHERE name = 'aux'")).size(),
              1u);
}

TEST(SQLClassesKeyTest, AttachWithoutKeyHasNoParameter)
{
    // With no key there is nothing to bind, so the text must not contain a ? that would be left
    // unbound.
    EXPECT_EQ(Attach(nullptr)->GetTextWithKeyParameter(), QStringLiteral("ATTACH 'a.db' AS [aux]"));
}

TEST(SQLClassesKeyTest, KeyPragmasShowNoValue)
{
    // SQLite reads a quoted pragma name dequoted.
    for (const char *name : {"key", "REKEY", "hexkey", "hexrekey", "textkey", "textrekey",
                             "\"key\"", "[rekey]", "`HexKey`", "'hexrekey'"}) {
        SCOPED_TRACE(name);
        const auto statement = Pragma("", name, QStringLiteral("'secret'"));
        // Recognition ignores letter case and the four quoting styles, yet the text below keeps
        // the name exactly as it was typed.
        EXPECT_TRUE(statement->IsKeyPragma());
        EXPECT_EQ(statement->Text(), QStringLiteral("PRAGMA ") + QString::fromUtf8(name) + QStringLiteral(" = '***'"));
        EXPECT_EQ(statement->GetTextWithKey(),
                  QStringLiteral("PRAGMA ") + QString::fromUtf8(name) + QStringLiteral(" = 'secret'"));
        // The masked text must remain valid SQL, so the mask is itself a string literal.
        EXPECT_EQ(GoldenDatabase().PrepareError(QStringLiteral("EXPLAIN ") + statement->Text()), QString());
    }
    // An unquoted value becomes a literal when the key is written out: it's gives 'it''s'. The
    // mask replaces the whole value in the parenthesised form too.
    const auto parenthesised = Pragma("main", "key", QStringLiteral("it's"), true);
    EXPECT_EQ(parenthesised->Text(), QStringLiteral("PRAGMA [main].key('***')"));
    EXPECT_EQ(parenthesised->GetTextWithKey(), QStringLiteral("PRAGMA [main].key('it''s')"));
    EXPECT_FALSE(Pragma("", "keys", QStringLiteral("1"))->IsKeyPragma());
    EXPECT_FALSE(Pragma("", "\"k\"\"ey\"", QStringLiteral("1"))->IsKeyPragma());
}

} // namespace
