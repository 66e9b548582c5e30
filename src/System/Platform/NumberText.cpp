/*
 * Writes doubles and currency amounts as text, in fixed styles or by a format string, and reads
 * doubles and 64-bit integers back. Writing a double settles NaN and the infinities first, takes
 * the digits of the magnitude, and chooses the sign from the rounded digits. FormatFloat splits
 * its format into sections, parses one into tokens, fits the digits to its placeholders and then
 * writes token by token. The Try functions answer false and leave the output untouched on bad
 * text, where their StrTo counterparts throw EConvertError. Overloads without settings pass on
 * TFormatSettings::User().
 */
#include "System/Platform/NumberText.h"

#include "System/Platform/Exception.h"
#include "System/Platform/TextRoutines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <QCoreApplication>

// Digits come from QString::number, which is the same in every locale and rounds the
// exact binary value (ties away from zero); the settings only place separators and
// signs around them. Reading goes through std::from_chars on a text rebuilt with "."
// as the point, so neither direction depends on the C library's locale.

namespace Jorv::System {

namespace {

// Seventeen significant digits are enough to tell any two doubles apart, so a larger request is
// clamped to this.
constexpr int MaxPrecision = 17;
constexpr int MaxDecimals = 18;

// The significant digits of a non-zero magnitude, rounded to a count, without trailing
// zeros, and its decimal exponent: 1234.5 with 3 gives "123" and 3.
struct TDecimalDigits
{
    QString Digits;
    int Exponent = 0;
};

// The significant digits of TDecimalDigits, held without an allocation: the general
// style writes one per cell of an export.
struct TShortDigits
{
    // Not zero-terminated: Count is the only mark of where the digits end. The callers put at most
    // 17 digits here.
    char Digits[24];
    int Count = 0;
    int Exponent = 0;
};

// Up to 15 digits, every decimal of that many digits is farther apart than two
// neighbouring doubles, so the shortest text that reads back as the value, when it is
// no longer than the count, is the value rounded to the count: to_chars finds it without
// the big-number arithmetic that an exact rounding costs.
bool ShortDigitsOf(double magnitude, int count, TShortDigits &Result)
{
    constexpr int ShortestIsRoundedUpTo = 15;
    if (count > ShortestIsRoundedUpTo)
        return false;
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                            std::chars_format::scientific);
    if (error != std::errc())
        return false;
    const std::string_view text(buffer, std::size_t(end - buffer));
    const std::size_t exponentAt = text.find('e');
    if (exponentAt == std::string_view::npos)
        return false;
    Result.Count = 0;
    for (std::size_t i = 0; i < exponentAt; ++i) {
        if (text[i] == '.')
            continue;
        // One digit too many means that the value needs rounding. Cutting the text here would
        // truncate it instead.
        if (Result.Count >= count)
            return false;
        Result.Digits[Result.Count++] = text[i];
    }
    const std::string_view exponent = text.substr(exponentAt + 1);
    // from_chars takes a minus but not a plus, and to_chars writes "e+03", so the plus is stepped
    // over.
    const std::size_t signLength = exponent.front() == '+' ? 1 : 0;
    Result.Exponent = 0;
    std::from_chars(exponent.data() + signLength, exponent.data() + exponent.size(),
                    Result.Exponent);
    // One digit is kept whatever it is, so the result never becomes empty.
    while (Result.Count > 1 && Result.Digits[Result.Count - 1] == '0')
        --Result.Count;
    return true;
}

// Tries the short way first and falls back to an exact rounding by Qt. 1234.5 with a count of 3
// takes the fallback: "1.23e+03" becomes the digits "123" and the exponent 3.
TDecimalDigits SignificantDigits(double magnitude, int count)
{
    TDecimalDigits result;
    TShortDigits shortDigits;
    if (ShortDigitsOf(magnitude, count, shortDigits)) {
        result.Digits = QString::fromLatin1(shortDigits.Digits, shortDigits.Count);
        result.Exponent = shortDigits.Exponent;
        return result;
    }
    // The 'e' format counts the digits after the point, and one more stands before it, hence count
    // - 1.
    const QString scientific = QString::number(magnitude, 'e', count - 1);
    const qsizetype exponentAt = scientific.indexOf(u'e');
    result.Exponent = QStringView(scientific).mid(exponentAt + 1).toInt();
    result.Digits = scientific.left(exponentAt).remove(u'.');
    while (result.Digits.size() > 1 && result.Digits.endsWith(u'0'))
        result.Digits.chop(1);
    return result;
}

// Empty for an ordinary number. The writers of doubles ask this first, because the digit code
// below expects a finite value. The sign of a NaN is not shown.
std::optional<QString> NotFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return std::nullopt;
}

// Expects a finite value and a precision from 1 to MaxPrecision; FloatToStrF clamps it. With
// precision 15, 0.0001 is written plainly, 0.00001 becomes "1E-5" and 1e15 becomes "1E15".
// exponentDigits is a least width, so 1e20 with 4 gives "1E0020".
QString GeneralText(double value, int precision, int exponentDigits,
                    const TFormatSettings &settings)
{
    // Negative zero compares equal too, so it loses its sign here. Zero has no significant digit
    // for the code below to work with.
    if (value == 0)
        return QStringLiteral("0");
    // Digits of at most MaxPrecision, an exponent of at most three digits padded to at
    // most four: the text fits in a buffer on the stack, made a string once.
    TShortDigits d;
    if (!ShortDigitsOf(std::fabs(value), precision, d)) {
        const TDecimalDigits exact = SignificantDigits(std::fabs(value), precision);
        d.Count = int(std::min<qsizetype>(exact.Digits.size(), qsizetype(sizeof d.Digits)));
        for (int i = 0; i < d.Count; ++i)
            d.Digits[i] = char(exact.Digits[i].unicode());
        d.Exponent = exact.Exponent;
    }
    const char16_t point = settings.DecimalSeparator.unicode();
    char16_t text[64];
    int n = 0;
    const auto put = [&text, &n](char16_t c) { text[n++] = c; };
    const auto putDigits = [&](int From, int To) {
        for (int i = From; i < To; ++i)
            put(char16_t(d.Digits[i]));
    };
    if (value < 0)
        put(u'-');
    // The exponent is that of the rounded digits, so a value that rounds up to one more whole
    // digit switches to the exponent form as well.
    if (d.Exponent >= precision || d.Exponent < -4) {
        put(char16_t(d.Digits[0]));
        if (d.Count > 1) {
            put(point);
            putDigits(1, d.Count);
        }
        put(u'E');
        if (d.Exponent < 0)
            put(u'-');
        char exponent[8];
        const auto written = std::to_chars(exponent, exponent + sizeof exponent, std::abs(d.Exponent));
        const int length = int(written.ptr - exponent);
        for (int i = length; i < exponentDigits; ++i)
            put(u'0');
        for (int i = 0; i < length; ++i)
            put(char16_t(exponent[i]));
    } else if (d.Exponent < 0) {
        // Zeros fill the places between the point and the first significant digit: 0.05 has
        // exponent -2, which gives one zero before the "5".
        put(u'0');
        put(point);
        for (int i = 0; i < -d.Exponent - 1; ++i)
            put(u'0');
        putDigits(0, d.Count);
    } else {
        // An exponent of 3 means four whole digits. 1234.5 puts "1234" before the point and "5"
        // after it; 1200 has only the digits "12", so two zeros are added and no point is written.
        const int whole = d.Exponent + 1;
        putDigits(0, std::min(whole, d.Count));
        for (int i = d.Count; i < whole; ++i)
            put(u'0');
        if (d.Count > whole) {
            put(point);
            putDigits(whole, d.Count);
        }
    }
    return QString(reinterpret_cast<const QChar *>(text), n);
}

// An empty text counts as zeros. The IsZero checks need that, since a number without decimals has
// an empty fraction.
bool HasOnlyZeros(QStringView digits)
{
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
}

// Expects digits without a sign, as a sign would be counted as a place. "1234567" gets separators
// before the places where six and three digits remain: 1,234,567. A null separator turns grouping
// off.
QString Grouped(const QString &whole, QChar separator)
{
    if (separator.isNull())
        return whole;
    QString text;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text += separator;
        text += whole[i];
    }
    return text;
}

// The digits of a magnitude rounded to a number of decimals, before and after the point.
struct TFixedDigits
{
    QString Whole;
    QString Fraction;

    // Tells whether the rounded number shows as zero, even when the value itself is not zero.
    bool IsZero() const { return HasOnlyZeros(Whole) && HasOnlyZeros(Fraction); }
};

// With no decimals Qt writes no point, and the fraction is then empty.
TFixedDigits FixedDigits(double magnitude, int decimals)
{
    const QString text = QString::number(magnitude, 'f', decimals);
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return {text, QString()};
    return {text.left(point), text.mid(point + 1)};
}

// The whole part comes separately so that the caller can pass it grouped. Without a fraction no
// point is left dangling.
QString Joined(const TFixedDigits &d, const QString &whole, QChar point)
{
    return d.Fraction.isEmpty() ? whole : whole + point + d.Fraction;
}

// The number comes without a sign, as each negative layout places its own minus or parentheses.
// With "$" and 1.50, NegCurrFormat 8 gives "-1.50 $". A format outside the listed cases falls to
// the default: "$1.50" or "($1.50)".
QString CurrencyLayout(const QString &number, bool negative, const TFormatSettings &settings)
{
    const QString &c = settings.CurrencyString;
    if (!negative) {
        switch (settings.CurrencyFormat) {
        case 1:
            return number + c;
        case 2:
            return c + u' ' + number;
        case 3:
            return number + u' ' + c;
        default:
            return c + number;
        }
    }
    switch (settings.NegCurrFormat) {
    case 1:
        return u'-' + c + number;
    case 2:
        return c + u'-' + number;
    case 3:
        return c + number + u'-';
    case 4:
        return u'(' + number + c + u')';
    case 5:
        return u'-' + number + c;
    case 6:
        return number + u'-' + c;
    case 7:
        return number + c + u'-';
    case 8:
        return u'-' + number + u' ' + c;
    case 9:
        return u'-' + c + u' ' + number;
    case 10:
        return number + u' ' + c + u'-';
    case 11:
        return c + u' ' + number + u'-';
    case 12:
        return c + u' ' + u'-' + number;
    case 13:
        return number + u'-' + u' ' + c;
    case 14:
        return u'(' + c + u' ' + number + u')';
    case 15:
        return u'(' + number + u' ' + c + u')';
    default:
        return u'(' + c + number + u')';
    }
}

// --- format strings -------------------------------------------------------------------

struct TFormatToken
{
    enum Kind { WholeDigit, FractionDigit, Point, Exponent, Literal };
    Kind kind = Literal;
    QChar digit;  // "0" or "#" for digits
    QString text; // a literal, or "E"/"e" for the exponent
    bool alwaysSign = false;
    int exponentDigits = 0;
};

// The tokens keep the order of the format, while the counts say how many digits to ask for and how
// many to show at least. The counts must be complete before any digit is written, because the
// first placeholder depends on how many follow it.
struct TFormatSection
{
    std::vector<TFormatToken> tokens;
    bool thousands = false;
    bool scientific = false;
    int wholeDigits = 0;
    int leastWholeDigits = 0;
    int fractionDigits = 0;
    int leastFractionDigits = 0;
};

// Accepts any text: what is not recognised becomes a literal. "#,##0.0#" gives four whole places
// with at least one shown, two decimals with at least one shown, and grouping.
TFormatSection ParseSection(QStringView section)
{
    TFormatSection s;
    bool afterPoint = false;
    int firstWholeZero = -1;
    qsizetype i = 0;
    while (i < section.size()) {
        const QChar c = section[i];
        TFormatToken token;
        if (c == u'"' || c == u'\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            // A quote that is never closed takes the rest of the section. The index may then pass
            // the end by one, which the loop condition tolerates.
            const qsizetype stop = end < 0 ? section.size() : end;
            token.text = section.mid(i + 1, stop - i - 1).toString();
            i = stop + 1;
        } else if ((c == u'0' || c == u'#') && !s.scientific) {
            token.digit = c;
            if (afterPoint) {
                token.kind = TFormatToken::FractionDigit;
                ++s.fractionDigits;
                // The last "0" sets the least count, so a "#" before it is shown as well: ".#0#"
                // has three decimals and shows at least two.
                if (c == u'0')
                    s.leastFractionDigits = s.fractionDigits;
            } else {
                token.kind = TFormatToken::WholeDigit;
                if (c == u'0' && firstWholeZero < 0)
                    firstWholeZero = s.wholeDigits;
                ++s.wholeDigits;
            }
            ++i;
        } else if (c == u'.' && !s.scientific) {
            ++i;
            // A second point is dropped, and the digits after it go on counting as decimals.
            if (afterPoint)
                continue;
            afterPoint = true;
            token.kind = TFormatToken::Point;
        } else if (c == u',') {
            // Grouping applies to the whole section wherever the comma stands, so it leaves no
            // token behind.
            s.thousands = true;
            ++i;
            // The sign is required: an "E" without one is ordinary text. Only the first exponent
            // counts.
            continue;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                   && (section[i + 1] == u'+' || section[i + 1] == u'-') && !s.scientific) {
            token.kind = TFormatToken::Exponent;
            token.text = c;
            token.alwaysSign = section[i + 1] == u'+';
            i += 2;
            // At most four zeros set the exponent's least width. A fifth is written as a literal,
            // since digits are no longer placeholders after the exponent.
            while (i < section.size() && section[i] == u'0' && token.exponentDigits < 4) {
                ++token.exponentDigits;
                ++i;
            }
            s.scientific = true;
        } else {
            token.text = c;
            ++i;
        }
        s.tokens.push_back(token);
    }
    // Every place from the leftmost "0" to the point must be filled: "#,##0" gives 4 - 3 = 1, and
    // "0##" gives 3 - 0 = 3.
    if (firstWholeZero >= 0)
        s.leastWholeDigits = s.wholeDigits - firstWholeZero;
    return s;
}

// Gives one to three sections, so the first can be used without a check. A semicolon inside quotes
// does not split, and one after the second split stays in the third section. The views point into
// the format, which must outlive them.
std::vector<QStringView> SplitSections(QStringView format)
{
    std::vector<QStringView> sections;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';' && sections.size() < 2) {
            sections.push_back(format.mid(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.mid(start));
    return sections;
}

struct TSectionDigits
{
    QString whole;    // without leading zeros beyond the least count
    QString fraction; // without trailing zeros beyond the least count
    int exponent = 0;

    bool IsZero() const { return HasOnlyZeros(whole) && HasOnlyZeros(fraction); }
};

// Rounds to the places of the section, then trims or pads to its least counts. 7 with "000" gives
// "007", and 0.5 with "#.##" gives an empty whole part and the fraction "5".
TSectionDigits DigitsFor(const TFormatSection &s, double magnitude)
{
    TSectionDigits d;
    if (s.scientific) {
        // Scientific notation needs a digit before the point even when the section has no place
        // for it.
        const int whole = std::max(1, s.wholeDigits);
        const int count = whole + s.fractionDigits;
        QString digits(count, u'0');
        if (magnitude != 0) {
            const QString scientific = QString::number(magnitude, 'e', count - 1);
            const qsizetype exponentAt = scientific.indexOf(u'e');
            digits = scientific.left(exponentAt).remove(u'.');
            // Several whole places move the point to the right, so the exponent shrinks by as
            // many. 1234 with "00.0E+0" has the digits "123" and the exponent 3 - 1 = 2, written
            // as 12.3E+2.
            d.exponent = QStringView(scientific).mid(exponentAt + 1).toInt() - (whole - 1);
        }
        d.whole = digits.left(whole);
        d.fraction = digits.mid(whole);
    } else {
        const TFixedDigits fixed = FixedDigits(magnitude, s.fractionDigits);
        d.whole = fixed.Whole;
        d.fraction = fixed.Fraction;
    }
    while (!d.whole.isEmpty() && d.whole.front() == u'0')
        d.whole.remove(0, 1);
    if (d.whole.size() < s.leastWholeDigits)
        d.whole = d.whole.rightJustified(s.leastWholeDigits, u'0');
    while (d.fraction.size() > s.leastFractionDigits && d.fraction.endsWith(u'0'))
        d.fraction.chop(1);
    return d;
}

// Walks the tokens in order, so literals may stand between the digits of a number. Expects digits
// made by DigitsFor for the same section.
QString WriteSection(const TFormatSection &s, const TSectionDigits &d,
                     const TFormatSettings &settings)
{
    const bool group = s.thousands && !s.scientific && !settings.ThousandSeparator.isNull();
    QString text;
    // The digit p places from the right of the whole part, with the group separator
    // that follows it.
    const auto writeWholeDigit = [&](qsizetype p) {
        // A "#" place without a digit writes nothing. The "0" places have one already, from the
        // padding in DigitsFor.
        if (p >= d.whole.size())
            return;
        text += d.whole[d.whole.size() - 1 - p];
        if (group && p > 0 && p % 3 == 0)
            text += settings.ThousandSeparator;
    };
    int wholeIndex = 0;
    int fractionIndex = 0;
    for (const TFormatToken &token : s.tokens) {
        switch (token.kind) {
        case TFormatToken::WholeDigit: {
            const qsizetype p = s.wholeDigits - 1 - wholeIndex;
            // The first placeholder also takes the digits that have no place of their own, so a
            // number is not cut: 1234 with "0" writes 3 digits here and the last one below.
            if (wholeIndex == 0)
                for (qsizetype q = d.whole.size() - 1; q > p; --q)
                    writeWholeDigit(q);
            writeWholeDigit(p);
            ++wholeIndex;
            break;
        }
        case TFormatToken::Point:
            // A section that starts with the point has no whole placeholder, so the whole digits
            // go out here: 12.5 with ".0" gives "12.5".
            if (s.wholeDigits == 0)
                for (qsizetype q = d.whole.size() - 1; q >= 0; --q)
                    writeWholeDigit(q);
            // The point goes when trimming left no fraction: 3 with "0.##" gives "3".
            if (!d.fraction.isEmpty())
                text += settings.DecimalSeparator;
            break;
        case TFormatToken::FractionDigit:
            if (fractionIndex < d.fraction.size())
                text += d.fraction[fractionIndex];
            ++fractionIndex;
            break;
        case TFormatToken::Exponent:
            text += token.text;
            if (d.exponent < 0)
                text += u'-';
            else if (token.alwaysSign)
                text += u'+';
            text
                += QString::number(std::abs(d.exponent)).rightJustified(token.exponentDigits, u'0');
            break;
        case TFormatToken::Literal:
            text += token.text;
            break;
        }
    }
    return text;
}

// --- reading ----------------------------------------------------------------------------

// The decimal exponent of the first significant digit, to tell an overflow from an
// underflow when from_chars reports the range left.
bool IsTooSmall(const std::string &mantissa, long long exponent)
{
    const std::size_t point = mantissa.find('.');
    const std::string whole = mantissa.substr(0, point);
    const std::size_t firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string::npos)
        return exponent + (long long)(whole.size() - firstWhole) <= 0;
    const std::string fraction
        = point == std::string::npos ? std::string() : mantissa.substr(point + 1);
    const std::size_t firstFraction = fraction.find_first_not_of('0');
    if (firstFraction == std::string::npos)
        return true;
    return exponent - (long long)firstFraction <= 0;
}

// ASCII digits only. QChar::isDigit also accepts digits of other scripts, which the narrowing to
// char in TryStrToFloat would spoil.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}


} // namespace

// The precision decides only when to leave the fixed form; the number of decimals comes from
// digits alone.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &settings)
{
    if (const auto text = NotFinite(value))
        return *text;
    precision = std::clamp(precision, 1, MaxPrecision);
    if (format == ffGeneral)
        return GeneralText(value, precision, std::clamp(digits, 0, 4), settings);

    // Too many whole digits for the precision switch to the general form: 123456 with precision 5
    // becomes "1.2346E5". The rounded exponent is compared, so 99999.6 switches too.
    if (value != 0 && SignificantDigits(std::fabs(value), precision).Exponent >= precision)
        return GeneralText(value, precision, 0, settings);
    const TFixedDigits d = FixedDigits(std::fabs(value), std::clamp(digits, 0, MaxDecimals));
    // A value that rounds to zero shows no minus: -0.001 with two decimals gives "0.00".
    const bool negative = value < 0 && !d.IsZero();
    if (format == ffCurrency)
        return CurrencyLayout(
            Joined(d, Grouped(d.Whole, settings.ThousandSeparator), settings.DecimalSeparator),
            negative, settings);
    const QString number = Joined(d, d.Whole, settings.DecimalSeparator);
    return negative ? u'-' + number : number;
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToStrF(value, format, precision, digits, TFormatSettings::User());
}

// Fifteen digits hide the binary noise, so 0.1 + 0.2 shows as "0.3". The price is that the text
// may not read back as exactly the same double.
QString FloatToStr(double value, const TFormatSettings &settings)
{
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

QString FloatToStr(double value)
{
    return FloatToStr(value, TFormatSettings::User());
}

// The sections are for positive, negative and zero values. A missing or empty second or third
// section leaves its values to the rules of the others, and an empty format means FloatToStr.
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings)
{
    if (const auto text = NotFinite(value))
        return *text;
    if (format.isEmpty())
        return FloatToStr(value, settings);
    const std::vector<QStringView> sections = SplitSections(format);
    const bool hasNegative = sections.size() > 1 && !sections[1].isEmpty();
    const bool hasZero = sections.size() > 2 && !sections[2].isEmpty();

    const bool useNegative = value < 0 && hasNegative;
    TFormatSection section = ParseSection(sections[useNegative ? 1 : 0]);
    TSectionDigits digits = DigitsFor(section, std::fabs(value));
    // Zero is judged after rounding by the section first chosen, so 0.004 with two decimals uses
    // the zero section. That section has its own places, hence the digits are made again.
    if (digits.IsZero() && hasZero) {
        section = ParseSection(sections[2]);
        return WriteSection(section, DigitsFor(section, 0), settings);
    }
    const QString text = WriteSection(section, digits, settings);
    // A negative section is expected to bring its own sign, so a minus is added only when the
    // first section serves a negative value.
    return value < 0 && !useNegative && !digits.IsZero() ? u'-' + text : text;
}

QString FormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value, TFormatSettings::User());
}

// Works in integers throughout, so no binary rounding touches the amount. There is no grouping and
// no currency sign.
QString CurrToStr(TCurrency value, const TFormatSettings &settings)
{
    // Negating after the conversion to unsigned keeps the lowest value correct, whose magnitude
    // has no signed counterpart.
    const quint64 magnitude = value.Scaled < 0 ? 0 - quint64(value.Scaled) : quint64(value.Scaled);
    QString text = value.Scaled < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / TCurrency::Scale);
    // The padding keeps the zeros after the point: a remainder of 5 stands for ".0005", not ".5".
    QString fraction = QString::number(magnitude % TCurrency::Scale).rightJustified(4, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += settings.DecimalSeparator + fraction;
    return text;
}

QString CurrToStr(TCurrency value)
{
    return CurrToStr(value, TFormatSettings::User());
}

// Accepts spaces around the number, a sign, digits with the settings' point, and an exponent.
// Thousand separators and the texts "INF" and "NAN" are refused.
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    std::string mantissa;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        // Only a minus is copied, because from_chars does not accept a leading plus.
        if (text[i] == u'-')
            mantissa += '-';
        ++i;
    }
    const std::size_t digitsFrom = mantissa.size();
    int digitCount = 0;
    for (; i < n && IsDigit(text[i]); ++i, ++digitCount)
        mantissa += char(text[i].unicode());
    if (i < n && text[i] == settings.DecimalSeparator) {
        mantissa += '.';
        for (++i; i < n && IsDigit(text[i]); ++i, ++digitCount)
            mantissa += char(text[i].unicode());
    }
    // Digits on either side of the point will do: ".5" and "5." pass, a lone point does not.
    if (digitCount == 0)
        return false;
    long long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        if (i >= n || !IsDigit(text[i]))
            return false;
        // The cap keeps a long run of exponent digits from overflowing, and is still far outside
        // the range of a double.
        for (; i < n && IsDigit(text[i]); ++i)
            exponent
                = std::min<long long>(exponent * 10 + (text[i].unicode() - u'0'), 1'000'000'000);
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        return false;

    // With a comma as the separator, "12,5" has become "12.5e0" here.
    const std::string number = mantissa + 'e' + std::to_string(exponent);
    double result = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), result);
    // from_chars reports both ends of the range with the same error. "1e400" is refused, while
    // "-1e-400" is taken as zero and keeps its sign.
    if (error == std::errc::result_out_of_range) {
        if (!IsTooSmall(mantissa.substr(digitsFrom), exponent))
            return false;
        result = mantissa.front() == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || end != number.data() + number.size()) {
        return false;
    }
    value = result;
    return true;
}

bool TryStrToFloat(const QString &text, double &value)
{
    return TryStrToFloat(text, value, TFormatSettings::User());
}

double StrToFloat(const QString &text, const TFormatSettings &settings)
{
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid floating-point number").arg(text));
    return value;
}

double StrToFloat(const QString &text)
{
    return StrToFloat(text, TFormatSettings::User());
}

// Accepts leading spaces, a sign and the hexadecimal prefixes "$", "x" and "0x". Trailing spaces
// are not skipped, so "12 " fails.
bool TryStrToInt64(const QString &text, qint64 &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text as well as a sign or prefix with nothing after it.
    if (i >= n)
        return false;
    // Hexadecimal digits fill the 64 bits; decimal ones may reach 2^63 only when negative.
    const quint64 limit = base == 16
                              ? ~quint64(0)
                              : quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const int digit
            = base == 16 ? HexDigitOf(text[i]) : (IsDigit(text[i]) ? text[i].unicode() - u'0' : -1);
        if (digit < 0)
            return false;
        // Checked before multiplying, since the product itself could wrap. For a positive decimal
        // ending in 8, the magnitude so far may be at most 922337203685477579; a minus raises that
        // by one, which lets the lowest qint64 through.
        if (magnitude > (limit - quint64(digit)) / quint64(base))
            return false;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    // The negation is unsigned so that 2^63 can be negated. Hexadecimal text with the top bit set
    // turns negative: "$FFFFFFFFFFFFFFFF" gives -1.
    value = qint64(negative ? 0 - magnitude : magnitude);
    return true;
}

qint64 StrToInt64(const QString &text)
{
    qint64 value = 0;
    if (!TryStrToInt64(text, value))
        throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid integer").arg(text));
    return value;
}

} // namespace Jorv::System
