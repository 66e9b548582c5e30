// Cursor holders, holds and the idle release on real connections. The holders below
// keep a real statement of the connection stepped into its rows, as a dataset's pager
// does; SQLite judges what stays open (sqlite3_next_stmt, sqlite3_stmt_busy,
// sqlite3_txn_state). The idle rounds run on a clock the test moves.
#include "DatabaseTestSupport.h"

#include <chrono>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A dataset's cursor: a select of the connection, stepped to its first row.
class DatabaseCursorsHolder : public IDLCursorHolder
{
public:
    // Keeps references to the connection and the log, so both must outlive the holder. Registering
    // is left to the caller.
    DatabaseCursorsHolder(TDLSQLiteDatabase &Db, QString Name, QStringList &Log)
        : FDb(Db)
        , FName(std::move(Name))
        , FLog(Log)
    {}
    // Unregisters first, so the connection is not left with a pointer to a dead holder. The holder
    // may have left the list already, so unregistering twice has to be harmless.
    ~DatabaseCursorsHolder() override
    {
        FDb.UnregisterCursorHolder(this);
        Finalize();
    }

    // Finalizes the previous statement first, so a holder has at most one open. The step leaves
    // the select on its first row and therefore busy, and NoteRead starts the idle time.
    void Read()
    {
        Finalize();
        FDb.PrepareChecked(u"select a from t"_s, FStmt);
        FDb.SQLite3Driver()->sqlite3_step(FStmt);
        FDb.NoteRead();
    }

    // The name is logged even if the statement stays open. The holder may leave the list here,
    // while the connection is still walking through it.
    void ReleaseCursor() override
    {
        FLog.append(FName);
        if (UnregistersItself)
            FDb.UnregisterCursorHolder(this);
        if (!Reading)
            Finalize();
    }
    bool IsReading() const override { return Reading; }
    sqlite3_stmt *CursorStatement() const override { return FStmt; }

    // Set by a test to play a dataset in the middle of a read: the statement then survives
    // ReleaseCursor.
    bool Reading = false;
    bool UnregistersItself = false;

private:
    // The pointer is cleared, so a second call does nothing and CursorStatement answers null after
    // a release.
    void Finalize()
    {
        if (FStmt)
            FDb.SQLite3Driver()->sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }

    TDLSQLiteDatabase &FDb;
    QString FName;
    QStringList &FLog;
    sqlite3_stmt *FStmt = nullptr;
};

// One connection to a table of three rows, with a clock that stands still until a test assigns
// now. Holders are owned by the tests and write their names into released, so its order is the
// order of release.
class DatabaseCursors : public ::testing::Test
{
protected:
    DatabaseCursors()
    {
        const QString file = folder.filePath(u"cursors.db"_s);
        EXPECT_EQ(Cli(file, u"create table t(a); insert into t values(1),(2),(3);"_s).ExitCode, 0);
        db = NewConnection(file);
        // The clock reads now at each call, so assigning the member is enough to move time.
        db->SetIdleClock([this] { return now; });
        db->Open();
    }

    // The connection gets only a plain pointer. The caller owns the holder, whose destructor takes
    // it off the list again.
    std::unique_ptr<DatabaseCursorsHolder> Holder(const QString &name)
    {
        auto holder = std::make_unique<DatabaseCursorsHolder>(*db, name, released);
        db->RegisterCursorHolder(holder.get());
        return holder;
    }

    bool Busy(sqlite3_stmt *stmt) const { return db->SQLite3Driver()->sqlite3_stmt_busy(stmt) != 0; }

    QTemporaryDir folder;
    std::chrono::steady_clock::time_point now{std::chrono::hours(100)};
    std::unique_ptr<TDLSQLiteDatabase> db;
    QStringList released;
};

} // namespace

TEST_F(DatabaseCursors, IdleRoundReleasesOnceAfterOneSecondOfNoReading)
{
    auto holder = Holder(u"h"_s);
    // A statement handle in the middle of its rows, as the row loader leaves it.
    auto handle = db->CreateSQLHandle(u"select a from t"_s);
    db->Prepare(*handle);
    auto &sqliteHandle = static_cast<TSQLiteSQLHandle &>(*handle);
    db->SQLite3Driver()->sqlite3_step(sqliteHandle.Handle());
    holder->Read();
    const auto readAt = now;
    EXPECT_GT(db->GetLastLockTime(), 0);
    // One statement belongs to the handle and one to the holder.
    EXPECT_EQ(db->OpenStatementCount(), 2);

    // The limit itself does not count as idle: at exactly 1000 ms both statements are still on
    // their rows, and 1001 ms below is the first age that releases.
    for (auto age : {0ms, 500ms, 1000ms}) {
        now = readAt + age;
        EXPECT_TRUE(db->IdleRelease());
    }
    EXPECT_TRUE(released.isEmpty());
    EXPECT_TRUE(Busy(sqliteHandle.Handle()));

    now = readAt + 1001ms;
    EXPECT_TRUE(db->IdleRelease());
    EXPECT_EQ(released, QStringList{u"h"_s});
    EXPECT_EQ(holder->CursorStatement(), nullptr);
    EXPECT_FALSE(Busy(sqliteHandle.Handle())); // reset, still prepared
    // The two are treated differently: the holder's statement is finalized and gone, the handle's
    // is only reset and still counts.
    EXPECT_EQ(db->OpenStatementCount(), 1);
    EXPECT_EQ(db->GetLastLockTime(), 0);
    EXPECT_FALSE(db->Busy());

    // The first release also forgot the read, so with no new one a later round has nothing to do
    // and the log stays at one entry.
    now = readAt + 2500ms;
    EXPECT_TRUE(db->IdleRelease());
    EXPECT_EQ(released.size(), 1);
}

TEST_F(DatabaseCursors, NothingIsReleasedWhileAHolderIsReading)
{
    auto idle = Holder(u"idle"_s);
    auto reading = Holder(u"reading"_s);
    idle->Read();
    reading->Read();
    // One reading holder is enough to keep all cursors, including that of the idle one, however
    // much time passes.
    reading->Reading = true;
    const auto readAt = now;
    for (auto age : {2s, 60s, 3600s}) {
        now = readAt + age;
        db->IdleRelease();
    }
    EXPECT_TRUE(released.isEmpty());
    EXPECT_NE(idle->CursorStatement(), nullptr);

    reading->Reading = false;
    // The clock still stands 3600 s after the read, so the next round releases at once, the last
    // registered holder first.
    db->IdleRelease();
    EXPECT_EQ(released, (QStringList{u"reading"_s, u"idle"_s}));
    EXPECT_EQ(db->OpenStatementCount(), 0);
}

TEST_F(DatabaseCursors, HoldersReleaseLastFirstAndMayUnregisterMeanwhile)
{
    const struct
    {
        const char *Name;
        // Index of the holder that unregisters while it is being released. With 1, b leaves: the
        // first round still calls c, b and a, the second only c and a.
        int UnregistersItself; // -1 none
        QStringList FirstRound;
        QStringList SecondRound;
    } cases[] = {
        {"NoneLeaves", -1, {u"c"_s, u"b"_s, u"a"_s}, {u"c"_s, u"b"_s, u"a"_s}},
        {"LastLeaves", 2, {u"c"_s, u"b"_s, u"a"_s}, {u"b"_s, u"a"_s}},
        {"MiddleLeaves", 1, {u"c"_s, u"b"_s, u"a"_s}, {u"c"_s, u"a"_s}},
        {"FirstLeaves", 0, {u"c"_s, u"b"_s, u"a"_s}, {u"c"_s, u"b"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Destroyed at the end of each case, which empties the connection's list for the next one.
        std::vector<std::unique_ptr<DatabaseCursorsHolder>> holders;
        for (const QString &name : {u"a"_s, u"b"_s, u"c"_s})
            holders.push_back(Holder(name));
        db->RegisterCursorHolder(holders[1].get()); // twice: still one entry
        db->RegisterCursorHolder(nullptr);
        // A holder that was not registered: taking it off must leave the others in place, and its
        // name must not show up in the log.
        DatabaseCursorsHolder stranger(*db, u"stranger"_s, released);
        db->UnregisterCursorHolder(&stranger);
        if (c.UnregistersItself >= 0)
            holders[c.UnregistersItself]->UnregistersItself = true;
        released.clear();
        // No holder has read anything, so this round shows only the order of the calls.
        db->ReleaseCursors();
        EXPECT_EQ(released, c.FirstRound);
        released.clear();
        db->ReleaseCursors();
        EXPECT_EQ(released, c.SecondRound);
    }
}

// Anything but a select may change what a cursor would read next; a DROP or DETACH
// cannot run at all while one is open.
TEST_F(DatabaseCursors, StatementsThatChangeThingsReleaseCursorsFirst)
{
    auto holder = Holder(u"h"_s);
    holder->Read();
    // A select changes nothing a cursor could read, so the holder keeps its statement.
    db->Execute(u"select count(*) from t"_s);
    EXPECT_TRUE(released.isEmpty());
    EXPECT_NE(holder->CursorStatement(), nullptr);
    db->Execute(u"insert into t values(4)"_s);
    EXPECT_EQ(released, QStringList{u"h"_s});
    EXPECT_EQ(db->GetLastLockTime(), 0);

    // The insert closed the cursor, so it is opened again before each statement that should
    // release it.
    holder->Read();
    db->Execute(u"create table u(x)"_s);
    holder->Read();
    db->Execute(u"drop table u"_s);
    EXPECT_EQ(db->OpenStatementCount(), 0);
    db->Close();
    // The shell looks into the file itself to confirm that the drop took effect.
    EXPECT_EQ(Cli(db->FileName(), u"select count(*) from sqlite_master where name = 'u';"_s).Output.trimmed(), u"0"_s);
}

TEST_F(DatabaseCursors, OpenStatementsAreListedAndTheirOwnersKnown)
{
    auto holder = Holder(u"h"_s);
    holder->Read();
    sqlite3_stmt *foreign = nullptr;
    // Prepared through the driver, past the connection, so no holder or handle knows of it. The
    // test has to finalize it itself.
    db->SQLite3Driver()->sqlite3_prepare_v2(db->Handle(), "select 2", -1, &foreign, nullptr);

    QList<TOpenStatement> open;
    db->GetOpenStatements(open);
    QStringList texts;
    for (const TOpenStatement &statement : open)
        texts.append(statement.SQL);
    // Sorted because the order in which SQLite lists statements is not part of what is tested.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{u"select 2"_s, u"select a from t"_s}));
    EXPECT_EQ(db->OpenStatementCount(), 2);
    EXPECT_TRUE(db->IsOwnStatement(holder->CursorStatement()));
    // Both statements are on the same connection, but only those of its holders or handles count
    // as its own.
    EXPECT_FALSE(db->IsOwnStatement(foreign));
    EXPECT_FALSE(db->IsOwnStatement(nullptr));
    EXPECT_TRUE(db->StatementIsBusy(holder->CursorStatement()));
    // Prepared but not stepped, so it is open without being busy.
    EXPECT_FALSE(db->StatementIsBusy(foreign));
    EXPECT_FALSE(db->StatementIsBusy(nullptr));
    db->SQLite3Driver()->sqlite3_finalize(foreign);
}

TEST_F(DatabaseCursors, LibraryWithoutStatementTextListsEmptyTexts)
{
    const QString copy = folder.filePath(u"libsqlite3mc-nosql.so"_s);
    ASSERT_TRUE(QFile::copy(BuildTreePath(BUNDLED_SQLITE_PATH), copy));
    // Declared before bare, so the driver is still there when the connection is destroyed.
    TSQLite3Driver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(copy));
    // Without this entry the text cannot be asked for, but the statement itself must still be
    // listed.
    driver.sqlite3_sql = nullptr;
    TDLSQLiteDatabase bare;
    bare.SetSQLite3Driver(&driver);
    bare.SetFileName(db->FileName());
    bare.Open();
    sqlite3_stmt *stmt = nullptr;
    bare.PrepareChecked(u"select a from t"_s, stmt);
    QList<TOpenStatement> open;
    bare.GetOpenStatements(open);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].SQL, QString());
    EXPECT_EQ(open[0].Statement, stmt);
    driver.sqlite3_finalize(stmt);
    bare.Close();
    // A stale entry shows that the list is cleared first, even when the connection is closed and
    // there is nothing to list.
    open.append({u"left over"_s, nullptr});
    bare.GetOpenStatements(open);
    EXPECT_TRUE(open.isEmpty());
    EXPECT_EQ(bare.OpenStatementCount(), 0);
}

TEST_F(DatabaseCursors, BusyFollowsHoldsAndSQLitesTransactionState)
{
    EXPECT_FALSE(db->Busy());
    // A plain BEGIN takes no lock yet. The select after it starts the read transaction, which
    // stays open once its rows are done.
    db->Execute(u"BEGIN; select count(*) from t"_s);
    // A read transaction, and no statement stepping.
    EXPECT_EQ(db->OpenStatementCount(), 0);
    // 1 is SQLITE_TXN_READ. With no statement open, the transaction alone makes the connection
    // busy.
    EXPECT_EQ(db->SQLite3Driver()->sqlite3_txn_state(db->Handle(), nullptr), 1);
    EXPECT_TRUE(db->Busy());
    db->Execute(u"COMMIT"_s);
    EXPECT_FALSE(db->Busy());

    auto holder = Holder(u"h"_s);
    holder->Read();
    EXPECT_TRUE(db->Busy());
    // Ends the holder's busy statement too, as nothing else kept the connection busy.
    db->ResetHandles();
    EXPECT_FALSE(db->Busy());

    db->Close();
    // An end without a begin must not count. If it took the holds to -1, the two begins below
    // would give 1 and the first end 0, and the connection would look free one hold too early.
    db->EndHold();
    EXPECT_FALSE(db->Busy());
    db->BeginHold();
    db->BeginHold();
    EXPECT_TRUE(db->Busy());
    db->EndHold();
    EXPECT_TRUE(db->Busy());
    db->EndHold();
    EXPECT_FALSE(db->Busy());
}

// The disconnect has finalized every handle; a round after it forgets the read without
// touching SQLite.
TEST_F(DatabaseCursors, IdleRoundOnAClosedConnectionOnlyForgetsTheRead)
{
    auto handle = db->CreateSQLHandle(u"select a from t"_s);
    db->Prepare(*handle);
    db->NoteRead();
    db->Close();
    // Past the limit of one second, so the round would release if the connection were still open.
    now += 2s;
    EXPECT_TRUE(db->IdleRelease());
    EXPECT_EQ(db->GetLastLockTime(), 0);
    EXPECT_FALSE(static_cast<TSQLiteSQLHandle &>(*handle).Prepared());
}

// A held connection runs work (a check on a worker thread borrowing it): its statements
// stay as they are until the hold ends.
TEST_F(DatabaseCursors, NothingIsReleasedWhileTheConnectionIsHeld)
{
    auto idle = Holder(u"idle"_s);
    idle->Read();
    const auto readAt = now;
    db->BeginHold();
    now = readAt + 60s;
    // The round answers true although it released nothing, so the answer does not tell whether
    // cursors were closed.
    EXPECT_TRUE(db->IdleRelease());
    EXPECT_TRUE(released.isEmpty());
    EXPECT_NE(idle->CursorStatement(), nullptr);

    // The clock does not move again: the hold only put the release off, the read is still 60 s
    // old, and the next round acts on it.
    db->EndHold();
    EXPECT_TRUE(db->IdleRelease());
    EXPECT_EQ(released, QStringList{u"idle"_s});
}
