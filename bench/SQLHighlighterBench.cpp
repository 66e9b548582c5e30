// What the SQL highlighter's scanner costs over a 50 MB "sqlite3 .dump", line by line
// with the range carried from each line to the next as an editor scans it, beside
// SQLite's own sqlite3_complete over the same text (the bundled library), which also
// walks every character through strings, comments and quoted names. The ratio of the
// two is the counter "vs_sqlite3_complete" of the scanner's run.
//
// The database and its dump are made once by the sqlite3 shell into the benchmark's
// folder and reused by later runs.

#include "BenchSupport.h"
#include "Controls/SynHighlighterSQLite.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <dlfcn.h>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::Controls;

const QString &HighlighterBenchDumpFile()
{
    static const QString file = [] {
        const QString folder = BenchSupport::ExecutableFolder();
        const QString dump = folder + QStringLiteral("/highlighter-bench-50mb-v1.sql");
        if (QFileInfo::exists(dump))
            return dump;
        const QString db = BenchSupport::MadeByShell(
            folder + QStringLiteral("/highlighter-bench-50mb-v1.db"),
            QStringLiteral(
                "create table [order items](\"the \"\"id\"\"\" integer primary key, -- key\n"
                "  `note ``text``` text /* what the row says,\n   over lines */, b blob, c real);\n"
                "create view \"v w\" as select 'first\n  -- still a string\nlast' as s,"
                " `note ``text``` from [order items] where c > 1.5;\n"
                "insert into [order items] select value,"
                " 'row ' || value || char(10) || 'it''s /* not */ -- a comment ' || hex(randomblob(12)),"
                " randomblob(16), value * 0.5 from generate_series(1, 330000);\n"));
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

const QByteArray &HighlighterBenchText()
{
    static const QByteArray text = [] {
        QFile file(HighlighterBenchDumpFile());
        if (!file.open(QIODevice::ReadOnly))
            std::exit(1);
        return file.readAll();
    }();
    return text;
}

// The lines as an editor hands them over: UTF-16, without their line breaks.
const QStringList &HighlighterBenchLines()
{
    static const QStringList lines = QString::fromUtf8(HighlighterBenchText()).split(u'\n');
    return lines;
}

using TComplete = int (*)(const char *);

TComplete HighlighterBenchComplete()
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

double highlighterBenchCompleteSeconds = 0;

void BM_SQLite3Complete(benchmark::State &state)
{
    const QByteArray &text = HighlighterBenchText();
    const TComplete complete = HighlighterBenchComplete();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(complete(text.constData()));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    highlighterBenchCompleteSeconds = seconds / double(state.iterations());
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}

void BM_HighlighterScan(benchmark::State &state)
{
    const QStringList &lines = HighlighterBenchLines();
    TJorvSynSQLiteSyn highlighter;
    qint64 tokens = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        highlighter.ResetRange();
        for (const QString &line : lines) {
            highlighter.SetLine(line, 0);
            while (!highlighter.GetEol()) {
                benchmark::DoNotOptimize(highlighter.GetTokenAttribute());
                ++tokens;
                highlighter.Next();
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(qint64(state.iterations()) * HighlighterBenchText().size());
    state.counters["tokens"] = double(tokens) / double(state.iterations());
    if (highlighterBenchCompleteSeconds > 0)
        state.counters["vs_sqlite3_complete"] =
            seconds / double(state.iterations()) / highlighterBenchCompleteSeconds;
}

} // namespace

BENCHMARK(BM_SQLite3Complete)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HighlighterScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
