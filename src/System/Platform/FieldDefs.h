#pragma once

#include "System/Platform/FieldType.h"

#include <QFlags>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace Jorv::System {

enum TFieldAttribute : quint8 {
    faHiddenCol = 0x1,
    faReadonly = 0x2,
    faRequired = 0x4,
};
Q_DECLARE_FLAGS(TFieldAttributes, TFieldAttribute)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFieldAttributes)

class TFieldDefs;

// The description of one field of a dataset, from which the dataset makes the field.
class TFieldDef
{
public:
    explicit TFieldDef(TFieldDefs *owner);
    TFieldDef(TFieldDefs *owner, const QString &name, TFieldType dataType, int size,
              bool required, int fieldNo);
    virtual ~TFieldDef();
    TFieldDef(const TFieldDef &) = delete;
    TFieldDef &operator=(const TFieldDef &) = delete;

    TFieldDefs *Collection() const { return m_owner; }

    const QString &Name() const { return m_name; }
    void SetName(const QString &name);
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType dataType) { m_dataType = dataType; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }
    TFieldAttributes Attributes() const { return m_attributes; }
    void SetAttributes(TFieldAttributes attributes) { m_attributes = attributes; }
    // faRequired among the attributes.
    bool Required() const { return m_attributes.testFlag(faRequired); }
    void SetRequired(bool required) { m_attributes.setFlag(faRequired, required); }
    // The field's number within its dataset, from 1.
    int FieldNo() const { return m_fieldNo; }
    void SetFieldNo(int fieldNo) { m_fieldNo = fieldNo; }

private:
    TFieldDefs *m_owner; // Not owned: the list that owns this definition.
    QString m_name;
    TFieldType m_dataType = ftUnknown;
    int m_size = 0;
    int m_precision = 0;
    TFieldAttributes m_attributes;
    int m_fieldNo = 0;
};

// The field definitions of a dataset, in field order. A descendant names the class of
// the items it makes by overriding CreateItem.
class TFieldDefs
{
public:
    TFieldDefs();
    virtual ~TFieldDefs();
    TFieldDefs(const TFieldDefs &) = delete;
    TFieldDefs &operator=(const TFieldDefs &) = delete;

    int Count() const { return int(m_items.size()); }
    // EListError outside 0 to Count - 1.
    TFieldDef *Items(int index) const;
    TFieldDef *operator[](int index) const { return Items(index); }

    // A new item of the list's class at the end, numbered Count.
    TFieldDef *AddFieldDef();
    // Raises EDatabaseError for an empty name or one the list holds already (names
    // are compared without regard to case).
    TFieldDef *Add(const QString &name, TFieldType dataType, int size = 0, bool required = false);
    // -1 when no item has the name; compared without regard to case.
    int IndexOf(const QString &name) const;
    // EDatabaseError when no item has the name.
    TFieldDef *Find(const QString &name) const;
    void Clear();

protected:
    virtual std::unique_ptr<TFieldDef> CreateItem();

private:
    friend class TFieldDef;
    void NamesChanged() { m_nameIndexValid = false; }

    std::vector<std::unique_ptr<TFieldDef>> m_items;
    // Case-folded name to the first index holding it, built on the first lookup in a
    // long list: binding the fields of a table of thousands of columns looks up every
    // name, which a linear search makes quadratic.
    mutable QHash<QString, int> m_nameIndex;
    mutable bool m_nameIndexValid = false;
};

} // namespace Jorv::System
