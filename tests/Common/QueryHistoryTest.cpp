/*
 * Records runs through a history object into a file of JSON lines in a temporary folder, then
 * reads that file back with shell tools such as jq, grep and stat, with Python, or with a second
 * history object. The fixture gives each test its own folder, so a history starts without a file
 * unless the test writes one first. Entries come from one helper with fixed values, are handed
 * over by unique pointer and are then looked up by index in the order they were added. The last
 * two tests need no file, since hiding keys and matching a search work on strings and a single
 * entry.
 */
#include "Common/QueryHistory.h"

#include "System/Platform/Exception.h"
#include "QtPrinters.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Stelvane;

namespace {

// The shell's answer for a command line, with the file as its last argument.
QString QueryHistoryShell(const QString &command)
{
    QProcess shell;
    // Going through sh -c lets the tests use pipes, redirections and quoting. Exit code and
    // standard error are not looked at, so a failing tool shows up only as an answer that differs
    // from the expected one.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    shell.waitForFinished(60000);
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

// Times count days, with the time of day as the fraction: 46000.5 is noon on 2025-12-09. Halves
// and quarters are exact in a double, so the tests can compare such times for equality.
std::unique_ptr<TQueryHistoryEntry> QueryHistoryRun(const QString &sql, double time = 46000.5)
{
    auto entry = std::make_unique<TQueryHistoryEntry>();
    entry->Time = time;
    entry->Database = QStringLiteral("main db");
    entry->FileName = QStringLiteral("/tmp/main.db");
    entry->SQL = sql;
    entry->DurationMs = 12;
    entry->RowsAffected = 3;
    return entry;
}

class QueryHistoryTest : public testing::Test
{
protected:
    // The Settings folder does not exist at first, so the first write of a history has to create
    // it.
    QString fileName() const { return m_folder.filePath(QStringLiteral("Settings/QueryHistory.jsonl")); }
    // The single quotes let the path hold spaces in a shell command; they work as long as the path
    // has no single quote itself.
    QString quotedFile() const { return u'\'' + fileName() + u'\''; }

    // ASSERT_TRUE returns from the function it stands in, so this helper must return void, and a
    // failed open ends the helper but not the calling test.
    void writeLines(const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(fileName()).path());
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(QueryHistoryTest, CompactsToTheNewestEntriesOnceTheFileHoldsTwiceTheMaximum)
{
    TQueryHistory history(fileName(), 100);
    int changes = 0;
    struct Counter : QObject
    {
        int *count;
        void Changed(QObject *) { ++*count; }
    } counter;
    counter.count = &changes;
    history.OnChange = Jorv::System::TNotifyEvent(&counter, &Counter::Changed);

    for (int i = 1; i <= 200; ++i)
        history.Add(QueryHistoryRun(QStringLiteral("select %1").arg(i), 46000 + i / 1000.0));
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("wc -l < ") + quotedFile()), QStringLiteral("200"));
    history.Add(QueryHistoryRun(QStringLiteral("select 201")));
    // The Add that compacts notifies once like the others, so the count is 201 and not 202.
    EXPECT_EQ(changes, 201);
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("wc -l < ") + quotedFile()), QStringLiteral("100"));
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("head -n 1 ") + quotedFile()
                                + QStringLiteral(" | jq -r .sql")),
              QStringLiteral("select 102"));
    // Every line carries the SQL and a time in the fixed form, and nothing else is in
    // the file.
    EXPECT_EQ(QueryHistoryShell(
                  QStringLiteral("jq -e 'has(\"sql\") and (.time|test(\"^\\\\d{4}-\\\\d\\\\d-\\\\d\\\\d "
                                 "\\\\d\\\\d:\\\\d\\\\d:\\\\d\\\\d\\\\.\\\\d{3}$\"))' ")
                  + quotedFile() + QStringLiteral(" | sort -u")),
              QStringLiteral("true"));
    ASSERT_EQ(history.Count(), 100);
    EXPECT_EQ(history.GetItem(0)->SQL, QStringLiteral("select 102"));
    // With 100 entries the valid indexes are 0 to 99, and the index equal to the count already
    // throws.
    EXPECT_THROW(history.GetItem(100), Jorv::System::ERangeError);

    // The folder and the file are the user's alone.
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("stat -c %a ") + quotedFile()), QStringLiteral("600"));
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("stat -c %a '") + QFileInfo(fileName()).path() + u'\''),
              QStringLiteral("700"));

    // A maximum below one is raised to one. The lower limit takes effect at once in memory and in
    // the file, without waiting for the next Add.
    history.SetMaxEntries(0);
    EXPECT_EQ(history.MaxEntries(), 1);
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("wc -l < ") + quotedFile()), QStringLiteral("1"));
}

TEST_F(QueryHistoryTest, CutsLongSQLAndWritesASCIILinesThatOtherReadersReadBack)
{
    TQueryHistory history(fileName(), 10);
    // A text of exactly the maximum length stays whole; one character more is cut back to the
    // maximum and marked as truncated.
    history.Add(QueryHistoryRun(QString(TQueryHistory::MaxSQLLength, u'x')));
    history.Add(QueryHistoryRun(QString(TQueryHistory::MaxSQLLength + 1, u'y')));
    const QString odd = QStringLiteral("select '\t/é𝄞\"\\' -- \x01");
    auto failed = QueryHistoryRun(odd);
    failed->Outcome = qoFailed;
    failed->ErrorMessage = QStringLiteral("no such table: é");
    history.Add(std::move(failed));

    // An entry that was not cut has no truncated value, which @tsv prints as an empty cell. The
    // last row loses its trailing tab to the trimming in QueryHistoryShell. The odd text has 21
    // UTF-16 units but 20 code points, and jq counts the latter.
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("jq -r '[(.sql|length), .truncated] | @tsv' ") + quotedFile()),
              QStringLiteral("262144\t\n262144\ttrue\n%1").arg(odd.size() - 1)); // 𝄞 is one code point
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("LC_ALL=C grep -cP '[^\\x00-\\x7F]' ") + quotedFile()),
              QStringLiteral("0"));
    // "/" is escaped as the settings file escapes it.
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("grep -c '\"file\":\"\\\\/tmp\\\\/main.db\"' ") + quotedFile()),
              QStringLiteral("3"));
    // json.dumps escapes everything outside ASCII, so the comparison does not depend on the locale
    // Python prints in.
    const QString python = QueryHistoryShell(
        QStringLiteral("python3 -c 'import json,sys; l=open(sys.argv[1]).read().split(\"\\n\")[2]; "
                       "d=json.loads(l); sys.stdout.write(json.dumps([d[\"sql\"], d[\"error\"], d[\"outcome\"], "
                       "d[\"time\"]]))' ")
        + quotedFile());
    EXPECT_EQ(python.toUtf8(),
              QByteArray(R"(["select '\t/\u00e9\ud834\udd1e\"\\' -- \u0001", "no such table: \u00e9", "error", "2025-12-09 12:00:00.000"])"));

    // A second object has nothing in memory, so what it returns after Load can only come from the
    // file.
    TQueryHistory reread(fileName(), 10);
    reread.Load();
    ASSERT_EQ(reread.Count(), 3);
    EXPECT_EQ(reread.GetItem(2)->SQL, odd);
    EXPECT_EQ(reread.GetItem(2)->Outcome, qoFailed);
    EXPECT_TRUE(reread.GetItem(1)->Truncated);
    EXPECT_FALSE(reread.GetItem(0)->Truncated);
    EXPECT_EQ(reread.GetItem(2)->Time, 46000.5);
}

TEST_F(QueryHistoryTest, ReadsLinesLenientlyAndCountsEveryLine)
{
    // The lines cover a byte order mark, text that is not JSON, an array, an object without sql,
    // an empty line, surrounding blanks and values of the wrong form. Only an object with sql
    // becomes an entry; a bad time, outcome or duration falls back to a default and the entry
    // stays.
    writeLines("\xEF\xBB\xBF{\"time\":\"2026-01-31 09:05:07.042\",\"db\":\"a\",\"ms\":5,\"outcome\":\"ERROR\",\"sql\":\"select 1\"}\n"
               "not json\n"
               "[1,2]\n"
               "{\"db\":\"no sql\"}\n"
               "\n"
               "  {\"time\":\"2026-02-30 10:00:00.000\",\"outcome\":\"cancelled\",\"ms\":\"x\",\"sql\":\"select 2\"}  \n"
               "{\"time\":\"2026-01-31 09:05\",\"outcome\":\"error\",\"truncated\":true,\"sql\":\"select 3\"}\n");
    TQueryHistory history(fileName(), 3);
    history.Load();
    ASSERT_EQ(history.Count(), 3);
    const TQueryHistoryEntry *first = history.GetItem(0);
    EXPECT_EQ(first->Outcome, qoSucceeded); // "ERROR" is not "error"
    EXPECT_EQ(first->DurationMs, 5);
    EXPECT_EQ(first->Database, QStringLiteral("a"));
    const Jorv::System::TDateTimeParts parts = Jorv::System::DecodeDateTime(first->Time);
    // Packs the date into one number for a single comparison: 2026 * 10000 + 1 * 100 + 31 =
    // 20260131.
    EXPECT_EQ(parts.Year * 10000 + parts.Month * 100 + parts.Day, 20260131);
    EXPECT_EQ(parts.MilliSecond, 42);
    EXPECT_EQ(history.GetItem(1)->Time, 0); // the 30th of February
    EXPECT_EQ(history.GetItem(1)->Outcome, qoCancelled);
    EXPECT_EQ(history.GetItem(1)->DurationMs, 0);
    EXPECT_EQ(history.GetItem(2)->Time, 0); // too short
    EXPECT_EQ(history.GetItem(2)->Outcome, qoFailed);
    EXPECT_TRUE(history.GetItem(2)->Truncated);

    // Seven lines counted, three kept: the next run passes twice the maximum (6) and the
    // rewrite drops the broken lines.
    history.Add(QueryHistoryRun(QStringLiteral("select 4")));
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("jq -r .sql ") + quotedFile() + QStringLiteral(" | paste -sd,")),
              QStringLiteral("select 2,select 3,select 4"));
}

TEST_F(QueryHistoryTest, DeleteRemovesEveryEqualEntryAndKeepsWhatOthersAppended)
{
    TQueryHistory history(fileName(), 50);
    history.Add(QueryHistoryRun(QStringLiteral("select 1"), 46000.25));
    history.Add(QueryHistoryRun(QStringLiteral("select 1"), 46000.25));
    history.Add(QueryHistoryRun(QStringLiteral("select 1"), 46000.75)); // another time
    // Another process records a run meanwhile.
    QueryHistoryShell(QStringLiteral("echo '{\"db\":\"other\",\"sql\":\"select 9\"}' >> ") + quotedFile());

    // One pointer is passed, yet both entries at 46000.25 go, because entries are compared by
    // their values. The rewrite starts from the lines in the file, which is how the foreign line
    // survives and turns up in memory as well.
    history.Delete({history.GetItem(0)});
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.GetItem(0)->Time, 46000.75);
    EXPECT_EQ(history.GetItem(1)->Database, QStringLiteral("other"));
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("wc -l < ") + quotedFile()), QStringLiteral("2"));

    // Clear removes the file itself instead of leaving an empty one.
    history.Clear();
    EXPECT_EQ(history.Count(), 0);
    EXPECT_FALSE(QFile::exists(fileName()));
}

TEST_F(QueryHistoryTest, KeepsARunInMemoryWhileAnotherProcessHoldsTheFile)
{
    TQueryHistory history(fileName(), 50);
    history.Add(QueryHistoryRun(QStringLiteral("select 1")));
    // The lock lives as long as the holder's stdin stays open.
    QProcess holder;
    holder.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fcntl,sys; f=open(sys.argv[1],'a'); fcntl.flock(f, fcntl.LOCK_EX); "
                                 "print('held', flush=True); sys.stdin.read()"),
                  fileName()});
    // Waiting for the printed word makes sure the lock is held before the next Add; otherwise the
    // run could still reach the file.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    history.Add(QueryHistoryRun(QStringLiteral("select 2")));
    // Closing stdin ends the read in Python, and the lock goes with the process. The wait that
    // follows makes sure it is free before the third Add.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));

    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("jq -r .sql ") + quotedFile()), QStringLiteral("select 1"));
    // The run missed during the lock is not written later: the file goes from 1 to 3, while memory
    // has kept 2.
    history.Add(QueryHistoryRun(QStringLiteral("select 3")));
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("jq -r .sql ") + quotedFile() + QStringLiteral(" | paste -sd,")),
              QStringLiteral("select 1,select 3"));
}

TEST_F(QueryHistoryTest, KeepsKeysOutOfMemoryAndFile)
{
    TQueryHistory history(fileName(), 50);
    history.Add(QueryHistoryRun(QStringLiteral("PRAGMA key='s3cret'")));
    history.Add(QueryHistoryRun(QStringLiteral("ATTACH 'x.db' AS x KEY 's3cret'")));
    EXPECT_EQ(QueryHistoryShell(QStringLiteral("grep -c s3cret ") + quotedFile()), QStringLiteral("0"));
    EXPECT_EQ(history.GetItem(0)->SQL, QStringLiteral("PRAGMA key='***'"));
    EXPECT_EQ(history.GetItem(1)->SQL, QStringLiteral("ATTACH 'x.db' AS x KEY '***'"));
}

TEST(QueryHistoryKeysTest, HidesTheKeyOfEveryKeyPragmaAndAttach)
{
    const struct
    {
        const char *sql;
        const char *stored;
    } cases[] = {
        {"pragma main.rekey = \"a b\";select 1", "pragma main.rekey = '***';select 1"},
        {"PRAGMA hexkey('00ff')", "PRAGMA hexkey('***')"},
        {"pragma \"textkey\" = s3cret", "pragma \"textkey\" = '***'"},
        {"PRAGMA HexReKey = x'00'; PRAGMA key = 'k2'", "PRAGMA HexReKey = '***'; PRAGMA key = '***'"},
        {"attach database 'f.db' as key key 'p' || 'q'", "attach database 'f.db' as key key '***'"},
        {"ATTACH ? AS x KEY ?", "ATTACH ? AS x KEY ?"},
        {"PRAGMA key", "PRAGMA key"},
        {"pragma cache_size = 10; select 'key'", "pragma cache_size = 10; select 'key'"},
        {"select key from t where key = 's3cret'", "select key from t where key = 's3cret'"},
        {"ATTACH 'file:f3.db?key=s3cret' AS u", "ATTACH 'file:f3.db?key=***' AS u"},
        {"attach 'FILE:f.db?mode=rw&HexKey=00ff&cache=shared' as u key 'k'",
         "attach 'FILE:f.db?mode=rw&HexKey=***&cache=shared' as u key '***'"},
        {"attach \"file:f.db?textkey=a&key=b\" as u", "attach \"file:f.db?textkey=***&key=***\" as u"},
        {"vacuum into 'file:c.db?key=s3cret'", "vacuum into 'file:c.db?key=***'"},
        {"attach 'file:f.db?%6b%65%79=s3cret' as u", "attach 'file:f.db?%6b%65%79=***' as u"},
        {"attach 'file:f.db?mode=ro' as u", "attach 'file:f.db?mode=ro' as u"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HideKeyLiterals(QString::fromUtf8(c.sql)), QString::fromUtf8(c.stored)) << c.sql;
}

TEST(QueryHistoryMatchTest, EveryWordOfTheSearchOccursInSQLAliasOrError)
{
    TQueryHistoryEntry entry;
    entry.SQL = QStringLiteral("SELECT * FROM Users");
    entry.Database = QStringLiteral("Shop");
    entry.ErrorMessage = QStringLiteral("Ärger");
    // Words are split at spaces, tabs and newlines and compared without regard to case, also
    // outside ASCII. Each may match in a different field: "shop" is found in the alias and "FROM"
    // in the SQL. A search without words matches.
    const struct
    {
        const char *search;
        bool matches;
    } cases[] = {
        {"select users", true}, {"select orders", false}, {"", true},  {" \t ", true},
        {"shop\tFROM", true},   {"ärger", true},          {"users\norders", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(entry.Matches(QString::fromUtf8(c.search)), c.matches) << c.search;
}
