/*
 * Copies a plain pointer from one property to another of the same pointer type. Only the addresses
 * are compared, and the objects behind them are never touched.
 */
#include "Binding/ConvertersInterfaces.h"

namespace Jorv::Binding {

namespace {

void *interfaceReference(const QVariant &value)
{
    // An invalid variant holds no pointer to read, so it counts as a null reference.
    if (!value.isValid())
        return nullptr;
    return *static_cast<void *const *>(value.constData());
}

} // namespace

bool IsInterfaceProperty(const QMetaProperty &property)
{
    const QMetaType::TypeFlags flags = property.metaType().flags();
    return flags.testFlag(QMetaType::IsPointer) && !flags.testFlag(QMetaType::PointerToQObject)
           && !flags.testFlag(QMetaType::PointerToGadget);
}

bool TPropertyConverterInterface::Handles(const QMetaProperty &sourceType,
                                          const QMetaProperty &targetType) const
{
    // The types must be identical because the pointer is copied as it is, with no adjustment from
    // one interface to another.
    return IsInterfaceProperty(sourceType) && IsInterfaceProperty(targetType)
           && sourceType.metaType() == targetType.metaType();
}

void TPropertyConverterInterface::UpdateProperty(QObject *source,
                                                 const QMetaProperty &sourceProperty,
                                                 QObject *target,
                                                 const QMetaProperty &targetProperty) const
{
    CheckTypes(sourceProperty, targetProperty);
    const QVariant value = sourceProperty.read(source);
    // The variant already has the target's type, so WriteGenericValue writes it without
    // converting.
    if (interfaceReference(value) != interfaceReference(targetProperty.read(target)))
        WriteGenericValue(target, targetProperty, value);
}

} // namespace Jorv::Binding
