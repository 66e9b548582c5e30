#include "QtPrinters.h"

#include "Data/SQLite3/Parser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

// The parse cache: one parser per trimmed text, entries reused in turn once all 64 are
// taken, and parsers that stay as they were for whoever holds them, on any thread; and
// the statement kinds a scope keeps of the texts parsed on its thread.

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

QString SavepointText(int Number)
{
    return u"savepoint sp%1"_s.arg(Number);
}

TEST(ParserCacheTest, TrimmedTextsShareAParser)
{
    const auto parser = TSQLiteParser::GetParser(u"  select 1  "_s);
    EXPECT_EQ(parser->GetSQL(), u"select 1"_s);
    EXPECT_EQ(TSQLiteParser::GetParser(u"select 1"_s), parser);
    EXPECT_EQ(TSQLiteParser::GetParser(u"\t\r\n\x01select 1\x1f"_s), parser);
    EXPECT_NE(TSQLiteParser::GetParser(u"SELECT 1"_s), parser);
}

TEST(ParserCacheTest, EmptyTextIsCachedToo)
{
    TSQLiteParseCache cache;
    const auto parser = cache.Get(u" \n "_s);
    EXPECT_TRUE(parser->GetSQL().isEmpty());
    EXPECT_TRUE(parser->Successful());
    EXPECT_EQ(cache.Get(QString()), parser);
    EXPECT_EQ(cache.Count(), 1);
}

TEST(ParserCacheTest, FullCacheReplacesEntriesInTurnFromTheSecond)
{
    TSQLiteParseCache cache;
    std::vector<std::shared_ptr<const ISQLiteParser>> first;
    for (int i = 0; i < TSQLiteParseCache::MaxParsers; ++i)
        first.push_back(cache.Get(SavepointText(i)));
    ASSERT_EQ(cache.Count(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(cache.Get(SavepointText(i)), first[size_t(i)]);

    const auto replacing1 = cache.Get(SavepointText(64));
    EXPECT_EQ(cache.Entry(1), replacing1);
    const auto replacing2 = cache.Get(SavepointText(65));
    EXPECT_EQ(cache.Entry(2), replacing2);
    EXPECT_EQ(cache.Count(), 64);
    // A parser pushed out stays what it was for whoever holds it.
    EXPECT_EQ(first[1]->GetSQL(), SavepointText(1));
    EXPECT_EQ(first[1]->GetSavepointName(), u"sp1"_s);
    EXPECT_NE(cache.Get(SavepointText(1)), first[1]); // the third replacement

    // Replacements 4 to 63 go to entries 4 to 63; entry 0 goes with the 64th.
    for (int i = 66; i < 66 + 60; ++i)
        cache.Get(SavepointText(i));
    EXPECT_EQ(cache.Entry(0), first[0]);
    cache.Get(SavepointText(1000));
    EXPECT_NE(cache.Entry(0), first[0]);
    EXPECT_EQ(cache.Entry(0)->GetSQL(), SavepointText(1000));
}

TEST(ParserCacheTest, EqualTextsFromOtherStringsAreHits)
{
    TSQLiteParseCache cache;
    const QString text = u"release sp"_s;
    const auto parser = cache.Get(text);
    QString copy = u"release "_s;
    copy += u"sp"_s; // equal characters, another string
    EXPECT_EQ(cache.Get(copy), parser);
    EXPECT_EQ(cache.Count(), 1);
}

// Many threads asking for more texts than the cache holds: each must get a parser of
// its own text, whole, while other threads replace entries around it.
TEST(ParserCacheTest, ThreadsEachGetTheirOwnText)
{
    constexpr int ThreadCount = 8;
    constexpr int CallsPerThread = 10000;
    constexpr int TextCount = 200;
    std::vector<QString> texts;
    // Some need the second parse of the compacted text.
    for (int i = 0; i < TextCount; ++i)
        texts.push_back(u"%1select v%2 from tab%2 where id = ?%3%4"_s.arg(QString(i % 3, u' '))
                            .arg(i)
                            .arg(i % 5 == 0 ? u" // note"_s : QString(), QString(i % 2, u'\n')));

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < ThreadCount; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random{unsigned(t)};
            for (int call = 0; call < CallsPerThread; ++call) {
                const int i = int(random() % TextCount);
                const auto parser = TSQLiteParser::GetParser(texts[size_t(i)]);
                const bool right = parser->GetSQL() == texts[size_t(i)].trimmed()
                                   && parser->GetFirstTableName() == u"tab%1"_s.arg(i)
                                   && parser->GetTokens().size() == 8;
                if (!right)
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// More texts than the cache holds, of kinds whose after-steps differ, some of which
// parse only in part: every kind read back from the scope after the cache has turned
// over is what a parser of its own says, and reading it parses nothing (the cache's
// entries stay as they were).
TEST(ParserCacheTest, AScopeKeepsTheKindsOfTextsTheCacheNoLongerHolds)
{
    const QString shapes[] = {u"insert into t values(%1, 'row')"_s, u"  create table t%1(x);\n"_s,
                              u"savepoint s%1"_s, u"drop view v%1"_s, u"selec %1 from t"_s,
                              u"update t set a = %1 where"_s};
    std::vector<QString> texts;
    for (int i = 0; i < 3 * TSQLiteParseCache::MaxParsers; ++i)
        texts.push_back(shapes[size_t(i) % std::size(shapes)].arg(i));

    TSQLiteStatementKinds kinds;
    ASSERT_EQ(TSQLiteStatementKinds::Current(), &kinds);
    for (const QString &text : texts)
        TSQLiteParser::GetParser(text);
    EXPECT_EQ(kinds.Count(), qsizetype(texts.size()));

    std::vector<std::shared_ptr<const ISQLiteParser>> entries;
    for (int i = 0; i < ParseCache().Count(); ++i)
        entries.push_back(ParseCache().Entry(i));
    for (const QString &text : texts) {
        TSQLiteParser own;
        own.SetSQL(text.trimmed());
        const TSQLiteStatementKind kind = TSQLiteParser::GetStatementKind(text);
        EXPECT_EQ(kind.MainSQLCommand, own.GetMainSQLCommand()) << text.toStdString();
        EXPECT_EQ(kind.Successful, own.Successful()) << text.toStdString();
    }
    for (int i = 0; i < ParseCache().Count(); ++i)
        EXPECT_EQ(ParseCache().Entry(i), entries[size_t(i)]) << i;
}

// A key text is never kept, as the cache never keeps it; a scope belongs to its thread
// and, nested, to its own lifetime.
TEST(ParserCacheTest, StatementKindsStayWithTheirScopeAndNeverHoldAKey)
{
    TSQLiteStatementKinds outer;
    TSQLiteParser::GetParser(u"pragma key = 's3cret'"_s);
    TSQLiteParser::GetParser(u"attach 'f.db' as f key 's3cret'"_s);
    EXPECT_EQ(outer.Count(), 0);
    EXPECT_EQ(TSQLiteParser::GetStatementKind(u"pragma key = 's3cret'"_s).MainSQLCommand, scPragma);
    EXPECT_EQ(outer.Count(), 0);

    std::thread([] {
        EXPECT_EQ(TSQLiteStatementKinds::Current(), nullptr);
        TSQLiteParser::GetParser(u"select 'other thread'"_s);
    }).join();
    EXPECT_EQ(outer.Count(), 0);

    {
        TSQLiteStatementKinds inner;
        EXPECT_EQ(TSQLiteStatementKinds::Current(), &inner);
        TSQLiteParser::GetParser(u"select 'inner'"_s);
        EXPECT_EQ(inner.Count(), 1);
    }
    EXPECT_EQ(TSQLiteStatementKinds::Current(), &outer);
    EXPECT_EQ(outer.Count(), 0);
    EXPECT_EQ(TSQLiteParser::GetStatementKind(u"  release sp1 "_s).MainSQLCommand, scRelease);
    EXPECT_EQ(outer.Count(), 1);
}

} // namespace
