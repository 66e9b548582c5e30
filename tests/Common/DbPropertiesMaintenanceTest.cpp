// The database page's maintenance commands on real files made by Debian's sqlite3 shell,
// with the shell (also as a second process that holds a lock) and the file system as
// oracles.

#include "Common/DbPropertiesViewModel.h"

#include "OpenDatabasesTestSupport.h"
#include "ProgramRun.h"
#include "TestEventLoop.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/DriverHack.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Jorv::ObjectEditor::TBaseObjectDataSet;
using Jorv::System::Tests::RunEventsUntil;
using OpenDatabasesTestSupport::SqliteShell;
using Stelvane::TDatabaseTaskOutcome;
using Stelvane::TDatabaseTaskRequest;
using Stelvane::TStelvaneDbPropertiesViewModel;

namespace {

// Debian's library (the shell's own) in a driver of the program's class.
Jorv::SQLite3::TSQLite3Driver &MaintenanceDebianDriver()
{
    // The folder is declared first, so at process exit the driver is destroyed before the
    // directory that holds its library file is removed.
    static QTemporaryDir folder;
    static std::unique_ptr<Jorv::SQLite3::TSQLite3Driver> driver;
    if (!driver) {
        // The dynamic loader tells libraries apart by file, so a private copy is loaded as a
        // library of its own, apart from any SQLite the process already has in memory.
        const QString copy = folder.filePath(u"libsqlite3-maintenance.so"_s);
        QFile::copy(u"/lib/x86_64-linux-gnu/libsqlite3.so.0"_s, copy);
        driver = Jorv::SQLite3::TSQLite3DriverHackExtensions::Create();
        // A failed load is reported once, as a non-fatal failure. The driver pointer is already
        // set by then, so later calls return the same object without loading again.
        if (!driver->sqlite3drv_load_library(copy))
            ADD_FAILURE() << "cannot load Debian's libsqlite3";
    }
    return *driver;
}

// What the commands showed and opened. The task window runs its statement on the
// connection, as the stand-in does, and then ends with Outcome.
class TScriptedMaintenance : public Stelvane::DbPropertiesPage::IDbMaintenanceDialogs,
                             public Stelvane::IDatabaseTaskWindow,
                             public Stelvane::IDatabaseCheckWindow,
                             public Stelvane::IDatabaseRepairWindows
{
public:
    // An empty Target plays the user who cancels. Each call is recorded, so a test can also prove
    // that the command stopped before it asked for a name.
    bool ChooseVacuumTarget(const QString &initialDir, QString &fileName) override
    {
        InitialDirs << initialDir;
        fileName = Target;
        return !Target.isEmpty();
    }
    void ShowInformation(const QString &message) override
    {
        Information << message;
        // What the disk holds under the target's name when the message is shown.
        TargetTablesWhenInformed = QFileInfo::exists(Target) ? SqliteShell(Target, QStringLiteral("select count(*) from sqlite_master")) : QString();
    }
    void ShowWarning(const QString &message) override { Warnings << message; }
    void ShowError(const QString &message) override { Errors << message; }
    IDatabaseTaskWindow &TaskWindow() override { return *this; }
    IDatabaseCheckWindow &CheckWindow() override { return *this; }
    IDatabaseRepairWindows &RepairWindows() override { return *this; }

    // As the task window: the statement, then the request's own last step; the final
    // text tells how it ended.
    Stelvane::TTaskResult Run(const TDatabaseTaskRequest &request) override
    {
        // Recorded before the statement runs, so a run that is stopped, fails or throws is still
        // counted.
        Tasks << request;
        // The statement really runs whatever Outcome says. A run that ends as stopped or failed
        // has therefore already written its file, which is what gives the command something to
        // clean up.
        request.Database->Execute(request.SQL);
        Stelvane::TTaskResult result;
        result.Outcome = Outcome;
        // A stopped or failed run returns here, so the request's last step is not taken and its
        // final text is not shown.
        if (Outcome != Stelvane::toDone)
            return result;
        // An exception from the last step becomes a failed result with its message in Errors, and
        // the success text is skipped. An exception from the statement itself is outside this
        // block and reaches the caller.
        try {
            if (request.AfterRun)
                request.AfterRun();
        } catch (const std::exception &) {
            result.Outcome = Stelvane::toFailed;
            result.ErrorMessage = Jorv::System::ExceptionMessage(std::current_exception());
            Errors << result.ErrorMessage;
            return result;
        }
        // Shown only after AfterRun has returned, so the look at the disk in ShowInformation sees
        // the target as that step left it.
        if (!request.Done.isEmpty())
            ShowInformation(request.Done);
        return result;
    }
    void Show(Jorv::SQLite3::TDLSQLiteDatabase *) override { ++Checks; }
    void Backup(Jorv::SQLite3::TDLSQLiteDatabase *, const QString &, QString &) override {}
    void Repair(Jorv::SQLite3::TDLSQLiteDatabase *, const Jorv::System::TNotifyEvent &,
                const Jorv::System::TNotifyEvent &) override
    {
    }
    void Recover(Jorv::SQLite3::TDLSQLiteDatabase *, const Jorv::System::TNotifyEvent &,
                 const Jorv::System::TNotifyEvent &) override
    {
    }

    QString Target;
    TDatabaseTaskOutcome Outcome = Stelvane::toDone;
    QStringList InitialDirs;
    QStringList Information;
    // The shell's count of schema entries in the target at the time of the last information
    // message, as text. It is empty if no such file existed then.
    QString TargetTablesWhenInformed;
    QStringList Warnings;
    QStringList Errors;
    QList<TDatabaseTaskRequest> Tasks;
    int Checks = 0;
};

// A second sqlite3 process that runs Sql and then holds on, its transaction open,
// until it is let go; it tells it is ready by a file of its own.
class TShellHoldingLock
{
public:
    TShellHoldingLock(const QString &fileName, const QString &sql, const QString &readyFile)
    {
        // If the pipe cannot be made, Ready stays false and both handles stay at -1, so Release
        // has nothing to do. Tests must assert Ready before they rely on the lock.
        int in[2];
        if (pipe(in) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            // The read end becomes the shell's standard input. The child must close its own copy
            // of the write end too, or it would never see the end of its input when the parent
            // closes the pipe.
            dup2(in[0], 0);
            close(in[0]);
            close(in[1]);
            // The results of the shell's queries are thrown away, so they do not mix with the
            // test's output.
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            close(quiet);
            const QByteArray file = fileName.toLocal8Bit();
            execlp("sqlite3", "sqlite3", file.constData(), static_cast<char *>(nullptr));
            // Reached only when the shell could not be started. _exit leaves without running the
            // exit handlers and flushing the buffers that the child copied from the test process.
            _exit(127);
        }
        close(in[0]);
        FIn = in[1];
        // Release sends a commit only if the script began a transaction; without one the shell
        // would report an error.
        FTransaction = sql.contains(u"begin"_s);
        // The shell takes its input in order, so the ready file appears only after the SQL has run
        // and its locks are taken. The SQL must end with a semicolon, or the .shell line would be
        // read as part of the statement.
        const QByteArray script = (sql + u"\n.shell touch '"_s + readyFile + u"'\n"_s).toLocal8Bit();
        EXPECT_EQ(write(FIn, script.constData(), size_t(script.size())), script.size());
        Ready = RunEventsUntil([&] { return QFileInfo::exists(readyFile); });
    }
    ~TShellHoldingLock() { Release(); }
    // Ends the transaction and the shell.
    void Release()
    {
        // The -1 marks make a second call harmless: a test may release early and the destructor
        // then does nothing.
        if (FIn >= 0) {
            const QByteArray end = FTransaction ? "commit;\n.quit\n" : ".quit\n";
            EXPECT_EQ(write(FIn, end.constData(), size_t(end.size())), end.size());
            close(FIn);
            FIn = -1;
        }
        if (FPid > 0) {
            int status = 0;
            // Waits for the process to be gone, so its file locks are dropped by the time Release
            // returns.
            waitpid(FPid, &status, 0);
            FPid = -1;
        }
    }
    // Ends the shell in the middle of its transaction.
    void Kill()
    {
        // SIGKILL cannot be caught, so the shell gets no chance to roll back and its journal stays
        // on the disk.
        if (FPid > 0)
            kill(FPid, SIGKILL);
        if (FIn >= 0)
            close(FIn);
        // With the handle marked as closed, Release skips the write, which would hit a pipe
        // without a reader, and only collects the dead process.
        FIn = -1;
        Release();
    }
    // True once the script has run and the lock is in place.
    bool Ready = false;

private:
    pid_t FPid = -1;
    int FIn = -1;
    bool FTransaction = false;
};

// Each test gets a fresh folder and a model with scripted dialogs. The usual order is File to make
// databases, Open to connect and bind the model, then SelectSchema or StandInTheMiddleOfRows, and
// last the command under test.
class DbPropertiesMaintenanceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        model = std::make_unique<TStelvaneDbPropertiesViewModel>();
        auto scripted = std::make_unique<TScriptedMaintenance>();
        // The plain pointer is taken before ownership moves to the model, so it is valid only as
        // long as the model lives.
        dialogs = scripted.get();
        model->SetMaintenanceDialogs(std::move(scripted));
    }
    void TearDown() override
    {
        // Users go before what they use: the dataset and the model first, then the metadata, then
        // the connection. The folder is a member and goes last, when no connection has its files
        // open.
        dataSet.reset();
        model.reset();
        metadata.reset();
        db.reset();
    }
    QString File(const QString &name, const QString &sql)
    {
        const QString path = folder.filePath(name);
        SqliteShell(path, sql);
        return path;
    }
    // Without a key the file is opened; with one it is created, so a keyed test does not call File
    // first. The statements run before the metadata is bound, so schemas attached by them are
    // there when the model first reads its list.
    void Open(const QString &fileName, const QStringList &statements = {},
              Jorv::SQLite3::TSQLite3Driver *driver = nullptr, const QByteArray &key = {})
    {
        db = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabaseExt>();
        db->SetSQLite3Driver(driver ? driver : &MaintenanceDebianDriver());
        db->SetFileName(fileName);
        if (key.isEmpty())
            db->Open();
        else
            db->CreateDatabase(0, 4096, u"UTF-8"_s, key);
        for (const QString &sql : statements)
            db->Execute(sql);
        metadata = std::make_unique<Jorv::SQLite3::TDLSQLiteMetadata>();
        metadata->SetDatabase(db.get());
        model->SetMetadata(metadata.get());
        // The datasets become active through the event loop, so it has to run here. A failed
        // ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(RunEventsUntil([&] { return model->DbDataSet()->Active() && model->DbPropertiesDataSet()->Active(); }));
    }
    void SelectSchema(const QString &schema)
    {
        TBaseObjectDataSet *rows = model->DbDataSet();
        // Returning from inside the loop leaves the dataset on the matching row, and that row is
        // the current schema for the commands.
        for (rows->First(); !rows->Eof(); rows->Next())
            if (rows->FieldByName(u"Database"_s)->AsString() == schema)
                return;
        FAIL() << "no schema " << schema.toStdString();
    }
    // A dataset of the connection that has read a first window of a long table and
    // keeps its statement in the middle of the rows.
    void StandInTheMiddleOfRows(const QString &sql)
    {
        dataSet = std::make_unique<Jorv::SQLite3::TDLSQLDataSet>();
        dataSet->SetDatabase(db.get());
        dataSet->SetSQLStr(sql);
        dataSet->Open();
        dataSet->Next();
    }
    QStringList FolderEntries() const
    {
        // Hidden and system entries are included, so a leftover temporary copy or side file shows
        // up under any name. Folders are not listed, and the order by name allows comparison with
        // a fixed list.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir folder;
    TScriptedMaintenance *dialogs = nullptr; // Owned by the model.
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabaseExt> db;
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteMetadata> metadata;
    std::unique_ptr<Jorv::SQLite3::TDLSQLDataSet> dataSet;
    std::unique_ptr<TStelvaneDbPropertiesViewModel> model;
};

// --- Checkpoints -----------------------------------------------------------------------

// The frames of a -wal file as its header and frame sizes give them.
qint64 MaintenanceWalFrames(const QString &walFile, qint64 pageSize)
{
    // A log is a 32-byte header followed by frames, each a 24-byte header and one page. With
    // 4096-byte pages a log of 41232 bytes holds (41232 - 32) / 4120 = 10 frames. A missing file
    // has size 0 and gives 0, as -32 / 4120 is cut to zero.
    return (QFileInfo(walFile).size() - 32) / (pageSize + 24);
}

TEST_F(DbPropertiesMaintenanceTest, CheckpointsReportTheLogsFramesAReaderAndALeftWalMode)
{
    const QString file = File(u"wal.db"_s, u"pragma journal_mode=wal; create table t(a);"
                                           u" with recursive n(i) as (select 1 union all select i+1 from n where i<3000)"
                                           u" insert into t select i from n;"_s);
    // Without automatic checkpoints the frames stay in the log for the command to write back. The
    // short busy timeout keeps the blocked checkpoint further down from waiting long.
    Open(file, {u"pragma wal_autocheckpoint=0"_s, u"pragma busy_timeout=50"_s});
    ASSERT_TRUE(model->CanCheckpoint());
    // Doubles the 3000 rows to 6000 and fills the log with the frames that are counted next.
    db->Execute(u"insert into t select a + 3000 from t"_s);
    StandInTheMiddleOfRows(u"select * from t"_s);
    const qint64 pageSize = SqliteShell(file, u"pragma page_size"_s).toLongLong();
    const qint64 frames = MaintenanceWalFrames(file + u"-wal"_s, pageSize);
    ASSERT_GT(frames, 0);

    // What the command guards against: the standing statement locks every checkpoint.
    EXPECT_ANY_THROW(db->GetRecordSet(u"pragma wal_checkpoint(PASSIVE)"_s));
    model->CheckpointPassive(nullptr);
    ASSERT_EQ(dialogs->Information.size(), 1) << dialogs->Warnings.join(u'\n').toStdString();
    // One arg() call fills both %1 markers, so the text matches only if the pages held and the
    // pages written back are equal and both agree with the size of the log file.
    EXPECT_EQ(dialogs->Information.last(),
              u"Checkpoint completed OK.\r\n\r\nThe write-ahead log held %1 pages and %1 of them were written back."_s
                  .arg(frames));
    EXPECT_EQ(SqliteShell(file, u"select count(*) from t"_s), u"6000"_s);

    // A reader whose snapshot is older than the last commit keeps FULL from finishing.
    TShellHoldingLock reader(file, u"begin; select count(*) from t;"_s, folder.filePath(u"reader.ready"_s));
    ASSERT_TRUE(reader.Ready);
    // The reader's select, not its begin, took the snapshot. This commit comes after it, so the
    // log now holds something the reader does not see.
    db->Execute(u"insert into t values (-1)"_s);
    model->CheckpointFull(nullptr);
    ASSERT_EQ(dialogs->Warnings.size(), 1);
    EXPECT_TRUE(dialogs->Warnings.last().startsWith(
        u"The checkpoint could not finish -- another connection is reading the database.\r\n\r\n"_s))
        << dialogs->Warnings.last().toStdString();
    EXPECT_TRUE(dialogs->Warnings.last().endsWith(u"pages were written back. Try again when the database is idle."_s));
    reader.Release();

    // The file leaves WAL mode behind the page's back.
    dataSet.reset();
    db->GetRecordSet(u"pragma journal_mode=delete"_s);
    // The model was not told of the change, so the command has to find out the journal mode
    // itself.
    model->CheckpointTruncate(nullptr);
    ASSERT_EQ(dialogs->Warnings.size(), 2);
    EXPECT_EQ(dialogs->Warnings.last(), u"The database is not in WAL mode."_s);
    EXPECT_FALSE(model->CanCheckpoint());
    EXPECT_EQ(SqliteShell(file, u"pragma journal_mode"_s), u"delete"_s);
}

// --- Statements on the current schema ---------------------------------------------------

TEST_F(DbPropertiesMaintenanceTest, IncrementalVacuumReportsTheFreedPagesAndOptimizeAfterAnalyzeHasNothing)
{
    // auto_vacuum has to be set before the first table is created. In incremental mode the pages
    // emptied by the delete stay on the free list until they are asked for, which gives the
    // command work to do.
    const QString file = File(u"inc.db"_s, u"pragma auto_vacuum=incremental; create table t(a);"
                                           u" with recursive n(i) as (select 1 union all select i+1 from n where i<2000)"
                                           u" insert into t select randomblob(300) from n;"
                                           u" delete from t where rowid > 1000;"_s);
    const qint64 before = SqliteShell(file, u"pragma freelist_count"_s).toLongLong();
    ASSERT_GT(before, 0);
    Open(file);
    model->IncrementalVacuum(nullptr);
    const qint64 after = SqliteShell(file, u"pragma freelist_count"_s).toLongLong();
    ASSERT_EQ(dialogs->Information.size(), 1);
    // The expected number is the difference between two counts taken by the shell, so it does not
    // depend on what the connection reports.
    EXPECT_EQ(dialogs->Information.last(), u"%1 free pages were returned to the file system."_s.arg(before - after));
    // The first run emptied the free list, so the second takes the other branch and says so.
    model->IncrementalVacuum(nullptr);
    EXPECT_EQ(dialogs->Information.last(), u"There were no free pages to reclaim."_s);

    db->Execute(u"create index ti on t(a)"_s);
    model->Analyze(nullptr);
    EXPECT_EQ(dialogs->Information.last(),
              u"Analyze completed OK.\r\n\r\nQuery plans for main now use the statistics in sqlite_stat1."_s);
    EXPECT_EQ(SqliteShell(file, u"select count(*) > 0 from sqlite_stat1 where tbl = 't'"_s), u"1"_s);
    // The statistics were gathered just before and no row has changed since, so optimize finds no
    // table to analyze.
    model->Optimize(nullptr);
    EXPECT_EQ(dialogs->Information.last(), u"Optimize completed OK.\r\n\r\nNothing needed analyzing."_s);
}

// A schema attached under the raw name [x] is that schema, not one called x.
TEST_F(DbPropertiesMaintenanceTest, AnalyzeWorksOnTheSelectedSchemaByItsRawName)
{
    const QString main = File(u"main.db"_s, u"create table t(a); insert into t values (1), (2);"_s);
    const QString bracket = File(u"bracket.db"_s, u"create table b(a); create index bi on b(a);"
                                                  u" insert into b values (1), (2), (3);"_s);
    const QString plain = File(u"x.db"_s, u"create table c(a); create index ci on c(a); insert into c values (1);"_s);
    // In double quotes the brackets are part of the name, while a bare [x] in SQL is a quoted x.
    // With a schema x attached as well, a command that used the name unquoted would analyze the
    // wrong file.
    Open(main, {u"attach '%1' as \"[x]\""_s.arg(bracket), u"attach '%1' as x"_s.arg(plain)});
    SelectSchema(u"[x]"_s);
    EXPECT_EQ(model->CurrentDatabaseName(), u"[x]"_s);
    model->Analyze(nullptr);
    ASSERT_TRUE(dialogs->Errors.isEmpty());
    EXPECT_EQ(dialogs->Information.last(),
              u"Analyze completed OK.\r\n\r\nQuery plans for [x] now use the statistics in sqlite_stat1."_s);
    // The index holds 3 rows and each value occurs once, hence "3 1".
    EXPECT_EQ(SqliteShell(bracket, u"select tbl, stat from sqlite_stat1"_s), u"b|3 1"_s);
    EXPECT_EQ(SqliteShell(plain, u"select count(*) from sqlite_master where name = 'sqlite_stat1'"_s), u"0"_s);
}

// --- Vacuum into ------------------------------------------------------------------------

TEST_F(DbPropertiesMaintenanceTest, VacuumIntoWritesAWholeCopyUnderANameWithAQuote)
{
    // The delete removes 166 of the 500 rows, so the source has space to compact and 334 rows to
    // compare.
    const QString file = File(u"src.db"_s, u"create table t(a, b); create index tb on t(b);"
                                           u" with recursive n(i) as (select 1 union all select i+1 from n where i<500)"
                                           u" insert into t select i, hex(randomblob(50)) from n;"
                                           u" delete from t where a % 3 = 0;"_s);
    Open(file);
    StandInTheMiddleOfRows(u"select * from t"_s);
    // The quote must be doubled in the statement's string literal, or the literal would end after
    // "it".
    dialogs->Target = folder.filePath(u"it's.db"_s);
    model->VacuumInto(nullptr);
    ASSERT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join(u'\n').toStdString();
    ASSERT_EQ(dialogs->Tasks.size(), 1);
    // Said once the copy has the target's name, not when the task wrote it elsewhere.
    EXPECT_TRUE(dialogs->Tasks.first().AfterRun);
    EXPECT_EQ(dialogs->Information, QStringList{u"The compacted database was written to\r\n%1"_s.arg(dialogs->Target)});
    // The source has two schema entries, the table and its index, so the target must already have
    // been the complete copy when the message came.
    EXPECT_EQ(dialogs->TargetTablesWhenInformed, SqliteShell(file, u"select count(*) from sqlite_master"_s));
    EXPECT_EQ(SqliteShell(dialogs->Target, u"pragma integrity_check"_s), u"ok"_s);
    EXPECT_EQ(SqliteShell(dialogs->Target, u"select count(*), sum(a) from t"_s),
              SqliteShell(file, u"select count(*), sum(a) from t"_s));
    EXPECT_EQ(SqliteShell(dialogs->Target, u"pragma freelist_count"_s), u"0"_s);
    EXPECT_EQ(FolderEntries(), (QStringList{u"it's.db"_s, u"src.db"_s}));
}

// Writing over a file the program has open would take it away from its connection.
TEST_F(DbPropertiesMaintenanceTest, VacuumIntoRefusesTheOpenFileAndAnAttachedOneAndLeavesThemIntact)
{
    const QString file = File(u"open.db"_s, u"create table t(a); insert into t values (1), (2);"_s);
    const QString aux = File(u"aux.db"_s, u"create table u(a); insert into u values (3);"_s);
    // A link has another path but leads to the same file, so comparing names alone would not
    // recognize the attached database.
    QFile::link(aux, folder.filePath(u"link.db"_s));
    Open(file, {u"attach '%1' as aux"_s.arg(aux)});
    // A stray side file of the open database (the connection is in rollback mode and
    // does not read it).
    {
        QFile stray(file + u"-wal"_s);
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
        stray.write("stray");
    }
    for (const QString &target : {file, aux, folder.filePath(u"link.db"_s), file + u"-wal"_s}) {
        SCOPED_TRACE(target.toStdString());
        dialogs->Errors.clear();
        dialogs->Target = target;
        model->VacuumInto(nullptr);
        ASSERT_EQ(dialogs->Errors.size(), 1);
        EXPECT_TRUE(dialogs->Errors.first().contains(u"The program has this file open as a database."_s))
            << dialogs->Errors.first().toStdString();
        // The list is not cleared between rounds: no target may get as far as running the
        // statement.
        EXPECT_TRUE(dialogs->Tasks.isEmpty());
    }
    // The five bytes of "stray" are still there, so the side file was not written over either.
    EXPECT_EQ(QFile(file + u"-wal"_s).size(), 5);
    // Removed before the shell opens the database, which would otherwise find a log beside it that
    // is not one.
    QFile::remove(file + u"-wal"_s);
    EXPECT_EQ(db->GetStringValue(u"select count(*) from t"_s), u"2"_s);
    EXPECT_EQ(SqliteShell(file, u"select count(*) from t"_s), u"2"_s);
    EXPECT_EQ(SqliteShell(aux, u"select a from u"_s), u"3"_s);
}

class DbPropertiesVacuumIntoOutcomeTest : public DbPropertiesMaintenanceTest,
                                          public testing::WithParamInterface<TDatabaseTaskOutcome>
{
};

// A run that did not end well leaves neither a copy nor the file it was written to,
// and an old target as it was.
TEST_P(DbPropertiesVacuumIntoOutcomeTest, AStoppedOrFailedRunLeavesNoCopyAndTheOldTarget)
{
    const QString file = File(u"src.db"_s, u"create table t(a); insert into t values (1);"_s);
    const QString old = File(u"old.db"_s, u"create table old(a); insert into old values (42);"_s);
    Open(file);
    dialogs->Outcome = GetParam();
    // One target that does not exist yet and one that does; the task runs for both, and neither
    // may change what the folder holds.
    for (const QString &target : {folder.filePath(u"new.db"_s), old}) {
        dialogs->Target = target;
        model->VacuumInto(nullptr);
    }
    EXPECT_EQ(dialogs->Tasks.size(), 2);
    EXPECT_EQ(FolderEntries(), (QStringList{u"old.db"_s, u"src.db"_s}));
    EXPECT_EQ(SqliteShell(old, u"select a from old"_s), u"42"_s);
}

// The lambda gives the two cases readable names in place of index numbers.
INSTANTIATE_TEST_SUITE_P(Outcomes, DbPropertiesVacuumIntoOutcomeTest,
                         testing::Values(Stelvane::toStopped, Stelvane::toFailed),
                         [](const auto &info) { return info.param == Stelvane::toStopped ? "Stopped" : "Failed"; });

// A copy that cannot take the target's name is an error, not a success, and is not
// left behind: here the name is that of a folder that holds a file.
TEST_F(DbPropertiesMaintenanceTest, VacuumIntoWhoseRenameFailsSaysSoAndLeavesNoCopy)
{
    const QString file = File(u"src.db"_s, u"create table t(a); insert into t values (1);"_s);
    Open(file);
    // A file cannot be renamed over a folder, so the run itself succeeds and the failure comes in
    // the step after it.
    const QString target = folder.filePath(u"taken"_s);
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"taken"_s));
    QFile keep(target + u"/keep"_s);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    dialogs->Target = target;
    model->VacuumInto(nullptr);
    ASSERT_EQ(dialogs->Tasks.size(), 1);
    EXPECT_TRUE(dialogs->Information.isEmpty()) << dialogs->Information.join(u'\n').toStdString();
    // The whole list is compared, so the error must be shown exactly once: Run reports it, and the
    // command must not add a second message.
    EXPECT_EQ(dialogs->Errors,
              QStringList{u"The existing file could not be replaced:\r\n%1\r\n\r\nIt may be open in another application."_s
                              .arg(target)});
    EXPECT_EQ(FolderEntries(), QStringList{u"src.db"_s});
    EXPECT_TRUE(QFile::exists(target + u"/keep"_s));
}

// A stale journal beside an old target would be played into the new copy.
TEST_F(DbPropertiesMaintenanceTest, VacuumIntoReplacesAnOldTargetAndItsStaleJournal)
{
    const QString file = File(u"src.db"_s, u"create table t(a); insert into t values (1), (2), (3);"_s);
    const QString old = File(u"old.db"_s, u"create table old(a); insert into old values (1);"_s);
    // A writer killed in the middle of a transaction that spilled to the file leaves a
    // hot journal, which SQLite plays back into whatever file has the old name.
    {
        // Fifty rows of 5000 bytes are far more than a cache of one page can hold, so SQLite
        // writes changed pages to the database file before the commit. It must first put the old
        // pages in the journal, which is what makes the journal hot after the kill.
        TShellHoldingLock writer(old,
                                 u"pragma cache_size=1; begin; insert into old select randomblob(5000) from"
                                 u" (with recursive n(i) as (select 1 union all select i+1 from n where i<50)"
                                 u" select i from n);"_s,
                                 folder.filePath(u"writer.ready"_s));
        ASSERT_TRUE(writer.Ready);
        writer.Kill();
    }
    QFile::remove(folder.filePath(u"writer.ready"_s));
    // Without the journal the test would prove nothing, so its presence is a precondition.
    ASSERT_TRUE(QFile::exists(old + u"-journal"_s));
    Open(file);
    dialogs->Target = old;
    model->VacuumInto(nullptr);
    ASSERT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join(u'\n').toStdString();
    // Checked before the shell opens the target, since opening it could play back or delete the
    // journal and hide that it had been left there.
    EXPECT_FALSE(QFile::exists(old + u"-journal"_s));
    EXPECT_EQ(SqliteShell(old, u"pragma integrity_check"_s), u"ok"_s);
    EXPECT_EQ(SqliteShell(old, u"select group_concat(a) from t"_s), u"1,2,3"_s);
    EXPECT_EQ(SqliteShell(old, u"select count(*) from sqlite_master where name = 'old'"_s), u"0"_s);
}

// Another process reading the old target holds its lock; the copy is not written.
TEST_F(DbPropertiesMaintenanceTest, VacuumIntoRefusesATargetAnotherProcessHoldsLocked)
{
    const QString file = File(u"src.db"_s, u"create table t(a); insert into t values (1);"_s);
    const QString busy = File(u"busy.db"_s, u"create table b(a); insert into b values (7);"_s);
    const QString walBusy = File(u"walbusy.db"_s, u"pragma journal_mode=wal; create table w(a); insert into w values (8);"_s);
    Open(file);
    // In rollback mode the shared lock ends with the statement, so the reader needs an open
    // transaction. In WAL mode a connection that has read keeps a shared lock on the file until it
    // closes, so a plain select is enough.
    for (const auto &[target, sql] : {std::pair{busy, u"begin; select count(*) from b;"_s},
                                      std::pair{walBusy, u"select count(*) from w;"_s}}) {
        SCOPED_TRACE(target.toStdString());
        TShellHoldingLock holder(target, sql, target + u".ready"_s);
        ASSERT_TRUE(holder.Ready);
        dialogs->Errors.clear();
        dialogs->Target = target;
        model->VacuumInto(nullptr);
        ASSERT_EQ(dialogs->Errors.size(), 1);
        EXPECT_EQ(dialogs->Errors.first(),
                  u"The existing file could not be replaced:\r\n%1\r\n\r\nIt may be open in another application."_s
                      .arg(target));
        holder.Release();
        QFile::remove(target + u".ready"_s);
    }
    // Both refusals came before the statement was run, not from a rename that failed afterwards.
    EXPECT_TRUE(dialogs->Tasks.isEmpty());
    EXPECT_EQ(SqliteShell(busy, u"select a from b"_s), u"7"_s);
    EXPECT_EQ(SqliteShell(walBusy, u"select a from w"_s), u"8"_s);
}

// The copy of a keyed file would be written in the clear: the command refuses and
// writes nothing.
TEST_F(DbPropertiesMaintenanceTest, VacuumIntoRefusesAKeyedDatabaseAndWritesNothing)
{
    const QString file = folder.filePath(u"keyed.db"_s);
    Open(file, {u"create table t(a)"_s, u"insert into t values ('secret row')"_s},
         &OpenDatabasesTestSupport::ProcessDriver(), "the key");
    // Shows first that the file really is encrypted: a shell without the key cannot read it.
    const TProgramRun shell = RunProgram(u"sqlite3"_s, {file, u"select * from t"_s});
    ASSERT_TRUE(shell.Errors.contains("file is not a database")) << shell.Errors.toStdString();
    dialogs->Target = folder.filePath(u"copy.db"_s);
    model->VacuumInto(nullptr);
    ASSERT_EQ(dialogs->Errors.size(), 1);
    EXPECT_TRUE(dialogs->Errors.first().contains(u"encrypted"_s));
    EXPECT_TRUE(dialogs->Tasks.isEmpty());
    // The refusal comes before the user is asked for a target name.
    EXPECT_TRUE(dialogs->InitialDirs.isEmpty());
    EXPECT_EQ(FolderEntries(), QStringList{u"keyed.db"_s});
}

// --- The task and check windows ---------------------------------------------------------

TEST_F(DbPropertiesMaintenanceTest, VacuumReindexAndCheckRunOnTheConnectionWhateverSchemaIsSelected)
{
    const QString file = File(u"v.db"_s, u"create table t(a); create index ti on t(a);"
                                         u" with recursive n(i) as (select 1 union all select i+1 from n where i<3000)"
                                         u" insert into t select randomblob(100) from n; delete from t;"_s);
    const QString aux = File(u"aux.db"_s, u"create table u(a);"_s);
    // There must be free pages at the start, or the zero at the end would say nothing about the
    // vacuum.
    ASSERT_NE(SqliteShell(file, u"pragma freelist_count"_s), u"0"_s);
    Open(file, {u"attach '%1' as aux"_s.arg(aux)});
    SelectSchema(u"aux"_s);
    // SQLite refuses VACUUM while another statement of the connection is still in progress, so the
    // command has to deal with this dataset first.
    StandInTheMiddleOfRows(u"select * from sqlite_master"_s);
    model->Vacuum(nullptr);
    model->Reindex(nullptr);
    model->IntegrityCheck(nullptr);
    ASSERT_EQ(dialogs->Tasks.size(), 2);
    // The statement names no schema although aux is selected, so it works on main, as the free
    // list of the main file confirms at the end.
    EXPECT_EQ(dialogs->Tasks[0].SQL, u"VACUUM"_s);
    EXPECT_EQ(dialogs->Tasks[0].Caption, u"Vacuum"_s);
    EXPECT_EQ(dialogs->Tasks[1].SQL, u"REINDEX"_s);
    EXPECT_EQ(dialogs->Tasks[1].Caption, u"Reindex All Tables"_s);
    EXPECT_EQ(dialogs->Checks, 1);
    EXPECT_EQ(SqliteShell(file, u"pragma freelist_count"_s), u"0"_s);
}

} // namespace
