/*
 * Fixes the field types the object record store holds and maps a requested type onto them by
 * passing that list to the shared lookup.
 */
#include "ObjectEditor/ObjectDataSetData.h"

namespace Jorv::ObjectEditor {

using namespace System;

TFieldTypes TDLObjectDataSetData::SupportedTypes()
{
    return {ftString,   ftInteger,  ftBoolean,    ftFloat,    ftCurrency, ftDate, ftTime,
            ftDateTime, ftMemo,     ftWideString, ftLargeint, ftGuid,     ftWideMemo};
}

TFieldType TDLObjectDataSetData::DataTypeToSupportedDataType(TFieldType DataType)
{
    return SupportedDataType(DataType, SupportedTypes());
}

} // namespace Jorv::ObjectEditor
