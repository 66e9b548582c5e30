#pragma once

// A TDLDataSet over the list store with fields of the process's default classes, for
// the tests of the program's field classes and the BLOB stream.

#include "Data/DataSet.h"
#include "Data/ListData.h"
#include "RowPositionStore.h"

#include <QString>

#include <cstring>

namespace DLFieldsTest {

using namespace Jorv::Data;
using namespace Jorv::System;

using TRowStore = RowPositionStore::TRowPositionStore;

class TListDataSet : public TDLDataSet
{
public:
    using TDLDataSet::TDLDataSet;
    ~TListDataSet() override { Close(); }

    // A field of the default class for the type, before the dataset opens.
    template <class FieldClass = TField>
    FieldClass *Add(const QString &name, TFieldType type, int size = 0)
    {
        TField *field = CreateFieldOfClass(DefaultFieldClass(type), this);
        field->SetFieldName(name);
        if (size > 0)
            field->SetSize(size);
        field->SetFieldType(type);
        field->SetDataSet(this);
        return qobject_cast<FieldClass *>(field);
    }

protected:
    std::unique_ptr<TDLDataSetData> CreateDataSetData() override
    {
        return std::make_unique<TRowStore>(this);
    }
};

} // namespace DLFieldsTest
