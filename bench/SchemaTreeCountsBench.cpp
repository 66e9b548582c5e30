// What showing the schema tree's row counts costs: 2,000 tables of 10,000 rows each in
// one file, open in the open-database list under the tree's model with counts on; one
// counting pass is started and timed until every table's text shows its count; beside
// one run of the sqlite3 shell over the same 2,000 "select count(*)" statements of the
// same file, start-up included. The ratio (tree / shell) is printed at the end.
//
// The file is made once by the sqlite3 shell into the benchmark's folder and reused.

#include "BenchSupport.h"
#include "Common/MetadataList.h"
#include "Common/TreeViewAdapterSQLiteMetadata.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/MetadataModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>

#include <chrono>
#include <cstdio>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;

constexpr int CountsBenchTables = 2000;
constexpr int CountsBenchRows = 10000;

const QString &CountsBenchFile()
{
    static const QString file = [] {
        QString sql = QStringLiteral("begin;\n");
        for (int i = 1; i <= CountsBenchTables; ++i)
            sql += QStringLiteral("create table t%1(id integer primary key);\n"
                                  "insert into t%1 select value from generate_series(1, %2);\n")
                       .arg(i)
                       .arg(CountsBenchRows);
        sql += QStringLiteral("commit;\n");
        return BenchSupport::MadeByShell(
            BenchSupport::ExecutableFolder() + QStringLiteral("/tree-counts-2000x10k-v1.db"), sql);
    }();
    return file;
}

// Ends the wait once every table's text carries its count.
class TCountsBenchWatch : public QObject
{
public:
    void TextChanged(QObject *, QObject *Item)
    {
        if (Model->GetText(Item).endsWith(QStringLiteral(" (10000)")))
            if (++Shown == CountsBenchTables)
                Loop.quit();
    }

    Stelvane::TTreeViewAdapterSQLiteMetadata *Model = nullptr;
    QEventLoop Loop;
    int Shown = 0;
};

double g_treeSeconds = 0;
double g_shellSeconds = 0;

void BM_TreeShowsAllCounts(benchmark::State &State)
{
    static int argc = 1;
    static char arg0[] = "SchemaTreeCountsBench";
    static char *argv[] = {arg0, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
    Stelvane::TMetadataList list;
    auto *db = new TDLSQLiteDatabaseExt;
    db->SetSQLite3Driver(&BenchSupport::BundledDriver());
    db->SetFileName(CountsBenchFile());
    db->SetAliasName(QStringLiteral("bench"));
    auto *metadata = new TDLSQLiteMetadata;
    metadata->SetDatabase(db);
    list.AddDatabase(metadata);
    db->Open();
    if (metadata->UserTables()->Count() != CountsBenchTables)
        State.SkipWithError("the file's tables are not all in the model");

    double seconds = 0;
    for (auto _ : State) {
        Stelvane::TTreeViewAdapterSQLiteMetadata model;
        TCountsBenchWatch watch;
        watch.Model = &model;
        model.SetOnTextChange({&watch, &TCountsBenchWatch::TextChanged});
        model.SetMetadataList(&list);
        // The note is a second old at once: the pass starts with the next call.
        double now = 46000;
        model.RecordCounter().SetClock([&now] { return now; });
        model.SetShowRecordCounts(true);
        now += 2.0 / 86400;
        const auto start = std::chrono::steady_clock::now();
        model.RecordCounter().ProcessTasks();
        watch.Loop.exec();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        State.counters["shown"] = watch.Shown;
        model.SetMetadataList(nullptr);
    }
    g_treeSeconds = seconds / double(State.iterations());
}
BENCHMARK(BM_TreeShowsAllCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ShellCountsAllTables(benchmark::State &State)
{
    const QString &file = CountsBenchFile();
    QString counts;
    for (int i = 1; i <= CountsBenchTables; ++i)
        counts += QStringLiteral("select count(*) from t%1;\n").arg(i);
    const QByteArray script = counts.toUtf8();
    double seconds = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {file});
        shell.write(script);
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        qint64 rows = 0;
        for (const QByteArray &line : shell.readAllStandardOutput().split('\n'))
            rows += line.toLongLong();
        if (rows != qint64(CountsBenchTables) * CountsBenchRows)
            State.SkipWithError("wrong total");
    }
    g_shellSeconds = seconds / double(State.iterations());
}
BENCHMARK(BM_ShellCountsAllTables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

struct TCountsBenchRatio
{
    ~TCountsBenchRatio()
    {
        if (g_treeSeconds > 0 && g_shellSeconds > 0)
            std::fprintf(stderr, "tree / shell: %.2f (tree %.1f ms, shell %.1f ms per 2000 counts)\n",
                         g_treeSeconds / g_shellSeconds, g_treeSeconds * 1000, g_shellSeconds * 1000);
    }
} g_countsBenchRatio;

} // namespace
