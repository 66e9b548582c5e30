#pragma once

#include "Data/MemDataSetData.h"
#include "System/Platform/FieldType.h"

namespace Jorv::ObjectEditor {

// The record store of the object datasets: the in-memory store, holding only the field
// types that an object's properties turn into.
class TDLObjectDataSetData : public Data::TDLMemDataSetData
{
public:
    using Data::TDLMemDataSetData::TDLMemDataSetData;

    static System::TFieldTypes SupportedTypes();
    static System::TFieldType DataTypeToSupportedDataType(System::TFieldType DataType);
};

} // namespace Jorv::ObjectEditor
