// How the program reads and writes the moments, GUIDs and Booleans SQLite has no
// storage class for. SQLite's own date functions judge the numbers: what the program
// writes must be what julianday, unixepoch and strftime make of the same moment.

#include "QtPrinters.h"

#include "Data/DateTime.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "SQLiteOracle.h"
#include "System/PlatformTestDataSet.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace Jorv::Data;
using namespace Jorv::SQLite3;
using Jorv::System::TDateTime;

namespace {

// Reads an ISO text the way the oracle's strftime writes it.
TDateTime storageMoment(const QString &text)
{
    // ntJulianDay settles how a bare number would be read; the ISO texts passed here do not depend
    // on it.
    TDateTime value = 0;
    EXPECT_TRUE(TryTextToDateTime(text, ntJulianDay, value)) << text.toStdString();
    return value;
}

// The argument goes into the SQL unquoted, so it may be a number or a number followed by modifiers
// such as 'unixepoch'. The %f in the format gives seconds with three decimals, which matches the
// milliseconds of DateTimeToSQLText. QString::arg replaces just %1 and leaves the letters of the
// format alone.
QString storageStrftime(SQLiteOracle &oracle, const QString &argument)
{
    const auto value = oracle.Query(QStringLiteral("select strftime('%Y-%m-%d %H:%M:%f', %1)")
                                        .arg(argument));
    // A missing answer becomes a text that no formatted moment equals, so the caller's comparison
    // fails with a readable message.
    return value ? value->Text : QStringLiteral("<no answer>");
}

// The storage class must be INTEGER: a REAL result fails the expectation, so queries that compute
// with fractions have to cast.
qint64 storageInteger(SQLiteOracle &oracle, const QString &sql)
{
    const auto value = oracle.Query(sql);
    EXPECT_TRUE(value && value->Type == SQLITE_INTEGER) << sql.toStdString();
    return value ? value->Integer : 0;
}

// Moments from before 1899-12-30 (where TDateTime counts the day backwards but the
// time forwards) to after 2038, with and without milliseconds.
const char *const StorageMoments[] = {
    "2024-01-02 03:04:05.006", "2024-01-01 00:00:00.000", "1970-01-01 00:00:00.000",
    "1969-12-31 23:59:58.500", "1899-12-30 12:00:00.000", "1899-12-29 06:00:00.250",
    "1800-03-01 23:59:59.999", "0001-01-01 00:00:00.000", "2100-02-28 13:14:15.999",
    "9999-12-31 23:59:59.000",
};

TEST(DataTypesStorageDates, JulianDaysAgreeWithSQLite)
{
    SQLiteOracle oracle;
    // Julian days begin at noon, so midnight at the start of 2024-01-01 falls on a half:
    // 2460310.5.
    EXPECT_EQ(DateTimeToSQLText(NumberToDateTime(2460310.5, ntJulianDay)),
              storageStrftime(oracle, QStringLiteral("2460310.5")));
    EXPECT_EQ(DateTimeToJulianDay(storageMoment(QStringLiteral("2024-01-01"))), 2460310.5);
    for (const char *text : StorageMoments) {
        const QString moment = QString::fromLatin1(text);
        SCOPED_TRACE(text);
        // The tolerance of 1e-8 day is about 0.86 ms: wide enough for the rounding of a double of
        // this size, yet under one millisecond. Around 1899-12-29 06:00 the TDateTime is -1.25
        // where a linear count would give -0.75, so the two Julian days differ by half a day and
        // are not compared.
        const double julian = DateTimeToJulianDay(storageMoment(moment));
        const auto expected = oracle.Query(QStringLiteral("select julianday('%1')").arg(moment));
        ASSERT_TRUE(expected);
        // Before 1899-12-30 the TDateTime is no longer linear in time: the Julian day
        // follows the number, as other programs that store TDateTime + 2415018.5 do.
        if (storageMoment(moment) >= 0)
            EXPECT_NEAR(julian, expected->Real, 1e-8);
        // The way back is checked for the early moments as well, because both directions use the
        // same rule for negative numbers.
        EXPECT_EQ(DateTimeToSQLText(JulianDayToDateTime(julian)), moment);
    }
}

TEST(DataTypesStorageDates, UnixCountsAgreeWithSQLiteAndKeepTheMilliseconds)
{
    SQLiteOracle oracle;
    for (const char *text : StorageMoments) {
        const QString moment = QString::fromLatin1(text);
        SCOPED_TRACE(text);
        const TDateTime value = storageMoment(moment);
        // unixepoch rounds down and not towards zero: 1969-12-31 23:59:58.500 lies 1.5 seconds
        // before 1970 and counts as -2. DateTimeToStoredNumber has to do the same.
        const qint64 seconds
            = storageInteger(oracle, QStringLiteral("select unixepoch('%1')").arg(moment));
        // 2440587.5 is the Julian day of 1970-01-01 and 86400000 the milliseconds in a day. The
        // product seldom lands exactly on a whole number, hence the round, and the cast gives the
        // INTEGER that storageInteger insists on.
        const qint64 milliseconds = storageInteger(
            oracle, QStringLiteral("select cast(round((julianday('%1') - 2440587.5) * 86400000) "
                                   "as integer)")
                        .arg(moment));
        EXPECT_EQ(DateTimeToStoredNumber(value, ntUnixTimeSec).AsInt64(), seconds);
        EXPECT_EQ(DateTimeToStoredNumber(value, ntUnixTimeMilliSec).AsInt64(), milliseconds);
        EXPECT_EQ(DateTimeToStoredNumber(value, ntUnixTimeMicroSec).AsInt64(), milliseconds * 1000);
        // Read back as stored INTEGERs: the milliseconds survive the round trip.
        EXPECT_EQ(DateTimeToSQLText(Int64ToDateTime(milliseconds, ntUnixTimeMilliSec)), moment);
        EXPECT_EQ(DateTimeToSQLText(Int64ToDateTime(milliseconds * 1000, ntUnixTimeMicroSec)),
                  moment);
        // Whole seconds have lost the fraction, so the expected text is built from the count
        // itself and not from the original moment.
        EXPECT_EQ(DateTimeToSQLText(Int64ToDateTime(seconds, ntUnixTimeSec)),
                  storageStrftime(oracle, QStringLiteral("%1, 'unixepoch'").arg(seconds)));
    }
}

TEST(DataTypesStorageDates, RealUnixCountsReadToTheSecondIntegersToTheMillisecond)
{
    // A REAL count is rounded to the whole second: 1500 ms is 1.5 s and becomes 2. The next case,
    // 2.5 s, also becomes 2, which shows that halves go to the even second and not simply up.
    EXPECT_EQ(DateTimeToSQLText(NumberToDateTime(1500.0, ntUnixTimeMilliSec)),
              "1970-01-01 00:00:02.000");
    EXPECT_EQ(DateTimeToSQLText(NumberToDateTime(2500.0, ntUnixTimeMilliSec)),
              "1970-01-01 00:00:02.000"); // halves to the even second
    EXPECT_EQ(DateTimeToSQLText(NumberToDateTime(2.5, ntUnixTimeSec)), "1970-01-01 00:00:02.000");
    EXPECT_EQ(DateTimeToSQLText(Int64ToDateTime(1500, ntUnixTimeMilliSec)),
              "1970-01-01 00:00:01.500");
    // Negative counts keep their fraction too: -1500 ms is 1.5 s before 1970, so the clock shows
    // 58.500 on the day before.
    EXPECT_EQ(DateTimeToSQLText(Int64ToDateTime(-1500, ntUnixTimeMilliSec)),
              "1969-12-31 23:59:58.500");
    EXPECT_EQ(DateTimeToSQLText(Int64ToDateTime(-1500000, ntUnixTimeMicroSec)),
              "1969-12-31 23:59:58.500");
}

TEST(DataTypesStorageDates, TicksAndTheirLimits)
{
    // A tick is 100 ns, counted from 0001-01-01, so a day has 864000000000 of them. TDateTime 0
    // lies 693593 days after that start, which gives 599264352000000000, and 1.5 adds one and a
    // half days of ticks.
    EXPECT_EQ(DateTimeToTicks(0), 599264352000000000);
    EXPECT_EQ(DateTimeToTicks(1.5), 599265648000000000);
    EXPECT_EQ(DateTimeToTicks(storageMoment(QStringLiteral("0001-01-01"))), 0);
    EXPECT_EQ(DateTimeToSQLText(TicksToDateTime(599265648000000000)), "1899-12-31 12:00:00.000");
    EXPECT_EQ(DateTimeToSQLText(Int64ToDateTime(638396640000000000, ntMicrosoftTicks)),
              "2024-01-01 00:00:00.000");
    EXPECT_THROW(DateTimeToTicks(1e300), Jorv::System::EIntOverflow);
    // Reading subtracts the 599264352000000000 ticks of TDateTime 0. From -8624107684854775808
    // that lands exactly on the lowest qint64, so this is the last count that works and one less
    // overflows.
    EXPECT_NO_THROW(TicksToDateTime(-8624107684854775807 - 1));
    EXPECT_THROW(TicksToDateTime(-8624107684854775807 - 2), Jorv::System::EIntOverflow);
    EXPECT_THROW(DateTimeToStoredNumber(1e300, ntUnixTimeMicroSec), Jorv::System::EIntOverflow);
}

class DataTypesStorageLocale : public testing::Test
{
protected:
    // Number texts are read with the decimal separator of the default locale, so the tests need
    // one that uses a point.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    // A default-constructed QLocale copies the current default. The member is built with the
    // fixture, before SetUp replaces the default, so TearDown can put the old one back for the
    // tests that follow.
    QLocale m_saved;
};

struct TStorageTextCase
{
    const char *Text;
    const char *Expected; // DateTimeToSQLText of the result; nullptr for unreadable
};

TEST_F(DataTypesStorageLocale, TextToDateTimeReadsTheIsoFormsAndNumbers)
{
    // A zone suffix is accepted but not applied: 10:30:45+02:00 stays 10:30:45. A time alone falls
    // on day 0, 1899-12-30. Digits past the milliseconds are cut, not rounded, so 45.1239 gives
    // 45.123, and 12:34:56789 reads its last three digits as milliseconds. Month and day need two
    // digits, and impossible dates or hours are refused.
    const TStorageTextCase cases[] = {
        {"2024-01-15", "2024-01-15 00:00:00.000"},
        {"  2024-01-15 10:30 ", "2024-01-15 10:30:00.000"},
        {"2024-01-15T10:30:45.123Z", "2024-01-15 10:30:45.123"},
        {"20240115 10:30", "2024-01-15 10:30:00.000"},
        {"2024-01-15T10:30:45+02:00", "2024-01-15 10:30:45.000"},
        {"2024-01-15 10:30:45-0530", "2024-01-15 10:30:45.000"},
        {"10:30", "1899-12-30 10:30:00.000"},
        {"10:30:45", "1899-12-30 10:30:45.000"},
        {"10:30:45.5", "1899-12-30 10:30:45.500"},
        {"10:30:45.05", "1899-12-30 10:30:45.050"},
        {"10:30:45.1239", "1899-12-30 10:30:45.123"},
        {"12:34:56789", "1899-12-30 12:34:56.789"},
        {"1800-01-01 06:00", "1800-01-01 06:00:00.000"},
        {"2460310.5", "2024-01-01 00:00:00.000"},
        {"2024-1-15", nullptr},
        {"2024-01-15 1030", nullptr},
        {"24:00", nullptr},
        {"2024-02-30", nullptr},
        {"abc", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const TStorageTextCase &c : cases) {
        SCOPED_TRACE(c.Text);
        TDateTime value = 0;
        const bool read = TryTextToDateTime(QString::fromUtf8(c.Text), ntJulianDay, value);
        // Unreadable text makes TextToDateTime return 0, which is also midnight on 1899-12-30. The
        // Boolean of TryTextToDateTime is what tells the two apart.
        ASSERT_EQ(read, c.Expected != nullptr);
        if (read)
            EXPECT_EQ(DateTimeToSQLText(value), QString::fromUtf8(c.Expected));
        else
            EXPECT_EQ(TextToDateTime(QString::fromUtf8(c.Text), ntJulianDay), 0);
    }
    // A time alone stays below one day; the compact date alone is a number.
    EXPECT_LT(TextToDateTime(QStringLiteral("10:30"), ntJulianDay), 1.0);
    // Eight digits without a time are taken as Julian day 20240115, about 17.8 million days after
    // TDateTime 0, although the table above reads 20240115 10:30 as a date.
    EXPECT_GT(TextToDateTime(QStringLiteral("20240115"), ntJulianDay), 1e7);
    EXPECT_EQ(DateTimeToSQLText(TextToDateTime(QStringLiteral("1704164645006"), ntUnixTimeMilliSec)),
              "2024-01-02 03:04:05.000"); // a text is read as a REAL: to the second
}

TEST_F(DataTypesStorageLocale, TextNumbersFollowTheUsersDecimalSeparator)
{
    // German uses a decimal comma, so the text with a point is unreadable and gives 0. The
    // fixture's TearDown undoes this change of locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TextToDateTime(QStringLiteral("2460310.5"), ntJulianDay), 0);
    EXPECT_EQ(DateTimeToSQLText(TextToDateTime(QStringLiteral("2460310,5"), ntJulianDay)),
              "2024-01-01 00:00:00.000");
}

TEST(DataTypesStorageDates, DateReadingsContainTheirOwnFailures)
{
    // 1e300 overflows or leaves the calendar in each of the six readings. The failure must stay
    // inside its entry, marked as not valid and with an empty text, and no exception may reach the
    // caller.
    const TDateReadings huge = GetDateReadings(1e300, false);
    ASSERT_EQ(huge.size(), 6);
    const QStringList names = {"Julian Day",        "Unix seconds",      "Unix milliseconds",
                               "Unix microseconds", "Borland TDateTime", "Microsoft Ticks"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(huge[i].Name, names[i]);
        EXPECT_FALSE(huge[i].Valid);
        EXPECT_TRUE(huge[i].Text.isEmpty());
    }
    // An integer count of milliseconds: beyond the calendar as seconds, days or
    // TDateTime, within it as the other three.
    const TDateReadings readings = GetDateReadings(1704164645006.0, true);
    ASSERT_EQ(readings.size(), 6);
    // Same order as the names above. 1704164645006 as microseconds is about 1704164.6 seconds,
    // some 19.7 days after 1970-01-01, hence 1970-01-20 further down.
    const bool valid[] = {false, false, true, true, false, true};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(readings[i].Valid, valid[i]) << readings[i].Name.toStdString();
    // The list is indexed by the number type, so its order has to match the enumeration. The .006
    // survives because the second argument says the value is an integer.
    EXPECT_EQ(readings[ntUnixTimeMilliSec].Text, "2024-01-02 03:04:05.006");
    EXPECT_EQ(readings[ntUnixTimeMicroSec].Text, "1970-01-20 17:22:44.645");
}

TEST(DataTypesStorageDates, StoredFormsFollowTheSettings)
{
    const TDateTime moment = storageMoment(QStringLiteral("2024-01-02 03:04:05.006"));
    TSQLiteStorageSettings settings;
    EXPECT_EQ(DateTimeToStoredValue(moment, Jorv::System::ftDateTime, settings).AsString(),
              "2024-01-02 03:04:05.006");
    settings.TimeType = ttTextISO8601;
    EXPECT_EQ(DateTimeToStoredValue(moment, Jorv::System::ftDateTime, settings).AsString(),
              "2024-01-02T03:04:05.006");
    // In the text forms the field type picks the part that is written: ftDate drops the time and
    // ftTime drops the date.
    EXPECT_EQ(DateTimeToStoredValue(moment, Jorv::System::ftDate, settings).AsString(), "2024-01-02");
    EXPECT_EQ(DateTimeToStoredValue(moment, Jorv::System::ftTime, settings).AsString(),
              "03:04:05.006");
    settings.TimeType = ttNumeric;
    settings.NumTimeType = ntBorland;
    const auto borland = DateTimeToStoredValue(moment, Jorv::System::ftTime, settings);
    EXPECT_EQ(borland.Type(), Jorv::System::varDouble);
    // The numeric form is not cut down to the field type: an ftTime value still carries the date,
    // so the stored double equals the full moment.
    EXPECT_EQ(borland.AsDouble(), moment);
    settings.NumTimeType = ntMicrosoftTicks;
    // Ticks are stored as a 64-bit integer, since counts of this size exceed what a double can
    // hold exactly.
    EXPECT_EQ(DateTimeToStoredValue(moment, Jorv::System::ftDate, settings).Type(),
              Jorv::System::varInt64);
}

TEST(DataTypesStorageValues, GuidsReadBackFromEveryForm)
{
    const QUuid guid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    for (TGuidType type : {gtBlob, gtText, gtTextWithBraces})
        EXPECT_EQ(StoredValueToGuid(GuidToStoredValue(guid, type)), guid) << int(type);
    EXPECT_EQ(GuidToStoredValue(guid, gtText).AsString(), "00112233-4455-6677-8899-AABBCCDDEEFF");
    // The blob holds the first three groups with their bytes reversed, so 00112233 becomes
    // 33221100, 4455 becomes 5544 and 6677 becomes 7766. The last eight bytes keep their order.
    EXPECT_EQ(GuidToStoredValue(guid, gtBlob).AsBytes().toHex().toUpper(),
              "33221100554477668899AABBCCDDEEFF");
    EXPECT_EQ(StoredValueToGuid(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}")), guid);
    // Text of the wrong form, a blob of the wrong length, a number and Null each give the null
    // GUID instead of raising.
    EXPECT_TRUE(StoredValueToGuid(QStringLiteral("00112233")).isNull());
    EXPECT_TRUE(StoredValueToGuid(Jorv::System::Variant::ByteArray("short")).isNull());
    EXPECT_TRUE(StoredValueToGuid(qint64(5)).isNull());
    EXPECT_TRUE(StoredValueToGuid(Jorv::System::Variant::Null()).isNull());
}

TEST(DataTypesStorageValues, BooleanWords)
{
    for (const char *word : {"1", "TRUE", "t", "  True  "}) {
        // The variable starts as the opposite of the expected answer, so the check fails if the
        // call returns true without setting it.
        bool value = false;
        EXPECT_TRUE(TryStrToStorageBool(QString::fromLatin1(word), value) && value) << word;
    }
    for (const char *word : {"0", "False", "F"}) {
        bool value = true;
        EXPECT_TRUE(TryStrToStorageBool(QString::fromLatin1(word), value) && !value) << word;
    }
    // Whole words are compared, so tr is refused even though t and true are both accepted.
    for (const char *word : {"yes", "2", "", "tr"}) {
        bool value = false;
        EXPECT_FALSE(TryStrToStorageBool(QString::fromLatin1(word), value)) << word;
    }
    EXPECT_TRUE(IsInWordList(QStringLiteral("a;;b"), QStringLiteral("b")));
    // The empty piece between the two semicolons counts as a word, so an empty text is found in
    // this list.
    EXPECT_TRUE(IsInWordList(QStringLiteral("a;;b"), QString()));
    // Pieces are not trimmed: the second word here is a blank followed by b.
    EXPECT_FALSE(IsInWordList(QStringLiteral("a; b"), QStringLiteral("b")));
}

// --- The date-time fields -------------------------------------------------------------------

class DataTypesStorageFields : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registration comes before the data set is built and opened, so that its date and time
        // columns get TDLDateTimeField objects, which Field relies on.
        RegisterDateTimeFieldClasses();
        const QList<PlatformTest::TTestColumn> columns = {
            {QStringLiteral("d"), Jorv::System::ftDate, 0},
            {QStringLiteral("t"), Jorv::System::ftTime, 0},
            {QStringLiteral("dt"), Jorv::System::ftDateTime, 0},
        };
        // The three columns hold the same moment, so differences between their texts come from the
        // field type alone.
        const Jorv::System::Variant moment
            = Jorv::System::Variant::FromDateTime(storageMoment(QStringLiteral("2024-01-15 10:30")));
        DataSet = std::make_unique<PlatformTest::TTestRowsDataSet>(
            columns, QList<QList<Jorv::System::Variant>>{{moment, moment, moment}});
        DataSet->Open();
    }

    TDLDateTimeField *Field(const char *name) const
    {
        // The cast gives nullptr for a field of another class, so a test should check the result
        // before using it.
        return qobject_cast<TDLDateTimeField *>(DataSet->FieldByName(QString::fromLatin1(name)));
    }

    std::unique_ptr<PlatformTest::TTestRowsDataSet> DataSet;
};

TEST_F(DataTypesStorageFields, ShowTheFixedTextsAndReadTypedText)
{
    // Stops the test if a column did not get the expected field class, before the pointers are
    // used below.
    ASSERT_TRUE(Field("d") && Field("t") && Field("dt"));
    EXPECT_EQ(Field("d")->DataType(), Jorv::System::ftDate);
    EXPECT_EQ(Field("t")->DataType(), Jorv::System::ftTime);
    EXPECT_EQ(Field("d")->DisplayText(), "2024-01-15");
    EXPECT_EQ(Field("t")->Text(), "10:30:00.000");
    EXPECT_EQ(Field("dt")->AsString(), "2024-01-15 10:30:00.000");
    TDateTime value = 0;
    EXPECT_TRUE(Field("dt")->ReadDateTime(value));
    EXPECT_EQ(DateTimeToSQLText(value), "2024-01-15 10:30:00.000");

    DataSet->Edit();
    // The Z is accepted and dropped, so the clock time is kept as typed.
    Field("dt")->SetAsString(QStringLiteral("2024-02-29T23:59:59.999Z"));
    EXPECT_EQ(Field("dt")->AsString(), "2024-02-29 23:59:59.999");
    // Empty text clears the field to Null instead of raising, and ReadDateTime then reports false.
    Field("d")->SetAsString(QString());
    EXPECT_TRUE(Field("d")->IsNull());
    EXPECT_EQ(Field("d")->Text(), "");
    EXPECT_FALSE(Field("d")->ReadDateTime(value));
}

TEST_F(DataTypesStorageFields, UnreadableTextRaisesAndKeepsTheValue)
{
    DataSet->Edit();
    EXPECT_THROW(Field("dt")->SetAsString(QStringLiteral("xyz")), Jorv::System::EConvertError);
    // The text is converted before the field is written, so a refused text leaves the old value in
    // the record being edited.
    EXPECT_EQ(Field("dt")->AsString(), "2024-01-15 10:30:00.000");
    EXPECT_THROW(Field("t")->SetAsString(QStringLiteral("24:00")), Jorv::System::EConvertError);
    EXPECT_EQ(Field("t")->AsString(), "10:30:00.000");
}

} // namespace
