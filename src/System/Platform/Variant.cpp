#include "System/Platform/Variant.h"

#include "System/Platform/DateTime.h"
#include "System/Platform/Guid.h"
#include "System/Platform/Interface.h"
#include "System/Platform/VariantInternals.h"

#include <cfloat>
#include <cmath>
#include <QCoreApplication>

namespace Jorv::System {

namespace VariantInternals {

QString kindName(TVarType type)
{
    // The table is indexed directly by the kind, so its order must follow the values of TVarType,
    // and a kind added there needs its name inserted at the same position.
    static const char *const names[] = {
        "Empty",  "Null",   "Boolean", "ShortInt", "Byte",     "Smallint", "Word",
        "Integer", "LongWord", "Int64", "UInt64",  "Single",   "Double",   "Currency",
        "Date",   "String", "Guid",    "Array",
    };
    return QString::fromLatin1(names[type]);
}

// Relies on the integer kinds being contiguous in TVarType, from varShortInt to varUInt64. A kind
// placed between them would be taken for an integer by the conversions.
bool isIntegerKind(TVarType type) { return type >= varShortInt && type <= varUInt64; }

bool isWideKind(TVarType type) { return type == varInt64 || type == varUInt64; }

// For a kind or text that has no meaning in the target; raiseOverflow is for a number that is
// merely out of range. Being noreturn, both can end a switch case without a break or a return
// value.
[[noreturn]] void raiseConversion(const Variant &value, const QString &target)
{
    throw EConvertError(QCoreApplication::translate("Stelvane", "Could not convert variant of type (%1) into type (%2)")
                            .arg(value.TypeName(), target));
}

[[noreturn]] void raiseOverflow(const Variant &value, const QString &target)
{
    throw EConvertError(
        QCoreApplication::translate("Stelvane", "Arithmetic overflow converting variant of type (%1) into type (%2)")
            .arg(value.TypeName(), target));
}

[[noreturn]] void raiseInvalidOperation(const QString &why)
{
    throw EInvalidCast(QCoreApplication::translate("Stelvane", "Invalid variant operation: %1").arg(why));
}

// Signed and unsigned payloads are separate alternatives, so both are tried; Int128 holds either
// without loss. The caller must have checked isIntegerKind first: a Currency would pass here too
// and yield its scaled count.
Int128 storedInteger(const Variant &v)
{
    const auto &value = VariantAccess::Value(v);
    if (const auto *u = std::get_if<quint64>(&value))
        return *u;
    return std::get<qint64>(value);
}

double storedDouble(const Variant &v) { return std::get<double>(VariantAccess::Value(v)); }

qint64 storedCurrency(const Variant &v) { return std::get<qint64>(VariantAccess::Value(v)); }

bool fits(Int128 value, Int128 low, Int128 high) { return value >= low && value <= high; }

// Uses the floating-point rounding mode in force, which by default sends ties to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
double roundHalfEven(double value) { return std::nearbyint(value); }

// Accepts the joint range of Int64 and UInt64, as the target is not known here; callers narrow
// further. Infinity and NaN count as overflow.
Int128 doubleToInteger(const Variant &from, double value, const QString &target)
{
    const double rounded = roundHalfEven(value);
    // 2^63 and 2^64 are exact doubles; the range check is done before the cast.
    if (!std::isfinite(rounded) || rounded < -9223372036854775808.0
        || rounded >= 18446744073709551616.0)
        raiseOverflow(from, target);
    // A negative value fits only qint64 and one of 2^63 or more fits only quint64, so the sign
    // picks the cast.
    return rounded < 0 ? Int128(qint64(rounded)) : Int128(quint64(rounded));
}

// Rounds half to even in integer arithmetic, in step with roundHalfEven. Division truncates toward
// zero and the remainder keeps the sign: for -3.5 the quotient is -3 and the remainder is minus
// half the scale; the tie meets an odd quotient, so the result is -4. For 2.5 the quotient 2 is
// even and stays.
Int128 currencyToInteger(qint64 scaled)
{
    Int128 quotient = scaled / CurrencyScale;
    const qint64 remainder = scaled % CurrencyScale;
    const qint64 twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice > CurrencyScale || (twice == CurrencyScale && quotient % 2 != 0))
        quotient += remainder < 0 ? -1 : 1;
    return quotient;
}

// The result can lie anywhere from the lowest Int64 to the highest UInt64, so a caller must check
// it against its own target. Null, Guid and Array have no integer form and raise.
Int128 toInteger(const Variant &v, const QString &target)
{
    switch (v.Type()) {
    case varEmpty:
        return 0;
    case varBoolean:
        // True is -1, all bits set, not 1. As a consequence, converting True to an unsigned kind
        // raises an overflow.
        return v.AsBoolean() ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
        return doubleToInteger(v, storedDouble(v), target);
    case varCurrency:
        return currencyToInteger(storedCurrency(v));
    case varString: {
        const QString text = v.AsString();
        qint64 integer = 0;
        // Whole numbers are tried first because a double is exact only up to 2^53; longer integers
        // would lose their last digits by way of TryStrToFloat. Text such as "2.5" takes the
        // second path and is rounded.
        if (TryStrToInt64(text, integer))
            return integer;
        double real = 0;
        if (TryStrToFloat(text, real))
            return doubleToInteger(v, real, target);
        raiseConversion(v, target);
    }
    default:
        if (isIntegerKind(v.Type()))
            return storedInteger(v);
        raiseConversion(v, target);
    }
}

// The counterpart of toInteger for reals, with the same rules: Empty is 0, True is -1, and Null,
// Guid and Array raise. Integers beyond 2^53 are rounded to the nearest double.
double toDouble(const Variant &v, const QString &target)
{
    switch (v.Type()) {
    case varEmpty:
        return 0;
    case varBoolean:
        return v.AsBoolean() ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
        return storedDouble(v);
    case varCurrency:
        return TCurrency::FromScaled(storedCurrency(v)).ToDouble();
    case varString: {
        double real = 0;
        if (TryStrToFloat(std::get<QString>(VariantAccess::Value(v)), real))
            return real;
        raiseConversion(v, target);
    }
    default:
        if (isIntegerKind(v.Type()))
            return double(storedInteger(v));
        raiseConversion(v, target);
    }
}

// Picks the first kind that holds the value, in the order Integer, Int64, UInt64; wide skips
// Integer. So 2147483648 becomes an Int64 and 9223372036854775808 a UInt64, while anything below
// the Int64 minimum or above the UInt64 maximum raises.
Variant integerResult(Int128 value, bool wide)
{
    constexpr Int128 IntegerMin = std::numeric_limits<qint32>::min();
    constexpr Int128 IntegerMax = std::numeric_limits<qint32>::max();
    if (!wide && fits(value, IntegerMin, IntegerMax))
        return Variant(qint32(value));
    if (fits(value, Int64Min, Int64Max))
        return Variant(qint64(value));
    if (fits(value, 0, UInt64Max))
        return Variant(quint64(value));
    throw EIntOverflow(QCoreApplication::translate("Stelvane", "Integer overflow: the result is beyond the 64-bit integers; use reals for it"));
}

// Meaningful for integer kinds only: the default stands for Int64 and UInt64 but would also answer
// 8 for a String or an Array.
std::size_t sizeOfKind(TVarType type)
{
    switch (type) {
    case varShortInt:
    case varByte:
        return 1;
    case varSmallint:
    case varWord:
        return 2;
    case varInteger:
    case varLongWord:
        return 4;
    default:
        return 8;
    }
}

bool isSignedKind(TVarType type)
{
    return type == varShortInt || type == varSmallint || type == varInteger || type == varInt64;
}

} // namespace VariantInternals

using namespace VariantInternals;

// ---------------------------------------------------------------- construction

Variant Variant::Null()
{
    Variant v;
    // The tag alone sets Null apart from a default-constructed Variant; the payload stays
    // untouched.
    v.m_type = varNull;
    return v;
}

Variant::Variant(bool value)
    : m_type(varBoolean)
    , m_value(value)
{}

Variant::Variant(float value)
    : m_type(varSingle)
    , m_value(double(value))
{}

Variant::Variant(double value)
    : m_type(varDouble)
    , m_value(value)
{}

Variant::Variant(TCurrency value)
    : m_type(varCurrency)
    , m_value(value.Scaled)
{}

Variant::Variant(const QString &value)
    : m_type(varString)
    , m_value(value)
{}

Variant::Variant(const QUuid &value)
    : m_type(varGuid)
    , m_value(value)
{}

Variant Variant::FromDateTime(TDateTime value)
{
    Variant v(value);
    // A date is a double under another tag, so the value is built as a number and then relabelled.
    v.m_type = varDate;
    return v;
}

Variant Variant::ByteArray(const QByteArray &bytes, int lowBound)
{
    auto array = std::make_shared<TVarArray>();
    array->LowBound = lowBound;
    array->OfBytes = true;
    array->Bytes = bytes;
    Variant v;
    v.m_type = varArray;
    // The array is filled while still mutable and becomes const here, so variants that share it
    // cannot change it under one another.
    v.m_value = std::shared_ptr<const TVarArray>(std::move(array));
    return v;
}

Variant Variant::ArrayOf(const QList<Variant> &items, int lowBound)
{
    auto array = std::make_shared<TVarArray>();
    array->LowBound = lowBound;
    array->Items = items;
    Variant v;
    v.m_type = varArray;
    v.m_value = std::shared_ptr<const TVarArray>(std::move(array));
    return v;
}

void Variant::setSigned(std::size_t size, qint64 value)
{
    // The payload is a qint64 whatever the size; the size in bytes survives only as the kind.
    // Sizes other than 1, 2 and 4 become Int64.
    m_type = size == 1 ? varShortInt : size == 2 ? varSmallint : size == 4 ? varInteger : varInt64;
    m_value = value;
}

void Variant::setUnsigned(std::size_t size, quint64 value)
{
    m_type = size == 1 ? varByte : size == 2 ? varWord : size == 4 ? varLongWord : varUInt64;
    m_value = value;
}

Variant Variant::FromQVariant(const QVariant &value)
{
    // An invalid QVariant becomes Empty and a nullptr one Null. A null value of a definite type,
    // such as a null QString, keeps its type and becomes a String.
    if (!value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return Null();
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::SChar:
    case QMetaType::Char:
        return Variant(qint8(value.toInt()));
    case QMetaType::UChar:
        return Variant(quint8(value.toUInt()));
    case QMetaType::Short:
        return Variant(qint16(value.toInt()));
    case QMetaType::UShort:
        return Variant(quint16(value.toUInt()));
    case QMetaType::Int:
        return Variant(qint32(value.toInt()));
    case QMetaType::UInt:
        return Variant(quint32(value.toUInt()));
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Variant(qint64(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Variant(quint64(value.toULongLong()));
    case QMetaType::Float:
        return Variant(value.toFloat());
    case QMetaType::Double:
        return Variant(value.toDouble());
    case QMetaType::QString:
        return Variant(value.toString());
    case QMetaType::QChar:
        return Variant(QString(value.toChar()));
    case QMetaType::QByteArray:
        return ByteArray(value.toByteArray());
    case QMetaType::QUuid:
        return Variant(value.toUuid());
    case QMetaType::QVariantList: {
        QList<Variant> items;
        // Lists convert recursively, so nested lists become nested arrays, and one item of an
        // unsupported type makes the whole conversion raise.
        for (const QVariant &item : value.toList())
            items.append(FromQVariant(item));
        return ArrayOf(items);
    }
    default:
        throw EConvertError(QCoreApplication::translate("Stelvane", "A value of type %1 has no variant form; pass it as "
                                           "text, a number, bytes or a GUID")
                                .arg(QString::fromLatin1(value.typeName())));
    }
}

QVariant Variant::ToQVariant() const
{
    // Integers are cast back to their own width so that FromQVariant finds the same kind again.
    // Date and Currency do not survive the round trip: both leave as a plain double.
    switch (m_type) {
    case varEmpty:
        return {};
    case varNull:
        return QVariant::fromValue(nullptr);
    case varBoolean:
        return AsBoolean();
    case varShortInt:
        return QVariant::fromValue(qint8(storedInteger(*this)));
    case varByte:
        return QVariant::fromValue(quint8(storedInteger(*this)));
    case varSmallint:
        return QVariant::fromValue(qint16(storedInteger(*this)));
    case varWord:
        return QVariant::fromValue(quint16(storedInteger(*this)));
    case varInteger:
        return QVariant::fromValue(qint32(storedInteger(*this)));
    case varLongWord:
        return QVariant::fromValue(quint32(storedInteger(*this)));
    case varInt64:
        return QVariant::fromValue(qint64(storedInteger(*this)));
    case varUInt64:
        return QVariant::fromValue(quint64(storedInteger(*this)));
    case varSingle:
        return QVariant::fromValue(float(storedDouble(*this)));
    case varDouble:
    case varDate:
        return storedDouble(*this);
    case varCurrency:
        return AsDouble();
    case varString:
        return std::get<QString>(m_value);
    case varGuid:
        return std::get<QUuid>(m_value);
    case varArray: {
        const TVarArray &array = *std::get<std::shared_ptr<const TVarArray>>(m_value);
        // A QByteArray has no lower bound, so bytes that start elsewhere than 0 go out as a list
        // of single bytes. The list does not carry the bound either.
        if (array.OfBytes && array.LowBound == 0)
            return array.Bytes;
        QVariantList items;
        for (int i = LowBound(); i <= HighBound(); ++i)
            items.append(Element(i).ToQVariant());
        return items;
    }
    }
    return {};
}

QString Variant::TypeName() const
{
    if (m_type == varArray)
        return std::get<std::shared_ptr<const TVarArray>>(m_value)->OfBytes
                   ? QStringLiteral("Array Byte")
                   : QStringLiteral("Array Variant");
    return kindName(m_type);
}

// ---------------------------------------------------------------- arrays

int Variant::LowBound() const
{
    if (m_type != varArray)
        raiseInvalidOperation(QStringLiteral("a variant of type (%1) is no array").arg(TypeName()));
    return std::get<std::shared_ptr<const TVarArray>>(m_value)->LowBound;
}

int Variant::HighBound() const
{
    // LowBound raises for anything but an array, which makes the std::get below valid. Element
    // relies on the same check.
    const int low = LowBound();
    const TVarArray &array = *std::get<std::shared_ptr<const TVarArray>>(m_value);
    // The bound is inclusive: three items from 1 give 3. An empty array gives one less than its
    // lower bound, so loops from LowBound to HighBound run zero times.
    return low + int(array.OfBytes ? array.Bytes.size() : array.Items.size()) - 1;
}

Variant Variant::Element(int index) const
{
    const int low = LowBound();
    const int high = HighBound();
    if (index < low || index > high)
        throw ERangeError(QCoreApplication::translate("Stelvane", "Variant array index %1 is outside the bounds %2 to %3")
                              .arg(index)
                              .arg(low)
                              .arg(high));
    const TVarArray &array = *std::get<std::shared_ptr<const TVarArray>>(m_value);
    // Bytes are stored as char, which may be signed; the cast makes 0xFF read as 255 rather than
    // -1.
    if (array.OfBytes)
        return Variant(quint8(array.Bytes[index - low]));
    return array.Items[index - low];
}

// ---------------------------------------------------------------- conversions

bool Variant::AsBoolean() const
{
    // Reals and currencies are tested unrounded, so 0.4 is True although AsInteger makes it 0.
    // Null, Guid and Array raise.
    switch (m_type) {
    case varEmpty:
        return false;
    case varBoolean:
        return std::get<bool>(m_value);
    case varSingle:
    case varDouble:
    case varDate:
        return storedDouble(*this) != 0;
    case varCurrency:
        return storedCurrency(*this) != 0;
    case varString: {
        const QString &text = std::get<QString>(m_value);
        // The words are matched first, in any letter case; other text must be a number, so "0" is
        // False and "2" is True.
        if (text.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1StringView("False"), Qt::CaseInsensitive) == 0)
            return false;
        double number = 0;
        if (TryStrToFloat(text, number))
            return number != 0;
        raiseConversion(*this, QStringLiteral("Boolean"));
    }
    default:
        if (isIntegerKind(m_type))
            return storedInteger(*this) != 0;
        raiseConversion(*this, QStringLiteral("Boolean"));
    }
}

qint32 Variant::AsInteger() const
{
    const QString target = QStringLiteral("Integer");
    const Int128 value = toInteger(*this, target);
    // The check runs on the Int128 before the cast, which would otherwise silently drop the high
    // bits: 3000000000 raises here but passes AsInt64.
    if (!fits(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
        raiseOverflow(*this, target);
    return qint32(value);
}

qint64 Variant::AsInt64() const
{
    const QString target = QStringLiteral("Int64");
    const Int128 value = toInteger(*this, target);
    if (!fits(value, Int64Min, Int64Max))
        raiseOverflow(*this, target);
    return qint64(value);
}

double Variant::AsDouble() const
{
    return toDouble(*this, QStringLiteral("Double"));
}

TCurrency Variant::AsCurrency() const
{
    const QString target = QStringLiteral("Currency");
    if (m_type == varCurrency)
        return TCurrency::FromScaled(storedCurrency(*this));
    // Whole numbers are scaled in 128-bit arithmetic, not through a double, so large Int64 values
    // keep every digit. The product must still fit the qint64 that stores a Currency.
    if (m_type == varEmpty || m_type == varBoolean || isIntegerKind(m_type)) {
        Int128 scaled = 0;
        if (__builtin_mul_overflow(toInteger(*this, target), Int128(CurrencyScale), &scaled)
            || !fits(scaled, Int64Min, Int64Max))
            raiseOverflow(*this, target);
        return TCurrency::FromScaled(qint64(scaled));
    }
    const double scaled = roundHalfEven(toDouble(*this, target) * double(CurrencyScale));
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. The upper bound is exclusive because 2^63 itself does not fit a qint64.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        raiseOverflow(*this, target);
    return TCurrency::FromScaled(qint64(scaled));
}

TDateTime Variant::AsDateTime() const
{
    // Text is read by the user's date and time formats, with no second try as a plain number.
    // Other kinds supply their numeric value, so Empty gives 0.
    if (m_type == varString) {
        TDateTime moment = 0;
        if (TryStrToDateTime(std::get<QString>(m_value), moment, TFormatSettings::User()))
            return moment;
        raiseConversion(*this, QStringLiteral("Date"));
    }
    return toDouble(*this, QStringLiteral("Date"));
}

QString Variant::AsString() const
{
    switch (m_type) {
    case varEmpty:
        return {};
    case varBoolean:
        return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case varSingle:
        // Seven significant digits match what a Single can hold; more would show the widening, as
        // 0.1 is stored as 0.10000000149.
        return FloatToStrF(storedDouble(*this), ffGeneral, 7, 0);
    case varDouble:
        return FloatToStr(storedDouble(*this));
    case varCurrency:
        return CurrToStr(TCurrency::FromScaled(storedCurrency(*this)));
    case varDate:
        return DateTimeToStr(storedDouble(*this));
    case varString:
        return std::get<QString>(m_value);
    case varGuid:
        return GuidToString(std::get<QUuid>(m_value));
    case varNull:
    case varArray:
        raiseConversion(*this, QStringLiteral("String"));
    default:
        if (m_type == varUInt64)
            return QString::number(std::get<quint64>(m_value));
        return QString::number(std::get<qint64>(m_value));
    }
}

QUuid Variant::AsGuid() const
{
    if (m_type == varGuid)
        return std::get<QUuid>(m_value);
    // Refused before AsString is called, so that the error names Guid as the target and not
    // String.
    if (m_type == varNull || m_type == varArray)
        raiseConversion(*this, QStringLiteral("Guid"));
    QUuid guid;
    if (!TryStringToGuid(AsString(), guid))
        raiseConversion(*this, QStringLiteral("Guid"));
    return guid;
}

QByteArray Variant::AsBytes() const
{
    if (m_type == varEmpty)
        return {};
    if (m_type != varArray)
        raiseConversion(*this, QStringLiteral("Array Byte"));
    const TVarArray &array = *std::get<std::shared_ptr<const TVarArray>>(m_value);
    if (array.OfBytes)
        return array.Bytes;
    QByteArray bytes;
    bytes.reserve(array.Items.size());
    for (const Variant &item : array.Items) {
        // A nested array is mapped to -1 so that it fails the range check below and the error
        // names the whole array. An item that has no integer form raises from toInteger with its
        // own type.
        const Int128 value = item.IsArray() ? -1 : toInteger(item, QStringLiteral("Byte"));
        if (!fits(value, 0, 255))
            raiseConversion(*this, QStringLiteral("Array Byte"));
        bytes += char(value);
    }
    return bytes;
}

Variant Variant::AsType(TVarType type) const
{
    // Must come first: it lets Empty, Null and arrays convert to their own kind, while the switch
    // below refuses them as targets for any other.
    if (type == m_type)
        return *this;
    const QString targetName = kindName(type);
    switch (type) {
    case varBoolean:
        return Variant(AsBoolean());
    case varSingle: {
        const double value = toDouble(*this, targetName);
        // Casting a finite double beyond the range of float is undefined, so it is caught first.
        // Infinity and NaN have float forms and pass through.
        if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
            raiseOverflow(*this, targetName);
        return Variant(float(value));
    }
    case varDouble:
        return Variant(AsDouble());
    case varCurrency:
        return Variant(AsCurrency());
    case varDate:
        return FromDateTime(AsDateTime());
    case varString:
        return Variant(AsString());
    case varGuid:
        return Variant(AsGuid());
    case varEmpty:
    case varNull:
    case varArray:
        raiseConversion(*this, targetName);
    default: {
        const Int128 value = toInteger(*this, targetName);
        // The limits follow from the width: for 8 bits, -128 to 127 when signed and 0 to 255 when
        // unsigned. Computing them in Int128 keeps the shift by 64 for UInt64 valid.
        const int bits = int(sizeOfKind(type)) * 8;
        const Int128 low = isSignedKind(type) ? -(Int128(1) << (bits - 1)) : 0;
        const Int128 high = isSignedKind(type) ? (Int128(1) << (bits - 1)) - 1
                                               : (Int128(1) << bits) - 1;
        if (!fits(value, low, high))
            raiseOverflow(*this, targetName);
        return VariantAccess::Integer(type, value);
    }
    }
}

QString VarToStr(const Variant &value)
{
    // Null, for which AsString raises, becomes an empty string here; an array still raises.
    return value.IsNull() ? QString() : value.AsString();
}

} // namespace Jorv::System
