#pragma once

#include "Binding/Converters.h"

namespace Jorv::Binding {

// Interface references are published as plain pointers to the interface (they never
// own the object). A pointer to anything but a QObject counts as one.
bool IsInterfaceProperty(const QMetaProperty &property);

// One interface property into another of the same interface: the reference, when it
// differs. A reference cannot be moved across interfaces without knowing the object's
// class, so pairs of different interfaces are left to the generic rule, which refuses
// them.
class TPropertyConverterInterface : public TPropertyConverter
{
public:
    bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const override;
    void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                        const QMetaProperty &targetProperty) const override;
};

} // namespace Jorv::Binding
