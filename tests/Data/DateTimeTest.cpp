/*
 * Checks the SQL text written for a day number with a fraction, first on a table of fixed cases
 * and then against SQLite's strftime on random moments. One parameterised test takes every fixed
 * case and cuts the date and time expectations out of a single string. The random test also
 * decodes each value and encodes it again, expecting exactly the same double.
 */
#include "QtPrinters.h"

#include "Data/DateTime.h"
#include "SQLiteOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace Jorv::Data;
using Jorv::System::EncodeDateTime;
using Jorv::System::TDateTime;

namespace {

constexpr double MSecsPerDay = 86400000.0;

struct DateTextCase
{
    const char *name;
    TDateTime value;
    QString dateTime;
};

void PrintTo(const DateTextCase &c, std::ostream *os)
{
    *os << c.name;
}

class DateTimeToSQLTextTest : public testing::TestWithParam<DateTextCase>
{};

TEST_P(DateTimeToSQLTextTest, WritesFixedDigits)
{
    const DateTextCase &c = GetParam();
    EXPECT_EQ(DateTimeToSQLText(c.value), c.dateTime);
    // Each expected text has ten characters of date, a space and twelve of time, so 0.5 must give
    // "1899-12-30" here and "12:00:00.000" on the next line.
    EXPECT_EQ(DateToSQLText(c.value), c.dateTime.left(10));
    EXPECT_EQ(TimeToSQLText(c.value), c.dateTime.mid(11));
}

// 1.0 - 0.4 / MSecsPerDay lies 0.4 ms before midnight, so rounding to whole milliseconds has to
// carry into the date as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeToSQLTextTest,
    testing::Values(
        DateTextCase{"DayZero", 0, "1899-12-30 00:00:00.000"},
        DateTextCase{"Noon", 0.5, "1899-12-30 12:00:00.000"},
        DateTextCase{"MillisecondsRoundedNotCut", EncodeDateTime({2024, 2, 29, 12, 0, 0, 123}),
                 "2024-02-29 12:00:00.123"},
        DateTextCase{"RoundingUpToMidnightIsTheNextDay", 1.0 - 0.4 / MSecsPerDay,
                 "1899-12-31 00:00:00.000"},
        // Before day zero the days count back while the time still counts forward.
        DateTextCase{"BeforeDayZero", -1.25, "1899-12-29 06:00:00.000"},
        DateTextCase{"FirstDay", EncodeDateTime({1, 1, 1, 0, 0, 0, 0}), "0001-01-01 00:00:00.000"},
        DateTextCase{"LastMoment", EncodeDateTime({9999, 12, 31, 23, 59, 59, 999}),
                 "9999-12-31 23:59:59.999"},
        DateTextCase{"BeyondTheLastDayClamped", 1e300, "9999-12-31 23:59:59.999"},
        DateTextCase{"BeforeTheFirstDayClamped", -1e300, "0001-01-01 00:00:00.000"},
        DateTextCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(),
                 "1899-12-30 00:00:00.000"}),
    [](const auto &info) { return std::string(info.param.name); });

// SQLite's own calendar as the judge: its text of the same moment must be ours.
TEST(DateTimeOracleTest, AgreesWithSQLitesCalendar)
{
    // Days count from 1899-12-30 as zero. Both ends are included, hence the + 1 in the modulus
    // below.
    const qint64 firstDay = -693593; // 0001-01-01
    const qint64 lastDay = 2958465;  // 9999-12-31
    // The fixed seed draws the same moments on each run, so a failure can be repeated.
    std::mt19937_64 random(1899);
    SQLiteOracle db;
    for (int i = 0; i < 2000; ++i) {
        const qint64 day = firstDay + qint64(random() % quint64(lastDay - firstDay + 1));
        const qint64 msecs = qint64(random() % 86400000);
        const double time = double(msecs) / MSecsPerDay;
        // Below zero the fraction is subtracted: 06:00 on day -1 is -1.25, while -1 + 0.25 would
        // be -0.75, which is 18:00 on day zero.
        const TDateTime value = day >= 0 ? double(day) + time : double(day) - time;
        // Julian days change at noon, so the midnight of day zero is 2415018.5. Their time runs
        // forward on both sides of it, so here it is added for negative days too.
        const double julianDay = 2415018.5 + double(day) + time;
        // Ten decimals of a day are steps of about 9 microseconds, well below the millisecond that
        // is compared.
        const auto row = db.Query(QStringLiteral("select strftime('%Y-%m-%d %H:%M:%f', %1)")
                                      .arg(julianDay, 0, 'f', 10));
        // Stops before row is dereferenced when the query gave nothing.
        ASSERT_TRUE(row);
        EXPECT_EQ(DateTimeToSQLText(value), row->Text) << day << " " << msecs;
        EXPECT_EQ(EncodeDateTime(Jorv::System::DecodeDateTime(value)), value) << day << " " << msecs;
    }
}

} // namespace
