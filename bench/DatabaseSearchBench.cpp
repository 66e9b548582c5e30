// The database search over 10 million cells (2 million rows of 5 text columns), beside
// the sqlite3 shell running the same question on the same file: a contains search
// beside the shell's LIKE over every column, and the regular-expression mode beside
// the shell's REGEXP through Debian's sqlite3-pcre. Both sides return the matching
// cells; the search also reads their keys and values and makes their previews.
//
// Run pinned, five repetitions, and compare the medians:
//   taskset -c 2,3 build/bench/DatabaseSearchBench --benchmark_repetitions=5

#include "BenchSupport.h"
#include "Common/DatabaseSearch.h"
#include "Data/SQLite3/Database.h"

#include <QDir>
#include <QProcess>

#include <benchmark/benchmark.h>

using namespace Stelvane;

namespace {

const char *const Needle = "x7y";
const char *const Pattern = "x7y[0-9]$";

QString SearchBenchFile()
{
    BenchSupport::StartApplication("DatabaseSearchBench");
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-database-search-bench");
    QDir().mkpath(folder);
    // One row in 10,000 holds the needle in its third column.
    return BenchSupport::MadeByShell(
        folder + QStringLiteral("/cells-10m-v1.db"),
        QStringLiteral("create table t(a text, b text, c text, d text, e text);"
                       "with recursive n(k) as (select 1 union all select k + 1 from n where k < 2000000)"
                       " insert into t select 'alpha ' || k, 'beta ' || (k * 7), case when k % 10000 = 0"
                       " then 'gamma x7y' || (k % 10) else 'gamma ' || k end, 'delta ' || (k % 997),"
                       " 'epsilon ' || hex(k) from n;"));
}

QString ShellWhere(const QString &Condition)
{
    QStringList parts;
    for (const char *column : {"a", "b", "c", "d", "e"})
        parts.append(QString(Condition).replace(QStringLiteral("C"), QString::fromLatin1(column)));
    return parts.join(QStringLiteral(" or "));
}

void SearchOurs(benchmark::State &State, TSearchMode Mode, const char *Text)
{
    const QString file = SearchBenchFile();
    Jorv::SQLite3::TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&BenchSupport::BundledDriver());
    db.SetFileName(file);
    db.Open();
    int hits = 0;
    for (auto _ : State) {
        TDatabaseSearch search(&db);
        search.SetText(QString::fromLatin1(Text));
        search.SetMode(Mode);
        search.SetMaxHits(0);
        search.CollectTables({QStringLiteral("main")}, QString());
        hits = 0;
        search.Run([&](std::unique_ptr<TSearchHit>) { ++hits; }, {});
    }
    State.counters["hits"] = hits;
}

void SearchShell(benchmark::State &State, const QString &Condition, bool Pcre)
{
    const QString file = SearchBenchFile();
    QStringList args;
    if (Pcre)
        args << QStringLiteral("-cmd") << QStringLiteral(".load /usr/lib/sqlite3/pcre.so");
    args << file << QStringLiteral("select rowid, * from t where ") + ShellWhere(Condition);
    int rows = 0;
    for (auto _ : State) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), args);
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            State.SkipWithError("the sqlite3 shell failed");
        rows = int(shell.readAllStandardOutput().count('\n'));
    }
    State.counters["rows"] = rows;
}

void BM_SearchContains10M(benchmark::State &State) { SearchOurs(State, smContains, Needle); }
void BM_ShellLike10M(benchmark::State &State)
{
    SearchShell(State, QStringLiteral("C like '%%1%' escape '\\'").arg(QString::fromLatin1(Needle)), false);
}
void BM_SearchRegex10M(benchmark::State &State) { SearchOurs(State, smRegex, Pattern); }
void BM_ShellRegexp10M(benchmark::State &State)
{
    SearchShell(State, QStringLiteral("C regexp '%1'").arg(QString::fromLatin1(Pattern)), true);
}

BENCHMARK(BM_SearchContains10M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShellLike10M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchRegex10M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShellRegexp10M)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
