// What one keystroke in the table designer costs in checks, beside SQLite preparing the
// same statements: on a table of 300 columns, 50 indexes and 50 triggers (each with a
// WHEN expression), made by the sqlite3 shell, the editor's answer to a change is one
// Validate (the message box) and one IsValid (the Apply button) of the table context
// ("checks_ms"); the reference prepares, with sqlite3_prepare_v2 on its own connection
// to the same file, every statement those two checks hand to SQLite: twice the CREATE
// TABLE, each CREATE INDEX, each "SELECT " + WHEN expression and each CREATE TRIGGER
// ("prepare_ms"). "ratio" is checks / prepare in elapsed time; "cpu_ratio" the same in
// the thread's CPU time, which a loaded machine disturbs less.

#include "BenchSupport.h"
#include "Common/ContextSQLiteTable.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Rtti.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>

#include <chrono>
#include <ctime>
#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the benchmark gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

namespace {

using namespace Jorv::SQLite3;
using ChecksClock = std::chrono::steady_clock;

double ChecksBenchThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString ChecksBenchFixture()
{
    QString sql = QStringLiteral("create table t(id integer primary key");
    for (int i = 1; i < 300; ++i)
        sql += QStringLiteral(", c%1 text").arg(i);
    sql += QStringLiteral(");");
    for (int i = 1; i <= 50; ++i)
        sql += QStringLiteral("create index t_i%1 on t(c%1);").arg(i);
    for (int i = 1; i <= 50; ++i)
        sql += QStringLiteral("create trigger t_tr%1 after update of c%1 on t when new.c%1 <> old.c%1"
                              " begin update t set c%2 = new.c%1 where id = new.id; end;")
                   .arg(i)
                   .arg(i + 100);
    const QString folder = QDir::tempPath() + QStringLiteral("/stelvane-designchecks-bench");
    QDir().mkpath(folder);
    return BenchSupport::MadeByShell(folder + QStringLiteral("/wide-300-50-50-v1.db"), sql);
}

// The statements the checks prepare, as the generators write them.
QStringList ChecksBenchStatements(const TSQLiteTableInfo &Table)
{
    QStringList statements{GetCreateTableSQL(Table)};
    for (qsizetype i = 0; i < Table.Indexes()->Count(); ++i)
        statements << GetCreateIndexSQL(Table, *qobject_cast<TSQLiteIndexInfo *>(Table.Indexes()->Items(i)));
    for (qsizetype i = 0; i < Table.Triggers()->Count(); ++i) {
        const auto &trigger = *qobject_cast<TSQLiteTriggerInfo *>(Table.Triggers()->Items(i));
        statements << QStringLiteral("SELECT ") + trigger.WhenExpression() << GetCreateTriggerSQL(Table, trigger);
    }
    return statements;
}

void BM_OneKeystrokeOfChecks(benchmark::State &State)
{
    BenchSupport::StartApplication("DesignValidationBench");
    Jorv::Data::RegisterDataSetFieldClasses();
    const QString file = ChecksBenchFixture();
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&BenchSupport::BundledDriver());
    db.SetFileName(file);
    db.SetAliasName(QStringLiteral("bench"));
    auto model = std::make_unique<TDLSQLiteMetadata>();
    model->SetDatabase(&db);
    db.Open();
    Jorv::DbCommon::TBaseTableInfo *found = nullptr;
    if (!model->FindTable(QStringLiteral("t"), found)) {
        State.SkipWithError("no table t");
        return;
    }
    std::unique_ptr<TSQLiteTableInfo> design(Jorv::System::CloneObject(static_cast<TSQLiteTableInfo *>(found)));
    Stelvane::TSQLiteTableEditorContext context;
    context.SetCurrentMetadata(model.get());

    const QStringList statements = ChecksBenchStatements(*design);
    sqlite3 *reference = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &reference, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        State.SkipWithError("cannot open the file for the reference");
        return;
    }
    QList<QByteArray> texts;
    for (const QString &statement : statements)
        texts << statement.toUtf8();

    double checks = 0, prepares = 0, checksCpu = 0, preparesCpu = 0;
    qsizetype lines = 0;
    for (auto _ : State) {
        auto start = ChecksClock::now();
        double cpu = ChecksBenchThreadMs();
        QStringList messages;
        context.Validate(design.get(), messages);
        const bool valid = context.IsValid(design.get());
        checks += std::chrono::duration<double, std::milli>(ChecksClock::now() - start).count();
        checksCpu += ChecksBenchThreadMs() - cpu;
        lines = messages.size();
        benchmark::DoNotOptimize(valid);

        start = ChecksClock::now();
        cpu = ChecksBenchThreadMs();
        for (int pass = 0; pass < 2; ++pass)
            for (const QByteArray &text : texts) {
                sqlite3_stmt *stmt = nullptr;
                sqlite3_prepare_v2(reference, text.constData(), int(text.size()), &stmt, nullptr);
                sqlite3_finalize(stmt);
            }
        prepares += std::chrono::duration<double, std::milli>(ChecksClock::now() - start).count();
        preparesCpu += ChecksBenchThreadMs() - cpu;
    }
    sqlite3_close(reference);
    const double runs = double(State.iterations());
    State.counters["checks_ms"] = checks / runs;
    State.counters["prepare_ms"] = prepares / runs;
    State.counters["ratio"] = prepares > 0 ? checks / prepares : 0;
    State.counters["cpu_ratio"] = preparesCpu > 0 ? checksCpu / preparesCpu : 0;
    State.counters["statements"] = double(statements.size());
    State.counters["messages"] = double(lines);
    model.reset();
    db.Close();
}

BENCHMARK(BM_OneKeystrokeOfChecks)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
