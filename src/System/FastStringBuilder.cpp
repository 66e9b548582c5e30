/*
 * Allocates the builder's buffer and resets it between values.
 */
#include "System/FastStringBuilder.h"

namespace Jorv::System {

TFastStringBuilder::TFastStringBuilder()
    : FData(InitialCapacity, Qt::Uninitialized)
{}

void TFastStringBuilder::Clear()
{
    FLength = 0;
    // A buffer that never grew is reused without a new allocation.
    if (FData.size() != InitialCapacity)
        FData = QString(InitialCapacity, Qt::Uninitialized);
}

} // namespace Jorv::System
