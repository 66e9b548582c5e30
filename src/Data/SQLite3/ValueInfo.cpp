#include "Data/SQLite3/ValueInfo.h"

#include "Data/SQLLiterals.h"
#include "Data/SQLite3/DriverCodes.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/NumberText.h"
#include "System/Platform/TextRoutines.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace Jorv::SQLite3 {

// How SQLite types a value, as far as the value inspector, the record data, the
// schema designer and the type mappings need to predict it: which class a column
// keeps of a bound value, what a STRICT column refuses, and what a typed text means
// as each class. Nothing here raises for bad input or keeps state; every function
// reads its arguments and, where it says so, the user's number format.
//
// The rules follow SQLite's own closely but not in every corner, and the callers rely
// on these rules rather than on SQLite's: the text of a number is trimmed of every
// control character (SQLite skips only its six blanks), and -2^63 as a real counts as
// an integer (SQLite keeps it a real).
//
// Numbers are read and written here without the C library's locale: a Qt program runs
// under the user's, where strtod and printf may use a decimal comma.

using System::TFormatSettings;

namespace {

constexpr double ValueInfoTwoTo63 = 9223372036854775808.0;

// A real truncated toward zero, held to the signed 64-bit range (NaN gives 0).
qint64 TruncToInt64(double X)
{
    if (std::isnan(X))
        return 0;
    if (X >= ValueInfoTwoTo63)
        return std::numeric_limits<qint64>::max();
    if (X < -ValueInfoTwoTo63)
        return std::numeric_limits<qint64>::min();
    return qint64(X);
}

bool TryStrToFloatInvariant(const QString &Text, double &Value)
{
    return System::TryStrToFloat(Text, Value, TFormatSettings::Invariant());
}

// How SQLite reads a value as a number: its kind (scText when it is none) and, when
// the float parse succeeded, its value. A text beyond the double range is a real of
// unknown value.
struct TNumericReading
{
    TSQLiteStorageClass Kind = scText;
    bool HasValue = false;
    double Value = 0;
};

TNumericReading ReadNumeric(TSQLiteStorageClass Bound, const QString &Text, double X)
{
    TNumericReading reading;
    if (Bound != scText) {
        reading.Kind = Bound;
        reading.HasValue = true;
        reading.Value = X;
        return reading;
    }
    reading.Kind = ClassifyNumericText(Text);
    if (reading.Kind != scText)
        reading.HasValue = TryStrToFloatInvariant(System::Trim(Text), reading.Value);
    return reading;
}

// --- the round-trip float text ---------------------------------------------------

// The significant digits of a float with its decimal exponent E: the value is
// 0.Digits times 10 to the power E. Empty digits: the value has no such form.
struct TFloatDigits
{
    bool Negative = false;
    char Digits[24] = {};
    int Count = 0;
    int Exponent = 0;
};

// printf's %.*e with Precision - 1 digits after the point, taken apart.
TFloatDigits FloatToDigits(double X, int Precision)
{
    TFloatDigits d;
    char text[64];
    const auto [last, error] = std::to_chars(text, text + sizeof text - 1, X,
                                            std::chars_format::scientific, Precision - 1);
    if (error != std::errc())
        return d;
    const char *const end = last;
    const char *p = text;
    if (*p == '-') {
        d.Negative = true;
        ++p;
    }
    const char *e = std::find_if(p, end, [](char c) { return c == 'e' || c == 'E'; });
    if (e == end)
        return d;
    for (; p < e && d.Count < int(sizeof d.Digits); ++p) {
        if (*p != '.')
            d.Digits[d.Count++] = *p;
    }
    while (d.Count >= 2 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    const char *exponent = e + 1;
    if (exponent < end && *exponent == '+')
        ++exponent;
    int power = 0;
    std::from_chars(exponent, end, power);
    d.Exponent = power + 1;
    return d;
}

// Fixed-point from 1E-7 up to below 1E18, scientific beyond, without a "+" in the
// exponent. Writes at most 40 characters.
qsizetype DigitsToFloatText(const TFloatDigits &D, char *Out)
{
    char *o = Out;
    if (D.Negative)
        *o++ = '-';
    const int e = D.Exponent;
    if (D.Count == 0) {
        // nothing to write
    } else if (e >= -6 && e <= 0) {
        *o++ = '0';
        *o++ = '.';
        o = std::fill_n(o, -e, '0');
        o = std::copy_n(D.Digits, D.Count, o);
    } else if (e >= 1 && e <= 18) {
        if (e < D.Count) {
            o = std::copy_n(D.Digits, e, o);
            *o++ = '.';
            o = std::copy_n(D.Digits + e, D.Count - e, o);
        } else {
            o = std::copy_n(D.Digits, D.Count, o);
            o = std::fill_n(o, e - D.Count, '0');
        }
    } else {
        *o++ = D.Digits[0];
        if (D.Count > 1) {
            *o++ = '.';
            o = std::copy_n(D.Digits + 1, D.Count - 1, o);
        }
        *o++ = 'E';
        o = std::to_chars(o, o + 8, e - 1).ptr;
    }
    return o - Out;
}

// No text of fewer digits than the shortest one that reads back can read back, so the
// precisions below its digit count need no try; most doubles need 16 or 17 digits.
int FirstPrecisionThatMayReadBack(double X)
{
    char text[40];
    const auto [end, error] = std::to_chars(text, text + sizeof text, X,
                                            std::chars_format::scientific);
    if (error != std::errc())
        return 15;
    int digits = 0;
    for (const char *p = text; p < end && *p != 'e'; ++p)
        digits += *p >= '0' && *p <= '9';
    return std::clamp(digits, 15, 17);
}

bool ReadsBackExactly(const char *Text, qsizetype Length, double X)
{
    double value = 0;
    const auto [end, error] = std::from_chars(Text, Text + Length, value);
    return error == std::errc() && end == Text + Length
           && std::bit_cast<quint64>(value) == std::bit_cast<quint64>(X);
}

// The platform's general format; only reached for what has no digits (infinities, NaN).
QString GeneralRoundTripStr(double X)
{
    QString text;
    for (int precision = 15; precision <= 17; ++precision) {
        text = System::FloatToStrF(X, System::ffGeneral, precision, 0,
                                   TFormatSettings::Invariant());
        const QByteArray latin = text.toLatin1();
        if (ReadsBackExactly(latin.constData(), latin.size(), X))
            break;
    }
    return text;
}

} // namespace

// --- classes, affinities and STRICT types -------------------------------------

TSQLiteStorageClass SQLiteTypeToStorageClass(int SQLiteType)
{
    switch (SQLiteType) {
    case SQLiteInteger:
        return scInteger;
    case SQLiteFloat:
        return scReal;
    case SQLiteText:
        return scText;
    case SQLiteBlob:
        return scBlob;
    default:
        return scNull;
    }
}

TSQLiteAffinity DeclaredTypeAffinity(const QString &DeclaredType)
{
    // Folded the way SQLite folds it, A to Z only: a dotless i does not make an INT.
    const QString type = System::LowerCase(DeclaredType);
    const auto has = [&type](const char *Word) { return type.contains(QLatin1String(Word)); };
    if (has("int"))
        return afInteger;
    if (has("char") || has("clob") || has("text"))
        return afText;
    if (type.isEmpty() || has("blob"))
        return afBlob;
    if (has("real") || has("floa") || has("doub"))
        return afReal;
    return afNumeric;
}

QString AffinityToStr(TSQLiteAffinity Affinity)
{
    switch (Affinity) {
    case afText:
        return QStringLiteral("TEXT");
    case afNumeric:
        return QStringLiteral("NUMERIC");
    case afInteger:
        return QStringLiteral("INTEGER");
    case afReal:
        return QStringLiteral("REAL");
    default:
        return QStringLiteral("BLOB");
    }
}

TSQLiteStrictType DeclaredTypeToStrictType(const QString &DeclaredType)
{
    const QString type = System::LowerCase(System::Trim(DeclaredType));
    if (type == u"int" || type == u"integer")
        return stInt;
    if (type == u"real")
        return stReal;
    if (type == u"text")
        return stText;
    if (type == u"blob")
        return stBlob;
    if (type == u"any")
        return stAny;
    return stNone;
}

TColumnTypeWord GetColumnTypeInfo(const QString &DeclaredType, bool StrictTable)
{
    return MakeColumnTypeWord(DeclaredTypeAffinity(DeclaredType),
                              StrictTable ? DeclaredTypeToStrictType(DeclaredType) : stNone);
}

TSQLiteStorageClasses PossibleStorageClasses(TColumnTypeWord Word)
{
    const TSQLiteStorageClasses all{scNull, scInteger, scReal, scText, scBlob};
    switch (StrictTypeByte(Word)) {
    case stInt:
        return {scNull, scInteger};
    case stReal:
        return {scNull, scReal};
    case stText:
        return {scNull, scText};
    case stBlob:
        return {scNull, scBlob};
    case stAny:
        return all;
    case stNone:
        break;
    default:
        return {};
    }
    switch (AffinityByte(Word)) {
    case afText:
        return {scNull, scText, scBlob};
    case afReal:
        return {scNull, scReal, scText, scBlob};
    default:
        return all;
    }
}

QString StorageClassToStr(TSQLiteStorageClass StorageClass)
{
    switch (StorageClass) {
    case scInteger:
        return QStringLiteral("INTEGER");
    case scReal:
        return QStringLiteral("REAL");
    case scText:
        return QStringLiteral("TEXT");
    case scBlob:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("NULL");
    }
}

QString StorageClassSetToStr(TSQLiteStorageClasses Classes)
{
    QString text;
    for (const TSQLiteStorageClass c : {scInteger, scReal, scText, scBlob, scNull}) {
        if (!Classes.Contains(c))
            continue;
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += StorageClassToStr(c);
    }
    return text;
}

// --- what SQLite keeps ----------------------------------------------------------

TSQLiteStorageClass ClassifyNumericText(const QString &Text)
{
    const QString text = System::Trim(Text);
    const qsizetype n = text.size();
    const auto isDigit = [&](qsizetype i) { return i < n && text[i] >= u'0' && text[i] <= u'9'; };
    qsizetype i = 0;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int mantissaDigits = 0;
    for (; isDigit(i); ++i)
        ++mantissaDigits;
    bool isReal = false;
    if (i < n && text[i] == u'.') {
        isReal = true;
        for (++i; isDigit(i); ++i)
            ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return scText;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        isReal = true;
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        int exponentDigits = 0;
        for (; isDigit(i); ++i)
            ++exponentDigits;
        if (exponentDigits == 0)
            return scText;
    }
    if (i != n)
        return scText;
    qint64 ignored = 0;
    return !isReal && System::TryStrToInt64(text, ignored) ? scInteger : scReal;
}

bool IsIntegralFloat(double X)
{
    return X >= -ValueInfoTwoTo63 && X < ValueInfoTwoTo63 && std::trunc(X) == X;
}

bool IsSafeInteger(qint64 V)
{
    constexpr qint64 TwoTo53 = qint64(1) << 53;
    return V >= -TwoTo53 && V <= TwoTo53;
}

TSQLiteStorageClass AffinityStorageClass(TSQLiteAffinity Affinity, TSQLiteStorageClass Bound,
                                         const QString &Text, double X)
{
    if (Bound == scNull || Bound == scBlob || Affinity == afBlob)
        return Bound;
    if (Affinity == afText)
        return scText;
    const TNumericReading reading = ReadNumeric(Bound, Text, X);
    if (reading.Kind == scText)
        return scText;
    if (!reading.HasValue)
        return scReal;
    switch (Affinity) {
    case afReal:
        return scReal;
    case afNumeric:
    case afInteger:
        return reading.Kind == scReal && IsIntegralFloat(reading.Value) ? scInteger
                                                                         : reading.Kind;
    default:
        return Bound;
    }
}

bool TryGetStoredClass(TColumnTypeWord Word, TSQLiteStorageClass Bound, const QString &Text,
                       double X, TSQLiteStorageClass &Kept)
{
    Kept = Bound;
    const std::uint8_t strict = StrictTypeByte(Word);
    if (strict == stNone) {
        Kept = AffinityStorageClass(TSQLiteAffinity(AffinityByte(Word)), Bound, Text, X);
        return true;
    }
    if (Bound == scNull) {
        Kept = scNull;
        return true;
    }
    switch (strict) {
    case stAny:
        return true;
    case stInt: {
        Kept = scInteger;
        if (Bound == scBlob)
            return false;
        const TNumericReading reading = ReadNumeric(Bound, Text, X);
        return reading.Kind == scInteger
               || (reading.Kind == scReal && reading.HasValue && IsIntegralFloat(reading.Value));
    }
    case stReal:
        Kept = scReal;
        return Bound != scBlob && ReadNumeric(Bound, Text, X).Kind != scText;
    case stText:
        Kept = scText;
        return Bound != scBlob;
    case stBlob:
        return Bound == scBlob;
    default:
        return false;
    }
}

// --- values typed by the user ---------------------------------------------------

TSQLiteValue ParseSQLiteValue(TSQLiteStorageClass StorageClass, const QString &Text)
{
    TSQLiteValue value;
    switch (StorageClass) {
    case scInteger:
        if (!System::TryStrToInt64(System::Trim(Text), value.AsInt)) {
            value.AsInt = 0;
            value.Problem = vpNotAnInteger;
        }
        break;
    case scReal:
        if (!TryStrToFloatAnyFormat(System::Trim(Text), value.AsFloat)) {
            value.AsFloat = 0;
            value.Problem = vpNotAReal;
        }
        break;
    case scBlob: {
        const QString hex = RemoveWhitespace(Text);
        if (IsHexText(hex))
            value.AsBytes = Data::HexToBytes(hex);
        else
            value.Problem = vpNotHexBytes;
        break;
    }
    default:
        break;
    }
    return value;
}

bool TryStrToFloatAnyFormat(const QString &Text, double &Value)
{
    return TryStrToFloatInvariant(Text, Value)
           || System::TryStrToFloat(Text, Value, TFormatSettings::User());
}

std::vector<TSQLiteStorageOption> GetStorageOptions(TColumnTypeWord Word, const QString &Text)
{
    std::vector<TSQLiteStorageOption> options;
    TSQLiteStorageClasses listed;
    for (const TSQLiteStorageClass bound : {scInteger, scReal, scText, scBlob, scNull}) {
        const TSQLiteValue value = ParseSQLiteValue(bound, Text);
        TSQLiteStorageClass kept = scNull;
        if (!value.Ok() || !TryGetStoredClass(Word, bound, Text, value.AsFloat, kept)
            || listed.Contains(kept))
            continue;
        listed.Include(kept);
        options.push_back({bound, kept});
    }
    return options;
}

QString StoredValuePreview(TSQLiteStorageOption Option, const QString &Text,
                           const TSQLiteValue &Value)
{
    switch (Option.Stored) {
    case scInteger: {
        qint64 integer = 0;
        double real = 0;
        if (Option.Bound == scInteger)
            integer = Value.AsInt;
        else if (Option.Bound == scReal)
            integer = TruncToInt64(Value.AsFloat);
        else if (!System::TryStrToInt64(System::Trim(Text), integer))
            integer = TryStrToFloatAnyFormat(System::Trim(Text), real) ? TruncToInt64(real) : 0;
        return QString::number(integer);
    }
    case scReal: {
        double real = 0;
        if (Option.Bound == scReal)
            real = Value.AsFloat;
        else if (Option.Bound == scInteger)
            real = double(Value.AsInt);
        else if (!TryStrToFloatAnyFormat(System::Trim(Text), real))
            real = 0;
        return FloatToRoundTripStr(real);
    }
    case scText:
        return ShortVisibleText(Text, 60);
    case scBlob:
        return BytesToHexPreview(Value.AsBytes, 32);
    default:
        return {};
    }
}

// --- text for one line ----------------------------------------------------------

QString FloatToRoundTripStr(double X)
{
    char text[48];
    qsizetype length = 0;
    for (int precision = FirstPrecisionThatMayReadBack(X); precision <= 17; ++precision) {
        const TFloatDigits digits = FloatToDigits(X, precision);
        if (digits.Count == 0) {
            length = 0;
            break;
        }
        length = DigitsToFloatText(digits, text);
        if (ReadsBackExactly(text, length, X))
            return QString::fromLatin1(text, length);
    }
    if (length > 0) // 17 digits; they read back for every finite value
        return QString::fromLatin1(text, length);
    return GeneralRoundTripStr(X);
}

QString ShowControlChars(const QString &Text)
{
    QString result;
    result.reserve(Text.size());
    for (const QChar c : Text) {
        switch (c.unicode()) {
        case u'\t':
            result += QStringLiteral("<TAB>");
            break;
        case u'\n':
            result += QStringLiteral("<LF>");
            break;
        case u'\r':
            result += QStringLiteral("<CR>");
            break;
        case u'\0':
            result += QStringLiteral("<NUL>");
            break;
        default:
            result += c;
        }
    }
    return result;
}

QString ShortVisibleText(const QString &Text, qsizetype MaxLength)
{
    const QString visible = ShowControlChars(Text);
    if (visible.size() <= MaxLength)
        return visible;
    return visible.left(std::max<qsizetype>(MaxLength, 0)) + QStringLiteral("...");
}

QString BytesToHexPreview(const QByteArray &Bytes, qsizetype MaxCount)
{
    if (Bytes.isEmpty())
        return {};
    const qsizetype shown = MaxCount > 0 && MaxCount < Bytes.size() ? MaxCount : Bytes.size();
    QString text = QString::fromLatin1(Bytes.left(shown).toHex(' ').toUpper());
    if (shown < Bytes.size())
        text += QStringLiteral(" ...");
    return text;
}

QString DetectLineBreak(const QString &Text)
{
    bool crlf = false;
    bool lf = false;
    bool cr = false;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (Text[i] == u'\r') {
            if (i + 1 < n && Text[i + 1] == u'\n') {
                crlf = true;
                ++i;
            } else {
                cr = true;
            }
        } else if (Text[i] == u'\n') {
            lf = true;
        }
    }
    if (int(crlf) + int(lf) + int(cr) != 1)
        return {};
    return crlf ? QStringLiteral("\r\n") : lf ? QStringLiteral("\n") : QStringLiteral("\r");
}

QString RemoveWhitespace(const QString &Text)
{
    QString result;
    result.reserve(Text.size());
    for (const QChar c : Text) {
        if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ')
            result += c;
    }
    return result;
}

bool IsHexText(const QString &Text)
{
    if (Text.size() % 2 != 0)
        return false;
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return System::HexDigitOf(c) >= 0; });
}

int HexDigitValue(QChar C)
{
    return std::max(0, System::HexDigitOf(C));
}

} // namespace Jorv::SQLite3
