/*
 * Edits a flags property as a column of check boxes and turns their states into one integer and
 * back. AddPropertyEditor builds a box per list item and hands each to the helper, whose order of
 * boxes fixes the bits. Once a source is attached, two bindings join its property to the helper's
 * Value; a click raises OnChange, which the binding back to the source names.
 */
#include "ObjectEditor/VclCheckListProp.h"

#include "Binding/Properties.h"
#include "Controls/Panel.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "UI/UxGuideIntf.h"
#include "UI/UxGuideNotifyIntf.h"

namespace Jorv::ObjectEditor {

int TCheckListPropertyHelper::Value() const
{
    // Boxes 0 and 2 checked give 1 | 4 = 5. The shift is unsigned so that bit 31 is well defined,
    // and the loop stops at 32 because a wider shift is not. A destroyed box counts as unchecked
    // but keeps its place, so later boxes keep their bits.
    int value = 0;
    for (qsizetype i = 0; i < FCheckBoxes.size() && i < 32; ++i)
        if (FCheckBoxes.at(i) && FCheckBoxes.at(i)->isChecked())
            value |= int(1u << i);
    return value;
}

void TCheckListPropertyHelper::SetValue(int value)
{
    for (qsizetype i = 0; i < FCheckBoxes.size(); ++i)
        if (FCheckBoxes.at(i))
            FCheckBoxes.at(i)->setChecked(i < 32 && (unsigned(value) & (1u << i)) != 0);
}

void TCheckListPropertyHelper::AddCheckBox(Controls::TJorvCheckBox *box)
{
    FCheckBoxes.append(box);
    // clicked comes only from the user, whereas toggled would also fire for setChecked; so
    // SetValue does not announce the value it has just been given.
    connect(box, &QAbstractButton::clicked, this, [this] { FOnChange(this); });
}

void TCheckListPropertyHelper::SourceAttached()
{
    if (!Source())
        return;
    Binding::PropertyBinding().Add(Source(), PropertyName(), this, QStringLiteral("Value"));
    Binding::PropertyBinding().Add(this, QStringLiteral("Value"), Source(), PropertyName(),
                                   QStringLiteral("OnChange"));
}

void TCheckListPropertyHelper::SourceDetaching(QObject *)
{
    Binding::PropertyBinding().RemoveBindingsForObject(this);
}

TVclCheckListPropertyEditor::TVclCheckListPropertyEditor() = default;

bool TVclCheckListPropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *) const
{
    return propInfo.isFlagType();
}

int TVclCheckListPropertyEditor::GetHeightUnits(TProperty *property) const
{
    // An empty list still takes one unit, so the row never gets height 0; five items take five.
    const auto *const list = qobject_cast<TCheckListProperty *>(property);
    return list ? int(qMax<qsizetype>(1, list->Items().Count())) : 1;
}

namespace {
void checkListBoxHeight(QObject *control)
{
    if (auto *const box = qobject_cast<QWidget *>(control))
        box->setFixedHeight(UI::UxGuide()->GetTextBoxHeight());
}
} // namespace

void TVclCheckListPropertyEditor::AddPropertyEditor(const QMetaObject *sourceClass,
                                                    const QString &propertyName, TProperty *property,
                                                    QWidget *container,
                                                    TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    PropEditCheckEnumeration(PropEditProperty(sourceClass, propertyName), property);
    auto *const list = qobject_cast<TBaseListProperty *>(property);
    auto *const propertyHelper = new TCheckListPropertyHelper(helper);
    auto *const panel = PropEditAdd<Controls::TJorvPanel>(row, Controls::alClient);
    PropEditDock(panel);
    // Unlike the other editors' controls, the boxes stay usable only while the row may
    // be changed: a read-only set must not change with a click.
    const bool readOnly = PropEditReadOnly(property);
    // Boxes are added in item order, since the helper takes the position of a box as its bit
    // number.
    for (qsizetype i = 0; i < list->Items().Count(); ++i) {
        auto *const box = PropEditAdd<Controls::TJorvCheckBox>(panel, Controls::alTop);
        box->setObjectName(QStringLiteral("cb") + propertyName + QString::number(i));
        box->setText(list->Items().Strings(i));
        box->setEnabled(!readOnly);
        helper->LayoutNotifier().Add(box, &checkListBoxHeight);
        propertyHelper->AddCheckBox(box);
    }
    propertyHelper->SetPropertyName(propertyName);
}

} // namespace Jorv::ObjectEditor
