// The SQL dataset on real files made by the sqlite3 shell: a million-row table (made
// once per build tree) and small tables made per test. The judge of every row, sum
// and LIKE answer is the shell.
#include "DatabaseTestSupport.h"
#include "SQLiteOracle.h"
#include "SharedFixture.h"

#include "Data/ExprSQL.h"
#include "Data/SQLite3/CursorPager.h"
#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/KeysetPager.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <QObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

// t(id integer primary key, a text): ids 1 to 1,000,000, a is "v" and the id in hex.
QString SQLDataSetMillionFile()
{
    // The lambda reports success only when the shell exits with 0, and the tests that use the file
    // assert that the returned path is not empty. As an example of the rows, id 255 gets the text
    // "vff", so the texts differ in length and a sum of lengths says something about which rows
    // were read.
    return SharedFixture(u"sqldataset-million-v1.db"_s, [](const QString &Path) {
        return Cli(Path, u"create table t(id integer primary key, a text);"
                         "with recursive c(x) as (select 1 union all select x + 1 from c"
                         " where x < 1000000) insert into t select x, printf('v%x', x) from c;"_s)
                   .ExitCode
               == 0;
    });
}

// The shell's output for SQL, without the last line break.
QString SQLDataSetShell(const QString &FileName, const QString &SQL)
{
    const DriverTestSupport::TShellRun run = Cli(FileName, SQL);
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. A
    // failed run is recorded and the caller goes on with whatever output there was.
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // trimmed() takes white space from both ends, so a value compared through this helper must not
    // begin or end with blanks.
    return run.Output.trimmed();
}

// Record objects alive at once, counted through the record class the dataset makes.
struct SQLDataSetRecordCount
{
    // Both counters are shared by the whole process. A test that reads them sets them to 0 before
    // it opens its dataset.
    static inline int Live = 0;
    static inline int Peak = 0;
};

// Constructor and destructor keep the live count, so a record counts from the moment it is made
// until it is destroyed, whoever owns it in between.
class SQLDataSetCountedRec : public TDLSQLiteRecData
{
public:
    SQLDataSetCountedRec(Jorv::Data::TDLDataSetData *Store, Jorv::Data::TBookmarkDataClass Bookmark)
        : TDLSQLiteRecData(Store, Bookmark)
    {
        // Live is raised first and the raised value is compared, so the record being made is
        // already part of the peak.
        SQLDataSetRecordCount::Peak = std::max(SQLDataSetRecordCount::Peak, ++SQLDataSetRecordCount::Live);
    }
    ~SQLDataSetCountedRec() override { --SQLDataSetRecordCount::Live; }
};

// Makes the LIKE hook of the dataset callable from a test and, on request, swaps in the counted
// record class. CountRecords is set before Open, so that the records of the first window are
// counted too.
class SQLDataSetProbe : public TDLSQLDataSet
{
public:
    bool CountRecords = false;
    using TDLSQLDataSet::DoCustomLike;

protected:
    Jorv::Data::TDLRecDataClass GetRecDataClass() override
    {
        return CountRecords ? Jorv::Data::NewRecData<SQLDataSetCountedRec>
                            : TDLSQLDataSet::GetRecDataClass();
    }
};

// Binds the dataset's load events to plain functions.
class SQLDataSetEvents : public QObject
{
public:
    // May be left empty: the calls are then only recorded and nothing is cancelled.
    std::function<void(qint64 RowsRead, bool &Cancel)> Progress;
    QList<qint64> Calls;

    // The call is recorded before the function runs, so a call that cancels the load is in Calls
    // as well.
    void OnProgress(QObject *, qint64 RowsRead, bool &Cancel)
    {
        Calls.append(RowsRead);
        if (Progress)
            Progress(RowsRead, Cancel);
    }
    void Wire(TDLSQLDataSet &DataSet)
    {
        DataSet.SetOnLoadProgress(TDataSetLoadProgressEvent(this, &SQLDataSetEvents::OnProgress));
    }
};

class SQLDataSetTest : public ::testing::Test
{
protected:
    // Paging mode and preprocessing are set before Open, which builds the result and loads the
    // first window. With Preprocess off, the select gets no hidden key column and the key is the
    // table's own primary key.
    void OpenOn(const QString &FileName, const QString &SQL, bool Keyset = false,
                bool Preprocess = true)
    {
        // When a test calls this in a loop, the assignment destroys the previous connection while
        // the previous dataset still exists. That works because a dataset closes itself when its
        // connection goes, which TheConnectionGoingOrChangingClosesTheDataset checks.
        db = NewConnection(FileName);
        db->Open();
        ds = std::make_unique<SQLDataSetProbe>();
        ds->SetDatabase(db.get());
        ds->SetKeysetPaging(Keyset);
        ds->SetAllowPreprocess(Preprocess);
        ds->SetSQLStr(SQL);
        ds->Open();
    }

    // A table of Count rows in a file of its own: t(id integer primary key, a text).
    QString SmallFile(int Count)
    {
        // The row count is part of the name, so a second call with the same count within one test
        // returns the same file, with the changes made to it so far. Each test has a folder of its
        // own, so nothing carries over between tests.
        const QString path = folder.filePath(u"small-%1.db"_s.arg(Count));
        if (!QFile::exists(path)) {
            EXPECT_EQ(Cli(path, u"create table t(id integer primary key, a text);"
                                "with recursive c(x) as (select 1 union all select x + 1 from c"
                                " where x < %1) insert into t select x, 'row ' || x from c;"_s
                                    .arg(Count))
                          .ExitCode,
                      0);
        }
        return path;
    }

    // Joins the two fields with "|", as the shell does in its default output, so the result
    // compares directly with the shell's "select * from t".
    QString CurrentRow() const
    {
        return ds->FieldByName(u"id"_s)->AsString() + u'|' + ds->FieldByName(u"a"_s)->AsString();
    }

    // Declared first and so destroyed last: the folder is removed after the dataset and the
    // connection are gone.
    QTemporaryDir folder;
    // The dataset goes before its connection.
    std::unique_ptr<TDLSQLiteDatabase> db;
    std::unique_ptr<SQLDataSetProbe> ds;

    void TearDown() override { ds.reset(); }
};

} // namespace

// Three things are checked in one walk: the values against the shell's sums, the estimated row
// count at each step, and the number of records held in memory.
TEST_F(SQLDataSetTest, NextWalkOfAMillionRowsSumsAsTheShellAndHoldsAtMostTwoWindows)
{
    const QString file = SQLDataSetMillionFile();
    ASSERT_FALSE(file.isEmpty());
    const QString expected = SQLDataSetShell(file, u"select sum(id), sum(length(a)) from t"_s);

    SQLDataSetRecordCount::Live = 0;
    SQLDataSetRecordCount::Peak = 0;
    db = NewConnection(file);
    db->Open();
    ds = std::make_unique<SQLDataSetProbe>();
    ds->CountRecords = true;
    ds->SetDatabase(db.get());
    ds->SetSQLStr(u"select * from t"_s);
    ds->Open();
    // The field objects are looked up once and used for the whole walk. They give the value of the
    // current row, also after the window has moved on.
    TField *id = ds->FieldByName(u"id"_s);
    TField *a = ds->FieldByName(u"a"_s);
    // 64 bits are needed here: the ids 1 to 1,000,000 add up to 500,000,500,000.
    qint64 sumId = 0;
    qint64 sumLength = 0;
    qint64 rows = 0;
    int countWrong = 0;
    while (!ds->Eof()) {
        sumId += id->AsLargeInt();
        sumLength += a->AsString().size();
        // Until the end has been seen, the count must be twice the rows read so far. Misses are
        // counted instead of checked with EXPECT, so a wrong rule gives one failure and not up to
        // a million.
        if (!ds->ValidRecordCount() && ds->UnfilteredCount() != 2 * ds->LastRecNo())
            ++countWrong;
        ++rows;
        ds->Next();
    }
    EXPECT_EQ(u"%1|%2"_s.arg(sumId).arg(sumLength), expected);
    EXPECT_EQ(rows, 1000000);
    EXPECT_EQ(countWrong, 0);
    EXPECT_TRUE(ds->ValidRecordCount());
    EXPECT_EQ(ds->UnfilteredCount(), 1000000);
    // A dataset that kept its rows would bring the peak to 1,000,000. The bound depends on the
    // window size alone, not on the size of the table.
    EXPECT_LE(SQLDataSetRecordCount::Peak, 2 * SQLDataSetWindowSize);
    EXPECT_EQ(ds->ScrollStrategy(), ssSequential);
}

TEST_F(SQLDataSetTest, KeysetPagingJumpsToARowWithoutSteppingToIt)
{
    const QString file = SQLDataSetMillionFile();
    ASSERT_FALSE(file.isEmpty());
    OpenOn(file, u"select * from t"_s, true);
    EXPECT_EQ(ds->ScrollStrategy(), ssKeyset);
    // Record numbers start at 1 and the shell's offset at 0, so record 900000 is the row at offset
    // 899999.
    ds->SetRecNoValue(900000);
    EXPECT_EQ(CurrentRow(), SQLDataSetShell(file, u"select * from t limit 1 offset 899999"_s));
    EXPECT_EQ(ds->RecNo(), 900000);
    // Stepping from the start would pass over nearly 900,000 rows. The low bound shows that the
    // pager went to the row through its key.
    EXPECT_LT(ds->Pager()->Stats().RowsDiscarded, 5000);
}

TEST_F(SQLDataSetTest, OrderByTheKeyColumnSeeksOnTheKeyAndOtherOrdersAreAppended)
{
    const QString file = SmallFile(3000);
    struct Case
    {
        QString Clause;
        bool OnKey;
    };
    // A clause counts as being on the key only when the key column is its single term. "order by
    // id desc, a" does not, although id is unique and the second term could not change the order.
    const Case cases[] = {
        {u"order by id desc"_s, true},
        {u"ORDER BY \"id\" asc"_s, true},
        {u"order by id desc, a"_s, false},
        {u"order by a desc"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Clause.toStdString());
        // Without hidden key columns the key is the table's primary key.
        OpenOn(file, u"select * from t"_s, true, false);
        ASSERT_EQ(Jorv::Data::DequoteIdentifier(ds->KeyFieldNames()), u"id"_s);
        // The new order starts again at the first row, wherever the cursor stood.
        ds->MoveBy(1500);
        ds->SetOrderClause(c.Clause);
        // Read after the new order is set, so that the checks look at the pager that serves that
        // order. It must be a keyset pager for both kinds of clause.
        const auto *pager = dynamic_cast<TKeysetCursorPager *>(ds->Pager());
        ASSERT_NE(pager, nullptr);
        // For an order on the key the statement carries no "order by", since the pager seeks on
        // the key column. Any other clause must appear in the statement's text.
        EXPECT_EQ(pager->Statement().contains(u"order by"_s, Qt::CaseInsensitive), !c.OnKey);
        if (c.OnKey) {
            EXPECT_EQ(pager->KeyColumn(), u"id"_s);
        }
        EXPECT_EQ(CurrentRow(), SQLDataSetShell(file, u"select * from t %1 limit 1"_s.arg(c.Clause)));
        // From the first row this leads to the 2000th, which lies several windows on, so the order
        // has to hold across windows too. For "order by id desc" the walk goes from id 3000 to id
        // 1001.
        ds->MoveBy(1999);
        EXPECT_EQ(CurrentRow(),
                  SQLDataSetShell(file, u"select * from t %1 limit 1 offset 1999"_s.arg(c.Clause)));
    }
}

TEST_F(SQLDataSetTest, AnOrderClauseThatDoesNotPrepareChangesNothingUntilTheNextOpen)
{
    const QString file = SmallFile(600);
    for (const bool keyset : {false, true}) {
        SCOPED_TRACE(keyset ? "keyset" : "stepping");
        OpenOn(file, u"select * from t"_s, keyset);
        // The pager's address and its window count are both kept: the same address shows that it
        // was not replaced, the same count that it loaded nothing more.
        const TCursorPager *pager = ds->Pager();
        const qint64 windows = pager->Stats().Windows;
        ds->SetOrderClause(u"order by no_such_column"_s);
        EXPECT_EQ(ds->Pager(), pager);
        EXPECT_EQ(pager->Stats().Windows, windows);
        EXPECT_EQ(CurrentRow(), u"1|row 1"_s);
        // The clause is remembered although it could not be used. The next open then succeeds and
        // leaves the clause empty.
        EXPECT_EQ(ds->OrderClause(), u"order by no_such_column"_s);
        ds->Close();
        ds->Open();
        EXPECT_TRUE(ds->OrderClause().isEmpty());
    }
}

TEST_F(SQLDataSetTest, TheCountIsTwiceTheRowsReadUntilTheEndIsSeen)
{
    const QString file = SmallFile(600);
    OpenOn(file, u"select * from t"_s);
    EXPECT_FALSE(ds->ValidRecordCount());
    // The first window holds 512 of the 600 rows, so the estimate is 1024. Reading the remaining
    // 88 rows reaches the end, and the count becomes the exact 600.
    EXPECT_EQ(ds->LastRecNo(), 512);
    EXPECT_EQ(ds->UnfilteredCount(), 1024);
    int rows = 0;
    while (!ds->Eof()) {
        ++rows;
        ds->Next();
    }
    EXPECT_EQ(u"%1"_s.arg(rows), SQLDataSetShell(file, u"select count(*) from t"_s));
    EXPECT_TRUE(ds->ValidRecordCount());
    EXPECT_EQ(ds->UnfilteredCount(), 600);
}

TEST_F(SQLDataSetTest, AJumpOfMoreThanFourWindowsPreparesRandomAccessFirst)
{
    const QString file = SmallFile(5000);
    struct Case
    {
        int Offset;
        bool RandomAccess;
    };
    // After the open 512 rows have been read. Four more windows end at 512 + 4 * 512 = 2560, so
    // offset 2560 is still reached by reading on, while 2561 is the first that prepares random
    // access.
    for (const Case c : {Case{2560, false}, Case{2561, true}}) {
        SCOPED_TRACE(c.Offset);
        OpenOn(file, u"select * from t"_s, true);
        ASSERT_EQ(ds->ScrollStrategy(), ssKeyset);
        EXPECT_FALSE(ds->CanSeekToRow());
        ds->LoadRecords(c.Offset, SQLDataSetWindowSize);
        EXPECT_EQ(ds->CanSeekToRow(), c.RandomAccess);
        // Preparing random access also settles the row count, so the two become true together.
        EXPECT_EQ(ds->ValidRecordCount(), c.RandomAccess);
        // With 5000 rows, more than 2400 follow either offset, so the window must come back full.
        EXPECT_EQ(ds->Pager()->Rows().Count(), SQLDataSetWindowSize);
    }
}

TEST_F(SQLDataSetTest, AStopFromTheProgressEventAbortsAndHoldsOffTheNextWindowForHalfASecond)
{
    const QString file = SQLDataSetMillionFile();
    ASSERT_FALSE(file.isEmpty());
    struct Case
    {
        QString SQL;
        bool RowsBeforeStop; // the stop comes after rows were read, or before the first
    };
    // The plain select hands out rows as it reads, so its first report has a count above 0. max(a)
    // has no index to use and must read the whole table before its single row, so its first report
    // comes with 0 rows.
    const Case cases[] = {
        {u"select * from t"_s, true},
        {u"select max(a) from t"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.SQL.toStdString());
        // The dataset reads its time from this variable, which makes the half second exact and
        // needs no waiting.
        quint64 now = 1000;
        SQLDataSetEvents events;
        events.Progress = [](qint64, bool &Cancel) { Cancel = true; };
        db = NewConnection(file);
        db->Open();
        ds = std::make_unique<SQLDataSetProbe>();
        // The clock and the progress event are set before Open, because Open itself loads the
        // first window and is the load that gets stopped. OpenOn leaves no room for that, so the
        // steps are written out here.
        ds->SetTickClock([&now] { return now; });
        events.Wire(*ds);
        ds->SetDatabase(db.get());
        ds->SetSQLStr(c.SQL);
        ds->Open();
        EXPECT_TRUE(ds->LoadCancelled());
        EXPECT_TRUE(ds->Aborted());
        ASSERT_FALSE(events.Calls.isEmpty());
        EXPECT_EQ(events.Calls.first() > 0, c.RowsBeforeStop);

        // From here on no report cancels, so what holds back the next load is the pause after the
        // stop.
        events.Progress = nullptr;
        const qint64 windows = ds->Pager()->Stats().Windows;
        // The stop came at tick 1000. At 1499 the request loads no window and the cancelled state
        // stays; at 1500 the same request loads one and clears both flags.
        now += 499;
        ds->LoadRecords(0, SQLDataSetWindowSize);
        EXPECT_EQ(ds->Pager()->Stats().Windows, windows);
        EXPECT_TRUE(ds->LoadCancelled());
        now += 1;
        ds->LoadRecords(0, SQLDataSetWindowSize);
        EXPECT_EQ(ds->Pager()->Stats().Windows, windows + 1);
        EXPECT_FALSE(ds->LoadCancelled());
        EXPECT_FALSE(ds->Aborted());
    }
}

TEST_F(SQLDataSetTest, ReleasingTheCursorFinalizesItsStatementAndTheNextWindowPreparesAgain)
{
    const QString file = SmallFile(3000);
    for (const bool keyset : {false, true}) {
        SCOPED_TRACE(keyset ? "keyset" : "stepping");
        OpenOn(file, u"select * from t"_s, keyset);
        // A cursor statement must be open at this point, or the count taken next could not fall by
        // one.
        ASSERT_NE(ds->CursorStatement(), nullptr);
        const int open = db->OpenStatementCount();
        ds->ReleaseCursor();
        EXPECT_EQ(ds->CursorStatement(), nullptr);
        EXPECT_EQ(db->OpenStatementCount(), open - 1);
        // Row 701 lies beyond the first window of 512 rows, so the move cannot be served from
        // memory and needs a newly prepared statement.
        ds->MoveBy(700);
        EXPECT_EQ(CurrentRow(), u"701|row 701"_s);
    }
}

TEST_F(SQLDataSetTest, AFailingWindowLoadClosesTheDatasetAndRaises)
{
    const QString file = SmallFile(3000);
    // json() of a text that is no JSON fails when row 700 is stepped, in the second window.
    OpenOn(file, u"select id, case when id = 700 then json(a) else a end as a from t"_s);
    // The open succeeds because it steps only the first 512 rows and does not get to the failing
    // one.
    EXPECT_EQ(CurrentRow(), u"1|row 1"_s);
    // The target, row 801, is a good row itself, but loading its window steps over row 700. The
    // error must reach the caller and leave no half-loaded result: the dataset is closed and its
    // pager gone.
    EXPECT_THROW(ds->MoveBy(800), Exception);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->Pager(), nullptr);
}

TEST_F(SQLDataSetTest, TheConnectionGoingOrChangingClosesTheDataset)
{
    const QString file = SmallFile(600);
    OpenOn(file, u"select * from t"_s);
    ds->Edit();
    ASSERT_EQ(ds->State(), dsEdit) << "the result is not editable in this build";
    // This edit is left unposted on purpose. Changing the connection must drop it, which the shell
    // confirms below by still reading "row 1".
    ds->FieldByName(u"a"_s)->SetAsString(u"changed"_s);
    auto other = NewConnection(file);
    ds->SetDatabase(other.get());
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->Database(), other.get());
    EXPECT_EQ(SQLDataSetShell(file, u"select a from t where id = 1"_s), u"row 1"_s);

    ds->Open();
    ASSERT_TRUE(ds->Active());
    // The connection is destroyed under an open dataset. The dataset must close and forget the
    // pointer, or its next use would reach a dead object.
    other.reset();
    EXPECT_EQ(ds->Database(), nullptr);
    EXPECT_FALSE(ds->Active());
    // Written out instead of EXPECT_THROW because the message is compared too. ADD_FAILURE does
    // not throw, so the handler cannot swallow it.
    try {
        ds->Open();
        ADD_FAILURE() << "opened without a connection";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Database not assigned."_s);
    }
}

TEST_F(SQLDataSetTest, LikeOfTheFilterIsSQLiteOwnAndSurvivesAReconnect)
{
    OpenOn(SmallFile(600), u"select * from t"_s);
    struct Case
    {
        Variant Source;
        Variant Pattern;
        QString Literals; // the same in SQL
    };
    // The library the connection runs on is the judge: its LIKE may know more of
    // Unicode than the shell's.
    SQLiteOracle oracle(SQLiteOracle::Source::Bundled);
    // The cases cover a difference in letter case, the same beyond ASCII, the one-character
    // wildcard, a pattern that fits only the start of the text and so must not match, and a null
    // source.
    const Case cases[] = {
        {Variant(u"abc"_s), Variant(u"A%"_s), u"'abc', 'A%'"_s},
        {Variant(u"Ärger"_s), Variant(u"ä%"_s), u"'Ärger', 'ä%'"_s},
        {Variant(u"a_c"_s), Variant(u"a_c"_s), u"'a_c', 'a_c'"_s},
        {Variant(u"ab"_s), Variant(u"a"_s), u"'ab', 'a'"_s},
        {Variant::Null(), Variant(u"%"_s), u"null, '%'"_s},
    };
    // With the case-insensitive option it is LIKE itself; without it, GLOB of the
    // pattern turned into one, which keeps letter case.
    for (const bool reconnect : {false, true}) {
        // The test does not open the dataset again, so DoCustomLike has to work with nothing but
        // the reopened connection.
        if (reconnect) {
            db->Close();
            db->Open();
        }
        for (const bool ignoreCase : {true, false}) {
            ds->SetFilterOptions(ignoreCase ? TFilterOptions(foCaseInsensitive) : TFilterOptions());
            for (const Case &c : cases) {
                SCOPED_TRACE(c.Literals.toStdString() + (ignoreCase ? " ignoring case" : ""));
                // Starts as true, so a case that should not match fails if the call leaves the
                // result untouched.
                bool result = true;
                ds->DoCustomLike(c.Source, c.Pattern, result);
                const QString source = c.Literals.section(u", "_s, 0, 0);
                // A null operand makes LIKE and GLOB yield null, which coalesce turns into 0, the
                // "no match" the dataset reports. For 'abc' and 'A%' LIKE gives 1, while GLOB with
                // 'A*' gives 0. Both values go in through one arg() call, so a "%" inside a
                // pattern is not taken for a place marker.
                const QString sql =
                    ignoreCase ? u"select coalesce(%1 like %2, 0)"_s.arg(source,
                                                                        c.Literals.section(u", "_s, 1))
                               : u"select coalesce(%1 glob '%2', 0)"_s.arg(
                                     source, Jorv::Data::LikePatternToGlob(c.Pattern.AsString()));
                const auto answer = oracle.Query(sql);
                ASSERT_TRUE(answer.has_value());
                EXPECT_EQ(result, answer->Integer == 1);
            }
        }
    }
}

TEST(SQLDataSetText, OrderClausesOnTheKeyColumn)
{
    struct Case
    {
        QString Clause;
        bool OnKey;
        bool Descending;
    };
    // The key name is compared as a whole and without regard to case: "ID" in quotes is the key
    // id, while idx, which only begins with it, is not. Blanks around the clause do not matter.
    const Case cases[] = {
        {u"order by id"_s, true, false},
        {u"  ORDER BY id DESC "_s, true, true},
        {u"order by [id] asc"_s, true, false},
        {u"order by \"ID\" desc"_s, true, true},
        {u"order by id, a"_s, false, false},
        {u"order by idx"_s, false, false},
        {u"group by id"_s, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Clause.toStdString());
        // Starts as the opposite of what is expected, so the direction check fails if the function
        // does not set it. The direction is checked only for clauses on the key.
        bool descending = !c.Descending;
        EXPECT_EQ(IsOrderByKeyColumn(c.Clause, u"id"_s, descending), c.OnKey);
        if (c.OnKey) {
            EXPECT_EQ(descending, c.Descending);
        }
    }
}

TEST_F(SQLDataSetTest, LastReachesTheShellsLastRowAndARefreshKeepsThePlace)
{
    const QString file = SmallFile(3000);
    for (const bool keyset : {false, true}) {
        SCOPED_TRACE(keyset ? "keyset" : "stepping");
        OpenOn(file, u"select * from t"_s, keyset);
        // Going to the last row also settles the count, so it is exact afterwards without a walk
        // through the rows.
        ds->Last();
        EXPECT_EQ(CurrentRow(), SQLDataSetShell(file, u"select * from t order by id desc limit 1"_s));
        EXPECT_TRUE(ds->ValidRecordCount());
        EXPECT_EQ(ds->RecordCount(), 3000);

        ds->First();
        // From row 1 this leads to id 1235, the row the shell changes next. The refresh must both
        // read the new text and come back to this row from a window well past the first.
        ds->MoveBy(1234);
        // A statement that stands in the middle of its rows keeps the file from writers.
        ds->ReleaseCursor();
        ASSERT_EQ(Cli(file, u"update t set a = 'outside' where id = 1235"_s).ExitCode, 0);
        ds->Refresh();
        EXPECT_TRUE(ds->Active());
        EXPECT_EQ(CurrentRow(), u"1235|outside"_s);
    }
}

// A key of several fields whose names need quotes: the dataset names its key quoted, and
// Locate, the search after a post and the one after a refresh read those names as the
// fields they quote.
TEST_F(SQLDataSetTest, AKeyOfQuotedNamesFindsItsRowAfterAPostAndARefresh)
{
    const QString file = folder.filePath(u"quoted-key.db"_s);
    // Without a rowid the table can only be identified by its two-column primary key. Row 2500 has
    // the key ("k1", 2500), since 2500 % 3 is 1.
    ASSERT_EQ(Cli(file, u"create table t(\"my key\" text, \"order\" integer, a text,"
                        " primary key(\"my key\", \"order\")) without rowid;"
                        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 3000)"
                        " insert into t select 'k' || (x % 3), x, 'row ' || x from c;"_s)
                  .ExitCode,
              0);
    OpenOn(file, u"select * from t"_s);
    ASSERT_TRUE(ds->CanModify());
    const QString keys = ds->KeyFieldNames();
    // One semicolon means two names. The text goes to Locate exactly as the dataset gives it,
    // quotes included.
    ASSERT_EQ(keys.count(u';'), 1) << keys.toStdString();
    // The fields themselves are looked up by their bare names; only the list of key names is
    // quoted.
    const auto row = [this] {
        return ds->FieldByName(u"my key"_s)->AsString() + u'|' + ds->FieldByName(u"order"_s)->AsString() + u'|'
               + ds->FieldByName(u"a"_s)->AsString();
    };
    EXPECT_TRUE(ds->Locate(keys, Variant::ArrayOf({Variant(u"k1"_s), Variant(2500)}), {}));
    EXPECT_EQ(row(), u"k1|2500|row 2500"_s);
    // The post writes the row and the dataset stays on it.
    ds->Edit();
    ds->FieldByName(u"a"_s)->SetAsString(u"edited"_s);
    ds->Post();
    EXPECT_EQ(row(), u"k1|2500|edited"_s);
    // An outside change and a refresh: the dataset comes back to the same row.
    ds->ReleaseCursor();
    ASSERT_EQ(Cli(file, u"update t set a = 'outside' where \"order\" = 2500"_s).ExitCode, 0);
    ds->Refresh();
    EXPECT_EQ(row(), u"k1|2500|outside"_s);
    EXPECT_EQ(Cli(file, u"select a from t where \"order\" = 2500"_s).Output.trimmed(), u"outside"_s);
}

// A key of several fields, named in either order and beyond the first window, in both
// paging modes; a value of the other row leaves the dataset where it stood.
TEST_F(SQLDataSetTest, LocateOnSeveralFieldsFindsTheRowThatMatchesThemAll)
{
    const QString file = SmallFile(3000);
    for (const bool keyset : {false, true}) {
        SCOPED_TRACE(keyset ? "keyset" : "stepping");
        OpenOn(file, u"select * from t"_s, keyset);
        EXPECT_TRUE(ds->Locate(u"id;a"_s, Variant::ArrayOf({Variant(2500), Variant(u"row 2500"_s)}), {}));
        EXPECT_EQ(CurrentRow(), u"2500|row 2500"_s);
        // The values follow the order in which the fields are named, and a blank after the
        // semicolon is allowed.
        EXPECT_TRUE(ds->Locate(u"a; id"_s, Variant::ArrayOf({Variant(u"row 17"_s), Variant(17)}), {}));
        EXPECT_EQ(CurrentRow(), u"17|row 17"_s);
        // Id 18 and the text "row 19" both occur, but in different rows. A search that compared
        // only one of the fields would find a row and move the cursor off row 17.
        EXPECT_FALSE(ds->Locate(u"id;a"_s, Variant::ArrayOf({Variant(18), Variant(u"row 19"_s)}), {}));
        EXPECT_EQ(CurrentRow(), u"17|row 17"_s);
        // Putting the cursor back after a reopen compares every key field too.
        ds->RestoreCursor(u"id;a"_s, {Variant(40), Variant(u"row 41"_s)}, -1, false);
        EXPECT_EQ(CurrentRow(), u"17|row 17"_s);
        // Now both values belong to one row, so the cursor moves. With "row 41" beside id 40 it
        // had to stay on row 17.
        ds->RestoreCursor(u"id;a"_s, {Variant(40), Variant(u"row 40"_s)}, -1, false);
        EXPECT_EQ(CurrentRow(), u"40|row 40"_s);
    }
}
