// The SQL dataset's row counts: on a thread with a connection of its own, which
// delivers to the main thread, stops when the dataset closes and never outlives the
// library, and at once on the dataset's connection, both with the statement's
// parameters bound.

#include "DatabaseTestSupport.h"
#include "SQLiteOracle.h"
#include "SharedFixture.h"

#include "Data/SQLite3/LockWatch.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Params.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

// 5M rows; kind 7 is in exactly 600 of them, spread over the table.
QString SQLDataSetCountingBigFile()
{
    return SharedFixture(u"SQLDataSetCounting5M.db"_s, [](const QString &path) {
        return Cli(path, u"create table t(id integer primary key, kind integer, a text);"
                         "with recursive c(i) as (select 1 union all select i + 1 from c"
                         " where i < 5000000)"
                         " insert into t select i,"
                         " case when i % 8000 = 1 and i <= 4800000 then 7 else i % 7 end,"
                         " 'row ' || i from c;"_s)
                   .ExitCode
               == 0;
    });
}

int SQLDataSetCountingCliCount(const QString &file, const QString &sql)
{
    const auto run = Cli(file, sql);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return run.Output.trimmed().toInt();
}

// Runs the main thread's queued calls until Done holds; false when it never does
// (a guard against hanging, not a measure of speed).
bool SQLDataSetCountingRunUntil(const std::function<bool()> &Done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool SQLDataSetCountingHoldOpen(const QString &owner)
{
    for (const TLockHold &hold : GetLockWatch().Snapshot())
        if (hold.Owner == owner && hold.What == u"counting rows"_s)
            return true;
    return false;
}

class TSQLDataSetCountingListener : public QObject
{
public:
    void Changed(TDataSet *) { ++Changes; }
    int Changes = 0;
};

// The dataset with parameters of its own, as a query has them, and a look at whether
// a background count was started.
class TSQLDataSetCountingProbe : public TDLSQLDataSet
{
public:
    TSQLDataSetCountingProbe(TDLSQLiteDatabase *db, const QString &sql)
    {
        SetDatabase(db);
        SetSQLStr(sql);
        SetOnRecordCountChanged(
            TDataSetNotifyEvent(&Listener, &TSQLDataSetCountingListener::Changed));
    }
    ~TSQLDataSetCountingProbe() override { StopRecordCount(); }

    TParams *GetPagerParams() override { return Params.Count() > 0 ? &Params : nullptr; }
    void BindStatementParams(TSQLHandle &SQLHandle) override
    {
        if (Params.Count() > 0)
            FDatabase->BindParams(&SQLHandle, Params);
    }
    bool BackgroundCountStarted() const { return FCountMailbox != nullptr; }
    // The thread and its queued delivery have both let go of the mailbox: whatever the
    // count gave has been delivered.
    bool BackgroundCountSettled() const { return FCountMailbox && FCountMailbox.use_count() == 1; }

    TParams Params;
    TSQLDataSetCountingListener Listener;
};

// Queued deliveries need an application object.
class SQLDataSetCountingThread : public TWithCoreApplication<>
{
protected:
    void SetUp() override
    {
        Big = SQLDataSetCountingBigFile();
        ASSERT_FALSE(Big.isEmpty()) << "the 5M-row fixture could not be made";
    }

    QString Big;
};

struct SQLDataSetCountingCase
{
    const char *Name;
    QString SQL;
    int Kind;            // the value of :kind; -1 for a statement without it
    bool RecordCounting; // at once on the dataset's connection
    bool Attached;       // the rows come from a second file, attached as "other db"
    QString OracleSQL;
};

void PrintTo(const SQLDataSetCountingCase &c, std::ostream *os)
{
    *os << c.Name;
}

class SQLDataSetCountingThreadCases : public SQLDataSetCountingThread,
                                      public testing::WithParamInterface<SQLDataSetCountingCase>
{};

TEST_P(SQLDataSetCountingThreadCases, CountsWhatTheCliCounts)
{
    const SQLDataSetCountingCase &c = GetParam();
    QTemporaryDir dir;
    QString oracleFile = Big;
    auto db = NewConnection(Big);
    db->Open();
    if (c.Attached) {
        oracleFile = dir.filePath(u"other.db"_s);
        ASSERT_EQ(Cli(oracleFile, u"create table u(x); with recursive c(i) as (select 1 union"
                                   " all select i + 1 from c where i < 700)"
                                   " insert into u select i from c;"_s)
                      .ExitCode,
                  0);
        db->Attach(oracleFile, u"other db"_s, {});
    }
    const int expected = SQLDataSetCountingCliCount(oracleFile, c.OracleSQL);
    ASSERT_GT(expected, SQLDataSetWindowSize) << "the first window must not reach the end";

    TSQLDataSetCountingProbe ds(db.get(), c.SQL);
    if (c.Kind >= 0)
        ds.Params.CreateParam(ftInteger, u":kind"_s)->SetValue(Variant(c.Kind));
    ds.SetRecordCounting(c.RecordCounting);
    ds.Open();
    if (!c.RecordCounting) {
        EXPECT_FALSE(ds.ValidRecordCount()) << "nothing was delivered yet";
        ASSERT_TRUE(ds.BackgroundCountStarted());
        ASSERT_TRUE(SQLDataSetCountingRunUntil([&] { return ds.BackgroundCountSettled(); }));
        EXPECT_EQ(ds.Listener.Changes, 1);
    }
    EXPECT_TRUE(ds.ValidRecordCount());
    EXPECT_EQ(ds.LastRecNo(), expected);
    EXPECT_EQ(ds.GetUnfilteredCount(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, SQLDataSetCountingThreadCases,
    testing::Values(
        SQLDataSetCountingCase{"FiveMillionRowsInTheBackground", u"select * from t"_s, -1, false,
                               false, u"select count(*) from t"_s},
        SQLDataSetCountingCase{"ParameterInTheBackground", u"select * from t where kind = :kind"_s,
                               7, false, false, u"select count(*) from t where kind = 7"_s},
        SQLDataSetCountingCase{"ParameterWithRecordCounting",
                               u"select * from t where kind = :kind"_s, 7, true, false,
                               u"select count(*) from t where kind = 7"_s},
        SQLDataSetCountingCase{"AttachedSchemaInTheBackground", u"select * from \"other db\".u"_s,
                               -1, false, true, u"select count(*) from u"_s}),
    [](const testing::TestParamInfo<SQLDataSetCountingCase> &info) {
        return std::string(info.param.Name);
    });

TEST_F(SQLDataSetCountingThread, ASlowCountIsWatchedAndClosingInterruptsItWithoutADelivery)
{
    const QString owner = QFileInfo(Big).fileName();
    auto db = NewConnection(Big);
    db->Open();
    // Billions of rows: only the interrupt ends this count.
    TSQLDataSetCountingProbe ds(db.get(), u"select * from t a, t b"_s);
    ds.Open();
    ASSERT_TRUE(SQLDataSetCountingRunUntil([&] { return SQLDataSetCountingHoldOpen(owner); }));

    ds.Close();
    EXPECT_FALSE(SQLDataSetCountingHoldOpen(owner)) << "the thread is done when Close returns";
    // A delivery would have been queued before the thread finished.
    QCoreApplication::processEvents();
    EXPECT_EQ(ds.Listener.Changes, 0);
    EXPECT_FALSE(ds.ValidRecordCount());
}

// The thread starts from the event loop; a result closed before that starts none, and
// the next open counts again.
TEST_F(SQLDataSetCountingThread, ACountStoppedBeforeItsThreadStartsNeverRunsAndTheNextOpenCounts)
{
    auto db = NewConnection(Big);
    db->Open();
    TSQLite3Driver &driver = *db->SQLite3Driver();
    const int usersBefore = driver.LiveUsers();
    TSQLDataSetCountingProbe ds(db.get(), u"select * from t"_s);
    ds.Open();
    EXPECT_TRUE(ds.BackgroundCountStarted());
    EXPECT_EQ(driver.LiveUsers(), usersBefore) << "no thread before the event loop runs";
    ds.Close();
    EXPECT_FALSE(ds.BackgroundCountStarted());
    // The queued start finds its count stopped: a thread started now would hold the
    // library for the whole 5M-row count.
    QCoreApplication::processEvents();
    EXPECT_EQ(driver.LiveUsers(), usersBefore);
    EXPECT_EQ(ds.Listener.Changes, 0);

    ds.Open();
    ASSERT_TRUE(SQLDataSetCountingRunUntil([&] { return ds.BackgroundCountSettled(); }));
    EXPECT_EQ(ds.Listener.Changes, 1);
    EXPECT_EQ(ds.LastRecNo(), SQLDataSetCountingCliCount(Big, u"select count(*) from t"_s));
}

TEST_F(SQLDataSetCountingThread, AKeyedFileIsCountedOnTheDatasetsOwnConnection)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"keyed.db"_s);
    auto db = NewConnection(file);
    db->CreateDatabase(0, 4096, u"UTF-8"_s, "secret");
    db->Execute(u"create table t(x); with recursive c(i) as (select 1 union all select i + 1"
                " from c where i < 600) insert into t select i from c;"_s);
    SQLiteOracle oracle(SQLiteOracle::Source::Bundled, file);
    ASSERT_FALSE(oracle.Exec(u"pragma key = 'secret'"_s).has_value());
    const auto expected = oracle.Query(u"select count(*) from t"_s);
    ASSERT_TRUE(expected.has_value());

    TSQLDataSetCountingProbe ds(db.get(), u"select * from t"_s);
    ds.Open();
    EXPECT_FALSE(ds.BackgroundCountStarted());
    EXPECT_TRUE(ds.ValidRecordCount());
    EXPECT_EQ(ds.LastRecNo(), expected->Integer);
}

// Restores the wait of Detach, which a test shortens to leave a count running.
class TSQLDataSetCountingDetachWait
{
public:
    explicit TSQLDataSetCountingDetachWait(quint32 ms) { TRecordCountMailbox::SetDetachWaitMs(ms); }
    ~TSQLDataSetCountingDetachWait() { TRecordCountMailbox::SetDetachWaitMs(FSaved); }

private:
    quint32 FSaved = TRecordCountMailbox::DetachWaitMs();
};

TEST_F(SQLDataSetCountingThread, UnloadingTheDriverUnderADetachedCountRefusesUntilTheCountEnds)
{
    const QString owner = QFileInfo(Big).fileName();
    DriverTestSupport::TLibraryFolder folder;
    TSQLite3Driver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(folder.Add(BuildTreePath(BUNDLED_SQLITE_PATH))));
    auto db = std::make_unique<TDLSQLiteDatabase>();
    db->SetSQLite3Driver(&driver);
    db->SetFileName(Big);
    db->Open();
    auto ds = std::make_unique<TSQLDataSetCountingProbe>(db.get(), u"select * from t a, t b"_s);
    ds->Open();
    ASSERT_TRUE(SQLDataSetCountingRunUntil([&] { return SQLDataSetCountingHoldOpen(owner); }));

    QString refusal;
    try {
        driver.sqlite3drv_unload_library();
    } catch (const Jorv::System::Exception &error) {
        refusal = error.Message();
    }
    EXPECT_TRUE(refusal.startsWith(u"Cannot unload the SQLite library while 1 background"_s))
        << refusal.toStdString();
    EXPECT_TRUE(driver.DriverLoaded());

    // Without the wait, the dataset and its connection go while the count may still run.
    {
        TSQLDataSetCountingDetachWait noWait(0);
        ds.reset();
    }
    db.reset();
    ASSERT_TRUE(SQLDataSetCountingRunUntil([&] {
        try {
            driver.sqlite3drv_unload_library();
            return true;
        } catch (const Jorv::System::Exception &) {
            return false;
        }
    }));
    EXPECT_FALSE(driver.DriverLoaded());
    EXPECT_EQ(driver.LiveUsers(), 0);
}

} // namespace
