#pragma once

#include "Binding/Converters.h"

namespace Jorv::Binding {

// A set into an integer property: the set's bit pattern.
class TPropertyConverterSetToInteger : public TPropertyConverter
{
public:
    bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const override;
    void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                        const QMetaProperty &targetProperty) const override;
};

// An integer into a set property, as the set's bit pattern.
class TPropertyConverterIntegerToSet : public TPropertyConverter
{
public:
    bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const override;
    void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                        const QMetaProperty &targetProperty) const override;
};

} // namespace Jorv::Binding
