/*
 * Builds a text from a format string and a list of QVariant arguments. Format and TryFormat run a
 * short-lived TFormatter, which walks the format with two cursors, one in the text and one in the
 * argument list. A form takes a "*" index, a "*" width, a "*" precision and then its value from
 * the same argument cursor, so the order of these reads decides which argument goes where. The
 * free helpers unpack a QVariant by its stored type and write the digits. A misfit comes back from
 * them as an empty optional, which TFormatter turns into a fault.
 */
#include "System/Platform/Format.h"

#include "System/Platform/Exception.h"
#include "System/Platform/NumberText.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QObject>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

// One pass over the format: literal text is copied, each form reads its argument
// and is written at once. Every mismatch throws a small failure record, turned into
// EConvertError at the edge, so TryFormat answers false without building a message.

namespace Jorv::System {

namespace {

enum class TFormatFailure { InvalidForm, ArgumentMissing };

struct TFormatFault
{
    TFormatFailure failure;
};

// Being noreturn, it lets callers read an optional straight after the check and lets Converted end
// without a return value.
[[noreturn]] void Fail(TFormatFailure failure)
{
    throw TFormatFault{failure};
}

// An integer argument as its 64 bits, with whether it is unsigned and whether it is
// only 32 bits wide (for "%u" and "%x" of a negative value).
struct TIntegerArg
{
    quint64 bits = 0;
    bool isUnsigned = false;
    bool is32Bit = false;
};

// Goes by the stored type, not by what QVariant could convert, so a QString "5" gives nothing.
// Signed values are sign-extended: an int -1 becomes 64 one-bits, and is32Bit lets Digits narrow
// it again.
std::optional<TIntegerArg> IntegerOf(const QVariant &arg)
{
    switch (arg.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        return TIntegerArg{quint64(qint64(arg.toInt())), false, true};
    case QMetaType::Long:
        // The width of long depends on the platform, so the flag is taken from its size.
        return TIntegerArg{quint64(qint64(arg.toLongLong())), false, sizeof(long) == 4};
    case QMetaType::LongLong:
        return TIntegerArg{quint64(arg.toLongLong()), false, false};
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return TIntegerArg{quint64(arg.toUInt()), true, true};
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return TIntegerArg{arg.toULongLong(), true, false};
    default:
        return std::nullopt;
    }
}

std::optional<double> FloatOf(const QVariant &arg)
{
    switch (arg.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return arg.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<QString> TextOf(const QVariant &arg)
{
    switch (arg.typeId()) {
    case QMetaType::QString:
        return arg.toString();
    case QMetaType::QChar:
        return QString(arg.toChar());
    // A plain char counts as text, while signed char and unsigned char are integers in IntegerOf.
    case QMetaType::Char:
        return QString(QLatin1Char(arg.value<char>()));
    case QMetaType::QByteArray:
        return QString::fromUtf8(arg.toByteArray());
    default:
        return std::nullopt;
    }
}

// Matches the exact pointer types listed; a variant holding a pointer to a class derived from
// QObject has its own type id and gives nothing.
std::optional<quintptr> PointerOf(const QVariant &arg)
{
    switch (arg.typeId()) {
    case QMetaType::VoidStar:
        return quintptr(arg.value<void *>());
    case QMetaType::QObjectStar:
        return quintptr(arg.value<QObject *>());
    case QMetaType::Nullptr:
        return quintptr(0);
    default:
        return std::nullopt;
    }
}

// An unsigned argument is written unsigned even for "%d", so a quint64 above the signed range gets
// no minus sign.
QString Digits(const TIntegerArg &value, bool asUnsigned, int base)
{
    if (asUnsigned || value.isUnsigned) {
        quint64 bits = value.bits;
        // Drops the sign extension: an int -1 gives 4294967295 for "%u" and FFFFFFFF for "%x".
        // Without the mask it would come out as a 64-bit value.
        if (value.is32Bit && !value.isUnsigned)
            bits &= 0xFFFFFFFFu;
        return QString::number(bits, base).toUpper();
    }
    return QString::number(qint64(value.bits), base).toUpper();
}

// Zeros after the sign until the digits reach the precision.
QString WithLeastDigits(QString text, int precision)
{
    const bool negative = text.startsWith(u'-');
    const qsizetype digits = text.size() - (negative ? 1 : 0);
    // The sign is not counted as a digit: -5 with precision 3 becomes "-005".
    if (precision > digits)
        text.insert(negative ? 1 : 0, QString(precision - digits, u'0'));
    return text;
}

QString Exponential(double value, int precision, const TFormatSettings &settings)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Precision counts all the digits of the mantissa, but QString::number wants those after the
    // point, hence the minus 1. With precision 5, 1234.5 gives "1.2345E+03" here and "1.2345E+003"
    // at the end.
    QString text = QString::number(value, 'E', std::clamp(precision, 1, 17) - 1);
    const qsizetype e = text.indexOf(u'E');
    const QString mantissa = text.left(e).replace(u'.', settings.DecimalSeparator);
    const QChar sign = text[e + 1];
    const QString exponent = text.mid(e + 2).rightJustified(3, u'0');
    return mantissa + u'E' + sign + exponent;
}

// Thousand separators in the whole part of a fixed-point text.
QString Grouped(const QString &fixed, const TFormatSettings &settings)
{
    // A text with an exponent has no long whole part to group, and a null separator means no
    // grouping.
    if (fixed.contains(u'E') || settings.ThousandSeparator.isNull())
        return fixed;
    const bool negative = fixed.startsWith(u'-');
    qsizetype end = fixed.indexOf(settings.DecimalSeparator, negative ? 1 : 0);
    if (end < 0)
        end = fixed.size();
    QString text = fixed;
    // Works from right to left, so an insertion does not shift the places still to come. For
    // "-1234567.89" the point is at 8, and separators go in at 5 and 2, giving "-1,234,567.89".
    // Stopping above the sign keeps "-123" from becoming "-,123".
    for (qsizetype at = end - 3; at > (negative ? 1 : 0); at -= 3)
        text.insert(at, settings.ThousandSeparator);
    return text;
}

// Serves one Run, as the cursors are not set back afterwards.
class TFormatter
{
public:
    TFormatter(const QString &format, const QVariantList &args, const TFormatSettings &settings)
        : m_format(format), m_args(args), m_settings(settings)
    {
    }

    QString Run()
    {
        QString result;
        result.reserve(m_format.size() + 16 * m_args.size());
        while (m_at < m_format.size()) {
            const qsizetype percent = m_format.indexOf(u'%', m_at);
            if (percent < 0) {
                result += QStringView(m_format).mid(m_at);
                break;
            }
            result += QStringView(m_format).mid(m_at, percent - m_at);
            m_at = percent + 1;
            // "%%" is settled before Form is called, so it takes no argument.
            if (Peek() == u'%') {
                result += u'%';
                ++m_at;
                continue;
            }
            result += Form();
        }
        return result;
    }

private:
    // Past the end it gives a null QChar, which is neither a digit nor any of the marks tested
    // for, so callers need no bounds check of their own.
    QChar Peek() const { return m_at < m_format.size() ? m_format[m_at] : QChar(); }

    const QVariant &NextArg()
    {
        // The index can be negative when "*:" took it from an argument, so both ends are checked.
        if (m_argIndex < 0 || m_argIndex >= m_args.size())
            Fail(TFormatFailure::ArgumentMissing);
        return m_args[m_argIndex++];
    }

    int IntegerArg()
    {
        const auto value = IntegerOf(NextArg());
        if (!value)
            Fail(TFormatFailure::InvalidForm);
        return int(qint64(value->bits));
    }

    // Digits or "*"; none gives NoNumber.
    static constexpr int NoNumber = INT_MIN;
    int Number()
    {
        if (Peek() == u'*') {
            ++m_at;
            return IntegerArg();
        }
        if (!Peek().isDigit())
            return NoNumber;
        qint64 n = 0;
        while (Peek().isDigit()) {
            // The cap of 1048576 keeps a long run of digits from overflowing; the remaining digits
            // are still consumed.
            n = std::min<qint64>(n * 10 + Peek().digitValue(), 1 << 20);
            ++m_at;
        }
        return int(n);
    }

    // The first number may be an index or a width, and only a following ":" tells which. In
    // "%1:-8s" the 1 is the index, then "-" and the width 8 are read; in "%8s" the 8 is already
    // the width.
    QString Form()
    {
        int width = Number();
        if (Peek() == u':') {
            ++m_at;
            // Moves the shared cursor, so in "%1:s %s" the second form takes argument 2. A ":"
            // without a number means index 0.
            m_argIndex = width == NoNumber ? 0 : width;
            width = NoNumber;
        }
        bool left = false;
        if (Peek() == u'-') {
            left = true;
            ++m_at;
        }
        if (width == NoNumber)
            width = Number();
        int precision = NoNumber;
        if (Peek() == u'.') {
            ++m_at;
            // A "." without digits, or a negative "*", counts as 0. NoNumber therefore remains
            // only when there is no ".", and being negative it selects the defaults later on.
            precision = std::max(Number(), 0);
        }
        if (m_at >= m_format.size())
            Fail(TFormatFailure::InvalidForm);
        const char16_t type = m_format[m_at++].toUpper().unicode();
        QString text = Converted(type, precision);
        if (width == NoNumber)
            width = 0;
        // INT_MIN cannot reach this negation: it equals NoNumber and has been turned into 0 just
        // above.
        if (width < 0) {
            left = true;
            width = -width;
        }
        if (text.size() < width)
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        return text;
    }

    QString Converted(char16_t type, int precision)
    {
        switch (type) {
        case u'S': {
            const auto text = TextOf(NextArg());
            if (!text)
                Fail(TFormatFailure::InvalidForm);
            // Width is applied later in Form, so "%5.2s" of "abc" is cut to "ab" and then padded
            // to five characters.
            return precision >= 0 && precision < text->size() ? text->left(precision) : *text;
        }
        case u'D':
        case u'U':
        case u'X': {
            const auto value = IntegerOf(NextArg());
            if (!value)
                Fail(TFormatFailure::InvalidForm);
            // X is written unsigned as well, so a hexadecimal text carries no minus sign: "%.4x"
            // of 255 gives "00FF".
            return WithLeastDigits(Digits(*value, type != u'D', type == u'X' ? 16 : 10),
                                   std::max(precision, 0));
        }
        case u'E':
        case u'F':
        case u'G':
        case u'N':
        case u'M': {
            const auto value = FloatOf(NextArg());
            if (!value)
                Fail(TFormatFailure::InvalidForm);
            return FloatText(type, *value, precision);
        }
        case u'P': {
            const auto value = PointerOf(NextArg());
            if (!value)
                Fail(TFormatFailure::InvalidForm);
            return QString::number(quint64(*value), 16).toUpper().rightJustified(16, u'0');
        }
        default:
            Fail(TFormatFailure::InvalidForm);
        }
    }

    // Precision means the count of digits for E and G, but decimals for F, N and M, so it goes
    // into a different parameter of FloatToStrF.
    QString FloatText(char16_t type, double value, int precision) const
    {
        switch (type) {
        case u'E':
            return Exponential(value, (precision >= 0 ? precision : 15), m_settings);
        case u'G':
            return FloatToStrF(value, ffGeneral, (precision >= 0 ? precision : 15), 3, m_settings);
        case u'F':
            return FloatToStrF(value, ffFixed, 17, (precision >= 0 ? precision : 2), m_settings);
        case u'N':
            return Grouped(FloatToStrF(value, ffFixed, 17, (precision >= 0 ? precision : 2), m_settings),
                           m_settings);
        // This is M, the one type left of those Converted passes on.
        default:
            return FloatToStrF(value, ffCurrency, 17,
                               (precision >= 0 ? precision : int(m_settings.CurrencyDecimals)), m_settings);
        }
    }

    // These are references, so the format, arguments and settings must outlive the formatter.
    // Format and TryFormat use it up within one expression.
    const QString &m_format;
    const QVariantList &m_args;
    const TFormatSettings &m_settings;
    qsizetype m_at = 0;
    qsizetype m_argIndex = 0;
};

// The failing format goes in as an argument, so its own percent signs are not read as forms. This
// calls back into the formatter, but both English messages have one "%s" and one text for it, so
// the fallback in FormatTranslated succeeds and the recursion ends.
QString FailureMessage(TFormatFailure failure, const QString &format)
{
    if (failure == TFormatFailure::ArgumentMissing)
        return FormatTranslated("No argument for format '%s'", {format});
    return FormatTranslated("Format '%s' invalid or incompatible with argument", {format});
}

} // namespace

QString Format(const QString &format, const QVariantList &args, const TFormatSettings &settings)
{
    try {
        return TFormatter(format, args, settings).Run();
    } catch (const TFormatFault &fault) {
        throw EConvertError(FailureMessage(fault.failure, format));
    }
}

QString Format(const QString &format, const QVariantList &args)
{
    return Format(format, args, TFormatSettings::User());
}

bool TryFormat(const QString &format, const QVariantList &args, QString &result,
               const TFormatSettings &settings)
{
    try {
        // Run builds its text in a local string, so a fault leaves result untouched.
        result = TFormatter(format, args, settings).Run();
        return true;
    } catch (const TFormatFault &) {
        return false;
    }
}

bool TryFormat(const QString &format, const QVariantList &args, QString &result)
{
    return TryFormat(format, args, result, TFormatSettings::User());
}

QString FormatTranslated(const char *english, const QVariantList &args)
{
    QString result;
    // translate gives back the English text when no translation is found. As no count is passed,
    // it also leaves "%n" in place for the formatter.
    if (TryFormat(QCoreApplication::translate("Stelvane", english), args, result))
        return result;
    // Reached when the first attempt did not fit. If the English text was what failed there, it
    // fails here again, this time with EConvertError.
    return Format(QString::fromUtf8(english), args);
}

} // namespace Jorv::System
