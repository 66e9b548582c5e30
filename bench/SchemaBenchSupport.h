#pragma once

// The generated schemas and the reference read that the schema-table benchmarks
// share: N tables, each with an index and a trigger (three schema-table rows a table),
// made once per run with the bundled library in a temporary folder, and SQLite reading
// "select name, type, tbl_name, sql from main.sqlite_master" through its C API on a
// given handle, every column read as UTF-16.

#include "BenchSupport.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>

namespace SchemaBench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point Start)
{
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

inline const QString &GeneratedSchemaFile(int Tables)
{
    static QTemporaryDir folder;
    static std::map<int, QString> files;
    QString &file = files[Tables];
    if (!file.isEmpty())
        return file;
    file = folder.filePath(QStringLiteral("schema-%1.db").arg(Tables));
    auto db = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>();
    db->SetSQLite3Driver(&BenchSupport::BundledDriver());
    db->SetFileName(file);
    db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    db->Execute(QStringLiteral("begin"));
    for (int i = 0; i < Tables; ++i) {
        db->Execute(QStringLiteral("create table table_%1(id integer primary key, name text, value)").arg(i));
        db->Execute(QStringLiteral("create index table_%1_name on table_%1(name)").arg(i));
        db->Execute(QStringLiteral("create trigger table_%1_ins after insert on table_%1 begin "
                                   "update table_%1 set value = 1 where id = new.id; end")
                        .arg(i));
    }
    db->Execute(QStringLiteral("commit"));
    return file;
}

inline std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> OpenGeneratedSchema(int Tables)
{
    auto db = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>();
    db->SetSQLite3Driver(&BenchSupport::BundledDriver());
    db->SetFileName(GeneratedSchemaFile(Tables));
    db->Open();
    return db;
}

// SQLite reading the schema table on a handle; the rows it read. The benchmarks read on
// the connection's own handle, which knows the schema already: a handle of its own
// would parse the whole schema again after every change.
class SchemaTableReader
{
public:
    explicit SchemaTableReader(sqlite3 *Handle) : FDriver(BenchSupport::BundledDriver()), FDB(Handle) {}

    int Read()
    {
        const QString sql = QStringLiteral("select name, type, tbl_name, sql from main.sqlite_master");
        sqlite3_stmt *stmt = nullptr;
        FDriver.sqlite3_prepare16_v2(FDB, sql.utf16(), -1, &stmt, nullptr);
        int rows = 0;
        while (FDriver.sqlite3_step(stmt) == Jorv::SQLite3::SQLiteRow) {
            for (int column = 0; column < 4; ++column) {
                const void *text = FDriver.sqlite3_column_text16(stmt, column);
                benchmark::DoNotOptimize(
                    text ? QString::fromUtf16(static_cast<const char16_t *>(text),
                                              FDriver.sqlite3_column_bytes16(stmt, column) / 2)
                         : QString());
            }
            ++rows;
        }
        FDriver.sqlite3_finalize(stmt);
        return rows;
    }

    // Seconds of one read.
    double TimedRead()
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(Read());
        return SecondsSince(start);
    }

private:
    Jorv::SQLite3::TSQLite3Driver &FDriver;
    sqlite3 *FDB; // Not owned.
};

} // namespace SchemaBench
