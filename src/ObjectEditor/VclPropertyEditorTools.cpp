/*
 * Holds the steps the property editors share: asserting preconditions, docking controls into a
 * row, setting command button sizes and testing a property's type through Qt's meta-object data.
 * Failed preconditions all go through PropEditAssert and surface as an exception, while the type
 * tests and the property lookup report a mismatch in their result. PropEditDockControl gets its
 * layout from PropEditDock, so the controls docked into one parent share a single dock layout.
 */
#include "ObjectEditor/VclPropertyEditorTools.h"

#include "Binding/Converters.h"
#include "Controls/DockLayout.h"
#include "System/Platform/Exception.h"
#include "UI/Graphics.h"
#include "UI/UxGuideIntf.h"

#include <QMetaEnum>

#include <bit>

namespace Jorv::ObjectEditor {

void PropEditAssert(bool condition, const QString &failure)
{
    if (!condition)
        throw System::EAssertionFailed(QStringLiteral("Jorv.ObjectEditor.Vcl: ") + failure);
}

QWidget *PropEditRow(QWidget *container)
{
    PropEditAssert(container != nullptr, QStringLiteral("the row of a property editor must be a windowed control"));
    return container;
}

Controls::TDockLayout *PropEditDock(QWidget *container)
{
    if (auto *const layout = qobject_cast<Controls::TDockLayout *>(container->layout()))
        return layout;
    // A widget can hold only one layout, so a foreign one must stop the build here instead of
    // having a second layout constructed over it.
    PropEditAssert(container->layout() == nullptr, QStringLiteral("the row has a layout of another kind"));
    return new Controls::TDockLayout(container);
}

void PropEditDockControl(QWidget *parent, QWidget *control, Controls::TAlign align)
{
    PropEditDock(parent)->AddControl(control, align);
}

bool PropEditReadOnly(const TProperty *property)
{
    // A property without a description counts as editable.
    return property && property->IsTrue(QStringLiteral("ReadOnly"));
}

bool PropEditIsColor(const QMetaProperty &propInfo)
{
    return propInfo.metaType() == QMetaType::fromType<UI::TColor>();
}

bool PropEditIsInteger(const QMetaProperty &propInfo)
{
    return Binding::IsIntegerProperty(propInfo);
}

void PropEditCommandStripHeight(QObject *control)
{
    if (auto *const strip = qobject_cast<QWidget *>(control))
        strip->setFixedHeight(UI::UxGuide()->GetCommandButtonHeight());
}

void PropEditCommandButtonWidth(QObject *control)
{
    if (auto *const button = qobject_cast<QWidget *>(control))
        button->setFixedWidth(UI::UxGuide()->GetCommandButtonWidth());
}

bool PropEditIsObjectOf(const QMetaProperty &propInfo, const QMetaObject &cls)
{
    const QMetaObject *const type = propInfo.metaType().metaObject();
    // The meta-object can be null even for a pointer type, so it is tested before use; inherits
    // also accepts the class itself.
    return propInfo.metaType().flags().testFlag(QMetaType::PointerToQObject) && type
           && type->inherits(&cls);
}

bool PropEditIsObjectOfClassNamed(const QMetaProperty &propInfo, const char *className)
{
    if (!propInfo.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return false;
    for (const QMetaObject *type = propInfo.metaType().metaObject(); type; type = type->superClass()) {
        const QByteArrayView name(type->className());
        // The name must match whole or follow a namespace: "TFoo" accepts "A::TFoo" but not
        // "A::TMyFoo". Comparing names lets a caller test for a class without having its
        // declaration.
        if (name == className || name.endsWith(QByteArray("::") + className))
            return true;
    }
    return false;
}

void PropEditCheckEnumeration(const QMetaProperty &propInfo, const TProperty *property)
{
    const QString name = QString::fromLatin1(propInfo.name());
    const auto *const list = qobject_cast<const TBaseListProperty *>(property);
    PropEditAssert(list != nullptr, QStringLiteral("property %1 needs a list description").arg(name));
    const QMetaEnum enumerator = propInfo.enumerator();
    // These starting values lie outside the accepted range, so an enumeration without keys keeps
    // 32 as its lowest value and fails the assertion below.
    int lowest = 32;
    int highest = -1;
    for (int i = 0; i < enumerator.keyCount(); ++i) {
        int ordinal = enumerator.value(i);
        if (propInfo.isFlagType()) {
            const auto bits = unsigned(ordinal);
            // Only single-bit flags are elements of a set. The value 6 is skipped because 6 & 5
            // leaves 4, while the value 4 passes and becomes ordinal 2.
            if (bits == 0 || (bits & (bits - 1)) != 0)
                continue;
            ordinal = std::countr_zero(bits);
        }
        lowest = qMin(lowest, ordinal);
        highest = qMax(highest, ordinal);
    }
    PropEditAssert(lowest == 0 && highest < 32,
                   QStringLiteral("the values of property %1 must run from 0 to below 32").arg(name));
    // The count follows the highest ordinal, not the number of keys: flags 1, 2 and 4 give
    // ordinals 0 to 2 and need three items.
    PropEditAssert(list->Items().Count() == highest + 1,
                   QStringLiteral("the description of property %1 must list %2 items")
                       .arg(name)
                       .arg(highest + 1));
}

QMetaProperty PropEditProperty(const QMetaObject *cls, const QString &name)
{
    if (!cls)
        return {};
    // Qt's own lookup by name is case sensitive, hence this walk. It covers inherited properties
    // too, and the first match wins.
    for (int i = 0; i < cls->propertyCount(); ++i) {
        const QMetaProperty property = cls->property(i);
        if (QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) == 0)
            return property;
    }
    return {};
}

} // namespace Jorv::ObjectEditor
