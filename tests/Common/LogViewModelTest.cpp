// The SQL log over real files opened through the bundled library: the rows that
// finished and failed statements leave, reports from a worker thread, the trim of the
// oldest half, hooking as databases come and go, appends that outlive the log, keys
// kept out of every row, and the columns' display texts.
#include "OpenDatabasesTestSupport.h"

#include "Common/LogViewModel.h"
#include "Common/MetadataList.h"
#include "Common/Settings.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Fields.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

using namespace Qt::StringLiterals;
using OpenDatabasesTestSupport::SqliteShell;
using Stelvane::TStelvaneLogViewModel;

namespace {

// A copy of one log row that stays valid when the dataset moves on. The two Null flags keep a null
// field apart from a real 0, which the number alone could not show.
struct TLoggedRow
{
    qint64 ID = 0;
    QString SQL;
    QString Alias;
    bool TotalTimeNull = true;
    qint64 TotalTime = 0;
    bool ErrorCodeNull = true;
    qint64 ErrorCode = 0;
    QString ErrorMessage;
    QString Stack;
    qint64 ThreadID = 0;
};

class LogViewModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Called for its effect alone; the driver has to be there before a test opens a database.
        OpenDatabasesTestSupport::ProcessDriver();
        ASSERT_TRUE(folder.isValid());
        Stelvane::StelvaneSettings().SetSortDatabases(false);
        list = std::make_unique<Stelvane::TMetadataList>();
        log = std::make_unique<TStelvaneLogViewModel>();
    }
    void TearDown() override
    {
        // The log goes first, while the list it may be watching still exists. The opposite order
        // has a test of its own below.
        log.reset();
        list.reset();
    }

    // Creates the file with a one-row table through the shell, opens it in the list with the name
    // as its alias, and returns the connection of the current entry. The connection belongs to the
    // list's entry, so callers must not free it.
    Jorv::SQLite3::TDLSQLiteDatabase *Open(const QString &name)
    {
        const QString path = folder.filePath(name + u".db"_s);
        SqliteShell(path, u"create table t(x); insert into t values(1);"_s);
        QStringList failures;
        list->OpenDatabase(path, name, false, {}, failures);
        return list->CurrentMetadata()->Database();
    }

    // Every row of the log, after the main thread has run what was queued to it.
    QList<TLoggedRow> Rows()
    {
        QCoreApplication::sendPostedEvents();
        QList<TLoggedRow> rows;
        Jorv::Data::TDLMemDataSet *ds = log->DataSet();
        // The dataset stays closed until the first row is added, so an empty log ends here before
        // any field is looked up.
        if (!ds->Active())
            return rows;
        // Reading moves the dataset's cursor to the end, so a test that cares about the current
        // row has to look at it before calling Rows.
        ds->First();
        while (!ds->Eof()) {
            TLoggedRow row;
            const auto field = [ds](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
            row.ID = field("ID")->AsLargeInt();
            row.SQL = field("SQL")->AsString();
            row.Alias = field("Alias")->AsString();
            row.TotalTimeNull = field("TotalTime")->IsNull();
            row.TotalTime = field("TotalTime")->AsLargeInt();
            row.ErrorCodeNull = field("ErrorCode")->IsNull();
            row.ErrorCode = field("ErrorCode")->AsLargeInt();
            row.ErrorMessage = field("ErrorMessage")->AsString();
            row.Stack = field("Stack")->AsString();
            row.ThreadID = field("ThreadID")->AsLargeInt();
            rows << row;
            ds->Next();
        }
        return rows;
    }
    // Matches the whole statement text, and also delivers queued rows because it goes through
    // Rows.
    QList<TLoggedRow> RowsOf(const QString &sql)
    {
        QList<TLoggedRow> found;
        for (const TLoggedRow &row : Rows())
            if (row.SQL == sql)
                found << row;
        return found;
    }
    // Adds rows directly on the calling thread, so they are in the dataset at once with no events
    // to run. The texts count from 0 in each call, while the row IDs run on.
    static void AddPlain(TStelvaneLogViewModel &model, int times)
    {
        for (int i = 0; i < times; ++i)
            model.Add(nullptr, u"select %1"_s.arg(i), QString(), 0, -1, 1);
    }

    QTemporaryDir folder;
    std::unique_ptr<Stelvane::TMetadataList> list;
    std::unique_ptr<TStelvaneLogViewModel> log;
};

TEST_F(LogViewModelTest, FinishedAndFailedStatementsOfAHookedConnection)
{
    // Opened before the log gets the list, so this covers the hooking of connections that are
    // already there.
    Jorv::SQLite3::TDLSQLiteDatabase *db = Open(u"main1"_s);
    log->SetMetadataList(list.get());
    db->Execute(u"select 1"_s);
    EXPECT_ANY_THROW(db->Execute(u"selec 1"_s));

    const QList<TLoggedRow> finished = RowsOf(u"select 1"_s);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0].TotalTimeNull);
    EXPECT_GE(finished[0].TotalTime, 0);
    EXPECT_TRUE(finished[0].ErrorCodeNull);
    EXPECT_TRUE(finished[0].ErrorMessage.isEmpty());
    EXPECT_TRUE(finished[0].Stack.isEmpty());
    EXPECT_EQ(finished[0].Alias, u"main1"_s);
    // The log stores the kernel's thread number as gettid gives it, not a Qt or C++ thread handle.
    EXPECT_EQ(finished[0].ThreadID, qint64(gettid()));

    const QList<TLoggedRow> failed = RowsOf(u"selec 1"_s);
    ASSERT_EQ(failed.size(), 1);
    // The statement failed to prepare and never ran, so there is no time to show: null, not 0.
    EXPECT_TRUE(failed[0].TotalTimeNull);
    EXPECT_FALSE(failed[0].ErrorCodeNull);
    // 1 is SQLITE_ERROR, SQLite's general code, which covers syntax errors.
    EXPECT_EQ(failed[0].ErrorCode, 1);
    EXPECT_EQ(failed[0].ErrorMessage, u"near \"selec\": syntax error"_s);
    EXPECT_FALSE(failed[0].Stack.isEmpty());
    EXPECT_GT(failed[0].ID, finished[0].ID);
}

// SQLite quotes the text where it stopped, which can be a key: neither the statement
// nor the message of a logged row holds one.
TEST_F(LogViewModelTest, PrepareErrorsOfStatementsWithKeysShowNoKey)
{
    Jorv::SQLite3::TDLSQLiteDatabase *db = Open(u"keyed"_s);
    log->SetMetadataList(list.get());
    // Neither literal in these two statements is closed, so SQLite stops at the open quote, and
    // the text it would quote in its message contains the key.
    EXPECT_ANY_THROW(db->Execute(u"ATTACH 'x.db' AS a KEY 'logSecret1"_s));
    EXPECT_ANY_THROW(db->Execute(u"ATTACH 'file:x.db?key=logSecret2 AS u"_s));
    int failed = 0;
    for (const TLoggedRow &row : Rows()) {
        EXPECT_FALSE(row.SQL.contains(u"logSecret"_s)) << row.SQL.toStdString();
        EXPECT_FALSE(row.ErrorMessage.contains(u"logSecret"_s)) << row.ErrorMessage.toStdString();
        if (!row.ErrorCodeNull) {
            ++failed;
            EXPECT_FALSE(row.ErrorMessage.isEmpty());
        }
    }
    // Only rows with an error code are counted, so other statements in the log do not disturb the
    // check; both failures must be there, or the checks above would prove little.
    EXPECT_EQ(failed, 2);
}

TEST_F(LogViewModelTest, PrepareErrorsOfAWorkerThreadArriveInOrderOnTheMainThread)
{
    Jorv::SQLite3::TDLSQLiteDatabase *db = Open(u"worker"_s);
    log->SetMetadataList(list.get());
    qint64 workerId = 0;
    std::thread worker([&] {
        // Written by the worker and read only after the join, which orders the two accesses
        // without a lock.
        workerId = gettid();
        for (int i = 0; i < 20; ++i) {
            try {
                db->Execute(u"selec %1"_s.arg(i));
            } catch (const std::exception &) {
                // Expected: each statement fails to prepare.
            }
        }
    });
    // The join runs no events, so the worker's reports are still queued when the next check looks
    // at the dataset.
    worker.join();
    // Nothing is appended off the main thread.
    EXPECT_TRUE(!log->DataSet()->Active() || log->DataSet()->RecordCount() == 0);

    // Rows delivers the queued reports in the order they were posted. So "selec 0" gets ID 1 and
    // "selec 19" gets ID 20, all under the worker's thread number.
    QList<TLoggedRow> rows = Rows();
    ASSERT_EQ(rows.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(rows[i].SQL, u"selec %1"_s.arg(i));
        EXPECT_EQ(rows[i].ErrorCode, 1);
        EXPECT_EQ(rows[i].ThreadID, workerId);
        EXPECT_EQ(rows[i].ID, i + 1);
    }
}

// IDs start at 1, so the ID 20000 on the row that reaches the limit means TrimAt is 20000. The
// oldest ID left is 10001, so 10000 rows were dropped and 10000 stay.
TEST_F(LogViewModelTest, TheRowThatReachesTheLimitTrimsTheOldestHalf)
{
    AddPlain(*log, TStelvaneLogViewModel::TrimAt - 1);
    EXPECT_EQ(log->DataSet()->RecordCount(), TStelvaneLogViewModel::TrimAt - 1);
    AddPlain(*log, 1);
    Jorv::Data::TDLMemDataSet *ds = log->DataSet();
    EXPECT_EQ(ds->RecordCount(), TStelvaneLogViewModel::TrimAt - TStelvaneLogViewModel::TrimCount);
    EXPECT_EQ(ds->FieldByName(u"ID"_s)->AsLargeInt(), 20000); // the newest is current
    // Numbering goes on after a trim, unlike after Clear.
    AddPlain(*log, 1);
    ds->Last();
    EXPECT_EQ(ds->FieldByName(u"ID"_s)->AsLargeInt(), 20001);
    ds->First();
    EXPECT_EQ(ds->FieldByName(u"ID"_s)->AsLargeInt(), 10001);
}

// Covers both states that Clear can meet: a dataset not yet opened, which it must leave closed,
// and one with rows, which it empties and after which the next ID is 1 again.
TEST_F(LogViewModelTest, ClearEmptiesAndNumberingStartsAgain)
{
    log->Clear(nullptr); // before the first row: nothing to do
    EXPECT_FALSE(log->DataSet()->Active());
    AddPlain(*log, 3);
    log->Clear(nullptr);
    EXPECT_EQ(log->DataSet()->RecordCount(), 0);
    AddPlain(*log, 1);
    const QList<TLoggedRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].ID, 1);
}

TEST_F(LogViewModelTest, ConnectionsAreHookedAsTheyComeAndUnhookedAsTheyGo)
{
    Jorv::SQLite3::TDLSQLiteDatabase *first = Open(u"first"_s);
    log->SetMetadataList(list.get());
    EXPECT_TRUE(first->AfterPrepare().IsAssigned());
    EXPECT_TRUE(first->OnProfile().IsAssigned());

    // Opened while the log already watches the list, so the hooks have to come from the list's
    // notice of a new entry.
    Jorv::SQLite3::TDLSQLiteDatabase *second = Open(u"second"_s);
    EXPECT_TRUE(second->AfterPrepare().IsAssigned());
    EXPECT_TRUE(second->OnProfile().IsAssigned());

    // Taken out of the list: no longer logged.
    Jorv::SQLite3::TDLSQLiteMetadata *taken = list->CurrentMetadata();
    ASSERT_EQ(taken->Database(), second);
    list->Extract(taken);
    EXPECT_FALSE(second->AfterPrepare().IsAssigned());
    EXPECT_FALSE(second->OnProfile().IsAssigned());
    // The extracted connection is still open and runs the statement; only the logging has ended.
    second->Execute(u"select 2"_s);
    EXPECT_TRUE(RowsOf(u"select 2"_s).isEmpty());
    // Extract leaves the entry to the caller, which frees it here, after the last use of its
    // connection.
    delete taken;

    // The same list again changes nothing; no list unhooks the rest.
    log->SetMetadataList(list.get());
    EXPECT_TRUE(first->AfterPrepare().IsAssigned());
    log->SetMetadataList(nullptr);
    EXPECT_FALSE(first->AfterPrepare().IsAssigned());
    EXPECT_FALSE(first->OnProfile().IsAssigned());
}

TEST_F(LogViewModelTest, ClosingADatabaseUnhooksItsConnectionAndAListFreedFirstIsLetGo)
{
    Open(u"closed"_s);
    log->SetMetadataList(list.get());
    list->CloseCurrentDatabase();
    EXPECT_EQ(list->Count(), 0);
    // Frees the list before the log, the reverse of TearDown. The log must then answer nullptr
    // instead of keeping a dangling pointer, and the later reset in TearDown finds an empty
    // pointer and does nothing.
    list.reset();
    EXPECT_EQ(log->MetadataList(), nullptr);
}

// The worker's 50 reports come from another thread and so wait in the event queue. The join makes
// sure it no longer uses the model before the model is destroyed, and the events are run only
// after that.
TEST_F(LogViewModelTest, AppendsQueuedWhenTheLogIsDestroyedDoNothing)
{
    TStelvaneLogViewModel *model = log.get();
    std::thread worker([model] {
        for (int i = 0; i < 50; ++i)
            model->DatabaseAfterPrepare(nullptr, u"selec"_s, 1);
    });
    worker.join();
    log.reset();
    QCoreApplication::sendPostedEvents();
    // There is no value to compare: the test passes by getting here without a crash.
    SUCCEED();
}

TEST_F(LogViewModelTest, KeysNeverReachTheLog)
{
    Jorv::SQLite3::TDLSQLiteDatabase *db = Open(u"keyed"_s);
    log->SetMetadataList(list.get());
    const QString attached = folder.filePath(u"x.db"_s);
    const QString failing = folder.filePath(u"y.db"_s);
    // The program may refuse a key for a file that has none, or the file the key
    // would open; the statements' texts must stay out of the log either way.
    for (const QString &sql : {u"PRAGMA key='s3cret'"_s, u"ATTACH '%1' AS x KEY 's3cret'"_s.arg(attached)}) {
        // Both outcomes are accepted here, because only the text in the log matters.
        try {
            db->Execute(sql);
        } catch (const std::exception &) {
        }
    }
    // The stray word after the key makes this a syntax error, so it fails whether or not keys are
    // supported.
    EXPECT_ANY_THROW(db->Execute(u"ATTACH '%1' AS y KEY 's3cret' junk"_s.arg(failing)));

    const QList<TLoggedRow> rows = Rows();
    EXPECT_FALSE(rows.isEmpty());
    bool failedAttachLogged = false;
    for (const TLoggedRow &row : rows) {
        EXPECT_FALSE(row.SQL.contains(u"s3cret"_s)) << row.SQL.toStdString();
        EXPECT_FALSE(row.ErrorMessage.contains(u"s3cret"_s)) << row.ErrorMessage.toStdString();
        // Looks for the part after the file name, which holds no key. This shows that the failed
        // statement was logged with its key taken out, not left out altogether.
        failedAttachLogged = failedAttachLogged || (!row.ErrorCodeNull && row.SQL.contains(u"AS y"_s));
    }
    EXPECT_TRUE(failedAttachLogged);
}

TEST(LogViewModelTexts, ColumnsShowWhatFitsAGridLine)
{
    EXPECT_EQ(TStelvaneLogViewModel::DeltaText(1.0 + 2.0 / 24.0), u"1 days 02:00:00.000"_s);
    EXPECT_EQ(TStelvaneLogViewModel::DeltaText(1.5 / 86400000.0 * 1000.0), u"00:00:01.500"_s);
    EXPECT_EQ(TStelvaneLogViewModel::SQLDisplayText(QString(1000, u'x')), QString(300, u'x'));

    // Builds eleven entries from "f1 +0x1" to "f11 +0x11". The display keeps the first six and
    // marks the cut with "...", while a stack of two entries comes back unchanged, with its
    // closing bar.
    QStringList entries;
    for (int i = 1; i <= 11; ++i)
        entries << u"f%1 +0x%1"_s.arg(i);
    const QString stack = entries.join(u'|') + u'|';
    EXPECT_EQ(TStelvaneLogViewModel::StackDisplayText(stack), entries.mid(0, 6).join(u'|') + u"|..."_s);
    EXPECT_EQ(TStelvaneLogViewModel::StackDisplayText(u"a 1|b 2|"_s), u"a 1|b 2|"_s);

    // The stored SQL is whole; the grid's text is its start.
    TStelvaneLogViewModel model;
    // The fourth argument, 2, comes back below as TotalTime.
    model.Add(nullptr, QString(1000, u'y'), QString(), 2, -1, 1);
    Jorv::System::TField *sql = model.DataSet()->FieldByName(u"SQL"_s);
    EXPECT_EQ(sql->AsString().size(), 1000);
    EXPECT_EQ(sql->DisplayText(), QString(300, u'y'));
    EXPECT_EQ(model.DataSet()->FieldByName(u"TotalTime"_s)->AsLargeInt(), 2);
    EXPECT_EQ(model.DataSet()->FieldByName(u"ErrorCode"_s)->DisplayLabel(), u"Error Code"_s);
}

} // namespace
