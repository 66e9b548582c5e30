/*
 * Checks that StrToDateTime, given fixed filter settings, reads date texts to the same millisecond
 * as SQLite's julianday. Both readings are turned into whole milliseconds counted from 1899-12-30,
 * so they compare as integers with no floating-point tolerance. A table of edge cases runs first,
 * then 1000 generated moments that are also formatted back to their text. Texts that the reader
 * must refuse have a test of their own, since SQLite accepts some of them.
 */
#include "QtPrinters.h"

#include "SQLiteOracle.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Jorv::System;

namespace {

// The settings a dataset's filter reads its dates and times with.
TFormatSettings FilterDateSettings()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    s.DateSeparator = u'-';
    s.ShortTimeFormat = QStringLiteral("hh:mm:ss.zzz");
    s.TimeSeparator = u':';
    s.DecimalSeparator = u'.';
    return s;
}

// Milliseconds since 1899-12-30 00:00 on a straight line: before that day a TDateTime
// counts its days back but its time forward.
qint64 LinearMSecs(TDateTime value)
{
    // For 1899-12-29 06:00 the value is -1.25: the day part is -1 and the time part -0.25, which
    // has to count forward. So -1 - (-0.25) = -0.75 days, or -64800000 ms. Multiplying -1.25
    // directly would land twelve hours too early.
    const double day = std::trunc(value);
    const double linear = value >= 0 ? value : day - (value - day);
    return std::llround(linear * 86400000.0);
}

// SQLite's reading of the same text, as milliseconds on the same line.
std::optional<qint64> SQLiteMSecs(SQLiteOracle &db, const QString &text)
{
    // 2415018.5 is the Julian day of 1899-12-30 00:00, which puts both readings on the same zero.
    // A text SQLite can't read makes julianday NULL, and the cast keeps it NULL, so the type check
    // below returns nullopt.
    const auto row = db.Query(
        QStringLiteral("select cast(round((julianday('%1') - 2415018.5) * 86400000.0) as integer)")
            .arg(text));
    if (!row || row->Type != SQLITE_INTEGER)
        return std::nullopt;
    return row->Integer;
}

TEST(PlatformDateTextTest, ReadsDatesAsSQLiteDoes)
{
    SQLiteOracle db;
    const TFormatSettings s = FilterDateSettings();
    // Some fractions are finer than a millisecond, so both readers must also agree on rounding;
    // 23:59:59.9996 is close enough to midnight to carry into the next day.
    const char *texts[] = {
        "2024-01-15",
        "2024-01-15 10:30",
        "2024-01-15 10:30:45",
        "2024-01-15 10:30:45.123",
        "2024-01-15 10:30:45.5",
        "2024-01-15 10:30:45.1236",
        "2024-01-15 23:59:59.9996",
        "2024-02-29 23:59:59.999",
        "1899-12-30",
        "1899-12-29 06:00",
        "1600-02-29 12:00",
        "1900-02-28 18:00:01",
        "0001-01-01 00:00:00.000",
        "9999-12-31 23:59:59.999",
    };
    for (const char *text : texts) {
        const QString t = QString::fromLatin1(text);
        const std::optional<qint64> expected = SQLiteMSecs(db, t);
        ASSERT_TRUE(expected) << text;
        EXPECT_EQ(LinearMSecs(StrToDateTime(t, s)), *expected) << text;
    }

    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937_64 random(1899);
    for (int i = 0; i < 1000; ++i) {
        // Offsets run from 0 to 3652058, which spans 0001-01-01 to 9999-12-31, both included.
        const QDate date = QDate(1, 1, 1).addDays(qint64(random() % 3652059));
        const qint64 msecs = qint64(random() % 86400000);
        // Zero padding keeps the text in the exact form FormatDateTime must give back; 37845123 ms
        // becomes 10:30:45.123.
        const QString t = QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                              .arg(date.year(), 4, 10, QChar(u'0'))
                              .arg(date.month(), 2, 10, QChar(u'0'))
                              .arg(date.day(), 2, 10, QChar(u'0'))
                              .arg(msecs / 3600000, 2, 10, QChar(u'0'))
                              .arg(msecs / 60000 % 60, 2, 10, QChar(u'0'))
                              .arg(msecs / 1000 % 60, 2, 10, QChar(u'0'))
                              .arg(msecs % 1000, 3, 10, QChar(u'0'));
        const std::optional<qint64> expected = SQLiteMSecs(db, t);
        ASSERT_TRUE(expected) << t.toStdString();
        const TDateTime value = StrToDateTime(t, s);
        ASSERT_EQ(LinearMSecs(value), *expected) << t.toStdString();
        ASSERT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), value, s), t);
    }
}

// SQLite takes the first two (rolling the 30th of February over, and 24:00 as the
// next midnight); the filter's reader refuses them, and a date in another layout.
TEST(PlatformDateTextTest, RefusesWhatIsNoDateOrTime)
{
    SQLiteOracle db;
    EXPECT_TRUE(SQLiteMSecs(db, QStringLiteral("2024-02-30")));
    EXPECT_TRUE(SQLiteMSecs(db, QStringLiteral("24:00")));
    const TFormatSettings s = FilterDateSettings();
    EXPECT_THROW(StrToDateTime(QStringLiteral("2024-02-30"), s), EConvertError);
    EXPECT_THROW(StrToDateTime(QStringLiteral("24:00"), s), EConvertError);
    // Here the day comes first and dots stand where the settings ask for '-'.
    EXPECT_THROW(StrToDateTime(QStringLiteral("31.01.2024"), s), EConvertError);
}

} // namespace
