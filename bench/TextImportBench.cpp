// Delimited text in: DetectFields plus SQLImport of a 1,000,000-row CSV into a typed
// table in one transaction, beside the sqlite3 shell's ".import --csv --skip 1" of the
// same file into the same table; and LoadFromDelimitedText beside ".import" into an
// in-memory database. The importer reads the text twice (detection, then import); the
// shell reads it once.

#include "BenchSupport.h"

#include "Data/MemDataSet.h"
#include "Data/TextImport.h"

#include <QFile>
#include <QObject>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Jorv::Data;

namespace {

// The shell's runs and the importer's run all create this table, so both sides insert into the
// same column types. The closing semicolon also lets a dot-command follow on the next line of a
// script.
const char *Schema = "create table t(i integer, r real, a text, b text, n text);";

// Makes the CSV on the first call and returns the existing file after that, in later runs too. A
// change to the rows therefore needs a new file name, or the old rows are measured.
QString CsvFile()
{
    const QString path = BenchSupport::ExecutableFolder() + QStringLiteral("/text-import-1m-v1.csv");
    if (QFile::exists(path))
        return path;
    // The rows go to a partial name first, so an interrupted run leaves nothing that the check
    // above would take for the finished file.
    QFile file(path + QStringLiteral(".partial"));
    if (!file.open(QIODevice::WriteOnly))
        std::exit(1);
    file.write("i,r,a,b,n\n");
    QByteArray line;
    // Row 3 reads: 3,1.50,text number 3,"with, comma and ""quotes"" 3", with nothing after the
    // last comma, as every third note is empty. The quoted field makes a reader handle both
    // embedded commas and doubled quotes.
    for (int i = 1; i <= 1000000; ++i) {
        line = QByteArray::number(i) + ',' + QByteArray::number(i * 0.5, 'f', 2) + ",text number "
               + QByteArray::number(i) + ",\"with, comma and \"\"quotes\"\" " + QByteArray::number(i % 977) + "\","
               + (i % 3 == 0 ? QByteArray() : QByteArray("note")) + '\n';
        file.write(line);
    }
    file.close();
    QFile::rename(path + QStringLiteral(".partial"), path);
    return path;
}

void RunShell(const QString &db, const QString &script)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {db});
    shell.write(script.toUtf8());
    // The end of the input is what makes the shell exit; without it the unlimited wait below would
    // never return.
    shell.closeWriteChannel();
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
}

// Prepares the importer's one statement once and binds each row's parameters.
class TPreparedRunner : public QObject
{
public:
    explicit TPreparedRunner(sqlite3 *db) : FDb(db) {}
    ~TPreparedRunner() override { sqlite3_finalize(FStmt); }
    void Run(const QString &sql, Jorv::System::TParams &params)
    {
        // A new SQL text replaces the statement, while the same text reuses it. Finalizing the
        // null statement of the first call does nothing.
        if (!FStmt || sql != FSQL) {
            sqlite3_finalize(FStmt);
            FSQL = sql;
            sqlite3_prepare_v2(FDb, sql.toUtf8().constData(), -1, &FStmt, nullptr);
        }
        // SQLite numbers parameters from 1, the list from 0. Bindings outlive a reset, so each one
        // is set again for each row, nulls included.
        for (int i = 0; i < params.Count(); ++i) {
            const Jorv::System::TParam *p = params.Items(i);
            const Jorv::System::Variant &v = p->Value();
            if (v.IsNull())
                sqlite3_bind_null(FStmt, i + 1);
            else if (p->DataType() == Jorv::System::ftLargeint)
                sqlite3_bind_int64(FStmt, i + 1, v.AsInt64());
            else if (p->DataType() == Jorv::System::ftFloat)
                sqlite3_bind_double(FStmt, i + 1, v.AsDouble());
            else {
                const QString text = v.AsString();
                // The length is in bytes, two for each UTF-16 unit: "note" gives 8. SQLite has to
                // copy the text, because the string is gone before the statement is stepped.
                sqlite3_bind_text16(FStmt, i + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(FStmt);
        sqlite3_reset(FStmt);
    }

private:
    sqlite3 *FDb;
    sqlite3_stmt *FStmt = nullptr;
    QString FSQL;
};

void BM_ShellImport(benchmark::State &state)
{
    const QString csv = CsvFile();
    const QString db = BenchSupport::ExecutableFolder() + QStringLiteral("/text-import-shell.db");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(db);
        RunShell(db, QString::fromLatin1(Schema));
        // Only the import is timed, which includes starting the shell process.
        state.ResumeTiming();
        RunShell(db, QStringLiteral(".import --csv --skip 1 %1 t\n").arg(csv));
    }
}

void BM_SQLImport(benchmark::State &state)
{
    BenchSupport::StartApplication("TextImportBench");
    const QString csv = CsvFile();
    const QString db = BenchSupport::ExecutableFolder() + QStringLiteral("/text-import-ours.db");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(db);
        RunShell(db, QString::fromLatin1(Schema));
        state.ResumeTiming();
        sqlite3 *conn = nullptr;
        sqlite3_open(db.toUtf8().constData(), &conn);
        // Without an open transaction SQLite would commit each inserted row by itself.
        sqlite3_exec(conn, "begin", nullptr, nullptr, nullptr);
        {
            // This block ends the runner, and with it the prepared statement, before the
            // connection is closed; sqlite3_close refuses a connection that still has statements.
            TPreparedRunner runner(conn);
            TTextImporter importer;
            importer.SetOnSQLCallback(TSQLCallbackEvent(&runner, &TPreparedRunner::Run));
            TDLMemDataSet types;
            QFile file(csv);
            file.open(QIODevice::ReadOnly);
            // Detection fills the types that the import then works from, so the order of these two
            // calls is fixed.
            importer.DetectFields(types, file, true, u',', u'.', Jorv::System::TEncoding::UTF8(), true);
            importer.SQLImport(types, file, QStringLiteral("t"), u',', u'.', Jorv::System::TEncoding::UTF8(), true);
        }
        // The commit lies inside the measured time, as it does for the shell.
        sqlite3_exec(conn, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(conn);
    }
}

// The database lives only as long as its shell process, so creating the table has to be part of
// the same timed script.
void BM_ShellImportInMemory(benchmark::State &state)
{
    const QString csv = CsvFile();
    for (auto _ : state)
        RunShell(QStringLiteral(":memory:"), QStringLiteral("%1\n.import --csv --skip 1 %2 t\n")
                                                 .arg(QString::fromLatin1(Schema), csv));
}

void BM_LoadFromDelimitedText(benchmark::State &state)
{
    BenchSupport::StartApplication("TextImportBench");
    const QString csv = CsvFile();
    // Each iteration also times the destruction of the loaded dataset.
    for (auto _ : state) {
        TDLMemDataSet dataSet;
        QFile file(csv);
        file.open(QIODevice::ReadOnly);
        dataSet.LoadFromDelimitedText(file, Jorv::System::TEncoding::UTF8(), u',', u'.');
        benchmark::DoNotOptimize(dataSet.RecordCount());
    }
}

} // namespace

// Wall-clock time is used because the shell works in a child process, whose processor time does
// not count as this process's own.
BENCHMARK(BM_ShellImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SQLImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ShellImportInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoadFromDelimitedText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
