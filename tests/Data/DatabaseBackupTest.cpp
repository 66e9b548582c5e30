// The online backup, judged by Debian's sqlite3 shell reading the copy.

#include "BuildTree.h"
#include "DatabaseTestSupport.h"
#include "DriverTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Every call of the progress handler as "remaining/page count".
class BackupTestProgress : public QObject
{
public:
    // The call is recorded before OnCall runs, so OnCall gets the number of the current call
    // counted from 1, and a call from which it throws still stands in Calls.
    void Step(int Remaining, int PageCount, bool &Stop)
    {
        Calls.append(QString::number(Remaining) + u'/' + QString::number(PageCount));
        if (OnCall)
            OnCall(Calls.size(), Stop);
    }
    // Binds this object by pointer, so the object has to outlive the backup it is passed to.
    TProgressProc Proc() { return {this, &BackupTestProgress::Step}; }

    QStringList Calls;
    // Left empty, the handler only records and leaves Stop as it came.
    std::function<void(qsizetype Call, bool &Stop)> OnCall;
};

// Open descriptors of this process on Path.
int BackupTestOpenDescriptors(const QString &Path)
{
    int count = 0;
    // The links under /proc carry resolved paths, so Path is resolved too. For a file that does
    // not exist the result is empty, and the isEmpty test below then keeps the count at 0.
    const QString target = QFileInfo(Path).canonicalFilePath();
    for (const QFileInfo &fd : QDir(u"/proc/self/fd"_s).entryInfoList(QDir::Files | QDir::System))
        count += !target.isEmpty() && fd.symLinkTarget() == target;
    return count;
}

// Each test gets a fresh folder with a source file made by the shell, not by the code under test.
// Tests add their targets through Path and watch the steps through progress, which starts out
// empty for each test.
class DatabaseBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 50 small rows and one BLOB that, at 4096 bytes a page, make 1000 pages.
        const auto made = Cli(source, u"pragma page_size = 4096; create table t(id integer primary key, b blob);"
                                      "with recursive c(i) as (select 1 union all select i + 1 from c where i < 50) "
                                      "insert into t(b) select randomblob(100) from c;"
                                      "insert into t(b) values(zeroblob(4077748)); pragma page_count;"_s);
        // The expected progress figures in the tests are worked out from exactly 1000 pages, so
        // another page count ends the test here.
        ASSERT_EQ(made.Output.trimmed(), u"1000"_s) << made.Errors.toStdString();
    }

    QString Path(const QString &Name) const { return folder.filePath(Name); }

    QTemporaryDir folder;
    // Initialised through Path, which reads folder, so folder has to be declared before it.
    const QString source = Path(u"source.db"_s);
    BackupTestProgress progress;
};

} // namespace

TEST_F(DatabaseBackup, CopiesInStepsOf256PagesIntoAFileTheShellReads)
{
    auto db = NewConnection(source);
    db->Open();
    const QString copy = Path(u"copy.db"_s);
    EXPECT_EQ(db->Backup(copy, progress.Proc()), 0);
    // Each step takes 256 pages off the rest: 1000 - 256 = 744, then 488, then 232. The last step
    // copies the 232 that remain and reports 0.
    EXPECT_EQ(progress.Calls, (QStringList{u"744/1000"_s, u"488/1000"_s, u"232/1000"_s, u"0/1000"_s}));
    const QString check = u"pragma integrity_check; select count(*) from t"_s;
    EXPECT_EQ(Cli(copy, check).Output, Cli(source, check).Output);
    // 50 small rows and the one large row make 51. The fixed text is needed as well, since two
    // equally failed shell runs would also match each other.
    EXPECT_EQ(Cli(copy, check).Output, u"ok\n51\n"_s);
    // The backup opens the copy itself, so it also has to close it before it returns.
    EXPECT_EQ(BackupTestOpenDescriptors(copy), 0);
    // The connection stays usable.
    EXPECT_EQ(db->GetStringValue(u"select count(*) from t"_s), u"51"_s);
}

TEST_F(DatabaseBackup, StopEndsAfterTheCurrentStepAndAnExceptionStillEndsTheCopy)
{
    auto db = NewConnection(source);
    db->Open();
    const QString stopped = Path(u"stopped.db"_s);
    // Stop is set in the first call, after 256 pages are done, so 744/1000 stays the only report.
    // Stopping is no error: the answer is still 0.
    progress.OnCall = [](qsizetype, bool &Stop) { Stop = true; };
    EXPECT_EQ(db->Backup(stopped, progress.Proc()), 0);
    EXPECT_EQ(progress.Calls, QStringList{u"744/1000"_s});
    // What is left is SQLite's matter, but it stays where it is.
    EXPECT_TRUE(QFileInfo::exists(stopped));

    const QString failed = Path(u"failed.db"_s);
    // OnCall gets its number from the size of Calls, so without clearing the second backup would
    // start at call 2 and throw one step too early.
    progress.Calls.clear();
    progress.OnCall = [](qsizetype Call, bool &) {
        if (Call == 2)
            throw Jorv::System::Exception(u"cancelled"_s);
    };
    EXPECT_THROW(db->Backup(failed, progress.Proc()), Jorv::System::Exception);
    EXPECT_EQ(progress.Calls.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(failed));
    // The exception passes through Backup to the caller, yet the copy's descriptor must be closed
    // on that way out as well.
    EXPECT_EQ(BackupTestOpenDescriptors(failed), 0);
    // SQLite does not close a source whose backup was left unfinished.
    db->Close();
    EXPECT_EQ(BackupTestOpenDescriptors(source), 0);
}

TEST_F(DatabaseBackup, RefusesKeyedFilesAndLibrariesWithoutTheBackupFunctions)
{
    DriverTestSupport::TLibraryFolder libraries;
    TSQLite3Driver withoutBackup;
    ASSERT_TRUE(withoutBackup.sqlite3drv_load_library(
        libraries.Add(BuildTreePath(BUNDLED_SQLITE_PATH), u"libsqlite3mc_nobackup.so"_s)));
    // With this one entry cleared, the driver stands for a library built without the backup
    // functions. Everything else stays loaded, so plainDb below opens and reads as usual.
    withoutBackup.sqlite3_backup_step = nullptr;

    const QString keyed = Path(u"keyed.db"_s);
    {
        // The block ends the maker before keyedDb opens the same file.
        auto maker = NewConnection(keyed);
        maker->CreateDatabase(0, 4096, u"UTF-8"_s, "secret");
    }
    auto keyedDb = NewConnection(keyed);
    keyedDb->SetEncryptionKeys(u"main"_s, "secret");
    keyedDb->Open();
    auto plainDb = NewConnection(source);
    plainDb->SetSQLite3Driver(&withoutBackup);
    plainDb->Open();

    const struct
    {
        // Borrowed pointers: keyedDb and plainDb keep ownership and outlive the table.
        TDLSQLiteDatabase *Db;
        QString Message;
    } cases[] = {
        {keyedDb.get(), u"Cannot backup encrypted database"_s},
        {plainDb.get(), u"SQLite library does not support the online backup API"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        // Both cases use the same name, so a file left by the first would also show up in the
        // check of the second.
        const QString target = Path(u"refused.db"_s);
        try {
            c.Db->Backup(target, progress.Proc());
            // Not fatal, so the checks after it and the next case still run.
            ADD_FAILURE() << "no exception";
        } catch (const Jorv::System::Exception &e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // One recorder serves both cases, and a refusal has to come before the first step, so it is
    // still empty after the loop.
    EXPECT_TRUE(progress.Calls.isEmpty());
}

// A failed open of the target comes back as SQLite's result code instead of an exception. It
// happens before any page is copied, so the progress handler is not called.
TEST_F(DatabaseBackup, TargetThatDoesNotOpenIsAnsweredByItsCode)
{
    auto db = NewConnection(source);
    db->Open();
    // SQLITE_CANTOPEN
    EXPECT_EQ(db->Backup(Path(u"no/such/folder/copy.db"_s), progress.Proc()), 14);
    EXPECT_TRUE(progress.Calls.isEmpty());
}

TEST_F(DatabaseBackup, RelativeFileColonTargetIsAFileName)
{
    auto db = NewConnection(source);
    db->Open();
    // The current directory belongs to the whole process, so it is put back before the results are
    // checked.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const int answer = db->Backup(u"file:copy.db"_s, progress.Proc());
    QDir::setCurrent(previous);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Cli(Path(u"file:copy.db"_s), u"select count(*) from t"_s).Output, u"51\n"_s);
    // Read as a URI, file:copy.db would have named copy.db, so that file must not appear.
    EXPECT_FALSE(QFileInfo::exists(Path(u"copy.db"_s)));
}

TEST_F(DatabaseBackup, BusySourceIsTriedAgainUntilTheWriterLetsGo)
{
    auto db = NewConnection(source);
    db->Open();
    // The connection's own wait for a lock would only hide the retries.
    db->Execute(u"pragma busy_timeout = 0"_s);
    // Another process holds main's exclusive lock until the third call lets it commit.
    QProcess writer;
    writer.start(u"sqlite3"_s, {source});
    ASSERT_TRUE(writer.waitForStarted());
    // It waits for the probes' shared locks to go, as they do not wait for its lock.
    writer.write(".timeout 60000\nbegin exclusive;\n");
    ASSERT_TRUE(writer.waitForBytesWritten());
    // Written bytes do not mean that the shell has run them. The lock is known to be held only
    // once another shell process is refused with a "locked" error, and the probes give up after
    // 500 tries.
    bool locked = false;
    for (int probe = 0; probe < 500 && !locked; ++probe)
        locked = Cli(source, u"select count(*) from t"_s).Errors.contains(u"locked"_s);
    ASSERT_TRUE(locked);

    // The commit is sent from inside the handler, so the handler has to be called for refused
    // steps too. Without those calls the lock would not be let go.
    progress.OnCall = [&writer](qsizetype Call, bool &) {
        if (Call == 3) {
            writer.write("commit;\n");
            writer.waitForBytesWritten();
        }
    };
    EXPECT_EQ(db->Backup(Path(u"copy.db"_s), progress.Proc()), 0);
    // At least three calls pass before the lock can go, and the copy itself needs four: 3 + 4 = 7.
    // More are fine, as the writer may take a few more retries to commit.
    ASSERT_GE(progress.Calls.size(), 7);
    // The number of retries varies, so only the last four calls are compared. They show that the
    // retries skipped no pages.
    EXPECT_EQ(progress.Calls.mid(progress.Calls.size() - 4),
              (QStringList{u"744/1000"_s, u"488/1000"_s, u"232/1000"_s, u"0/1000"_s}));
    // The end of its input makes the shell quit, which the wait below depends on.
    writer.closeWriteChannel();
    EXPECT_TRUE(writer.waitForFinished());
    EXPECT_EQ(Cli(Path(u"copy.db"_s), u"pragma integrity_check"_s).Output, u"ok\n"_s);
}
