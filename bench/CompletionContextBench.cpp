// What finding the completion context costs at the end of a 20 MB "sqlite3 .dump" with
// a statement being typed after it ("select * from "): the editor's text as lines, the
// statement around the caret cut out by the script splitter, its tokens and the
// pattern table. Beside it, SQLite's own sqlite3_complete (the bundled library) over
// the same text, which also walks every character through strings, comments and quoted
// names; the ratio of the two is the counter "vs_sqlite3_complete". The first opening,
// which splits the whole text, is the counter "first_opening_ms". After the timed
// runs, 50 further openings are made and the process's peak memory since before them
// is the counter "peak_MiB_after_50".
//
// The database and its dump are made once by the sqlite3 shell into the benchmark's
// folder and reused by later runs.

#include "BenchSupport.h"
#include "Common/CompletionProposalContext.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <chrono>
#include <fstream>
#include <string>

#include <dlfcn.h>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

const QString &CompletionBenchDumpFile()
{
    static const QString file = [] {
        const QString folder = BenchSupport::ExecutableFolder();
        const QString dump = folder + QStringLiteral("/completion-bench-20mb-v1.sql");
        if (QFileInfo::exists(dump))
            return dump;
        const QString db = BenchSupport::MadeByShell(
            folder + QStringLiteral("/completion-bench-20mb-v1.db"),
            QStringLiteral(
                "create table [order items](\"the \"\"id\"\"\" integer primary key, -- key\n"
                "  `note ``text``` text /* what the row says;\n   over lines */, b blob, c real);\n"
                "create view \"v w\" as select 'first;\n  -- still a string\nlast' as s,"
                " `note ``text``` from [order items] where c > 1.5;\n"
                "create trigger keep after delete on [order items] begin"
                " insert into [order items] values (old.\"the \"\"id\"\"\", 'kept', null, 0); end;\n"
                "insert into [order items] select value,"
                " 'row ' || value || char(10) || 'it''s /* not; */ -- a comment ' || hex(randomblob(12)),"
                " randomblob(16), value * 0.5 from generate_series(1, 132000);\n"));
        QProcess shell;
        shell.setStandardOutputFile(dump + QStringLiteral(".partial"));
        shell.start(QStringLiteral("sqlite3"), {db, QStringLiteral(".dump")});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0
            || !QFile::rename(dump + QStringLiteral(".partial"), dump)) {
            std::fprintf(stderr, "cannot dump %s\n", qPrintable(db));
            std::exit(1);
        }
        return dump;
    }();
    return file;
}

// The dump with the statement being typed after it, as UTF-8 for SQLite.
const QByteArray &CompletionBenchText()
{
    static const QByteArray text = [] {
        QFile file(CompletionBenchDumpFile());
        if (!file.open(QIODevice::ReadOnly))
            std::exit(1);
        return file.readAll() + QByteArrayLiteral("select * from ");
    }();
    return text;
}

// The editor's text, as the editor hands it over.
const QString &CompletionBenchEditorText()
{
    static const QString text = QString::fromUtf8(CompletionBenchText());
    return text;
}

using TComplete = int (*)(const char *);

TComplete CompletionBenchComplete()
{
    static const TComplete complete = [] {
        const QString path = BenchSupport::ExecutableFolder() + QStringLiteral("/" BUNDLED_SQLITE_PATH);
        void *library = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(path), dlerror());
            std::exit(1);
        }
        return reinterpret_cast<TComplete>(dlsym(library, "sqlite3_complete"));
    }();
    return complete;
}

// One opening of the popup at the end of the text.
Stelvane::TSQLTokenTypes CompletionBenchOpen(Stelvane::TCompletionContext &context)
{
    const QString &text = CompletionBenchEditorText();
    int caretY = 1;
    int caretX = 1;
    const QStringList lines = Stelvane::EditorLinesAndCaret(text, text.size(), caretY, caretX);
    context.FCurrentInput.clear();
    return context.Analyze(lines, caretY, caretX);
}

double completionBenchCompleteSeconds = 0;

void BM_SQLite3Complete(benchmark::State &state)
{
    const QByteArray &text = CompletionBenchText();
    const TComplete complete = CompletionBenchComplete();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(complete(text.constData()));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    completionBenchCompleteSeconds = seconds / double(state.iterations());
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}

void BM_CompletionContext(benchmark::State &state)
{
    // The first opening splits the whole text; later ones split from the statement
    // boundary it keeps, as while the user goes on typing at the end.
    Stelvane::TCompletionContext context;
    const auto first = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(CompletionBenchOpen(context));
    state.counters["first_opening_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CompletionBenchOpen(context));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The answer a user gets there: tables, views or a schema after FROM.
    const Stelvane::TSQLTokenTypes expected = CompletionBenchOpen(context);
    if (!expected.test(Jorv::SQLite3::stTableName) || expected.count() != 3) {
        state.SkipWithError("the context at the end of the dump is not the FROM clause's");
        return;
    }
    state.SetBytesProcessed(qint64(state.iterations()) * CompletionBenchText().size());
    if (completionBenchCompleteSeconds > 0)
        state.counters["vs_sqlite3_complete"] =
            seconds / double(state.iterations()) / completionBenchCompleteSeconds;

    std::ofstream("/proc/self/clear_refs") << "5";
    for (int opening = 0; opening < 50; ++opening)
        benchmark::DoNotOptimize(CompletionBenchOpen(context));
    state.counters["peak_MiB_after_50"] = BenchSupport::StatusMiB("VmHWM");
    state.counters["rss_MiB_after_50"] = BenchSupport::StatusMiB("VmRSS");
}

} // namespace

BENCHMARK(BM_SQLite3Complete)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CompletionContext)->Unit(benchmark::kMillisecond)->MinTime(2.0);
