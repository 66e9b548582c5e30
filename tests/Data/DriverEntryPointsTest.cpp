// The driver's entry points against SQLite's own header: each pointer must have the
// type of the function it is bound to, or calls through it go wrong without a word.

#include "Data/SQLite3/Driver.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <type_traits>

using Jorv::SQLite3::TSQLite3Driver;

// Keys, recovery and the index advisor are not in Debian's header.
#define CHECK_EXT(result, name, parameters)
#define CHECK_CORE(result, name, parameters) \
    static_assert(std::is_same_v<decltype(TSQLite3Driver::name), decltype(&::name)>, \
                  #name " does not have the type SQLite's header gives it");
#define CHECK_ENTRY_POINT(kind, result, name, parameters) CHECK_##kind(result, name, parameters)
JORV_SQLITE3_REQUIRED_ENTRY_POINTS(CHECK_ENTRY_POINT)
JORV_SQLITE3_ALWAYS_OPTIONAL_ENTRY_POINTS(CHECK_ENTRY_POINT)
JORV_SQLITE3_SUCCESS_ONLY_ENTRY_POINTS(CHECK_ENTRY_POINT)
JORV_SQLITE3_SPEED_ENTRY_POINTS(CHECK_ENTRY_POINT)
#undef CHECK_ENTRY_POINT
#undef CHECK_CORE
#undef CHECK_EXT

namespace {

#define COUNT_ENTRY_POINT(kind, result, name, parameters) +1
constexpr int RequiredCount = 0 JORV_SQLITE3_REQUIRED_ENTRY_POINTS(COUNT_ENTRY_POINT);
constexpr int AlwaysOptionalCount = 0 JORV_SQLITE3_ALWAYS_OPTIONAL_ENTRY_POINTS(COUNT_ENTRY_POINT);
constexpr int SuccessOnlyCount = 0 JORV_SQLITE3_SUCCESS_ONLY_ENTRY_POINTS(COUNT_ENTRY_POINT);
constexpr int SpeedCount = 0 JORV_SQLITE3_SPEED_ENTRY_POINTS(COUNT_ENTRY_POINT);
#undef COUNT_ENTRY_POINT

TEST(DriverEntryPointsTest, ListsHoldEveryEntryPointOnce)
{
    EXPECT_EQ(RequiredCount, 100);
    EXPECT_EQ(AlwaysOptionalCount, 10);
    EXPECT_EQ(SuccessOnlyCount, 35);
    EXPECT_EQ(SpeedCount, 1);

    // A name in two lists would be bound twice and counted in the wrong group.
    QStringList names;
#define NAME_ENTRY_POINT(kind, result, name, parameters) names.append(QStringLiteral(#name));
    JORV_SQLITE3_REQUIRED_ENTRY_POINTS(NAME_ENTRY_POINT)
    JORV_SQLITE3_ALWAYS_OPTIONAL_ENTRY_POINTS(NAME_ENTRY_POINT)
    JORV_SQLITE3_SUCCESS_ONLY_ENTRY_POINTS(NAME_ENTRY_POINT)
    JORV_SQLITE3_SPEED_ENTRY_POINTS(NAME_ENTRY_POINT)
#undef NAME_ENTRY_POINT
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 146);
}

} // namespace
