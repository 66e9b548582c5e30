/*
 * Copies between set and integer properties as a bit pattern, one converter for each direction.
 * Both check the pair and then use CopyOrdinal, so a target that already holds the same bits is
 * not written.
 */
#include "Binding/ConvertersSetToInteger.h"

#include "Binding/ConvertersEnumToOrdinal.h"

namespace Jorv::Binding {

bool TPropertyConverterSetToInteger::Handles(const QMetaProperty &sourceType,
                                             const QMetaProperty &targetType) const
{
    return IsSetProperty(sourceType) && IsIntegerProperty(targetType);
}

void TPropertyConverterSetToInteger::UpdateProperty(QObject *source,
                                                    const QMetaProperty &sourceProperty,
                                                    QObject *target,
                                                    const QMetaProperty &targetProperty) const
{
    CheckTypes(sourceProperty, targetProperty);
    // A set with the flags 1 and 4 on reaches the integer as 5; key names play no part, unlike in
    // the generic rule.
    CopyOrdinal(source, sourceProperty, target, targetProperty);
}

bool TPropertyConverterIntegerToSet::Handles(const QMetaProperty &sourceType,
                                             const QMetaProperty &targetType) const
{
    return IsIntegerProperty(sourceType) && IsSetProperty(targetType);
}

void TPropertyConverterIntegerToSet::UpdateProperty(QObject *source,
                                                    const QMetaProperty &sourceProperty,
                                                    QObject *target,
                                                    const QMetaProperty &targetProperty) const
{
    CheckTypes(sourceProperty, targetProperty);
    // The integer is stored bit for bit, so 5 turns on the flags 1 and 4. Bits without a key are
    // not filtered out here.
    CopyOrdinal(source, sourceProperty, target, targetProperty);
}

} // namespace Jorv::Binding
