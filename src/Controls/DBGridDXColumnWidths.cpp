/*
 * Stores widths in two parallel lists, where one index must mean the same column in both, and
 * raises Updated on changes by name.
 */
#include "Controls/DBGridDXColumnWidths.h"

namespace Jorv::Controls {

void TColumnWidths::Clear()
{
    FNames.clear();
    FWidths.clear();
    Updated = true;
}

int TColumnWidths::GetWidthsByName(const QString &FieldName) const
{
    const qsizetype index = FNames.indexOf(FieldName);
    return index < 0 ? 0 : FWidths[index];
}

void TColumnWidths::SetWidthsByName(const QString &FieldName, int Value)
{
    const qsizetype index = FNames.indexOf(FieldName);
    if (index < 0) {
        FNames.append(FieldName);
        FWidths.append(Value);
    } else {
        FWidths[index] = Value;
    }
    Updated = true;
}

void TColumnWidths::UpdateWidth(const QString &FieldName, int Value)
{
    // With 120 stored, 100 changes nothing and leaves Updated alone.
    if (Value > GetWidthsByName(FieldName))
        SetWidthsByName(FieldName, Value);
}

} // namespace Jorv::Controls
