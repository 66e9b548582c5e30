#pragma once

// What the pagers' tests share: a receiver for the pagers' events, the rows the sqlite3
// shell prints for a query (the judge of every window), and a table of a million rows
// with every third one deleted, made once per build tree by the shell.

#include "Data/SQLite3/CursorPager.h"
#include "DatabaseTestSupport.h"
#include "SharedFixture.h"

#include <QObject>

#include <functional>

namespace CursorPagerTestSupport {

// Binds a pager's progress and row events to plain functions.
class TPagerEvents : public QObject
{
public:
    std::function<void(qint64 RowsRead, bool &Cancel)> Progress;
    std::function<void(sqlite3_stmt *Stmt)> Row;
    std::function<void(bool &Continue)> Engine;

    void OnProgress(Jorv::SQLite3::TCursorPager *, qint64 RowsRead, bool &Cancel)
    {
        if (Progress)
            Progress(RowsRead, Cancel);
    }
    void OnRow(Jorv::SQLite3::TCursorPager *, sqlite3_stmt *Stmt)
    {
        if (Row)
            Row(Stmt);
    }
    // The connection's own progress handler.
    void OnEngine(QObject *, bool &Continue)
    {
        if (Engine)
            Engine(Continue);
    }
    void WireProgress(Jorv::SQLite3::TCursorPager &Pager)
    {
        Pager.SetOnProgress(Jorv::SQLite3::TCursorProgressEvent(this, &TPagerEvents::OnProgress));
    }
    void WireRows(Jorv::SQLite3::TCursorPager &Pager)
    {
        Pager.SetOnRow(Jorv::SQLite3::TCursorRowSink(this, &TPagerEvents::OnRow));
    }
};

// Every row the shell prints for SQL, columns joined by "|" (NULL prints empty).
inline QStringList ShellRows(const QString &FileName, const QString &SQL)
{
    const DriverTestSupport::TShellRun run = DatabaseTestSupport::Cli(FileName, SQL);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    QStringList rows = run.Output.split(u'\n');
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// The rows of a window as the shell prints them.
inline QStringList WindowLines(const Jorv::SQLite3::TCursorWindow &Window)
{
    QStringList lines;
    for (int i = 0; i < Window.StoredCount(); ++i)
        lines.append(Window.GetRow(i).join(u'|'));
    return lines;
}

// t(id integer primary key, name, b, n): ids 1..1,000,000 without the multiples of 3,
// so 666,667 rows with gaps; n is NULL on every seventh id.
inline QString MillionRowFile()
{
    return SharedFixture(QStringLiteral("pagers-million-gapped-v1.db"), [](const QString &Path) {
        return DatabaseTestSupport::Cli(
                   Path,
                   QStringLiteral(
                       "create table t(id integer primary key, name text, b real, n);"
                       "insert into t select value, 'row ' || value, value * 0.5,"
                       " case when value % 7 = 0 then null else value % 1000 end"
                       " from generate_series(1, 1000000);"
                       "delete from t where id % 3 = 0;"))
                   .ExitCode
               == 0;
    });
}

// What the shell prints for "select * from t" of the million-row file, read once.
inline const QStringList &MillionRowLines()
{
    static const QStringList lines = ShellRows(MillionRowFile(), QStringLiteral("select * from t"));
    return lines;
}

// The shell's lines From to From + Count - 1 (fewer at the end).
inline QStringList LinesAt(const QStringList &Lines, qint64 From, int Count)
{
    return Lines.mid(qsizetype(From), Count);
}

} // namespace CursorPagerTestSupport
