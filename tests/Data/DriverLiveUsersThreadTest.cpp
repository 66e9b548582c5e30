// A driver does not unload its library while a thread still runs a connection on it.

#include "DatabaseTestSupport.h"

#include "Data/SQLite3/DriverCodes.h"
#include "System/Platform/Event.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace Qt::StringLiterals;

namespace {

// The worker opens a connection and keeps it until told to go on, so the main thread can try the
// unload at a moment when the library is surely in use.
TEST(DriverLiveUsersThread, UnloadRefusesWhileAThreadHoldsAConnectionAndWorksOnceItEnds)
{
    DriverTestSupport::TLibraryFolder folder;
    const QString library = folder.Add(BuildTreePath(BUNDLED_SQLITE_PATH));
    TSQLite3Driver driver;
    EXPECT_FALSE(driver.AddLiveUser()) << "nothing is loaded yet";
    ASSERT_TRUE(driver.sqlite3drv_load_library(library));

    TEvent opened(true, false);
    TEvent mayClose(true, false);
    std::thread worker([&] {
        // The registration comes before the open and lasts until the lambda ends, after the close,
        // so the count covers the whole life of the connection.
        TSQLite3DriverLiveUser user(driver);
        sqlite3 *db = nullptr;
        driver.sqlite3_open_v2(":memory:", &db, SQLiteOpenReadWrite | SQLiteOpenCreate | SQLiteOpenFullMutex, nullptr);
        opened.SetEvent();
        mayClose.WaitFor(INFINITE);
        driver.sqlite3_close(db);
    });
    // Only after this wait is the worker sure to be registered and its open call done.
    opened.WaitFor(INFINITE);

    EXPECT_EQ(driver.LiveUsers(), 1);
    QString refusal;
    try {
        driver.sqlite3drv_unload_library();
    } catch (const Jorv::System::Exception &error) {
        refusal = error.Message();
    }
    EXPECT_EQ(refusal, u"Cannot unload the SQLite library while 1 background connection(s) use it: "
                       "close the databases that use it, then try again"_s);
    EXPECT_TRUE(driver.DriverLoaded());
    // A refusal must leave the entry points bound, because the worker still has to close through
    // them.
    EXPECT_NE(driver.sqlite3_close, nullptr);

    mayClose.SetEvent();
    // The user is deregistered as the thread ends, so the count is read only after the join.
    worker.join();
    EXPECT_EQ(driver.LiveUsers(), 0);
    driver.sqlite3drv_unload_library();
    EXPECT_FALSE(driver.DriverLoaded());
    EXPECT_FALSE(driver.AddLiveUser()) << "an unloaded driver takes no users";
}

} // namespace
