/*
 * Checks how the text around a caret becomes the set of token kinds that completion may propose.
 * The text is cut to the statement at the caret, tokenized, and matched against a table of
 * numbered patterns whose deciding row gives the expected kinds; with no tokens before the caret
 * the statement starters are expected, and with no matching row every kind is. The parameterized
 * tests run that whole path through Analyze, while the later ones call the single steps directly.
 * The last test runs the cut that remembers a statement boundary between calls against the cut
 * that starts afresh.
 */
#include "Common/CompletionProposalContext.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

using namespace Stelvane;
using namespace Jorv::SQLite3;

namespace {

// The fragment a popup reports: the word characters right before the caret.
QString contextTypedFragment(const QString &text)
{
    // Walks back from the end over letters, digits and underscores: "select id, na" gives "na",
    // and "select * from main." gives an empty fragment because the dot stops it at once.
    qsizetype start = text.size();
    while (start > 0 && (text.at(start - 1).isLetterOrNumber() || text.at(start - 1) == u'_'))
        --start;
    return text.mid(start);
}

// The caret at the end of the last line of Text, as an editor reports it.
TCompletionContext contextAtEnd(const QString &text, TSQLTokenTypes &expected)
{
    // Splitting an empty text still gives one empty line, so constLast() is valid and the caret is
    // at row 1, column 1.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    TCompletionContext context;
    context.FCurrentInput = contextTypedFragment(text);
    // Row and column count from 1, and the column is one past the last character: "select
    // 1;\r\ndelete from " gives row 2, column 13.
    expected = context.Analyze(lines, int(lines.size()), int(lines.constLast().size()) + 1);
    return context;
}

// Used for failure messages only; a full set is shortened to two words instead of listing each
// kind.
std::string contextKindNames(const TSQLTokenTypes &set)
{
    if (set.all())
        return "every kind";
    std::string names;
    for (int kind = 0; kind < SQLTokenTypeCount; ++kind) {
        // The name is copied by pointer and length, so it need not end in a null character.
        if (set.test(std::size_t(kind)))
            names += std::string(SQLTokenTypeName(TSQLTokenType(kind)).data(),
                                 SQLTokenTypeName(TSQLTokenType(kind)).size()) + " ";
    }
    return names;
}

struct ExpectedTokensCase
{
    const char *name;
    const char *text;
    // Two rows can expect the same kinds, as 96 and 97 do below, so the row number is checked in
    // addition to the set.
    int row;  // the row that decides; 0 when none does
    std::vector<TSQLTokenType> kinds;  // empty: every kind
};

// The 28 kinds that can begin a statement. StatementStartTest compares the whole set, so a new
// starter has to be added here and in the count there.
const TSQLTokenTypes contextStarters = SQLTokenTypes({
    stAlterTable, stAnalyze, stAttach, stBegin, stCommit, stCreateIndex, stCreateTable,
    stCreateTrigger, stCreateView, stCreateVirtualTable, stDelete, stDetach, stDropIndex,
    stDropTable, stDropTrigger, stDropView, stEnd, stExplain, stInsert, stPragma, stReindex,
    stRelease, stReplace, stRollback, stSavepoint, stSelect, stUpdate, stVacuum,
});

const std::vector<TSQLTokenType> contextSelectList = {
    stAllFields, stAll, stCount, stCURRENT_DATE, stCURRENT_TIME, stCURRENT_TIMESTAMP,
    stDistinct, stFieldName};
// Shared by the cases after FROM, after a comma in FROM and after a comma in a join: three
// different rows that expect the same kinds.
const std::vector<TSQLTokenType> contextTableKinds = {stDatabaseName, stTableName, stViewName};
const std::vector<TSQLTokenType> contextColumnConstraints = {
    stCheck, stCollate, stConstraint, stDefault, stNotNull, stPrimaryKey, stReferences, stUnique,
    stGenerated};
// Shared by INSERT OR, UPDATE OR and the place after NOT NULL in a column definition.
const std::vector<TSQLTokenType> contextConflictActions = {
    stAbort, stFail, stIgnore, stReplace, stRollback};

class ExpectedTokensTest : public testing::TestWithParam<ExpectedTokensCase>
{};

// The kinds are those the pattern table lists for the row, written out here rather than
// read back from the table.
TEST_P(ExpectedTokensTest, ExpectsTheKindsOfTheDecidingRow)
{
    const ExpectedTokensCase &c = GetParam();
    TSQLTokenTypes expected;
    const TCompletionContext context = contextAtEnd(QString::fromUtf8(c.text), expected);
    // The lookup is repeated on the tokens Analyze left in the context, because Analyze hands back
    // only the kinds and not the row they came from. A null result stands for row 0.
    const TCompletionPattern *row = FindCompletionPattern(context.FTokensBefore);
    EXPECT_EQ(row ? row->Row : 0, c.row);
    // An empty list means every kind, not none: the Arithmetic case has row 0 and {}, and wants
    // the full set.
    TSQLTokenTypes wanted = c.kinds.empty() ? AllSQLTokenTypes() : TSQLTokenTypes();
    for (TSQLTokenType kind : c.kinds)
        wanted.set(kind);
    EXPECT_EQ(expected, wanted) << "got " << contextKindNames(expected) << "\nwanted " << contextKindNames(wanted);
}

// Each case's name becomes part of a test name, so it must be unique and made of letters and
// digits. In the Partial cases the unfinished word does not count as a token: "select id, na" is
// decided by the comma before "na".
INSTANTIATE_TEST_SUITE_P(
    CompletionContext, ExpectedTokensTest,
    testing::Values(
        ExpectedTokensCase{"SchemaDotInFrom", "select * from main.", 196, {stTableName, stViewName}},
        ExpectedTokensCase{"PartialWordAfterCommaInSelect", "select id, na", 188, contextSelectList},
        ExpectedTokensCase{"CommaInFrom", "select * from a, ", 195, contextTableKinds},
        ExpectedTokensCase{"PartialTableAfterCommaInFrom", "select * from a, ord", 195, contextTableKinds},
        ExpectedTokensCase{"CommaInJoin", "select * from a join b, ", 206, contextTableKinds},
        ExpectedTokensCase{"ColumnAndCommaInCreateTable", "create table t(a, ", 96,
                           {stCheck, stConstraint, stForeignKey, stPrimaryKey, stUnique}},
        ExpectedTokensCase{"TypeAndCommaInCreateTable", "create table t(a integer, ", 97,
                           {stCheck, stConstraint, stForeignKey, stPrimaryKey, stUnique}},
        ExpectedTokensCase{"ColumnAloneInCreateTable", "create table t(a ", 92,
                           {stCheck, stCollate, stConstraint, stDefault, stFieldType, stNotNull, stPrimaryKey,
                            stReferences, stUnique, stGenerated}},
        ExpectedTokensCase{"TypeInCreateTable", "create table t(a integer ", 93, contextColumnConstraints},
        ExpectedTokensCase{"Drop", "drop ", 135, {stIndex, stTable, stTrigger, stView}},
        ExpectedTokensCase{"With", "with ", 226, {stRecursive}},
        ExpectedTokensCase{"Arithmetic", "select * from t where a = b + ", 0, {}},
        ExpectedTokensCase{"TableDot", "select t.", 1, {stAllFields, stFieldName}},
        ExpectedTokensCase{"InsertOr", "insert or ", 151, contextConflictActions},
        ExpectedTokensCase{"UpdateOr", "update or ", 211, contextConflictActions},
        ExpectedTokensCase{"NotNullInCreateTable", "create table t(a integer not null ", 69, contextConflictActions},
        ExpectedTokensCase{"DeleteFrom", "delete from ", 122, {stDatabaseName, stTableName}},
        ExpectedTokensCase{"SecondStatementOfScript", "select 1;\r\ndelete from ", 122, {stDatabaseName, stTableName}},
        ExpectedTokensCase{"Pragma", "pragma ", 170, {stPragmaName}},
        // The trigger-aware split gives the blank at the end a statement of its own.
        ExpectedTokensCase{"FromAfterAScriptWithATrigger",
                           "create trigger tr after insert on t begin select 1; end;\r\nselect * from ", 194,
                           contextTableKinds}),
    [](const testing::TestParamInfo<ExpectedTokensCase> &info) { return std::string(info.param.name); });

struct StarterCase
{
    const char *name;
    const char *text;
};

class StatementStartTest : public testing::TestWithParam<StarterCase>
{};

// No token may remain before the caret, either because the previous statement is complete or
// because only an unfinished word follows it, as with "sel".
TEST_P(StatementStartTest, OffersTheStatementStarters)
{
    TSQLTokenTypes expected;
    const TCompletionContext context = contextAtEnd(QString::fromUtf8(GetParam().text), expected);
    EXPECT_TRUE(context.FTokensBefore.isEmpty());
    EXPECT_EQ(expected, contextStarters) << contextKindNames(expected);
    // Checked apart from the comparison, since a kind listed twice in the set above would not show
    // there but lowers the count.
    EXPECT_EQ(expected.count(), 28u);
}

INSTANTIATE_TEST_SUITE_P(CompletionContext, StatementStartTest,
                         testing::Values(StarterCase{"EmptyEditor", ""},
                                         StarterCase{"AfterCompleteStatement", "select 1;"},
                                         StarterCase{"AfterTwoStatements", "create table t(a);\r\nselect 1;"},
                                         StarterCase{"WordAfterStatement", "select 1;\r\nsel"}),
                         [](const testing::TestParamInfo<StarterCase> &info) { return std::string(info.param.name); });

TEST(CompletionContext, TextAroundCaretJoinsLinesWithCarriageReturnLineFeed)
{
    const QStringList lines = {QStringLiteral("select a,"), QStringLiteral("  b from t"), QStringLiteral("where 1")};
    QString before;
    QString after;
    GetTextAroundCaret(lines, 2, 4, before, after);
    EXPECT_EQ(before, QStringLiteral("select a,\r\n  b"));
    EXPECT_EQ(after, QStringLiteral(" from t\r\nwhere 1"));

    // A caret past its line's end takes the whole line; lines that do not exist are skipped.
    GetTextAroundCaret(lines, 3, 40, before, after);
    EXPECT_EQ(before, QStringLiteral("select a,\r\n  b from t\r\nwhere 1"));
    // A line break follows the caret's line even when it is the last one.
    EXPECT_EQ(after, QStringLiteral("\r\n"));
    // Row 9 lies below all three lines, so each of them goes before the caret with its line break.
    GetTextAroundCaret(lines, 9, 1, before, after);
    EXPECT_EQ(before, QStringLiteral("select a,\r\n  b from t\r\nwhere 1\r\n"));
    EXPECT_TRUE(after.isEmpty());
    // The variable before still holds the previous call's text, so this also checks that the
    // outputs are overwritten when there are no lines.
    GetTextAroundCaret({}, 1, 1, before, after);
    EXPECT_TRUE(before.isEmpty());
    EXPECT_TRUE(after.isEmpty());
}

// Both strings are cut in place: the first loses the statements that end before the caret, the
// second whatever follows the end of the current one.
TEST(CompletionContext, TrimKeepsOnlyTheStatementAroundTheCaret)
{
    QString before = QStringLiteral("select 1;\r\nselect a, ");
    QString after = QStringLiteral("b from t;\r\ndelete from u;");
    TrimToCurrentStatement(before, after);
    // The cut falls directly after the semicolon, so the line break that followed it stays with
    // the new statement.
    EXPECT_EQ(before, QStringLiteral("\r\nselect a, "));
    // The semicolon that ends the statement is kept; only the text behind it goes.
    EXPECT_EQ(after, QStringLiteral("b from t;"));

    // Right after a complete statement nothing stands before the caret.
    before = QStringLiteral("select 1;");
    after = QStringLiteral(" select 2;");
    TrimToCurrentStatement(before, after);
    EXPECT_TRUE(before.isEmpty());
    EXPECT_EQ(after, QStringLiteral(" select 2;"));

    // A trigger body's semicolons do not end the statement.
    before = QStringLiteral("create trigger tr after insert on t begin delete from u; update ");
    after = QStringLiteral("u set a = 1; end;");
    // The caret stands inside the body, so the text has semicolons on both sides of it and must
    // still come back whole.
    TrimToCurrentStatement(before, after);
    EXPECT_EQ(before, QStringLiteral("create trigger tr after insert on t begin delete from u; update "));
    EXPECT_EQ(after, QStringLiteral("u set a = 1; end;"));
}

TEST(CompletionContext, TokensKeepKindSectionAndText)
{
    const TSQLTokenItemArray tokens = TokenizeForCompletion(QStringLiteral("select o.id from main.Orders o"));
    // Nine tokens, counted from 0: select, o, dot, id, from, main, dot, Orders, o. The last o is
    // the alias, and it carries the FROM section it stands in.
    ASSERT_EQ(tokens.size(), 9);
    EXPECT_EQ(tokens.first().FSQLToken, stSelect);
    EXPECT_EQ(tokens.at(5).FSQLToken, stDatabaseName);
    EXPECT_EQ(tokens.at(5).FValue, QStringLiteral("main"));
    EXPECT_EQ(tokens.at(7).FSQLToken, stTableName);
    EXPECT_EQ(tokens.at(8).FSQLToken, stTableAlias);
    EXPECT_EQ(tokens.at(8).FSection, stFrom);
}

TEST(CompletionContext, MatchNeedsFirstSectionAndWholeTail)
{
    const TSQLTokenItemArray tokens = {{stSelect, stSelect, QStringLiteral("select")},
                                       {stFrom, stFrom, QStringLiteral("from")},
                                       {stDatabaseName, stFrom, QStringLiteral("main")},
                                       {stDot, stFrom, QStringLiteral(".")}};
    const TSQLTokenTypes mine = SQLTokenTypes({stTableName});
    const TSQLTokenTypes before = SQLTokenTypes({stComma});
    const std::initializer_list<TSQLTokenType> tail = {stDatabaseName, stDot};
    // The last four kinds equal the whole token array and one more stands in front, so the match
    // fails for length alone.
    const std::initializer_list<TSQLTokenType> longTail = {stSelect, stSelect, stFrom, stDatabaseName, stDot};
    TSQLTokenTypes result = before;
    // The four refusals in turn: the statement starts with another token, the last section
    // differs, the tail is longer than the tokens, and there are no tokens at all.
    EXPECT_FALSE(MatchTokenPattern(tokens, stInsert, AnySQLToken, tail, mine, result));
    EXPECT_FALSE(MatchTokenPattern(tokens, stSelect, stJoin, tail, mine, result));
    EXPECT_FALSE(MatchTokenPattern(tokens, AnySQLToken, AnySQLToken, longTail, mine, result));
    EXPECT_FALSE(MatchTokenPattern({}, AnySQLToken, AnySQLToken, {}, mine, result));
    // A failed match must leave the result as it was, which the stComma put in beforehand shows.
    EXPECT_EQ(result, before);
    EXPECT_TRUE(MatchTokenPattern(tokens, stSelect, stFrom, tail, mine, result));
    // A match replaces the set and does not add to it: stComma is gone.
    EXPECT_EQ(result, mine);
}

// Every row is tried in an order where a row can only lose to one that expects the
// same kinds, except the four CREATE TABLE rows that now stand behind the rows with
// the column and table constraints: their column names are proposed only after
// REFERENCES, so nothing is lost.
TEST(CompletionContext, NoRowIsHiddenByOneExpectingOtherKinds)
{
    // These rows may lose to one that expects other kinds, but they must still find some row.
    const std::set<int> givenUp = {64, 65, 66, 67};
    std::set<int> rows;
    for (const TCompletionPattern &pattern : CompletionPatterns()) {
        rows.insert(pattern.Row);
        TSQLTokenItemArray tokens;
        // A row that accepts any section gets stUnknown, as its tokens still need some value
        // there.
        const TSQLTokenType section = pattern.LastSection == AnySQLToken ? stUnknown : pattern.LastSection;
        const auto tail = pattern.Tail.View();
        // Builds the shortest token array that fits the row. The first token is added only if the
        // tail does not begin with it, or it would stand there twice. A row that names a first
        // token needs a tail that is not empty, because front() is read here.
        if (pattern.First != AnySQLToken && tail.front() != pattern.First)
            tokens.append({pattern.First, section, QString()});
        for (TSQLTokenType kind : tail)
            tokens.append({kind, section, QString()});
        const TCompletionPattern *found = FindCompletionPattern(tokens);
        ASSERT_NE(found, nullptr) << "row " << pattern.Row;
        if (givenUp.contains(pattern.Row))
            continue;
        // Compares the kinds as sets, so two rows that list the same kinds in a different order
        // count as equal.
        const auto kindsOf = [](const TCompletionPattern &row) {
            TSQLTokenTypes set;
            for (TSQLTokenType kind : row.Expected.View())
                set.set(kind);
            return set;
        };
        EXPECT_EQ(kindsOf(*found), kindsOf(pattern))
            << "row " << pattern.Row << " loses to row " << found->Row;
    }
    // 229 different numbers with 1 as the lowest and 229 as the highest leave no gap in the
    // numbering.
    EXPECT_EQ(rows.size(), 229u);
    EXPECT_EQ(*rows.begin(), 1);
    EXPECT_EQ(*rows.rbegin(), 229);
}

} // namespace

namespace {

// What the analysis reads of a cut: its tokens (kind, clause, text), before the caret
// and in the whole statement. Blanks at the ends of the texts are no part of it: the
// trigger-aware split drops the blanks between statements, which the other keeps.
std::vector<std::tuple<int, int, QString>> contextCutTokens(const QString &before, const QString &after)
{
    std::vector<std::tuple<int, int, QString>> tokens;
    for (const TSQLTokenItem &item : TokenizeForCompletion(before))
        tokens.emplace_back(item.FSQLToken, item.FSection, item.FValue);
    // Marks where the first token list ends, so a token that moved from one list to the other
    // cannot go unnoticed.
    tokens.emplace_back(-1, -1, QString());
    for (const TSQLTokenItem &item : TokenizeForCompletion(before + after))
        tokens.emplace_back(item.FSQLToken, item.FSection, item.FValue);
    return tokens;
}

// The split from a kept statement boundary cuts out the same statement as a split of
// the whole text, while the user types on (a bracketed name and a string with
// semicolons in them too), moves the caret back, or edits a statement before the
// boundary.
TEST(CompletionContext, SplitFromTheKeptBoundaryCutsTheSameStatement)
{
    // Each line puts semicolons where they do not end a statement: in a quoted name, a string,
    // both kinds of comment and a trigger body.
    const QString block = QStringLiteral(
        "create table t(a, \"b;c\" text default 'x;y'); -- a comment; with a semicolon\r\n"
        "/* a block; comment */ insert into t values (1, 'it''s; here', 2);\r\n"
        "create trigger tr after insert on t begin\r\n"
        "  update t set a = a + 1; delete from t where a > 9;\r\n"
        "end;\r\n");
    const QString tail = QStringLiteral(
        "select a, [b;c;d] from t where a = 'x;y;z' ;\r\n"
        "select * from t join u on t.a = u.a, v where");
    const QString script = block.repeated(36) + tail;
    ASSERT_GT(script.size() - tail.size(), 8192);
    // One boundary lives through all the calls below. What an earlier call left in it is the thing
    // under test, so it must not be reset between carets.
    TStatementBoundary boundary;
    const auto compare = [&boundary](const QString &text, qsizetype caret) {
        QString before = text.left(caret);
        QString after = text.mid(caret);
        QString keptBefore = before;
        QString keptAfter = after;
        // Both overloads change their arguments, so each works on its own copies.
        TrimToCurrentStatement(before, after);
        TrimToCurrentStatement(keptBefore, keptAfter, boundary);
        EXPECT_EQ(keptBefore.trimmed(), before.trimmed()) << "caret at " << caret;
        EXPECT_EQ(keptAfter.trimmed(), after.trimmed()) << "caret at " << caret;
        EXPECT_EQ(contextCutTokens(keptBefore, keptAfter), contextCutTokens(before, after)) << "caret at " << caret;
        // Lets the loops stop at the first caret that differs instead of reporting every later one
        // as well.
        return !testing::Test::HasFailure();
    };
    // Up to 200 characters before the tail the caret moves in steps of 29; from there on each
    // position is tried, the end of the text included.
    const qsizetype typedOneByOne = script.size() - tail.size() - 200;
    for (qsizetype caret = 0; caret < typedOneByOne; caret += 29)
        ASSERT_TRUE(compare(script, caret));
    for (qsizetype caret = typedOneByOne; caret <= script.size(); ++caret)
        ASSERT_TRUE(compare(script, caret));
    // Shows that the boundary did move forward; had it stayed at the start, the comparisons would
    // prove nothing about splitting from a later point.
    EXPECT_GT(boundary.Start, 4096);
    // Back into the first statement, then an edit before the boundary.
    compare(script, 20);
    compare(script, script.size());
    // The 14 characters "create table t" give way to 14 others, so the length and all later
    // offsets stay the same and only the content tells that the text was edited.
    compare(QString(script).replace(0, 14, QStringLiteral("create table u")), script.size());
}

} // namespace
