// The dataset's filter over 1M list-store rows, beside SQLite counting the same rows:
// the sqlite3 shell (as a user would ask it, process start included) and SQLite's C
// API on the same file. The dataset parses its filter text afresh for every row.

#include "../tests/Data/DLDataSetFilteringTestSupport.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace DLDataSetFilteringTest;

constexpr int FilterBenchRows = 1000000;
const char *const FilterBenchText = "(Kind = 2) AND (Name LIKE 'a%')";
// This must state the same condition as the filter text above, because the dataset's count is
// checked against its result.
const char *const FilterBenchCount =
    "select count(*) from t where kind=2 and name like 'a%'";

// Makes the table, the expected count and the open filtered dataset once, for all three
// benchmarks. A failure is kept in Error, as a constructor has no benchmark state to report it to.
struct TFilterBenchFixture
{
    TFilterBenchFixture()
    {
        File = Dir.filePath(QStringLiteral("t.db"));
        // Statements that print no number answer 0, so anything else here, such as -1 for a pipe
        // that did not open, is an error.
        if (ShellCount(FilteringTableSQL(FilterBenchRows)) != 0)
            Error = "the sqlite3 shell could not make the table";
        Expected = ShellCount(QString::fromUtf8(FilterBenchCount));
        DataSet = std::make_unique<TFilteringDataSet>(
            File, QStringLiteral("select id, kind, name from t order by id"),
            FilteringTableColumns());
        // The filter is set and switched on before opening, so the dataset opens with it in force.
        DataSet->SetFilterText(QString::fromUtf8(FilterBenchText));
        DataSet->SetFiltered(true);
        DataSet->Open();
    }

    // The shell's one-number answer (0 for a statement that prints nothing).
    int ShellCount(const QString &SQL) const
    {
        // The double quotes let the SQL carry single quotes, as in 'a%', through the command
        // shell. SQL passed here must hold no double quote, dollar sign or backquote. Both values
        // go in with one arg call, so a percent sign in the path is not taken for a placeholder.
        const QString command = QStringLiteral("sqlite3 '%1' \"%2\"").arg(File, SQL);
        FILE *pipe = popen(command.toLocal8Bit().constData(), "r");
        if (!pipe)
            return -1;
        int value = 0;
        if (std::fscanf(pipe, "%d", &value) != 1)
            value = 0;
        pclose(pipe);
        return value;
    }

    // Declared first and so destroyed last: the dataset is gone before the folder and its file are
    // removed.
    QTemporaryDir Dir;
    QString File;
    int Expected = -1;
    const char *Error = nullptr;
    std::unique_ptr<TFilteringDataSet> DataSet;
};

TFilterBenchFixture &FilterBench()
{
    // Built on the first call, which each benchmark makes before its loop, so the setup is not
    // timed.
    static TFilterBenchFixture fixture;
    return fixture;
}

void BM_DataSetFilterCount(benchmark::State &state)
{
    TFilterBenchFixture &fx = FilterBench();
    if (fx.Error)
        return state.SkipWithError(fx.Error);
    for (auto _ : state) {
        fx.DataSet->RecountFiltered();
        benchmark::DoNotOptimize(fx.DataSet->FilteredCount());
    }
    if (fx.DataSet->FilteredCount() != fx.Expected)
        state.SkipWithError("the filtered count differs from the shell's");
    state.counters["rows"] = fx.DataSet->FilteredCount();
    // Items are the rows examined, not those that matched, so the three rates can be compared.
    state.SetItemsProcessed(state.iterations() * FilterBenchRows);
}

void BM_ShellCount(benchmark::State &state)
{
    TFilterBenchFixture &fx = FilterBench();
    int count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = fx.ShellCount(QString::fromUtf8(FilterBenchCount)));
    state.counters["rows"] = count;
    state.SetItemsProcessed(state.iterations() * FilterBenchRows);
}

void BM_SQLiteApiCount(benchmark::State &state)
{
    TFilterBenchFixture &fx = FilterBench();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(fx.File.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, FilterBenchCount, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return state.SkipWithError("SQLite could not prepare the count");
    }
    int count = 0;
    for (auto _ : state) {
        // The reset lets one prepared statement run again, which keeps parsing the SQL out of the
        // timing.
        sqlite3_reset(stmt);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        benchmark::DoNotOptimize(count);
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["rows"] = count;
    state.SetItemsProcessed(state.iterations() * FilterBenchRows);
}

} // namespace

BENCHMARK(BM_DataSetFilterCount)->Unit(benchmark::kMillisecond);
// The shell counts in a process of its own: only the wall clock sees its work.
BENCHMARK(BM_ShellCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SQLiteApiCount)->Unit(benchmark::kMillisecond);
