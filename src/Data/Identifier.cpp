#include "Data/Identifier.h"

#include "Data/QuoteTools.h"

#include <QMetaProperty>

namespace Jorv::Data {

bool SameIdentString(const QString &a, const QString &b)
{
    return SameQualifiedName(a, b, true);
}

QMetaType TIdentifierPropertyComparer::GetTypeInfo() const
{
    return QMetaType::fromType<TIdentString>();
}

bool TIdentifierPropertyComparer::SameProperty(const QObject *source, const QObject *target,
                                               const QString &propertyName) const
{
    const QMetaObject *cls = source->metaObject();
    const int index = cls->indexOfProperty(propertyName.toLatin1().constData());
    if (index < QObject::staticMetaObject.propertyCount())
        return true;
    const QMetaProperty property = cls->property(index);
    // Like every other comparison, one over a property that a clone does not carry.
    if (!property.isReadable() || !property.isWritable())
        return true;
    return SameIdentString(property.read(source).toString(), property.read(target).toString());
}

void RegisterIdentifierType()
{
    // A function-local static, so that the first schema item registers the type even
    // when it is created during another unit's static initialisation.
    static const bool registered = [] {
        QMetaType::registerConverter<TIdentString, QString>(
            [](const TIdentString &value) { return QString(value); });
        QMetaType::registerConverter<QString, TIdentString>(
            [](const QString &value) { return TIdentString(value); });
        static const TIdentifierPropertyComparer comparer;
        System::TPropertyComparer::RegisterComparer(comparer);
        return true;
    }();
    (void)registered;
}

namespace {

// The unit's own initialisation, for programs that compare identifier properties of
// their own classes before they make any schema item.
const bool identifierTypeRegistered = (RegisterIdentifierType(), true);

} // namespace

} // namespace Jorv::Data
