/*
 * Tests the script splitter with tables of texts and expected pieces, then the cache behind it and
 * the function that compacts SQL text. SplitSQLScript works through one cache shared by the
 * process, so the tests that count entries exactly use a cache of their own, and the tests of the
 * shared one allow for what others left in it. Compacted text is compared with fixed strings
 * first, and then by running it and its source in SQLite and comparing the outcomes.
 */
#include "QtPrinters.h"

#include "Data/SQLite3/ScriptSplitter.h"
#include "SQLiteOracle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

// One text and the pieces expected from it. Without trigger words the pieces joined give the text
// back, while a text with them loses the blanks between its pieces.
struct ScriptCase
{
    const char *name;
    QString text;
    QStringList statements;
};

void PrintTo(const ScriptCase &c, std::ostream *os)
{
    *os << c.name;
}

class SplitCaseTest : public testing::TestWithParam<ScriptCase>
{};

TEST_P(SplitCaseTest, GivesItsStatements)
{
    // The list starts with a stray entry, so a split that appends instead of replacing fails, even
    // for the empty text.
    QStringList statements{u"left over"_s};
    SplitSQLScript(GetParam().text, statements);
    EXPECT_EQ(statements, GetParam().statements);
}

// A piece ends with its semicolon, and the blank after it opens the next piece: "select 1; select
// 2" gives "select 1;" and " select 2". Text after the last semicolon is a piece too, even a lone
// line break. The words create trigger, even inside a literal or comment, bring in the
// trigger-aware split, which drops that blank. In TriggerKeepsItsBody the semicolons after the
// CASE's end and after "delete from v" do not cut; the one after the end that closes begin does.
const ScriptCase splitCases[] = {
    {"Empty", u""_s, {}},
    {"TwoStatements", u"select 1; select 2"_s, {u"select 1;"_s, u" select 2"_s}},
    {"TrailingLineBreakIsALine", u"select 1;\n"_s, {u"select 1;"_s, u"\n"_s}},
    {"SemicolonInLiteral", u"select ';'; select 2"_s, {u"select ';';"_s, u" select 2"_s}},
    {"SemicolonInDoubleQuotes", u"select \"a;b\"; select 2"_s,
     {u"select \"a;b\";"_s, u" select 2"_s}},
    {"SemicolonInBrackets", u"select [a;b] from t"_s, {u"select [a;b] from t"_s}},
    {"SemicolonInBackquotes", u"select `a;b`; select 2"_s,
     {u"select `a;b`;"_s, u" select 2"_s}},
    {"OtherQuotesInsideAQuote", u"select 'a\"b`c[d;'; select \"e'f;\""_s,
     {u"select 'a\"b`c[d;';"_s, u" select \"e'f;\""_s}},
    {"DoubledQuoteInLiteral", u"select 'it''s;'; select 2"_s,
     {u"select 'it''s;';"_s, u" select 2"_s}},
    {"SemicolonInDashComment", u"select 1 -- x;\nselect 2"_s, {u"select 1 -- x;\nselect 2"_s}},
    {"SemicolonInSlashComment", u"select 1 // x;\nselect 2"_s,
     {u"select 1 // x;\nselect 2"_s}},
    {"TabDoesNotEndALineComment", u"select 1 -- c\t; select 2\n;"_s,
     {u"select 1 -- c\t; select 2\n;"_s}},
    {"CarriageReturnEndsALineComment", u"select 1 -- c\r; select 2"_s,
     {u"select 1 -- c\r;"_s, u" select 2"_s}},
    {"BlockComment", u"select 1 /* x; */; select 2"_s,
     {u"select 1 /* x; */;"_s, u" select 2"_s}},
    {"UnclosedBlockComment", u"select 1 /* x; select 2"_s, {u"select 1 /* x; select 2"_s}},
    {"MinusAndSlashAreOperators", u"select 4-1; select 4/2; select 2"_s,
     {u"select 4-1;"_s, u" select 4/2;"_s, u" select 2"_s}},
    {"QuoteInsideACommentOpensNothing", u"select 1 -- it's\n; select 2"_s,
     {u"select 1 -- it's\n;"_s, u" select 2"_s}},
    {"TriggerKeepsItsBody",
     u"create trigger tr after insert on t begin update u set a = case when new.x then 1 "
     "end; delete from v; end; select 1;"_s,
     {u"create trigger tr after insert on t begin update u set a = case when new.x then 1 "
      "end; delete from v; end;"_s,
      u"select 1;"_s}},
    {"TempTriggerAfterAComment",
     u"-- head\ncreate temp trigger tr after delete on t begin delete from u; end;\nselect 1"_s,
     {u"-- head\ncreate temp trigger tr after delete on t begin delete from u; end;"_s,
      u"select 1"_s}},
    {"TemporaryTriggerWithNestedCase",
     u"CREATE TEMPORARY TRIGGER tr BEFORE UPDATE ON t BEGIN SELECT CASE WHEN CASE new.a WHEN "
     "1 THEN 1 END THEN RAISE(ABORT, 'x') END; END ; select 2"_s,
     {u"CREATE TEMPORARY TRIGGER tr BEFORE UPDATE ON t BEGIN SELECT CASE WHEN CASE new.a WHEN "
      "1 THEN 1 END THEN RAISE(ABORT, 'x') END; END ;"_s,
      u"select 2"_s}},
    {"TriggerWordsInLiteralsAndNames",
     u"create trigger \"end\" after insert on [begin] begin select 'END;', \"case\"; end;"_s,
     {u"create trigger \"end\" after insert on [begin] begin select 'END;', \"case\"; end;"_s}},
    {"TriggerAwareSplitDropsTheBlanksBetween", u"select 'create trigger'; select 2"_s,
     {u"select 'create trigger';"_s, u"select 2"_s}},
    {"TriggerAwareSplitKeepsWhatFollows", u"select 'create trigger';\n-- done\n"_s,
     {u"select 'create trigger';"_s, u"\n-- done\n"_s}},
    {"TriggerAwareSplitOfOnlyComments", u"-- create trigger\n/* x */"_s,
     {u"-- create trigger\n/* x */"_s}},
    {"TriggerWithoutBeginTakesTheRest", u"create trigger tr; select 1; select 2"_s,
     {u"create trigger tr; select 1; select 2"_s}},
};

// The case names become test names, so each must be unique in the table.
INSTANTIATE_TEST_SUITE_P(ScriptSplitter, SplitCaseTest, testing::ValuesIn(splitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Each number gives a different text that is one whole statement, so its split is a list holding
// just the text itself.
QString numbered(int i)
{
    return u"select %1;"_s.arg(i);
}

TEST(SplitCacheTest, TextsDifferingInCaseAreDifferentEntries)
{
    TSplitCache cache;
    cache.Statements(u"SELECT 1"_s);
    cache.Statements(u"select 1"_s);
    cache.Statements(u"select 1 "_s);
    cache.Statements(u"select 1"_s);
    // Four lookups leave three entries: the case of the letters and the trailing blank make
    // separate texts, and the last call finds the second entry again.
    EXPECT_EQ(cache.Count(), 3);
}

TEST(SplitCacheTest, KeepsTheLast64TextsFirstInFirstOut)
{
    TSplitCache cache;
    for (int i = 0; i < TSplitCache::MaxEntries; ++i)
        cache.Statements(numbered(i));
    EXPECT_EQ(cache.Count(), 64);
    // A hit does not make an entry younger.
    EXPECT_EQ(cache.Statements(numbered(0)), QStringList{numbered(0)});

    // The 65th text pushes out number 0 although it was read just before; a cache that drops the
    // least recently used entry would have dropped number 1.
    cache.Statements(numbered(64));
    EXPECT_EQ(cache.Count(), 64);
    EXPECT_FALSE(cache.Contains(numbered(0)));
    EXPECT_TRUE(cache.Contains(numbered(1)));
    EXPECT_TRUE(cache.Contains(numbered(64)));
    // An evicted text is split again.
    EXPECT_EQ(cache.Statements(numbered(0)), QStringList{numbered(0)});
    // Splitting number 0 again put it back as the newest entry, which pushed out number 1, by then
    // the oldest.
    EXPECT_FALSE(cache.Contains(numbered(1)));
}

TEST(SplitCacheTest, AnEmptyTextIsNeitherSplitNorCached)
{
    // No other test here uses this text, so finding it in the shared cache afterwards shows that
    // this split put it there.
    const QString unique = u"select 'only here, once';"_s;
    QStringList statements{u"x"_s};
    // The list must be emptied even though there is nothing to split, or the caller would keep the
    // statements of an earlier script.
    SplitSQLScript(QString(), statements);
    EXPECT_TRUE(statements.isEmpty());
    EXPECT_FALSE(ScriptSplitCache().Contains(QString()));
    SplitSQLScript(unique, statements);
    EXPECT_TRUE(ScriptSplitCache().Contains(unique));
}

// Many threads split through the shared cache while it keeps evicting; each must get
// the statements of its own text. Run under the thread sanitizer to check the lock.
TEST(SplitCacheTest, ManyThreadsGetTheirOwnStatements)
{
    constexpr int ThreadCount = 8;
    constexpr int Rounds = 300;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < ThreadCount; ++t) {
        // The thread number is copied because the loop variable changes while the thread runs; the
        // error count is shared and therefore atomic.
        threads.emplace_back([t, &wrong] {
            QStringList statements;
            for (int r = 0; r < Rounds; ++r) {
                // Each thread goes three times through the same 100 texts, starting at a different
                // one: thread 1 at 37, thread 3 at 11. So the threads meet on the same texts while
                // the 64 places keep changing hands.
                const int n = (t * 37 + r) % 100;  // more texts than the cache holds
                const QString text = u"select %1; select 'a;b', %2"_s.arg(n).arg(n + 1);
                SplitSQLScript(text, statements);
                // For n = 7 the pieces are "select 7;" and " select 'a;b', 8", so another thread's
                // result or a cut inside the literal shows up as a difference.
                const QStringList expected{u"select %1;"_s.arg(n),
                                           u" select 'a;b', %1"_s.arg(n + 1)};
                if (statements != expected)
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    // Entries left by other tests count as well, so only the upper limit can be checked.
    EXPECT_LE(ScriptSplitCache().Count(), 64);
}

TEST(CompactSQLTextTest, SeparatesTokensByOneBlankAndDropsComments)
{
    EXPECT_EQ(CompactSQLText(u"select  a.b ,c\nfrom t -- x"_s), u"select a.b , c from t"_s);
    // Blanks around a dot go away, so "[m] . t" becomes "[m].t", while a comment leaves a single
    // blank behind.
    EXPECT_EQ(CompactSQLText(u"select x.\"y\" /* c */ from [m] . t"_s),
              u"select x.\"y\" from [m].t"_s);
    EXPECT_EQ(CompactSQLText(u"  -- only a comment"_s), QString());
}

TEST(CompactSQLTextTest, BreaksTheLineAfterEvery21Tokens)
{
    QStringList words;
    for (int i = 1; i <= 50; ++i)
        words << u"w%1"_s.arg(i);
    // The input has a line feed after every word and none survives: 50 tokens come out as lines of
    // 21, 21 and 8, parted by a carriage return and line feed.
    const QStringList lines = CompactSQLText(words.join(u"\n"_s)).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], words.mid(0, 21).join(u' '));
    EXPECT_EQ(lines[1], words.mid(21, 21).join(u' '));
    EXPECT_EQ(lines[2], words.mid(42).join(u' '));
}

TEST(CompactSQLTextTest, DotsHoldTheLineBreakBack)
{
    QStringList words;
    for (int i = 1; i <= 20; ++i)
        words << u"w%1"_s.arg(i);
    // After 20 words, s is the 21st token and the break would fall due inside s.t.c. It waits
    // until the dotted name is complete, so only "next" moves to the new line.
    const QString text = words.join(u' ') + u" s.t.c next"_s;
    EXPECT_EQ(CompactSQLText(text), words.join(u' ') + u" s.t.c\r\nnext"_s);
}

TEST(CompactSQLTextTest, KeepsTokensThatTouchInTheTextTogether)
{
    // A blank after the x would turn the blob literal into a name followed by a string.
    EXPECT_EQ(CompactSQLText(u"select x'41' ,a!=b -- c"_s), u"select x'41' , a!= b"_s);
    EXPECT_EQ(CompactSQLText(u"select a->>'$' from t"_s), u"select a ->> '$' from t"_s);
    // Cutting 12abc into "12 abc" would turn a token that SQLite rejects into the number 12 with
    // the alias abc.
    EXPECT_EQ(CompactSQLText(u"select 12abc, 1_000.5"_s), u"select 12abc , 1_000.5"_s);
    // SQLite reads U+00A0 as part of the name.
    EXPECT_EQ(CompactSQLText(u"select a\u00a0"_s), u"select a\u00a0"_s);
}

TEST(CompactSQLTextTest, LeavesATextWhoseCommentsSQLiteReadsOtherwiseAsItIs)
{
    // SQLite's -- comment ends only at a line feed, and a lone /* at the end is no
    // comment to it.
    EXPECT_EQ(CompactSQLText(u"select 1 -- x\r+ 1"_s), u"select 1 -- x\r+ 1"_s);
    EXPECT_EQ(CompactSQLText(u"select  1 /*"_s), u"select  1 /*"_s);
    // With a character after the opening, SQLite takes the unclosed comment as running to the end,
    // so it can be dropped.
    EXPECT_EQ(CompactSQLText(u"select  1 /* x"_s), u"select 1"_s);
}

// What SQLite makes of a statement: its error, or the type and value of its first
// column.
QString sqliteOutcome(SQLiteOracle &db, const QString &sql)
{
    // All errors count as the same outcome, since the message may quote the text, which compacting
    // changes.
    if (db.Exec(sql))
        return u"error"_s;
    const auto value = db.Query(sql);
    if (!value)
        return u"no row"_s;
    // The type is part of the outcome, so the integer 1 and the text '1' do not pass as equal.
    switch (value->Type) {
    case SQLITE_INTEGER: return u"integer %1"_s.arg(value->Integer);
    case SQLITE_FLOAT: return u"real %1"_s.arg(value->Real);
    case SQLITE_TEXT: return u"text "_s + value->Text;
    case SQLITE_BLOB: return u"blob "_s + QString::fromLatin1(value->Blob.toHex());
    default: return u"null"_s;
    }
}

TEST(CompactSQLTextTest, MeansToSQLiteWhatTheTextMeant)
{
    // Some of these are errors to SQLite and must stay errors. Others change meaning with one
    // blank: "4- -1" is 5, but without the blank the two dashes open a comment and the result is
    // 4.
    const QString statements[] = {
        u"select x'41'"_s,
        u"select X'4142'||'c'"_s,
        u"select 1!=2"_s,
        u"select '{\"a\":[1,2]}'->'$.a'"_s,
        u"select '{\"a\":7}'->>'a'"_s,
        u"select 1_000+1"_s,
        u"select 1_000.5"_s,
        u"select 1_0e-1"_s,
        u"select 0x1_F"_s,
        u"select 123abc"_s,
        u"select 1.5e5ghi"_s,
        u"select 0x12g"_s,
        u"select 1e+"_s,
        u"select 1e"_s,
        u"select $a(b)"_s,
        u"select $a(b c)"_s,
        u"select :a::b"_s,
        u"select 'a -- b'||'/* c */'||'x''y'"_s,
        u"select 1 -- x\r+1"_s,
        u"select 1 /*"_s,
        u"select 1 /* c */ + 1"_s,
        u"select 1 . 5"_s,
        u"select 4- -1"_s,
        u"select 4--1"_s,
        u"select 2<=-1"_s,
        u"select 1<>2,3"_s,
        u"select [a b]from(select 1 as[a b])"_s,
        u"select\"x\"from(select 2 x)"_s,
    };
    SQLiteOracle db(SQLiteOracle::Source::Bundled);
    for (const QString &statement : statements) {
        const QString compacted = CompactSQLText(statement);
        EXPECT_EQ(sqliteOutcome(db, compacted), sqliteOutcome(db, statement))
            << statement.toStdString() << " compacted to " << compacted.toStdString();
        // Compacting a second time must change nothing, so the output has to be in the form that
        // the function itself produces.
        EXPECT_EQ(CompactSQLText(compacted), compacted) << statement.toStdString();
    }
}

} // namespace
