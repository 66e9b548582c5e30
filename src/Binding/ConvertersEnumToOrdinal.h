#pragma once

#include "Binding/Converters.h"

namespace Jorv::Binding {

// An enumeration into an integer property: the ordinal value.
class TPropertyConverterEnumToOrdinal : public TPropertyConverter
{
public:
    bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const override;
    void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                        const QMetaProperty &targetProperty) const override;
};

// An integer into an enumeration property: the ordinal value.
class TPropertyConverterOrdinalToEnum : public TPropertyConverter
{
public:
    bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const override;
    void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                        const QMetaProperty &targetProperty) const override;
};

// Copies the ordinal of an enumeration, set or integer when it differs from the target's.
void CopyOrdinal(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                 const QMetaProperty &targetProperty);

} // namespace Jorv::Binding
