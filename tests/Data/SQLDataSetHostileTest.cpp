// The SQL dataset on results a user may be handed: endless ones, huge values. The
// files are made by the sqlite3 shell, which is also the judge of every value.
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the operation progress panel, whose Stop a timer presses: the work
// reports to it as it goes, and from the press on each report cancels the work.
class THostileStopPanel : public QObject
{
public:
    bool Stopped = false;
    int Reports = 0;

    void OnProgress(QObject *, qint64, bool &Cancel)
    {
        ++Reports;
        if (!Stopped && FPressAt >= 0 && FClock.elapsed() >= FPressAt)
            Stopped = true;
        if (Stopped)
            Cancel = true;
    }
    void PressStopAfter(int Ms)
    {
        FPressAt = Ms;
        FClock.start();
    }

private:
    QElapsedTimer FClock;
    qint64 FPressAt = -1;
};

class SQLDataSetHostile : public ::testing::Test
{
protected:
    void OpenOn(const QString &FileName, const QString &SQL)
    {
        db = NewConnection(FileName);
        db->Open();
        ds = std::make_unique<TDLSQLDataSet>();
        ds->SetDatabase(db.get());
        ds->SetSQLStr(SQL);
        ds->Open();
    }

    QString Made(const QString &Name, const QString &SQL)
    {
        const QString path = folder.filePath(Name);
        const auto run = Cli(path, SQL);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return path;
    }

    // The view's x has no declared type: a memo field, read here as its number.
    int X() const { return ds->FieldByName(u"x"_s)->AsString().toInt(); }

    QTemporaryDir folder;
    std::unique_ptr<TDLSQLiteDatabase> db;
    std::unique_ptr<TDLSQLDataSet> ds;

    void TearDown() override { ds.reset(); }
};

} // namespace

// The count Last makes first never ends on its own here: the Stop ends it, the dataset
// stays on rows it has, with the count unknown, and moves on as asked.
TEST_F(SQLDataSetHostile, LastOnAnEndlessViewStopsAtTheStopAndTheDatasetMovesOn)
{
    const QString file = Made(u"endless.db"_s,
                              u"create view v as with recursive c(x) as (select 1 union all "
                              "select x + 1 from c) select x from c;"_s);
    OpenOn(file, u"select * from v"_s);
    quint64 ticks = 1000000;
    ds->SetTickClock([&ticks] { return ticks; });
    THostileStopPanel panel;
    ds->SetOnLoadProgress(TDataSetLoadProgressEvent(&panel, &THostileStopPanel::OnProgress));
    panel.PressStopAfter(200);
    QElapsedTimer clock;
    clock.start();
    ds->Last();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(panel.Stopped);
    EXPECT_FALSE(ds->ValidRecordCount());
    const int stoppedAt = ds->RecNo();
    EXPECT_GT(stoppedAt, 0);
    EXPECT_EQ(X(), stoppedAt);

    ds->SetOnLoadProgress(TDataSetLoadProgressEvent());
    ds->Prior();
    // Past the moment a stop holds further loads off.
    ticks += 60000;
    EXPECT_EQ(X(), stoppedAt - 1);
    ds->First();
    EXPECT_EQ(X(), 1);
    ds->MoveBy(1000);
    EXPECT_EQ(X(), 1001);
}

namespace {

// From /proc/self/status, in MiB: the peak resident memory since the last reset.
double HostilePeakMiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Sets the peak back to what is resident now, so that earlier tests do not count.
void HostileResetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

// A view of 2,000 values of about 10 MB: they stay out of the windows, the peak memory
// stays far below one window's worth of them, and one reads whole when it is asked for,
// as long as the shell says it is.
TEST_F(SQLDataSetHostile, HugeValuesOfAResultWithoutKeysStayOutOfTheWindow)
{
    const QString file = Made(u"huge.db"_s,
                              u"create view v as with recursive c(x) as (select 1 union all "
                              "select x + 1 from c where x < 2000) select x, zeroblob(10000000 + x) "
                              "as b from c;"_s);
    const auto shell = Cli(file, u"select length(b) from v limit 1 offset 99;"_s);
    ASSERT_EQ(shell.ExitCode, 0);
    HostileResetPeak();
    const double before = HostilePeakMiB();
    OpenOn(file, u"select * from v"_s);
    TField *b = ds->FieldByName(u"b"_s);
    ASSERT_NE(b, nullptr);
    ds->Last();
    EXPECT_EQ(ds->RecNo(), 2000);
    EXPECT_EQ(X(), 2000);
    ds->First();
    ds->MoveBy(99);
    EXPECT_EQ(X(), 100);
    EXPECT_FALSE(ds->HasFullData(b)) << "kept whole in the window";
    ASSERT_TRUE(ds->RequestFullData(b));
    EXPECT_EQ(QString::number(b->AsBytes().size()), shell.Output.trimmed());
    const double peak = HostilePeakMiB();
    ds.reset();
    ASSERT_GT(before, 0);
#ifdef STELVANE_SANITIZED
    // The sanitizer's shadow memory and quarantine start the process far above the
    // bound: what the result may add is the same.
    EXPECT_LT(peak - before, 300) << "from " << before << " MiB";
#else
    EXPECT_LT(peak, 300) << "from " << before << " MiB";
#endif
}
