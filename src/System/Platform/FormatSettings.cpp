#include "System/Platform/FormatSettings.h"

#include "System/Platform/DateTime.h"

#include <QDate>

namespace Jorv::System {

// A locale's date and time formats come in Qt's letters (M month, m minute, H and h
// hours, AP the day half, t the time zone) and are rewritten into the letters the
// date-time writer and reader share (m month, n minute, h hour, ampm). The time zone
// is dropped: a TDateTime has none. The date and time separators are the first
// character of the short formats that is no letter; they stay in the formats as they
// stand, so a format written with the separator itself reads the same either way.
//
// Some locales write their long time with words between the fields (Japanese "H時mm分ss
// 秒"), which no time reader takes; the long time format of those is the short one with
// the seconds added, so that a date and time written with the user's settings reads back.
// For the same reason a short date with a month name (Qt's C locale: "d MMM yyyy")
// gives way to yyyy-mm-dd.
//
// The currency layout is read off the locale's own text of 1 and -1.

namespace {

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString Quoted(QStringView literal)
{
    const QChar quote = literal.contains(u'"') ? u'\'' : u'"';
    return quote + literal.toString() + quote;
}

// The letters Qt gives a meaning, each run rewritten; any other letter is quoted so
// that the writer does not take it for one of its own, and so is a "/" or ":" that is
// not the separator it would stand for.
QString PlatformFormat(const QString &qtFormat, QChar dateSeparator, QChar timeSeparator)
{
    QString result;
    qsizetype i = 0;
    while (i < qtFormat.size()) {
        const QChar c = qtFormat[i];
        if (c == u'\'') {
            const qsizetype end = qtFormat.indexOf(u'\'', i + 1);
            if (end == i + 1) {
                result += Quoted(u"'");
                i += 2;
                continue;
            }
            const qsizetype stop = end < 0 ? qtFormat.size() : end;
            result += Quoted(QStringView(qtFormat).mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (!IsAsciiLetter(c)) {
            const bool meansSeparator
                = (c == u'/' && c != dateSeparator) || (c == u':' && c != timeSeparator);
            if (meansSeparator || c == u'"')
                result += Quoted(QStringView(&c, 1));
            else
                result += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < qtFormat.size() && qtFormat[i + run] == c)
            ++run;
        const QString letters = qtFormat.mid(i, run);
        switch (c.unicode()) {
        case u'd':
        case u'y':
        case u's':
        case u'z':
            result += letters;
            break;
        case u'M':
            result += QString(run, u'm');
            break;
        case u'm':
            result += QString(run, u'n');
            break;
        case u'h':
        case u'H':
            result += QString(qMin<qsizetype>(run, 2), u'h');
            break;
        case u'A':
        case u'a':
            // "AP" or "ap": the day half, as one token.
            if (i + run < qtFormat.size()
                && (qtFormat[i + run] == u'P' || qtFormat[i + run] == u'p'))
                ++run;
            result += QStringLiteral("ampm");
            break;
        case u't':
            break;
        default:
            result += Quoted(letters);
            break;
        }
        i += run;
    }
    return result.trimmed();
}

// The separator is the first character outside letters and quoted parts.
QChar FirstSeparator(const QString &qtFormat, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : qtFormat) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !IsAsciiLetter(c) && !c.isSpace())
            return c;
    }
    return fallback;
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// The locale's currency text of 1 or -1 in the shape of the layout tables: "$" for the
// symbol, "1" for the number, " " for any blank.
QString CurrencyShape(const QString &text, const QString &symbol)
{
    QString shape;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!symbol.isEmpty() && QStringView(text).mid(i).startsWith(symbol)) {
            shape += u'$';
            i += symbol.size();
        } else if (text[i].isDigit()) {
            while (i < text.size() && (text[i].isDigit() || text[i] == u'.' || text[i] == u','))
                ++i;
            shape += u'1';
        } else if (IsBlank(text[i])) {
            if (!shape.endsWith(u' '))
                shape += u' ';
            ++i;
        } else if (text[i] == QChar(0x2212) || text[i] == u'-') {
            shape += u'-';
            ++i;
        } else {
            shape += text[i];
            ++i;
        }
    }
    return shape.trimmed();
}

template <std::size_t N>
int ShapeIndex(const char16_t *const (&table)[N], const QString &shape, int fallback)
{
    for (std::size_t i = 0; i < N; ++i)
        if (shape == QStringView(table[i]))
            return int(i);
    return fallback;
}

constexpr const char16_t *PositiveCurrencyShapes[] = {u"$1", u"1$", u"$ 1", u"1 $"};
constexpr const char16_t *NegativeCurrencyShapes[]
    = {u"($1)", u"-$1",  u"$-1",  u"$1-",  u"(1$)", u"-1$",  u"1-$",   u"1$-",
       u"-1 $", u"-$ 1", u"1 $-", u"$ 1-", u"$ -1", u"1- $", u"($ 1)", u"(1 $)"};

int CurrencyDecimalsOf(const QLocale &locale)
{
    const QString text = locale.toCurrencyString(1.0, QStringLiteral("$"));
    const qsizetype point = text.indexOf(locale.decimalPoint());
    if (point < 0)
        return 0;
    int count = 0;
    for (qsizetype i = point + locale.decimalPoint().size(); i < text.size() && text[i].isDigit();
         ++i)
        ++count;
    return count;
}

bool TimeReadsBack(const QString &timeFormat, const TFormatSettings &settings)
{
    const TDateTime sample = EncodeTime(13, 45, 56, 0);
    TDateTime read = -1;
    return TryStrToTime(FormatDateTime(timeFormat, sample, settings), read, settings)
           && read == sample;
}

bool DateReadsBack(const TFormatSettings &settings)
{
    const TDateTime sample = EncodeDate(QDate::currentDate().year(), 11, 23);
    TDateTime read = -1;
    return TryStrToDate(FormatDateTime(settings.ShortDateFormat, sample, settings), read, settings)
           && read == sample;
}

QString WithSeconds(const QString &timeFormat)
{
    const qsizetype minutes = timeFormat.indexOf(QStringLiteral("nn"));
    if (minutes < 0)
        return timeFormat;
    return QString(timeFormat).insert(minutes + 2, QStringLiteral(":ss"));
}

QChar FirstUnit(const QString &text, QChar fallback)
{
    return text.isEmpty() ? fallback : text.front();
}

// The month and day names, Sunday first as the settings keep them (Qt counts from Monday).
void TakeNames(TFormatSettings &s, const QLocale &locale)
{
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;
        s.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
}

} // namespace

const TFormatSettings &TFormatSettings::Invariant()
{
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.CurrencyString = QString(QChar(0x00A4));
        s.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
        s.LongDateFormat = QStringLiteral("dddd, dd mmmm yyyy");
        s.ShortTimeFormat = QStringLiteral("hh:nn");
        s.LongTimeFormat = QStringLiteral("hh:nn:ss");
        s.TimeAMString = QStringLiteral("AM");
        s.TimePMString = QStringLiteral("PM");
        TakeNames(s, QLocale::c());
        return s;
    }();
    return settings;
}

TFormatSettings TFormatSettings::FromLocale(const QLocale &locale)
{
    TFormatSettings s;
    s.DecimalSeparator = FirstUnit(locale.decimalPoint(), u'.');
    s.ThousandSeparator = FirstUnit(locale.groupSeparator(), u',');
    s.CurrencyString = locale.currencySymbol();
    s.CurrencyDecimals = quint8(CurrencyDecimalsOf(locale));
    s.CurrencyFormat = quint8(ShapeIndex(
        PositiveCurrencyShapes, CurrencyShape(locale.toCurrencyString(1.0), s.CurrencyString), 0));
    s.NegCurrFormat = quint8(ShapeIndex(
        NegativeCurrencyShapes, CurrencyShape(locale.toCurrencyString(-1.0), s.CurrencyString), 1));
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    s.DateSeparator = FirstSeparator(shortDate, u'/');
    s.TimeSeparator = FirstSeparator(shortTime, u':');
    const QChar ds = s.DateSeparator;
    const QChar ts = s.TimeSeparator;
    s.ShortDateFormat = PlatformFormat(shortDate, ds, ts);
    s.LongDateFormat = PlatformFormat(locale.dateFormat(QLocale::LongFormat), ds, ts);
    s.ShortTimeFormat = PlatformFormat(shortTime, ds, ts);
    s.LongTimeFormat = PlatformFormat(locale.timeFormat(QLocale::LongFormat), ds, ts);
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    if (!TimeReadsBack(s.LongTimeFormat, s))
        s.LongTimeFormat = WithSeconds(s.ShortTimeFormat);
    TakeNames(s, locale);
    if (!DateReadsBack(s)) {
        s.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        s.DateSeparator = u'-';
    }
    return s;
}

const TFormatSettings &TFormatSettings::User()
{
    // Built again only when the default locale has changed, so that every float
    // written does not read the whole locale.
    thread_local QLocale cachedLocale;
    thread_local TFormatSettings cached = FromLocale(cachedLocale);
    const QLocale current;
    if (current != cachedLocale) {
        cached = FromLocale(current);
        cachedLocale = current;
    }
    return cached;
}

} // namespace Jorv::System
