/*
 * Keeps a statement's parameters in a list that owns them, and copies types and values between
 * parameters. A parameter gets its type up front or from the first value whose kind has one. Name
 * lookups run through FindParam: ParamByName turns a miss into an exception, AssignValues skips
 * it. Callers hold plain pointers into the list; these stay valid while parameters are added and
 * end with Clear or the list itself.
 */
#include "System/Platform/Params.h"

#include "System/Platform/Exception.h"
#include <QCoreApplication>

namespace Jorv::System {

TParam::TParam(TParams *owner)
    : m_owner(owner)
{}

void TParam::SetValue(const Variant &value)
{
    // The first typed value decides: after an Integer, a later String leaves the type ftInteger.
    // After Null the type is still ftUnknown, so the next value can settle it.
    if (m_dataType == ftUnknown)
        m_dataType = VarTypeToDataType(value.Type());
    m_value = value;
    m_bound = !value.IsEmpty();
}

void TParam::Clear()
{
    // The bound state is left as it was, whereas SetValue with an Empty value resets it.
    m_value = Variant();
}

void TParam::Assign(const TParam &source)
{
    m_dataType = source.m_dataType;
    m_value = source.m_value;
    m_size = source.m_size;
    m_bound = source.m_bound;
}

TFieldType VarTypeToDataType(TVarType type)
{
    switch (type) {
    case varBoolean:
        return ftBoolean;
    case varShortInt:
        return ftShortint;
    case varByte:
        return ftByte;
    case varSmallint:
        return ftSmallint;
    case varWord:
        return ftWord;
    case varInteger:
        return ftInteger;
    case varLongWord:
        return ftLongWord;
    // Both 64-bit kinds share one field type, so the type alone does not tell signed from
    // unsigned.
    case varInt64:
    case varUInt64:
        return ftLargeint;
    case varSingle:
        return ftSingle;
    case varDouble:
        return ftFloat;
    case varCurrency:
        return ftCurrency;
    case varDate:
        return ftDateTime;
    case varString:
        return ftWideString;
    case varGuid:
        return ftGuid;
    case varArray:
        return ftBlob;
    case varEmpty:
    case varNull:
        break;
    }
    return ftUnknown;
}

TParams::TParams() = default;
TParams::~TParams() = default;

TParam *TParams::Items(int index) const
{
    // Checked before the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= Count())
        throw EListError::IndexOutOfBounds(index);
    return m_items[std::size_t(index)].get();
}

TParam *TParams::AddParam()
{
    m_items.push_back(std::make_unique<TParam>(this));
    return m_items.back().get();
}

TParam *TParams::CreateParam(TFieldType dataType, const QString &name)
{
    TParam *param = AddParam();
    param->SetName(name);
    param->SetDataType(dataType);
    return param;
}

void TParams::Clear()
{
    m_items.clear();
}

TParam *TParams::FindParam(const QString &name) const
{
    // With duplicate names the first in statement order is found.
    for (const auto &param : m_items)
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

TParam *TParams::ParamByName(const QString &name) const
{
    if (TParam *param = FindParam(name))
        return param;
    throw EDatabaseError(
        QCoreApplication::translate("Stelvane", "Parameter '%1' not found: the statement has no parameter of that name; "
                       "SQLite's names keep their prefix, as in :id")
            .arg(name));
}

void TParams::AssignValues(const TParams &source)
{
    for (const auto &from : source.m_items)
        if (TParam *to = FindParam(from->Name()))
            to->Assign(*from);
}

} // namespace Jorv::System
