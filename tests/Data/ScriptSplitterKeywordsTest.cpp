/*
 * Checks the splitter's keyword and reserved-word lists against the linked SQLite library, which
 * is asked both for its own list and whether it accepts a word as a column name. The keyword list
 * is process-wide and can be refilled while the reserved words stay fixed, so tests that refill it
 * run in a fixture that puts the default list back. Further tests hold on to a list across a
 * refill, or read it from several threads while it is being replaced.
 */
#include "QtPrinters.h"

#include "Data/SQLite3/ScriptSplitter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

QStringList libraryKeywords()
{
    // SQLite hands out a pointer and a length, and the name has no terminating zero, so the length
    // must go into the conversion.
    QStringList words;
    for (int i = 0; i < sqlite3_keyword_count(); ++i) {
        const char *name = nullptr;
        int length = 0;
        sqlite3_keyword_name(i, &name, &length);
        words << QString::fromUtf8(name, length);
    }
    words.sort();
    return words;
}

// Whether SQLite refuses Word as a bare column name.
bool sqliteRefusesAsName(const QString &word)
{
    // Each call opens its own empty database, so table t cannot exist yet and a failure comes from
    // the word. KEY passes here although it is a keyword, which is the difference between the two
    // lists.
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    const QByteArray sql = u"CREATE TABLE t(%1 INT)"_s.arg(word).toUtf8();
    const bool refused = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK;
    sqlite3_close(db);
    return refused;
}

// Every test leaves the process-wide list as it found it.
class KeywordsTest : public testing::Test
{
protected:
    // This runs after a failed assertion too, so a short list set by one test cannot make the next
    // one fail.
    void TearDown() override { LoadDefaultSQLiteKeywords(); }
};

TEST_F(KeywordsTest, BuiltInListIsTheLibrarys)
{
    // The counts and words below hold for this library version, so with another one the test stops
    // here.
    ASSERT_STREQ(sqlite3_libversion(), "3.40.1") << "the built-in list is that of 3.40.1";
    QStringList builtIn = SQLiteKeywords()->Words();
    builtIn.sort();
    EXPECT_EQ(builtIn.size(), 147);
    EXPECT_EQ(builtIn, libraryKeywords());
}

TEST_F(KeywordsTest, ReservedWordsAreTheKeywordsSQLiteRefusesAsNames)
{
    QStringList refused;
    for (const QString &keyword : libraryKeywords())
        if (sqliteRefusesAsName(keyword))
            refused << keyword;
    // Only this side needs sorting: the refused words were picked in order from a list that is
    // already sorted.
    QStringList reserved = SQLiteReservedWords().Words();
    reserved.sort();
    EXPECT_EQ(reserved.size(), 58);
    EXPECT_EQ(reserved, refused);
}

struct WordCase
{
    // It becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    QString word;
    bool keyword;
    bool reserved;
};

void PrintTo(const WordCase &c, std::ostream *os)
{
    *os << c.name;
}

class WordCaseTest : public testing::TestWithParam<WordCase>
{};

TEST_P(WordCaseTest, IsKeywordAndReservedAsExpected)
{
    EXPECT_EQ(IsSQLiteKeyword(GetParam().word), GetParam().keyword);
    EXPECT_EQ(IsSQLiteReservedWord(GetParam().word), GetParam().reserved);
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, WordCaseTest,
    testing::Values(WordCase{"LowerCase", u"select"_s, true, true},
                    WordCase{"MixedCaseWithUnderscore", u"Current_Date"_s, true, false},
                    WordCase{"KeywordNotReserved", u"KEY"_s, true, false},
                    WordCase{"ReservedLowerCase", u"order"_s, true, true},
                    WordCase{"FirstOfTheList", u"abort"_s, true, false},
                    WordCase{"LastOfTheList", u"without"_s, true, false},
                    WordCase{"Prefix", u"SEL"_s, false, false},
                    WordCase{"Longer", u"SELECTS"_s, false, false},
                    WordCase{"Empty", u""_s, false, false},
                    // SQLite folds only A to Z: the long s makes this an ordinary name.
                    WordCase{"NonAsciiFoldIsNoKeyword", u"\u017Felect"_s, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeywordsTest, NonAsciiLookalikeIsANameToSQLite)
{
    EXPECT_FALSE(sqliteRefusesAsName(u"\u017Felect"_s));
}

TEST_F(KeywordsTest, RefillReplacesTheListAndDefaultsComeBack)
{
    // The second spelling of select is dropped and the first one kept, so three words go in and
    // two come out.
    SetSQLiteKeywords({u"SELECT"_s, u"STRICT"_s, u"select"_s});
    EXPECT_TRUE(IsSQLiteKeyword(u"strict"_s));
    EXPECT_FALSE(IsSQLiteKeyword(u"abort"_s));
    EXPECT_EQ(SQLiteKeywords()->Words(), (QStringList{u"SELECT"_s, u"STRICT"_s}));
    EXPECT_TRUE(IsSQLiteReservedWord(u"select"_s)) << "the reserved words never change";

    LoadDefaultSQLiteKeywords();
    EXPECT_FALSE(IsSQLiteKeyword(u"strict"_s));
    EXPECT_EQ(SQLiteKeywords()->Count(), 147);
}

TEST_F(KeywordsTest, ASnapshotOutlivesARefill)
{
    // The shared pointer keeps the old list alive and unchanged, so the one-word refill does not
    // show through it.
    const std::shared_ptr<const TSQLWordList> before = SQLiteKeywords();
    SetSQLiteKeywords({u"ONLY"_s});
    EXPECT_TRUE(before->Contains(u"abort"));
    EXPECT_EQ(before->Count(), 147);
}

// Readers look words up while the main thread keeps refilling the list; a reader
// sees either list whole. Run under the thread sanitizer to check the swap.
TEST_F(KeywordsTest, ReadersSeeAWholeListDuringRefills)
{
    const QStringList library = libraryKeywords();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                // SELECT is in both lists that the main thread swaps, so a miss at any moment is
                // an error.
                if (!IsSQLiteKeyword(u"select"_s))
                    ++wrong;
                const qsizetype count = SQLiteKeywords()->Count();
                // The default list has 147 words and the refilled one 148, so another count means
                // a half-filled list.
                if (count != 147 && count != library.size() + 1)
                    ++wrong;
            }
        });
    }
    for (int round = 0; round < 2000; ++round) {
        if (round % 2)
            LoadDefaultSQLiteKeywords();
        else
            SetSQLiteKeywords(library + QStringList{u"EXTRA"_s});
    }
    // The readers loop until this is set, so joining them first would hang.
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
