// The pager base and the stepping pager on a real file of 1000 rows made by the
// sqlite3 shell; every window is judged against the rows the shell prints.
#include "CursorPagerTestSupport.h"

#include "Data/SQLite3/CursorPager.h"

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace CursorPagerTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Googletest builds this fixture anew for each test, so every test gets its own file and
// connection, and no pager state or progress handler carries over.
class CursorPagerStepping : public ::testing::Test
{
protected:
    CursorPagerStepping()
    {
        file = folder.filePath(u"thousand.db"_s);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and so can't
        // be used in a constructor.
        EXPECT_EQ(Cli(file, u"create table t(id integer primary key, name text);"
                           "insert into t select value, 'row ' || value"
                           " from generate_series(1, 1000);"_s)
                      .ExitCode,
                  0);
        // Read through the shell, not the connection under test. Index i holds the row with id i +
        // 1, so lines[512] is "513|row 513".
        lines = ShellRows(file, u"select * from t"_s);
        db = NewConnection(file);
        db->Open();
    }

    // Members are destroyed in reverse order, so the connection goes before the folder that holds
    // its file.
    QTemporaryDir folder;
    QString file;
    QStringList lines;
    std::unique_ptr<TDLSQLiteDatabase> db;
};

// Only ECursorPager is caught; another exception type fails the test by itself. The fallback text
// makes a missing exception show up as a readable mismatch.
QString CursorPagerErrorOf(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const ECursorPager &e) {
        return e.Message();
    }
    return u"(nothing raised)"_s;
}

} // namespace

TEST_F(CursorPagerStepping, ConsecutiveWindowsShareOneStatementAndOthersRewind)
{
    TSteppingCursorPager pager(db.get(), u"select * from t;"_s, 512);
    EXPECT_EQ(pager.LoadWindow(0), 512);
    EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, 0, 512));
    // A full window doesn't show whether more rows follow, so the end stays unknown (-1).
    EXPECT_EQ(pager.EofRow(), -1);
    // Rows 512 to 999 are left, 1000 - 512 = 488. The load goes on from where the statement
    // stands, so the counts below stay at one rewind and no discarded row.
    EXPECT_EQ(pager.LoadWindow(512), 488);
    EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, 512, 512));
    EXPECT_EQ(pager.Stats().Rewinds, 1);
    EXPECT_EQ(pager.Stats().StatementsPrepared, 1);
    EXPECT_EQ(pager.Stats().RowsDiscarded, 0);
    EXPECT_EQ(pager.Stats().EngineSteps, 1000);
    EXPECT_EQ(pager.EofRow(), 1000);
    EXPECT_EQ(pager.RouteDescription(), u"REWIND+SCAN"_s);

    EXPECT_EQ(pager.LoadWindow(0), 512);
    EXPECT_EQ(pager.Stats().Rewinds, 2);

    EXPECT_EQ(pager.LoadLastWindow(), 512);
    // The last window is a full one that ends at the last row: 1000 - 512 = 488.
    EXPECT_EQ(pager.Rows().Offset(), 488);
    EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, 488, 512));
    EXPECT_EQ(pager.EofRow(), 1000);

    // An offset past the end is no error: the window is empty and the end is still found at row
    // 1000.
    EXPECT_EQ(pager.LoadWindow(2000), 0);
    EXPECT_EQ(pager.EofRow(), 1000);

    // Moves relative to the window: back from 100 lands at 0, on from an unknown
    // offset (after Invalidate) starts at 0.
    pager.LoadWindow(100);
    EXPECT_EQ(pager.LoadPrevWindow(), 512);
    EXPECT_EQ(pager.Rows().Offset(), 0);
    pager.Invalidate(false);
    EXPECT_EQ(pager.Rows().Offset(), -1);
    EXPECT_EQ(pager.EofRow(), -1);
    EXPECT_EQ(pager.StatementHandle(), nullptr);
    EXPECT_EQ(pager.LoadNextWindow(), 512);
    EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, 0, 512));
}

TEST_F(CursorPagerStepping, RowSinkReadsTheRowsFromTheStatement)
{
    TSteppingCursorPager pager(db.get(), u"select id from t"_s, 512);
    TPagerEvents events;
    QStringList seen;
    events.Row = [&](sqlite3_stmt *stmt) {
        seen.append(QString::number(db->SQLite3Driver()->sqlite3_column_int64(stmt, 0)));
    };
    events.WireRows(pager);
    EXPECT_EQ(pager.LoadWindow(900), 100);
    // With a sink wired, the window counts its rows but stores none.
    EXPECT_EQ(pager.Rows().StoredCount(), 0);
    EXPECT_EQ(seen, ShellRows(file, u"select id from t limit 100 offset 900"_s));
    // Rows 0 to 899 are stepped over to reach the offset, and the sink sees none of them.
    EXPECT_EQ(pager.Stats().RowsDiscarded, 900);
}

TEST_F(CursorPagerStepping, CancelEndsTheLoadAndTheNextLoadStartsAfresh)
{
    TSteppingCursorPager pager(db.get(), u"select * from t"_s, 512);
    TPagerEvents events;
    // Captured by reference, so clearing it later lets the same wired handler pass the next load.
    bool stop = true;
    events.Progress = [&](qint64, bool &cancel) { cancel = stop; };
    events.WireProgress(pager);
    pager.LoadWindow(0);
    EXPECT_TRUE(pager.Cancelled());
    // A cancelled load is not the end of the rows, so no end may be recorded.
    EXPECT_EQ(pager.EofRow(), -1);
    EXPECT_LT(pager.Rows().Count(), 512);

    // Where the cut-short window would have ended, the rows must still be the right ones.
    stop = false;
    EXPECT_EQ(pager.LoadWindow(512), 488);
    EXPECT_FALSE(pager.Cancelled());
    EXPECT_EQ(WindowLines(pager.Rows()), LinesAt(lines, 512, 512));
    EXPECT_EQ(pager.EofRow(), 1000);

    // The connection's own handler is asked too, and it is back in place afterwards.
    TPagerEvents connection;
    // The flag's sense is opposite to the pager's: false stops here, while true cancels there.
    connection.Engine = [](bool &goOn) { goOn = false; };
    const TProgressEvent handler(&connection, &TPagerEvents::OnEngine);
    db->SetOnProgress(handler);
    pager.Invalidate(false);
    EXPECT_EQ(pager.LoadLastWindow(), 0);
    EXPECT_TRUE(pager.Cancelled());
    EXPECT_EQ(pager.EofRow(), -1);
    pager.LoadWindow(0);
    EXPECT_TRUE(pager.Cancelled());
    EXPECT_TRUE(db->OnProgress() == handler);
}

TEST_F(CursorPagerStepping, FailuresSayWhatWentWrong)
{
    EXPECT_EQ(CursorPagerErrorOf([] { TSteppingCursorPager(nullptr, u"select 1"_s, 512); }),
              u"A pager needs a database"_s);
    TSteppingCursorPager pager(db.get(), u"select * from nope"_s, 512);
    // The offset is checked before the SQL is prepared, or the missing table would be reported
    // instead.
    EXPECT_EQ(CursorPagerErrorOf([&] { pager.LoadWindow(-1); }), u"Negative offset"_s);
    EXPECT_EQ(CursorPagerErrorOf([&] { pager.LoadWindow(0); }),
              u"Could not prepare: no such table: nope\r\nselect * from nope"_s);
    // The failed load leaves no progress handler behind on the connection.
    EXPECT_FALSE(db->OnProgress().IsAssigned());

    // The smallest 64-bit integer has no positive counterpart, so abs() prepares well and fails
    // only when stepped.
    TSteppingCursorPager overflow(db.get(), u"select abs(-9223372036854775807 - 1)"_s, 512);
    EXPECT_EQ(CursorPagerErrorOf([&] { overflow.LoadWindow(0); }), u"Step failed: integer overflow"_s);

    auto closed = NewConnection(file);
    TSteppingCursorPager unconnected(closed.get(), u"select 1"_s, 512);
    EXPECT_EQ(CursorPagerErrorOf([&] { unconnected.Open(); }), u"The database is not connected"_s);
}

TEST(CursorPagerTexts, TrimBracketAndSignature)
{
    EXPECT_EQ(TrimSQLText(u"  select 1 ; ;\n"_s), u"select 1"_s);
    // This semicolon lies inside the literal; only trailing ones are cut.
    EXPECT_EQ(TrimSQLText(u"select ';'"_s), u"select ';'"_s);
    EXPECT_EQ(BracketQuote(u"a]b"_s), u"[a]]b]"_s);
    EXPECT_EQ(RouteText(prKeysetRowNear), u"keyset-row (approx)"_s);

    TCursorWindow window;
    EXPECT_EQ(window.Signature(), u"0"_s);
    window.Add({u"1"_s, u"a"_s});
    window.Add({u"2"_s, u"b"_s});
    // The row count, then the first and the last row, each field led by "|".
    EXPECT_EQ(window.Signature(), u"2|1|a .. |2|b"_s);
    window.Reverse();
    EXPECT_EQ(window.GetRow(0).first(), u"2"_s);
    // Two rows make 0 and 1 the valid indexes.
    EXPECT_THROW(window.GetRow(2), Jorv::System::EListError);
}
