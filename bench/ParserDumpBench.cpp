// How fast the parser facade reads a whole database dump, side by side with SQLite
// preparing the same statements, and how much heap the parse takes at its peak.
//
// The dump is what the sqlite3 shell writes for a database of three tables (integer,
// real, text, blob and NULL columns), an index, a view and a trigger: about 47 MB in
// 520,000 short INSERT rows. It is made once, beside the benchmark in the build tree.
//
// The reference is a connection that already has the dump's schema and prepares every
// statement of the dump in turn (sqlite3_prepare_v2 and sqlite3_finalize, no step):
// SQLite's tokenizer, parser and code generator. The CREATE statements of the dump
// fail there, as their objects exist; they are a handful among half a million.
//
// Counters of BM_ParseTheDumpBesideSQLite, each iteration running both in turn:
//   text_MB           the dump's size in UTF-8 bytes, in millions; every rate and ratio
//                     below is taken against this size
//   sqlite_MBps       SQLite's prepare loop, MB of text a second
//   parser_MBps       TSQLiteParser::SetSQL of the whole text, freeing the parser
//                     included (SQLite's loop frees its statements too)
//   speed_ratio       parser_MBps / sqlite_MBps
//   first_...         the same for the first iteration alone, which the three above
//                     leave out: the parse's tree takes hundreds of MB, and the first
//                     parse after the heap gave its memory back to the system also pays
//                     the page faults of taking it again (SQLite's loop reuses a few
//                     blocks and pays none)
//   peak_heap_x       the most heap the parse had live at once beyond what was live
//                     before it, over text_MB
//   kept_heap_x       what the parse still holds once SetSQL has returned, over text_MB
//   sqlite_peak_x     the same peak for SQLite's prepare loop
//
// The heap is counted by malloc, free and their companions defined in this program
// over glibc's own entry points; operator new and QString both allocate through them.
// Counting is switched on only for the measuring pass, so the timed runs pay one
// relaxed load per allocation for it.

#include "BenchSupport.h"
#include "Data/SQLite3/Parser.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// --- Heap accounting -------------------------------------------------------------------

extern "C" {
void *__libc_malloc(size_t Size);
void *__libc_calloc(size_t Count, size_t Size);
void *__libc_realloc(void *Block, size_t Size);
void *__libc_memalign(size_t Alignment, size_t Size);
void *__libc_valloc(size_t Size);
void *__libc_pvalloc(size_t Size);
void __libc_free(void *Block);
}

namespace {

std::atomic<bool> HeapCounting{false};
std::atomic<long long> HeapLive{0};
std::atomic<long long> HeapPeak{0};

void CountAllocated(void *Block)
{
    if (!Block || !HeapCounting.load(std::memory_order_relaxed))
        return;
    const long long live = HeapLive.fetch_add(static_cast<long long>(malloc_usable_size(Block)),
                                              std::memory_order_relaxed)
                           + static_cast<long long>(malloc_usable_size(Block));
    long long peak = HeapPeak.load(std::memory_order_relaxed);
    while (live > peak && !HeapPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void CountFreed(void *Block)
{
    if (Block && HeapCounting.load(std::memory_order_relaxed))
        HeapLive.fetch_sub(static_cast<long long>(malloc_usable_size(Block)), std::memory_order_relaxed);
}

// Live and peak bytes from now on, relative to what is live now.
void StartHeapCount()
{
    HeapLive = 0;
    HeapPeak = 0;
    HeapCounting = true;
}

void StopHeapCount()
{
    HeapCounting = false;
}

} // namespace

extern "C" {

void *malloc(size_t Size)
{
    void *block = __libc_malloc(Size);
    CountAllocated(block);
    return block;
}

void *calloc(size_t Count, size_t Size)
{
    void *block = __libc_calloc(Count, Size);
    CountAllocated(block);
    return block;
}

void *realloc(void *Block, size_t Size)
{
    CountFreed(Block);
    void *moved = __libc_realloc(Block, Size);
    // A failed realloc leaves the block as it was.
    CountAllocated(moved ? moved : (Size ? Block : nullptr));
    return moved;
}

void free(void *Block)
{
    CountFreed(Block);
    __libc_free(Block);
}

void *memalign(size_t Alignment, size_t Size)
{
    void *block = __libc_memalign(Alignment, Size);
    CountAllocated(block);
    return block;
}

void *aligned_alloc(size_t Alignment, size_t Size)
{
    return memalign(Alignment, Size);
}

int posix_memalign(void **Block, size_t Alignment, size_t Size)
{
    void *block = memalign(Alignment, Size);
    if (!block)
        return ENOMEM;
    *Block = block;
    return 0;
}

void *valloc(size_t Size)
{
    void *block = __libc_valloc(Size);
    CountAllocated(block);
    return block;
}

void *pvalloc(size_t Size)
{
    void *block = __libc_pvalloc(Size);
    CountAllocated(block);
    return block;
}

} // extern "C"

namespace {

using namespace Jorv::SQLite3;
using Clock = std::chrono::steady_clock;

// Rows of about 90 bytes in the dump, with every storage class; the numbers vary by
// row without a random source, so every run reads the same text.
const char *const DatabaseScript = R"sql(
CREATE TABLE customer (id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT,
  balance REAL DEFAULT 0, photo BLOB);
CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER REFERENCES customer (id),
  placed TEXT, total REAL, note TEXT);
CREATE TABLE event (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, payload BLOB, score REAL,
  flag INTEGER);
CREATE INDEX orders_customer ON orders (customer, placed);
CREATE VIEW big_order AS SELECT o.id, c.name, o.total FROM orders o
  JOIN customer c ON c.id = o.customer WHERE o.total > 900;
CREATE TRIGGER order_total AFTER UPDATE OF total ON orders BEGIN
  UPDATE customer SET balance = balance + new.total - old.total WHERE id = new.customer;
END;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000)
INSERT INTO customer SELECT i, 'Customer ' || i,
  CASE WHEN i % 5 = 0 THEN NULL ELSE 'c' || i || '@example.org' END,
  (i * 7919 % 100000) / 100.0,
  CASE WHEN i % 3 = 0 THEN CAST(printf('%06x', i * 40503 % 16777216) AS BLOB) END FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250000)
INSERT INTO orders SELECT i, 1 + i * 31 % 120000, date('2020-01-01', '+' || (i % 1500) || ' days'),
  (i * 104729 % 1000000) / 100.0,
  CASE WHEN i % 4 = 0 THEN NULL ELSE 'order ' || i || '; it''s due ' || (i % 28 + 1) END FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000)
INSERT INTO event SELECT i, CASE i % 3 WHEN 0 THEN 'click' WHEN 1 THEN 'view' ELSE 'purchase' END,
  CAST(printf('%08x', i * 2654435761 % 4294967296) AS BLOB),
  CASE WHEN i % 7 = 0 THEN NULL ELSE (i % 1000) * 0.125 END, i % 2 FROM n;
COMMIT;
)sql";

struct TDump
{
    QByteArray Utf8;   // what SQLite prepares, 0-terminated
    QString Text;      // what the parser reads
    QByteArray Schema; // the definitions the reference connection starts with
};

[[noreturn]] void Fail(const char *What, const char *Detail)
{
    std::fprintf(stderr, "%s: %s\n", What, Detail);
    std::exit(1);
}

QByteArray SchemaOf(sqlite3 *Db)
{
    QByteArray schema;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(Db, "select sql from sqlite_schema where sql is not null order by rowid", -1,
                           &statement, nullptr)
        != SQLITE_OK)
        Fail("read the schema", sqlite3_errmsg(Db));
    while (sqlite3_step(statement) == SQLITE_ROW)
        schema += reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)) + QByteArray(";\n");
    sqlite3_finalize(statement);
    return schema;
}

// Writes the database into Folder and its dump and schema beside it.
void MakeDump(const QString &Folder, const QString &DumpPath, const QString &SchemaPath)
{
    const QString path = Folder + QStringLiteral("/dump.db");
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        Fail("open", sqlite3_errmsg(db));
    if (sqlite3_exec(db, DatabaseScript, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("fill the database", sqlite3_errmsg(db));
    const QByteArray schema = SchemaOf(db);
    sqlite3_close(db);

    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        Fail("dump", "the sqlite3 shell is not installed");
    QProcess process;
    process.setStandardOutputFile(DumpPath);
    process.start(shell, {path, QStringLiteral(".dump")});
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        Fail("dump", qPrintable(process.errorString()));
    QFile schemaFile(SchemaPath);
    if (!schemaFile.open(QIODevice::WriteOnly) || schemaFile.write(schema) != schema.size())
        Fail("write the schema", qPrintable(schemaFile.errorString()));
}

QByteArray ReadFile(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        Fail("read", qPrintable(Path));
    return file.readAll();
}

// Made once, beside the benchmark in the build tree; a new name when what MakeDump
// writes changes.
const TDump &Dump()
{
    static const std::unique_ptr<TDump> dump = [] {
        const QString folder = BenchSupport::ExecutableFolder();
        const QString dumpPath = folder + QStringLiteral("/ParserDumpBench-v1.sql");
        const QString schemaPath = folder + QStringLiteral("/ParserDumpBench-v1.schema.sql");
        if (!QFileInfo::exists(dumpPath) || !QFileInfo::exists(schemaPath)) {
            const QTemporaryDir scratch;
            MakeDump(scratch.path(), scratch.filePath(QStringLiteral("dump.sql")),
                     scratch.filePath(QStringLiteral("schema.sql")));
            QFile::remove(schemaPath);
            QFile::remove(dumpPath);
            if (!QFile::rename(scratch.filePath(QStringLiteral("schema.sql")), schemaPath)
                || !QFile::rename(scratch.filePath(QStringLiteral("dump.sql")), dumpPath))
                Fail("keep the dump", qPrintable(folder));
        }
        auto made = std::make_unique<TDump>();
        made->Utf8 = ReadFile(dumpPath);
        made->Schema = ReadFile(schemaPath);
        made->Text = QString::fromUtf8(made->Utf8);
        return made;
    }();
    return *dump;
}

// SQLite's side: the statements it prepared, the failures among them.
struct TPrepared
{
    long long Statements = 0;
    long long Failures = 0;
};

// Past the statement at Text: a failed prepare leaves its tail where the error stood.
const char *EndOfStatement(const char *Text)
{
    std::string statement;
    for (const char *at = Text; *at; ++at) {
        statement += *at;
        if (*at == ';' && sqlite3_complete(statement.c_str()))
            return at + 1;
    }
    return nullptr;
}

// A connection of its own per call, with the dump's schema: the reference compiles
// against the same tables the dump fills.
class TReferenceConnection
{
public:
    TReferenceConnection()
    {
        if (sqlite3_open(":memory:", &FDb) != SQLITE_OK
            || sqlite3_exec(FDb, Dump().Schema.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail("make the reference connection", sqlite3_errmsg(FDb));
    }
    ~TReferenceConnection() { sqlite3_close(FDb); }
    TReferenceConnection(const TReferenceConnection &) = delete;
    TReferenceConnection &operator=(const TReferenceConnection &) = delete;

    // Each statement prepared and finalised in turn. The text is passed 0-terminated
    // with no length: given a length, SQLite copies the rest of the text every time.
    TPrepared PrepareAll() const
    {
        TPrepared prepared;
        const char *at = Dump().Utf8.constData();
        while (*at) {
            sqlite3_stmt *statement = nullptr;
            const char *tail = nullptr;
            const bool failed = sqlite3_prepare_v2(FDb, at, -1, &statement, &tail) != SQLITE_OK;
            prepared.Failures += failed;
            prepared.Statements += failed || statement;
            sqlite3_finalize(statement);
            if (failed)
                tail = EndOfStatement(at);
            if (!tail || tail == at)
                break;
            at = tail;
        }
        return prepared;
    }

private:
    sqlite3 *FDb = nullptr;
};

// The facade's side: a parser of its own, parsed and freed.
qsizetype ParseWithTheFacade()
{
    auto parser = std::make_unique<TSQLiteParser>();
    parser->SetSQL(Dump().Text);
    if (!parser->Successful())
        Fail("the parser rejects the dump", qPrintable(parser->FriendlyErrorMessage()));
    return parser->SQLList().Count();
}

struct THeapFigures
{
    double ParsePeak = 0;
    double ParseKept = 0;
    double SQLitePeak = 0;
};

// Measured once, untimed.
const THeapFigures &HeapFigures()
{
    static const THeapFigures figures = [] {
        THeapFigures measured;
        const double textBytes = double(Dump().Utf8.size());
        {
            auto parser = std::make_unique<TSQLiteParser>();
            StartHeapCount();
            parser->SetSQL(Dump().Text);
            measured.ParseKept = double(HeapLive.load()) / textBytes;
            measured.ParsePeak = double(HeapPeak.load()) / textBytes;
            StopHeapCount();
        }
        {
            const TReferenceConnection reference;
            StartHeapCount();
            reference.PrepareAll();
            measured.SQLitePeak = double(HeapPeak.load()) / textBytes;
            StopHeapCount();
        }
        return measured;
    }();
    return figures;
}

double SecondsSince(Clock::time_point Start)
{
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

void BM_ParseTheDumpBesideSQLite(benchmark::State &State)
{
    const TDump &dump = Dump();
    const double megabytes = double(dump.Utf8.size()) / 1e6;
    const THeapFigures &heap = HeapFigures();
    const TReferenceConnection reference;
    double sqliteSeconds = 0;
    double parserSeconds = 0;
    double firstSQLiteSeconds = 0;
    double firstParserSeconds = 0;
    TPrepared prepared;
    qsizetype parsed = 0;
    bool first = true;
    for (auto _ : State) {
        Clock::time_point start = Clock::now();
        prepared = reference.PrepareAll();
        const double sqlite = SecondsSince(start);
        start = Clock::now();
        parsed = ParseWithTheFacade();
        const double parser = SecondsSince(start);
        State.SetIterationTime(sqlite + parser);
        if (first) {
            firstSQLiteSeconds = sqlite;
            firstParserSeconds = parser;
            first = false;
            continue;
        }
        sqliteSeconds += sqlite;
        parserSeconds += parser;
    }
    if (parsed != prepared.Statements)
        Fail("statement counts differ",
             qPrintable(QStringLiteral("SQLite %1, parser %2").arg(prepared.Statements).arg(parsed)));
    const double rounds = double(State.iterations() - 1);
    const double sqliteRate = megabytes * rounds / sqliteSeconds;
    const double parserRate = megabytes * rounds / parserSeconds;
    State.counters["text_MB"] = megabytes;
    State.counters["statements"] = double(parsed);
    State.counters["sqlite_failures"] = double(prepared.Failures);
    State.counters["sqlite_MBps"] = sqliteRate;
    State.counters["parser_MBps"] = parserRate;
    State.counters["speed_ratio"] = parserRate / sqliteRate;
    State.counters["first_sqlite_MBps"] = megabytes / firstSQLiteSeconds;
    State.counters["first_parser_MBps"] = megabytes / firstParserSeconds;
    State.counters["first_speed_ratio"] = firstSQLiteSeconds / firstParserSeconds;
    State.counters["peak_heap_x"] = heap.ParsePeak;
    State.counters["kept_heap_x"] = heap.ParseKept;
    State.counters["sqlite_peak_x"] = heap.SQLitePeak;
}
BENCHMARK(BM_ParseTheDumpBesideSQLite)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each side alone, for a profiler.
void BM_SQLitePreparesTheDump(benchmark::State &State)
{
    const TReferenceConnection reference;
    for (auto _ : State)
        benchmark::DoNotOptimize(reference.PrepareAll());
    State.SetBytesProcessed(State.iterations() * Dump().Utf8.size());
}
BENCHMARK(BM_SQLitePreparesTheDump)->Unit(benchmark::kMillisecond);

// The first parse of a process also pays for the pages the heap takes from the system,
// which the later ones reuse; it is left out, as BM_ParseTheDumpBesideSQLite leaves it
// out by measuring the heap first.
void BM_ParserReadsTheDump(benchmark::State &State)
{
    ParseWithTheFacade();
    for (auto _ : State)
        benchmark::DoNotOptimize(ParseWithTheFacade());
    State.SetBytesProcessed(State.iterations() * Dump().Utf8.size());
}
BENCHMARK(BM_ParserReadsTheDump)->Unit(benchmark::kMillisecond);

} // namespace
