/*
 * Edits boolean properties with a toggle switch. AddPropertyEditor builds the switch and hands it
 * to a helper, which binds it to the property when a source is attached and unbinds it when the
 * source is detached.
 */
#include "ObjectEditor/VclBoolProp.h"

#include "Binding/Properties.h"
#include "ObjectEditor/VclPropertyEditorTools.h"

namespace Jorv::ObjectEditor {

TVclToggleSwitch::TVclToggleSwitch(QWidget *parent) : TJorvToggleSwitch(parent)
{
    // Qt emits clicked for user clicks but not for setChecked, so a value set by code does not
    // trigger OnClick.
    connect(this, &QAbstractButton::clicked, this, [this] { FOnClick(this); });
}

void TBoolPropertyHelper::SourceAttached()
{
    if (!Source() || !Switch)
        return;
    // The first binding carries the property to the switch, the second carries the switch back,
    // naming OnClick as its event.
    Binding::PropertyBinding().Add(Source(), PropertyName(), Switch, QStringLiteral("Checked"));
    Binding::PropertyBinding().Add(Switch, QStringLiteral("Checked"), Source(), PropertyName(),
                                   QStringLiteral("OnClick"));
}

void TBoolPropertyHelper::SourceDetaching(QObject *)
{
    if (Switch)
        Binding::PropertyBinding().RemoveBindingsForObject(Switch);
}

TVclBooleanPropertyEditor::TVclBooleanPropertyEditor() = default;

bool TVclBooleanPropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *) const
{
    return propInfo.metaType() == QMetaType::fromType<bool>();
}

void TVclBooleanPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &propertyName,
                                                  TProperty *property, QWidget *container,
                                                  TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    auto *const propertyHelper = new TBoolPropertyHelper(helper);
    auto *const toggle = PropEditAdd<TVclToggleSwitch>(row, Controls::alClient);
    toggle->setObjectName(QStringLiteral("sw") + propertyName);
    toggle->setText(property->GetValue(QStringLiteral("Caption")));
    toggle->setAutoFillBackground(false);
    toggle->setEnabled(!PropEditReadOnly(property));
    propertyHelper->SetPropertyName(propertyName);
    // SourceAttached does nothing without a switch, so this must be set before a source is
    // attached.
    propertyHelper->Switch = toggle;
}

} // namespace Jorv::ObjectEditor
