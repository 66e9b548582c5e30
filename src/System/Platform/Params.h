#pragma once

#include "System/Platform/FieldType.h"
#include "System/Platform/Variant.h"

#include <QString>

#include <memory>
#include <vector>

namespace Jorv::System {

class TParams;

// One parameter of a statement: its name (for SQLite with the prefix, ":id"), the type
// it is bound as, and its value.
class TParam
{
public:
    explicit TParam(TParams *owner);
    TParam(const TParam &) = delete;
    TParam &operator=(const TParam &) = delete;

    TParams *Collection() const { return m_owner; }

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType dataType) { m_dataType = dataType; }
    const Variant &Value() const { return m_value; }
    // Marks the parameter bound (unbound again by Empty), and gives a parameter without
    // a type the one of the value's kind (ftUnknown for Null and Empty).
    void SetValue(const Variant &value);
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    // Whether a value was assigned.
    bool Bound() const { return m_bound; }
    void SetBound(bool bound) { m_bound = bound; }
    // The value is Null or Empty.
    bool IsNull() const { return m_value.IsNull() || m_value.IsEmpty(); }
    // Empties the value; the type stays.
    void Clear();

    // Type, value, size and bound state of another parameter; the name stays.
    void Assign(const TParam &source);

private:
    TParams *m_owner; // Not owned: the list that owns this parameter.
    QString m_name;
    TFieldType m_dataType = ftUnknown;
    Variant m_value;
    int m_size = 0;
    bool m_bound = false;
};

// The field type a value of this kind is bound as when nobody said otherwise.
TFieldType VarTypeToDataType(TVarType type);

// The parameters of a statement, in statement order.
class TParams
{
public:
    TParams();
    ~TParams();
    TParams(const TParams &) = delete;
    TParams &operator=(const TParams &) = delete;

    int Count() const { return int(m_items.size()); }
    // EListError outside 0 to Count - 1.
    TParam *Items(int index) const;
    TParam *operator[](int index) const { return Items(index); }

    TParam *AddParam();
    TParam *CreateParam(TFieldType dataType, const QString &name);
    void Clear();

    // Names compared without regard to case; null when no parameter has the name.
    TParam *FindParam(const QString &name) const;
    // EDatabaseError when no parameter has the name.
    TParam *ParamByName(const QString &name) const;
    // Each parameter of source that this list has by name takes source's type, value,
    // size and bound state; the others are passed over.
    void AssignValues(const TParams &source);

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};

} // namespace Jorv::System
