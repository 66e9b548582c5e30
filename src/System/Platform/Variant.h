#pragma once

// The Variant value of the data layer, in two halves: construction, arrays and the
// conversions between kinds in Variant.cpp; comparison, arithmetic and logic with the
// data layer's rules in VariantOperators.cpp. What the halves share is in
// VariantInternals.h, which nothing else includes.

#include "System/Platform/Currency.h"
#include "System/Platform/DateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <concepts>
#include <memory>
#include <variant>

namespace Jorv::System {

// The kind of value a Variant holds.
enum TVarType : quint8 {
    varEmpty,
    varNull,
    varBoolean,
    varShortInt,
    varByte,
    varSmallint,
    varWord,
    varInteger,
    varLongWord,
    varInt64,
    varUInt64,
    varSingle,
    varDouble,
    varCurrency,
    varDate,
    varString,
    varGuid,
    varArray,
};

// How two variants relate: not equal without an order when one of them is Null (or a
// number is not a number).
enum TVariantRelationship : quint8 { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

struct TVarArray;

// A value of one of the kinds the datasets, filters and parameters pass around.
// Conversions between kinds raise EConvertError where the value has no form of the
// other kind; operations a kind does not have (arithmetic on arrays, ordering arrays)
// raise EInvalidCast. Numbers and texts convert with the user's format settings.
class Variant
{
    template <typename T>
    static constexpr bool IsCharacter = std::same_as<T, char> || std::same_as<T, wchar_t>
                                        || std::same_as<T, char8_t> || std::same_as<T, char16_t>
                                        || std::same_as<T, char32_t>;

public:
    // Empty: nothing assigned.
    Variant() = default;
    static Variant Null();

    Variant(bool value);
    template <std::integral T> requires(!std::same_as<T, bool> && !IsCharacter<T>)
    Variant(T value)
    {
        if constexpr (std::is_signed_v<T>)
            setSigned(sizeof(T), qint64(value));
        else
            setUnsigned(sizeof(T), quint64(value));
    }
    Variant(float value);
    Variant(double value);
    Variant(TCurrency value);
    Variant(const QString &value);
    Variant(const char *utf8) : Variant(QString::fromUtf8(utf8)) {}
    Variant(const QUuid &value);
    static Variant FromDateTime(TDateTime value);
    static Variant ByteArray(const QByteArray &bytes, int lowBound = 0);
    static Variant ArrayOf(const QList<Variant> &items, int lowBound = 0);

    // Invalid gives Empty, a null pointer Null; QString, bool, the integer and floating
    // types, QByteArray (a byte array from 0), QUuid and QVariantList (an array of
    // variants from 0) give their kinds. Any other type raises EConvertError.
    static Variant FromQVariant(const QVariant &value);
    // The inverse; Currency and Date go out as their doubles, arrays of bytes from 0 as
    // QByteArray, other arrays as QVariantList.
    QVariant ToQVariant() const;

    TVarType Type() const { return m_type; }
    bool IsNull() const { return m_type == varNull; }
    bool IsEmpty() const { return m_type == varEmpty; }
    bool IsArray() const { return m_type == varArray; }
    // The platform's name of the kind, as conversion errors write it: "String",
    // "Array Byte".
    QString TypeName() const;

    // Arrays only (EInvalidCast otherwise); Element raises ERangeError outside the bounds.
    int LowBound() const;
    int HighBound() const;
    Variant Element(int index) const;

    // Empty reads as False, 0, the empty text and 1899-12-30; Null converts to nothing.
    // True is -1 as a number. A real becomes an integer rounded half to even.
    bool AsBoolean() const;
    qint32 AsInteger() const;
    qint64 AsInt64() const;
    double AsDouble() const;
    TCurrency AsCurrency() const;
    TDateTime AsDateTime() const;
    QString AsString() const;
    QUuid AsGuid() const;
    // A byte array's bytes, or those of an array of integers from 0 to 255.
    QByteArray AsBytes() const;
    // The value as the kind asked for (varNull, varEmpty and varArray excepted).
    Variant AsType(TVarType type) const;

private:
    friend struct VariantAccess;

    void setSigned(std::size_t size, qint64 value);
    void setUnsigned(std::size_t size, quint64 value);

    TVarType m_type = varEmpty;
    std::variant<std::monostate, bool, qint64, quint64, double, QString, QUuid,
                 std::shared_ptr<const TVarArray>>
        m_value;
};

// A one-dimensional array from LowBound to HighBound, of bytes or of variants.
struct TVarArray
{
    int LowBound = 0;
    bool OfBytes = false;
    QByteArray Bytes;     // when OfBytes
    QList<Variant> Items; // otherwise
};

// Null for Null, otherwise AsString.
QString VarToStr(const Variant &value);

// Null equals Null and nothing else. Mixed kinds meet as follows: a text with a number
// or a date is read as one (a text that reads as none raises EConvertError); a text
// with a Boolean as True, False or a number; a GUID with anything as a GUID; Empty as
// the other side's zero. Texts compare case-sensitively by the user's locale, GUIDs by
// their record bytes, a Boolean with a number as -1 or 0. Arrays raise EInvalidCast.
TVariantRelationship VarCompareValue(const Variant &left, const Variant &right);
bool operator==(const Variant &left, const Variant &right);
bool operator<(const Variant &left, const Variant &right);
bool operator<=(const Variant &left, const Variant &right);
bool operator>(const Variant &left, const Variant &right);
bool operator>=(const Variant &left, const Variant &right);

// Null gives Null. Two texts concatenate under +; otherwise texts are read as numbers.
// Integers stay integers (EIntOverflow beyond 64 bits), currency stays currency with
// integers, a date moved by a number stays a date; / is real division and gives the
// infinities and NaN of floating point for a zero divisor.
Variant operator+(const Variant &left, const Variant &right);
Variant operator-(const Variant &left, const Variant &right);
Variant operator*(const Variant &left, const Variant &right);
Variant operator/(const Variant &left, const Variant &right);
Variant operator-(const Variant &value);

// Logical for Booleans (a text beside a Boolean is read as one), bitwise for integers.
// With Null on a side, AND gives False when the other side is the Boolean False and
// OR gives True when it is the Boolean True; otherwise Null.
Variant VarAnd(const Variant &left, const Variant &right);
Variant VarOr(const Variant &left, const Variant &right);
// Null stays Null; logical for Booleans and texts, bitwise for integers.
Variant VarNot(const Variant &value);

// The same low and high bound and every element equal, arrays within compared the
// same way; two values that are not arrays by equality; an array and another value
// never.
bool VarArraysEqual(const Variant &left, const Variant &right);

} // namespace Jorv::System
