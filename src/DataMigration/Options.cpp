/*
 * Keeps a separate copy of a schema item, replaced only when a different item is set as source.
 */
#include "DataMigration/Options.h"

#include "System/Rtti.h"

namespace Jorv::DataMigration {

TObjectOption::~TObjectOption() = default;

void TObjectOption::SetSource(QObject *Value)
{
    if (Value == FSource)
        return;
    FDest.reset();
    FSource = Value;
    if (Value)
        FDest.reset(System::CloneObject(Value));
}

} // namespace Jorv::DataMigration
