// What a full rebuild of the main window's schema tree costs: a file of 10,000 tables
// open under the tree's model, the panel's RefreshTree timed (10,001 nodes: the
// database and its tables); beside filling a QStandardItemModel with the same texts in
// the same shape. The ratio (tree / item model) is printed at the end.
//
// The file is made once by the sqlite3 shell into the benchmark's folder and reused.

#include "BenchSupport.h"
#include "Common/MetadataList.h"
#include "Common/TreeViewAdapterSQLiteMetadata.h"
#include "Controls/TreeList.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/MetadataModel.h"
#include "UI/ViewFormVcl.h"
#include "View/MainView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>

#include <chrono>
#include <cstdio>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;

// Rebuilds a panel's tree over a generated database and fills a plain item model with the texts
// that tree's adapter gives, keeping the mean time of each. Both benchmarks work on one world,
// made on first use and never freed, so opening the file and showing the form stay outside the
// timings. The two means are left in globals, from which a static object's destructor prints the
// ratio when the program exits.
constexpr int RebuildBenchTables = 10000;

const QString &RebuildBenchFile()
{
    static const QString file = [] {
        QString sql = QStringLiteral("begin;\n");
        for (int i = 1; i <= RebuildBenchTables; ++i)
            sql += QStringLiteral("create table table_%1(id integer primary key, name text);\n").arg(i);
        sql += QStringLiteral("commit;\n");
        // The name is fixed and does not follow RebuildBenchTables. As a file already made is used
        // again, a change to the count or to the statements needs a new name too, or the old
        // tables would be measured.
        return BenchSupport::MadeByShell(
            BenchSupport::ExecutableFolder() + QStringLiteral("/tree-rebuild-10000-v1.db"), sql);
    }();
    return file;
}

// The panel is given the address of Model and Model that of List, so a world must stay where it
// was built; RebuildBenchWorld keeps it on the heap and hands out a reference.
struct TRebuildBenchWorld
{
    TRebuildBenchWorld()
    {
        auto *db = new TDLSQLiteDatabaseExt;
        db->SetSQLite3Driver(&BenchSupport::BundledDriver());
        db->SetFileName(RebuildBenchFile());
        db->SetAliasName(QStringLiteral("big"));
        auto *metadata = new TDLSQLiteMetadata;
        metadata->SetDatabase(db);
        List.AddDatabase(metadata);
        db->Open();
        Form = new Jorv::UI::TViewForm;
        Form->MakeMainWindow();
        Form->resize(900, 700);
        Panel = new Stelvane::TStelvaneMainViewPanel(Form);
        Panel->SetTreeViewAdapter(&Model);
        Model.SetMetadataList(&List);
        Form->show();
    }

    Stelvane::TMetadataList List;
    Stelvane::TTreeViewAdapterSQLiteMetadata Model;
    Jorv::UI::TViewForm *Form = nullptr;
    Stelvane::TStelvaneMainViewPanel *Panel = nullptr;
};

TRebuildBenchWorld &RebuildBenchWorld()
{
    static int argc = 1;
    static char arg0[] = "SchemaTreeRebuildBench";
    static char *argv[] = {arg0, nullptr};
    static QApplication *app = [] {
        // Must be set before the QApplication is constructed, which picks the platform then. A
        // platform already chosen in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    // Initialised after the application above, because the constructor creates widgets and those
    // need a QApplication.
    static TRebuildBenchWorld *world = new TRebuildBenchWorld;
    return *world;
}

double g_treeSeconds = 0;
double g_itemModelSeconds = 0;

void BM_TreeRebuild10000Nodes(benchmark::State &State)
{
    TRebuildBenchWorld &world = RebuildBenchWorld();
    double seconds = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        world.Panel->RefreshTree();
        // Only RefreshTree counts towards the ratio. The events processed next fall in the time
        // the library itself reports, so that figure can be higher than the mean kept here.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        QApplication::processEvents();
    }
    // Counts the top-level nodes and the children of the first: 1 database + 10,000 tables =
    // 10,001. The test for an empty tree comes before topLevelItem(0), which would be null there.
    int nodes = world.Panel->Tree()->topLevelItemCount();
    if (nodes > 0)
        nodes += world.Panel->Tree()->topLevelItem(0)->childCount();
    if (nodes != RebuildBenchTables + 1)
        State.SkipWithError("the tree does not hold every table");
    State.counters["nodes"] = nodes;
    g_treeSeconds = seconds / double(State.iterations());
}
BENCHMARK(BM_TreeRebuild10000Nodes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ItemModel10000Rows(benchmark::State &State)
{
    TRebuildBenchWorld &world = RebuildBenchWorld();
    QObject *database = world.Model.GetItem(world.Model.GetRoot(), 0);
    // Collected before the loop, so the adapter's work of finding items and making their texts is
    // not charged to the item model.
    QStringList texts;
    for (int i = 0; i < world.Model.GetItemCount(database); ++i)
        texts << world.Model.GetText(world.Model.GetItem(database, i));
    const QString databaseText = world.Model.GetText(database);
    double seconds = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        QStandardItemModel model;
        // The rows go into an item that belongs to no model yet, so the model announces one
        // insertion and not 10,000. It owns the whole branch after appendRow and frees it at the
        // end of the iteration, once the time has been taken.
        auto *top = new QStandardItem(databaseText);
        for (const QString &text : std::as_const(texts))
            top->appendRow(new QStandardItem(text));
        model.appendRow(top);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(model.rowCount());
    }
    g_itemModelSeconds = seconds / double(State.iterations());
}
BENCHMARK(BM_ItemModel10000Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Prints from its destructor, after main has returned and both benchmarks had their turn. A mean
// stays 0 when its benchmark was filtered out, and then nothing is printed. Means of 0.05 s and
// 0.02 s would give a ratio of 2.50, with 50.0 ms and 20.0 ms.
struct TRebuildBenchRatio
{
    ~TRebuildBenchRatio()
    {
        if (g_treeSeconds > 0 && g_itemModelSeconds > 0)
            std::fprintf(stderr, "tree / item model: %.2f (tree %.1f ms, item model %.1f ms per 10,001 nodes)\n",
                         g_treeSeconds / g_itemModelSeconds, g_treeSeconds * 1000, g_itemModelSeconds * 1000);
    }
} g_rebuildBenchRatio;

} // namespace
