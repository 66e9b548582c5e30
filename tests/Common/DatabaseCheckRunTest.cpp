// The database check's run on files made by Debian's sqlite3 shell, whose own
// integrity_check is the oracle of the "Integrity" rows; the worker runs for real and
// its finish reaches the test through the main thread's queue.

#include "Common/DatabaseCheckRun.h"

#include "OpenDatabasesTestSupport.h"
#include "QtPrinters.h"
#include "SharedFixture.h"
#include "TestEventLoop.h"
#include "Data/MemDataSet.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "UI/KeyValueSettingsIntf.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Stelvane;
using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::System::Tests::RunEventsUntil;
using OpenDatabasesTestSupport::SqliteShell;

namespace {

// 200 rows of t(a, b), b = 7a, whose index on a the schema table claims is on b.
const QString CheckRunDamagedIndex = uR"(
create table t(a, b);
with recursive c(x) as (select 1 union all select x + 1 from c where x < 200) insert into t select x, 7 * x from c;
create index i on t(a);
pragma writable_schema = on;
update sqlite_schema set sql = 'CREATE INDEX i ON t(b)' where name = 'i';
)"_s;

// The row's three text fields are copied out of the data set, so a list of rows stays usable after
// the cursor has moved on.
struct TCheckRow
{
    QString Check;
    QString Object;
    QString Detail;
};

// Files go into a temporary folder made anew for each test. Connections and runs are locals of the
// test bodies, so they are gone before the folder is removed with the fixture.
class DatabaseCheckRunTest : public testing::Test
{
protected:
    void SetUp() override { OpenDatabasesTestSupport::ProcessDriver(); }

    QString File(const QString &name) const { return folder.filePath(name); }
    // Opens a second, independent connection on a file. The caller owns it, and a run built on it
    // must be destroyed first; declaring the run after the connection ensures that.
    std::unique_ptr<TDLSQLiteDatabase> Connect(const QString &fileName, const QByteArray &key = {})
    {
        auto connection = std::make_unique<TDLSQLiteDatabase>();
        connection->SetSQLite3Driver(&OpenDatabasesTestSupport::ProcessDriver());
        connection->SetFileName(fileName);
        // The key has to be in place before Open, because SQLite cannot read even the first page
        // of an encrypted file without it. An empty key leaves the file to be opened as a plain
        // one.
        if (!key.isEmpty())
            connection->SetEncryptionKeys(u"main"_s, key);
        connection->Open();
        return connection;
    }
    // Starts the run and lets the main thread's queue run until it has finished.
    int RunToEnd(TDatabaseCheckRun &run, const TCheckChoice &choice = {})
    {
        // A finished run reports zero or more problems, so -1 can stand for "not finished yet".
        int found = -1;
        // The callback writes to a local variable by reference, so it is meant to fire before this
        // method returns; the event loop below waits for that.
        run.OnFinished = [&](int n) { found = n; };
        run.Start(choice);
        // An EXPECT, since gtest's ASSERT macros need a void function. If the wait fails, the
        // caller gets -1 and its own comparison fails as well.
        EXPECT_TRUE(RunEventsUntil([&] { return found >= 0; }));
        run.WaitForWorker();
        return found;
    }
    // Walks the run's own data set from first to last and leaves its cursor at the end. Called
    // after the run has finished, when the rows are complete.
    static QList<TCheckRow> Rows(TDatabaseCheckRun &run)
    {
        QList<TCheckRow> rows;
        Jorv::Data::TDLMemDataSet *data = run.DataSet();
        for (data->First(); !data->Eof(); data->Next())
            rows.append({data->FieldByName(u"Check"_s)->AsString(), data->FieldByName(u"Object"_s)->AsString(),
                         data->FieldByName(u"Detail"_s)->AsString()});
        return rows;
    }
    // Picks the details whose check and object both match exactly, in the order of the rows, so
    // that the result can be compared with a report line by line.
    static QStringList Details(const QList<TCheckRow> &rows, const QString &check, const QString &object)
    {
        QStringList details;
        for (const TCheckRow &row : rows)
            if (row.Check == check && row.Object == object)
                details << row.Detail;
        return details;
    }
    // SQLite's own report in the shell, without its "ok".
    QStringList ShellIntegrity(const QString &fileName) const
    {
        QStringList lines = SqliteShell(fileName, u"pragma integrity_check"_s).split(u'\n');
        for (QString &line : lines)
            line = line.trimmed();
        // A healthy file's report is the single line "ok", which becomes an empty list here, just
        // as the run gives no row for it.
        lines.removeAll(u"ok"_s);
        // Splitting at line ends leaves an empty string after the last newline.
        lines.removeAll(QString());
        return lines;
    }

    QTemporaryDir folder;
};

} // namespace

// The index entries hold a while the schema claims b. Row 1 has the entry 1 but should have 7, so
// both SQLite's check and the index check have something to report.
TEST_F(DatabaseCheckRunTest, TheIntegrityRowsAreTheShellsReportAndTheIndexCheckNamesTheDamagedIndex)
{
    SqliteShell(File(u"main.db"_s), CheckRunDamagedIndex);
    auto db = Connect(File(u"main.db"_s));
    TDatabaseCheckRun run(db.get());
    const int found = RunToEnd(run);
    const QList<TCheckRow> rows = Rows(run);
    const QStringList expected = ShellIntegrity(File(u"main.db"_s));
    // Without this guard, two empty lists would compare equal and the test would pass without
    // having seen any damage.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Details(rows, u"Integrity"_s, u"main"_s), expected);
    EXPECT_FALSE(Details(rows, u"Indexes"_s, Jorv::Data::QuoteRawQualifiedName(u"main"_s, u"i"_s) + u" on t"_s).isEmpty());
    // The number handed to OnFinished counts the rows of all steps together, not those of one
    // check.
    EXPECT_EQ(found, rows.size());
    EXPECT_TRUE(run.StatusShown().startsWith(u"Problems found: %1  --  Total time: "_s.arg(found)))
        << run.StatusShown().toStdString();
    // A database in a file can be opened a second time, so the run leaves the user's connection
    // alone.
    EXPECT_FALSE(run.BorrowedConnection());
}

// The default choice runs all four steps. The log is compared as a whole, so an extra line or a
// changed order fails too.
TEST_F(DatabaseCheckRunTest, AHealthyDatabaseLogsEveryStepInOrderAndFindsNothing)
{
    SqliteShell(File(u"main.db"_s), u"create table p(id integer primary key); create table c(p references p); "
                                     "create index ci on c(p); create view v as select * from c;"_s);
    auto db = Connect(File(u"main.db"_s));
    TDatabaseCheckRun run(db.get());
    EXPECT_EQ(RunToEnd(run), 0);
    EXPECT_TRUE(Rows(run).isEmpty());
    EXPECT_EQ(run.LogLines(), (QStringList{u"Starting: Integrity"_s, u"Finished: Integrity"_s,
                                           u"Starting: Foreign keys"_s, u"Finished: Foreign keys"_s,
                                           u"Starting: Schema"_s, u"Finished: Schema"_s, u"Starting: Indexes"_s,
                                           u"Finished: Indexes"_s}));
    EXPECT_TRUE(run.StatusShown().startsWith(u"No problems found  --  Total time: "_s)) << run.StatusShown().toStdString();

    // The first flag stands for the integrity step and the last one for the index step.
    TCheckChoice indexesOnly{false, false, false, true};
    EXPECT_EQ(RunToEnd(run, indexesOnly), 0);
    // The same object is run a second time: its log holds nothing of the first run, so starting
    // again begins with an empty log.
    EXPECT_EQ(run.LogLines(), (QStringList{u"Starting: Indexes"_s, u"Finished: Indexes"_s}));
    // The estimate is likewise built from the chosen steps, one here instead of four.
    ASSERT_EQ(run.Estimate()->Steps().size(), 1u);
    EXPECT_EQ(run.Estimate()->Steps()[0].Operation, u"IndexCheck"_s);
}

// The check connection opens the attached keyed file with its own key under the user's
// alias; "temp" is no schema of the check.
TEST_F(DatabaseCheckRunTest, AnAttachedKeyedDatabaseIsCheckedUnderItsAlias)
{
    SqliteShell(File(u"main.db"_s), u"create table m(a);"_s);
    const QByteArray key = "attached-key";
    {
        // The block closes this connection before the file is attached. The edited schema text is
        // then read from the file, not taken from a schema that was parsed before the edit.
        auto keyed = std::make_unique<TDLSQLiteDatabase>();
        keyed->SetSQLite3Driver(&OpenDatabasesTestSupport::ProcessDriver());
        keyed->SetFileName(File(u"keyed.db"_s));
        keyed->CreateDatabase(0, 4096, u"UTF-8"_s, key);
        keyed->Execute(CheckRunDamagedIndex);
    }
    auto db = Connect(File(u"main.db"_s));
    // The alias has a space and a double quote in it, so any statement that fails to quote it
    // properly breaks.
    db->Attach(File(u"keyed.db"_s), u"my key\"d"_s, key);
    // A temporary table makes "temp" show up among the connection's databases; the two schemas
    // expected below are main and the alias.
    db->Execute(u"create temp table scratch(x)"_s);
    TDatabaseCheckRun run(db.get());
    RunToEnd(run, {true, false, false, false});
    ASSERT_EQ(run.Schemas().size(), 2u);
    EXPECT_EQ(run.Schemas()[1].Alias, u"my key\"d"_s);
    const QList<TCheckRow> rows = Rows(run);
    // The loop below would pass on an empty list.
    ASSERT_FALSE(rows.isEmpty());
    // The main file is intact, so a row under any other name would be a finding put on the wrong
    // schema.
    for (const TCheckRow &row : rows)
        EXPECT_EQ(row.Object, u"my key\"d"_s) << row.Detail.toStdString();
    EXPECT_TRUE(Details(rows, u"Integrity"_s, u"my key\"d"_s).first().contains(u"missing from index i"_s));
}

// The file's key changed since the user opened it: the check connection cannot read it,
// and the whole run is one row of SQLite's message.
TEST_F(DatabaseCheckRunTest, AWrongKeyGivesOneRowWithSQLitesMessage)
{
    const QByteArray key = "old-key";
    {
        auto keyed = std::make_unique<TDLSQLiteDatabase>();
        keyed->SetSQLite3Driver(&OpenDatabasesTestSupport::ProcessDriver());
        keyed->SetFileName(File(u"keyed.db"_s));
        keyed->CreateDatabase(0, 4096, u"UTF-8"_s, key);
        keyed->Execute(u"create table t(a)"_s);
    }
    // This connection is opened while the old key still fits, and it keeps that key when the file
    // changes beneath it.
    auto db = Connect(File(u"keyed.db"_s), key);
    // The unnamed connection lives until the end of this statement, so the file is rewritten under
    // the new key and closed again before the run starts.
    Connect(File(u"keyed.db"_s), key)->Execute(u"pragma rekey = 'new-key'"_s);
    TDatabaseCheckRun run(db.get());
    EXPECT_EQ(RunToEnd(run), 1);
    const QList<TCheckRow> rows = Rows(run);
    ASSERT_EQ(rows.size(), 1);
    // The failure comes before any step has begun, so the row names neither a check nor an object.
    EXPECT_EQ(rows[0].Check, QString());
    EXPECT_EQ(rows[0].Object, QString());
    QString refused;
    try {
        // Reading the schema table forces SQLite to decrypt the file's first page, which the old
        // key can no longer do. Whether opening or reading throws, the catch takes the message.
        Connect(File(u"keyed.db"_s), key)->GetStringValue(u"select count(*) from sqlite_schema"_s);
    } catch (const std::exception &) {
        refused = Jorv::System::ExceptionMessage(std::current_exception());
    }
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_EQ(rows[0].Detail, refused);
    EXPECT_TRUE(run.StatusShown().startsWith(u"Problems found: 1  --  Total time: "_s)) << run.StatusShown().toStdString();
}

// No worker is started: the results are added directly and DrainAll moves them on to the log and
// the data set, so the test covers just the limit of the log.
TEST_F(DatabaseCheckRunTest, SixThousandResultsGiveFiveThousandLogLinesTheNoticeAndEveryRow)
{
    auto db = Connect(u":memory:"_s);
    TDatabaseCheckRun run(db.get());
    for (int i = 0; i < 6000; ++i)
        run.AddResult(u"Integrity"_s, u"main"_s, u"line %1"_s.arg(i));
    run.DrainAll();
    ASSERT_EQ(run.LogLines().size(), 5001);
    EXPECT_EQ(run.LogLines()[4999], u"Integrity main: line 4999"_s);
    EXPECT_EQ(run.LogLines().last(), u"-- the log stops at 5000 lines; the Result tab has them all --"_s);
    EXPECT_EQ(run.DataSet()->RecordCount(), 6000);
}

// --- Runs whose worker meets the main thread (also run under ThreadSanitizer) --------

namespace {

// 400000 rows with random blobs and two indexes keep the integrity check busy long enough to be
// stopped midway.
QString BigFixture()
{
    return SharedFixture(u"check-stop-400k-v1.db"_s, [](const QString &path) {
        SqliteShell(path, u"create table t(a, b); with recursive c(x) as (select 1 union all select x + 1 from c "
                          "where x < 400000) insert into t select x, randomblob(40) from c; create index ta on t(a); "
                          "create index tb on t(b);"_s);
        return true;
    });
}

// Reads eight keys, two for each of the four operations, such as ProgressEstimate.IndexCheck and
// ProgressEstimate.Cost.IndexCheck. The order is fixed, so two snapshots can be compared directly.
QStringList EstimateSettings()
{
    QStringList values;
    for (const char *op : {"IntegrityCheck", "ForeignKeyCheck", "SchemaCheck", "IndexCheck"})
        for (const QString &prefix : {u"ProgressEstimate."_s, u"ProgressEstimate.Cost."_s})
            values << Jorv::UI::KeyValueSettings()->GetValues(prefix + QLatin1StringView(op));
    return values;
}

} // namespace

using DatabaseCheckThread = DatabaseCheckRunTest;

// The alias gives these tests a suite name of their own, which a test filter can select, on the
// same fixture.
TEST_F(DatabaseCheckThread, AStopOnceTheIntegrityStepTicksEndsTheRunAndLearnsNothing)
{
    const QString big = BigFixture();
    ASSERT_FALSE(big.isEmpty());
    auto db = Connect(big);
    const QStringList learned = EstimateSettings();
    TDatabaseCheckRun run(db.get());
    int found = -1;
    run.OnFinished = [&](int n) { found = n; };
    run.Start({});
    // The second condition ends the wait if the check finishes without a tick; the next line then
    // tells that case apart from a stop that was in time.
    ASSERT_TRUE(RunEventsUntil([&] { return run.Estimate()->Ticks() > 0 || found >= 0; }));
    ASSERT_LT(found, 0) << "the integrity check ended before it ticked";
    run.StopCheck();
    // The run counts as no longer processing at once, although the worker's finish has yet to
    // arrive through the queue.
    EXPECT_FALSE(run.IsProcessing());
    ASSERT_TRUE(RunEventsUntil([&] { return found >= 0; }));
    run.WaitForWorker();
    EXPECT_EQ(run.LogLines().last(), u"Stopped by the user"_s);
    EXPECT_TRUE(run.StatusShown().startsWith(u"Stopped -- Problems found: %1  --  Total time: "_s.arg(found)))
        << run.StatusShown().toStdString();
    const QList<TCheckRow> rows = Rows(run);
    // The interrupted statement fails with SQLite's own message, and that becomes the one row,
    // under the step that was running.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Check, u"Integrity"_s);
    EXPECT_EQ(rows[0].Detail, u"interrupted"_s);
    EXPECT_FALSE(run.LogLines().contains(u"Starting: Foreign keys"_s));
    // The time of a stopped step says nothing about a full one, so the stored estimates must be
    // what they were before the run.
    EXPECT_EQ(EstimateSettings(), learned);
}

// Only the user's connection sees an in-memory database: the run works on it, its own
// progress handler is back afterwards, and the connection is held meanwhile so that its
// idle release stays off it.
TEST_F(DatabaseCheckThread, AnInMemoryDatabaseIsCheckedOnTheUsersConnectionWhichGetsItsHandlerBack)
{
    // Counts its calls, to show whether the user's handler was run during the check. It is
    // declared before the connection and so outlives it.
    struct TOwnHandler : QObject
    {
        void Progress(QObject *, bool &) { ++Calls; }
        int Calls = 0;
    } own;
    auto db = Connect(u":memory:"_s);
    // With foreign keys off, SQLite accepts a child row whose parent 5 does not exist.
    db->Execute(u"pragma foreign_keys = off; create table p(id integer primary key); create table c(p references p); "
                "insert into c values(5);"_s);
    const Jorv::SQLite3::TProgressEvent handler(&own, &TOwnHandler::Progress);
    db->SetOnProgress(handler);
    TDatabaseCheckRun run(db.get());
    int found = -1;
    bool heldWhileRunning = false;
    run.OnFinished = [&](int n) { found = n; };
    run.Start({});
    // Read before the event loop runs again. The finish comes through that loop, so the run cannot
    // have ended for the main thread yet, however fast the worker is.
    heldWhileRunning = db->Busy();
    ASSERT_TRUE(RunEventsUntil([&] { return found >= 0; }));
    run.WaitForWorker();
    EXPECT_TRUE(run.BorrowedConnection());
    EXPECT_TRUE(heldWhileRunning);
    EXPECT_FALSE(db->Busy());
    // Comparing the handler shows that the same object and method are set again, not just some
    // handler.
    EXPECT_TRUE(db->OnProgress() == handler);
    EXPECT_EQ(own.Calls, 0);
    // The inserted row is the table's first and so has rowid 1. The object is the child table,
    // while the missing parent is named in the detail.
    EXPECT_EQ(Details(Rows(run), u"Foreign keys"_s, Jorv::Data::QuoteRawQualifiedName(u"main"_s, u"c"_s)),
              QStringList{u"Row 1 references a missing row in \"p\""_s});
}
