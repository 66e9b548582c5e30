// The search run's worker against the main thread: hits and progress handed over under
// the lock, Stop through the worker's own connection, and an in-memory database that
// the main thread keeps using while it is searched. Meant to run under
// ThreadSanitizer too; Debian's sqlite3 shell makes the files and counts the oracle.

#include "Common/DatabaseSearchRun.h"

#include "OpenDatabasesTestSupport.h"
#include "QtPrinters.h"
#include "Data/SQLite3/Database.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Stelvane;
using Jorv::SQLite3::TDLSQLiteDatabase;
using OpenDatabasesTestSupport::SqliteShell;

namespace {

class DatabaseSearchRunThread : public testing::Test
{
protected:
    void SetUp() override { OpenDatabasesTestSupport::ProcessDriver(); }

    std::unique_ptr<TDLSQLiteDatabase> Open(const QString &fileName)
    {
        auto db = std::make_unique<TDLSQLiteDatabase>();
        db->SetSQLite3Driver(&OpenDatabasesTestSupport::ProcessDriver());
        db->SetFileName(fileName);
        db->Open();
        return db;
    }

    // Runs the search to its end as the window does: the main thread takes the hits
    // while the worker runs; Poll runs between takes.
    void RunToEnd(TDLSQLiteDatabase &db, const TSearchRequest &request, const std::function<void()> &poll = {})
    {
        bool finished = false;
        run.Start(db, request, [&] { finished = true; });
        while (!finished) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Take();
            if (poll)
                poll();
            run.CheckFinished();
        }
        Take();
    }

    void Take()
    {
        TSearchRunProgress progress;
        for (auto &hit : run.TakePending(&progress))
            hits.push_back(std::move(hit));
        EXPECT_LE(progress.Index, progress.Count);
    }

    QMap<QString, int> CountsByColumn() const
    {
        QMap<QString, int> counts;
        for (const auto &hit : hits)
            ++counts[hit->Schema + u'.' + hit->Table + u'.' + hit->Column];
        return counts;
    }

    QTemporaryDir folder;
    TDatabaseSearchRun run;
    std::vector<std::unique_ptr<TSearchHit>> hits;
};

// The main thread queries the same in-memory connection throughout; the search reads
// a private copy, so the user's connection keeps its own progress handler and the
// counts are those of the shell on a copy of the database.
TEST_F(DatabaseSearchRunThread, AnInMemoryDatabaseIsSearchedWhileTheMainThreadQueriesIt)
{
    auto db = Open(u":memory:"_s);
    db->Execute(u"create table t(a, b)"_s);
    db->Execute(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 20000) "
                "insert into t select 'row ' || x, case when x % 7 = 0 then 'seven' || x else x end from c"_s);
    db->Execute(u"attach ':memory:' as aux"_s);
    db->Execute(u"create table aux.u(v)"_s);
    db->Execute(u"insert into aux.u values ('seven'), ('Seventy'), (null)"_s);
    db->Execute(u"create temp table tt(v)"_s);
    db->Execute(u"insert into tt values ('seven')"_s);
    const Jorv::SQLite3::TProgressEvent ownHandler = db->OnProgress();

    TSearchRequest request;
    request.Text = u"seven"_s;
    request.MaxHits = 0;
    int queries = 0;
    RunToEnd(*db, request, [&] {
        EXPECT_EQ(db->GetStringValue(u"select count(*) from t where b like 'seven%'"_s), u"2857"_s);
        EXPECT_TRUE(db->OnProgress() == ownHandler);
        ++queries;
    });
    EXPECT_GT(queries, 0);
    EXPECT_TRUE(db->OnProgress() == ownHandler);

    const QString dump = folder.filePath(u"dump.db"_s);
    const QString aux = folder.filePath(u"aux.db"_s);
    db->Execute(u"vacuum main into '%1'"_s.arg(dump));
    db->Execute(u"vacuum aux into '%1'"_s.arg(aux));
    QMap<QString, int> expected;
    expected[u"main.t.b"_s] = SqliteShell(dump, u"select count(*) from t where b like '%seven%'"_s).toInt();
    expected[u"aux.u.v"_s] = SqliteShell(aux, u"select count(*) from u where v like '%seven%'"_s).toInt();
    // temp is never searched.
    EXPECT_EQ(CountsByColumn(), expected);
    EXPECT_EQ(run.DoneText(), u"%1 found in 2 tables"_s.arg(expected[u"main.t.b"_s] + 2));
    // Hits carry the user's row ids: the row is found again in the user's database.
    ASSERT_FALSE(hits.empty());
    const TSearchHit &first = *hits.front();
    EXPECT_EQ(db->GetStringValue(u"select b from %1.%2 where rowid = %3"_s.arg(first.Schema, first.Table, first.KeyValues.at(0))),
              first.Preview);
}

// Stop while the worker is inside a table of a million rows: the hits found so far are
// kept and the final text counts them.
TEST_F(DatabaseSearchRunThread, StopInALongTableKeepsTheHitsFound)
{
    const QString file = folder.filePath(u"big.db"_s);
    SqliteShell(file, u"create table big(v); with recursive c(x) as (select 1 union all select x + 1 from c "
                      "where x < 1000000) insert into big select 'value ' || x from c;"_s);
    auto db = Open(file);
    TSearchRequest request;
    request.Text = u"value"_s;
    request.MaxHits = 0;
    bool stopped = false;
    RunToEnd(*db, request, [&] {
        if (!stopped && !hits.empty()) {
            run.Stop();
            stopped = true;
        }
    });
    ASSERT_TRUE(stopped);
    EXPECT_LT(hits.size(), 1000000u);
    EXPECT_EQ(run.DoneText(), u"Stopped after %1 found"_s.arg(hits.size()));
}

struct FinalTextCase
{
    const char *Label;
    QString Fixture;
    QString Text;
    int MaxHits;
    QString OnlyTable;
    QString Expected;
};

void PrintTo(const FinalTextCase &c, std::ostream *os)
{
    *os << c.Label;
}

class DatabaseSearchRunThreadTexts : public DatabaseSearchRunThread,
                                     public testing::WithParamInterface<FinalTextCase>
{};

TEST_P(DatabaseSearchRunThreadTexts, TheFinalTextSaysHowTheSearchEnded)
{
    const FinalTextCase &c = GetParam();
    const QString file = folder.filePath(u"t.db"_s);
    SqliteShell(file, c.Fixture);
    auto db = Open(file);
    TSearchRequest request;
    request.Text = c.Text;
    request.MaxHits = c.MaxHits;
    request.OnlyTable = c.OnlyTable;
    RunToEnd(*db, request);
    EXPECT_EQ(run.DoneText(), c.Expected);
    if (c.MaxHits > 0 && c.Expected.startsWith(u"Stopped at"_s))
        EXPECT_EQ(int(hits.size()), c.MaxHits);
}

const QString Rows3000 = u"create table a(v); create table b(v); with recursive c(x) as (select 1 union all "
                         "select x + 1 from c where x < 3000) insert into a select 'hit ' || x from c;"_s;
// The second row's generated value fails when it is read.
const QString Failing = u"create table g(a, b generated always as (a) virtual); insert into g(a) values "
                        "('1'), ('{x'); pragma writable_schema = on; update sqlite_schema set "
                        "sql = replace(sql, 'as (a)', 'as (json(a))') where name = 'g';"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseSearchRunThreadTexts,
    testing::Values(
        FinalTextCase{"Limit", Rows3000, u"hit"_s, 1000, {},
                      u"Stopped at the first 1000 matches -- narrow the search to see the rest"_s},
        FinalTextCase{"HitsInTables", Rows3000, u"hit 29"_s, 1000, {}, u"111 found in 2 tables"_s},
        FinalTextCase{"HitsInOneTable", Rows3000, u"hit 29"_s, 1000, u"A"_s, u"111 found in the one table searched"_s},
        FinalTextCase{"NothingInTables", Rows3000, u"miss"_s, 1000, {}, u"Nothing found in 2 tables"_s},
        FinalTextCase{"OnlyTableFails", Failing, u"zzz"_s, 1000, {},
                      u"Nothing found in the one table searched (1 tables could not be searched: main.g: "
                      "malformed JSON)"_s}),
    [](const auto &info) { return std::string(info.param.Label); });

// Starting again frees the finished worker first; a run freed while its worker runs
// stops and waits for it, and its finish call never comes.
TEST_F(DatabaseSearchRunThread, ASecondStartAndAnEarlyEndLeaveNothingBehind)
{
    const QString file = folder.filePath(u"t.db"_s);
    SqliteShell(file, Rows3000);
    auto db = Open(file);
    TSearchRequest request;
    request.Text = u"hit 1"_s;
    RunToEnd(*db, request);
    const size_t first = hits.size();
    hits.clear();
    RunToEnd(*db, request);
    EXPECT_EQ(hits.size(), first);

    bool finished = false;
    {
        TDatabaseSearchRun early;
        early.Start(*db, request, [&] { finished = true; });
    }
    EXPECT_FALSE(finished);

    // A file that is gone: the error is the final text, and the finish call still comes.
    TDatabaseSearchRun gone;
    auto lost = std::make_unique<TDLSQLiteDatabase>();
    lost->SetSQLite3Driver(&OpenDatabasesTestSupport::ProcessDriver());
    const QString lostFile = folder.filePath(u"lost.db"_s);
    SqliteShell(lostFile, u"create table t(v);"_s);
    lost->SetFileName(lostFile);
    lost->Open();
    QFile::remove(lostFile);
    gone.Start(*lost, request, [&] { finished = true; });
    gone.FinishNow();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(gone.DoneText().isEmpty());
    EXPECT_FALSE(gone.DoneText().contains(u"found"_s)) << gone.DoneText().toStdString();
}

} // namespace
