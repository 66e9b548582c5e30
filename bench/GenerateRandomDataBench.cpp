// The random data generator inserting 100,000 rows into a 10-column table, beside the
// sqlite3 shell inserting as many rows of its own random values with one INSERT ...
// SELECT over a recursive row counter; and the query history window filtering a
// 100,000-entry history by a word, beside grep -c counting the same word in the file.
// One run each, in rows (or entries) per second.
#include "BenchSupport.h"

#include "Common/QueryHistory.h"
#include "Controls/Edit.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "View/GenerateRandomData.h"
#include "View/QueryHistoryView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

using namespace Jorv;

namespace {

// Both sides use this count: the form inserts this many rows and the shell's recursive counter
// stops at it, so the two rates divide the same amount of work by their own times.
constexpr int RandomRows = 100000;

// The shell's INSERT names no columns, so its ten expressions match this list by position. A
// column added, removed or moved here needs the same change there.
const QString randomDataColumns = QStringLiteral(
    "a varchar(10), b real, c integer, d date, e varchar(20), f text, g real, h integer, i datetime, j boolean");

// The function-local statics make a second call a no-op, so each benchmark that needs widgets can
// call this itself, whichever runs first. QApplication keeps a reference to argc and the argv
// pointers, so they are static too and live as long as it does.
void StartRandomDataWidgets()
{
    static std::string arg0 = "GenerateRandomDataBench";
    static int argc = 1;
    static char *argv[] = {arg0.data(), nullptr};
    // The platform plugin is chosen while QApplication is constructed, so this must come first;
    // offscreen lets the forms work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

// An empty table in a new file of its own.
QString FreshRandomDataFile(const char *Name)
{
    const QString path = QDir(BenchSupport::ExecutableFolder()).filePath(QString::fromLatin1(Name));
    // A file left by an earlier run already holds table t, on which "create table" would fail and
    // whose rows would remain.
    QFile::remove(path);
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, QStringLiteral("create table t(%1);").arg(randomDataColumns)});
    shell.waitForFinished(-1);
    return path;
}

// Each iteration gets a fresh file, database and form, made while timing is paused. The rate comes
// from a separate clock around GenerateRandomRows alone, so closing the form and database at the
// end of the iteration does not count in rows_per_s. 100,000 rows in 2 seconds would report
// 50,000.
void BM_GenerateRandomRows(benchmark::State &state)
{
    StartRandomDataWidgets();
    Data::RegisterDataSetFieldClasses();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SQLite3::TDLSQLiteDatabase db;
        db.SetSQLite3Driver(&BenchSupport::BundledDriver());
        db.SetFileName(FreshRandomDataFile("random-data-generator.db"));
        db.Open();
        Stelvane::TfrmGenerateRandomData form;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        form.GenerateRandomRows(QStringLiteral("t"), &db, RandomRows);
        seconds += clock.nsecsElapsed() / 1e9;
    }
    state.counters["rows_per_s"] = RandomRows * double(state.iterations()) / seconds;
}
BENCHMARK(BM_GenerateRandomRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// Only the making of the empty table is left out; the clock covers the start of the sqlite3
// process, the insert and the exit.
void BM_ShellRecursiveInsert(benchmark::State &state)
{
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = FreshRandomDataFile("random-data-shell.db");
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        QProcess shell;
        // The hex of 5 random bytes is 10 characters and that of 10 bytes is 20, filling
        // varchar(10) and varchar(20). The modulo is taken before abs because SQLite's abs raises
        // an overflow error on the smallest 64-bit integer. The space after each modulo sign keeps
        // arg from reading it as a place marker; only %1, the row limit, is replaced.
        shell.start(QStringLiteral("sqlite3"),
                    {path, QStringLiteral(
                               "insert into t select lower(hex(randomblob(5))), abs(random() % 1000000) / 100.0, "
                               "abs(random() % 1000000), date('now', '-' || abs(random() % 30000) || ' days'), "
                               "lower(hex(randomblob(10))), lower(hex(randomblob(50))), "
                               "abs(random() % 1000000) / 100.0, abs(random() % 1000000), "
                               "datetime('now', '-' || abs(random() % 30000) || ' days'), abs(random() % 2) "
                               "from (with recursive n(x) as (select 1 union all select x + 1 from n where x < %1) "
                               "select x from n);")
                               .arg(RandomRows)});
        shell.waitForFinished(-1);
        seconds += clock.nsecsElapsed() / 1e9;
    }
    state.counters["rows_per_s"] = RandomRows * double(state.iterations()) / seconds;
}
BENCHMARK(BM_ShellRecursiveInsert)->Iterations(1)->Unit(benchmark::kMillisecond);

// Sets the lines written to the history file, the second argument of the store and the numerator
// of both rates. A file already on disk is reused as it is, so after changing this or the entry
// text, delete the old file.
constexpr int HistoryEntries = 100000;

// 100,000 runs; one in ten names the table "invoices".
QString HistoryFilterFile()
{
    // The initialiser runs once per process, so the window and grep read the same file, whichever
    // benchmark asks first.
    static const QString file = [] {
        const QString name = QDir(BenchSupport::ExecutableFolder()).filePath(QStringLiteral("HistoryFilterBench.jsonl"));
        // QFileInfo gives size 0 for a missing file, so a missing and an empty file are both
        // written anew.
        if (QFileInfo(name).size() > 0)
            return name;
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        Stelvane::TQueryHistoryEntry entry;
        entry.Database = QStringLiteral("shop");
        entry.DurationMs = 3;
        for (int i = 0; i < HistoryEntries; ++i) {
            entry.Time = 46000 + i / 86400.0;
            // The numbers 0, 10, 20 up to 99,990 name "invoices", which makes 10,000 matches.
            entry.SQL = QStringLiteral("select %1 from %2 where id = ?")
                            .arg(i)
                            .arg(i % 10 == 0 ? QStringLiteral("invoices") : QStringLiteral("orders"));
            // One entry per line lets grep -c, which counts matching lines, count entries.
            out.write(entry.ToJSON().toLatin1() + '\n');
        }
        return name;
    }();
    return file;
}

// The store is filled and the search text set before the clock starts, so the rate covers
// RefreshList alone, over all entries and not just the matching ones.
void BM_FilterHistoryWindow(benchmark::State &state)
{
    StartRandomDataWidgets();
    Data::RegisterDataSetFieldClasses();
    Stelvane::TQueryHistory store(HistoryFilterFile(), HistoryEntries);
    Stelvane::TfrmQueryHistory::ShowQueryHistory({}, store);
    Stelvane::TfrmQueryHistory *form = Stelvane::TfrmQueryHistory::Instance();
    form->SearchEdit()->setText(QStringLiteral("invoices"));
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        form->RefreshList();
        seconds += clock.nsecsElapsed() / 1e9;
    }
    state.counters["entries_per_s"] = HistoryEntries * double(state.iterations()) / seconds;
    // The window was given the local store, so it is closed before the store goes out of scope.
    Stelvane::TfrmQueryHistory::CloseQueryHistory();
}
BENCHMARK(BM_FilterHistoryWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// The time includes starting the grep process; the count it prints is discarded.
void BM_GrepCountHistory(benchmark::State &state)
{
    const QString file = HistoryFilterFile();
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess grep;
        grep.setStandardOutputFile(QProcess::nullDevice());
        grep.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("invoices"), file});
        grep.waitForFinished(-1);
        seconds += clock.nsecsElapsed() / 1e9;
    }
    state.counters["entries_per_s"] = HistoryEntries * double(state.iterations()) / seconds;
}
BENCHMARK(BM_GrepCountHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
