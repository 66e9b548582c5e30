#pragma once

// What the tests of table structure, field definitions and row keys share: a dataset
// that is never opened (so only its field definitions and its fields made beforehand
// count), its table-dataset form, and a currency field with a scale of its own.

#include "Data/SQLite3/Database.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"

#include <memory>

namespace DatabaseStructureTestSupport {

using namespace Jorv;

class TClosedDataSet : public System::TDataSet
{
public:
    TClosedDataSet()
        : System::TDataSet(nullptr, std::make_unique<SQLite3::TSQLiteFieldDefs>())
    {}

    // A field made before the dataset opens, as a form designer would.
    template <typename TFieldClass>
    TFieldClass *AddField(const QString &Name)
    {
        auto *field = new TFieldClass(this);
        field->SetFieldName(Name);
        field->SetDataSet(this);
        return field;
    }

protected:
    System::TRecBuf AllocRecBuf() override { return nullptr; }
    void FreeRecBuf(System::TRecBuf &) override {}
    System::TGetResult GetRecord(System::TRecBuf, System::TGetMode, bool) override
    {
        return System::grEOF;
    }
    void InternalOpen() override {}
    void InternalClose() override {}
    bool IsCursorOpen() const override { return false; }
    void InternalFirst() override {}
    void InternalLast() override {}
    void InternalInitFieldDefs() override {}
};

class TClosedTableDataSet : public TClosedDataSet, public SQLite3::IDLTable
{
public:
    explicit TClosedTableDataSet(const QString &TableName)
        : FTableName(TableName)
    {}
    QString GetTableName() const override { return FTableName; }

private:
    QString FTableName;
};

class TScaledCurrencyField : public System::TCurrencyField, public SQLite3::IDLScaledField
{
public:
    using System::TCurrencyField::TCurrencyField;
    qint32 GetScale() const override { return Scale; }
    qint32 Scale = -1;
};

} // namespace DatabaseStructureTestSupport
