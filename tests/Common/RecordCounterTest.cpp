// The record counter on real files made by the sqlite3 shell: counts are judged
// against the shell's own "select count(*)", the debounce against a fake clock, and
// the time limits against a view that never ends.
#include "QtPrinters.h"

#include "SchemaTreeFixture.h"
#include "TestEventLoop.h"

#include "Common/MetadataList.h"
#include "Common/RecordCounter.h"
#include "Data/SQLite3/QueryQueue.h"

#include <QMap>

using namespace SchemaTreeFixture;
using Jorv::System::Tests::RunEventsFor;
using Jorv::System::Tests::RunEventsUntil;
using Stelvane::TMetadataList;
using Stelvane::TRecordCounter;

namespace {

// The fake clock runs in days, so a second is 1/86400 of one. Tests move time by adding multiples
// of this to now.
constexpr double CounterSecond = 1.0 / 86400;

// The recursive part has no where clause, so each row produces the next one and a count over the
// view cannot finish by itself.
const char *const CounterForeverView =
    "create view forever as with recursive c(x) as (select 1 union all select x+1 from c) "
    "select x from c;";

// SetUp leaves the counter disabled and without a list. Each test calls SetEnabled and
// SetMetadataList itself, because the order of the two and what is open by then are part of what
// is tested.
class RecordCounterTest : public QObject, public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        mainFile = folder.filePath(QStringLiteral("main.db"));
        otherFile = folder.filePath(QStringLiteral("other.db"));
        // The recursion stops at x = 1250, so orders holds ids 1 to 1250 and late_orders shows the
        // 250 of them from 1001 up. Table, view and virtual table are all present because each
        // kind has to be counted.
        Shell(mainFile,
              QStringLiteral("create table orders(id integer primary key, \"Ship Date\" text);"
                             "with recursive c(x) as (select 1 union all select x+1 from c where x < 1250)"
                             " insert into orders(id) select x from c;"
                             "create view late_orders as select * from orders where id > 1000;"
                             "create virtual table docs using fts5(body);"
                             "insert into docs values ('a'), ('b'), ('c');"));
        Shell(otherFile, QStringLiteral("create table items(x);"
                                        "insert into items values (1), (2), (3), (4), (5), (6), (7);"));
        metadata = OpenInto(list, mainFile, QStringLiteral("shop"));
        // The lambda reads now at each call, so a test only has to assign the field to move the
        // counter's time.
        counter.SetClock([this] { return now; });
        counter.SetOnRecordCount({this, &RecordCounterTest::Counted});
    }
    // reports is declared after counter and so destroyed before it. Detaching the list here
    // happens while both the counter and the map its callback writes to still exist.
    void TearDown() override { counter.SetMetadataList(nullptr); }

    void Attach()
    {
        // The attach is plain SQL on the user's connection, followed by a refresh of the metadata.
        // Tables of the second file are then reported with their schema in front, as aux.items.
        metadata->Database()->Execute(QStringLiteral("attach '%1' as aux").arg(otherFile));
        metadata->Refresh();
    }

    void Counted(QObject *, const QString &alias, const QString &name, qint64 count)
    {
        // A second report for the same object overwrites the first in the map. The separate
        // reportCount is what reveals that something was counted twice.
        reports.insert(alias + u'|' + name, count);
        ++reportCount;
    }

    // Lets the quiet second pass and runs the pass; waits for the named reports.
    bool PassAndWaitFor(const QStringList &names)
    {
        // Two seconds is past the one-second quiet time, so a waiting note is due at once and no
        // real time has to pass.
        now += 2 * CounterSecond;
        counter.ProcessTasks();
        // Counts made by workers arrive through the event loop, so they can come after
        // ProcessTasks has returned. The names are given without the alias; "shop|" is put in
        // front here.
        return RunEventsUntil([&] {
            for (const QString &name : names)
                if (!reports.contains(QStringLiteral("shop|") + name))
                    return false;
            return true;
        });
    }

    // Every table, view and virtual table of the database reported.
    bool AllReported() const
    {
        // Only the sizes are compared. The map has one entry for each object, so repeated reports
        // cannot make up for a missing one, but entries of an earlier pass must be cleared first.
        return reports.size() == metadata->Tables()->Count() + metadata->Views()->Count()
                                     + metadata->VirtualTables()->Count();
    }

    qint64 ShellCount(const QString &file, const QString &table)
    {
        // The shell reads the file over a connection of its own and therefore sees committed rows
        // only.
        return Shell(file, QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    }

    QTemporaryDir folder;
    QString mainFile;
    QString otherFile;
    TMetadataList list;
    // Refers to the database opened into list. After DeleteDatabase it must be assigned again
    // before use.
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = nullptr;
    TRecordCounter counter;
    double now = 46000.5;
    QMap<QString, qint64> reports;
    int reportCount = 0;
};

TEST_F(RecordCounterTest, CountsEqualTheShellsOnWorkersAndInsideATransaction)
{
    Attach();
    counter.SetEnabled(true);
    counter.SetMetadataList(&list);
    ASSERT_TRUE(PassAndWaitFor({QStringLiteral("orders"), QStringLiteral("late_orders"),
                                QStringLiteral("docs"), QStringLiteral("aux.items")}));
    EXPECT_EQ(reports.value(QStringLiteral("shop|orders")), ShellCount(mainFile, QStringLiteral("orders")));
    // The fixed number is needed beside the comparison: a missing report and an unreadable shell
    // answer would both turn into 0 and look equal.
    EXPECT_EQ(reports.value(QStringLiteral("shop|orders")), 1250);
    EXPECT_EQ(reports.value(QStringLiteral("shop|late_orders")),
              ShellCount(mainFile, QStringLiteral("late_orders")));
    EXPECT_EQ(reports.value(QStringLiteral("shop|docs")), ShellCount(mainFile, QStringLiteral("docs")));
    // The attached table came from a worker of its own on the attached file.
    EXPECT_EQ(reports.value(QStringLiteral("shop|aux.items")), ShellCount(otherFile, QStringLiteral("items")));
    // Only the attached file gets a worker listed by file name; the main file does not appear
    // here.
    EXPECT_EQ(counter.FileWorkerNames(), QStringList{otherFile});

    // Uncommitted rows only the user's connection sees: counted there.
    reports.clear();
    Jorv::SQLite3::TDLSQLiteDatabase &db = *metadata->Database();
    db.Execute(QStringLiteral("begin"));
    // The rows get ids 1251 to 1255 and stay uncommitted. The shell still answers 1250, so the
    // counter has to report 1250 + 5 = 1255. The inserts also leave the note that the next pass
    // works on.
    for (int i = 0; i < 5; ++i)
        db.Execute(QStringLiteral("insert into orders(\"Ship Date\") values ('2024-01-0%1')").arg(i + 1));
    ASSERT_TRUE(PassAndWaitFor({QStringLiteral("orders"), QStringLiteral("aux.items")}));
    EXPECT_EQ(reports.value(QStringLiteral("shop|orders")), ShellCount(mainFile, QStringLiteral("orders")) + 5);
    EXPECT_EQ(reports.value(QStringLiteral("shop|aux.items")), 7);
    db.Execute(QStringLiteral("rollback"));
}

TEST_F(RecordCounterTest, ABurstOfChangesGivesOnePassASecondAfterTheLast)
{
    counter.SetEnabled(true);
    counter.SetMetadataList(&list);
    ASSERT_TRUE(PassAndWaitFor({QStringLiteral("orders")}));
    // Waiting for orders alone is not enough: a late report of this first pass would be added to
    // reportCount after the reset below.
    ASSERT_TRUE(RunEventsUntil([&] { return AllReported(); }));
    reports.clear();
    reportCount = 0;

    Jorv::SQLite3::TDLSQLiteDatabase &db = *metadata->Database();
    for (int i = 0; i < 10; ++i) {
        // Ten steps of 0.05 seconds put the last change 0.45 seconds after the first, all within
        // the quiet time.
        now += 0.05 * CounterSecond;
        db.Execute(QStringLiteral("insert into orders(\"Ship Date\") values ('x')"));
    }
    // The ten changes share one task, whose time moves on with each of them.
    ASSERT_EQ(counter.Tasks().Count(), 1);
    const double last = counter.Tasks().At(0).FLastModified;
    EXPECT_EQ(last, now);

    // This is 0.9 seconds after the last change but 1.35 after the first, so a delay measured from
    // the first change would already start a pass and fail the checks below.
    now = last + 0.9 * CounterSecond;
    counter.ProcessTasks();
    RunEventsFor(300);
    EXPECT_EQ(reportCount, 0);
    EXPECT_EQ(counter.Tasks().Count(), 1);

    now = last + 1.05 * CounterSecond;
    counter.ProcessTasks();
    // The task is gone as soon as the pass has started, before the workers' counts are in.
    EXPECT_EQ(counter.Tasks().Count(), 0);
    ASSERT_TRUE(RunEventsUntil([&] { return AllReported(); }));
    // The extra wait gives a wrongly started second pass time to show up in reportCount.
    RunEventsFor(300);
    EXPECT_EQ(reports.value(QStringLiteral("shop|orders")), 1260);
    // One report an object: one pass.
    EXPECT_EQ(reportCount, reports.size());
}

struct CounterNoteCase
{
    const char *SQL;
    bool Notes;
};

// Combines the fixture with a statement as parameter, so each case starts with fresh files and a
// fresh counter.
class RecordCounterNotes : public RecordCounterTest,
                           public testing::WithParamInterface<CounterNoteCase>
{};

TEST_P(RecordCounterNotes, OnlyDataStatementsNoteTheirDatabase)
{
    counter.SetEnabled(true);
    counter.SetMetadataList(&list);
    // Setting the list on an enabled counter leaves a note of its own. This pass uses it up, so a
    // task found later can only come from the statement under test.
    now += 2 * CounterSecond;
    counter.ProcessTasks();
    ASSERT_EQ(counter.Tasks().Count(), 0);
    // Only the text is handed over and nothing is executed, so "release sp" needs no savepoint and
    // "drop table orders" does no harm.
    counter.MetadataAfterExecute(metadata->Database(), QString::fromUtf8(GetParam().SQL));
    EXPECT_EQ(counter.Tasks().Count(), GetParam().Notes ? 1 : 0) << GetParam().SQL;
}

// Statements that change rows or end a transaction leave a note; schema changes, begin and select
// do not. The "with" case shows that the first word alone does not decide, since an insert follows
// it.
INSTANTIATE_TEST_SUITE_P(
    Statements, RecordCounterNotes,
    testing::Values(CounterNoteCase{"insert into orders(id) values (9999)", true},
                    CounterNoteCase{"update orders set id = id", true},
                    CounterNoteCase{"delete from orders where id = 1", true},
                    CounterNoteCase{"commit", true}, CounterNoteCase{"end", true},
                    CounterNoteCase{"rollback", true}, CounterNoteCase{"release sp", true},
                    CounterNoteCase{"analyze", true},
                    CounterNoteCase{"with c as (select 1) insert into orders(id) select * from c", true},
                    CounterNoteCase{"create table t(x)", false},
                    CounterNoteCase{"drop table orders", false},
                    CounterNoteCase{"create index i on orders(id)", false},
                    CounterNoteCase{"begin", false},
                    CounterNoteCase{"select * from orders", false}));

TEST_F(RecordCounterTest, DisabledOrClosedDatabasesStartNoPass)
{
    Attach();
    counter.SetMetadataList(&list);
    counter.MetadataChange(metadata);
    EXPECT_EQ(counter.Tasks().Count(), 0) << "a disabled counter notes nothing";

    counter.SetEnabled(true);
    // No change is noted by hand here: enabling the counter with a list already set is enough to
    // get the open database counted.
    ASSERT_TRUE(PassAndWaitFor({QStringLiteral("aux.items")}));
    ASSERT_EQ(counter.FileWorkerNames(), QStringList{otherFile});

    // A note, then the database closes before its pass.
    counter.MetadataChange(metadata);
    ASSERT_EQ(counter.Tasks().Count(), 1);
    // Closing takes the pending note with it, so the following pass has no task that refers to a
    // closed database.
    list.DeleteDatabase(0);
    EXPECT_EQ(counter.Tasks().Count(), 0);
    now += 2 * CounterSecond;
    counter.ProcessTasks();
    EXPECT_TRUE(counter.FileWorkerNames().isEmpty()) << "the attached file's worker ends";

    // Turned off with a note pending: the pass finds nothing to count.
    metadata = OpenInto(list, mainFile, QStringLiteral("shop"));
    reports.clear();
    counter.MetadataChange(metadata);
    counter.SetEnabled(false);
    now += 2 * CounterSecond;
    counter.ProcessTasks();
    RunEventsFor(300);
    EXPECT_EQ(counter.Tasks().Count(), 0);
    EXPECT_TRUE(reports.isEmpty());
}

// --- Time limits ------------------------------------------------------------------------

class RecordCounterForever : public RecordCounterTest
{
protected:
    void SetUp() override
    {
        RecordCounterTest::SetUp();
        Shell(mainFile, QString::fromLatin1(CounterForeverView));
        Shell(otherFile, QString::fromLatin1(CounterForeverView));
        // The shell added the views after the database was opened, so the metadata has to be read
        // again before the counter can find them.
        metadata->Refresh();
    }
};

TEST_F(RecordCounterForever, AViewWithoutEndIsStoppedOnTheMainThread)
{
    Attach();
    counter.SetEnabled(true);
    counter.SetMetadataList(&list);
    // Inside a transaction everything is counted here: the pass must come back.
    metadata->Database()->Execute(QStringLiteral("begin"));
    now += 2 * CounterSecond;
    counter.ProcessTasks();
    EXPECT_EQ(counter.Tasks().Count(), 0);
    // Cutting off one count does not end the pass: the other objects still get their numbers.
    EXPECT_EQ(reports.value(QStringLiteral("shop|orders")), 1250);
    // A stopped count gives no report at all, not the number of rows reached so far.
    EXPECT_FALSE(reports.contains(QStringLiteral("shop|forever")));
    // Views of attached schemas are always counted here.
    metadata->Database()->Execute(QStringLiteral("rollback"));
    reports.clear();
    counter.MetadataChange(metadata);
    ASSERT_TRUE(PassAndWaitFor({QStringLiteral("orders"), QStringLiteral("aux.items")}));
    EXPECT_FALSE(reports.contains(QStringLiteral("shop|aux.forever")));
    // The connection's own progress handler is its own again.
    EXPECT_FALSE(metadata->Database()->OnProgress().IsAssigned());
}

TEST_F(RecordCounterForever, AWorkersCountStopsAtItsLimit)
{
    Jorv::SQLite3::TQueryQueue queue(BundledDriver(), otherFile, {});
    queue.Start();
    QList<Jorv::System::Variant> results;
    struct TSink : QObject
    {
        // A local struct cannot use the local variables of the test, so it is given a pointer to
        // the list.
        QList<Jorv::System::Variant> *Results;
        void Done(QObject *task)
        {
            // The cast holds because both tasks queued with this callback are record count tasks.
            Results->append(static_cast<Stelvane::TRecordCountTask *>(task)->Result());
        }
    } sink;
    sink.Results = &results;
    queue.AddTask(new Stelvane::TRecordCountTask(QStringLiteral("a"), QStringLiteral("forever"), {},
                                                 {&sink, &TSink::Done}, std::chrono::milliseconds(200)),
                  false);
    // This task waits behind the endless one on the same queue. Its answer of 7 shows that the
    // connection still works after a count was stopped.
    queue.AddTask(new Stelvane::TRecordCountTask(QStringLiteral("a"), QStringLiteral("items"), {},
                                                 {&sink, &TSink::Done}, std::chrono::milliseconds(200)),
                  false);
    ASSERT_TRUE(RunEventsUntil([&] { return results.size() == 2; }));
    // Null tells a stopped count from an empty table, which would give 0.
    EXPECT_TRUE(results.at(0).IsNull());
    EXPECT_EQ(results.at(1).AsInt64(), 7);
}

// Without the interrupt, ending the queue would wait for a count that never ends.
TEST_F(RecordCounterForever, EndingAWorkerInterruptsItsCount)
{
    // Held by pointer so that the test itself picks the moment the queue is destroyed.
    auto queue = std::make_unique<Jorv::SQLite3::TQueryQueue>(BundledDriver(), otherFile, QByteArray());
    queue->Start();
    queue->AddTask(new Jorv::SQLite3::TQueryTask(QStringLiteral("select count(*) from forever"), {}),
                   false);
    // The query has no end, so reaching zero does not mean it is finished. The short wait after it
    // lets the count get going before the queue is destroyed.
    ASSERT_TRUE(RunEventsUntil([&] { return queue->ActiveTasks() == 0; }));
    RunEventsFor(100);
    queue.reset();
    // There is no value to check: a failure would show as a reset that does not return.
    SUCCEED();
}

TEST_F(RecordCounterForever, ClosingMidCountEndsTheCountsAtOnce)
{
    Attach();
    counter.SetEnabled(true);
    counter.SetMetadataList(&list);
    now += 2 * CounterSecond;
    counter.ProcessTasks();
    // This report comes from the attached file's own worker and shows that the pass is under way,
    // while the endless view of the main file cannot have finished.
    ASSERT_TRUE(RunEventsUntil([&] { return reports.contains(QStringLiteral("shop|aux.items")); }));
    // forever of main runs on the connection's workers now: closing interrupts them.
    list.DeleteDatabase(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(reports.contains(QStringLiteral("shop|forever")));
}

} // namespace
