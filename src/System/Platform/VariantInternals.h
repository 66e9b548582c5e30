#pragma once

// What the two halves of the variant (Variant.cpp, VariantOperators.cpp) share: the
// stored values and the conversions between kinds. Not for use outside them.

#include "System/Platform/Exception.h"
#include "System/Platform/NumberText.h"
#include "System/Platform/Variant.h"

#include <limits>

namespace Jorv::System {

struct VariantAccess
{
    static const auto &Value(const Variant &v) { return v.m_value; }

    // An integer of the kind, the value already within its range.
    static Variant Integer(TVarType type, __int128 value)
    {
        Variant v;
        v.m_type = type;
        if (type == varByte || type == varWord || type == varLongWord || type == varUInt64)
            v.m_value = quint64(value);
        else
            v.m_value = qint64(value);
        return v;
    }
};

namespace VariantInternals {

using Int128 = __int128;
inline constexpr Int128 Int64Min = std::numeric_limits<qint64>::min();
inline constexpr Int128 Int64Max = std::numeric_limits<qint64>::max();
inline constexpr Int128 UInt64Max = std::numeric_limits<quint64>::max();
inline constexpr qint64 CurrencyScale = TCurrency::Scale;

// The kind's name as conversion errors write it.
QString kindName(TVarType type);
bool isIntegerKind(TVarType type);
bool isSignedKind(TVarType type);
// Int64 and UInt64: their results are never narrowed to Integer.
bool isWideKind(TVarType type);
// In bytes.
std::size_t sizeOfKind(TVarType type);

// EConvertError: the value has no form of the target kind, or none within its range.
[[noreturn]] void raiseConversion(const Variant &value, const QString &target);
[[noreturn]] void raiseOverflow(const Variant &value, const QString &target);
// EInvalidCast: the operation does not apply to the kind.
[[noreturn]] void raiseInvalidOperation(const QString &why);

// The stored value of an integer, real (also Single and Date) or currency variant.
Int128 storedInteger(const Variant &v);
double storedDouble(const Variant &v);
qint64 storedCurrency(const Variant &v);

bool fits(Int128 value, Int128 low, Int128 high);
// Half to even, as the program rounds reals everywhere.
double roundHalfEven(double value);
// Target names the kind asked for, for the error raised.
Int128 toInteger(const Variant &v, const QString &target);
double toDouble(const Variant &v, const QString &target);
// Integer when it fits and neither side was wide, else Int64, else UInt64; EIntOverflow
// beyond.
Variant integerResult(Int128 value, bool wide);

} // namespace VariantInternals
} // namespace Jorv::System
