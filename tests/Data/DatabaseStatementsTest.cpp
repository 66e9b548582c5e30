// Running SQL on a connection: statement handles, the three Execute forms, the error
// context, the statement events, change notification, interrupting and profiling.
#include "DatabaseTestSupport.h"

#include "Data/QuoteTools.h"
#include "System/Platform/Params.h"

#include <thread>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace DatabaseTestSupport;

namespace {

// Receives the connection's events.
class StatementsEventLog : public QObject
{
public:
    // Three events share this slot (before prepare, before execute, after execute) and
    // AfterPrepare writes to the same list, so one fully run statement leaves its text in Texts
    // four times. The tests therefore count entries instead of looking at their order.
    void SQLEvent(QObject *, const QString &SQL) { Texts.append(SQL); }
    void AfterPrepare(QObject *, const QString &SQL, int) { Texts.append(SQL); }
    void Profile(QObject *, const QString &SQL, quint64) { Profiled.append(SQL); }
    void Changed(QObject *) { ++Changes; }
    // Continue is left as the connection passed it unless a test has set OnProgress. The check
    // also matters because calling an empty std::function throws std::bad_function_call.
    void Progress(QObject *, bool &Continue)
    {
        if (OnProgress)
            OnProgress(Continue);
    }

    QStringList Texts;
    QStringList Profiled;
    int Changes = 0;
    std::function<void(bool &)> OnProgress;
};

class DatabaseStatements : public ::testing::Test
{
protected:
    // The shell creates the table before the driver opens the file, so the tests start from a
    // database the driver had no part in making. A failed ASSERT leaves db null; GoogleTest then
    // skips the test body, which is why the tests use db unchecked.
    void SetUp() override
    {
        file = folder.filePath(QStringLiteral("s.db"));
        ASSERT_EQ(Cli(file, QStringLiteral("create table t(a primary key, b);")).ExitCode, 0);
        db = NewConnection(file);
        db->Open();
    }

    // The shell reads through a connection of its own, so it sees committed data and judges the
    // driver's writes independently. Trimming removes the line end that the shell prints after the
    // value.
    QString CliValue(const QString &sql) { return Cli(file, sql).Output.trimmed(); }

    // Members are destroyed in reverse order, so db goes before the temporary folder is removed
    // with the database file in it. Keep folder declared first.
    QTemporaryDir folder;
    QString file;
    std::unique_ptr<TDLSQLiteDatabase> db;
};

} // namespace

TEST_F(DatabaseStatements, HandleTakesItsStatementsInTurnAndPassesOverOneThatFails)
{
    // Each Prepare takes the next statement from the text and ExecuteNext runs it. Until the first
    // Prepare there is no current statement.
    auto handle = db->CreateSQLHandle(
        QStringLiteral("insert into t values(1, 'x'); insert into nosuch values(2); insert into t values(3, 'z');"));
    EXPECT_EQ(handle->CurrentStatement(), QString());
    db->Prepare(*handle);
    db->ExecuteNext(*handle);
    EXPECT_FALSE(handle->Prepared());
    // The missing table makes Prepare throw, yet the handle has already moved past that statement:
    // the next Prepare yields the third insert instead of failing on the second again.
    EXPECT_THROW(db->Prepare(*handle), ESQLiteException);
    EXPECT_FALSE(handle->Complete());
    db->Prepare(*handle);
    // Complete turns true as soon as the last statement is prepared, before it has run. It says
    // that no text is left to prepare, so a caller must still call ExecuteNext afterwards, as the
    // loop below does by pairing both calls in its body.
    EXPECT_TRUE(handle->Complete());
    EXPECT_TRUE(handle->CurrentStatement().contains(QStringLiteral("3, 'z'")));
    db->ExecuteNext(*handle);
    handle.reset();
    EXPECT_EQ(CliValue(QStringLiteral("select group_concat(a) from t;")), QStringLiteral("1,3"));

    EXPECT_TRUE(db->CreateSQLHandle(QString())->Complete());
    auto comment = db->CreateSQLHandle(QStringLiteral("-- nothing to run"));
    // A text holding just a comment may give a turn with no statement in it, and ExecuteNext has
    // to accept that quietly.
    while (!comment->Complete()) {
        db->Prepare(*comment);
        EXPECT_NO_THROW(db->ExecuteNext(*comment));
    }
}

TEST_F(DatabaseStatements, ScriptStopsAtTheFailingStatementWithItsPosition)
{
    // The second insert repeats key 1. Code 19 is SQLITE_CONSTRAINT, the primary result code, and
    // the SQL parameter holds the failing statement. The table ends up with "x" alone: the first
    // insert stays, as the script is not wrapped in one transaction, and the third is not reached.
    const QString script = QStringLiteral("insert into t values(1, 'x');\n"
                                          "insert into t values(1, 'y');\n"
                                          "insert into t values(2, 'z');");
    const auto error = DriverTestSupport::RaisedBy([&] { db->Execute(script); });
    EXPECT_EQ(error.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("19"));
    EXPECT_TRUE(error.GetParam(QStringLiteral("SQL")).contains(QStringLiteral("1, 'y'")));
    EXPECT_TRUE(error.Message().contains(QStringLiteral("\r\n\r\nSQL Statement:\r\n\r\n")));
    EXPECT_EQ(CliValue(QStringLiteral("select group_concat(b) from t;")), QStringLiteral("x"));

    // A statement that does not prepare carries where SQLite found the fault, counted in
    // characters; the next error without one carries none.
    const QString eight = QStringLiteral("select 'äöü',\n2,\n3,\nnosuch,\n5,\n6,\n7,\n8 from t");
    const auto located = DriverTestSupport::RaisedBy([&] { db->Execute(eight); });
    EXPECT_EQ(located.ErrorOffset, eight.indexOf(QStringLiteral("nosuch")) + 1);
    EXPECT_EQ(located.ErrorLength, 6);
    EXPECT_TRUE(located.Message().contains(QStringLiteral("Error at line 4")))
        << located.Message().toStdString();
    EXPECT_TRUE(located.Message().endsWith(QStringLiteral(
        "SQL Statement:\r\n\r\nselect 'äöü',\r\n2,\r\n3,\r\nnosuch,\r\n5,...")))
        << located.Message().toStdString();
    // Key 1 is taken, so this statement prepares and fails while running, where SQLite has no
    // position to give. Offsets start at 1, which leaves 0 free to mean none; the 21 of the
    // previous error must not linger.
    const auto unlocated = DriverTestSupport::RaisedBy([&] { db->Execute(QStringLiteral("insert into t values(1, 'w')")); });
    EXPECT_EQ(unlocated.ErrorOffset, 0);
    EXPECT_FALSE(unlocated.Message().contains(QStringLiteral("Error at line")));

    db->Close();
    // On a closed connection Execute raises an error that still names the file but has no SQL,
    // whereas GetStringValue answers with an empty string.
    const auto closed = DriverTestSupport::RaisedBy([&] { db->Execute(QStringLiteral("select 1")); });
    EXPECT_EQ(closed.Message(), QStringLiteral("Database not connected."));
    EXPECT_EQ(closed.GetParam(QStringLiteral("File")), file);
    EXPECT_EQ(closed.GetParam(QStringLiteral("SQL")), QString());
    EXPECT_EQ(db->GetStringValue(QStringLiteral("select 1")), QString());
}

TEST_F(DatabaseStatements, ValuesAreBoundInTheirKindsAndOthersAreRefused)
{
    // Columns without a type have no affinity that would convert a value, so typeof shows the kind
    // that was really bound. 1 << 40 does not fit 32 bits and would expose a narrowed integer; the
    // currency is scaled by 10000, so 12345 reads back as 1.2345.
    db->Execute(QStringLiteral("create table v(i, f, s, c, o)"));
    db->Execute(QStringLiteral("insert into v values(?, ?, ?, ?, ?)"),
                {Variant(qint64(1) << 40), Variant(2.5), Variant(QStringLiteral("té")),
                 Variant(TCurrency::FromScaled(12345)), Variant(true)});
    EXPECT_EQ(CliValue(QStringLiteral("select typeof(i), i, typeof(f), f, s, c, o from v;")),
              QStringLiteral("integer|1099511627776|real|2.5|té|1.2345|1"));

    // Even an explicit null is refused here, as are a date and an unassigned value. The row count
    // checked after the loop stays at 1, so a refused value does not leave a row behind.
    for (const Variant &value : {Variant::Null(), Variant::FromDateTime(45000.0), Variant()}) {
        const auto error = DriverTestSupport::RaisedBy(
            [&] { db->Execute(QStringLiteral("insert into v(i) values(?)"), {value}); });
        EXPECT_EQ(error.Message(), QStringLiteral("Unsupported value type in Execute"));
    }
    EXPECT_EQ(CliValue(QStringLiteral("select count(*) from v;")), QStringLiteral("1"));

    // The parameters are added in the opposite order to their places in the SQL. Binding by
    // position would put 7 into a and "k" into b, so the result proves that they are matched by
    // name.
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral(":b"))->SetValue(Variant(7));
    params.CreateParam(ftWideString, QStringLiteral(":a"))->SetValue(Variant(QStringLiteral("k")));
    db->Execute(QStringLiteral("insert into t values(:a, :b)"), params);
    EXPECT_EQ(CliValue(QStringLiteral("select a, typeof(b), b from t;")), QStringLiteral("k|integer|7"));
}

TEST_F(DatabaseStatements, ValuesAndEventsOfSelects)
{
    db->Execute(QStringLiteral("insert into t values(1, null)"));
    // A null value and a result without rows both come back as an empty string; a caller cannot
    // tell them apart by this method.
    EXPECT_EQ(db->GetStringValue(QStringLiteral("select b from t")), QString());
    EXPECT_EQ(db->GetStringValue(QStringLiteral("select a from t where a = 2")), QString());
    QStringList values{QStringLiteral("kept")};
    // The column index counts from 0, so 1 selects the expression 'n' || a. The values are
    // appended, leaving what the list already held.
    db->ReadColumnValues(QStringLiteral("select a, 'n' || a from t"), values, 1);
    EXPECT_EQ(values, (QStringList{QStringLiteral("kept"), QStringLiteral("n1")}));

    StatementsEventLog log;
    db->SetBeforePrepare(TSQLEvent(&log, &StatementsEventLog::SQLEvent));
    db->SetAfterPrepare(TSQLAfterEvent(&log, &StatementsEventLog::AfterPrepare));
    db->SetBeforeExecute(TSQLEvent(&log, &StatementsEventLog::SQLEvent));
    db->SetAfterExecute(TSQLEvent(&log, &StatementsEventLog::SQLEvent));
    db->SetOnProfile(TProfileEvent(&log, &StatementsEventLog::Profile));
    db->Execute(QStringLiteral("update t set b = 2"));
    // Prepare and execute events of the update itself (the change check prepares too).
    EXPECT_EQ(log.Texts.count(QStringLiteral("update t set b = 2")), 4);
    EXPECT_TRUE(log.Profiled.contains(QStringLiteral("update t set b = 2")));

    // A worker's connection profiles on its own thread; its statements do not reach
    // the handlers.
    log.Profiled.clear();
    std::thread worker([&] {
        auto own = NewConnection(file);
        own->SetOnProfile(TProfileEvent(&log, &StatementsEventLog::Profile));
        own->Open();
        own->Execute(QStringLiteral("update t set b = 3"));
    });
    // The join has to come before the check: the list is not synchronised, and reading it earlier
    // could pass merely because the worker had not run its update yet.
    worker.join();
    EXPECT_TRUE(log.Profiled.isEmpty());
}

TEST_F(DatabaseStatements, ChangesAreReportedOnceNotificationsAreBack)
{
    StatementsEventLog log;
    db->SetOnChange(TNotifyEvent(&log, &StatementsEventLog::Changed));
    // The disabling calls nest. After two of them, the first enable still reports nothing, and the
    // second delivers the insert made in between as one notification.
    db->DisableChangeNotifications();
    db->DisableChangeNotifications();
    db->Execute(QStringLiteral("insert into t values(1, 1)"));
    db->EnableChangeNotifications();
    EXPECT_EQ(log.Changes, 0);
    db->EnableChangeNotifications();
    EXPECT_EQ(log.Changes, 1);

    const QString schemaBefore = db->SchemaVersion();
    db->Execute(QStringLiteral("create table u(x)"));
    EXPECT_EQ(log.Changes, 2);
    EXPECT_NE(db->SchemaVersion(), schemaBefore);
    db->Execute(QStringLiteral("select * from t"));
    EXPECT_EQ(log.Changes, 2);

    // Another connection's write moves the data version.
    ASSERT_EQ(Cli(file, QStringLiteral("insert into t values(2, 2);")).ExitCode, 0);
    db->CheckForChanges();
    EXPECT_EQ(log.Changes, 3);
    EXPECT_EQ(db->TotalChanges(), db->GetTotalChanges());

    // A row-changing statement reports the rows it changed, and only when it changed some;
    // another connection's write in the meantime still reaches the next full check.
    db->Execute(QStringLiteral("update t set b = b where 0"));
    EXPECT_EQ(log.Changes, 3);
    ASSERT_EQ(Cli(file, QStringLiteral("insert into t values(3, 3);")).ExitCode, 0);
    // Two changes are pending here, the shell's insert and this delete, but the delete raises the
    // count just from 3 to 4. The full check then finds the shell's write and makes it 5;
    // repeating the check finds nothing new, so a change is not reported twice.
    db->Execute(QStringLiteral("delete from t where a = 1"));
    EXPECT_EQ(log.Changes, 4);
    EXPECT_EQ(db->TotalChanges(), db->GetTotalChanges());
    db->CheckForChanges();
    EXPECT_EQ(log.Changes, 5);
    db->CheckForChanges();
    EXPECT_EQ(log.Changes, 5);
}

TEST_F(DatabaseStatements, TransactionsAndAttachedSchemas)
{
    db->BeginTransaction();
    EXPECT_TRUE(db->InTransaction());
    // Transactions do not nest. The refused second call leaves the first transaction open, as the
    // rollback below depends on it, and row 1 is gone when the shell finally lists just key 2.
    EXPECT_EQ(DriverTestSupport::RaisedBy([&] { db->BeginTransaction(); }).Message(),
              QStringLiteral("Transaction already open"));
    db->Execute(QStringLiteral("insert into t values(1, 1)"));
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(DriverTestSupport::RaisedBy([&] { db->Commit(); }).Message(), QStringLiteral("No open transaction"));
    db->BeginTransaction();
    db->Execute(QStringLiteral("insert into t values(2, 2)"));
    db->Commit();
    EXPECT_EQ(CliValue(QStringLiteral("select group_concat(a) from t;")), QStringLiteral("2"));

    const QString other = folder.filePath(QStringLiteral("o.db"));
    ASSERT_EQ(Cli(other, QStringLiteral("create table o(x);")).ExitCode, 0);
    db->Execute(QStringLiteral("attach '%1' as other").arg(other));
    EXPECT_EQ(db->Databases().size(), 2);
    // Entries have the form name=path, with an attached database after the main one.
    // ReadSchemaVersions joins one version per database with commas, so two databases give a
    // single comma.
    EXPECT_EQ(db->Databases().last(), QStringLiteral("other=") + other);
    EXPECT_EQ(db->ReadSchemaVersions().count(u','), 1);
    db->Execute(QStringLiteral("detach other"));
    EXPECT_EQ(db->Databases().size(), 1);

    // The table was created as "t", so finding it as "T" shows that the lookup ignores case, as
    // SQLite does for table names.
    EXPECT_TRUE(db->TableExists(QStringLiteral("T")));
    db->DropTable(QStringLiteral("t"));
    EXPECT_FALSE(db->TableExists(QStringLiteral("t")));
    db->Close();
    EXPECT_TRUE(db->Databases().isEmpty());
}

TEST_F(DatabaseStatements, ProgressAndInterruptStopARunningStatement)
{
    // The recursion has no end condition, so this statement ends only when it is stopped; if
    // stopping failed, the test would hang rather than fail. Code 9 is SQLITE_INTERRUPT.
    const QString longRun = QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n) select count(*) from n");
    StatementsEventLog log;
    db->SetOnProgress(TProgressEvent(&log, &StatementsEventLog::Progress));

    log.OnProgress = [](bool &Continue) { Continue = false; };
    EXPECT_EQ(DriverTestSupport::RaisedBy([&] { db->Execute(longRun); }).GetParam(QStringLiteral("ErrorCode")),
              QStringLiteral("9"));

    // Calling Interrupt from inside the progress event guarantees that the statement is running at
    // that moment. The handler waits for the other thread and leaves Continue alone, so the stop
    // comes from Interrupt and not from the event's answer.
    log.OnProgress = [&](bool &) { std::thread([&] { db->Interrupt(); }).join(); };
    EXPECT_EQ(DriverTestSupport::RaisedBy([&] { db->Execute(longRun); }).GetParam(QStringLiteral("ErrorCode")),
              QStringLiteral("9"));

    log.OnProgress = nullptr;
    // The connection must be usable again after two interrupted statements. Row id 1 comes from
    // the table being empty, not from the value of a: an untyped primary key is no alias of the
    // rowid.
    db->Execute(QStringLiteral("insert into t values(1, 1)"));
    EXPECT_EQ(db->GetChanges(), 1);
    EXPECT_EQ(db->GetLastInsertRowID(), 1);
}

TEST(DatabaseStatementsFields, FormatFieldsListQuotesEachName)
{
    // Names are separated by semicolons; brackets and surrounding blanks are removed before each
    // is quoted. "[b c]; a" thus gives the two names "b c" and "a", joined by a comma and a blank.
    EXPECT_EQ(TDLSQLiteDatabase::FormatFieldsList(QStringLiteral("[b c]; a")),
              Jorv::Data::QuoteIdentifier(QStringLiteral("b c")) + QStringLiteral(", ")
                  + Jorv::Data::QuoteIdentifier(QStringLiteral("a")));
    EXPECT_EQ(TDLSQLiteDatabase::FormatFieldsList(QString()), QString());
}

TEST_F(DatabaseStatements, KeysOfAFailingAttachReachNoEventAndNoError)
{
    StatementsEventLog log;
    db->SetBeforePrepare(TSQLEvent(&log, &StatementsEventLog::SQLEvent));
    db->SetAfterPrepare(TSQLAfterEvent(&log, &StatementsEventLog::AfterPrepare));
    db->SetBeforeExecute(TSQLEvent(&log, &StatementsEventLog::SQLEvent));
    db->SetAfterExecute(TSQLEvent(&log, &StatementsEventLog::SQLEvent));
    db->SetOnProfile(TProfileEvent(&log, &StatementsEventLog::Profile));
    // The folder does not exist, so the statement prepares but fails when it runs. That is why
    // three texts are expected below instead of four: the event after execution does not come.
    const QString attach = QStringLiteral("attach '%1' as k key 'secret'")
                               .arg(folder.filePath(QStringLiteral("no/such/folder.db")));
    const auto error = DriverTestSupport::RaisedBy([&] { db->Execute(attach); });
    // The mask covers the quotes as well: six letters and two quotes make eight asterisks, so the
    // masked text is as long as the original one.
    const QString masked = QString(attach).replace(QStringLiteral("'secret'"), QString(8, u'*'));
    EXPECT_EQ(error.GetParam(QStringLiteral("SQL")), masked);
    EXPECT_TRUE(error.Message().endsWith(masked)) << error.Message().toStdString();
    EXPECT_EQ(log.Texts.count(masked), 3); // both prepare events and the one before the step
    for (const QString &text : log.Texts + log.Profiled)
        EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
}
