#include "QtPrinters.h"

#include "Data/Like.h"
#include "SQLiteOracle.h"

#include <gtest/gtest.h>

#include <random>

using namespace Jorv::Data;
using namespace Qt::StringLiterals;

namespace {

bool FilterLike(const QString &Text, const QString &Pattern)
{
    return LikeMatch(Text, Pattern, u'%', u'_');
}

// Every text of up to four letters a, b, A and B against patterns of those letters,
// "%" and "_": all patterns of up to three characters and seeded longer ones.
TEST(LikeMatchOracle, AnswersAsSQLiteOnAsciiTextsAndPatterns)
{
    const QString letters = u"abAB"_s;
    QStringList texts{QString()};
    for (qsizetype from = 0; texts.size() < 341;) {
        const qsizetype to = texts.size();
        for (qsizetype i = from; i < to; ++i)
            for (const QChar c : letters)
                texts << texts[i] + c;
        from = to;
    }
    SQLiteOracle sqlite;
    ASSERT_FALSE(sqlite.Exec(u"create table texts(id integer primary key, t text)"_s));
    for (qsizetype i = 0; i < texts.size(); ++i)
        ASSERT_FALSE(sqlite.Exec(u"insert into texts values(%1, '%2')"_s.arg(i).arg(texts[i])));

    const QString symbols = u"aB%_"_s;
    QStringList patterns{QString()};
    for (qsizetype i = 0; patterns.size() < 85; ++i)
        for (const QChar c : symbols)
            patterns << patterns[i] + c;
    std::mt19937 random(22);
    const QString longSymbols = u"abAB%_"_s;
    for (int n = 0; n < 300; ++n) {
        QString pattern;
        for (int length = int(random() % 7); length > 0; --length)
            pattern += longSymbols[qsizetype(random() % 6)];
        patterns << pattern;
    }

    for (const QString &pattern : patterns) {
        QStringList matching;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (FilterLike(texts[i], pattern))
                matching << QString::number(i);
        }
        const auto selected = sqlite.Query(
            u"select coalesce(group_concat(id), '') from (select id from texts where t like '%1' "
            "order by id)"_s.arg(pattern));
        ASSERT_TRUE(selected) << sqlite.LastError().toStdString();
        EXPECT_EQ(matching.join(u','), selected->Text)
            << "pattern '" << pattern.toStdString() << "'";
    }
}

// SQLite has neither of these: it folds only ASCII letters and takes quotes as they are.
TEST(LikeMatch, ReducesQuotePairsAndFoldsEveryLetter)
{
    EXPECT_TRUE(FilterLike(u"a'b"_s, u"a''b"_s));
    EXPECT_FALSE(FilterLike(u"a''b"_s, u"a''b"_s));
    EXPECT_TRUE(FilterLike(u"''"_s, u"''''"_s));
    EXPECT_TRUE(FilterLike(u"\u00e9"_s, u"\u00c9"_s));
    EXPECT_TRUE(FilterLike(u"\u00c9cole"_s, u"\u00e9%"_s));
    EXPECT_TRUE(FilterLike(u"\u00df"_s, u"_"_s)); // one character, however it upper-cases
}

TEST(MatchLikePattern, TakesTheCharacterAfterTheEscapeLiterally)
{
    const auto matches = [](const QString &Text, const QString &Pattern) {
        return MatchLikePattern(Text, Pattern, u'%', u'_', u'\\');
    };
    EXPECT_TRUE(matches(u"50%"_s, u"50\\%"_s));
    EXPECT_FALSE(matches(u"500"_s, u"50\\%"_s));
    EXPECT_TRUE(matches(u"a_b"_s, u"%\\_%"_s));
    EXPECT_FALSE(matches(u"ab"_s, u"a\\_"_s));
    EXPECT_TRUE(matches(u"a\\"_s, u"a\\\\"_s));
    // An escape with nothing after it is a character of its own.
    EXPECT_TRUE(matches(u"a\\"_s, u"a\\"_s));
    EXPECT_FALSE(matches(u"a"_s, u"a\\"_s));
    // Without an escape character the backslash is a literal.
    EXPECT_FALSE(MatchLikePattern(u"50%"_s, u"50\\%"_s, u'%', u'_', QChar()));
    EXPECT_TRUE(MatchLikePattern(u"50\\%"_s, u"50\\%"_s, u'%', u'_', QChar()));
}

} // namespace
