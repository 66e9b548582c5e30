// The application's connection: its four query queues and how tasks reach them, their
// restart on a new key, the watch on every database file and its write-ahead log, and
// the list of extensions loaded into it. Debian's sqlite3 shell makes the files and
// writes to them as another program would; SQLite itself lists the modules loaded.

#include "QueryQueueTestSupport.h"

#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/DriverHack.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace DatabaseTestSupport;
using namespace QueryQueueTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Makes real database files in a temporary folder, opens them through connections whose change and
// load events feed counters in the fixture, and judges the connection by what comes out. Queued
// tasks report into one shared outcomes object, also held by the fixture. Task results and file
// changes arrive through the event loop, so a test pumps events until its condition holds and only
// then compares. Where a queue must be caught in the middle of its work, a blocking task and the
// test steer each other through an atomic state.
const QString DatabaseExtZipfile = u"/usr/lib/x86_64-linux-gnu/libsqlite3_mod_zipfile.so"_s;
const QString DatabaseExtCsvtable = u"/usr/lib/x86_64-linux-gnu/libsqlite3_mod_csvtable.so"_s;

// Notes which queue ran it.
class TDatabaseExtQueueNotingTask : public TBaseQueryTask
{
public:
    // The list must already have its full size and outlive the task. Each task writes only its own
    // slot, so tasks on different threads need no lock.
    TDatabaseExtQueueNotingTask(QList<const void *> &Queues, qsizetype Index, TTaskOutcomes &Outcomes)
        : TBaseQueryTask(u"select 1"_s, Outcomes.OnTerminate())
        , FQueues(Queues)
        , FIndex(Index)
    {}
    // Called on the worker's side, where Queue() is the queue running the task. Only the address
    // is kept, to be compared and never followed.
    void Execute() override { FQueues[FIndex] = Queue(); }

private:
    QList<const void *> &FQueues;
    qsizetype FIndex;
};

// Runs until let go, or until its queue is told to end.
class TDatabaseExtBlockingTask : public TBaseQueryTask
{
public:
    // The SQL only satisfies the base class, since Execute below never uses it. State belongs to
    // the test and must outlive the task.
    TDatabaseExtBlockingTask(TTaskOutcomes &Outcomes, std::atomic<int> &State)
        : TBaseQueryTask(u"select 1"_s, Outcomes.OnTerminate())
        , FOutcomes(Outcomes)
        , FState(State)
    {}
    // Counted in the destructor, so a task that is thrown away without a result is noticed as well
    // as a completed one.
    ~TDatabaseExtBlockingTask() override { ++FOutcomes.Freed; }
    // The task moves Waiting to Running, and Running to Stopped when its queue ends. The test sets
    // LetGo.
    enum { Waiting, Running, LetGo, Stopped };

    void Execute() override
    {
        const auto *queue = dynamic_cast<TQueryQueue *>(Queue());
        // The test may set LetGo only after it has seen Running. Set earlier, it would be
        // overwritten here and the loop would not end by it.
        FState = Running;
        while (FState != LetGo) {
            // This is the way out when the queue ends first. Without it, whoever waits for the
            // queue to end would wait for a LetGo that never comes.
            if (queue->IsTerminating()) {
                FState = Stopped;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    TTaskOutcomes &FOutcomes;
    std::atomic<int> &FState;
};

// The counters are plain ints, so the events must be raised on the thread that reads them, the
// test's own.
struct TDatabaseExtEvents : public QObject
{
    void Changed(QObject *) { ++Changes; }
    void Loaded(QObject *) { ++Loads; }
    int Changes = 0;
    int Loads = 0;
};

// Connections are locals of the test bodies, so they are destroyed before the folder, the outcomes
// and the event counters they report to.
class DatabaseExtThread : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApplicationObject(); }

    // Only joins the name to the folder and creates nothing, so it also serves for files that must
    // not exist.
    QString Path(const QString &name) const { return folder.filePath(name); }

    // Uses EXPECT because a function returning a value cannot hold an ASSERT. The path comes back
    // even if the shell failed.
    QString MadeByShell(const QString &name, const QString &sql)
    {
        const auto run = ForkedCli(Path(name), sql);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return Path(name);
    }

    // Returns the connection still closed, with its events already wired, so whatever Open raises
    // is counted too. A driver passed in must outlive the connection.
    std::unique_ptr<TDLSQLiteDatabaseExt> Connection(const QString &file,
                                                     TSQLite3Driver &driver = Driver(TLibrary::Bundled))
    {
        auto db = std::make_unique<TDLSQLiteDatabaseExt>();
        db->SetSQLite3Driver(&driver);
        db->SetFileName(file);
        db->SetOnChange(TNotifyEvent(&events, &TDatabaseExtEvents::Changed));
        db->SetOnLoadExtension(TNotifyEvent(&events, &TDatabaseExtEvents::Loaded));
        return db;
    }

    // Runs the query on one of the queues, not on the connection itself. No other task may be
    // pending, as its result could be taken for this one. On a timeout, value(0) yields a default
    // Variant instead of failing on the empty list.
    Variant Counted(TDLSQLiteDatabaseExt &db, const QString &sql)
    {
        // A result left from an earlier call would end the wait below at once.
        outcomes.Results.clear();
        db.RunAsyncTask(new TNotedQueryTask(sql, outcomes), false);
        EXPECT_TRUE(RunEventsUntil([&] { return !outcomes.Results.isEmpty(); }));
        return outcomes.Results.value(0);
    }

    // Runs SQL in the shell, then waits for the change check that follows.
    void WrittenByAnotherProgram(const QString &file, const QString &sql)
    {
        // Taken before the shell runs, so that a change noticed while it is still writing counts
        // as well.
        const int before = events.Changes;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(ForkedCli(file, sql).ExitCode, 0);
        EXPECT_TRUE(RunEventsUntil([&] { return events.Changes > before; }));
        // Long enough for a second check, had the burst scheduled one.
        RunEventsUntil([] { return false; }, 800);
    }

    QTemporaryDir folder;
    TTaskOutcomes outcomes;
    TDatabaseExtEvents events;
};

// Ten tasks make two full rounds and a half: tasks 0, 4 and 8 must share a queue, and task 6 must
// run where task 2 did.
TEST_F(DatabaseExtThread, FileDatabaseRunsTasksOnFourQueuesInTurn)
{
    const QString file = MadeByShell(u"turns.db"_s, u"create table t(a); insert into t values(1), (2);"_s);
    auto db = Connection(file);
    db->Open();
    EXPECT_EQ(db->QueryQueueThreads(), 4);

    QList<const void *> queues(10, nullptr);
    for (qsizetype i = 0; i < queues.size(); ++i)
        db->RunAsyncTask(new TDatabaseExtQueueNotingTask(queues, i, outcomes), false);
    // The slots are read only once all ten results are in, so no worker is still writing to the
    // list.
    ASSERT_TRUE(RunEventsUntil([&] { return outcomes.Results.size() == 10; }));
    // Four distinct addresses in the first round show that no queue was skipped or used twice.
    EXPECT_EQ(QSet<const void *>(queues.begin(), queues.begin() + 4).size(), 4);
    for (qsizetype i = 4; i < queues.size(); ++i)
        EXPECT_EQ(queues[i], queues[i % 4]) << "task " << i;

    EXPECT_EQ(Counted(*db, u"select count(*) from t"_s).ToQVariant(), QVariant(qint64(2)));
    db->Close();
    EXPECT_EQ(db->QueryQueueThreads(), 0);
    // The driver is shared by the tests in this process, so this also relies on no other
    // connection still having workers on it.
    EXPECT_EQ(Driver(TLibrary::Bundled).LiveUsers(), 0);
}

// No queue runs them, yet each completes with Null and is freed: a caller waiting for
// its task must not wait forever.
TEST_F(DatabaseExtThread, TaskThatNoQueueCanRunCompletesWithNullAndIsFreed)
{
    const QString file = MadeByShell(u"closed.db"_s, u"create table t(a);"_s);
    const struct
    {
        const char *name;
        QString file;
        bool open;
    } cases[] = {
        {"in-memory database", u":memory:"_s, true},
        {"closed connection", file, false},
    };
    // In SQLite each ":memory:" connection has a database of its own, so a worker with a second
    // connection could not see this one. The other case has a usable file and lacks only the Open.
    for (const auto &row : cases) {
        outcomes.Reset();
        auto db = Connection(row.file);
        if (row.open)
            db->Open();
        EXPECT_EQ(db->QueryQueueThreads(), 0) << row.name;
        db->RunAsyncTask(new TNotedQueryTask(u"select 1"_s, outcomes), false);
        EXPECT_EQ(outcomes.Results.size(), 0) << row.name << ": completes later, not inside the call";
        // Waits for the freeing, not the result. That exactly one result is there by then shows
        // the task completed before it was destroyed.
        ASSERT_TRUE(RunEventsUntil([&] { return outcomes.Freed == 1; })) << row.name;
        ASSERT_EQ(outcomes.Results.size(), 1) << row.name;
        EXPECT_TRUE(outcomes.Results[0].IsNull()) << row.name;
    }
}

// A blocking task serves as the probe: it survives setting the same key and is stopped by a
// different one.
TEST_F(DatabaseExtThread, NewKeyRestartsTheQueuesWithItAndTheSameKeyRestartsNothing)
{
    const QString file = Path(u"keyed.db"_s);
    {
        // The block closes the maker before the tested connection opens the file.
        auto maker = NewConnection(file);
        maker->CreateDatabase(0, 4096, u"UTF-8"_s, "first");
        maker->Execute(u"create table t(a); insert into t values(1), (2), (3)"_s);
    }
    auto db = Connection(file);
    // Set before Open, so the workers start with the key; the count of 3 comes from one of them.
    db->SetEncryptionKeys(u"main"_s, "first");
    db->Open();
    EXPECT_EQ(Counted(*db, u"select count(*) from t"_s).ToQVariant(), QVariant(qint64(3)));

    std::atomic<int> state{TDatabaseExtBlockingTask::Waiting};
    outcomes.Reset();
    db->RunAsyncTask(new TDatabaseExtBlockingTask(outcomes, state), false);
    ASSERT_TRUE(RunEventsUntil([&] { return state != TDatabaseExtBlockingTask::Waiting; }));
    db->SetEncryptionKeys(u"main"_s, "first");
    // This would also overwrite a Stopped left by a wrongly restarted queue, so the state proves
    // nothing here. The completed result checked below does.
    state = TDatabaseExtBlockingTask::LetGo;
    ASSERT_TRUE(RunEventsUntil([&] { return outcomes.Freed == 1; }));
    EXPECT_EQ(outcomes.Results.size(), 1) << "the running queue kept its task";

    // With LetGo left in place, the wait below would end before the task had started.
    state = TDatabaseExtBlockingTask::Waiting;
    outcomes.Reset();
    db->RunAsyncTask(new TDatabaseExtBlockingTask(outcomes, state), false);
    ASSERT_TRUE(RunEventsUntil([&] { return state != TDatabaseExtBlockingTask::Waiting; }));
    db->SetEncryptionKeys(u"main"_s, "second");
    // Checked without pumping events: by the time SetEncryptionKeys returns, the old queues have
    // ended and freed their tasks.
    EXPECT_EQ(state, TDatabaseExtBlockingTask::Stopped);
    EXPECT_EQ(outcomes.Freed, 1);
    EXPECT_TRUE(outcomes.Results.isEmpty()) << "a stopped queue frees its tasks uncompleted";
    // The file now opens with the second key only, and the new workers have it.
    EXPECT_EQ(Counted(*db, u"select count(*) from t"_s).ToQVariant(), QVariant(qint64(3)));
    EXPECT_EQ(db->QueryQueueThreads(), 4);
}

TEST_F(DatabaseExtThread, WatchesEveryDatabaseFileAndItsLogAndFoldsABurstOfWritesIntoOneChange)
{
    const QString main = MadeByShell(u"main.db"_s, u"create table t(a);"_s);
    const QString other = MadeByShell(u"other.db"_s, u"create table o(b);"_s);
    auto db = Connection(main);
    db->Open();
    // The watch list holds canonical paths, which differ from the plain ones if the temporary
    // folder lies behind a symbolic link. The file must exist, or canonicalFilePath returns an
    // empty string.
    const QString mainFile = QFileInfo(main).canonicalFilePath();
    const QString otherFile = QFileInfo(other).canonicalFilePath();
    // The log is listed although this file is not in WAL mode and has none.
    EXPECT_EQ(db->WatchedFiles(), QStringList({mainFile, mainFile + u"-wal"_s}));
    db->Attach(other, u"aux"_s, {});
    EXPECT_EQ(db->WatchedFiles(),
              QStringList({mainFile, mainFile + u"-wal"_s, otherFile, otherFile + u"-wal"_s}));

    const int before = events.Changes;
    // Four statements outside a transaction are four separate commits, yet the counter may rise by
    // one only.
    WrittenByAnotherProgram(other, u"insert into o values(1); insert into o values(2); "
                                   "insert into o values(3); delete from o where b = 2;"_s);
    EXPECT_EQ(events.Changes, before + 1);

    db->Detach(u"aux"_s);
    EXPECT_EQ(db->WatchedFiles(), QStringList({mainFile, mainFile + u"-wal"_s}));
    db->Close();
    EXPECT_TRUE(db->WatchedFiles().isEmpty());
}

// Until a checkpoint another program in WAL mode writes the log alone; the main file
// stays as it was.
TEST_F(DatabaseExtThread, WritesThatReachOnlyTheWriteAheadLogRaiseOneChange)
{
    // WAL mode is stored in the file, so the connection and the later shell run use it without
    // asking for it.
    const QString main = MadeByShell(u"wal.db"_s, u"pragma journal_mode = wal; create table t(a);"_s);
    ASSERT_FALSE(QFileInfo::exists(main + u"-wal"_s)) << "the shell checkpoints and removes its log as it ends";
    auto db = Connection(main);
    db->Open();
    // SQLite checkpoints the log when the last connection to a file closes. This read makes the
    // connection a user of the log, so the shell's exit below is not the last close and the main
    // file stays untouched.
    db->GetStringValue(u"select count(*) from t"_s);
    const QFileInfo before(main);
    const QDateTime modified = before.lastModified();
    const qint64 size = before.size();

    const int changes = events.Changes;
    WrittenByAnotherProgram(main, u"insert into t values(1); insert into t values(2); insert into t values(3);"_s);
    EXPECT_EQ(events.Changes, changes + 1);
    // A new object is needed because QFileInfo caches what it has read.
    const QFileInfo after(main);
    EXPECT_EQ(after.lastModified(), modified);
    EXPECT_EQ(after.size(), size);
    EXPECT_EQ(db->GetStringValue(u"select count(*) from t"_s), u"3"_s);
}

TEST_F(DatabaseExtThread, ListsEachLoadedExtensionOnceAndRaisesOneEventForIt)
{
    const QString file = MadeByShell(u"ext.db"_s, u"create table t(a);"_s);
    auto db = Connection(file);
    db->Open();
    // Asks SQLite's own module list, so the connection's extension list is checked against an
    // independent source. The name goes into the SQL unescaped and must hold no quote.
    const auto modulesNamed = [&](const QString &name) {
        return db->GetStringValue(u"select count(*) from pragma_module_list where name = '%1'"_s.arg(name));
    };
    // If the library had zipfile built in, finding it after the load would prove nothing.
    ASSERT_EQ(modulesNamed(u"zipfile"_s), u"0"_s);

    db->LoadExtension(DatabaseExtZipfile, {});
    db->LoadExtension(DatabaseExtZipfile, {});
    EXPECT_EQ(modulesNamed(u"zipfile"_s), u"1"_s);
    ASSERT_EQ(db->Extensions().Count(), 1);
    EXPECT_EQ(db->Extensions().Items(0)->FileName(), DatabaseExtZipfile);
    EXPECT_FALSE(db->Extensions().Items(0)->Auto());
    EXPECT_EQ(events.Loads, 1);

    // Loading through SQL bypasses LoadExtension, yet it must give the same single entry and
    // single event.
    const QString statement = u"select load_extension('%1')"_s.arg(DatabaseExtCsvtable);
    db->Execute(statement);
    db->Execute(statement);
    EXPECT_EQ(modulesNamed(u"csvtable"_s), u"1"_s);
    ASSERT_EQ(db->Extensions().Count(), 2);
    EXPECT_EQ(db->Extensions().Items(1)->FileName(), DatabaseExtCsvtable);
    EXPECT_EQ(events.Loads, 2);

    // The library's own message, as SQLite gives it for the same call.
    const QString missing = Path(u"no-such-extension.so"_s);
    sqlite3 *oracle = nullptr;
    sqlite3_open(":memory:", &oracle);
    // SQLite refuses extension loading by default, and the message would then be about that
    // refusal and not the absent file.
    sqlite3_enable_load_extension(oracle, 1);
    char *oracleError = nullptr;
    sqlite3_load_extension(oracle, missing.toUtf8().constData(), nullptr, &oracleError);
    // Copied before the buffer is released; SQLite allocated it, so sqlite3_free must release it.
    const QString expected = QString::fromUtf8(oracleError);
    sqlite3_free(oracleError);
    sqlite3_close(oracle);
    QString raised;
    try {
        db->LoadExtension(missing, {});
    } catch (const Jorv::System::Exception &error) {
        raised = error.Message();
    }
    EXPECT_EQ(raised, expected);
    // Without this, two empty texts would pass the comparison above.
    EXPECT_FALSE(raised.isEmpty());
    EXPECT_EQ(db->Extensions().Count(), 2);
    EXPECT_EQ(events.Loads, 2);

    db->Close();
    EXPECT_EQ(db->Extensions().Count(), 0);
}

TEST_F(DatabaseExtThread, ReconnectListsTheDriversAutomaticExtensionsAgain)
{
    // Declared before the driver, so it is destroyed after it.
    DriverTestSupport::TLibraryFolder libraries;
    TSQLite3DriverHackExtensions driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(libraries.Add(BuildTreePath(BUNDLED_SQLITE_PATH))));
    // Registered before the first Open, since automatic extensions are loaded as a connection
    // opens.
    driver.sqlite3drv_auto_load_extension(DatabaseExtCsvtable, u"sqlite3_extension_init"_s);
    const QString file = MadeByShell(u"auto.db"_s, u"create table t(a);"_s);
    {
        auto db = Connection(file, driver);
        db->Open();
        ASSERT_EQ(db->Extensions().Count(), 1);
        EXPECT_EQ(db->Extensions().Items(0)->FileName(), DatabaseExtCsvtable);
        EXPECT_EQ(db->Extensions().Items(0)->EntryPoint(), u"sqlite3_extension_init"_s);
        EXPECT_TRUE(db->Extensions().Items(0)->Auto());
        // Loaded by hand for this session only. The count goes 1, 2, 0 on Close, then 1 after
        // reopening, when only the automatic one returns.
        db->LoadExtension(DatabaseExtZipfile, {});
        EXPECT_EQ(db->Extensions().Count(), 2);

        db->Close();
        EXPECT_EQ(db->Extensions().Count(), 0);
        db->Open();
        ASSERT_EQ(db->Extensions().Count(), 1);
        EXPECT_TRUE(db->Extensions().Items(0)->Auto());
        EXPECT_EQ(db->GetStringValue(u"select count(*) from pragma_module_list where name = 'csvtable'"_s), u"1"_s);
    }
    // zipfile registered a VFS and its connection has closed: SQLite's shutdown walks
    // the VFS list, so the library must still be mapped.
    driver.sqlite3drv_unload_library();
    EXPECT_FALSE(driver.DriverLoaded());
}

// The queues' workers count as the driver's live users, so the library stays.
TEST_F(DatabaseExtThread, DriverRefusesToUnloadWhileTheQueuesRun)
{
    DriverTestSupport::TLibraryFolder libraries;
    TSQLite3Driver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(libraries.Add(BuildTreePath(BUNDLED_SQLITE_PATH))));
    const QString file = MadeByShell(u"users.db"_s, u"create table t(a);"_s);
    auto db = Connection(file, driver);
    db->Open();
    EXPECT_EQ(Counted(*db, u"select count(*) from t"_s).ToQVariant(), QVariant(qint64(0)));
    // Each worker counts itself once its thread runs; on a loaded machine the queues that
    // had no task yet may start after the first one answered.
    EXPECT_TRUE(RunEventsUntil([&] { return driver.LiveUsers() == 4; }));
    // Exactly the four workers: the open connection itself adds no user.
    EXPECT_EQ(driver.LiveUsers(), 4);
    EXPECT_THROW(driver.sqlite3drv_unload_library(), Jorv::System::Exception);
    EXPECT_TRUE(driver.DriverLoaded());
    // The workers are gone when Close returns, so the unload below succeeds although the
    // connection object still exists.
    db->Close();
    EXPECT_EQ(driver.LiveUsers(), 0);
    driver.sqlite3drv_unload_library();
    EXPECT_FALSE(driver.DriverLoaded());
}

} // namespace
