// The long task window offscreen on files made by the sqlite3 shell, which is also the
// oracle of what the file holds afterwards (.sha3sum of its content, its free list,
// integrity_check). A timer started with the window plays the user: it waits for a
// state of the window, never for a time.

#include "View/DatabaseTask.h"

#include "Common/ProgressEstimate.h"
#include "SchemaTreeFixture.h"
#include "SharedFixture.h"
#include "Controls/Button.h"
#include "Controls/Labels.h"
#include "Data/SQLite3/Database.h"
#include "System/Platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using SchemaTreeFixture::Shell;
using Stelvane::TDatabaseTaskRequest;
using Stelvane::TfrmDatabaseTask;
using Stelvane::TTaskResult;

namespace {

// Run installs a hook that is called with the task window, notes facts about it and starts the
// timer that plays the user. Tests pass Run a step to act on or read the window, and then check
// the returned result and the file.
class DatabaseTaskWindow : public testing::Test
{
protected:
    // The hook is static and its lambda holds this fixture's address, so it must be cleared before
    // the fixture is destroyed, or a window shown later would call into a dead object.
    void TearDown() override { TfrmDatabaseTask::ShownHook() = nullptr; }

    QString File(const QString &name) const { return folder.filePath(name); }
    // The caller owns the open connection. A test that needs the file closed before the shell
    // looks at it resets the pointer itself.
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> Connect(const QString &fileName)
    {
        auto db = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>();
        db->SetSQLite3Driver(&SchemaTreeFixture::BundledDriver());
        db->SetFileName(fileName);
        db->Open();
        return db;
    }
    // Runs the task; Step is asked again and again while the window is open, and the
    // window is closed by Close once the statement has ended.
    TTaskResult Run(const TDatabaseTaskRequest &request, std::function<void(TfrmDatabaseTask &)> step = {})
    {
        // Request and step are captured by value, because the hook stays installed after Run
        // returns, until the next Run replaces it or TearDown clears it.
        TfrmDatabaseTask::ShownHook() = [this, step, request](TfrmDatabaseTask &form) {
            // These facts are noted while the window is up, because Run hands back only the
            // result.
            shownOnCallers = form.BorrowedConnection();
            heldWhenShown = request.Database->Busy();
            current = &form;
            // As a child of the window the timer is destroyed with it, so no tick can reach a
            // window that is gone.
            auto *timer = new QTimer(&form);
            // The step comes before the closing click, so even when the statement has already
            // ended at the first tick, a step still sees the finished window once.
            QObject::connect(timer, &QTimer::timeout, &form, [&form, step] {
                if (step)
                    step(form);
                // The same button stops a running statement, so it is clicked here only once
                // nothing runs. The visibility check keeps a later tick from clicking a window
                // that has already closed.
                if (!form.Running() && form.isVisible())
                    QTest::mouseClick(form.StopButton(), Qt::LeftButton);
            });
            timer->start(5);
        };
        return TfrmDatabaseTask::Run(request);
    }
    static TDatabaseTaskRequest Request(Jorv::SQLite3::TDLSQLiteDatabase *db, const QString &sql)
    {
        // The values follow the order of the request's fields, with the finishing text fourth and
        // the SQL last. AfterRun is not given and stays empty.
        return {db, u"Vacuum"_s, u"Rebuilding the database file..."_s, u"Vacuum completed OK"_s, u"Vacuum"_s, sql};
    }

    QTemporaryDir folder;
    bool shownOnCallers = false;
    bool heldWhenShown = false;
    TfrmDatabaseTask *current = nullptr;
};

} // namespace

TEST_F(DatabaseTaskWindow, VacuumAfterDeletesLeavesNoFreePageAndTheSameContent)
{
    // Of the 3000 rows 2000 are deleted, each with a 300 byte blob, so whole pages end up on the
    // free list.
    Shell(File(u"v.db"_s), u"create table t(a, b); with recursive n(i) as (select 1 union all select i + 1 from n "
                           "where i < 3000) insert into t select i, randomblob(300) from n; delete from t where a > 1000;"_s);
    // Without free pages beforehand, the zero expected after the run would prove nothing.
    ASSERT_NE(Shell(File(u"v.db"_s), u"pragma freelist_count"_s), u"0"_s);
    // The hash is taken over the content and not over the file's bytes, since VACUUM rewrites the
    // pages and the bytes may differ.
    const QString content = Shell(File(u"v.db"_s), u".sha3sum"_s);
    auto db = Connect(File(u"v.db"_s));
    const TTaskResult result = Run(Request(db.get(), u"VACUUM"_s));
    EXPECT_EQ(result.Outcome, Stelvane::toDone);
    EXPECT_EQ(result.ErrorMessage, QString());
    EXPECT_FALSE(result.Elapsed.isEmpty());
    // A database in a file is vacuumed on a connection of the window's own, unlike the in-memory
    // one further down.
    EXPECT_FALSE(shownOnCallers);
    EXPECT_EQ(Shell(File(u"v.db"_s), u"pragma freelist_count"_s), u"0"_s);
    EXPECT_EQ(Shell(File(u"v.db"_s), u".sha3sum"_s), content);
}

// Stop at the first tick of the statement, Escape while it stops: SQLite abandons the
// statement and the file is as it was; Escape then closes the window.
TEST_F(DatabaseTaskWindow, AStopDuringVacuumLeavesTheFileAsItWas)
{
    // The statement has to be still running when a timer tick sees its first progress, hence
    // 400000 rows and two indexes. The test works on a copy, so the shared file stays as it was
    // built.
    const QString big = SharedFixture(u"check-stop-400k-v1.db"_s, [](const QString &path) {
        Shell(path, u"create table t(a, b); with recursive c(x) as (select 1 union all select x + 1 from c "
                    "where x < 400000) insert into t select x, randomblob(40) from c; create index ta on t(a); "
                    "create index tb on t(b);"_s);
        return true;
    });
    ASSERT_FALSE(big.isEmpty());
    ASSERT_TRUE(QFile::copy(big, File(u"big.db"_s)));
    const QString content = Shell(File(u"big.db"_s), u".sha3sum"_s);
    auto db = Connect(File(u"big.db"_s));
    bool stopped = false;
    bool openWhileStopping = false;
    const TTaskResult result = Run(Request(db.get(), u"VACUUM"_s), [&](TfrmDatabaseTask &form) {
        // A tick count above zero shows that the statement is really under way and not merely
        // about to start. The flag limits the click to one, as the step is asked again on later
        // ticks.
        if (!stopped && form.Running() && form.Estimate()->Ticks() > 0) {
            stopped = true;
            QTest::mouseClick(form.StopButton(), Qt::LeftButton);
            // Escape is sent in the same callback as the stop click, before control returns to the
            // event loop, so it meets a window that is still stopping and must stay open.
            QTest::keyClick(&form, Qt::Key_Escape);
            openWhileStopping = form.isVisible();
        }
    });
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(openWhileStopping);
    EXPECT_EQ(result.Outcome, Stelvane::toStopped);
    EXPECT_EQ(result.ErrorMessage, QString());
    EXPECT_FALSE(result.Elapsed.isEmpty());
    // The connection is closed first, so that the shell reads the file with no other user on it.
    db.reset();
    EXPECT_EQ(Shell(File(u"big.db"_s), u".sha3sum"_s), content);
    EXPECT_EQ(Shell(File(u"big.db"_s), u"pragma integrity_check"_s), u"ok"_s);
}

TEST_F(DatabaseTaskWindow, AFailingStatementGivesSQLitesMessage)
{
    Shell(File(u"f.db"_s), u"create table t(a);"_s);
    // The shell runs the same statement to supply the expected text. Its own prefix is cut off,
    // both parts being optional: "Error: in prepare, no such x" becomes "no such x".
    const TProgramRun shell = RunProgram(u"sqlite3"_s, {File(u"f.db"_s), u"REINDEX nosuch"_s});
    QString expected = QString::fromUtf8(shell.Errors).trimmed();
    expected.remove(QRegularExpression(u"^(Error: )?(in prepare, )?"_s));
    // Every string starts with an empty one, so an empty expectation would let the check below
    // pass for any message.
    ASSERT_FALSE(expected.isEmpty());
    auto db = Connect(File(u"f.db"_s));
    const TTaskResult result = Run(Request(db.get(), u"REINDEX nosuch"_s));
    EXPECT_EQ(result.Outcome, Stelvane::toFailed);
    EXPECT_TRUE(result.ErrorMessage.startsWith(expected)) << result.ErrorMessage.toStdString();
}

// No second connection reaches an in-memory database: the caller's runs the statement,
// held meanwhile, and has its own progress handler back afterwards.
TEST_F(DatabaseTaskWindow, AnInMemoryDatabaseRunsOnTheCallersConnection)
{
    struct TOwnHandler : QObject
    {
        // The handler does nothing, because only its identity matters: the test compares the
        // connection's handler with it after the run.
        void Progress(QObject *, bool &) {}
    } own;
    auto db = Connect(u":memory:"_s);
    db->Execute(u"create table t(a); insert into t values (1), (2); delete from t where a = 1"_s);
    const Jorv::SQLite3::TProgressEvent handler(&own, &TOwnHandler::Progress);
    db->SetOnProgress(handler);
    const TTaskResult result = Run(Request(db.get(), u"VACUUM"_s));
    EXPECT_EQ(result.Outcome, Stelvane::toDone);
    EXPECT_TRUE(shownOnCallers);
    EXPECT_TRUE(heldWhenShown);
    EXPECT_TRUE(db->OnProgress() == handler);
    // The caller has its connection back: it is no longer held, and it can be queried. Only the
    // row with 2 survived the delete.
    EXPECT_FALSE(db->Busy());
    EXPECT_EQ(db->GetStringValue(u"select group_concat(a) from t"_s), u"2"_s);
}

// The request's last step (Vacuum Into's rename) runs before the final text, and its
// failure is the task's.
TEST_F(DatabaseTaskWindow, TheFinalTextWaitsForTheLastStepWhoseFailureFailsTheTask)
{
    Shell(File(u"s.db"_s), u"create table t(a); insert into t values (1);"_s);
    auto db = Connect(File(u"s.db"_s));
    const QString written = File(u"copy.tmp"_s);
    const QString target = File(u"copy.db"_s);
    // The statement writes to copy.tmp while the finishing text already names copy.db, so that
    // text is true only after the rename in AfterRun.
    TDatabaseTaskRequest request{db.get(), u"Vacuum into"_s, u"Writing the compacted copy..."_s,
                                 u"The compacted database was written to\r\n%1"_s.arg(target), u"VacuumInto"_s,
                                 u"VACUUM INTO '%1'"_s.arg(written)};
    QString labelDuringStep;
    // This runs inside Run, where the hook has already set current. The label is read before the
    // rename, at a moment when the copy still has its temporary name.
    request.AfterRun = [&] {
        labelDuringStep = current->StatusLabel()->text();
        ASSERT_TRUE(QFile::rename(written, target));
    };
    QString finalText;
    const TTaskResult done = Run(request, [&](TfrmDatabaseTask &form) {
        // Ticks overwrite this while the window stays open after the run, and the step precedes
        // the closing click, so at least one reading is made.
        if (!form.Running())
            finalText = form.StatusLabel()->text();
    });
    EXPECT_EQ(done.Outcome, Stelvane::toDone);
    EXPECT_FALSE(labelDuringStep.contains(u"written to"_s)) << labelDuringStep.toStdString();
    EXPECT_TRUE(finalText.startsWith(request.Done)) << finalText.toStdString();
    EXPECT_EQ(Shell(target, u"select a from t"_s), u"1"_s);

    // The first run renamed copy.tmp away, so VACUUM INTO can create it again. The statement
    // itself succeeds and the failure can come only from this step, whose exception text must
    // become the task's message.
    request.AfterRun = [] { throw Jorv::System::Exception(u"The existing file could not be replaced"_s); };
    const TTaskResult failed = Run(request);
    EXPECT_EQ(failed.Outcome, Stelvane::toFailed);
    EXPECT_EQ(failed.ErrorMessage, u"The existing file could not be replaced"_s);
}
