// Runs the SQLite driver in a process of its own and prints what it found, one
// "name=value" a line:
//
//   DriverRun describe LIBRARY
//       loads LIBRARY through the process's driver and prints what it offers;
//   DriverRun divide LIBRARY [--no-start-up]
//       arms the trap for floating-point division by zero, runs the driver's start-up
//       (unless told not to), then has SQLite call a function that divides by zero,
//       on the main thread and on a thread started afterwards.

#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"

#include <cfenv>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace Jorv::SQLite3;

namespace {

void print(const char *name, const QString &value)
{
    std::printf("%s=%s\n", name, value.toUtf8().constData());
}

void print(const char *name, bool value)
{
    std::printf("%s=%d\n", name, value ? 1 : 0);
}

int describe(const QString &library)
{
    TSQLite3Driver &driver = SQLite3Driver();
    const bool loaded = driver.sqlite3drv_load_library(library);
    print("loaded", loaded);
    print("present", driver.sqlite3drv_driver_present());
    if (!loaded)
        return 0;
    print("libversion", driver.sqlite3drv_libversion());
    print("description", driver.GetDescription());
    print("fts3", driver.sqlite3drv_supports_fts3());
    print("fts4", driver.sqlite3drv_supports_fts4());
    print("fts5", driver.sqlite3drv_supports_fts5());
    print("rtree", driver.sqlite3drv_supports_rtree());
    print("icu", driver.sqlite3drv_supports_icu());
    print("table_list", driver.sqlite3drv_supports_table_list());
    print("expert", driver.sqlite3drv_supports_expert());
    driver.sqlite3drv_unload_library();
    return 0;
}

TSQLite3Driver *divideDriver = nullptr;

void divide(sqlite3_context *context, int, sqlite3_value **arguments)
{
    // volatile: the division has to happen here, while SQLite runs the statement.
    volatile double dividend = divideDriver->sqlite3_value_double(arguments[0]);
    volatile double divisor = divideDriver->sqlite3_value_double(arguments[1]);
    divideDriver->sqlite3_result_double(context, dividend / divisor);
}

// The text SQLite makes of divide(1, 0), or the error.
QString divideByZeroInSQLite()
{
    TSQLite3Driver &driver = *divideDriver;
    sqlite3 *db = nullptr;
    driver.sqlite3_open(":memory:", &db);
    driver.sqlite3_create_function(db, "divide", 2, SQLiteUTF8, nullptr, &divide, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    QString result;
    if (driver.sqlite3_prepare_v2(db, "select cast(divide(1.0, 0.0) as text)", -1, &stmt, nullptr) == SQLiteOk
        && driver.sqlite3_step(stmt) == SQLiteRow)
        result = QString::fromUtf8(reinterpret_cast<const char *>(driver.sqlite3_column_text(stmt, 0)));
    else
        result = QStringLiteral("error: ") + QString::fromUtf8(driver.sqlite3_errmsg(db));
    driver.sqlite3_finalize(stmt);
    driver.sqlite3_close(db);
    return result;
}

int divideByZero(const QString &library, bool startUp)
{
    feenableexcept(FE_DIVBYZERO);
    if (startUp)
        StartUpSQLite3Driver();
    TSQLite3Driver &driver = SQLite3Driver();
    if (!driver.sqlite3drv_load_library(library)) {
        print("loaded", false);
        return 1;
    }
    divideDriver = &driver;
    print("main", divideByZeroInSQLite());
    QString onThread;
    std::thread([&onThread] { onThread = divideByZeroInSQLite(); }).join();
    print("thread", onThread);
    driver.sqlite3drv_unload_library();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc >= 3 && std::strcmp(argv[1], "describe") == 0)
        return describe(QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "divide") == 0)
        return divideByZero(QString::fromLocal8Bit(argv[2]),
                            !(argc >= 4 && std::strcmp(argv[3], "--no-start-up") == 0));
    std::fprintf(stderr, "usage: DriverRun describe LIBRARY | divide LIBRARY [--no-start-up]\n");
    return 2;
}
