/*
 * Shows a property's text in a read-only edit beside a button that runs a command on the source
 * object. AddPropertyEditor builds both controls and connects the button to the helper. A single
 * binding carries the text from the source to the edit; after a click, ButtonClick also reads it
 * from the source directly.
 */
#include "ObjectEditor/VclCommandProp.h"

#include "Binding/Properties.h"
#include "Controls/Button.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

namespace Jorv::ObjectEditor {

namespace {

void commandButtonLayout(QObject *control)
{
    CenterAtTextBoxHeight(control);
    if (auto *const button = qobject_cast<QWidget *>(control))
        button->setFixedWidth(UI::UxGuide()->GetCommandButtonWidth());
}

void commandEditLayout(QObject *control)
{
    CenterAtTextBoxHeight(control);
    // Read after the centring, so that the left, top and bottom margins it leaves are kept; only
    // the right one is replaced, as the gap before the button.
    const QMargins margins = UI::AlignedMargins(control);
    UI::SetAlignedMargins(control, margins.left(), margins.top(),
                          UI::UxGuide()->GetSpacingSmallestSpaceBetweenControlsHorz(), margins.bottom());
}

} // namespace

void TCommandHelper::ButtonClick()
{
    if (Prop && Prop->OnExecute.IsAssigned())
        Prop->OnExecute(Source());
    // The text is read after the command has run, so the edit shows its result without relying on
    // the binding to notice. With no handler assigned, a click just refreshes the text.
    if (Edit && Source() && !PropertyName().isEmpty())
        Edit->setText(Source()->property(PropertyName().toLatin1().constData()).toString());
}

void TCommandHelper::SourceAttached()
{
    // One direction is enough, because the user cannot type into the edit.
    if (Source() && Edit)
        Binding::PropertyBinding().Add(Source(), PropertyName(), Edit, QStringLiteral("Text"));
}

void TCommandHelper::SourceDetaching(QObject *)
{
    if (Edit)
        Binding::PropertyBinding().RemoveBindingsForObject(Edit);
}

TVclCommandPropertyEditor::TVclCommandPropertyEditor() = default;

bool TVclCommandPropertyEditor::HandlesProperty(const QMetaProperty &, TProperty *property) const
{
    return qobject_cast<TCommandProperty *>(property) != nullptr;
}

// The button stays usable in a read-only row: the command decides what it changes.
void TVclCommandPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &propertyName,
                                                  TProperty *property, QWidget *container,
                                                  TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    auto *const commandHelper = new TCommandHelper(helper);
    auto *const button = PropEditAdd<Controls::TJorvButton>(row, Controls::alRight);
    button->setObjectName(QStringLiteral("btn") + propertyName);
    // HandlesProperty accepts only a TCommandProperty, so property is not null here. An empty
    // caption falls back to "...".
    const QString caption = property->GetValue(QStringLiteral("ButtonCaption"));
    button->SetCaption(caption.isEmpty() ? QStringLiteral("...") : caption);
    helper->LayoutNotifier().Add(button, &commandButtonLayout);
    auto *const edit = PropEditAdd<Controls::TJorvEdit>(row, Controls::alClient);
    edit->setObjectName(QStringLiteral("ed") + propertyName);
    edit->setReadOnly(true);
    helper->LayoutNotifier().Add(edit, &commandEditLayout);
    QObject::connect(button, &QAbstractButton::clicked, commandHelper, &TCommandHelper::ButtonClick);
    commandHelper->Edit = edit;
    commandHelper->Prop = qobject_cast<TCommandProperty *>(property);
    commandHelper->SetPropertyName(propertyName);
}

} // namespace Jorv::ObjectEditor
