/*
 * Ties field types to the meta-objects of their default classes, one call per type, and leaves
 * date and time to RegisterDateTimeFieldClasses.
 */
#include "Data/FieldClasses.h"

#include "Data/Blobs.h"
#include "Data/DateTime.h"
#include "Data/FloatField.h"
#include "Data/WideStringField.h"

namespace Jorv::Data {

void RegisterDataSetFieldClasses()
{
    using namespace System;
    // ftFmtMemo is registered as a BLOB here, not with the memo classes below.
    for (const TFieldType type : {ftBlob, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftOraBlob})
        SetDefaultFieldClass(type, &TDLBlobField::staticMetaObject);
    SetDefaultFieldClass(ftGraphic, &TDLGraphicField::staticMetaObject);
    SetDefaultFieldClass(ftMemo, &TDLMemoField::staticMetaObject);
    SetDefaultFieldClass(ftWideMemo, &TDLWideMemoField::staticMetaObject);
    // Shares the wide class with ftWideMemo, unlike ftMemo.
    SetDefaultFieldClass(ftOraClob, &TDLWideMemoField::staticMetaObject);
    SetDefaultFieldClass(ftString, &TDLStringField::staticMetaObject);
    SetDefaultFieldClass(ftWideString, &TDLWideStringField::staticMetaObject);
    SetDefaultFieldClass(ftFloat, &TDLFloatField::staticMetaObject);
    // Not interchangeable with TDLFloatField, whose SetScale raises a negative scale to 0.
    SetDefaultFieldClass(ftCurrency, &TDLCurrencyField::staticMetaObject);
    RegisterDateTimeFieldClasses();
}

} // namespace Jorv::Data
