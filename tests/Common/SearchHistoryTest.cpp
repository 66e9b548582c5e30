// The search history in the program's own key-value settings, read back with jq.

#include "Common/Settings.h"
#include "ObjectEditor/Controls/SearchHistory.h"
#include "ProgramRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tests read and write the stored value under this key directly, so it has to match the one
// the history code uses.
const QString HistoryKey = QStringLiteral("SearchHistory");

// Works on the settings object of the whole process, so the value found at the start is saved and
// put back.
class SearchHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FSaved = Stelvane::StelvaneSettings().GetValues(HistoryKey);
        // The history stays in memory once loaded. Without this call a test would go on with the
        // list of the one before it.
        Jorv::Controls::ForgetLoadedSearchHistory();
    }
    void TearDown() override
    {
        // The value is restored before the loaded list is dropped, so that the next load finds the
        // restored one.
        Stelvane::StelvaneSettings().SetValues(HistoryKey, FSaved);
        Jorv::Controls::ForgetLoadedSearchHistory();
    }
    // jq's answer to Filter over the stored value.
    QString Jq(const QString &Filter)
    {
        const QString path = FFolder.filePath(QStringLiteral("history.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Stelvane::StelvaneSettings().GetValues(HistoryKey).toUtf8());
        // Closing flushes the file before jq opens it.
        file.close();
        // With -c jq prints each result on a line of its own, so two results come back joined by
        // one line break.
        const TProgramRun jq = RunProgram(QStringLiteral("jq"), {QStringLiteral("-c"), Filter, path});
        EXPECT_EQ(jq.ExitCode, 0) << jq.Errors.toStdString();
        return QString::fromUtf8(jq.Output).trimmed();
    }

    QTemporaryDir FFolder;
    QString FSaved;
};

TEST_F(SearchHistoryTest, TwelveAddsKeepTheNewestTenFirst)
{
    Stelvane::StelvaneSettings().SetValues(HistoryKey, QString());
    // Twelve texts go into a list of ten, so "text 1" and "text 2" drop out: the first entry is
    // "text 12" and the tenth "text 3".
    for (int i = 1; i <= 12; ++i)
        Jorv::Controls::AddSearchHistory(QStringLiteral("text %1").arg(i));
    EXPECT_EQ(Jq(QStringLiteral("length==10")), QStringLiteral("true"));
    EXPECT_EQ(Jq(QStringLiteral(".[0],.[9]")), QStringLiteral("\"text 12\"\n\"text 3\""));

    // A text already third moves to the top, once.
    Jorv::Controls::AddSearchHistory(QStringLiteral("text 10"));
    // The list began 12, 11, 10, 9. Moving 10 to the front gives 10, 12, 11, 9 and leaves the
    // length at ten.
    EXPECT_EQ(Jq(QStringLiteral(".[0:4]")), QStringLiteral("[\"text 10\",\"text 12\",\"text 11\",\"text 9\"]"));
    EXPECT_EQ(Jq(QStringLiteral("length")), QStringLiteral("10"));
}

TEST_F(SearchHistoryTest, TextsOutsideAsciiAreEscapedAndReadBack)
{
    Stelvane::StelvaneSettings().SetValues(HistoryKey, QString());
    const QString text = QStringLiteral("Grüße \"x\"\ttab");
    Jorv::Controls::AddSearchHistory(text);
    const QString stored = Stelvane::StelvaneSettings().GetValues(HistoryKey);
    EXPECT_EQ(stored, QStringLiteral("[\"Gr\\u00fc\\u00dfe \\\"x\\\"\\u0009tab\"]"));
    EXPECT_EQ(Jq(QStringLiteral(".[0]")), QStringLiteral("\"Grüße \\\"x\\\"\\ttab\""));
    // Forces the next call to parse the stored string instead of returning the list still in
    // memory.
    Jorv::Controls::ForgetLoadedSearchHistory();
    QStringList list;
    Jorv::Controls::GetSearchHistory(list);
    EXPECT_EQ(list, QStringList{text});
}

TEST_F(SearchHistoryTest, StoredValuesThatAreNoListOrTooLongLoadWithoutError)
{
    // Count is the number of entries expected after loading Stored. The array of fifteen, t0 to
    // t14, shows that the limit of ten holds on loading too.
    struct Case { QString Stored; qsizetype Count; };
    QStringList fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen << QStringLiteral("\"t%1\"").arg(i);
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("{\"a\":1}"), 0},
        {QStringLiteral("not json"), 0},
        {u'[' + fifteen.join(u',') + u']', 10},
    };
    for (const Case &c : cases) {
        Stelvane::StelvaneSettings().SetValues(HistoryKey, c.Stored);
        Jorv::Controls::ForgetLoadedSearchHistory();
        QStringList list;
        Jorv::Controls::GetSearchHistory(list);
        EXPECT_EQ(list.size(), c.Count) << c.Stored.toStdString();
    }
}

} // namespace
