#pragma once

#include <QObject>
#include <QtGlobal>

#include <initializer_list>

namespace Jorv::System {

// The enumeration has a namespace of its own so that the meta-object system knows its
// names (a namespace takes one Q_NAMESPACE). A property of this type must spell it
// Jorv::System::FieldTypes::TFieldType: moc finds the names only through the scope as
// written there.
namespace FieldTypes {
Q_NAMESPACE

// The data type of a dataset field. Stored files name the values (ftWideString), never
// their numbers.
enum TFieldType : quint8 {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle,
};
Q_ENUM_NS(TFieldType)

} // namespace FieldTypes

using FieldTypes::TFieldType;
using enum FieldTypes::TFieldType;

// A set of field types. QFlags holds 32 members at most, hence a set of its own.
class TFieldTypes
{
public:
    constexpr TFieldTypes() = default;
    constexpr TFieldTypes(std::initializer_list<TFieldType> types)
    {
        for (const TFieldType type : types)
            m_bits |= bit(type);
    }

    constexpr bool Contains(TFieldType type) const { return (m_bits & bit(type)) != 0; }
    constexpr bool IsEmpty() const { return m_bits == 0; }

    // Union, difference and intersection.
    constexpr TFieldTypes operator+(TFieldTypes other) const
    {
        return fromBits(m_bits | other.m_bits);
    }
    constexpr TFieldTypes operator-(TFieldTypes other) const
    {
        return fromBits(m_bits & ~other.m_bits);
    }
    constexpr TFieldTypes operator*(TFieldTypes other) const
    {
        return fromBits(m_bits & other.m_bits);
    }
    constexpr TFieldTypes &operator+=(TFieldType type) { m_bits |= bit(type); return *this; }
    constexpr TFieldTypes &operator-=(TFieldType type) { m_bits &= ~bit(type); return *this; }
    constexpr bool operator==(const TFieldTypes &) const = default;

private:
    static constexpr quint64 bit(TFieldType type) { return quint64(1) << type; }
    static constexpr TFieldTypes fromBits(quint64 bits)
    {
        TFieldTypes set;
        set.m_bits = bits;
        return set;
    }

    quint64 m_bits = 0;
};

static_assert(ftSingle == 51, "the field types run from ftUnknown to ftSingle, 52 in all");

} // namespace Jorv::System
