// What the progress panel costs a statement that SQLite steps on the main thread: a
// recursive CTE of 10^8 rows on an in-memory database through the connection, its
// progress handler reporting to a panel every 100 steps, beside the same query through
// the same library's C API without a progress handler. The ratio is the counter
// "PanelOverBare" of the panel's run.

#include "BenchSupport.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"
#include "UI/OperationProgress.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv;

const char *const ProgressBenchQuery =
    "with recursive c(x) as (select 1 union all select x + 1 from c where x < 100000000)"
    " select count(*) from c";

double g_progressBenchBareSeconds = 0; // per run of the bare query, once it was measured

double ProgressBenchSecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QApplication &ProgressBenchApplication()
{
    static int argc = 1;
    static char arg0[] = "OperationProgressBench";
    static char *argv[] = {arg0, nullptr};
    static auto *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

void ProgressBenchBare(benchmark::State &State)
{
    SQLite3::TSQLite3Driver &driver = BenchSupport::BundledDriver();
    SQLite3::TSQLiteDB db = nullptr;
    driver.sqlite3_open(":memory:", &db);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        sqlite3_stmt *stmt = nullptr;
        driver.sqlite3_prepare_v2(db, ProgressBenchQuery, -1, &stmt, nullptr);
        while (driver.sqlite3_step(stmt) == SQLite3::SQLiteRow)
            benchmark::DoNotOptimize(driver.sqlite3_column_int64(stmt, 0));
        driver.sqlite3_finalize(stmt);
    }
    g_progressBenchBareSeconds = ProgressBenchSecondsSince(start) / double(State.iterations());
    driver.sqlite3_close(db);
}

class TProgressBenchReporter : public QObject
{
public:
    explicit TProgressBenchReporter(UI::TJorvOperationProgress &panel)
        : m_panel(panel)
    {}

    void Progress(QObject *, bool &Continue)
    {
        ++reports;
        m_panel.Report(QStringLiteral("Counting"));
        Continue = !m_panel.Cancelled();
    }

    qint64 reports = 0;

private:
    UI::TJorvOperationProgress &m_panel;
};

void ProgressBenchWithPanel(benchmark::State &State)
{
    ProgressBenchApplication();
    QWidget page;
    auto *panel = new UI::TJorvOperationProgress(&page);
    page.show();
    TProgressBenchReporter reporter(*panel);
    SQLite3::TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&BenchSupport::BundledDriver());
    db.SetFileName(QStringLiteral(":memory:"));
    db.Open();
    db.SetOnProgress(SQLite3::TProgressEvent(&reporter, &TProgressBenchReporter::Progress));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        panel->BeginOperation();
        db.Execute(QString::fromLatin1(ProgressBenchQuery));
        panel->EndOperation();
    }
    const double seconds = ProgressBenchSecondsSince(start) / double(State.iterations());
    State.counters["reports"] = double(reporter.reports) / double(State.iterations());
    if (g_progressBenchBareSeconds > 0)
        State.counters["PanelOverBare"] = seconds / g_progressBenchBareSeconds;
}

} // namespace

BENCHMARK(ProgressBenchBare)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ProgressBenchWithPanel)->Unit(benchmark::kMillisecond)->Iterations(2);
