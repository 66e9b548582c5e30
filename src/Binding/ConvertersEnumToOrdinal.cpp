/*
 * Copies between enumeration and integer properties by number, in either direction. Each converter
 * accepts one direction, checks the pair again in UpdateProperty, and leaves the work to
 * CopyOrdinal, which the set converters use as well.
 */
#include "Binding/ConvertersEnumToOrdinal.h"

namespace Jorv::Binding {

void CopyOrdinal(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                 const QMetaProperty &targetProperty)
{
    // Both sides are widened to qint64, so properties of different sizes compare by value. An
    // enumeration at 2 and an int at 2 are equal, and the target's setter is not called.
    const qint64 value = ReadOrdinal(source, sourceProperty);
    if (value != ReadOrdinal(target, targetProperty))
        WriteOrdinal(target, targetProperty, value);
}

bool TPropertyConverterEnumToOrdinal::Handles(const QMetaProperty &sourceType,
                                              const QMetaProperty &targetType) const
{
    return IsEnumerationProperty(sourceType) && IsIntegerProperty(targetType);
}

void TPropertyConverterEnumToOrdinal::UpdateProperty(QObject *source,
                                                     const QMetaProperty &sourceProperty,
                                                     QObject *target,
                                                     const QMetaProperty &targetProperty) const
{
    // CheckTypes comes before any read or write, so a pair passed in without going through
    // FindPropertyConverter raises and leaves the target untouched.
    CheckTypes(sourceProperty, targetProperty);
    CopyOrdinal(source, sourceProperty, target, targetProperty);
}

bool TPropertyConverterOrdinalToEnum::Handles(const QMetaProperty &sourceType,
                                              const QMetaProperty &targetType) const
{
    return IsIntegerProperty(sourceType) && IsEnumerationProperty(targetType);
}

void TPropertyConverterOrdinalToEnum::UpdateProperty(QObject *source,
                                                     const QMetaProperty &sourceProperty,
                                                     QObject *target,
                                                     const QMetaProperty &targetProperty) const
{
    CheckTypes(sourceProperty, targetProperty);
    CopyOrdinal(source, sourceProperty, target, targetProperty);
}

} // namespace Jorv::Binding
