/*
 * Tests the helper functions around the parser that turn a text into one statement, end a
 * statement with a semicolon, and format a script. Expected error texts come from a separate
 * TSQLiteParser, so the tests require the helpers to pass its listing on without fixing its
 * layout. The semicolon tests also hand their results to SQLite itself, which decides whether the
 * following statement stays separate. The last tests format encryption keys and parse them again,
 * to show that the bytes survive although other output redacts them.
 */
#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesHelperParser.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;
using SQLClassesTest::TSQLStyle;

namespace {

// The full error listing of a text, as the facade gives it.
QString ListingOf(const QString &Text)
{
    TSQLiteParser parser;
    parser.SetSQL(Text);
    return parser.ErrorMessage();
}

// The statements SQLite reads in a script, or nothing when it refuses one of them.
std::optional<int> SQLiteStatementCount(const QString &Script)
{
    sqlite3 *db = nullptr;
    // The database is in memory and empty. Preparing a statement that names a table would be
    // refused, so the scripts tested here do without tables.
    sqlite3_open(":memory:", &db);
    int count = 0;
    bool refused = false;
    // Kept in a variable because the pointer below walks through its bytes; a temporary would be
    // gone after the statement.
    const QByteArray utf8 = Script.toUtf8();
    const char *rest = utf8.constData();
    while (*rest && !refused) {
        sqlite3_stmt *statement = nullptr;
        // SQLite compiles the first statement of the remaining text and moves the pointer past it,
        // which is what advances the loop. A refusal ends the loop.
        refused = sqlite3_prepare_v2(db, rest, -1, &statement, &rest) != SQLITE_OK;
        // Blanks, comments or a lone semicolon succeed without giving a statement. They are not
        // counted, so "select 1; ;" counts as 1.
        if (statement)
            ++count;
        // Must come before the connection is closed, because sqlite3_close refuses while a
        // statement is open. Finalizing a null pointer does nothing.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return refused ? std::nullopt : std::optional<int>(count);
}

// ---------------------------------------------------------------------------------------
// One statement out of a text.

enum class TError : quint8 { None, Listing };

struct TParseCase
{
    const char *Name;
    QString Text;
    TSQLCommand Command; // scUnknown: no statement comes back
    // None can go together with scUnknown: the text parsed, or was empty, but did not hold exactly
    // one statement. A caller cannot take an empty error as proof that a statement came back.
    TError Error;
};

void PrintTo(const TParseCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class ParserToolsParseStatementTest : public testing::TestWithParam<TParseCase>
{};

TEST_P(ParserToolsParseStatementTest, GivesTheOneStatementOrTheListing)
{
    const TParseCase &c = GetParam();
    // Starts with text in it, so the None rows pass only if the call clears what an earlier one
    // left.
    QString error = u"left over"_s;
    const std::unique_ptr<TSQLStmt> statement = ParseStatement(c.Text, error);
    EXPECT_EQ(statement ? statement->SQLCommand() : scUnknown, c.Command);
    if (c.Error == TError::Listing) {
        EXPECT_EQ(error, ListingOf(c.Text));
        EXPECT_GT(error.count(u"\r\n"_s), 1) << "the whole listing, not one line";
    } else {
        EXPECT_EQ(error, QString());
    }
    // The variant without an error text has to agree on the outcome of each row.
    const std::unique_ptr<TSQLStmt> tried = TryParseStatement(c.Text);
    EXPECT_EQ(tried ? tried->SQLCommand() : scUnknown, c.Command);
}

// An empty text and one with just a comment differ: the first gives no statement and no error, the
// second gives the listing. Both have no statement to return, so a caller that treats them alike
// has to check the pointer and not the error.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParserToolsParseStatementTest,
    testing::Values(TParseCase{"OneSelect", u"select 1"_s, scSelect, TError::None},
                    TParseCase{"EndedBySemicolon", u"pragma foreign_keys;"_s, scPragma, TError::None},
                    TParseCase{"TwoStatements", u"select 1; select 2"_s, scUnknown, TError::None},
                    TParseCase{"Empty", QString(), scUnknown, TError::None},
                    TParseCase{"OnlyAComment", u"-- nothing here"_s, scUnknown, TError::Listing},
                    TParseCase{"SyntaxError", u"select from"_s, scUnknown, TError::Listing},
                    // The grammar's scanner reads "//" as two operators; the compacted
                    // text that the facade tries next has the note dropped.
                    TParseCase{"ParsesOnceCompacted", u"select 1 // note"_s, scSelect, TError::None}),
    [](const testing::TestParamInfo<TParseCase> &Info) { return std::string(Info.param.Name); });

TEST(ParserToolsParseStatementTest, TheCallerOwnsTheStatement)
{
    QString error;
    std::unique_ptr<TSQLStmt> statement = ParseStatement(u"create table t (a, b)"_s, error);
    ASSERT_NE(statement, nullptr);
    // Text is asked after the parsing call has returned, so the statement may not lean on anything
    // that ended with that call.
    EXPECT_TRUE(statement->Text().startsWith(u"CREATE TABLE [t]"_s)) << statement->Text().toStdString();
}

TEST(ParserToolsParseStatementTest, OrRaiseRaisesWithTheWholeListing)
{
    EXPECT_EQ(ParseStatementOrRaise(u"begin"_s)->SQLCommand(), scBegin);
    const QString bad = u"select 1;\r\nselect from t where;\r\nselect 3"_s;
    try {
        ParseStatementOrRaise(bad);
        // Reached if nothing was thrown. FAIL records the failure and returns from the test, so
        // the second half is then skipped.
        FAIL() << "no exception";
    } catch (const Jorv::System::Exception &e) {
        EXPECT_EQ(e.Message(), u"Parsing unsuccessful: "_s + ListingOf(bad));
        EXPECT_GE(e.Message().count(u"\r\n"_s), 3);
    }
    try {
        ParseStatementOrRaise(u"select 1; select 2"_s);
        FAIL() << "no exception";
    } catch (const Jorv::System::Exception &e) {
        // Two correct statements have no listing to show, so the message is the bare prefix. The
        // call still raises, because it promises exactly one statement.
        EXPECT_EQ(e.Message(), u"Parsing unsuccessful: "_s);
    }
}

// The helper parser: one attempt, and the short form of the listing.
TEST(ParserToolsParseSingleStatementTest, NoSecondAttemptAndTheShortListing)
{
    QString error;
    EXPECT_EQ(ParseSingleStatement(u"select 1"_s, error)->SQLCommand(), scSelect);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(ParseSingleStatement(u"select 1; select 2"_s, error), nullptr);
    EXPECT_EQ(error, QString());

    // ParseStatement accepts this same text, because it goes on to the compacted form. Here the
    // first refusal is final.
    EXPECT_EQ(ParseSingleStatement(u"select 1 // note"_s, error), nullptr);
    EXPECT_NE(error, QString());

    QString script;
    for (int i = 0; i < 30; ++i)
        script += u"select 1;\r\n"_s;
    script += u"select from;\r\nselect 2;\r\n"_s;
    EXPECT_EQ(ParseSingleStatement(script, error), nullptr);
    const QStringList lines = error.split(u"\r\n"_s, Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 15);
    EXPECT_TRUE(lines.back().startsWith(u"****"_s)) << "it ends at the first error";
    EXPECT_GT(ListingOf(script).size(), error.size());
}

// ---------------------------------------------------------------------------------------
// The final semicolon.

TEST(ParserToolsSemicolonTest, EndsWithSemicolonLooksAtOneCharacter)
{
    // The index counts from 1: in "a;" the semicolon is at 2. Indexes outside the text, such as 3,
    // 0 and -1, give false and need no check by the caller.
    struct
    {
        const char *Text;
        int Index;
        bool Expected;
    } const cases[] = {{"a;", 2, true}, {"a;", 3, false}, {"a;", 0, false}, {"a;", -1, false},
                       {"a;", 1, false}, {";", 1, true},  {"", 1, false}};
    for (const auto &c : cases)
        EXPECT_EQ(EndsWithSemicolon(QString::fromUtf8(c.Text), c.Index), c.Expected) << c.Text << " " << c.Index;
}

struct TSemicolonCase
{
    const char *Name;
    QString Text;
    QString Expected;
};

void PrintTo(const TSemicolonCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class ParserToolsAddSemicolonTest : public testing::TestWithParam<TSemicolonCase>
{};

TEST_P(ParserToolsAddSemicolonTest, EndsTheStatement)
{
    const TSemicolonCase &c = GetParam();
    const QString ended = AddTrailingSemicolon(c.Text);
    EXPECT_EQ(ended, c.Expected);
    // An empty text becomes a lone ";", which SQLite does not count as a statement, so there is
    // nothing to keep apart.
    if (c.Text.trimmed().isEmpty())
        return;
    // What follows the statement in a script must stay a statement of its own.
    const std::optional<int> alone = SQLiteStatementCount(ended);
    // The next line dereferences the count, so a refused script has to stop the test here.
    ASSERT_TRUE(alone.has_value()) << ended.toStdString();
    // Were the new semicolon lost in a comment, SQLite would read on into the next select. "select
    // 1 -- note;" followed by it would be refused as one broken statement instead of counting 2.
    EXPECT_EQ(SQLiteStatementCount(ended + u"\r\nselect 'next';"_s), *alone + 1) << ended.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParserToolsAddSemicolonTest,
    testing::Values(
        TSemicolonCase{"Appended", u"select 1"_s, u"select 1;"_s},
        TSemicolonCase{"AlreadyThere", u"select 1;"_s, u"select 1;"_s},
        TSemicolonCase{"BlankAfterTheSemicolon", u"select 1; "_s, u"select 1; ;"_s},
        TSemicolonCase{"Empty", QString(), u";"_s},
        TSemicolonCase{"OpenLineComment", u"select 1 -- note"_s, u"select 1 -- note\r\n;"_s},
        TSemicolonCase{"SemicolonInsideTheComment", u"select 1 -- note;"_s, u"select 1 -- note;\r\n;"_s},
        TSemicolonCase{"CommentAfterTheSemicolon", u"select 1; -- done"_s, u"select 1; -- done\r\n;"_s},
        TSemicolonCase{"LineCommentClosedByALineBreak", u"select 1 -- note\nwhere 1"_s,
                       u"select 1 -- note\nwhere 1;"_s},
        TSemicolonCase{"LineBreakEndsTheComment", u"select 1 -- note\n"_s, u"select 1 -- note\n;"_s},
        TSemicolonCase{"CarriageReturnAloneDoesNot", u"select 1 -- note\r"_s, u"select 1 -- note\r\r\n;"_s},
        TSemicolonCase{"DashesInALiteral", u"select '--'"_s, u"select '--';"_s},
        TSemicolonCase{"DashesInAName", u"select 1 as [a--b]"_s, u"select 1 as [a--b];"_s},
        TSemicolonCase{"ClosedBlockComment", u"select 1 /* note */"_s, u"select 1 /* note */;"_s},
        TSemicolonCase{"OpenBlockComment", u"select 1 /* note"_s, u"select 1 /* note*/;"_s},
        TSemicolonCase{"LineCommentInsideABlockComment", u"select 1 /* -- */"_s, u"select 1 /* -- */;"_s}),
    [](const testing::TestParamInfo<TSemicolonCase> &Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------------------
// Formatting a script.

TEST(ParserToolsFormatTest, EveryStatementOnItsOwnFollowedByAnEmptyLine)
{
    EXPECT_EQ(FormatSQLScript(u"select 1;select 2"_s), u"SELECT 1;\r\n\r\nSELECT 2;\r\n\r\n"_s);
    EXPECT_EQ(FormatSQLScript(QString()), QString());
    // Created after the first two checks because those expect keywords in capitals. The check
    // below also shows that the comment between the statements is not carried over.
    TSQLStyle lowerCase(1, 2);
    EXPECT_EQ(FormatSQLScript(u"BEGIN; -- start\r\nCOMMIT"_s), u"begin;\r\n\r\ncommit;\r\n\r\n"_s);
}

TEST(ParserToolsFormatTest, RaisesWithTheListing)
{
    const QString bad = u"select 1;\r\nselect from"_s;
    try {
        FormatSQLScript(bad);
        FAIL() << "no exception";
    } catch (const Jorv::System::Exception &e) {
        // The listing stands alone here, without the prefix that ParseStatementOrRaise puts in
        // front.
        EXPECT_EQ(e.Message(), ListingOf(bad));
        EXPECT_NE(e.Message(), QString());
    }
}

// The user's own script keeps its keys; everywhere else the statements show them
// redacted.
TEST(ParserToolsFormatTest, KeysAreWrittenAsTyped)
{
    struct
    {
        const char *Name;
        QString Text;
        // Without the ending: the loop adds the semicolon and the empty line. Names gain brackets
        // and hex digits become capitals, but the key keeps its value and its doubled quotes.
        QString Formatted;
    } const cases[] = {
        {"AttachStringKey", u"attach 'a.db' as aux key 'secret'"_s, u"ATTACH 'a.db' AS [aux] KEY 'secret'"_s},
        {"AttachKeyWithQuote", u"attach 'a.db' as aux key 'it''s'"_s, u"ATTACH 'a.db' AS [aux] KEY 'it''s'"_s},
        {"AttachBlobKey", u"attach database 'a.db' as aux key x'00ff'"_s,
         u"ATTACH DATABASE 'a.db' AS [aux] KEY x'00FF'"_s},
        {"AttachNoKey", u"attach 'a.db' as aux"_s, u"ATTACH 'a.db' AS [aux]"_s},
        {"KeyPragma", u"pragma key = 'secret'"_s, u"PRAGMA key = 'secret'"_s},
        {"RekeyPragmaInParentheses", u"pragma main.rekey('new')"_s, u"PRAGMA [main].rekey('new')"_s},
        {"ExplainedAttach", u"explain attach 'a.db' as aux key 'k'"_s, u"EXPLAIN ATTACH 'a.db' AS [aux] KEY 'k'"_s},
    };
    for (const auto &c : cases) {
        // Names the row in a failure message, since these cases share one plain test.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FormatSQLScript(c.Text), c.Formatted + u";\r\n\r\n"_s);
    }
    const std::unique_ptr<TSQLStmt> attach = TryParseStatement(cases[0].Text);
    ASSERT_NE(attach, nullptr);
    // The same statement as the first row, asked for its own text, hides the key. Code that must
    // write a usable key has to go through FormatSQLScript.
    EXPECT_EQ(attach->Text(), u"ATTACH 'a.db' AS [aux] KEY '***'"_s);
}

// A formatted key gives the connection the bytes the typed one gave.
TEST(ParserToolsFormatTest, FormattedKeysReadAsTheSameBytes)
{
    // Compares the parsed bytes and not the texts, because formatting may change the spelling:
    // x'00ff' comes back as x'00FF'.
    for (const QString &key : {u"'secret'"_s, u"'it''s'"_s, u"x'00ff'"_s, u"x'41'"_s, u"x'2727'"_s, u"'é'"_s}) {
        const QString text = u"attach 'a.db' as aux key "_s + key;
        const QString formatted = FormatSQLScript(text);
        const std::unique_ptr<TSQLStmt> original = TryParseStatement(text);
        const std::unique_ptr<TSQLStmt> reparsed = TryParseStatement(formatted);
        ASSERT_NE(original, nullptr) << text.toStdString();
        ASSERT_NE(reparsed, nullptr) << formatted.toStdString();
        // The casts are unchecked. They hold because the texts built above are attach statements,
        // and the two ASSERTs have ruled out null.
        EXPECT_EQ(static_cast<TAttachStmt &>(*reparsed).EncryptionKey(),
                  static_cast<TAttachStmt &>(*original).EncryptionKey())
            << formatted.toStdString();
    }
}

} // namespace
