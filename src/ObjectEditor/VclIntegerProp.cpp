/*
 * Edits an integer property in a spin box without decimals. The box is bound straight to the
 * source in both directions, and the helper only makes and removes these bindings as sources come
 * and go.
 */
#include "ObjectEditor/VclIntegerProp.h"

#include "Binding/Properties.h"
#include "ObjectEditor/VclPropertyEditorTools.h"

#include <limits>

namespace Jorv::ObjectEditor {

TVclSpinEdit::TVclSpinEdit(QWidget *parent) : TJorvSpinEdit(parent)
{
    setDecimals(0);
}

void TIntegerPropertyHelper::SourceAttached()
{
    // The box must be known before a source is attached, or no binding is made.
    if (!Source() || !SpinEdit)
        return;
    Binding::PropertyBinding().Add(Source(), PropertyName(), SpinEdit, QStringLiteral("Value"));
    Binding::PropertyBinding().Add(SpinEdit, QStringLiteral("Value"), Source(), PropertyName(),
                                   QStringLiteral("OnChange"));
}

void TIntegerPropertyHelper::SourceDetaching(QObject *)
{
    // The bindings run between box and source, so they are removed by the box and not by this
    // helper. The box may already have gone with its row.
    if (SpinEdit)
        Binding::PropertyBinding().RemoveBindingsForObject(SpinEdit);
}

TVclIntegerPropertyEditor::TVclIntegerPropertyEditor() = default;

bool TVclIntegerPropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *) const
{
    return PropEditIsInteger(propInfo);
}

void TVclIntegerPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &propertyName,
                                                  TProperty *property, QWidget *container,
                                                  TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    auto *const propertyHelper = new TIntegerPropertyHelper(helper);
    auto *const spin = PropEditAdd<TVclSpinEdit>(row, Controls::alClient);
    spin->setObjectName(QStringLiteral("se") + propertyName);
    helper->LayoutNotifier().Add(spin, &CenterAtTextBoxHeight);
    spin->setReadOnly(PropEditReadOnly(property));
    // Text that is no whole number keeps the box's own limit.
    bool ok = false;
    // Each limit stands alone: with Min "1" and an empty Max, toInt fails for Max only, and just
    // the lower limit is set. A number beyond the int range fails the same way.
    const int min = property->GetValue(QStringLiteral("Min")).trimmed().toInt(&ok);
    if (ok)
        spin->SetMin(min);
    const int max = property->GetValue(QStringLiteral("Max")).trimmed().toInt(&ok);
    if (ok)
        spin->SetMax(max);
    propertyHelper->SetPropertyName(propertyName);
    propertyHelper->SpinEdit = spin;
}

} // namespace Jorv::ObjectEditor
