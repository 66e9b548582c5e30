/*
 * Holds the settings read from a QLocale against the texts Qt itself writes for that locale. The
 * parameterized suites take a locale name, build settings with FromLocale and run randomly drawn
 * dates, times and amounts through them, either comparing the text with Qt's or reading it back.
 * Plain tests then pin down the invariant settings and show that the user's settings follow
 * QLocale's default, which the whole process shares and which is therefore put back.
 */
#include "QtPrinters.h"

#include "System/Platform/DateTime.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/NumberText.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <gtest/gtest.h>

#include <random>

using namespace Jorv::System;

namespace {

// Qt's own texts of a locale are the judge of the settings read from it: the dates and
// amounts written with them must read as the locale writes them.
class LocaleSettingsTest : public testing::TestWithParam<const char *>
{
protected:
    QLocale Locale() const { return QLocale(QString::fromLatin1(GetParam())); }
};

// Blanks of every width count as one kind, and so do the minus signs.
QString Normalized(QString text)
{
    // The text came in by value, so the caller's string stays as it was. Both sides of a
    // comparison need this, or U+202F on one side would differ from U+00A0 on the other.
    return text.replace(QChar(0x00A0), u' ')
        .replace(QChar(0x202F), u' ')
        .replace(QChar(0x2212), u'-');
}

TEST_P(LocaleSettingsTest, DatesAsTheLocaleWritesThem)
{
    const QLocale locale = Locale();
    const TFormatSettings s = TFormatSettings::FromLocale(locale);
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        // Offsets of 0 to 39999 days run from 1950 into 2059, so short years of both centuries get
        // written.
        const QDate date = QDate(1950, 1, 1).addDays(random() % 40000);
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(random() % 86400) * 1000);
        const TDateTime value = EncodeDate(date.year(), date.month(), date.day())
                                + EncodeTime(time.hour(), time.minute(), time.second(), 0);
        ASSERT_EQ(FormatDateTime(s.ShortDateFormat, value, s),
                  locale.toString(date, QLocale::ShortFormat));
        ASSERT_EQ(FormatDateTime(s.LongDateFormat, value, s),
                  locale.toString(date, QLocale::LongFormat));
        ASSERT_EQ(FormatDateTime(s.ShortTimeFormat, value, s),
                  locale.toString(time, QLocale::ShortFormat));
    }
}

// Every locale's date and time text reads back, even where Qt's own formats would not
// (Japanese long times, the C locale's month names).
class LocaleRoundTripTest : public LocaleSettingsTest
{};

TEST_P(LocaleRoundTripTest, DateTimeTextReadsBack)
{
    const TFormatSettings s = TFormatSettings::FromLocale(Locale());
    std::mt19937 random(11);
    for (int i = 0; i < 300; ++i) {
        // Two-digit years read back within the century window only.
        const QDate date = QDate::currentDate().addDays(-int(random() % 15000));
        const TDateTime value
            = EncodeDate(date.year(), date.month(), date.day())
              + EncodeTime(int(random() % 24), int(random() % 60), int(random() % 60), 0);
        const QString text = DateTimeToStr(value, s);
        // Starts from a value unlike the recent dates drawn here, so a call that returned true
        // without writing the result would fail the comparison.
        TDateTime read = -1;
        ASSERT_TRUE(TryStrToDateTime(text, read, s)) << text.toStdString();
        ASSERT_EQ(read, value) << text.toStdString();
    }
}

TEST_P(LocaleSettingsTest, AmountsAsTheLocaleWritesThem)
{
    const QLocale locale = Locale();
    const TFormatSettings s = TFormatSettings::FromLocale(locale);
    std::mt19937_64 random(13);
    for (int i = 0; i < 1000; ++i) {
        const double magnitude = std::uniform_real_distribution<double>(0, 9)(random);
        // The drawn number is the exponent, so amounts from 1 to about 1e9 come up evenly by size.
        // With up to four decimals that makes about 13 significant digits, within the 15 asked for
        // below.
        const double x = (random() % 2 ? -1 : 1) * std::pow(10.0, magnitude);
        const int digits = int(random() % 5);
        ASSERT_EQ(Normalized(FloatToStrF(x, ffCurrency, 15, digits, s)),
                  Normalized(locale.toCurrencyString(x, locale.currencySymbol(), digits)))
            << x << " " << digits;
    }
    // Only Qt's side is normalized here, so the formatted amount itself must hold a plain blank
    // where Qt writes U+00A0.
    EXPECT_EQ(FloatToStrF(1.5, ffCurrency, 15, s.CurrencyDecimals, s),
              locale.toCurrencyString(1.5).replace(QChar(0x00A0), u' '));
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleSettingsTest,
                         testing::Values("de_DE", "en_US", "en_GB", "fr_FR", "nl_NL", "fi_FI",
                                         "ja_JP"),
                         [](const auto &info) { return std::string(info.param); });

// A suite of its own takes in "C" without running the comparisons with Qt's texts on it, as a
// derived fixture does not inherit its base's tests.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleRoundTripTest,
                         testing::Values("C", "de_DE", "en_US", "en_GB", "fr_FR", "nl_NL", "fi_FI",
                                         "ja_JP"),
                         [](const auto &info) { return std::string(info.param); });

TEST(FormatSettingsTest, InvariantSettings)
{
    const TFormatSettings &s = TFormatSettings::Invariant();
    EXPECT_EQ(s.DecimalSeparator, u'.');
    EXPECT_EQ(s.ThousandSeparator, u',');
    const TDateTime value = EncodeDate(2024, 1, 31) + EncodeTime(13, 5, 9, 0);
    EXPECT_EQ(DateTimeToStr(value, s), QStringLiteral("01/31/2024 13:05:09"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddddd"), value, s),
              QStringLiteral("Wednesday, 31 January 2024"));
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, s), QStringLiteral("(\u00A41,234.50)"));
}

TEST(FormatSettingsTest, UserSettingsFollowTheDefaultLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    const QChar german = TFormatSettings::User().DecimalSeparator;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // User() is asked again after the switch: settings kept from the first call would give the
    // German comma here too.
    const QChar american = TFormatSettings::User().DecimalSeparator;
    QLocale::setDefault(saved);
    EXPECT_EQ(german, u',');
    EXPECT_EQ(american, u'.');
}

} // namespace
