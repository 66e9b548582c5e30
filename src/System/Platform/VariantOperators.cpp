/*
 * Compares, computes and combines variants whose kinds may differ. Comparison, arithmetic and
 * logic first settle Null, then refuse arrays, and only then pick a common form for the two sides,
 * so the order of the tests in each function decides which rule wins. Numbers pass through
 * TNumber, which keeps integers and currency exact in 128 bits; integerResult and currencyResult
 * check the range when the result is narrowed again. The public operators are thin fronts over
 * VarCompareValue, arithmetic and logic. Nothing is kept between calls.
 */
#include "System/Platform/Variant.h"

#include "System/Platform/Guid.h"
#include "System/Platform/VariantInternals.h"

#include <cstring>
#include <QCoreApplication>

namespace Jorv::System {

// The variant rules of the dataset layer. They follow the platform's wherever the
// program depends on them (True is -1 as a number, '5' equals 5, texts are read with the
// user's settings) and are settled here where it leaves a choice:
// - Empty stands for the other side's zero: 0, '', False, 1899-12-30.
// - Two Booleans order False before True; beside a number a Boolean is -1 or 0.
// - Integer arithmetic is exact up to 64 bits, signed or unsigned, and raises
//   EIntOverflow beyond; it never wraps. Real division by zero gives the IEEE result,
//   as floating-point errors are masked throughout the program.
// - AND and OR with a Null side follow three-valued logic, so that a filter's
//   False AND Null rejects a row rather than leaving it undecided.

using namespace VariantInternals;

namespace {

// Takes the amount in ten-thousandths and still in 128 bits, so that the range is tested before
// the cast to qint64 could cut it.
Variant currencyResult(Int128 scaled)
{
    if (!fits(scaled, Int64Min, Int64Max))
        throw EIntOverflow(QCoreApplication::translate("Stelvane", "Currency overflow: the result is beyond the currency range; use reals for it"));
    return Variant(TCurrency::FromScaled(qint64(scaled)));
}

// ---------------------------------------------------------------- comparison

TVariantRelationship relationOf(int comparison)
{
    return comparison < 0 ? vrLessThan : comparison > 0 ? vrGreaterThan : vrEqual;
}

// Needs only < and == of T. For doubles, a NaN on either side fails all three tests and ends as
// vrNotEqual, which makes <, <=, > and >= all false.
template <typename T>
TVariantRelationship relationOf(T left, T right)
{
    if (left < right)
        return vrLessThan;
    if (right < left)
        return vrGreaterThan;
    return left == right ? vrEqual : vrNotEqual; // a NaN is none of them
}

TVariantRelationship compareTexts(const QString &left, const QString &right)
{
    if (left == right)
        return vrEqual;
    // A collation may call different texts equal; they still differ here.
    const int byLocale = left.localeAwareCompare(right);
    // The plain comparison by code units breaks a tie of the locale, so vrEqual is returned for
    // identical texts only and the order agrees with ==.
    return relationOf(byLocale != 0 ? byLocale : left.compare(right));
}

TVariantRelationship compareBooleans(bool left, bool right)
{
    return relationOf(int(left) - int(right));
}

TVariantRelationship compareGuids(const QUuid &left, const QUuid &right)
{
    // memcmp compares unsigned bytes from the first on, so the order follows the layout of the
    // record, not the GUID's text.
    const QByteArray a = GuidToRecordBytes(left);
    const QByteArray b = GuidToRecordBytes(right);
    return relationOf(std::memcmp(a.constData(), b.constData(), 16));
}

// A number in the form that compares and computes it exactly: integers as such,
// currency as ten-thousandths, everything else as a double.
struct TNumber
{
    // Class tells which field counts: Exact for Integer and Currency, Approximate for Real. The
    // other one stays 0.
    enum TClass { Integer, Currency, Real } Class = Integer;
    Int128 Exact = 0; // Integer: the value; Currency: ten-thousandths
    double Approximate = 0;

    // An integer beyond 2^53 may lose its last digits here: 9007199254740993 becomes
    // 9007199254740992. Callers therefore use the exact forms as long as neither side is Real.
    double AsDouble() const
    {
        if (Class == Integer)
            return double(Exact);
        if (Class == Currency)
            return double(Exact) / double(CurrencyScale);
        return Approximate;
    }
    // For Integer and Currency only; a Real would give its unused Exact. A 64-bit integer times
    // the scale stays far within 128 bits, so this cannot overflow.
    Int128 Scaled() const { return Class == Integer ? Exact * CurrencyScale : Exact; }
};

// Expects neither Null nor an array. Texts become Real even when they spell a whole number, so '5'
// * 2 gives the double 10, not an integer. Dates and Singles are Real as well.
TNumber toNumber(const Variant &v)
{
    TNumber number;
    if (v.IsEmpty() || v.Type() == varBoolean || isIntegerKind(v.Type())) {
        number.Exact = toInteger(v, QStringLiteral("Integer"));
    } else if (v.Type() == varCurrency) {
        number.Class = TNumber::Currency;
        number.Exact = storedCurrency(v);
    } else {
        number.Class = TNumber::Real;
        number.Approximate = toDouble(v, QStringLiteral("Double"));
    }
    return number;
}

TVariantRelationship compareNumbers(const TNumber &left, const TNumber &right)
{
    // In 128 bits a signed and an unsigned value meet without wrapping: Int64 -1 is less than the
    // greatest UInt64.
    if (left.Class == TNumber::Integer && right.Class == TNumber::Integer)
        return relationOf(left.Exact, right.Exact);
    // An integer is raised to the scale of the currency: 2 against 1.5 compares 20000 with 15000.
    if (left.Class != TNumber::Real && right.Class != TNumber::Real)
        return relationOf(left.Scaled(), right.Scaled());
    return relationOf(left.AsDouble(), right.AsDouble());
}

// ---------------------------------------------------------------- arithmetic

enum class TOperator { Add, Subtract, Multiply, Divide };

// Division must not come here, as the default branch multiplies; arithmetic sends it to applyReal
// beforehand.
Int128 applyExact(TOperator op, Int128 left, Int128 right)
{
    Int128 result = 0;
    bool overflow = false;
    switch (op) {
    case TOperator::Add:
        overflow = __builtin_add_overflow(left, right, &result);
        break;
    case TOperator::Subtract:
        overflow = __builtin_sub_overflow(left, right, &result);
        break;
    default:
        overflow = __builtin_mul_overflow(left, right, &result);
        break;
    }
    if (overflow)
        return UInt64Max + 1; // out of every range; the result check raises
    return result;
}

double applyReal(TOperator op, double left, double right)
{
    switch (op) {
    case TOperator::Add:
        return left + right;
    case TOperator::Subtract:
        return left - right;
    case TOperator::Multiply:
        return left * right;
    default:
        return left / right;
    }
}

Int128 multiplyScaled(Int128 left, Int128 right)
{
    const Int128 product = applyExact(TOperator::Multiply, left, right);
    if (product > UInt64Max)
        return product;
    // The product of two scaled amounts carries the scale twice, and one division takes it out:
    // 1.5 * 2 is 15000 * 20000 = 300000000, which gives 30000, or 3.
    Int128 quotient = product / CurrencyScale;
    const Int128 remainder = product % CurrencyScale;
    const Int128 twice = 2 * (remainder < 0 ? -remainder : remainder);
    // Division truncates towards zero, so rounding steps away from zero by the sign of the
    // remainder. A tie goes to the even neighbour: 0.0001 * 0.5 leaves 0 remainder 5000 and stays
    // 0, while 0.0003 * 0.5 leaves 1 remainder 5000 and becomes 0.0002.
    if (twice > CurrencyScale || (twice == CurrencyScale && quotient % 2 != 0))
        quotient += remainder < 0 ? -1 : 1;
    return quotient;
}

// GUIDs take part in operators as their text.
Variant operand(const Variant &v)
{
    return v.Type() == varGuid ? Variant(v.AsString()) : v;
}

bool isTextOrEmpty(const Variant &v) { return v.Type() == varString || v.IsEmpty(); }

Variant arithmetic(TOperator op, const Variant &leftValue, const Variant &rightValue)
{
    // Tested before the arrays, so Null beside an array gives Null and does not raise.
    if (leftValue.IsNull() || rightValue.IsNull())
        return Variant::Null();
    if (leftValue.IsArray() || rightValue.IsArray())
        raiseInvalidOperation(QStringLiteral("arrays have no arithmetic"));
    const Variant left = operand(leftValue);
    const Variant right = operand(rightValue);

    // At least one side must be a real text: Empty + 'a' is 'a', but Empty + Empty goes on to the
    // numbers and gives the integer 0. GUIDs are texts by now and concatenate too.
    if (op == TOperator::Add && isTextOrEmpty(left) && isTextOrEmpty(right)
        && (left.Type() == varString || right.Type() == varString))
        return Variant(left.AsString() + right.AsString());

    const bool leftDate = left.Type() == varDate;
    const bool rightDate = right.Type() == varDate;
    // Only sums and differences keep the date; a date multiplied or divided goes on as a Real and
    // gives a double.
    if ((op == TOperator::Add || op == TOperator::Subtract) && (leftDate || rightDate)) {
        const double result = applyReal(op, toDouble(left, QStringLiteral("Date")),
                                        toDouble(right, QStringLiteral("Date")));
        // The difference of two dates is a number of days, not a date.
        if (op == TOperator::Subtract && leftDate && rightDate)
            return Variant(result);
        return Variant::FromDateTime(result);
    }

    const TNumber a = toNumber(left);
    const TNumber b = toNumber(right);
    // Division leaves the exact forms even for two integers or two currencies: 7 / 2 is 3.5.
    if (op == TOperator::Divide || a.Class == TNumber::Real || b.Class == TNumber::Real)
        return Variant(applyReal(op, a.AsDouble(), b.AsDouble()));
    if (a.Class == TNumber::Integer && b.Class == TNumber::Integer)
        return integerResult(applyExact(op, a.Exact, b.Exact),
                             isWideKind(left.Type()) || isWideKind(right.Type()));
    if (op == TOperator::Multiply) {
        if (a.Class == TNumber::Currency && b.Class == TNumber::Currency)
            return currencyResult(multiplyScaled(a.Exact, b.Exact));
        // Only one factor carries the scale, so the product is already in ten-thousandths: 3 * 1.5
        // is 3 * 15000 = 45000, or 4.5.
        return currencyResult(applyExact(op, a.Exact, b.Exact)); // one side an integer
    }
    // Sums and differences need both sides at the same scale: 2 + 1.5 is 20000 + 15000 = 35000, or
    // 3.5.
    return currencyResult(applyExact(op, a.Scaled(), b.Scaled()));
}

// ---------------------------------------------------------------- logic

bool isBoolean(const Variant &v, bool value)
{
    return v.Type() == varBoolean && v.AsBoolean() == value;
}

enum class TLogic { And, Or };

Variant logic(TLogic op, const Variant &leftValue, const Variant &rightValue)
{
    const bool isAnd = op == TLogic::And;
    if (leftValue.IsNull() || rightValue.IsNull()) {
        // The value that decides alone is False for AND and True for OR, which is !isAnd in both
        // cases. It must be a Boolean: the integer 0 AND Null is Null.
        if (isBoolean(leftValue, !isAnd) || isBoolean(rightValue, !isAnd))
            return Variant(!isAnd);
        return Variant::Null();
    }
    if (leftValue.IsArray() || rightValue.IsArray())
        raiseInvalidOperation(QStringLiteral("arrays have no logic"));
    const Variant left = operand(leftValue);
    const Variant right = operand(rightValue);

    const auto logical = [](const Variant &v) {
        return v.Type() == varBoolean || v.Type() == varString || v.IsEmpty();
    };
    // One side must be a Boolean; two texts are read as integers and combined bitwise below. A
    // Boolean beside a number is bitwise too, so True AND 6 is -1 & 6 = 6. Evaluation stops once
    // the left side decides, and the right text is then not converted.
    if ((left.Type() == varBoolean || right.Type() == varBoolean) && logical(left)
        && logical(right))
        return Variant(isAnd ? left.AsBoolean() && right.AsBoolean()
                             : left.AsBoolean() || right.AsBoolean());

    const QString target = QStringLiteral("Int64");
    // The cast keeps the two's complement bits, so negative values and UInt64 values above the
    // Int64 range combine in one type.
    const quint64 a = quint64(toInteger(left, target));
    const quint64 b = quint64(toInteger(right, target));
    const quint64 bits = isAnd ? a & b : a | b;
    if (left.Type() == varUInt64 || right.Type() == varUInt64)
        return Variant(bits);
    // Reading the bits as signed again restores the sign: -1 AND -2 is -2, not
    // 18446744073709551614.
    return integerResult(qint64(bits), isWideKind(left.Type()) || isWideKind(right.Type()));
}

} // namespace

// ---------------------------------------------------------------- comparison

TVariantRelationship VarCompareValue(const Variant &left, const Variant &right)
{
    // Null beside a value is vrNotEqual, so only != holds between them; two Nulls satisfy ==, <=
    // and >=.
    if (left.IsNull() || right.IsNull())
        return left.IsNull() && right.IsNull() ? vrEqual : vrNotEqual;
    if (left.IsArray() || right.IsArray())
        raiseInvalidOperation(
            QStringLiteral("arrays have no order; compare them with VarArraysEqual"));
    if (left.IsEmpty() && right.IsEmpty())
        return vrEqual;
    // Must precede the text branch, which has no case for a GUID and would pass it on to the
    // numbers.
    if (left.Type() == varGuid || right.Type() == varGuid)
        return compareGuids(left.AsGuid(), right.AsGuid());

    // A text beside a number matches none of the inner cases and falls through to compareNumbers,
    // where '5' equals 5.
    if (left.Type() == varString || right.Type() == varString) {
        const Variant &other = left.Type() == varString ? right : left;
        if (isTextOrEmpty(other))
            return compareTexts(left.AsString(), right.AsString());
        if (other.Type() == varBoolean)
            return compareBooleans(left.AsBoolean(), right.AsBoolean());
        if (other.Type() == varDate)
            return relationOf(left.AsDateTime(), right.AsDateTime());
    } else if ((left.Type() == varBoolean || left.IsEmpty())
               && (right.Type() == varBoolean || right.IsEmpty())) {
        // Kept apart from the numbers, where True as -1 would sort before False. Beside a number
        // that value applies: True equals -1 and not 1.
        return compareBooleans(left.AsBoolean(), right.AsBoolean());
    }
    return compareNumbers(toNumber(left), toNumber(right));
}

bool operator==(const Variant &left, const Variant &right)
{
    return VarCompareValue(left, right) == vrEqual;
}

bool operator<(const Variant &left, const Variant &right)
{
    return VarCompareValue(left, right) == vrLessThan;
}

bool operator<=(const Variant &left, const Variant &right)
{
    // Not the negation of >, which would be true for vrNotEqual and let Null or a NaN pass; >= is
    // built the same way.
    const TVariantRelationship relation = VarCompareValue(left, right);
    return relation == vrLessThan || relation == vrEqual;
}

bool operator>(const Variant &left, const Variant &right)
{
    return VarCompareValue(left, right) == vrGreaterThan;
}

bool operator>=(const Variant &left, const Variant &right)
{
    const TVariantRelationship relation = VarCompareValue(left, right);
    return relation == vrGreaterThan || relation == vrEqual;
}

// ---------------------------------------------------------------- operators

Variant operator+(const Variant &left, const Variant &right)
{
    return arithmetic(TOperator::Add, left, right);
}

Variant operator-(const Variant &left, const Variant &right)
{
    return arithmetic(TOperator::Subtract, left, right);
}

Variant operator*(const Variant &left, const Variant &right)
{
    return arithmetic(TOperator::Multiply, left, right);
}

Variant operator/(const Variant &left, const Variant &right)
{
    return arithmetic(TOperator::Divide, left, right);
}

Variant operator-(const Variant &value)
{
    if (value.IsNull())
        return value;
    if (value.IsArray())
        raiseInvalidOperation(QStringLiteral("arrays have no arithmetic"));
    // Each kind is negated in its own form, so Single, Date and Currency keep their kind, while a
    // text becomes a double.
    switch (value.Type()) {
    case varSingle:
        return Variant(-float(storedDouble(value)));
    case varDate:
        return Variant::FromDateTime(-storedDouble(value));
    case varCurrency:
        // Widened before the negation, as the lowest qint64 has no positive counterpart;
        // currencyResult then raises.
        return currencyResult(-Int128(storedCurrency(value)));
    case varDouble:
    case varString:
    case varGuid:
        return Variant(-toDouble(operand(value), QStringLiteral("Double")));
    default: // Empty, Boolean and the integers
        // Negated in 128 bits, so an unsigned value can turn negative: Byte 5 gives Integer -5.
        // The lowest Int64 gives the UInt64 9223372036854775808, and True gives 1.
        return integerResult(-toInteger(value, QStringLiteral("Integer")),
                             isWideKind(value.Type()));
    }
}

Variant VarAnd(const Variant &left, const Variant &right)
{
    return logic(TLogic::And, left, right);
}

Variant VarOr(const Variant &left, const Variant &right)
{
    return logic(TLogic::Or, left, right);
}

Variant VarNot(const Variant &value)
{
    switch (value.Type()) {
    case varNull:
        return value;
    case varArray:
        // Does not return, so control cannot run on into the next case.
        raiseInvalidOperation(QStringLiteral("arrays have no logic"));
    case varEmpty:
        // Empty counts as the integer 0 here, not as False, and inverting all its bits gives -1.
        return Variant(qint32(-1));
    case varBoolean:
    case varString:
    case varGuid:
        return Variant(!operand(value).AsBoolean());
    case varSingle:
    case varDouble:
    case varDate:
    case varCurrency:
        // Rounded to an integer first, half to even: 2.5 becomes 2 and gives -3.
        return Variant(~value.AsInt64());
    default: {
        // ~ keeps a signed value within its width; an unsigned one is cut to it.
        const quint64 bits = ~quint64(storedInteger(value));
        const std::size_t size = sizeOfKind(value.Type());
        // The result keeps the kind of the operand, unlike AND and OR: ShortInt 5 gives ShortInt
        // -6.
        if (isSignedKind(value.Type()))
            return VariantAccess::Integer(value.Type(), qint64(bits));
        // Eight bytes are a case of their own because shifting a 64-bit value by 64 is undefined.
        // For a Byte the mask is 255, so 5 gives 250.
        const quint64 mask = size == 8 ? ~quint64(0) : (quint64(1) << (size * 8)) - 1;
        return VariantAccess::Integer(value.Type(), bits & mask);
    }
    }
}

bool VarArraysEqual(const Variant &left, const Variant &right)
{
    // Elements that are not arrays compare by ==, with its conversions: 5 matches '5', Null
    // matches Null, and a text that cannot be read as the other kind raises. An array of variants
    // holding a NaN does not even equal itself.
    if (!left.IsArray() || !right.IsArray())
        return !left.IsArray() && !right.IsArray() && left == right;
    // Equal bounds also guarantee that each index of the loop below is valid on both sides.
    if (left.LowBound() != right.LowBound() || left.HighBound() != right.HighBound())
        return false;
    const auto &a = *std::get<std::shared_ptr<const TVarArray>>(VariantAccess::Value(left));
    const auto &b = *std::get<std::shared_ptr<const TVarArray>>(VariantAccess::Value(right));
    // Only a shortcut for two byte arrays; a byte array and an array of variants can still be
    // equal, element by element.
    if (a.OfBytes && b.OfBytes)
        return a.Bytes == b.Bytes;
    for (int i = left.LowBound(); i <= left.HighBound(); ++i)
        if (!VarArraysEqual(left.Element(i), right.Element(i)))
            return false;
    return true;
}

} // namespace Jorv::System
