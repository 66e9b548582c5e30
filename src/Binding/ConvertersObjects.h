#pragma once

#include "Binding/Converters.h"

namespace Jorv::Binding {

// One object property into another: the reference, when it differs.
class TPropertyConverterObject : public TPropertyConverter
{
public:
    bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const override;
    void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                        const QMetaProperty &targetProperty) const override;
};

} // namespace Jorv::Binding
