#include "Binding/ConvertersObjects.h"

namespace Jorv::Binding {

// String lists are values here, never objects, so they cannot reach this converter;
// the string-list converters take them.

bool TPropertyConverterObject::Handles(const QMetaProperty &sourceType,
                                       const QMetaProperty &targetType) const
{
    return IsObjectProperty(sourceType) && IsObjectProperty(targetType);
}

void TPropertyConverterObject::UpdateProperty(QObject *source,
                                              const QMetaProperty &sourceProperty,
                                              QObject *target,
                                              const QMetaProperty &targetProperty) const
{
    CheckTypes(sourceProperty, targetProperty);
    QObject *value = ReadObject(source, sourceProperty);
    if (value != ReadObject(target, targetProperty))
        WriteObject(target, targetProperty, value);
}

} // namespace Jorv::Binding
