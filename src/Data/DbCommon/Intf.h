#pragma once

// The column and row interfaces through which rows of other databases (ADO recordsets)
// reach the SQLite connection's row insert.

#include "System/Platform/FieldType.h"
#include "System/Platform/Interface.h"
#include "System/Platform/Variant.h"

#include <QString>

#include <memory>

namespace Jorv::DbCommon {

// What is known of one column of a result.
class IJorvColumn : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{3D8A61F2-9B47-4C0E-A5D3-7E21B6F48C90}")
    virtual System::TFieldType GetDataType() const = 0;
    virtual QString GetFieldName() const = 0;
    virtual qint32 GetSize() const = 0;
    virtual qint32 GetPrecision() const = 0;
    virtual qint32 GetScale() const = 0;
    virtual bool GetRequired() const = 0;
};

// A column with its value in the current row.
class IJorvField : public IJorvColumn
{
public:
    JORV_INTERFACE_ID("{A6F0C3E4-1D52-4B89-8E7A-05C9D2B13F67}")
    virtual System::Variant GetAsVariant() const = 0;
};

// Rows read one after the other, from the first.
class IJorvDataSet : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{E19B4D7C-62A8-4F35-B0C1-8D4E7A29F5B3}")
    // The first field of that name, compared without regard to case; null when none.
    virtual std::shared_ptr<IJorvField> FieldByName(const QString &Name) const = 0;
    // Null for an index outside 0 to GetFieldCount() - 1.
    virtual std::shared_ptr<IJorvField> GetFields(int Index) const = 0;
    virtual int GetFieldCount() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Bof() const = 0;
    virtual bool Eof() const = 0;
};

} // namespace Jorv::DbCommon
