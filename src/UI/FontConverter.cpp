/*
 * Copies fonts between TFont object properties and QFont value properties. Handles accepts a pair
 * only when one side is of each kind, and UpdateProperty relies on that: it looks at the target
 * alone to tell the direction.
 */
#include "UI/FontConverter.h"

#include "UI/Graphics.h"

#include <QFont>

namespace Jorv::UI {

namespace {

bool isFontObjectProperty(const QMetaProperty &property)
{
    if (!Binding::IsObjectProperty(property))
        return false;
    // A type without a meta-object gives null here, hence the test before inherits.
    const QMetaObject *cls = property.metaType().metaObject();
    return cls && cls->inherits(&TFont::staticMetaObject);
}

bool isQFontProperty(const QMetaProperty &property)
{
    return property.metaType() == QMetaType::fromType<QFont>();
}

} // namespace

bool TPropertyConverterFont::Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const
{
    return (isFontObjectProperty(sourceType) && isQFontProperty(targetType))
           || (isQFontProperty(sourceType) && isFontObjectProperty(targetType));
}

void TPropertyConverterFont::UpdateProperty(QObject *source, const QMetaProperty &sourceProperty,
                                            QObject *target, const QMetaProperty &targetProperty) const
{
    if (isQFontProperty(targetProperty)) {
        auto *const font = qobject_cast<TFont *>(Binding::ReadObject(source, sourceProperty));
        // With no font object to read, the target keeps the font it has.
        if (!font)
            return;
        const QFont value = font->ToQFont();
        // An equal font is not written, so a two-way binding does not keep echoing the same value.
        if (targetProperty.read(target).value<QFont>() != value)
            targetProperty.write(target, value);
        return;
    }
    // Into the font object the target holds; it announces only a real change.
    if (auto *const font = qobject_cast<TFont *>(Binding::ReadObject(target, targetProperty)))
        font->Assign(sourceProperty.read(source).value<QFont>());
}

} // namespace Jorv::UI
